// A folder on an FTP server as a destination of the one synchronisation (DestSync.h), and the
// synchronisation of an entry's remote folder with its source.
#include "FtpDest.h"

#include "BackupRun.h"
#include "DestSync.h"
#include "EngineConsts.h"
#include "FtpDestConsts.h"
#include "LogService.h"
#include "RunDisplay.h"
#include "SecurityCopies.h"

#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinError.h"
#include "tasks/TaskSettings.h"
#include "transfer/FtpUtils.h"
#include "foundation/ProgramContext.h"

using namespace EngineConsts;
namespace fc = FtpDestConsts;

namespace {

// The source mark that each error line of this file passes to the log.
const QString kS = QStringLiteral("S");

// The remote folder of the run's FTP client as the synchronisation sees it: remote paths with
// "\" as the delimiter. The server keeps no attributes and has no Recycle Bin, the names stored
// in compressed copies are not read (that would take a download), and every security folder is
// a subfolder of the folder its copies come from, as the backup's own security copies are.
class TFtpSyncDest : public TSyncDest
{
public:
    // Keeps references only, so the client, log, display and settings have to outlive the object.
    // Both users below create it on the stack for a single call.
    TFtpSyncDest(TExtFtp &Ftp, TLogService &Log, TRunDisplay &Display, const TTaskSettings &Task)
        : m_ftp(Ftp), m_log(Log), m_display(Display), S(Task)
    {
    }

    // Turns a path of the synchronisation into the absolute form given to the client:
    // "Backup\Docs\" becomes "/Backup/Docs", and an empty path becomes "/".
    static QString ftpPath(const QString &Path)
    {
        QString p = Path;
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!p.startsWith(QLatin1Char('/')))
            p.prepend(QLatin1Char('/'));
        // The size check keeps the root: "/" alone is not shortened to an empty path.
        while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
            p.chop(1);
        return p;
    }
    // The trailing delimiter goes first; otherwise "\a\b\" would count as its own parent and its
    // name would be empty.
    static QString parentOf(const QString &Path) { return ExtractFilePath(RemovePathDelimiter(Path)); }
    static QString nameOf(const QString &Path) { return ExtractFileName(RemovePathDelimiter(Path)); }

    // A server that cannot be reached again stops the whole run, not just this folder, as nothing
    // further could be compared or deleted reliably.
    bool Reach(const QString &Folder) override
    {
        m_error.clear();
        if (m_ftp.ReConnect(ftpPath(Folder), true, false))
            return true;
        m_log.WriteErrorToLog(llShort, kS, rsFtpLost(), m_ftp.GetIndyError());
        m_display.SetStopped(true);
        return false;
    }

    bool List(const QString &Folder, QList<TSyncItem> &Items) override { return read(Folder, Items, true); }

    // Looks for a file or folder by listing the parent, and leaves the client standing there. The
    // comparison is case-sensitive, and a parent that cannot be read gives false as well, so false
    // does not prove that the item is absent.
    bool Exists(const QString &Path) override
    {
        QList<TSyncItem> items;
        read(parentOf(Path), items, false);
        const QString name = nameOf(Path);
        for (const TSyncItem &it : std::as_const(items))
            if (it.Name == name)
                return true;
        return false;
    }

    // Without a security folder the copies lie in the folder itself; a mode that needs a folder
    // but has no name for it gives an empty string. With the name "old", "\a\b\" gives "\a\b\old".
    QString SecurityFolder(TSecDirMode Mode, const QString &SecName, const QString &Folder, const QString &DstDir,
                           const QString &BaseDir) override
    {
        (void)DstDir, (void)BaseDir;
        if (Mode == TSecDirMode::None)
            return RemovePathDelimiter(Folder);
        return SecName.isEmpty() ? QString() : AddPath(RemovePathDelimiter(Folder), SecName);
    }

    QStringList BackupSecurityFolders(const QString &Folder, const QString &DstDir, const QString &SubPath) override
    {
        (void)DstDir, (void)SubPath;
        // An empty name covers both cases without a security folder: the mode None and a name that
        // is not set.
        const QString name = S.BakSec.DirMode == TSecDirMode::None ? QString() : SecurityFolderName(S.BakSec);
        if (name.isEmpty())
            return {};
        const QString folder = AddPath(RemovePathDelimiter(Folder), name);
        return Exists(folder) ? QStringList{folder} : QStringList();
    }

    // Creates missing levels from the top down and puts the client back where it stood. If only
    // "\a" exists, a call for "\a\b\c" recurses up to "\a", then makes "b" and finally "c".
    bool MakeFolder(const QString &Folder) override
    {
        const QString here = m_ftp.CurrentDir();
        bool ok = m_ftp.ChangeToDir(ftpPath(Folder));
        if (!ok) {
            // The recursion ends at a path with no name left or one that is its own parent. The
            // parent is entered again after the nested call because that call has restored the
            // earlier folder.
            const QString parent = parentOf(Folder);
            ok = !nameOf(Folder).isEmpty() && parent != Folder && MakeFolder(parent)
                 && m_ftp.ChangeToDir(ftpPath(parent)) && m_ftp.ChangeToNewDir(nameOf(Folder)) >= 0;
        }
        m_ftp.ChangeToDir(here);
        return ok;
    }

    // Deletion works on a bare name, so the client first enters the parent folder; if it cannot,
    // nothing is deleted.
    int DeleteFile(const QString &File, bool Recycle) override
    {
        (void)Recycle;
        return inParent(File) && m_ftp.DeleteFile(nameOf(File), true) ? 0 : failed();
    }

    int RenameFile(const QString &From, const QString &To, qint64 Attr) override
    {
        (void)Attr;
        // The server cannot replace a file in one rename: an earlier copy of the name goes first.
        if (Exists(To) && !(inParent(To) && m_ftp.DeleteFile(nameOf(To), true)))
            return failed();
        // The check above may have left the client in the target's folder; rename enters the
        // source's folder itself.
        return rename(From, To);
    }

    // Unlike a file rename, this does not clear an existing target first, so a folder already at
    // the new name is not deleted here.
    int RenameFolder(const QString &From, const QString &To, qint64 Attr) override
    {
        (void)Attr;
        return rename(From, To);
    }

    int DeleteTree(const QString &Folder, bool Link, bool Recycle, int &Deleted) override
    {
        (void)Recycle;
        if (!inParent(Folder))
            return failed();
        // A link is removed as a link; its target is never walked.
        if (Link)
            return m_ftp.DeleteFile(nameOf(Folder), true) ? 0 : failed();
        int count = 0;
        const bool ok = m_ftp.DeleteTree(nameOf(Folder), true, count);
        // Added to the caller's total even when the deletion fails part way, so that items already
        // removed are still counted.
        Deleted += count;
        // The deletion may report success while the folder stays (a refused removal).
        return ok && !Exists(Folder) ? 0 : failed();
    }

    // The client's folder is restored, so counting does not disturb a caller that works with bare
    // names.
    int CountFiles(const QString &Folder) override
    {
        const QString here = m_ftp.CurrentDir();
        const int n = m_ftp.DirFiles(ftpPath(Folder));
        m_ftp.ChangeToDir(here);
        return n;
    }

    // Returns -1 when the folder holds anything, even one subfolder, or cannot be listed: an
    // unreadable folder is not treated as empty. A refused removal gives an error code instead.
    int RemoveEmptyFolder(const QString &Folder) override
    {
        QList<TSyncItem> items;
        if (!read(Folder, items, false) || !items.isEmpty())
            return -1;
        return inParent(Folder) && m_ftp.DeleteDir(nameOf(Folder)) ? 0 : failed();
    }

    QString ErrorText() override { return m_error; }
    QString Shown(const QString &Rel) const override { return DosPathToFtpPath(Rel); }

private:
    // Enters the folder and stays there on success. Items is emptied first, so a failed read
    // leaves no entries of an earlier folder. LogErrors is off for mere probes, where a missing
    // folder is an ordinary answer.
    bool read(const QString &Folder, QList<TSyncItem> &Items, bool LogErrors)
    {
        Items.clear();
        const QString path = ftpPath(Folder);
        if (!m_ftp.ChangeToDir(path)) {
            if (LogErrors)
                m_log.WriteErrorToLog(llShort, kS, fc::rsErrorChangingDir() + path, m_ftp.GetIndyError());
            return false;
        }
        TDirectoryList dirs;
        TFileList files;
        // The client's listing is marked stale first, since deletions and renames during the
        // synchronisation change what an earlier listing said.
        m_ftp.SetValidDirectoryListing(false);
        if (!m_ftp.GetDirList(dirs) || !m_ftp.GetFileList(files)) {
            if (LogErrors)
                m_log.WriteErrorToLog(llShort, kS, fc::rsErrorReadingDirList() + path, m_ftp.GetIndyError());
            return false;
        }
        // Folders come first, then files; the round of the loop decides the Dir flag, since both
        // lists have the same entry type.
        for (int k = 0; k < 2; ++k) {
            const TFileList &list = k == 0 ? static_cast<const TFileList &>(dirs) : files;
            for (int i = 0; i < list.Count(); ++i) {
                const TFtpFileInfo *fi = list.Objects(i);
                TSyncItem item;
                item.Name = list.Strings(i);
                item.Dir = k == 0;
                item.Info.Name = item.Name;
                item.Info.Size = fi->FSize;
                item.Info.DateTime = fi->FModifiedDate;
                // Both time fields come from the one time in the listing, so they cannot disagree.
                item.Info.FileTime = DateTimeToFileTime(fi->FModifiedDate);
                Items.append(item);
            }
        }
        return true;
    }
    // Moves the client as a side effect and does not move it back; the operations rely on this to
    // pass bare names.
    bool inParent(const QString &Path) { return m_ftp.ChangeToDir(ftpPath(parentOf(Path))); }
    // Any refusal is reported as "access denied", whatever its cause; the actual reason is kept as
    // text for ErrorText.
    int failed()
    {
        m_error = m_ftp.GetIndyError();
        if (m_error.isEmpty())
            m_error = fc::rsLastFtpResponse() + m_ftp.LastResponseString();
        return int(win::ErrorAccessDenied);
    }
    // The source is a bare name in its own folder, the target a full remote path, so one rename
    // can also move an item into another folder, such as a security folder.
    int rename(const QString &From, const QString &To)
    {
        m_error.clear();
        return inParent(From) && m_ftp.RenameFile(nameOf(From), ftpPath(To), true) ? 0 : failed();
    }

    TExtFtp &m_ftp;
    TLogService &m_log;
    TRunDisplay &m_display;
    const TTaskSettings &S;
    // Text of the last failure; Reach and rename clear it before they start.
    QString m_error;
};

} // namespace

bool TFtpDest::dropOldKind(const QString &DestDir, const QString &SubPath, const QString &Name, bool Dir)
{
    const QString here = m_ftp->CurrentDir();
    TSyncItem item;
    item.Name = Name;
    item.Dir = Dir;
    // Only a file gets a time stamp. It is asked for by bare name, so the client has to stand in
    // the item's folder when this method is called.
    if (!Dir)
        item.Info.FileTime = m_ftp->GetLocalFileTime(Name);
    TFtpSyncDest dest(*m_ftp, R.Log, R.Display, R.Settings);
    const bool ok = R.DropOldKind(dest, QString(DestDir).replace(QLatin1Char('/'), QLatin1Char('\\')), SubPath, item);
    m_ftp->ChangeToDir(here);
    // The item may have been moved or deleted, so the next lookup must not rely on the old
    // listing.
    m_ftp->SetValidDirectoryListing(false);
    return ok;
}

bool TFtpDest::RunFtpSync(TExtensionList &Entry, const QString &Source, const QString &SubPath, const QString &FtpDir)
{
    (void)SubPath;
    TFtpSyncDest dest(*m_ftp, R.Log, R.Display, R.Settings);
    // The synchronisation works with backslash paths, while the log texts and the client use the
    // slash form, so both are handed on.
    const QString folder = QString(FtpDir).replace(QLatin1Char('/'), QLatin1Char('\\'));
    const bool ok = R.RunSync(dest, Entry, Source, folder, FtpDir);
    // The synchronisation moves the client through the subfolders; whatever the result, the caller
    // continues from the entry's folder.
    m_ftp->ChangeToDir(FtpDir);
    return ok;
}

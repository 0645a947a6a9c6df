// The copy phase of a restore: the selected entries of the plan are restored in the list's order
// (folders, files, and at the end links and the folders' own properties). Small plain and gzip
// copies of a folder location go to the copy queues' threads while the next files are prepared.
#include "tools/RestoreTool.h"

#include "foundation/AesLib.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinKeptNames.h"
#include "tools/BackupSource.h"
#include "tools/RestoreShared.h"
#include "tools/ToolFiles.h"
#include "tools/ToolFtp.h"
#include "tools/ToolQueue.h"
#include "transfer/FileErrors.h"
#include "transfer/UnpackThread.h"
#include "transfer/ZipRead.h"
#include "transfer/ZipThreads.h"

#include <QElapsedTimer>
#include <QThread>

#include <cmath>
#include <deque>

using namespace toolfiles;
using namespace restore;

namespace {

// Files up to this size (stored and restored) are restored by the copy queues' threads, and this
// many of them may wait per queue: a larger file keeps a worker that reports its progress to the
// window and that the user can cancel while it runs.
constexpr qint64 kQueuedRestoreSize = 1048576;
constexpr int kQueuedRestores = 16;

} // namespace

class TRestoreTool::CopyPhase
{
public:
    CopyPhase(TRestoreTool &Tool, TBackupSource &Src, int &Count, int &Errors, int &Warnings);
    ~CopyPhase();
    void Run();

private:
    // What is known of the target folder of the files in turn: the files of one folder follow
    // each other in the list, so the folder is looked at once for them all (whether it passes
    // through a link below the root, whether it is there), not once per file.
    struct TargetFolder
    {
        QString Root;
        QString Folder; // with its trailing "\"; empty: none looked at yet
        bool CrossesLink = false;
        bool Exists = false;
        bool MadeByRun = false; // made by this phase: it holds no leftovers of an earlier restore
        // A folder already there is read once, when its first file is restored: the temporary
        // files an earlier restore left in it are looked for only where the reading showed one,
        // and the names it holds are kept by the file layer for the files made and renamed there
        // (a temporary name missing there is not read again from the folder for every file).
        bool Read = false;
        bool HasLeftovers = false;
    };
    // A small file handed to a copy queue; its result is taken in the list's order.
    struct Queued
    {
        const TFileTransferInfo *Entry;
        QString Dest;
        std::unique_ptr<TCopyThread> Worker;
        TWorkerQueue *Queue;
        TZipExtractThread *FromZip = nullptr; // Worker, when it restores an archive's entry
    };
    // One file's restore as it is tried (again after a wrong password).
    struct FileTry
    {
        QString Dest;
        bool Encrypted = false;
        bool Compressed = false;
        QString Prompt; // the question for the password; empty: the first one
        quint32 Code = 0;
        QString SysText;
        bool Lost = false;
        bool Queued = false;
    };

    TargetFolder &targetFolder(const QString &Dest);
    // Reads a folder already there (once): whether an earlier restore left temporary files in it.
    void readTargetFolder(TargetFolder &Folder);
    void noteMadeFolder(const QString &Folder);
    // CrossesLink below the current root, for the files and folders being written: the folders
    // seen to be no link (and those this phase made) are remembered, so that the folders and files
    // below them do not look at them again. Links are made after them (makeLinks), so nothing
    // written meanwhile can turn such a folder into one, and what comes after asks the disk again.
    bool crossesLink(const QString &Path, bool WithPath);
    // Whether the folder (as the list spells it) is there: one this phase made is; one in a folder
    // this phase made and not made itself is not (such a folder holds only what the phase put
    // there); any other is looked at.
    bool folderThere(const QString &Folder);
    // Makes the folder with the folders above it that are missing: in a folder this phase made, by
    // one call. False with the last error set. The missing folders above it below the current root
    // are made one by one and count as made by this phase.
    bool makeFolderIn(const QString &Folder);
    // Counts and logs the end of a file's restore; true when the copy phase ends here.
    bool fileDone(const TFileTransferInfo *e, const QString &Dest, quint32 Code, const QString &SysText, bool Lost);
    void takeQueued();
    // Waits until the Count oldest queued files have returned: for the last of them in each queue
    // only (a queue runs its workers in order), not for each one.
    void waitForOldest(size_t Count);
    // Takes every queued result; true when one of them ended the copy phase.
    bool takeAllQueued();
    void cancelQueued();
    void openArchive(const TFileTransferInfo *e);
    void makeFolder(const TFileTransferInfo *e);
    // True when the copy phase ends with this file.
    bool restoreFile(const TFileTransferInfo *e);
    bool queueable(const TFileTransferInfo *e, const QString &dest) const;
    // The tries of one file, as restoreFile makes them (Queueable: it may go to a queue).
    bool tryFile(const TFileTransferInfo *e, const QString &Dest, TargetFolder &Folder, bool Queueable);
    // Whether the file can be read as it is to be (the password asked where needed); false: its
    // result is in Try.
    bool decryptionReady(const TFileTransferInfo *e, FileTry &Try);
    void copyFile(const TFileTransferInfo *e, const TargetFolder &Folder, bool Queueable, FileTry &Try);
    void copyFromZip(const TFileTransferInfo *e, FileTry &Try);
    // An archive's small entry handed to a queue (its data read now); false: restored here.
    bool queueFromZip(const TFileTransferInfo *e, const TargetFolder &Folder, FileTry &Try);
    void makeLinks();
    // The folders' permissions, attributes and times, after everything in them is written.
    void setFolderProperties();
    // Made: the folder was made by this phase (it has no attributes of its own yet).
    void setFolderProperties(const TFileTransferInfo *e, bool Made);

    TRestoreTool &t;
    TBackupSource &m_src;
    TRestoreSettings &S;
    int &m_count;
    int &m_errors;
    int &m_warnings;
    int m_total = 0;
    QString m_root;
    TargetFolder m_target;
    QSet<QString> m_madeFolders; // as the list spells them, with their "\"
    QSet<QString> m_noLinks;     // folded folders (without "\") seen to be no link, or made here
    // Links are made after every file and folder, so that nothing is written through a link
    // made by this run; a path that crosses a link already in the target is refused.
    QList<QPair<int, QString>> m_links; // entry, root of its scan
    bool m_linksMade = false;            // makeLinks began making them
    int m_queueCount = 0;
    std::unique_ptr<TWorkerQueue> m_queues[2];
    std::deque<Queued> m_queued; // destroyed (its workers waited for) before the queues
    int m_nextQueue = 0;
    bool m_queueEnded = false; // a queued file ended the copy phase
    // The password the archive being read decrypts with (its encryption is made anew only for
    // another one), and whether an entry of it was decrypted with it: only then do its encrypted
    // entries go to the queues (a wrong password is asked for again file by file).
    QString m_zipPwd;
    bool m_zipKeyProven = false;
    // The same for encrypted copies: their password proved right, and the queues' copies of the
    // decryption object (made for the password they were made with).
    bool m_copyKeyProven = false;
    std::unique_ptr<TEncryption> m_queueDecrypt[2];
    std::vector<std::unique_ptr<TEncryption>> m_oldDecrypt;
    QString m_queueDecryptPwd;
    TEncryption *queueDecryption(int Queue);
    QElapsedTimer m_served; // the window was last served (taking queued results)
    // The status line and the total bar follow the files done at most every ServeInterval ms (the
    // text costs as much as the restore of a small file); the counts held back are shown at the
    // end of the files.
    QElapsedTimer m_statusShown;
    bool m_statusDue = false;
    int m_dueCount = 0, m_dueErrors = 0, m_dueWarnings = 0;
    void fileCounted();
    void showDueStatus();
};

TRestoreTool::CopyPhase::CopyPhase(TRestoreTool &Tool, TBackupSource &Src, int &Count, int &Errors, int &Warnings)
    : t(Tool), m_src(Src), S(Tool.Settings), m_count(Count), m_errors(Errors), m_warnings(Warnings)
{
    const TFileTransferList &list = *t.m_plan.List;
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetFileType(i) == TFileType::File && list.GetSelected(i))
            ++m_total;
    m_queueCount = !Src.ReadsInParallel() ? 0 : QThread::idealThreadCount() < 2 ? 1 : 2;
    for (int q = 0; q < m_queueCount; ++q)
        m_queues[q] = std::make_unique<TWorkerQueue>();
}

TRestoreTool::CopyPhase::~CopyPhase()
{
    m_queued.clear();
    for (auto &q : m_queues)
        q.reset();
    // the folders whose names the file layer keeps for this phase are let go of at its end
    win::releaseKeptFolders();
}

void TRestoreTool::restoreSelectedFiles(TBackupSource &Src, int &Count, int &Errors, int &Warnings)
{
    m_zip.reset();
    CopyPhase(*this, Src, Count, Errors, Warnings).Run();
    m_zip.reset();
    m_scannedZip.reset();
}

void TRestoreTool::CopyPhase::Run()
{
    TFileTransferList &list = *t.m_plan.List;
    for (int i = 0; i < list.Count() && !t.Ui().Stopped() && !m_queueEnded; ++i) {
        const TFileTransferInfo *e = list.GetFileTransferInfo(i);
        switch (e->FType) {
        case TFileType::ZipName:
            openArchive(e);
            break;
        case TFileType::Root:
            m_root = e->Dest();
            t.Ui().SetPrompt(e->Dest());
            break;
        case TFileType::SubRoot:
            t.Ui().SetPrompt(e->Dest());
            break;
        case TFileType::Dir:
        case TFileType::Empty:
            if (e->IsSelected && (e->FType == TFileType::Dir || S.EmptyDirs) && !folderThere(e->Dest()))
                makeFolder(e);
            break;
        case TFileType::Link:
            if (e->IsSelected)
                m_links.append({i, m_root});
            break;
        case TFileType::File:
            if (e->IsSelected && restoreFile(e))
                i = list.Count(); // the copy phase ends
            break;
        default:
            break;
        }
    }
    takeAllQueued();
    showDueStatus();
    makeLinks();
    if (!t.Ui().Stopped())
        setFolderProperties();
}

void TRestoreTool::CopyPhase::fileCounted()
{
    m_dueCount = m_count;
    m_dueErrors = m_errors;
    m_dueWarnings = m_warnings;
    m_statusDue = true;
    if (!m_statusShown.isValid() || m_statusShown.hasExpired(ServeInterval))
        showDueStatus();
}

void TRestoreTool::CopyPhase::showDueStatus()
{
    if (!m_statusDue)
        return;
    t.updateStatus(m_dueCount, m_dueErrors, m_dueWarnings, m_total);
    m_statusShown.start();
    m_statusDue = false;
}

// ---- Folders -----------------------------------------------------------------------------------

TRestoreTool::CopyPhase::TargetFolder &TRestoreTool::CopyPhase::targetFolder(const QString &Dest)
{
    const qsizetype cut = qMax(Dest.lastIndexOf(u'\\'), Dest.lastIndexOf(u':')) + 1;
    if (m_target.Folder.size() == cut && Dest.startsWith(m_target.Folder) && m_target.Root == m_root)
        return m_target;
    m_target = TargetFolder();
    m_target.Root = m_root;
    m_target.Folder = Dest.left(cut);
    // a file's path passes through a link where its folder, itself included, does
    m_target.CrossesLink = crossesLink(m_target.Folder, true);
    m_target.MadeByRun = m_madeFolders.contains(m_target.Folder);
    m_target.Exists = m_target.MadeByRun;
    return m_target;
}

void TRestoreTool::CopyPhase::readTargetFolder(TargetFolder &Folder)
{
    if (Folder.Read)
        return;
    Folder.Read = true;
    // (the pattern takes every alternative temporary name, also one shortened to fit)
    win::FindData d;
    const win::FindHandle h = win::findFirstFileKeepingNames(LongPath(Folder.Folder + QStringLiteral("*.~restore*.tmp")),
                                                             &d, win::FindNoDots | win::FindNoAttributes);
    // a folder that cannot be read is looked at file by file, as before
    Folder.HasLeftovers = h != win::InvalidFindHandle || win::lastError() != win::ErrorFileNotFound;
    if (h != win::InvalidFindHandle)
        win::findClose(h);
}

bool TRestoreTool::CopyPhase::crossesLink(const QString &Path, bool WithPath)
{
    if (m_root.isEmpty())
        return false;
    const QString root = AddPathDelimiter(m_root);
    const QString path = RemovePathDelimiter(Path);
    if (!path.startsWith(root, Qt::CaseInsensitive))
        return false;
    QStringList parts = path.mid(root.size()).split(u'\\', Qt::SkipEmptyParts);
    if (!WithPath && !parts.isEmpty())
        parts.removeLast();
    QString cur = root;
    for (const QString &p : std::as_const(parts)) {
        const bool inMade = m_madeFolders.contains(cur);
        cur += p;
        const QString key = folded(cur);
        if (!m_noLinks.contains(key)) {
            // a folder in a folder this phase made, not made itself, is not there (until links
            // are made: one may stand there then)
            if (inMade && !m_linksMade)
                return false;
            const quint32 a = win::getFileAttributes(LongPath(cur));
            if (a == win::InvalidFileAttributes)
                return false; // nothing below a missing folder exists
            if (a & win::FileAttributeReparsePoint)
                return true;
            m_noLinks.insert(key);
        }
        cur += u'\\';
    }
    return false;
}

bool TRestoreTool::CopyPhase::folderThere(const QString &Folder)
{
    const QString f = AddPathDelimiter(Folder);
    if (m_madeFolders.contains(f))
        return true;
    const QString parent = ExtractFilePath(RemovePathDelimiter(f));
    if (!parent.isEmpty() && m_madeFolders.contains(parent))
        return false;
    return DirectoryExists(f, false);
}

bool TRestoreTool::CopyPhase::makeFolderIn(const QString &Folder)
{
    const QString parent = ExtractFilePath(RemovePathDelimiter(Folder));
    // A missing parent below the root (the list names only the folders that hold something to
    // restore) is made first and noted, so that the other folders in it are made with one call
    // each, and looked for in it with none.
    const QString root = AddPathDelimiter(m_root);
    if (!m_root.isEmpty() && parent.size() > root.size() && parent.startsWith(root, Qt::CaseInsensitive)
        && !folderThere(parent) && makeFolderIn(parent))
        noteMadeFolder(parent);
    if (!parent.isEmpty() && m_madeFolders.contains(parent)
        && win::createDirectory(LongPath(RemovePathDelimiter(Folder))))
        return true;
    // (also where that failed: the error is the one of the whole way down)
    return ForceDirectories(Folder);
}

// A folder this phase made: it holds nothing but what the phase puts there, so the file layer
// keeps its names as the folder's own work (a name that is not there is found missing without a
// look at the folder, and the phase's files are made and renamed in it by its open descriptor),
// and no leftovers are looked for in it; it is no link.
void TRestoreTool::CopyPhase::noteMadeFolder(const QString &Folder)
{
    const QString f = AddPathDelimiter(Folder);
    m_madeFolders.insert(f);
    m_noLinks.insert(folded(RemovePathDelimiter(f)));
    win::keepNamesOfOwnFolder(LongPath(RemovePathDelimiter(f)));
    if (m_target.Folder == f) {
        m_target.Exists = true;
        m_target.MadeByRun = true;
    }
}

void TRestoreTool::CopyPhase::makeFolder(const TFileTransferInfo *e)
{
    // (what was queued before is logged before the folder's error; a queued file that ended the
    // copy phase ends the loop)
    if (crossesLink(e->Dest(), true)) {
        if (!takeAllQueued())
            t.refusedByLink(m_root, e->Dest(), true, e->Source(), m_count, m_errors);
    } else if (makeFolderIn(e->Dest())) {
        noteMadeFolder(e->Dest());
    } else {
        const quint32 error = win::lastError();
        if (!takeAllQueued()) {
            // a file in the way of the folder: an error naming the target
            ++m_count;
            ++m_errors;
            t.Log().WriteErrorToLog(1, u'R',
                                    FormatCopyError(ceOpCopy | ceSevError | ceCreateDir, RemovePathDelimiter(e->Dest()))
                                        + QStringLiteral(": ") + gtx("Restoring") + u' ' + e->Source() + gtx(" to ")
                                        + e->Dest(),
                                    SystemErrorText(error));
        }
    }
}

void TRestoreTool::CopyPhase::openArchive(const TFileTransferInfo *e)
{
    // the entries of the archive before are taken first: one of them may have to be read again
    // (a wrong password)
    if (takeAllQueued())
        return;
    t.m_zip.reset();
    m_zipPwd = t.m_cryptPwd;
    m_zipKeyProven = false;
    if (t.m_scannedZip && t.m_scannedZip->ZipName() == e->Source()) {
        // the scan's reader, its directory read with the password the run has
        t.m_zip = std::move(t.m_scannedZip);
        return;
    }
    try {
        t.m_zip = std::make_unique<TZipRead>(e->Source(), t.m_cryptPwd, t.m_keyMode, kBufSize);
        t.m_zip->ReadDirectory();
    } catch (const std::exception &) {
        t.m_zip.reset(); // its members fail one by one below
    }
}

// ---- Files ---------------------------------------------------------------------------------------

bool TRestoreTool::CopyPhase::fileDone(const TFileTransferInfo *e, const QString &Dest, quint32 Code,
                                       const QString &SysText, bool Lost)
{
    TToolLog &log = t.Log();
    if (Lost) {
        // the connection could not be restored: an error of the run, never a user's cancel
        ++m_errors;
        ++m_count; // counted like a failed file, so that Count - Errors stays the restored files
        log.WriteErrorToLog(1, u'R', toolftp::ConnectionLostText());
        return true;
    }
    if (Code == 0) {
        ++m_count;
        if (log.Takes(2)) // (made only for a log that takes it)
            log.WriteToLog(2, QStringLiteral("      ") + gtx("Restored: ") + Dest);
    } else if (Code == 1) {
        log.WriteToLog(2, QStringLiteral("      ") + gtx("Skipped: ") + Dest);
    } else if (CopyErrorNumber(Code) == ceUserBreak) {
        // the workers write through a temporary file: the target is as it was
    } else {
        if (Code & 0x200)
            ++m_warnings;
        else
            ++m_errors;
        ++m_count;
        // a failure at the target (a folder in the way, no room) names the target
        log.WriteErrorToLog(1, u'R',
                            FormatCopyErrorOf(e->Source(), Dest, Code) + QStringLiteral(": ") + gtx("Restoring") + u' '
                                + e->Source() + gtx(" to ") + Dest,
                            SysText);
    }
    if (t.Ui().Stopped()) {
        t.m_zip.reset();
        return true;
    }
    if (Code > 1 && !e->FromZip && !m_src.KeepAlive(QString())) {
        // a file that failed may have lost the connection; one that cannot be restored ends the
        // copy phase as an error of the run
        ++m_errors;
        ++m_count; // counted like a failed file, so that Count - Errors stays the restored files
        log.WriteErrorToLog(1, u'R', toolftp::ConnectionLostText());
        return true;
    }
    fileCounted();
    return false;
}

void TRestoreTool::CopyPhase::cancelQueued()
{
    for (Queued &c : m_queued)
        c.Worker->CancelThread();
}

void TRestoreTool::CopyPhase::waitForOldest(size_t Count)
{
    WaitForOldestQueued(m_queued, Count, [&](const Queued &r) {
        if (!r.Worker->HasReturned())
            WaitForQueued(t.Ui(), *r.Queue, *r.Worker, [&] { cancelQueued(); }, r.FromZip ? &m_served : nullptr);
    });
}

// Takes the result of the first queued file; a Cancel pressed meanwhile cancels them all.
void TRestoreTool::CopyPhase::takeQueued()
{
    Queued r = std::move(m_queued.front());
    m_queued.pop_front();
    // (the window is served once per file at least, as the scan serves it; for the entries of
    // an archive a few times a frame)
    WaitForQueued(t.Ui(), *r.Queue, *r.Worker, [&] {
        r.Worker->CancelThread();
        cancelQueued();
    }, r.FromZip ? &m_served : nullptr);
    quint32 code = r.Worker->ErrorCode();
    QString sysText;
    if (r.FromZip) {
        // the worker finished the file as ExtractToFile does
        code = r.FromZip->ZipError();
        sysText = r.Worker->SysErrorMsg();
    } else {
        sysText = code ? m_src.WorkerErrorText(*r.Worker) : QString();
        if (code == 0)
            code = m_src.FinishRestore(*r.Worker, r.Dest, r.Entry->FTimeStamp, S.ArchBit);
    }
    if (CopyErrorNumber(code) == ceDecrypt && r.Entry->Encrypted && S.Password.isEmpty() && !t.Ui().Stopped()
        && (!r.FromZip || t.m_zip)) {
        // a wrong password after all: the file is tried again here, with the questions
        r.Worker.reset();
        (r.FromZip ? m_zipKeyProven : m_copyKeyProven) = false;
        // (the folder of the file in turn, which the caller may hold, stays as it is)
        const TargetFolder current = m_target;
        const QString dest = r.Entry->Dest();
        TargetFolder folder = targetFolder(dest);
        const bool ended = tryFile(r.Entry, dest, folder, false);
        m_target = current;
        if (ended && !m_queueEnded) {
            m_queueEnded = true;
            cancelQueued();
        }
        return;
    }
    r.Worker.reset();
    // a file restored before a Cancel reached it counts as restored
    if (fileDone(r.Entry, r.Dest, code, sysText, false) && !m_queueEnded) {
        m_queueEnded = true;
        cancelQueued();
    }
}

bool TRestoreTool::CopyPhase::takeAllQueued()
{
    while (!m_queued.empty())
        takeQueued();
    return m_queueEnded;
}

bool TRestoreTool::CopyPhase::queueable(const TFileTransferInfo *e, const QString &dest) const
{
    // A target named like the temporary name of another one is restored alone, after what the
    // queues hold: written beside it at the same time, it could take the place of that file's
    // temporary before its rename.
    const bool tempLike = dest.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive)
        && dest.contains(QLatin1String(".~restore"), Qt::CaseInsensitive);
    if (m_queueCount == 0 || tempLike || e->FSize < 0 || e->USize < 0 || qMax(e->FSize, e->USize) > kQueuedRestoreSize)
        return false;
    // encrypted files once their password has proved right
    if (e->FromZip)
        return t.m_zip && (!e->Encrypted || m_zipKeyProven);
    return (!e->Encrypted || m_copyKeyProven) && !(e->Compressed && e->ZipCompressed);
}

bool TRestoreTool::CopyPhase::restoreFile(const TFileTransferInfo *e)
{
    const QString dest = e->Dest();
    TargetFolder &folder = targetFolder(dest);
    if (folder.CrossesLink) {
        if (takeAllQueued())
            return true;
        t.refusedByLink(m_root, dest, false, e->Source(), m_count, m_errors);
        fileCounted();
        return false;
    }
    // small plain and gzip copies of a folder location go to the queues; anything else waits for
    // what they hold
    const bool toQueue = queueable(e, dest);
    if (!toQueue && takeAllQueued())
        return true;
    if (!e->FromZip && !folder.Exists) {
        if (folderThere(folder.Folder))
            folder.Exists = true;
        else if (makeFolderIn(folder.Folder))
            noteMadeFolder(folder.Folder);
    }
    return tryFile(e, dest, folder, toQueue);
}

bool TRestoreTool::CopyPhase::tryFile(const TFileTransferInfo *e, const QString &dest, TargetFolder &folder,
                                      bool toQueue)
{
    FileTry tr;
    tr.Dest = dest;
    tr.Encrypted = e->Encrypted;
    tr.Compressed = e->Compressed;
    for (;;) {
        if (!decryptionReady(e, tr))
            break;
        // a folder this run made holds nothing an earlier restore left
        if (!folder.MadeByRun) {
            readTargetFolder(folder);
            if (folder.HasLeftovers)
                t.removeLeftovers(tr.Dest);
        }
        t.Ui().SetPrompt(e->Source() + QStringLiteral(" (") + SizeText(e->FSize) + u')');
        if (e->FromZip && toQueue) {
            if (queueFromZip(e, folder, tr))
                break;
            // restored here: after what the queues hold
            toQueue = false;
            if (takeAllQueued())
                return true;
        }
        if (e->FromZip)
            copyFromZip(e, tr);
        else
            copyFile(e, folder, toQueue, tr);
        if (tr.Queued)
            break;
        if (CopyErrorNumber(tr.Code) == ceDecrypt && !tr.Encrypted && !e->FromZip && tr.Compressed
            && e->ZipCompressed && !t.Ui().Stopped()) {
            // a zip copy known by its ending only turned out to be encrypted: it is read again
            // with the password
            tr.Encrypted = true;
            continue;
        }
        if (CopyErrorNumber(tr.Code) == ceDecrypt && tr.Encrypted && S.Password.isEmpty()) {
            t.m_cryptPwd.clear();
            t.m_decryption.reset();
            tr.Prompt = gtx("The password entered for\r\n%s\r\nis invalid! Please try again!");
            continue;
        }
        break;
    }
    if (tr.Queued) {
        // (with the list ahead of the copies, the half of what the queues hold is taken at once:
        // the phase then sleeps twice for it, not once for every file)
        if (m_queued.size() > size_t(kQueuedRestores * m_queueCount) && !m_queueEnded) {
            size_t take = m_queued.size() - size_t(kQueuedRestores * m_queueCount / 2);
            waitForOldest(take);
            while (take-- > 0 && !m_queued.empty() && !m_queueEnded)
                takeQueued();
        }
        return m_queueEnded;
    }
    if (e->FromZip && tr.Encrypted && tr.Code == 0)
        m_zipKeyProven = true;
    return fileDone(e, tr.Dest, tr.Code, tr.SysText, tr.Lost);
}

bool TRestoreTool::CopyPhase::decryptionReady(const TFileTransferInfo *e, FileTry &Try)
{
    if (S.NoDecrypt && e->Source().endsWith(QStringLiteral(".enc"), Qt::CaseInsensitive)) {
        Try.Encrypted = false;
        if (!Try.Dest.endsWith(QStringLiteral(".enc"), Qt::CaseInsensitive))
            Try.Dest += QStringLiteral(".enc");
    }
    if (Try.Encrypted && t.m_cryptPwd.isEmpty()) {
        QString pwd;
        int answer = 1;
        if (!S.Password.isEmpty())
            pwd = S.Password;
        else
            answer = t.Ui().GetPassword(SafeFormat(Try.Prompt.isEmpty()
                                                       ? gtx("To restore encrypted file:\r\n%s\r\nrequires a password!")
                                                       : Try.Prompt,
                                                   ShortenPath(e->Source(), 50)),
                                        t.Texts().WindowTitle,
                                        true, pwd);
        if (answer == TToolUi::PwdNoAnswer) {
            // nobody can give it: the file is not restored, and that is an error
            Try.Code = ceSevError | ceDecrypt;
            Try.SysText = MissingPasswordText();
            return false;
        }
        if (answer == 2) {
            t.Ui().Stop();
            Try.Code = 0x80;
            return false;
        }
        if (answer == 0) {
            Try.Code = 1; // skipped
            return false;
        }
        t.m_cryptPwd = pwd;
        t.m_decryption.reset();
    }
    if (!Try.Encrypted)
        return true;
    if (e->FromZip) {
        if (t.m_zip && (m_zipPwd != t.m_cryptPwd || !t.m_zip->Encrypted())) {
            t.m_zip->InitEncryption(t.m_cryptPwd, t.m_keyMode);
            m_zipPwd = t.m_cryptPwd;
            m_zipKeyProven = false;
        }
    } else if (t.m_cryptPwd.isEmpty()) {
        // no password: the file is copied as stored
        t.m_decryption.reset();
        Try.Encrypted = false;
        const QString ext = u'.' + GetExt(e->Source());
        if (Try.Compressed && !e->ZipCompressed)
            Try.Compressed = false;
        if (!Try.Dest.endsWith(ext, Qt::CaseInsensitive))
            Try.Dest += ext;
    } else if (!t.m_decryption) {
        t.m_decryption = std::make_unique<TEncryption>(t.m_cryptPwd.toUtf8(), AesModeForPassword(t.m_cryptPwd),
                                                       kBufSize);
        m_copyKeyProven = false;
    }
    return true;
}

void TRestoreTool::CopyPhase::copyFromZip(const TFileTransferInfo *e, FileTry &Try)
{
    if (!t.m_zip) {
        Try.Code = 0x4104;
        return;
    }
    try {
        t.m_zip->SetOnProgress([this](TFileAction Action, qint64 Count, bool) { t.copyProgress(Action, Count); });
        t.m_lastCount = 0;
        t.m_zip->ExtractToFile(e->DirIndex, Try.Dest, S.ArchBit);
        t.m_zip->SetOnProgress({});
        Try.Code = 0;
    } catch (const EZipError &z) {
        Try.Code = z.ZipError ? z.ZipError : 0x4104;
        Try.SysText = z.SysErrorMsg;
    } catch (const std::exception &x) {
        Try.Code = 0x4104;
        Try.SysText = QString::fromUtf8(x.what());
    }
}

TEncryption *TRestoreTool::CopyPhase::queueDecryption(int Queue)
{
    if (m_queueDecryptPwd != t.m_cryptPwd) {
        // (workers still queued keep using the ones they were given)
        for (auto &d : m_queueDecrypt)
            if (d)
                m_oldDecrypt.push_back(std::move(d));
        m_queueDecryptPwd = t.m_cryptPwd;
    }
    if (!m_queueDecrypt[Queue])
        m_queueDecrypt[Queue] = t.m_decryption->Clone();
    return m_queueDecrypt[Queue].get();
}

bool TRestoreTool::CopyPhase::queueFromZip(const TFileTransferInfo *e, const TargetFolder &Folder, FileTry &Try)
{
    std::unique_ptr<TZipExtractThread> w = t.m_zip->PrepareExtract(e->DirIndex, Try.Dest, S.ArchBit);
    if (!w)
        return false;
    // a folder this run made holds nothing but what the run put there
    if (Folder.MadeByRun)
        w->SetDestAbsent(true);
    TZipExtractThread *zw = w.get();
    TWorkerQueue *q = m_queues[m_nextQueue].get();
    m_nextQueue = (m_nextQueue + 1) % m_queueCount;
    w->SetQueue(q);
    w->Start();
    m_queued.push_back({e, Try.Dest, std::move(w), q, zw});
    Try.Queued = true;
    return true;
}

void TRestoreTool::CopyPhase::copyFile(const TFileTransferInfo *e, const TargetFolder &Folder, bool Queueable,
                                       FileTry &Try)
{
    // an encrypted copy in a queue decrypts with the queue's own copy of the decryption object
    // (a queue runs one worker at a time)
    const bool toQueue = Queueable && (!Try.Encrypted || (m_copyKeyProven && t.m_decryption));
    const int queue = m_nextQueue;
    TEncryption *dec = !Try.Encrypted ? nullptr : toQueue ? queueDecryption(queue) : t.m_decryption.get();
    std::unique_ptr<TCopyThread> w = m_src.OpenRestore(e->Source(), e->FSize, Try.Dest, dec, Try.Compressed,
                                                       Try.Compressed && e->ZipCompressed, Try.SysText);
    if (!w) {
        Try.Lost = m_src.Lost();
        Try.Code = ceOpCopy | ceSevError | ceNotFound;
        return;
    }
    // a folder this run made holds nothing but what the run put there, and the list goes to each
    // target once
    if (Folder.MadeByRun)
        w->SetDestAbsent(true);
    if (!toQueue) {
        Try.Code = t.runCopyThread(m_src, std::move(w), Try.Compressed, Try.Dest, e->FTimeStamp, Try.SysText);
        if (Try.Encrypted && Try.Code == 0)
            m_copyKeyProven = true;
        return;
    }
    setUpRestoreWorker(S, m_src.CarriesProperties(), *w, Try.Compressed);
    w->SetRunInCallingThread(false);
    TWorkerQueue *q = m_queues[queue].get();
    m_nextQueue = (queue + 1) % m_queueCount;
    w->SetQueue(q);
    w->Start();
    m_queued.push_back({e, Try.Dest, std::move(w), q});
    Try.Queued = true;
}

// ---- Links and folder properties ---------------------------------------------------------------

void TRestoreTool::CopyPhase::makeLinks()
{
    m_linksMade = !m_links.isEmpty();
    for (const auto &[index, linkRoot] : std::as_const(m_links)) {
        if (t.Ui().Stopped())
            break;
        const TFileTransferInfo *e = t.m_plan.List->GetFileTransferInfo(index);
        const QString linkPath = e->Dest();
        if (t.refusedByLink(linkRoot, linkPath, false, e->Source(), m_count, m_errors))
            continue;
        ++m_count;
        ForceDirectories(ExtractFilePath(linkPath));
        if (!t.restoreLink(m_src, e->Source(), linkPath, linkRoot))
            ++m_errors;
    }
}

void TRestoreTool::CopyPhase::setFolderProperties()
{
    const TFileTransferList &list = *t.m_plan.List;
    // The folders seen to be no link, and those this phase made, are no link still where no link
    // was made meanwhile; after links were made, each folder is asked again (once).
    if (m_linksMade)
        m_noLinks.clear();
    m_root.clear();
    for (int i = 0; i < list.Count(); ++i) {
        const TFileTransferInfo *e = list.GetFileTransferInfo(i);
        if (e->FType == TFileType::Root)
            m_root = e->Dest();
        if (!e->IsSelected || (e->FType != TFileType::Dir && e->FType != TFileType::Empty))
            continue;
        const QString dest = e->Dest();
        const bool made = m_madeFolders.contains(AddPathDelimiter(dest));
        if ((!made && !DirectoryExists(dest, false)) || crossesLink(dest, true))
            continue;
        setFolderProperties(e, made);
    }
}

void TRestoreTool::CopyPhase::setFolderProperties(const TFileTransferInfo *e, bool Made)
{
    const QString dest = RemovePathDelimiter(e->Dest());
    const QString destXL = LongPath(dest);
    if (t.m_restMode == 0 && S.CopyPermissions) {
        const int err = m_src.CopyFolderSecurity(e->Source(), destXL);
        if (err != 0)
            t.Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Error setting permissions of \"%s\""), dest),
                                    SystemErrorText(quint32(err)));
    }
    // (a folder made by this phase has no attributes, and none from permissions: none to clear)
    const quint32 own = quint32(e->FAttr) & ~win::FileAttributeDirectory;
    const bool nothingToClear = Made && own == 0 && !(t.m_restMode == 0 && S.CopyPermissions);
    if (e->FAttr != 0 && !nothingToClear && !win::setFileAttributes(destXL, own))
        t.Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Error setting attributes of \"%s\""), dest)
                                             + QStringLiteral(" (") + AttributeLetters(quint32(e->FAttr)) + u')');
    if (t.m_restMode != 0)
        return;
    quint32 attr = 0;
    quint64 cr = 0, wr = 0;
    if (m_src.FolderInfo(e->Source(), attr, cr, wr)
        && !win::setFileTimes(destXL, S.CreationTime && cr != 0 ? &cr : nullptr, nullptr, &wr, false))
        t.Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Error setting timestamps of \"%s\""), dest));
}

// ---- The workers, links and leftovers ------------------------------------------------------------

quint32 TRestoreTool::runCopyThread(TBackupSource &Src, std::unique_ptr<TCopyThread> Thread, bool Compressed,
                                    const QString &Dest, TDateTime Stamp, QString &ErrorText)
{
    TCopyThread *w = Thread.get();
    setUpRestoreWorker(Settings, Src.CarriesProperties(), *w, Compressed);
    w->SetOnProgress([this](TFileAction Action, qint64 Count, bool) { copyProgress(Action, Count); });
    m_lastCount = 0;
    m_lastTick = m_copyClock.isValid() ? m_copyClock.elapsed() : 0;
    m_copyThread = w;
    w->Start();
    bool cancelled = false;
    while (!w->Done()) {
        // a Cancel pressed before the worker started stops it at once; otherwise the owner
        // sleeps until the worker reports or ends
        Ui().ProcessEvents();
        if (Ui().Stopped() && !cancelled) {
            cancelled = true;
            w->SetPaused(false);
            w->CancelThread();
        }
        w->WaitForProgress();
    }
    quint32 code = w->ErrorCode();
    ErrorText = code ? Src.WorkerErrorText(*w) : QString();
    if (code == 0)
        code = Src.FinishRestore(*w, Dest, Stamp, Settings.ArchBit);
    m_copyThread = nullptr;
    return code;
}

void TRestoreTool::copyProgress(TFileAction Action, qint64 Count)
{
    if (!m_copyClock.isValid())
        m_copyClock.start();
    if (Count < 0) {
        // a new file announces its size
        m_fileSize = -Count;
        m_lastCount = 0;
        m_lastTick = m_copyClock.elapsed();
        Ui().StartFileProgress(Action);
        return;
    }
    Ui().SetFileProgress(m_fileSize > 0 ? int(std::lround(double(qMin(Count, m_fileSize)) * 100.0 / double(m_fileSize))) : 0);
    // the speed, measured about twice a second
    const qint64 now = m_copyClock.elapsed();
    if (now - m_lastTick >= 500) {
        const qint64 speed = (Count - m_lastCount) * 1000 / (now - m_lastTick);
        m_lastTick = now;
        m_lastCount = Count;
        Ui().SetSpeed(SizeText(qMax<qint64>(speed, 0)) + QStringLiteral("/s"));
    }
}

bool TRestoreTool::restoreLink(TBackupSource &Src, const QString &Source, const QString &LinkPath, const QString &Root)
{
    QString target;
    int kind = 2;
    if (!Src.ReadLink(Source, target)) {
        // a link stored as an information file: its target on the second line, its kind on the third
        QByteArray data;
        QString error;
        if (!Src.ReadSmallFile(Source, data, error)) {
            Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("File not found: \"%s\""), Source));
            return false;
        }
        QString text = QString::fromUtf8(data);
        text.remove(u'\r');
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        const QStringList lines = text.split(u'\n');
        target = lines.size() > 1 ? lines.at(1).trimmed() : QString();
        kind = lines.size() > 2 && !lines.at(2).trimmed().isEmpty() ? lines.at(2).trimmed().toInt() : 2;
    }
    // a target that leads out of the restored tree is refused as a name leading out of it is
    const QString made = RestorableLinkTarget(Root, LinkPath, target, kind == 1);
    if (made.isEmpty()) {
        Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Invalid link target \"%s\" in \"%s\""), target, Source));
        return false;
    }
    if (!makeLink(LinkPath, made, kind))
        return false;
    Log().WriteToLog(2, QStringLiteral("      ")
                            + SafeFormat(kind == 1 ? gtx("Junction: \"%s\" => \"%s\"")
                                                   : gtx("Symbolic link: \"%s\" => \"%s\""),
                                         LinkPath, made));
    return true;
}

bool TRestoreTool::makeLink(const QString &LinkPath, const QString &Target, int Kind)
{
    // a link already there (an earlier restore's) is replaced: the link goes, never what it leads to
    const QString path = LongPath(RemovePathDelimiter(LinkPath));
    if (IsReparsePoint(path)) {
        if (!win::removeDirectory(path))
            win::deleteFile(path);
    }
    if (Kind == 1) {
        const int err = CreateJunction(LinkPath, Target);
        if (err != 0) {
            Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Error creating junction: \"%s\" (%s)"),
                                                      SystemErrorText(quint32(err)), LinkPath));
            return false;
        }
        return true;
    }
    if (!win::createSymbolicLink(LongPath(LinkPath), Target, 1)) {
        Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Error creating symbolic link: \"%s\" (%s)"),
                                                  SystemErrorText(win::lastError()), LinkPath));
        return false;
    }
    return true;
}

void TRestoreTool::removeLeftovers(const QString &Dest)
{
    // a file of the backup restored under such a name is no leftover
    RemoveRestoreLeftovers(Dest, [this](const QString &Temp) {
        QString t = Temp;
        if (t.startsWith(QLatin1String("\\\\?\\")))
            t = t.mid(4);
        if (t.startsWith(QLatin1String("UNC\\")))
            t = u'\\' + t.mid(3);
        return m_plan.HeldByBackup(folded(t));
    });
}

void TRestoreTool::updateStatus(int Count, int Errors, int Warnings, int Total)
{
    QString line;
    if (Errors == 0) {
        line = restoredText(Count);
        if (Warnings > 0)
            line += QStringLiteral(" - ") + CountPhrase("", "1 warning", "%u warnings", Warnings);
    } else
        line = restoredText(Count - Errors) + QStringLiteral(" - ") + CountPhrase("", "1 error", "%u errors", Errors);
    Ui().SetStatusLine(1, line);
    Ui().SetProgress(100, Total > 0 ? Count * 100 / Total : 100);
}

bool TRestoreTool::refusedByLink(const QString &Root, const QString &Path, bool WithPath, const QString &Source,
                                 int &Count, int &Errors)
{
    if (Root.isEmpty() || !CrossesLink(Root, Path, WithPath))
        return false;
    ++Count;
    ++Errors;
    Log().WriteErrorToLog(1, u'R',
                          FormatCopyError(ceOpCopy | ceSevError | ceCreate, Path) + QStringLiteral(": ") + gtx("Restoring")
                              + u' ' + Source + gtx(" to ") + Path,
                          gtx("The path leads through a junction or symbolic link"));
    return true;
}

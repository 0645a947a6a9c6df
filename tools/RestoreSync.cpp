// The synchronisation of a restore's destination with the backup: what the destination holds
// and the backup does not (under none of its stored names, nor as a security copy) is deleted,
// in the folders the backup holds and the scan read.
#include "tools/RestoreTool.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinError.h"
#include "tools/BackupSource.h"
#include "tools/RestoreShared.h"
#include "tools/ToolFiles.h"
#include "transfer/GzFormat.h"

using namespace toolfiles;
using namespace restore;

QString TRestoreTool::synchronise(TBackupSource &Src, const QString &Location, const QString &FilterText,
                                  bool Interactive, int &Errors)
{
    const TRestoreSettings &S = Settings;
    Log().WriteToLog(1, QStringLiteral("  ->  ") + gtx("Synchronize") + QStringLiteral(": ") + S.DestDir);
    // the list is emptied for the synchronisation's scan: the targets it held stay known by their
    // paths, so that nothing restored is deleted
    m_plan.KeepTargetsByPath();
    Ui().SetPrompt(gtx("Scanning directories for synchronizing"));
    int found = 0;
    m_syncErrors = 0;
    scanForSync(Src, AddPathDelimiter(S.DestDir), QString(), found);
    Errors += m_syncErrors;
    bool go = found > 0;
    if (go && Interactive) {
        TConfirmRequest req;
        req.Mode = TConfMode::CleanupFiles;
        req.TaskName = m_taskFile;
        req.Source = S.DestDir;
        req.Dest = SafeFormat(gtx("will be synchronized with \"%s\""), ShortenPath(Location, 40));
        req.Lines = {SafeFormat(gtx("Filter: %s"), FilterText)};
        req.Count = found;
        go = Ui().ConfirmFiles(req, *m_plan.List);
    }
    int deleted = 0;
    if (go) {
        deleted = deleteUnheldFiles(Errors);
        if (!S.EmptyDirs)
            deleteEmptyDirs(AddPathDelimiter(S.DestDir), QString());
    }
    return CountPhrase("No files deleted", "1 file deleted", "%u files deleted", deleted);
}

int TRestoreTool::deleteUnheldFiles(int &Errors)
{
    Ui().SetPrompt(gtx("Deleting files"));
    int deleted = 0;
    const TFileTransferList &list = *m_plan.List;
    for (int i = 0; i < list.Count() && !Ui().Stopped(); ++i) {
        const TFileTransferInfo *e = list.GetFileTransferInfo(i);
        if (e->FType != TFileType::File || !e->IsSelected)
            continue;
        const int err = RemoveFile(e->Source(), true);
        if (err == 0) {
            ++deleted;
            Log().WriteToLog(2, QStringLiteral("      ") + SafeFormat(gtx("File was deleted: \"%s\""), e->Source()));
        } else {
            ++Errors;
            Log().WriteErrorToLog(1, u'R', SafeFormat(gtx("Error deleting file: \"%s\""), e->Source()),
                                  SystemErrorText(quint32(err)));
        }
    }
    return deleted;
}

void TRestoreTool::scanForSync(TBackupSource &Src, const QString &DestBase, const QString &Rel, int &Count)
{
    if (Ui().Stopped() || Src.Lost())
        return;
    const QString folder = DestBase + Rel;
    const QString backupSub = RemovePathDelimiter(Rel);
    // A folder of the backup that the restore did not read (a link, one that could not be read)
    // tells nothing of what the destination must not hold: nothing here is deleted.
    if (!m_plan.ReadFolders.contains(folded(backupSub)))
        return;
    Ui().SetPrompt(folder);
    if (Rel.isEmpty()) {
        m_plan.List->AddItem(ShortenPath(RemovePathDelimiter(folder), 50), TFileType::Root, folder, QString(), 0, 0);
        m_plan.List->AddAndSelectItem(RemovePathDelimiter(folder), TFileType::Dir, folder, QString(), 0, 0);
    } else
        m_plan.List->AddAndSelectItem(QStringLiteral(".\\") + RemovePathDelimiter(Rel), TFileType::Dir, folder, QString(), 0, 0);
    quint32 destError = 0;
    const QList<DirEntry> entries = ListFolder(folder, QStringLiteral("*"), &destError);
    TSourceFolder backup;
    QString backupError;
    if (destError != 0 || !Src.List(backupSub, backup, backupError)) {
        // without both listings nothing here can be told to be missing from the backup
        ++m_syncErrors;
        Log().WriteErrorToLog(1, u'R', destError != 0 ? ListingErrorText(folder, destError) : backupError);
        return;
    }
    QSet<QString> held;
    QSet<QString> heldDirs;
    for (const TSourceEntry &b : std::as_const(backup.Dirs))
        heldDirs.insert(b.Name.toCaseFolded());
    for (const TSourceEntry &b : std::as_const(backup.Files))
        held.insert(b.Name.toCaseFolded());
    for (const DirEntry &e : entries) {
        if (e.isDir() || IsLinkFile(e.name) || !m_rFilter.MatchesFilter(e.name))
            continue;
        const QString n = e.name.toCaseFolded();
        bool inBackup = held.contains(n) || held.contains(n + QStringLiteral(".enc"))
            || held.contains(n + QStringLiteral(".gz")) || held.contains(n + QStringLiteral(".gze"));
        // a file the backup holds under another name: a security copy of a version or of a
        // file the backup's synchronisation set aside
        if (!inBackup)
            inBackup = m_plan.HeldByBackup(folded(folder + e.name));
        if (!inBackup && held.contains(n + QStringLiteral(".zip"))) {
            // a single-file zip copy of it; a medium that cannot tell keeps the file
            TGzFileInfo info;
            bool zip = false;
            inBackup = !Src.ReadsHeaders() || Src.ReadHeader(backupSub, e.name + QStringLiteral(".zip"), info, zip);
        }
        if (inBackup)
            continue;
        m_plan.List->AddItem(e.name, TFileType::File, folder + e.name, QString(), LocalOf(e.writeTime), int(e.attr), 0, e.size,
                        e.size, false, false, false, true);
        ++Count;
    }
    // Only folders that the backup holds as well: a destination folder the backup never covered
    // is none of the synchronisation's business.
    for (const DirEntry &e : entries)
        if (e.isDir() && !e.isLink() && heldDirs.contains(e.name.toCaseFolded()))
            scanForSync(Src, DestBase, Rel + e.name + u'\\', Count);
}

bool TRestoreTool::deleteEmptyDirs(const QString &Base, const QString &Rel)
{
    const QString folder = Rel.isEmpty() ? Base : Base + Rel;
    if (!DirectoryExists(folder, false) || IsLinkedFolder(folder))
        return true;
    quint32 listError = 0;
    const QList<DirEntry> entries = ListFolder(AddPathDelimiter(folder), QStringLiteral("*"), &listError);
    if (listError != 0)
        return false; // what cannot be read is kept
    int n = 0;
    for (const DirEntry &e : entries) {
        if (e.isDir() && !e.isLink()) {
            if (!deleteEmptyDirs(Base, AddPathDelimiter(Rel + e.name)))
                ++n;
        } else
            ++n;
        if (Ui().Stopped())
            return false;
    }
    if (n > 0 || Rel.isEmpty())
        return false;
    return RemoveEmptyDirectory(RemovePathDelimiter(folder)) == 0;
}

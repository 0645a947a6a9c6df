// The restore tool's engine: scanning a local or network backup (separated files, zip archives
// per folder, one zip archive) into the file list, restoring the selected entries (files, links,
// folders), synchronising the destination, and the unattended run of a restore task file.
#pragma once

#include "tools/FileTransferList.h"
#include "tools/ToolRun.h"
#include "tasks/SecCopyNames.h"
#include "tasks/ToolTasks.h"
#include "transfer/ExtFtp.h"

#include <QElapsedTimer>

#include <QHash>
#include <QSet>

#include <memory>

class TBackupSource;
class TCopyThread;
class TEncryption;
class TZipRead;

// Age selection of restore and verify: description, comparison kind (0 all, 1 older, 2 since,
// 3 that day) and the limit in seconds since 1970.
struct TAgeLimit
{
    QString Text;
    int Mode = 0;
    qint64 Limit = 0;
};
TAgeLimit ToolAgeLimit(int AgeMode, int Count, TDateTime Date, TDateTime Now);
bool FileAgeMatches(int Mode, qint64 FileTime, qint64 Limit);

class TRestoreTool : public TToolEngine
{
public:
    TRestoreTool();
    ~TRestoreTool() override;

    TRestoreSettings Settings;

    // One restore from a local or network location (the Start button and the unattended run both
    // call it with the log open). Res: 0 done, 1 location missing, 2 destination missing.
    TBuResult RunLocalRestore(bool Interactive, bool Quiet, int WaitTime, int &Res);

    // One restore of separately stored files from the remote directory of the FTP settings, with
    // the log open and Ftp connected there: the same run as from a local folder. The scan's
    // connection is closed before the confirmation; the copy phase connects again.
    TBuResult RunFtpRestore(bool Interactive, bool Quiet, int WaitTime);
    std::unique_ptr<TExtFtp> Ftp;

    // The list of the last scan (kept until the next run), for callers and tests.
    const TFileTransferList &FileList() const { return *m_list; }

protected:
    void LoadTask(const QString &TaskFile, int LogMode) override;
    int TaskLogMode() const override { return Settings.LogMode; }
    QString TaskLogName() const override { return Settings.LogName; }
    TMailMode TaskMailMode() const override { return Settings.MailMode; }
    const TMailData &TaskMailData() const override { return Settings.MailData; }
    TBuResult Run(bool Interactive, bool Quiet, int WaitTime, QString &Message) override;
    bool TaskDamaged() const override { return Settings.Damaged; }

private:
    struct Scan
    {
        QString DestBase;
        int Overwrite = 0;
        TAgeLimit Age;
        bool Links = false;
        int Found = 0;
        int Total = 0;
        int Skipped = 0;
    };

    void prepareFilters();
    // The restore of a backup location: scan, confirmation, copy phase, synchronisation and the
    // finishing step, the same over a local folder and a server's directory. Location: as the
    // confirmation names it; RestMode: 0 separately stored files, 1 zip archives per folder, 2 one
    // zip archive (the last two in local folders only).
    TBuResult runRestore(TBackupSource &Src, const QString &Location, int RestMode, bool Interactive, bool Quiet,
                         int WaitTime);
    // The separately stored files of the folder Base\Rel of the location (Base: a drive folder or
    // empty; Rel with a trailing "\" or empty).
    void scanBackupDir(TBackupSource &Src, const QString &Base, const QString &Rel, Scan &s);
    void scanFolderZips(const QString &Base, const QString &ZipName, const QString &Rel, Scan &s);
    void scanZipArchive(const QString &Folder, const QString &ZipName, Scan &s);
    int checkZipPassword(const QString &Folder, const QString &ZipName);
    bool readZipDirectory(TZipRead &zip, const QString &Archive, QString &Error);
    // Takes the target Dest of the entry Entry for it; false (an error of the scan) when an
    // earlier entry of the archive meets on it.
    bool claimZipTarget(QSet<QString> &Targets, const QString &Dest, const QString &Archive, const QString &Entry);
    void selectNewestVersions();
    bool takenByOverwriteRule(const QString &Dest, qint64 BackupTime, Scan &s);
    void addScanError(const QString &Message);
    void scanForSync(TBackupSource &Src, const QString &DestBase, const QString &Rel, int &Count);
    void restoreSelectedFiles(TBackupSource &Src, int &Count, int &Errors, int &Warnings);
    // Makes the link LinkPath below Root from the link information file Source, or from Source
    // itself when that is a link kept in the backup (its own target is read, never what it leads
    // to). A target that leaves the restored tree is refused and logged; a made link is logged.
    bool restoreLink(TBackupSource &Src, const QString &Source, const QString &LinkPath, const QString &Root);
    // Refuses (logs and counts as an error) a path below Root that would pass through a link.
    bool refusedByLink(const QString &Root, const QString &Path, bool WithPath, const QString &Source, int &Count,
                       int &Errors);
    // Runs a restoring worker to its end and lets the location finish the file (Dest, Stamp).
    quint32 runCopyThread(TBackupSource &Src, std::unique_ptr<TCopyThread> Thread, bool Compressed,
                          const QString &Dest, TDateTime Stamp, QString &ErrorText);
    bool deleteEmptyDirs(const QString &Base, const QString &Rel);
    void updateStatus(int Count, int Errors, int Warnings, int Total);
    // The end of the copy phase: the status window, the result code and the status line of the
    // log. Errors < 0: the run failed as a whole (Failure says how; empty: " - Error on restore!");
    // CopyErrors: the files among Count that were not restored.
    void restoreEnd(int Count, int Errors, int CopyErrors, int Warnings, const QString &Failure, const QString &Deleted,
                    int Wait, QString &Status, bool &ErrorFlag, TToolRunEnd &End);
    // Creates a junction (kind 1) or a symbolic link, in place of a link already there; failures
    // are logged.
    bool makeLink(const QString &LinkPath, const QString &Target, int Kind);
    // A restore with synchronisation or clearing of a destination that overlaps the backup
    // location is refused before anything is read: what it deletes would be the backup's own
    // files. Text and Detail say why (empty: the run may go on).
    void overlapRefusal(TBackupSource &Src, QString &Text, QString &Detail) const;
    // Deletes the temporary files that a broken-off restore left beside the target Dest.
    void removeLeftovers(const QString &Dest);

    // The list entry of a (folded) target path, or -1.
    int destIndexOf(const QString &FoldedTarget) const;
    // The backup holds a copy for the (folded) target, restored or not: the scan's index holds the
    // targets taken for restoring, the set of the others those it passed over (the overwrite rule
    // kept them as they are).
    bool heldByBackup(const QString &FoldedTarget) const;

    std::unique_ptr<TFileTransferList> m_list;
    // The targets taken for restoring: the hash of the folded path -> list index (the entry's own
    // path tells two paths of one hash apart), so that a target's path is kept once, in its entry,
    // for a list of any length.
    QMultiHash<size_t, int> m_destIndex;
    int m_syncErrors = 0;            // folders the synchronisation could not read
    QSet<int> m_versions;            // entries taken from a security copy (an older version)
    QSet<QString> m_backupTargets;   // folded target paths the backup holds a copy for, restored or not
    QSet<QString> m_readFolders;     // folded folders of the location that the scan read
    QStringList m_heldBack;          // targets the overwrite rule kept as they are
    QStringList m_scanNotes;         // lines of the scan for the log (links passed over)
    QStringList m_scanErrors;
    TTextFilter m_rFilter{true, true};
    TTextFilter m_fFilter{false, true};
    TSecCopyMasks m_masks;
    QString m_cryptPwd;
    int m_keyMode = 0;
    std::unique_ptr<TEncryption> m_decryption;
    std::unique_ptr<TZipRead> m_zip;
    TCopyThread *m_copyThread = nullptr;
    int m_restMode = 0;
    // The progress of the file in progress (the workers' and the zip reader's reports).
    void copyProgress(TFileAction Action, qint64 Count);
    qint64 m_fileSize = 0;
    qint64 m_lastCount = 0;
    qint64 m_lastTick = 0;
    QElapsedTimer m_copyClock;
};

// The texts of the restore tool.
TToolTexts RestoreTexts();

// The unattended run of a restore task file ("orvane /restore x.rsj").
TToolRunResult RunRestoreTaskFile(const TRunRequest &Request, const TToolRunOptions &Options = {});

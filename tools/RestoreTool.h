// The restore tool's engine: a backup (separately stored files on a folder or a server, zip
// archives per folder, one zip archive) is scanned into a restore plan (RestoreScan.cpp), the
// selected entries of the plan are restored (RestoreCopy.cpp), the destination is synchronised
// with the backup (RestoreSync.cpp); this file's run ties the phases together with the log,
// the confirmation and the end of the run, also for the unattended run of a restore task file.
#pragma once

#include "tools/RestorePlan.h"
#include "tools/ToolFiles.h"
#include "tools/ToolRun.h"
#include "tasks/SecCopyNames.h"
#include "tasks/ToolAges.h"
#include "tasks/ToolTasks.h"
#include "transfer/ExtFtp.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <memory>

class TBackupSource;
class TCopyThread;
class TEncryption;
class TZipDirectory;
class TZipRead;
struct TSourceEntry;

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
    const TFileTransferList &FileList() const { return *m_plan.List; }

protected:
    void LoadTask(const QString &PasswordKey, const QString &TaskFile, int LogMode) override;
    int TaskLogMode() const override { return Settings.LogMode; }
    QString TaskLogName() const override { return Settings.LogName; }
    TMailMode TaskMailMode() const override { return Settings.MailMode; }
    const TMailData &TaskMailData() const override { return Settings.MailData; }
    TBuResult Run(bool Interactive, bool Quiet, int WaitTime, QString &Message) override;
    bool TaskDamaged() const override { return Settings.Damaged; }

private:
    // What the scan of one location shares between its folders.
    struct Scan
    {
        QString DestBase;
        int Overwrite = 0;
        TAgeLimit Age;
        bool Links = false;
        int Found = 0;
        int Total = 0;
        int Skipped = 0;
        // The targets of the folder the overwrite rule looked at last, from one listing of it (the
        // files of a backup folder, which go to one target folder, follow each other): their write
        // entries by the case-folded name. TargetsListed: 1 the listing holds every target of the
        // folder, -1 it could not be read (each target is looked at by its path).
        QString TargetFolder;
        int TargetsListed = 0;
        QHash<QString, toolfiles::DirEntry> Targets;
    };
    struct ScanFolder;  // one folder of separately stored files being scanned (RestoreScan.cpp)
    struct StoredEntry; // one stored file as it is to be restored (RestoreScan.cpp)
    struct RunState;    // what the steps of one run share (RestoreTool.cpp)
    class CopyPhase;    // the restore of the selected entries (RestoreCopy.cpp)

    // ---- the run (RestoreTool.cpp)
    // The restore of a backup location: scan, confirmation, copy phase, synchronisation and the
    // finishing step, the same over a local folder and a server's directory. Location: as the
    // confirmation names it; RestMode: 0 separately stored files, 1 zip archives per folder, 2 one
    // zip archive (the last two in local folders only).
    TBuResult runRestore(TBackupSource &Src, const QString &Location, int RestMode, bool Interactive, bool Quiet,
                         int WaitTime);
    void startScan(RunState &r, bool Quiet);
    // Scans the location into the plan: the destination, or the drive folders the backup keeps.
    void scanLocation(TBackupSource &Src, RunState &r);
    void scanDriveFolders(TBackupSource &Src, RunState &r);
    // Options the file system of the destination cannot keep are named (box and log).
    void warnUnkeptOptions(const TBackupSource &Src, TFileSystem FileSystem, bool Interactive);
    // What the scan leaves to say, and whether the restore goes on (the user's confirmation).
    void decideRestore(const TBackupSource &Src, RunState &r, bool Interactive);
    // The selection, the scan's errors and notes in the log.
    void logRunStart(RunState &r);
    // The end of a run that restores nothing.
    void endWithoutRestore(RunState &r, TToolRunEnd &End);
    // The copy phase with its clearing, synchronisation and end.
    void restoreAndFinish(TBackupSource &Src, RunState &r, bool Interactive, TToolRunEnd &End);
    void copyAndSynchronise(TBackupSource &Src, RunState &r, bool Interactive, TToolRunEnd &End);
    // The end of the copy phase: the status window, the result code and the status line of the
    // log. Errors < 0: the run failed as a whole (Failure says how; empty: " - Error on restore!");
    // CopyErrors: the files among Count that were not restored.
    void restoreEnd(int Count, int Errors, int CopyErrors, int Warnings, const QString &Failure, const QString &Deleted,
                    int Wait, QString &Status, bool &ErrorFlag, TToolRunEnd &End);
    // A restore with synchronisation or clearing of a destination that overlaps the backup
    // location is refused before anything is read: what it deletes would be the backup's own
    // files. Text and Detail say why (empty: the run may go on).
    void overlapRefusal(TBackupSource &Src, QString &Text, QString &Detail) const;

    // ---- the scan into the plan (RestoreScan.cpp)
    void prepareFilters();
    // The separately stored files of the folder Base\Rel of the location (Base: a drive folder or
    // empty; Rel with a trailing "\" or empty).
    // Listed: its parent's listing showed it as a folder, no link (it is not asked again).
    void scanBackupDir(TBackupSource &Src, const QString &Base, const QString &Rel, Scan &s, bool Listed = false);
    // Enters the folder into the list and lists it; false when it is passed over.
    bool enterBackupFolder(TBackupSource &Src, ScanFolder &f, Scan &s);
    // Whether a listed file is restored and how it is stored (false: passed over, errors noted).
    bool readStoredEntry(TBackupSource &Src, ScanFolder &f, const TSourceEntry &e, Scan &s,
                         StoredEntry &Out);
    // The stored form of a compressed or encrypted copy (false: refused, errors noted).
    bool readStoredForm(TBackupSource &Src, const ScanFolder &f, const TSourceEntry &e, StoredEntry &Out);
    // Puts a stored file into the plan: a target of its own, a newer version of a target, or
    // an error where two files of the backup meet on one target.
    void addStoredEntry(const StoredEntry &Entry, Scan &s);
    // A link kept in the backup is made again where links may be made, else passed over (noted).
    bool linkAllowed(const TBackupSource &Src, const QString &Sub, const TSourceEntry &e, const Scan &s);
    void scanFolderZips(const QString &Base, const QString &ZipName, const QString &Rel, Scan &s);
    // The members of one archive of a folder; false when the folder's scan ends (a broken archive).
    bool scanFolderArchive(const QString &Archive, const QString &DestFolder, TDateTime Written, int Attr, Scan &s);
    void scanZipArchive(const QString &Folder, const QString &ZipName, Scan &s);
    // The password of the archive (or the first archive of the mask) ZipName in Folder: 1 go on,
    // 3 no archive there, else no scan (no password given, or the folder could not be read: an
    // error of the scan).
    int checkZipPassword(const QString &Folder, const QString &ZipName);
    bool readZipDirectory(TZipRead &zip, const QString &Archive, QString &Error);
    std::unique_ptr<TZipRead> openZipArchive(const QString &Archive, QString &Error);
    // The targets the members of one archive took: the hash of the folded target -> the member,
    // whose name below the target folder gives the target again (no path kept per member).
    using ZipTargets = THashIndex;
    // Takes the target Base + its name for the member Index of Dir; false (an error of the scan)
    // when an earlier member of the archive meets on it.
    bool claimZipTarget(ZipTargets &Targets, const TZipDirectory &Dir, int Index, const QString &Base,
                        const QString &Archive);
    void selectNewestVersions();
    // Whether the overwrite rule takes the target Dest; Listed: its folder's other targets follow
    // (the folder is listed once for them all instead of each target looked at).
    bool takenByOverwriteRule(const QString &Dest, qint64 BackupTime, Scan &s, bool Listed = false);
    // Whether the target Dest is there, with its write time, from the listing of its folder; false
    // where that cannot tell.
    bool listedTarget(const QString &Dest, Scan &s, bool &Exists, quint64 &Written);
    void addScanError(const QString &Message) { m_plan.AddError(Message); }

    // ---- the copy phase (RestoreCopy.cpp)
    void restoreSelectedFiles(TBackupSource &Src, int &Count, int &Errors, int &Warnings);
    // Makes the link LinkPath below Root from the link information file Source, or from Source
    // itself when that is a link kept in the backup (its own target is read, never what it leads
    // to). A target that leaves the restored tree is refused and logged; a made link is logged.
    bool restoreLink(TBackupSource &Src, const QString &Source, const QString &LinkPath, const QString &Root);
    // Creates a junction (kind 1) or a symbolic link, in place of a link already there; failures
    // are logged.
    bool makeLink(const QString &LinkPath, const QString &Target, int Kind);
    // Refuses (logs and counts as an error) a path below Root that would pass through a link.
    bool refusedByLink(const QString &Root, const QString &Path, bool WithPath, const QString &Source, int &Count,
                       int &Errors);
    // Runs a restoring worker to its end and lets the location finish the file (Dest, Stamp).
    quint32 runCopyThread(TBackupSource &Src, std::unique_ptr<TCopyThread> Thread, bool Compressed,
                          const QString &Dest, TDateTime Stamp, QString &ErrorText);
    // Deletes the temporary files that a broken-off restore left beside the target Dest.
    void removeLeftovers(const QString &Dest);
    void updateStatus(int Count, int Errors, int Warnings, int Total);
    // The progress of the file in progress (the workers' and the zip reader's reports).
    void copyProgress(TFileAction Action, qint64 Count);

    // ---- the synchronisation (RestoreSync.cpp)
    // Deletes (after the confirmation where a person is there) what the destination holds and the
    // backup does not; Errors counts what failed; the text says how many files went.
    QString synchronise(TBackupSource &Src, const QString &Location, const QString &FilterText, bool Interactive,
                        int &Errors);
    // Deletes the files of the synchronisation's list that are still selected; the count.
    int deleteUnheldFiles(int &Errors);
    void scanForSync(TBackupSource &Src, const QString &DestBase, const QString &Rel, int &Count);
    bool deleteEmptyDirs(const QString &Base, const QString &Rel);

    TRestorePlan m_plan;
    int m_syncErrors = 0; // folders the synchronisation could not read
    TTextFilter m_rFilter{true, true};
    TTextFilter m_fFilter{false, true};
    TSecCopyMasks m_masks;
    QString m_cryptPwd;
    int m_keyMode = 0;
    std::unique_ptr<TEncryption> m_decryption;
    std::unique_ptr<TZipRead> m_zip;
    // The one archive the scan read, with its directory, taken by the copy (not read again).
    std::unique_ptr<TZipRead> m_scannedZip;
    TCopyThread *m_copyThread = nullptr;
    int m_restMode = 0;
    qint64 m_fileSize = 0;
    qint64 m_lastCount = 0;
    qint64 m_lastTick = 0;
    QElapsedTimer m_copyClock;
};

// The texts of the restore tool.
TToolTexts RestoreTexts();

// The unattended run of a restore task file ("orvane /restore x.rsj").
TToolRunResult RunRestoreTaskFile(const TRunRequest &Request, const TToolRunOptions &Options = {});

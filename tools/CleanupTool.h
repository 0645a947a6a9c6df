// The clean-up tool's engine: choosing what to delete in a backup (a local or network folder or a
// directory of an FTP server: files
// by age, type, name and security-copy rules, whole root folders, only security copies, files
// that no longer exist at their origin), deleting it (or moving it to the trash), removing
// emptied folders, and the unattended run of a clean-up task file.
#pragma once

#include "tools/FileTransferList.h"
#include "tools/ToolRun.h"
#include "tasks/ToolTasks.h"
#include "transfer/ExtFtp.h"

#include <QStringList>

class TBackupSource;

class TCleanupTool : public TToolEngine
{
public:
    TCleanupTool();
    ~TCleanupTool() override;

    TCleanupSettings Settings;

    // One clean-up of the local or network folder of the settings, with the log open.
    TBuResult RunLocalCleanup(bool Interactive, bool Quiet, int WaitTime);

    // The client of a run over an FTP directory: opened by the run of a task file, freed after it.
    std::unique_ptr<TExtFtp> Ftp;

    // Age limit of the age mode: description, comparison (0 all, 1 older, 2 since), limit in
    // seconds since 1970 (no time-zone conversion). Today is the date of Now.
    void GetAgeLimit(TDateTime Now, QString &Text, int &Cmp, qint64 &Limit) const;
    qint64 GetSecCopyLimit(TDateTime Now) const;
    bool IsExpiredSecurityCopy(const QString &Name, qint64 Limit) const;

    const TFileTransferList &FileList() const { return *m_list; }
    int Deleted() const { return m_deleted; }

protected:
    void LoadTask(const QString &PasswordKey, const QString &TaskFile, int LogMode) override;
    int TaskLogMode() const override { return Settings.LogMode; }
    QString TaskLogName() const override { return Settings.LogName; }
    TMailMode TaskMailMode() const override { return Settings.MailMode; }
    const TMailData &TaskMailData() const override { return Settings.MailData; }
    TBuResult Run(bool Interactive, bool Quiet, int WaitTime, QString &Message) override;
    bool TaskDamaged() const override { return Settings.Damaged; }

private:
    void setupMasks();
    // The security-copy rule for a file of a folder of Kind (0 a backup folder, 1 a folder of
    // backup security copies, 2 one of synchronisation security copies), by its stored name:
    // "delete files" keeps every security copy, "delete security backups" takes only them.
    bool secCopyRuleTakes(const QString &Name, int Kind) const;
    // The kind of a subfolder Name of a folder of Kind (3: a dated security-copy folder past its
    // age, taken whole); -1 when it is passed over (security copies are kept).
    int subfolderKind(const QString &Name, int Kind) const;
    // One clean-up over a backup location, log open. The scan's connection is closed before the
    // confirmation; the deletion connects again.
    TBuResult runCleanup(TBackupSource &Src, bool Interactive, bool Quiet, int WaitTime);
    // Its phases: the selection prepared, the location scanned, the selection confirmed, then
    // deleted or the reason logged; TPass holds what they share.
    struct TPass;
    void prepareSelection(TPass &P);
    void scanLocation(TBackupSource &Src, TPass &P);
    void scanWithDriveOrigins(TBackupSource &Src, TPass &P);
    void keepOldestForFreeSpace(int &Count);
    bool confirmSelection(TBackupSource &Src, bool Interactive, TPass &P);
    void endUnconfirmed(TBackupSource &Src, TPass &P, TToolRunEnd &End);
    void deleteSelection(TBackupSource &Src, bool Interactive, bool Quiet, int WaitTime, const TToolRunStart &Start,
                         TPass &P, TToolRunEnd &End);
    // The files of the folder Base\Rel of the location (compared with OriginDir\Rel when synchronising).
    void scanFolder(TBackupSource &Src, const QString &Base, const QString &OriginDir, const QString &Rel, int Kind,
                    int &Count);
    void scanRootDirs(TBackupSource &Src, int &Count);
    bool originUsable(const QString &Origin);
    // The connection is alive or restored in Folder; else the run stops (one more error).
    bool sourceAlive(TBackupSource &Src, const QString &Folder, int &Errors);
    void deleteSelectedFiles(TBackupSource &Src, int &Deleted, int &Errors);
    void deleteSelectedDirs(TBackupSource &Src, int &DirsDeleted, int &FilesDeleted, int &Errors);
    // Deletes the files of Folder and its subfolders, the subfolders and (RemoveDir) Folder itself.
    bool deleteTree(TBackupSource &Src, const QString &Folder, bool RemoveDir, int &Deleted, int &Errors);
    bool deleteEmptyDirs(TBackupSource &Src, const QString &Folder, bool DeleteThis, int &Errors);
    // What is deleted: an interactive run shows Message (when there is one) or the list to confirm;
    // an unattended run without a Message takes every file (and root folder). False when nothing is
    // deleted (Message then says why).
    bool confirmOrSelectAll(bool Interactive, const QString &Source, const QString &Dest, const QStringList &Lines,
                            int Count, QString &Message);
    // The lines that open the log of a clean-up: mode, selection, location, synchronisation.
    void logHeader(const QString &DirLine, const QString &AgeText, const QString &TypesText, const QString &SyncText);
    // How the deletion ended: the status window, the result code, the status text and the counts
    // line. LostText: the second status line of a failed run.
    void deletionEnd(int Deleted, int Dirs, int Errors, int Wait, const QString &LostText, TToolRunEnd &End,
                     QString &Message, bool &ErrorFlag, QString &CountsLine);
    // The type list into m_types; the text of the types selection.
    QString prepareTypes();

    std::unique_ptr<TFileTransferList> m_list;
    TTextFilter m_dFilter{true, true};
    TTextFilter m_bakFilter{false, true};
    TTextFilter m_syncFilter{false, true};
    QString m_bakDirMask;
    QString m_syncDirMask;
    QStringList m_types;
    int m_ageCmp = 0;
    qint64 m_limit = 0;
    qint64 m_secLimit = 0;
    bool m_secAgeOn = false;
    int m_deleted = 0;
    // The folders of the location the scan could not read (their error texts): nothing in them
    // is selected, and each is an error of the run.
    QStringList m_scanErrors;
};

// Every digit from the (1-based) position Start on replaced by "?".
QString DigitsToWildcards(const QString &S, int Start);
// The name holds a date "yyyy-mm-dd" older than the limit (seconds since 1970).
bool DirNameDateBefore(const QString &Name, qint64 Limit);
bool FileMissingAtOrigin(const QString &OriginDir, const QString &SubDir, const QString &Name);

// The texts of the clean-up tool.
TToolTexts CleanupTexts();

// The unattended run of a clean-up task file ("orvane /clean x.cuj").
TToolRunResult RunCleanupTaskFile(const TRunRequest &Request, const TToolRunOptions &Options = {});

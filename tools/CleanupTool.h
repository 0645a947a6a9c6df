// The clean-up tool's engine: choosing what to delete in a local or network backup folder (files
// by age, type, name and security-copy rules, whole root folders, only security copies, files
// that no longer exist at their origin), deleting it (or moving it to the trash), removing
// emptied folders, and the unattended run of a clean-up task file.
#pragma once

#include "tools/FileTransferList.h"
#include "tools/ToolRun.h"
#include "tools/ToolTasks.h"
#include "transfer/ExtFtp.h"

#include <QStringList>

class TCleanupTool : public TToolEngine
{
public:
    TCleanupTool();
    ~TCleanupTool() override;

    TCleanupSettings Settings;

    // One clean-up with the log open.
    TBuResult RunLocalCleanup(bool Interactive, bool Quiet, int WaitTime);

    // One clean-up of the remote directory of the FTP settings, with the log open and Ftp
    // connected there. The scan's connection is closed before the confirmation; the deletion
    // connects again.
    TBuResult RunFtpCleanup(bool Interactive, bool Quiet, int WaitTime);
    std::unique_ptr<TExtFtp> Ftp;

    // Age limit of the age mode: description, comparison (0 all, 1 older, 2 since), limit in
    // seconds since 1970 (no time-zone conversion). Today is the date of Now.
    void GetAgeLimit(TDateTime Now, QString &Text, int &Cmp, qint64 &Limit) const;
    qint64 GetSecCopyLimit(TDateTime Now) const;
    bool IsExpiredSecurityCopy(const QString &Name, qint64 Limit) const;

    const TFileTransferList &FileList() const { return *m_list; }
    int Deleted() const { return m_deleted; }

protected:
    void LoadTask(const QString &TaskFile, int LogMode) override;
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
    void scanDirectory(const QString &BaseDir, const QString &OriginDir, const QString &SubDir, int Kind, int &Count);
    void scanRootDirs(const QString &BaseDir, int &Count);
    bool originUsable(const QString &Origin);
    void deleteSelectedFiles(const QString &BaseDir, int &Deleted, int &Errors);
    void deleteSelectedDirs(const QString &BaseDir, int &DirsDeleted, int &FilesDeleted, int &Errors);
    bool deleteDirectoryFiles(const QString &BaseDir, const QString &Dir, const QString &SubDir, quint32 Attr,
                              bool RemoveDir, int &Deleted, int &Errors);
    bool deleteEmptyDirs(const QString &BaseDir, const QString &SubDir, bool DeleteThis, int &Errors);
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
    void scanFtpDir(const QString &OriginDir, const QString &OriginSub, const QString &SubDir, int Kind, int &Count);
    void deleteFtpFiles(int &Deleted, int &Errors);
    void deleteFtpDirs(int &DirsDeleted, int &FilesDeleted, int &Errors);
    bool ftpAlive(const QString &Dir);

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
    bool m_ftpLost = false;
};

// Every digit from the (1-based) position Start on replaced by "?".
QString DigitsToWildcards(const QString &S, int Start);
// The name holds a date "yyyy-mm-dd" older than the limit (seconds since 1970).
bool DirNameDateBefore(const QString &Name, qint64 Limit);
bool FileMissingAtOrigin(const QString &OriginDir, const QString &SubDir, const QString &Name);

// The texts of the clean-up tool.
TToolTexts CleanupTexts();

// The unattended run of a clean-up task file ("orvane /clean x.cuj").
TToolRunResult RunCleanupTaskFile(const QString &TaskFile, const TToolRunOptions &Options);

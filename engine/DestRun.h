// The run as its destinations (the FTP folder, the zip archives) see it: what the run works with
// (the task's settings, the log, the display, the program around it, the request, the program
// context, the file operations), the counters and the state the run and its destinations share,
// its cancel state (BuStatus with the display's stop), its copies (TCopyPipeline: workers, their
// results and reports, the progress) and the steps of the run a destination takes part in: the
// walk, the synchronisation. TBackupRun is one; a destination never sees more of it.
// GUI thread only.
#pragma once

#include "foundation/NetShareUtils.h"
#include "BackupHost.h"
#include "DestFileOps.h"
#include "LogService.h"
#include "RunDisplay.h"
#include "RunRequest.h"

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FileTimestamps.h"
#include "foundation/FileUtils.h"
#include "foundation/ProgramContext.h"
#include "tasks/TaskFile.h"
#include "transfer/RateLimit.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class TCopyPipeline;
class TCopyThread;
class TEncryption;
class TExtensionList;
class TStoredNames;
class TSyncDest;
struct TSyncItem;
class TWalkDest;
struct TWalkFolder;
class TZipWrite;
struct TBackupContext;

// The file in work: what the decision found and what its copy needs to be finished.
struct TCopyProps
{
    QString SName;          // full source name
    QString RName;          // the name the worker reads
    QString DName;          // destination name without storage suffix
    QString EName;          // the stored copy
    QString TName;          // the name the worker writes
    QString DDir;           // destination folder
    QString DestRoot;       // destination root of the walk
    QString Rel;            // path below the entry's root
    QString ErrMsg;
    TFileInfo SInfo;
    TFileTimestamps Timestamps;
    bool DExist = false;
    bool Valid = false;
    bool Compress = false;
    FILETIME LwTime;
    int CRatio = -1;
    QStringList OtherForms; // other stored forms of the name, deleted once the new copy is in place
    // The stored names of the folder: the names derived for the copy (its security copy, its
    // replacement name) never take one of them.
    std::shared_ptr<const TStoredNames> Names;
    // Set by the worker through the copy's open handle (plain copies): -1 not done, else 0 or the
    // Windows error of setting the write time; the copy's attributes at its close (faInvalid: unknown).
    qint64 TimesResult = -1;
    quint32 AttrAtClose = 0xFFFFFFFFu;
    // The worker gave the copy its stored name (TCopyThread::SetRenameTo): nothing lay under it.
    bool Renamed = false;
};

// The mode of a run settled from the task, the schedule and the command line.
struct TRunMode
{
    int Index = 0;       // 0 update, 1 full, 2 differential, 3 incremental
    int TaskIndex = 0;   // the task's own backup mode (BackupModeOf), whatever the run takes
    QString Letter;      // " (F)", " (D)", " (I)", " (S)" or empty
    bool Full = false;
    bool Differential = false;
    bool Alternating = false;
};

// The name of the shadow copy's components document, stored beside the backup of its drive.
inline const QString ShadowDocumentName = QStringLiteral("VssBackupDoc.xml");

class TDestRun
{
public:
    TDestRun(TBackupContext &Context);
    virtual ~TDestRun();
    TDestRun(const TDestRun &) = delete;
    TDestRun &operator=(const TDestRun &) = delete;

    // ---- what the run works with ----
    const TTaskSettings &Settings;
    TLogService &Log;
    TRunDisplay &Display;
    TBackupHost &Host;
    const TRunRequest &Options;
    TProgramContext &Program;
    // The network share the run connected with the task's account, cancelled at the run's end.
    TNetShareConnection NetShares;
    // The task's source entries.
    const TSourceList &Sources;
    TDestFileOps &Ops() { return m_ops; }
    // The copies of the run: every file a destination stores goes through them.
    TCopyPipeline &Copies() { return *m_copies; }
    // The task's transfer speed limit, shared by every copy worker of the run; none without one.
    const std::shared_ptr<TRateLimit> RateLimit;

    // ---- counters of the run ----
    int ErrorCount = 0;
    int WarningCount = 0;
    int FilesProcessed = 0;
    int FilesCopied = 0;
    qint64 BytesProcessed = 0;
    qint64 BytesCopied = 0;
    qint64 BytesSkipped = 0;
    int FilesDeletedClear = 0;
    int FilesDeletedSync = 0;

    // An error of the entry in work that belongs to one of its folders (SubPath: below the
    // entry's source root): counted, and the folder is left out of the entry's synchronisation
    // (Tree: with everything below it), so that one file that cannot be stored keeps the stored
    // items of its own folder only.
    void CountFolderError(const QString &SubPath, bool Tree = false);
    // The folder of a file's path below the entry's source root.
    static QString FolderOfRel(const QString &Rel);
    struct TErrorFolders
    {
        QSet<QString> Files; // folded paths whose files are kept
        QSet<QString> Trees; // folded paths kept with everything below them
        int Errors = 0;      // the entry's errors these account for
    };
    TErrorFolders EntryErrorFolders;

    // ---- state of the run ----
    // TBuStatus::OK while the run goes on; a cancel, a full volume or a lost server end it (the display's
    // Stopped() ends the walk too).
    TBuStatus BuStatus = TBuStatus::OK;
    TDateTime StartTime = 0;
    QString BaseDest;      // destination text with "%mode%" and name placeholders expanded
    QString BaseDir;       // destination folder of the run (cycle folder included)
    QString TaskDestDir;   // the destination folder as resolved before the cycle folder
    QString CycleText;
    QString TreeRoot;
    QString FailureText;
    QString RunStatus;
    // What the error log says of a run that could not reach its destination, with the reason
    // (empty: the text of the run's exit code).
    QString ErrorLogStatus;
    // The mode switches of this run.
    bool ClearDest = false;
    bool UseArchive = false;
    bool ResetArchive = false;
    bool SyncAllowed = false;
    bool Encrypt = false;
    QString ActPwd;
    std::unique_ptr<TEncryption> Encryption;
    // The file systems of the run's destination and of the entry in work.
    TFileSystem TargetType = TFileSystem::NotAvailable;
    TFileSystem SourceType = TFileSystem::NotAvailable;
    // Bit 1: the copy decision takes a difference of one hour as none (summer time on a FAT
    // side); from the task, settled per entry by the two file systems.
    int DstIgnore = 0;
    // The backup mode of the run.
    TRunMode Mode;
    // The folder of the last entry, as shown.
    QString LastEntryDest;
    // Time-outs of copies the run still takes without asking (the task's limit, counted down).
    int TimeOutCount = 0;

    // The volume name of the first source (name placeholders).
    const QString &FirstVolume() const { return m_firstVolume; }
    // The run's index of an automatic backup (> 0), 0 the command line, -1 the task window.
    int AutoIndex() const { return m_autoIndex; }
    TInteraction Interaction() const { return m_interaction; }
    // The run may ask the user (message boxes, folder choice).
    bool MayAsk() const { return m_askFlag; }
    // The source root of the entry in work (relative names of its files).
    const QString &EntryRoot() const { return m_entryRoot; }
    // The copy time-out counts from the last progress of a copy.
    void ProgressCame() { m_sinceProgress.restart(); }
    qint64 SinceProgress() const { return m_sinceProgress.elapsed(); }

    // ---- steps of the run ----
    // A line of the mail report.
    virtual void Mail(const QString &Line) = 0;
    // The destination line of an entry (log and mail).
    virtual void LogDestination(const QString &Dest) = 0;
    // Status line 1 of the progress window; Pending: files in an archive not yet in place.
    virtual QString StatusLine(int Pending = 0) const = 0;
    virtual void ShowTotalProgress() = 0;
    // The name a worker reads a source file from: through the shadow copy while one is in use.
    virtual QString ShadowReadName(const QString &SourceName) const = 0;
    // The one archive of the run takes the components document of the shadow copy.
    virtual void AddShadowDocument(TZipWrite &Archive) = 0;
    // The walk of an entry's source tree into Dest (DestPath: its destination root).
    virtual void Walk(TWalkDest &Dest, const QString &SourcePath, const QString &DestPath, TExtensionList &Entry) = 0;
    // A file of the walk's folder F that the destination holds up to date: archive bit, log
    // lines, counters.
    virtual void FileUpToDate(const TWalkFolder &F, const TFileInfo &Info, bool ArchiveSkip, TDateTime DestTime,
                              bool &ArchivePending) = 0;
    // The synchronisation of an entry's destination folder with its source, with its log lines
    // and progress. False when it reported errors or could not start.
    virtual bool RunSync(TSyncDest &Dest, TExtensionList &Entry, const QString &SourcePath, const QString &DestFolder,
                         const QString &Shown) = 0;
    // A stored item of DestDir\SubPath (in the destination's own form) whose source changed kind
    // goes: the way the run's synchronisation takes orphans when it synchronises, else it is
    // deleted. False when it stayed (logged).
    virtual bool DropOldKind(TSyncDest &Dest, const QString &DestDir, const QString &SubPath, const TSyncItem &Item) = 0;

    // Clears the archive bit of a source file that the run has stored. A file that changed after
    // the walk listed it (Listed: its size and last write time then) keeps the bit: the stored copy
    // may hold the older content, so the next run that selects by the bit takes the file again.
    // 0 cleared; -1 nothing cleared (no bit, or the file changed); else the Windows error.
    // Attr gets the attributes the file had (faInvalid when they could not be read).
    int ClearSourceArchiveBit(const QString &Name, const TFileInfo &Listed, quint32 &Attr);
    // The source file is still as the walk listed it: its size and last write time (for a link,
    // those of the file it points to). Deleting the source after the backup takes only such a file.
    bool SourceUnchanged(const QString &Name, const TFileInfo &Listed) const;

protected:
    TDestFileOps m_ops;
    std::unique_ptr<TCopyPipeline> m_copies;
    QString m_firstVolume;
    int m_autoIndex = 0;
    TInteraction m_interaction = TInteraction::Prompt;
    bool m_askFlag = false;
    QString m_entryRoot;
    QElapsedTimer m_sinceProgress;
};

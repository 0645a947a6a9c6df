// One run of a backup task from start to end: preparation and log header, the destination,
// the backup mode and cycle folder of an alternating schedule, the source entries one after
// the other, and the end with time-stamp file, totals, exit code and final status.
//
// TBackupRun holds what the steps of a run share. It reads the plain task record (TTaskFile)
// and never a widget; it shows the run through a TRunDisplay (nothing for a quiet run) and asks
// the program around it through a TBackupHost. The switches a backup mode implies (clearing,
// archive bits) are kept in the run, so the task itself is never changed by a run.
// GUI thread only.
#pragma once

#include "BackupHost.h"
#include "CopyPipeline.h"
#include "DestFileOps.h"
#include "DestRun.h"
#include "LogService.h"
#include "RunRequest.h"
#include "RunDisplay.h"
#include "TimestampFile.h"
#include "WalkDest.h"

#include "tasks/BackupMode.h"
#include "tasks/StorageMode.h" // MakeZipName

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/ExtFileStream.h"
#include "foundation/FileTimestamps.h"
#include "foundation/FileUtils.h"
#include "foundation/ProgramContext.h"
#include "tasks/TaskFile.h"
#include "tasks/SelectionUtils.h"
#include "transfer/CopyThread.h"
#include "foundation/ProgressCommands.h"

#include <QElapsedTimer>
#include <functional>
#include <QHash>
#include <QSet>

#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class TStoredNames;
class TExtensionList;
class TBackupDestination;
class TEncryption;
class TCopyThread;
class TFtpDest;
class TZipDest;
class TSyncDest;
class TVssThread;
class TZipWrite;
class TWorkerQueue;
struct TExtProgResult;

// Everything a run works with.
class TBackupRun;

struct TBackupContext
{
    TTaskFile &Task;
    TLogService &Log;
    TRunDisplay &Display;
    TBackupHost &Host;
    // What the run is asked to do (task file, interaction, command-line values, schedule).
    TRunRequest Options;
    // The program's settings and folders (the caller's: the run controller's, a test's own).
    TProgramContext &Program;
    // Called with the run object before it starts (tests put their own copy workers in).
    std::function<void(TBackupRun &)> PrepareRun = {};
};


// Bit $2000 in either Wait value.
bool ExtActive(int PreWait, int PostWait);
// Every "%mode%" (any case) replaced by "Updt", "Full", "Diff" or "Incr".
QString ReplaceModePlaceholder(const QString &Text, int ModeIndex);
TRunMode SettleRunMode(TBackupMode TaskMode, const TSchedule *Schedule, int SpecMode, bool SyncAllowed);
// "BD" or "BW" + the cycle position (2 or 3 digits) + "F", "D" or "I" when alternating.
QString CycleFolderName(const TSchedule &Schedule, const TRunMode &Mode);
// " (2. Tuesday)", " (day 3)", " (week 3)".
QString CycleText(const TSchedule &Schedule);

class TBackupRun final : public TProgressCommands, public TDestRun
{
public:
    explicit TBackupRun(TBackupContext &Context);
    ~TBackupRun();

    // Carries out the run of the loaded task as the context's request asks (its AutoIndex: > 0
    // automatic backup, 0 command line, -1 the task window).
    TBuResult Execute();

    // ---- run state (read by the tests and by the steps; the counters and the state the
    // destinations share are TDestRun's) ----
    TDateTime EndTime = 0;
    qint64 TotalSize = 0;
    QString FullTitle;
    bool SyncWarning = false;
    bool ProgramFailed = false;
    TDateTime DestStamp = 0;
    // Destination and source folder of each entry copied so far in this run (the synchronisation
    // never deletes what an earlier entry wrote).
    QList<std::pair<QString, QString>> EntryFolders;

    // While a shadow copy is in use: the source drive letter, "=" and the shadow device name.
    QString ReplSourceDrv;
    // The saved components document of the shadow copy (empty when there is none).
    QString VssDocument;

    // The FTP destination of the run (null unless the task backs up to an FTP server).
    TFtpDest *FtpDest() { return m_ftpDest.get(); }

    // Commands of the progress window (a quiet run gets them from its caller).
    void PauseJob(bool Pause) override;
    void CancelJob(bool All) override;
    // The progress window's button while a program before or after the run is awaited: the
    // wait ends as a time-out would.
    void StopWaiting() override;



private:
    // The steps a destination takes part in (TDestRun).
    void Mail(const QString &Line) override { mail(Line); }
    void LogDestination(const QString &Dest) override { logDestination(Dest); }
    QString StatusLine(int Pending) const override { return statusLine(Pending); }
    void ShowTotalProgress() override { showTotalProgress(); }
    QString ShadowReadName(const QString &SourceName) const override { return shadowReadName(SourceName); }
    void AddShadowDocument(TZipWrite &Archive) override { addShadowDocument(Archive); }
    void Walk(TWalkDest &Dest, const QString &SourcePath, const QString &DestPath, TExtensionList &Entry) override
    {
        walkEntry(Dest, SourcePath, DestPath, Entry);
    }
    void FileUpToDate(const TWalkFolder &F, const TFileInfo &Info, bool ArchiveSkip, TDateTime DestTime,
                      bool &ArchivePending) override
    {
        fileUpToDate(F, Info, ArchiveSkip, DestTime, ArchivePending);
    }
    bool RunSync(TSyncDest &Dest, TExtensionList &Entry, const QString &SourcePath, const QString &DestFolder,
                 const QString &Shown) override
    {
        return runSync(Dest, Entry, SourcePath, DestFolder, Shown);
    }
    bool DropOldKind(TSyncDest &Dest, const QString &DestDir, const QString &SubPath, const TSyncItem &Item) override;

    // The one walk, over a local folder, an FTP folder or the zip archives.
    void walkEntry(TWalkDest &Dest, const QString &SourcePath, const QString &DestPath, TExtensionList &Entry);
    // Where the walk stands: the roots it walks from (a followed link's tree is walked from its
    // target), the folder below them, the folder a link was last followed from (a link back into
    // it is not followed), the folder's own times and attributes.
    struct TWalkPlace
    {
        QString SourceDir, DestDir, SubPath, LinkRoot;
        TFileTimestamps DirTimes;
        quint32 DirAttr = 0;
        bool NoFileInTheWay = false; // (see TWalkFolder)
    };
    // Ahead: what a helper thread read of the folder before the walk came to it (or nothing).
    struct TFolderRead;
    struct TFolderListing;
    struct TReadsAhead;
    struct TDestAhead;
    // Next: the read ahead of the folder the walk comes to after this one's tree (or nothing).
    void walkFolder(TWalkDest &Dest, TWalkPlace Place, bool ParentSelected, TExtensionList &Entry,
                    std::shared_ptr<TFolderRead> Ahead = {}, TFolderRead *Next = nullptr);
    // The steps of walkFolder (DirectoryWalk.cpp): whether the folder is selected (ParentSelected
    // follows it for the folders below), whether it is the run's own destination, a link
    // followed or not (false: the folder is not walked), the folder entered (false: the walk
    // stops there), the destination's listing read beside the source's, the source's listing,
    // the subfolders with the next few read ahead, the files (false: the folder's walk ends) and
    // the end of the folder.
    bool folderSelected(const QString &Folder, bool Root, bool &ParentSelected, const TExtensionList &Entry) const;
    bool isOwnDestination(const QString &Folder) const;
    bool followFolderLink(TWalkDest &Dest, TWalkFolder &F, TWalkPlace &Place, bool Selected, bool &IsLink);
    bool enterFolder(TWalkDest &Dest, TWalkFolder &F, bool Selected, quint32 DirAttr, const TExtensionList &Entry,
                     bool Verbose, bool &FilesOk);
    void readDestAhead(TWalkFolder &F, TFolderRead *Ahead, TDestAhead &Read);
    void listSourceFolder(TWalkFolder &F, std::shared_ptr<TFolderRead> &Ahead, bool Selected, TFolderListing &Listing);
    void walkSubfolders(TWalkDest &Dest, TWalkFolder &F, const TWalkPlace &Place, const TFolderListing &Listing,
                        bool Selected, bool ParentSelected, TExtensionList &Entry, bool &FilesOk, TFolderRead *Next);
    void startReadsAhead(TReadsAhead &Reads, const TWalkPlace &Place, const TFolderListing &Listing, bool ListsDest,
                         qsizetype Next, qsizetype UpTo, qsizetype PerGroup);
    void startReadsOfNext(TFolderRead &Next, qsizetype Count);
    bool walkFiles(TWalkDest &Dest, TWalkFolder &F, const TFolderListing &Listing, bool RootOfTagged, bool FilesOk,
                   bool Verbose, bool &ArchivePending, TExtensionList &Entry);
    void endFolder(TWalkDest &Dest, TWalkFolder &F, bool Selected, const TFileTimestamps &DirTimes, quint32 DirAttr);
    // One file of a folder the walk takes files from: 0 go on, 1 the walk ends, 3 skip the folder's other files.
    int walkFile(TWalkDest &Dest, TWalkFolder &F, const TFileInfo &Info, const TFileTimestamps &Times,
                 const TStoredNames &Names, bool &ArchivePending, TExtensionList &Entry);
    // A file the destination holds up to date: its archive bit cleared where the run does that,
    // the log lines, the counters. ArchiveSkip: it was skipped for its archive bit.
    void fileUpToDate(const TWalkFolder &F, const TFileInfo &Info, bool ArchiveSkip, TDateTime DestTime,
                      bool &ArchivePending);
    void showTotalProgress();
    // Status line 1 of the progress window; Pending: files in an archive not yet in place.
    QString statusLine(int Pending = 0) const;

    // Steps of the run.
    // The destination made for the task's storage method and kind (before the run's header).
    void makeDestination();
    void applyModeSwitches(int AutoIndex, TSchedule *Schedule);
    bool applyCycleFolder(TSchedule *Schedule);
    void logModeLines();
    void processEntries(bool AskFlag, bool MediaAsk, int AutoIndex);
    // The steps of Execute: the title, the destination's and the password's checks, the log's
    // head, the time slot, the progress window with the program before, the end of a run that
    // did not start, the expected totals, and the run of the entries with its end.
    QString runTitle(int AutoIndex, const QString &TaskFile, const TAutoTask *AutoTask) const;
    bool destinationUsable(const QString &Title, const QString &DestText, int AutoIndex, const QString &TaskFile);
    bool settleEncryption(const QString &Title, TInteraction Interaction);
    void beginLog(const QString &Title, int AutoIndex, const QString &TaskFile, TSchedule *Schedule);
    bool takeTimeSlot();
    bool startProgress(int FinalTimeout, const QString &DestText);
    void endBeforeStart(int AutoIndex);
    void expectTotals();
    TBuResult runAndFinish(int AutoIndex, TInteraction Interaction, int FinalTimeout, bool MediaAsk,
                           TSchedule *Schedule);
    TBuResult finishRun(int AutoIndex, TInteraction Interaction, int FinalTimeout, bool DestFailed,
                        bool CreateFailed);
    // The steps of finishRun (RunEnd.cpp): the destination finished or reported, the outcome the
    // program after the run is given, that program, the end screen of a stopped or a completed
    // run (the second true unless the run failed), the total lines, the end action's lines, the
    // counters kept or restored.
    void finishDestination(int AutoIndex, bool DestFailed, bool CreateFailed);
    int runOutcome() const;
    void runProgramAfter(int Outcome);
    void showStoppedStatus(int AutoIndex, int FinalTimeout, int &ResultCode);
    bool showCompletedStatus(int AutoIndex, int FinalTimeout, const QString &Progress, int &ResultCode);
    QStringList writeTotalLines(const QString &Progress);
    int endActionLines(int ResultCode);
    void keepRunCounters(int AutoIndex, bool Failed);
    void writeHeader(int AutoIndex, const QString &TaskFile);
    void logSourceEntry(int N, const QString &Path, const QString &VolumeName);
    void logDestination(const QString &Dest);
    // "Delete source files after backup" with the entry's folder: removed once it is empty.
    void removeEmptiedSource(const QString &Source);
    int checkVolume(const QString &Path, const QString &VolName, bool Prompt, QString &FullPath, QString &Drive,
                    QString &RelPath);
    bool isOutsideOtherEntries(const QString &Dir, int Index) const;
    // A source entry of the task lies in the local destination folder or is that folder, by name
    // or by the host's real paths (a link or a drive mounted on the way): clearing or
    // synchronising the folder would delete the source itself.
    bool holdsASource(const QString &Folder) const;
    // Whether the destination folder of entry Index may be cleared: not when the entry's source
    // lies in another entry's, nor when the folder holds or lies in what an earlier entry of
    // this run wrote (Folder in the form of the run's written folders). Logs why not.
    bool mayClearEntryFolder(int Index, const QString &Source, const QString &Folder, const QString &Shown);
    // Whether the destination folder of an entry may be synchronised with its source: the source
    // root can be judged, and a folder shared with an earlier entry of this run matches it as its
    // source does. Logs why not (an unusable source is an error of the run).
    bool maySynchronise(const QString &SourcePath, const QString &DestFolder, const QString &Shown);
    // The synchronisation of an entry's destination folder (in the destination's own form) with
    // its source, with the log lines and the progress of the run; Shown names the folder in them.
    // What a synchronisation of this run reads of it.
    struct TDestSyncContext syncContext();
    bool runSync(TSyncDest &Dest, TExtensionList &Entry, const QString &SourcePath, const QString &DestFolder,
                 const QString &Shown);
    QString copyProgressText() const;
    void mail(const QString &Line) { m_ctx.Host.AddToMail(Line); }
    // The synchronisation of an entry after its copy (Sync runs it; false when it reported
    // errors). A folder where the copy met errors is not synchronised: a source that failed to
    // read would make its backups look like orphans. Errors that belong to no folder of the entry
    // (Errors: all of the entry's) skip the whole entry. Skipped or failed, the run ends with the
    // synchronisation warning, on every kind of destination.
    void syncAfterCopy(int Errors, const std::function<bool()> &Sync);
    // Before an entry's copy: the synchronisation when the run synchronises first, then the line
    // that starts the copy.
    void syncBeforeCopy(const std::function<bool()> &Sync);
    // After an entry's walk: its counts for the next runs and its status line (Copied files,
    // the errors since SnapErrors).
    void entryStatus(TExtensionList &Entry, int Copied, int SnapErrors, int SnapProcessed, qint64 SnapBytes);
    // Shadow copy of the first source drive (RunShadowCopy.cpp).
    void createShadowCopy();
    // The components document of the shadow copy to store beside the backup (empty: none).
    QString shadowDocument() const;
    void releaseShadowCopy();
    // The name a worker reads a source file from: through the shadow copy while one is in use.
    QString shadowReadName(const QString &SourceName) const;
    // False when a shadow copy is in use and the file is not in it (made after the snapshot); the
    // name is joined only then.
    bool inShadowCopy(const QString &Folder, const QString &Name) const; // Folder ends in a delimiter
    // The one archive of the run takes the components document before its directory is written.
    void addShadowDocument(TZipWrite &Archive);
    // Programs before and after, and the mail report (RunReport.cpp).
    TExtProgResult runProgram(const TExternalProg &Prog, const QString &Title, int Status);
    void programMailLine(const TExtProgResult &Result, const TExternalProg &Prog);
    void sendMail(bool HasErrors, const QString &Status, const QString &Summary, const QString &TaskName,
                  TDateTime EndTime);

    TBackupContext &m_ctx;
    TTaskSettings &S;
    TLogService &m_log;
    TRunDisplay &m_display;
    TBackupHost &m_host;
    // The destination folders the entries of this run wrote so far (remote ones in "\\" form).
    QStringList m_writtenDests;
    QString m_taskFile;
    // The walk.
    TSelectionTimes m_selTimes;
    // The run's destination as a folder of the entry being walked when it lies there only by the
    // host's real paths (a drive mounted inside the source, a link); else empty.
    QString m_destInSource;
    // The entry's files are listed with their local times (TWalkDest::TakesLocalTimes, or its
    // filters compare them).
    bool m_localTimes = true;
    // The last folder read ahead was small and new to the destination (a first run through small
    // folders): the next ones are read in groups (written by the helper threads).
    std::atomic<bool> m_smallFoldersAhead{false};
    qint64 m_expectedFiles = 0;  // the stored counts of the run's entries (files, bytes)
    qint64 m_expectedBytes = 0;
    std::unique_ptr<TFtpDest> m_ftpDest;
    // The local destination folder of a run that does not go to an FTP server.
    std::unique_ptr<TWalkDest> m_localDest;
    // The zip archives of a run in the zip storage modes (null in the other modes).
    std::unique_ptr<TZipDest> m_zip;
    // The destination of the run (one of the above), made for the task's storage method.
    TWalkDest *m_dest = nullptr;
    QString m_methodText; // the method line of the log (the destination's)
    // The shadow-copy thread and its drive.
    std::unique_ptr<TVssThread> m_vss;
    QString m_vssDrive;
};

// Runs the task file of the context's request without the user's help (automatic backups, the
// command line): loads it, takes over the request's source folder, account and log mode, opens
// the log, runs it, writes the counters back and closes the log.
TBuResult DoBackupJob(TBackupContext &Context);

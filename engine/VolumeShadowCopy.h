// The requester of the shadow-copy service: one backup of one or more volumes, from the
// initialisation over the writer metadata and the component selection to the shadow copy set
// and the final "backup complete". Each step is reported as a translated status text to an
// output handler and as an English line to the requester's own log; every failed service call
// is logged and raised (EOleError). Runs on the shadow-copy thread.
#pragma once

#include "engine/VssApi.h"
#include "engine/VssErrors.h"
#include "engine/VssWriters.h"

#include <QString>
#include <QStringList>

#include <memory>

class TVolumeShadowCopy
{
public:
    TVolumeShadowCopy();
    ~TVolumeShadowCopy();
    TVolumeShadowCopy(const TVolumeShadowCopy &) = delete;
    TVolumeShadowCopy &operator=(const TVolumeShadowCopy &) = delete;

    // The log file, a Windows path (UTF-8; appended after an empty line when it exists). The
    // default is "VssUtils.log" in the user's temporary folder.
    void SetLogFileName(const QString &Name);
    QString LogFileName() const { return fLogFileName; }
    void SetWriteLog(bool On);
    bool WriteLog() const { return fWriteLog; }
    void WriteLineToLog(const QString &Line);
    void SetShowStatus(const TOutputString &Handler) { fShowStatus = Handler; }

    // The English step text (Log) or the translated one.
    static QString StepText(int Step, bool Log);
    // Step 0 to 19: the status handler gets the translated text, the log the English one
    // (preceded by a line break with Flags 1, followed by one with Flags 2).
    void ReportStep(int Step, int Flags = 0);
    void ReportStepFmt(int Step, const QString &Arg, int Flags = 0);

    // COM and the backup components interface; raises EVssError when the service is not there.
    void Initialize(quint32 Context);
    // One volume (a volume GUID path): writers, selection, the set, the copy.
    void CreateSnapshotSet(const QString &Volume);
    void CreateSnapshotSet(const QStringList &Volumes);
    // The device name of the first shadow copy of the latest set; empty when there is none.
    QString GetLastShadowDeviceName();
    // The backup components document (a Windows path), written as UTF-16LE without byte order mark.
    void SaveBackupComponentsDocument(const QString &FileName);
    // Marks the writers' components as backed up (or not) and completes the backup.
    void BackupComplete(bool Succeeded);

    // Looking after the shadow copies of the system (the backup run needs none of them). Each
    // logs what it does; a failed service call is logged and raised as every other one.
    // The state of every writer that answers.
    void ListWriterStatus();
    // The metadata of every writer (gathered first when no writer is known yet).
    void ListWriterMetadata();
    // Runs a command line (program and its parameters) and waits for it to end. A failed start
    // or wait is logged and raised (EOleError).
    void ExecuteCommand(const QString &Command, const QString &Parameters);
    // The properties of one shadow copy, listed in the log.
    void GetSnapshotProperties(const QString &SnapshotId);
    // Every shadow copy of the system, one after the other.
    void DeleteAllSnapshots();
    void DeleteSnapshotSet(const QString &SnapshotSetId);
    void DeleteSnapshot(const QString &SnapshotId);
    // The oldest shadow copy of the volume that holds Path.
    void DeleteOldestSnapshot(const QString &Path);

    bool CoInitializeCalled = false;
    bool DuringRestore = false;
    QStringList LatestVolumeList;
    QStringList LatestSnapshotIdList;
    QString LatestSnapshotSetID;
    IVssBackupComponentsPtr VssBackupComponents;
    TVssWriterList WriterList;
    quint32 VssContext = 0;

private:
    void check(VssHResult Result, const QString &CallName);
    void waitFor(const IVssAsyncPtr &Async, const QString &CallName);
    void gatherWriterMetadata();
    void checkSelectedWriterStatus();
    void querySnapshotSet(const QString &SetId);
    void logSnapshot(const TVssSnapshotProp &Prop);
    void deleteSnapshots(const QString &Id, vss::TVssObjectType Type, const QString &CallName);
    TOutputString logger();
    void openLog();

    bool fWriteLog = false;
    TOutputString fShowStatus;
    QString fLogFileName;
    bool fLogOpen = false;      // the log file could be opened: lines are added to it
};

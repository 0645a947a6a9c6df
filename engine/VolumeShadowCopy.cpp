/*
 * Drives one shadow-copy backup through the VSS backup components interface and offers
 * housekeeping for the copies on the system. Initialize has to come first, then CreateSnapshotSet,
 * and BackupComplete once the data has been copied; they share the interface pointer, the writer
 * list and the ids of the latest set. Service results go through check, and asynchronous
 * operations also through waitFor, so a failure leaves the running method as an exception.
 * Progress goes to a status handler in translation and to an optional log in English.
 */
#include "engine/VolumeShadowCopy.h"

#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/WholeFiles.h"
#include "platform/WinProcess.h"
#include "platform/WinSystem.h"

namespace {

// The index is the step number that ReportStep takes. The order has to match the cases of
// translatedStep, and StepText has the upper bound 19 written out, so a new step means a change in
// all three places.
const char *const kSteps[] = {
    "Volume Shadow Copy could not be initialized on this system!",
    "Initializing IVssBackupComponents Interface ...",
    "Initialize writer metadata ...",
    "Gathering writer metadata ...",
    "Gathering writer status ...",
    "Discover directly excluded components ...",
    "Discover components that reside outside the shadow set ...",
    "Discover all excluded components ...",
    "Discover excluded writes ...",
    "Discover explicitly included components ...",
    "Select explicitly included components ...",
    "Saving the backup components document ...",
    "Add volumes to snapshot set ...",
    "Preparing for backup ...",
    "Creating the shadow copy ...",
    "Shadow copy set successfully created",
    "Querying all shadow copies in the system ...",
    "Querying all shadow copies with the SnapshotSetID %s ...",
    "Creating shadow set {%s} ...",
    "Completing the backup ...",
};

QString translatedStep(int Step)
{
    switch (Step) {
    case 0: return gtx("Volume Shadow Copy could not be initialized on this system!");
    case 1: return gtx("Initializing IVssBackupComponents Interface ...");
    case 2: return gtx("Initialize writer metadata ...");
    case 3: return gtx("Gathering writer metadata ...");
    case 4: return gtx("Gathering writer status ...");
    case 5: return gtx("Discover directly excluded components ...");
    case 6: return gtx("Discover components that reside outside the shadow set ...");
    case 7: return gtx("Discover all excluded components ...");
    case 8: return gtx("Discover excluded writers ...");
    case 9: return gtx("Discover explicitly included components ...");
    case 10: return gtx("Select explicitly included components ...");
    case 11: return gtx("Saving the backup components document ...");
    case 12: return gtx("Add volumes to snapshot set ...");
    case 13: return gtx("Preparing for backup ...");
    case 14: return gtx("Creating the shadow copy ...");
    case 15: return gtx("Shadow copy set successfully created");
    case 16: return gtx("Querying all shadow copies in the system ...");
    case 17: return gtx("Querying all shadow copies with the SnapshotSetID %s ...");
    case 18: return gtx("Creating shadow set {%s} ...");
    case 19: return gtx("Completing the backup ...");
    default: return QString();
    }
}

// Replaces the first "%s" only; a text without one comes back unchanged, which lets ReportStep
// pass an empty argument for the plain steps. Step 18 with the argument "A1" gives "Creating
// shadow set {A1} ...".
QString fmt(const QString &Text, const QString &Arg)
{
    QString s = Text;
    const qsizetype i = s.indexOf(QLatin1String("%s"));
    if (i >= 0)
        s.replace(i, 2, Arg);
    return s;
}

} // namespace

// Only the name is set here; no file is touched until SetWriteLog switches the log on.
TVolumeShadowCopy::TVolumeShadowCopy()
    : fLogFileName(win::tempPath() + QStringLiteral("VssUtils.log"))
{
}

// The writers and the interface are let go by hand because members are destroyed only after this
// body, and COM interfaces have to be released before CoUninitialize. The flag keeps the call
// balanced: without a successful CoInitialize there is nothing to undo.
TVolumeShadowCopy::~TVolumeShadowCopy()
{
    WriterList.clear();
    VssBackupComponents.reset();
    if (CoInitializeCalled && VssFunctions().CoUninitialize)
        VssFunctions().CoUninitialize();
}

// Tests whether the file can be written by appending to it: a line break that sets this session
// off from the earlier text, or nothing at all for a new file. Any result but 0, or an empty name,
// leaves fLogOpen false, and WriteLineToLog then drops its lines silently.
void TVolumeShadowCopy::openLog()
{
    const bool existed = FileExists(fLogFileName, true);
    fLogOpen = !fLogFileName.isEmpty() && AppendToFile(fLogFileName, existed ? QByteArray("\r\n") : QByteArray()) == 0;
}

void TVolumeShadowCopy::SetLogFileName(const QString &Name)
{
    // Windows file names ignore case, so a name that differs only in case is stored without
    // opening the log again, which would add another empty line. While the log is off the name is
    // just kept for SetWriteLog.
    const bool changed = Name.compare(fLogFileName, Qt::CaseInsensitive) != 0;
    fLogFileName = Name;
    if (fWriteLog && changed)
        openLog();
}

void TVolumeShadowCopy::SetWriteLog(bool On)
{
    // Switching on twice must not run openLog again, as that would append a second separator.
    if (On == fWriteLog)
        return;
    fWriteLog = On;
    if (On)
        openLog();
    else
        fLogOpen = false;
}

void TVolumeShadowCopy::WriteLineToLog(const QString &Line)
{
    if (!fWriteLog || !fLogOpen)
        return;
    // Every line is its own append, so no file handle is kept between lines. The result is not
    // looked at: a log that stops taking lines does not stop the backup.
    AppendToFile(fLogFileName, Line.toUtf8() + "\r\n");
}

// The returned function holds a plain pointer to this object, so it must not outlive it. The class
// cannot be copied, which keeps that pointer valid for the writers in WriterList.
TOutputString TVolumeShadowCopy::logger()
{
    return [this](const QString &Line) { WriteLineToLog(Line); };
}

QString TVolumeShadowCopy::StepText(int Step, bool Log)
{
    if (Step < 0 || Step > 19)
        return QString();
    return Log ? QString::fromLatin1(kSteps[Step]) : translatedStep(Step);
}

// The handler is called whether or not the log is on. WriteLineToLog ends the line itself, so the
// extra break of a flag shows up as an empty line; the flags are bits, and 3 gives one before and
// one after.
void TVolumeShadowCopy::ReportStepFmt(int Step, const QString &Arg, int Flags)
{
    if (fShowStatus)
        fShowStatus(fmt(StepText(Step, false), Arg));
    if (fWriteLog) {
        QString line = fmt(StepText(Step, true), Arg);
        if (Flags & 1)
            line.prepend(QStringLiteral("\r\n"));
        if (Flags & 2)
            line += QStringLiteral("\r\n");
        WriteLineToLog(line);
    }
}

void TVolumeShadowCopy::ReportStep(int Step, int Flags)
{
    ReportStepFmt(Step, QString(), Flags);
}

void TVolumeShadowCopy::check(VssHResult Result, const QString &CallName)
{
    CheckCom(Result, CallName, fWriteLog ? logger() : TOutputString());
}

// An asynchronous VSS call has three results to look at: whether the wait worked, whether the
// status could be read, and the status itself, which is where a failure of the operation shows.
// Leaving out the last check would let a failed snapshot pass as a good one. A null Async counts
// as nothing to wait for.
void TVolumeShadowCopy::waitFor(const IVssAsyncPtr &Async, const QString &CallName)
{
    WriteLineToLog(QStringLiteral("  => Waiting for the asynchronous operation to finish ..."));
    if (!Async)
        return;
    check(Async->Wait(), CallName + QStringLiteral(":IVssAsync.Wait"));
    VssHResult status = vss::S_OK;
    check(Async->QueryStatus(status), CallName + QStringLiteral(":IVssAsync.QueryStatus"));
    check(status, CallName + QStringLiteral(":IVssAsync.QueryStatus"));
}

// The order of the calls is fixed by VSS: COM first, then the interface, InitializeForBackup
// before any other call on it, and context and backup state before writer metadata is gathered. An
// exception part of the way through leaves the earlier steps in place, and the destructor undoes
// them.
void TVolumeShadowCopy::Initialize(quint32 Context)
{
    WriteLineToLog(QString());
    if (!IsVssAvailable())
        throw EVssError(StepText(0, false));
    ReportStep(1);
    const TVssFunctions &f = VssFunctions();
    check(f.CoInitialize ? f.CoInitialize() : vss::S_OK, QStringLiteral("TVolumeShadowCopy.Initialize:CoInitialize"));
    // Set only after the check, so that a failed CoInitialize is not followed by CoUninitialize in
    // the destructor.
    CoInitializeCalled = true;
    check(CreateVssBackupComponents(VssBackupComponents),
          QStringLiteral("TVolumeShadowCopy.Initialize:CreateVssBackupComponents"));
    DuringRestore = false;
    check(VssBackupComponents->InitializeForBackup(QString()),
          QStringLiteral("TVolumeShadowCopy.Initialize:VssBackupComponents.InitializeForBackup"));
    VssContext = Context;
    // 0 skips the call and leaves the interface in its default context.
    if (Context != 0)
        check(VssBackupComponents->SetContext(Context),
              QStringLiteral("TVolumeShadowCopy.Initialize:VssBackupComponents.SetContext"));
    // The first argument announces that components are selected one by one, which is why
    // CreateSnapshotSet has to run SelectComponentsForBackup. The copy type leaves the writers'
    // own backup history alone, so for instance their logs are not truncated.
    check(VssBackupComponents->SetBackupState(true, false, vss::VSS_BT_COPY, false),
          QStringLiteral("TVolumeShadowCopy.Initialize:VssBackupComponents.SetBackupState"));
}

// Fills WriterList from the writers that answer. The old list is dropped only after the gathering
// has succeeded, so a failure before that point keeps it.
void TVolumeShadowCopy::gatherWriterMetadata()
{
    const QString name = QStringLiteral("TVolumeShadowCopy.GatherWriterMetadata:VssBackupComponents.");
    ReportStep(3);
    IVssAsyncPtr async;
    check(VssBackupComponents->GatherWriterMetadata(async), name + QStringLiteral("GatherWriterMetadata"));
    waitFor(async, name + QStringLiteral("GatherWriterMetadata"));
    ReportStep(2);
    WriterList.clear();
    int count = 0;
    check(VssBackupComponents->GetWriterMetadataCount(count), name + QStringLiteral("GetWriterMetadataCount"));
    for (int i = 0; i < count; ++i) {
        QString instance;
        IVssExamineWriterMetadataPtr metadata;
        check(VssBackupComponents->GetWriterMetadata(i, instance, metadata), name + QStringLiteral("GetWriterMetadata"));
        auto w = std::make_unique<TVssWriter>(logger());
        // A writer without metadata still gets an entry, just an uninitialized one, so the list
        // has one entry for each index the service reports.
        if (metadata)
            w->Initialize(*metadata);
        WriterList.push_back(std::move(w));
    }
}

// Raises an error when a writer that takes part in this backup has failed; failed writers outside
// the selection are passed over. It runs after each phase in which writers do work: prepare,
// snapshot and completion. The status has to be gathered anew each time, as the service hands out
// the state of the last gathering.
void TVolumeShadowCopy::checkSelectedWriterStatus()
{
    const QString name = QStringLiteral("TVolumeShadowCopy.CheckSelectedWriterStatus:VssBackupComponents.");
    ReportStep(4);
    IVssAsyncPtr async;
    check(VssBackupComponents->GatherWriterStatus(async), name + QStringLiteral("GatherWriterStatus"));
    waitFor(async, name + QStringLiteral("GatherWriterStatus"));
    int count = 0;
    check(VssBackupComponents->GetWriterStatusCount(count), name + QStringLiteral("GetWriterStatusCount"));
    for (int i = 0; i < count; ++i) {
        TVssWriterStatus s;
        check(VssBackupComponents->GetWriterStatus(i, s), name + QStringLiteral("GetWriterStatus"));
        if (!FindIncludedWriter(WriterList, s.InstanceId) || !IsFailedWriterState(s.State))
            continue;
        // The failure code is made unsigned and padded to eight hex digits, so 0x800423F4 is shown
        // as $800423F4 and 0x42301 as $00042301.
        const QString text =
            QStringLiteral("ERROR : Selected writer \"%1\" is in failed state!\r\nStatus: %2 (%3)\r\nWriter Failure code "
                           ": $%4\r\nWriter ID : {%5}\r\nInstance ID : {%6}")
                .arg(s.WriterName)
                .arg(s.State)
                .arg(VssWriterStateText(s.State), QString::number(quint32(s.Failure), 16).toUpper().rightJustified(8, u'0'),
                     s.WriterId, s.InstanceId);
        WriteLineToLog(text);
        // The throw skips the call after the loop, so the gathered status is freed here as well.
        VssBackupComponents->FreeWriterStatus();
        // The exception's code is the writer state; the failure code is found only in the text.
        throw EOleError(text, s.State);
    }
    VssBackupComponents->FreeWriterStatus();
}

void TVolumeShadowCopy::CreateSnapshotSet(const QString &Volume)
{
    CreateSnapshotSet(QStringList{Volume});
}

// Runs the whole sequence up to the finished copy, and each part depends on the one before:
// metadata is needed to select components, the selection has to be complete before
// PrepareForBackup, and volumes can be added only to a set that has been started. The volumes are
// passed on to the service as they are given.
void TVolumeShadowCopy::CreateSnapshotSet(const QStringList &Volumes)
{
    if (!VssBackupComponents)
        throw EVssError(StepText(0, false));
    const QString name = QStringLiteral("TVolumeShadowCopy.CreateSnapshotSet:VssBackupComponents.");
    gatherWriterMetadata();
    SelectComponentsForBackup(WriterList, Volumes, *VssBackupComponents, [this](int step) { ReportStep(step); },
                              logger());

    check(VssBackupComponents->StartSnapshotSet(LatestSnapshotSetID), name + QStringLiteral("StartSnapshotSet"));
    ReportStepFmt(18, LatestSnapshotSetID);

    ReportStep(12);
    // Both lists start afresh for each set and grow together, so an id and its volume have the
    // same index.
    LatestSnapshotIdList.clear();
    LatestVolumeList.clear();
    for (const QString &volume : Volumes) {
        QString display;
        // The display name serves only the log, so a volume without one gets a placeholder and is
        // still added.
        if (!GetDisplayNameForVolume(volume, display) || display.isEmpty())
            display = QStringLiteral("??");
        WriteLineToLog(QStringLiteral("- Adding volume %1 [%2] to the shadow set...").arg(volume, display));
        QString id;
        check(VssBackupComponents->AddToSnapshotSet(volume, QString(), id), name + QStringLiteral("AddToSnapshotSet"));
        // The service assigns the id before the copy exists. If a later phase throws, the lists
        // keep their ids although no shadow copy stands behind them.
        LatestSnapshotIdList.append(id);
        LatestVolumeList.append(volume);
    }

    ReportStep(13);
    IVssAsyncPtr async;
    check(VssBackupComponents->PrepareForBackup(async), name + QStringLiteral("PrepareForBackup"));
    waitFor(async, name + QStringLiteral("PrepareForBackup"));
    checkSelectedWriterStatus();

    ReportStep(14);
    // Lets go of the finished prepare operation, so that waitFor can only see the one
    // DoSnapshotSet returns.
    async.reset();
    check(VssBackupComponents->DoSnapshotSet(async), name + QStringLiteral("DoSnapshotSet"));
    waitFor(async, name + QStringLiteral("DoSnapshotSet"));
    // A writer that was fine after the prepare phase can still fail while it is frozen or thawed,
    // so the state is looked at again before success is reported.
    checkSelectedWriterStatus();
    ReportStep(15);

    WriteLineToLog(QStringLiteral("\r\nList of created shadow copies:"));
    querySnapshotSet(LatestSnapshotSetID);
}

// The service has no query for a single set, so all copies are fetched and filtered by set id,
// ignoring case because GUID text may come in either. The properties of the copies that do not
// match are freed too. The result goes only to the log, yet a failed query is raised like any
// other call.
void TVolumeShadowCopy::querySnapshotSet(const QString &SetId)
{
    ReportStepFmt(17, SetId, 2);
    QList<TVssSnapshotProp> all;
    check(VssBackupComponents->Query(all), QStringLiteral("TVolumeShadowCopy.QuerySnapshotSet:VssBackupComponents.Query"));
    for (TVssSnapshotProp &p : all) {
        if (p.SnapshotSetId.compare(SetId, Qt::CaseInsensitive) == 0)
            logSnapshot(p);
        VssFreeSnapshotProperties(p);
    }
}

void TVolumeShadowCopy::logSnapshot(const TVssSnapshotProp &p)
{
    QString display;
    if (!GetDisplayNameForVolume(p.OriginalVolumeName, display) || display.isEmpty())
        display = QStringLiteral("?");
    WriteLineToLog(QStringLiteral("* SNAPSHOT ID = %1 ...").arg(p.SnapshotId));
    WriteLineToLog(QStringLiteral("   - Shadow copy Set: %1").arg(p.SnapshotSetId));
    WriteLineToLog(QStringLiteral("   - Original count of shadow copies = %1").arg(p.SnapshotsCount));
    WriteLineToLog(QStringLiteral("   - Original Volume name: %1 [%2]").arg(p.OriginalVolumeName, display));
    WriteLineToLog(QStringLiteral("   - Creation Time: %1").arg(DateTimeToStr(p.CreationTimestamp)));
    WriteLineToLog(QStringLiteral("   - Shadow copy device name: %1").arg(p.SnapshotDeviceObject));
    WriteLineToLog(QStringLiteral("   - Originating machine: %1").arg(p.OriginatingMachine));
    WriteLineToLog(QStringLiteral("   - Service machine: %1").arg(p.ServiceMachine));
    // The two ways of being exposed are treated as exclusive, with the local one tested first; a
    // path is logged only for a remote one.
    if (p.SnapshotAttributes & vss::VSS_VOLSNAP_ATTR_EXPOSED_LOCALLY) {
        WriteLineToLog(QStringLiteral("   - Exposed locally as: %1").arg(p.ExposedName));
    } else if (p.SnapshotAttributes & vss::VSS_VOLSNAP_ATTR_EXPOSED_REMOTELY) {
        WriteLineToLog(QStringLiteral("   - Exposed remotely as %1").arg(p.ExposedName));
        WriteLineToLog(QStringLiteral("   - Path exposed: %1").arg(p.ExposedPath));
    } else {
        WriteLineToLog(QStringLiteral("   - Not Exposed"));
    }
    WriteLineToLog(QStringLiteral("   - Provider id: %1").arg(p.ProviderId));
    const quint32 a = p.SnapshotAttributes;
    // Each word brings its own leading space, so they can be joined in any number. Automatic
    // release has no bit of its own and is named when No_Auto_Release is missing: a persistent
    // copy with that bit gives " No_Auto_Release Persistent", one with no bits set gives "
    // Auto_Release".
    QString words;
    if (a & vss::VSS_VOLSNAP_ATTR_TRANSPORTABLE)
        words += QStringLiteral(" Transportable");
    words += (a & vss::VSS_VOLSNAP_ATTR_NO_AUTO_RELEASE) ? QStringLiteral(" No_Auto_Release") : QStringLiteral(" Auto_Release");
    if (a & vss::VSS_VOLSNAP_ATTR_PERSISTENT)
        words += QStringLiteral(" Persistent");
    if (a & vss::VSS_VOLSNAP_ATTR_CLIENT_ACCESSIBLE)
        words += QStringLiteral(" Client_accessible");
    if (a & vss::VSS_VOLSNAP_ATTR_HARDWARE_ASSISTED)
        words += QStringLiteral(" Hardware");
    if (a & vss::VSS_VOLSNAP_ATTR_NO_WRITERS)
        words += QStringLiteral(" No_Writers");
    if (a & vss::VSS_VOLSNAP_ATTR_IMPORTED)
        words += QStringLiteral(" Imported");
    if (a & vss::VSS_VOLSNAP_ATTR_PLEX)
        words += QStringLiteral(" Plex");
    if (a & vss::VSS_VOLSNAP_ATTR_DIFFERENTIAL)
        words += QStringLiteral(" Differential");
    WriteLineToLog(QStringLiteral("   - Attributes: %1").arg(words));
    WriteLineToLog(QString());
}

QString TVolumeShadowCopy::GetLastShadowDeviceName()
{
    // An empty list means that no volume has been added yet. An id the service does not know, for
    // instance after the set was deleted, is raised as an error and does not give an empty name.
    if (LatestSnapshotIdList.isEmpty() || !VssBackupComponents)
        return QString();
    TVssSnapshotProp p;
    check(VssBackupComponents->GetSnapshotProperties(LatestSnapshotIdList.first(), p),
          QStringLiteral("TVolumeShadowCopy.GetLastShadowDeviceName:VssBackupComponents.GetSnapshotProperties"));
    // Taken out before the properties are freed, as p is not to be used after that.
    const QString device = p.SnapshotDeviceObject;
    VssFreeSnapshotProperties(p);
    return device;
}

void TVolumeShadowCopy::SaveBackupComponentsDocument(const QString &FileName)
{
    ReportStep(11);
    QString xml;
    // Without an interface the call is treated as failed with E_UNEXPECTED, so it is logged and
    // raised the same way as a real failure.
    check(VssBackupComponents ? VssBackupComponents->SaveAsXML(xml) : vss::E_UNEXPECTED,
          QStringLiteral("TVolumeShadowCopy.SaveBackupComponentsDocument:VssBackupComponents.SaveAsXML"));
    QByteArray bytes;
    bytes.reserve(xml.size() * 2);
    // Writes each UTF-16 unit with its low byte first, whatever the byte order of the host: U+20AC
    // becomes AC 20. Characters outside the basic plane are two units and come out as two such
    // pairs.
    for (QChar c : xml) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    WriteWholeFile(FileName, bytes);
}

// Does nothing without an interface, so it can be called after a backup that never got through
// Initialize. The results have to be set before the service call, because the writers read them
// when they handle the completion. The closing status check can still raise an error after
// everything has been copied.
void TVolumeShadowCopy::BackupComplete(bool Succeeded)
{
    if (!VssBackupComponents)
        return;
    const QString name = QStringLiteral("TVolumeShadowCopy.BackupComplete:VssBackupComponents.");
    int count = 0;
    check(VssBackupComponents->GetWriterComponentsCount(count), name + QStringLiteral("GetWriterComponentsCount"));
    if (count == 0) {
        WriteLineToLog(QStringLiteral("- There were no writer components in this backup"));
    } else {
        WriteLineToLog(Succeeded ? QStringLiteral("- Mark all writers as successfully backed up ... ")
                                 : QStringLiteral("- Backup failed. Mark all writers as not successfully backed up ... "));
        for (const auto &w : WriterList) {
            // Only components that were added to the backup document can be marked, and those are
            // the explicitly included ones of writers that are not excluded. With Succeeded false
            // the same components are marked as failed.
            if (w->IsExcluded)
                continue;
            for (const auto &c : w->Components)
                if (c->IsExplicitlyIncluded)
                    check(VssBackupComponents->SetBackupSucceeded(w->InstanceId, w->WriterId, c->CompType,
                                                                  c->LogicalPath, c->CompName, Succeeded),
                          name + QStringLiteral("SetBackupSucceeded"));
        }
    }
    ReportStep(19, 1);
    IVssAsyncPtr async;
    check(VssBackupComponents->BackupComplete(async), name + QStringLiteral("BackupComplete"));
    waitFor(async, name + QStringLiteral("BackupComplete"));
    checkSelectedWriterStatus();
}

// ---- the shadow copies of the system -------------------------------------------------------------

void TVolumeShadowCopy::ListWriterStatus()
{
    if (!VssBackupComponents)
        throw EVssError(StepText(0, false));
    const QString name = QStringLiteral("TVolumeShadowCopy.ListWriterStatus:VssBackupComponents.");
    WriteLineToLog(QStringLiteral("Listing writer status ..."));
    IVssAsyncPtr async;
    check(VssBackupComponents->GatherWriterStatus(async), name + QStringLiteral("GatherWriterStatus"));
    waitFor(async, name + QStringLiteral("GatherWriterStatus"));
    int count = 0;
    check(VssBackupComponents->GetWriterStatusCount(count), name + QStringLiteral("GetWriterStatusCount"));
    WriteLineToLog(QStringLiteral("- Number of writers that responded: %1").arg(unsigned(qMax(count, 0))));
    for (int i = 0; i < count; ++i) {
        TVssWriterStatus s;
        check(VssBackupComponents->GetWriterStatus(i, s), name + QStringLiteral("GetWriterStatus"));
        WriteLineToLog(QStringLiteral("* WRITER \"%1\"").arg(s.WriterName));
        WriteLineToLog(QStringLiteral("   - Status: %1 (%2)").arg(s.State).arg(VssWriterStateText(s.State)));
        WriteLineToLog(QStringLiteral("   - Writer Failure code: $%1")
                           .arg(QString::number(quint32(s.Failure), 16).toUpper().rightJustified(8, u'0')));
        WriteLineToLog(QStringLiteral("   - Writer ID: {%1}").arg(s.WriterId));
        WriteLineToLog(QStringLiteral("   - Instance ID: {%1}").arg(s.InstanceId));
        WriteLineToLog(QString());
    }
    VssBackupComponents->FreeWriterStatus();
}

void TVolumeShadowCopy::ListWriterMetadata()
{
    if (!VssBackupComponents)
        throw EVssError(StepText(0, false));
    // A list from an earlier gathering is printed as it is, so the output shows the writers as
    // they were then.
    if (WriterList.empty())
        gatherWriterMetadata();
    WriteLineToLog(QStringLiteral("Listing writer metadata ..."));
    for (const auto &w : WriterList)
        w->Print();
}

// Blocks the calling thread until the program ends, with no time limit. Only the start and the
// wait are checked; the program's exit code is not read, so "Command completed" means that it has
// ended, not that it succeeded.
void TVolumeShadowCopy::ExecuteCommand(const QString &Command, const QString &Parameters)
{
    WriteLineToLog(QStringLiteral("- Executing command \"%1 %2\" ...").arg(Command, Parameters));
    auto failed = [this](const QString &Call, quint32 Code) {
        const QString text = SystemErrorText(Code);
        WriteLineToLog(QStringLiteral("ERROR : Win32 call \"%1\" failed.").arg(Call));
        WriteLineToLog(QStringLiteral(" - GetLastError = %1").arg(qint32(Code)));
        WriteLineToLog(QStringLiteral(" - Error text: %1").arg(text));
        // raised as the HRESULT of the system error
        throw EOleError(Call + QStringLiteral(" (") + text + u')', VssHResult(0x80070000u | (Code & 0xFFFFu)));
    };
    win::StartupInfo si;
    // Only the program is quoted. Parameters are appended unchanged, so the caller has to quote
    // any that contain spaces.
    si.CommandLine = win::QuoteArgument(Command);
    if (!Parameters.isEmpty())
        si.CommandLine += u' ' + Parameters;
    win::ProcessHandle process;
    quint32 code = win::CreateProcess(si, process);
    if (code != 0)
        failed(QStringLiteral("CreateProcess"), code);
    code = win::WaitForSingleObject(process, win::Infinite);
    // Closed before the result is judged, so the handle is released on the failure path too.
    win::CloseProcess(process);
    // 0xFFFFFFFF is WAIT_FAILED, a marker and not an error code. It is replaced by 6, invalid
    // handle, which is raised as 0x80070006; unchanged, the marker would be cut down to
    // 0x8007FFFF.
    if (code != 0)
        failed(QStringLiteral("WaitForSingleObject"), code == 0xFFFFFFFFu ? 6u : code);
    WriteLineToLog(QStringLiteral("- Command completed."));
}

void TVolumeShadowCopy::GetSnapshotProperties(const QString &SnapshotId)
{
    if (!VssBackupComponents)
        throw EVssError(StepText(0, false));
    WriteLineToLog(QStringLiteral("- Properties of shadow copy \"%1\" ...").arg(SnapshotId));
    TVssSnapshotProp p;
    // The result is kept and checked only afterwards, so that the explaining line reaches the log
    // before check raises the error.
    const VssHResult hr = VssBackupComponents->GetSnapshotProperties(SnapshotId, p);
    if (vss::Failed(hr))
        WriteLineToLog(QStringLiteral("Error while retrieving properties of shadow copy ..."));
    check(hr, QStringLiteral("TVolumeShadowCopy.GetSnapshotProperties:VssBackupComponents.GetSnapshotProperties"));
    logSnapshot(p);
    VssFreeSnapshotProperties(p);
}

// The common part of the deletions. Callers have made sure that there is an interface; it is not
// tested here. The third argument forces the deletion, and Type says whether Id names a single
// copy or a whole set.
void TVolumeShadowCopy::deleteSnapshots(const QString &Id, vss::TVssObjectType Type, const QString &CallName)
{
    int deleted = 0;
    QString nonDeleted;
    const VssHResult hr = VssBackupComponents->DeleteSnapshots(Id, Type, true, deleted, nonDeleted);
    if (vss::Failed(hr)) {
        WriteLineToLog(QStringLiteral("Error while deleting shadow copies ..."));
        WriteLineToLog(QStringLiteral("- Last shadow copy that could not be deleted: \"%1\"").arg(nonDeleted));
    }
    check(hr, CallName);
}

// Works through a list fetched once at the start, so copies made meanwhile are left alone. Query
// covers the copies of the context chosen in Initialize. The first deletion that fails raises an
// error and ends the loop; the copies after it stay.
void TVolumeShadowCopy::DeleteAllSnapshots()
{
    if (!VssBackupComponents)
        throw EVssError(StepText(0, false));
    const QString name = QStringLiteral("TVolumeShadowCopy.DeleteAllSnapshots:VssBackupComponents.");
    QList<TVssSnapshotProp> all;
    check(VssBackupComponents->Query(all), name + QStringLiteral("Query"));
    // The properties are freed also when a deletion fails.
    struct TFree
    {
        QList<TVssSnapshotProp> &List;
        ~TFree()
        {
            for (TVssSnapshotProp &p : List)
                VssFreeSnapshotProperties(p);
        }
    } release{all};
    for (const TVssSnapshotProp &p : all) {
        WriteLineToLog(QStringLiteral("- Deleting shadow copy \"%1\" on %2 from provider \"%3\" [$%4] ...")
                           .arg(p.SnapshotId, p.OriginalVolumeName, p.ProviderId,
                                QString::number(p.SnapshotAttributes, 16).toUpper().rightJustified(8, u'0')));
        deleteSnapshots(p.SnapshotId, vss::VSS_OBJECT_SNAPSHOT, name + QStringLiteral("DeleteSnapshots"));
    }
}

void TVolumeShadowCopy::DeleteSnapshotSet(const QString &SnapshotSetId)
{
    if (!VssBackupComponents)
        throw EVssError(StepText(0, false));
    WriteLineToLog(QStringLiteral("- Deleting shadow copy set \"%1\" ...").arg(SnapshotSetId));
    deleteSnapshots(SnapshotSetId, vss::VSS_OBJECT_SNAPSHOT_SET,
                    QStringLiteral("TVolumeShadowCopy.DeleteSnapshotSet:VssBackupComponents.DeleteSnapshots"));
}

void TVolumeShadowCopy::DeleteSnapshot(const QString &SnapshotId)
{
    if (!VssBackupComponents)
        throw EVssError(StepText(0, false));
    WriteLineToLog(QStringLiteral("- Deleting shadow copy \"%1\" ...").arg(SnapshotId));
    deleteSnapshots(SnapshotId, vss::VSS_OBJECT_SNAPSHOT,
                    QStringLiteral("TVolumeShadowCopy.DeleteSnapshot:VssBackupComponents.DeleteSnapshots"));
}

// Path is turned into its mount point and that into a volume GUID path, the form in which the
// service gives the original volume.
void TVolumeShadowCopy::DeleteOldestSnapshot(const QString &Path)
{
    if (!VssBackupComponents)
        throw EVssError(StepText(0, false));
    const TVssFunctions &f = VssFunctions();
    QString mountPoint, volume;
    // If any of these steps fails, volume stays empty, no copy matches and nothing is deleted.
    if (f.GetVolumePathName && f.GetVolumePathName(Path, mountPoint) && f.GetVolumeGuidPath)
        volume = f.GetVolumeGuidPath(mountPoint);
    QList<TVssSnapshotProp> all;
    check(VssBackupComponents->Query(all), QStringLiteral("TVolumeShadowCopy.DeleteOldestSnapshot:VssBackupComponents.Query"));
    QString oldest;
    double oldestTime = 0;
    for (TVssSnapshotProp &p : all) {
        // The empty id marks that there is no candidate yet, so the starting time 0 is never
        // compared. With the times 45000.5, 44999.0 and 45000.0 the first is taken, the second
        // replaces it and the third is passed over. Of two equal times the one listed first stays.
        if (!volume.isEmpty() && p.OriginalVolumeName.compare(volume, Qt::CaseInsensitive) == 0
            && (oldest.isEmpty() || p.CreationTimestamp < oldestTime)) {
            oldest = p.SnapshotId;
            oldestTime = p.CreationTimestamp;
        }
        VssFreeSnapshotProperties(p);
    }
    if (oldest.isEmpty()) {
        WriteLineToLog(QStringLiteral("\r\nThere are no shadow copies on the system\r\n"));
        return;
    }
    // Called after the loop, when all properties have been freed, so a deletion that raises an
    // error leaves none behind.
    DeleteSnapshot(oldest);
}

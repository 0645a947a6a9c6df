#include "BackupRun.h"

#include "EngineConsts.h"
#include "ExternalProgs.h"
#include "FtpDest.h"
#include "SecurityCopies.h"
#include "VssThread.h"
#include "RunDest.h"
#include "ZipDest.h"

#include "foundation/AesLib.h"
#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/LogNames.h"
#include "foundation/LongPathUtils.h"
#include "foundation/NetShareUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/WinApiUtils.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "platform/WinPath.h"
#include "platform/WinExecState.h"
#include "tasks/SelectionText.h"
#include "tasks/TaskChecks.h"
#include "transfer/FileErrors.h"
#include "transfer/WinCopyThread.h"
#include "transfer/WorkerQueue.h"
#include "foundation/ProgramContext.h"


#include <cstring>

using namespace EngineConsts;

namespace {

// The headings of the end screen of a run that did not go through.
QString rsBackupCanceledTitle() { return gtx("Backup canceled"); }
QString rsBackupFailed() { return gtx("Backup failed"); }

const QString kB = QStringLiteral("B");

QString countPhrase(qint64 n, const QString &zero, const QString &one, const QString &many)
{
    return CountText(zero, one, many, n, true);
}

QString filesText(qint64 n)
{
    return countPhrase(n, rsNoFiles(), rsOneFile(), rsNFiles());
}

} // namespace

// ---- small rules -------------------------------------------------------------------------------

bool ExtActive(int PreWait, int PostWait)
{
    return ((PreWait | PostWait) & 0x2000) != 0;
}

QString ReplaceModePlaceholder(const QString &Text, int ModeIndex)
{
    static const char *names[] = {"Updt", "Full", "Diff", "Incr"};
    QString s = Text;
    s.replace(QStringLiteral("%mode%"), QLatin1String(names[qBound(0, ModeIndex, 3)]), Qt::CaseInsensitive);
    return s;
}

TRunMode SettleRunMode(TBackupModeIndex TaskMode, const TSchedule *Schedule, int SpecMode, bool SyncAllowed)
{
    TRunMode m;
    const int taskIndex = TaskMode;
    m.Index = taskIndex;
    m.TaskIndex = taskIndex;
    if (Schedule && Schedule->StepMode > 0 && Schedule->SchedMode != smNormal) {
        const int n = Schedule->CycleLength % 7 == 0 ? Schedule->CycleStep - Schedule->FullBackupDay : Schedule->CycleStep;
        bool full = n == 1;
        if ((Schedule->SchedMode == smDiff2 || Schedule->SchedMode == smIncr2) && Schedule->CycleLength >= 6
            && n == Schedule->CycleLength / 2 + 1)
            full = true;
        const bool diff = Schedule->SchedMode == smDiff || Schedule->SchedMode == smDiff2;
        m.Index = full ? 1 : (diff ? 2 : 3);
        m.Letter = full ? QStringLiteral(" (F)") : (diff ? QStringLiteral(" (D)") : QStringLiteral(" (I)"));
        m.Full = full;
        m.Differential = diff;
        m.Alternating = true;
    } else if (Schedule) {
        static const char *letters[] = {"", " (F)", " (D)", " (I)"};
        m.Letter = SyncAllowed ? QStringLiteral(" (S)") : QLatin1String(letters[qBound(0, taskIndex, 3)]);
    } else if (SpecMode > 0) {
        m.Letter = SpecMode == 2 ? QStringLiteral(" (D)") : SpecMode == 3 ? QStringLiteral(" (I)") : QStringLiteral(" (F)");
        m.Index = qBound(1, SpecMode, 3);
        m.Full = SpecMode == 1;
        m.Differential = SpecMode == 2;
    } else if (SyncAllowed) {
        m.Letter = QStringLiteral(" (S)");
    }
    return m;
}

QString CycleFolderName(const TSchedule &Schedule, const TRunMode &Mode)
{
    QString name = Schedule.StepMode == 1 ? QStringLiteral("BD") : QStringLiteral("BW");
    name += QString::number(Schedule.CycleStep).rightJustified(Schedule.CycleLength > 99 ? 3 : 2, QLatin1Char('0'));
    if (Schedule.SchedMode != smNormal)
        name += Mode.Full ? QStringLiteral("F") : (Mode.Differential ? QStringLiteral("D") : QStringLiteral("I"));
    return name;
}

QString CycleText(const TSchedule &Schedule)
{
    QString text;
    if (Schedule.StepMode == 1 && Schedule.CycleLength > 0 && Schedule.CycleLength % 7 == 0) {
        text = GetLongDayName((Schedule.CycleStep - 1) % 7 + 1);
        if (Schedule.CycleLength != 7)
            text = QString::number((Schedule.CycleStep - 1) / 7 + 1) + QStringLiteral(". ") + text;
    } else if (Schedule.StepMode == 1) {
        text = rsDay() + QLatin1Char(' ') + QString::number(Schedule.CycleStep);
    } else {
        text = rsWeek() + QLatin1Char(' ') + QString::number(Schedule.CycleStep);
    }
    return QStringLiteral(" (") + text + QLatin1Char(')');
}

// ---- the run -------------------------------------------------------------------------------------

TDestRun::TDestRun(TBackupContext &Context)
    : Settings(Context.Task.Settings), Log(Context.Log), Display(Context.Display), Host(Context.Host),
      Options(Context.Options), Program(Context.Program), Sources(Context.Task.Sources),
      RateLimit(TRateLimit::ForRun(Context.Task.Settings.MaxRate, Context.Program.Settings.LogSettings.DecimalSizes)),
      m_ops(Context.Log, Context.Display)
{
    m_copies = std::make_unique<TCopyPipeline>(*this);
}

TDestRun::~TDestRun() = default;

void TDestRun::CountFolderError(const QString &SubPath, bool Tree)
{
    ++ErrorCount;
    ++EntryErrorFolders.Errors;
    (Tree ? EntryErrorFolders.Trees : EntryErrorFolders.Files).insert(SubPath.toLower());
}

QString TDestRun::FolderOfRel(const QString &Rel)
{
    const qsizetype i = Rel.lastIndexOf(QLatin1Char('\\'));
    return i < 0 ? QString() : Rel.left(i);
}

int TDestRun::ClearSourceArchiveBit(const QString &Name, const TFileInfo &Listed, quint32 &Attr)
{
    // a link to a file was listed with the file it points to: that file's bit goes
    const bool link = (Listed.Attr & faReparsePoint) != 0;
    win::FileAttributeData now;
    if (!win::getFileAttributesEx(LongPath(Name), &now, link)) {
        Attr = faInvalid;
        return int(win::lastError());
    }
    Attr = now.attributes;
    if (!(now.attributes & faArchive) || now.size != Listed.Size || now.lastWriteTime != FileTimeToU64(Listed.FileTime))
        return -1;
    return XlFileSetAttr(Name, now.attributes & ~quint32(faArchive) & faSettable, link);
}

bool TDestRun::SourceUnchanged(const QString &Name, const TFileInfo &Listed) const
{
    win::FileAttributeData now;
    return win::getFileAttributesEx(LongPath(Name), &now, (Listed.Attr & faReparsePoint) != 0)
        && now.size == Listed.Size && now.lastWriteTime == FileTimeToU64(Listed.FileTime);
}

TBackupRun::TBackupRun(TBackupContext &Context)
    : TDestRun(Context), m_ctx(Context), S(Context.Task.Settings), m_log(Context.Log), m_display(Context.Display),
      m_host(Context.Host)
{
    m_ops.MaxWaitTime = m_ctx.Program.Settings.OtherSettings.MaxWaitTime > 0 ? m_ctx.Program.Settings.OtherSettings.MaxWaitTime : 5;
    m_ops.NoAttributes = S.NoAttributes;
    m_ops.FnMode = S.FnMode;
    m_display.SetCommands(this);
}

TBackupRun::~TBackupRun()
{
    m_display.SetCommands(nullptr);
    // (the copies still in flight are given up with the pipeline)
    m_copies.reset();
}

QString TBackupRun::copyProgressText() const
{
    return CopyProgressText(FilesCopied, FilesProcessed, BytesCopied, BytesProcessed);
}

void TBackupRun::writeHeader(int AutoIndex, const QString &TaskFile)
{
    if (AutoIndex > 0) {
        const QString line = QStringLiteral("      ") + rsFilename() + QLatin1Char(' ') + m_ctx.Task.LoadedTaskName;
        m_log.WriteToLog(llLong, line);
        mail(line);
        if (TAutoTask *a = m_ctx.Options.AutoEntry)
            m_log.WriteToLog(llLong, QStringLiteral("      ") + rsTimeSchedule() + QStringLiteral(": ") + a->GetScheduleDesc());
    } else {
        m_log.WriteToLog(llVerbose, QStringLiteral("  ") + rsFilename() + QLatin1Char(' ') + TaskFile);
        QString caller;
        switch (m_ctx.Options.StartAppKind) {
        case 1: caller = rsCallerScheduler(); break;
        case 2: caller = rsCallerMailSaver(); break;
        case 3: caller = rsCallerStarter(); break;
        case 4: caller = rsCallerAgenda(); break;
        case 5: caller = rsCallerWatch(); break;
        default: break;
        }
        if (!caller.isEmpty())
            m_log.WriteToLog(llShort, QStringLiteral("  ->  ") + caller);
    }
    const QString computer = QStringLiteral("  ") + rsComputer() + GetLocalComputerName();
    m_log.WriteToLog(llLong, computer);
    mail(computer);
    m_log.WriteToLog(llShort, QStringLiteral("  ") + rsMethod() + m_methodText);
    for (const QString &note : std::as_const(m_ctx.Task.LoadNotes))
        m_log.WriteToLog(llShort, QStringLiteral("  *** ") + note);
    if (m_log.CurrentLogMode() < 2)
        return;

    QStringList settings;
    if (m_dest->StoresSeparateFiles()) {
        if (S.Compress)
            settings << (S.ZipCompress ? rsCompressFiles() + QLatin1Char(' ') + rsAsZip() : rsCompressFiles());
        if (S.AltStreams)
            settings << rsCopyAltStreams();
        if (S.CopySummary)
            settings << rsCopySummary();
        if (S.CopyPerms)
            settings << rsCopyPerms();
        if (S.CreationTime)
            settings << rsCopyCreationTime();
    }
    if (S.NoAttributes)
        settings << rsNoAttributes();
    if (Encrypt)
        settings << rsEncryptFiles();
    if (S.EncNames && Encrypt)
        settings << rsEncryptNames();
    if (S.Verify)
        settings << rsVerifyFiles();
    if (S.DelEmptyDirs)
        settings << rsDelEmptyDirs();
    if (S.SourceDelete)
        settings << rsDelSource();

    auto commandText = [this](const QString &cmd) { return S.CmdEnc == 1 ? rsHiddenCommand() : cmd; };
    QStringList options;
    if (SyncAllowed)
        options << rsSynchronize() + QStringLiteral(" - ") + ClearModeName(S.SyncMode);
    if (S.KeepBak || S.KeepSync) {
        QStringList when;
        if (S.KeepBak)
            when << rsDuringBackup();
        if (S.KeepSync)
            when << rsDuringSync();
        options << rsSecurityBackup() + QStringLiteral(": ") + when.join(rsAnd());
    }
    if (S.MailMode != mmNone)
        options << rsSendMail();
    const bool pre = S.BuPreCmd.Wait & 0x2000, post = S.BuPostCmd.Wait & 0x2000;
    if (pre || post) {
        QString first = rsExternalPrograms();
        if (pre)
            first += SafeFormat(rsBeforeBackup(), commandText(S.BuPreCmd.Command));
        else
            first += SafeFormat(rsAfterBackup(), commandText(S.BuPostCmd.Command));
        options << first;
        if (pre && post)
            options << Spaces(rsExternalPrograms().size()) + SafeFormat(rsAfterBackup(), commandText(S.BuPostCmd.Command));
    }
    auto writeItems = [this](const QString &label, const QStringList &items) {
        if (items.isEmpty())
            return;
        const QString indent = Spaces(2 + label.size());
        m_log.WriteToLog(llLong, QStringLiteral("  ") + label + items.first());
        for (int i = 1; i < items.size(); ++i)
            m_log.WriteToLog(llLong, indent + items.at(i));
    };
    writeItems(rsSettings(), settings);
    writeItems(rsOptions(), options);
}

// ---- the frame -----------------------------------------------------------------------------------

namespace {

// Whatever way a run leaves: connections, lock file, encryption object and keep-awake request.
struct TRunGuard
{
    TBackupRun &Run;
    bool LockCreated = false;
    ~TRunGuard()
    {
        CancelNetworkConnections();
        if (LockCreated)
            ReleaseLockFile();
        Run.Encryption.reset();
        // no destination folder stays open after the run (a drive the user may remove)
        win::releaseKeptFolders();
        win::setThreadExecutionState(win::EsContinuous);
    }
};

int finalTimeoutOf(TInteraction Interaction, int WaitTime)
{
    switch (Interaction) {
    case iaPrompt: return 0;
    case iaDelay: return WaitTime;
    case iaQuiet: return -1;
    case iaErrorPrompt: return WaitTime + 0x1000;
    case iaQuietError: return -2;
    default: return 0;
    }
}

} // namespace

TBuResult TBackupRun::Execute()
{
    const TRunRequest &request = m_ctx.Options;
    const int AutoIndex = request.AutoIndex;
    const QString &TaskFile = request.TaskFile;
    const TInteraction Interaction = request.Interaction;
    m_autoIndex = AutoIndex;
    m_taskFile = TaskFile;
    m_interaction = Interaction;
    TTaskFile &task = m_ctx.Task;
    task.SaveCounters();
    m_log.InitLog(rsDataBackup());
    win::setThreadExecutionState(win::EsContinuous | win::EsSystemRequired
                                 | (S.DisplayOff ? 0u : quint32(win::EsDisplayRequired)));
    TRunGuard guard{*this};

    TAutoTask *autoTask = AutoIndex > 0 ? request.AutoEntry : nullptr;
    QString title;
    if (AutoIndex <= 0)
        title = TaskFile.isEmpty() ? rsNewBackupTask()
                                   : rsBackupTask() + QStringLiteral(": ") + TaskRelativeName(m_ctx.Program.TaskFolder, TaskFile);
    else
        title = SafeFormat(rsAutomaticBackup(), unsigned(AutoIndex)) + (autoTask ? autoTask->TaskName : QString());

    m_firstVolume = FirstSourceVolume(task.Sources);
    makeDestination();
    const QString destText = m_dest->TaskDestination();
    const bool hasDest = !destText.isEmpty() && task.Sources.Count() > 0;
    StartTime = Now();
    BuStatus = bsOK;
    TimeOutCount = S.TimeOutMax;
    ReplSourceDrv = m_ctx.Options.ReplSourceDrv;
    m_selTimes.CmdTmPeriod = m_ctx.Options.CmdTmPeriod;
    m_display.SetStopped(false);
    if (!hasDest) {
        m_log.BeginLog(title, StartTime);
        m_log.WriteToLog(QStringLiteral("  *** ") + rsInvalidTask() + QStringLiteral(": ") + TaskFile);
        m_host.SetExitCode(6, AutoIndex);
        return brError;
    }
    // A name holding half a UTF-16 character cannot be stored as given: no folder is made under
    // a name the file system would turn into another.
    if (!m_dest->NameUsable()) {
        m_log.BeginLog(title, StartTime);
        m_log.WriteToLog(QStringLiteral("  *** ") + TaskCheckConsts::rsIllegalDestChar() + QStringLiteral(" ")
                         + destText);
        m_host.SetExitCode(6, AutoIndex);
        return brError;
    }
    guard.LockCreated = CreateLockFile(m_ctx.Program.IniDir, TaskFile);

    // Encryption password.
    if (S.Encrypt) {
        if (S.FixPwd)
            ActPwd = S.CryptPwd;
        if (ActPwd.isEmpty()) {
            bool go = false;
            QString pwd;
            if (S.CryptPwdUnreadable)
                m_log.WriteToLog(QStringLiteral("  *** ") + rsUnreadableEncPassword());
            if (!IsQuietMode(Interaction)
                && m_host.AskEncryptionPassword(rsFileEncryption(), title + QStringLiteral("\r\n") + rsUsesEncryption(),
                                                m_ctx.Program.Settings.OtherSettings.MinPwdLength, pwd)) {
                go = !pwd.isEmpty() || m_host.Confirm(rsNoEncPassword());
                ActPwd = pwd;
            }
            if (!go) {
                // nobody was asked in a quiet run: the unreadable password is the whole reason
                if (!S.CryptPwdUnreadable || !IsQuietMode(Interaction))
                    m_log.WriteToLog(QStringLiteral("  *** ") + rsCanceledByUser());
                return brError;
            }
        }
    }
    Encrypt = S.Encrypt && !ActPwd.isEmpty();
    if (Encrypt && m_dest->StoresSeparateFiles()) {
        Encryption = std::make_unique<TEncryption>(ActPwd.toUtf8(), S.EncryptionMode(ActPwd), S.CopyBufferSize());
    }

    const int finalTimeout = finalTimeoutOf(Interaction, request.WaitTime);
    m_askFlag = Interaction == iaPrompt || Interaction == iaErrorPrompt;
    const bool mediaAsk = m_askFlag || Interaction == iaQuietError;
    SyncAllowed = IsSyncAllowed(S, task.Sources.Count());
    TSchedule *schedule = autoTask ? &autoTask->SchedProps : nullptr;
    Mode = SettleRunMode(BackupModeOf(S, task.Sources.Count()), schedule, AutoIndex > 0 ? 0 : m_ctx.Options.SpecMode,
                         SyncAllowed);
    QString letter = Mode.Letter;
    if (!ActPwd.isEmpty())
        letter = (letter.isEmpty() ? QStringLiteral(" ") : letter + QLatin1Char('+')) + rsEncrypted();
    FullTitle = title + letter;
    m_host.InitMail(int(S.MailMode), rsDataBackup(), FullTitle, StartTime);
    m_log.BeginLog(FullTitle, StartTime);
    writeHeader(AutoIndex, TaskFile);

    bool abort = false;
    if (m_selTimes.CmdTmPeriod.Mode == tmPrompt) {
        TTimePeriod chosen = m_selTimes.CmdTmPeriod;
        if (m_host.SelectTimeSlot(chosen)) {
            m_selTimes.CmdTmPeriod = chosen;
        } else {
            m_log.WriteToLog(QStringLiteral("  *** ") + rsCanceledByUser());
            abort = true;
        }
    } else if (m_ctx.Options.InvalidTimeSlot || m_selTimes.CmdTmPeriod.Mode == tmError) {
        m_log.WriteToLog(QStringLiteral("  *** ") + rsInvalidTimeSlot());
        abort = true;
    }
    if (!abort) {
        QString caption = FullTitle;
        const QString tag = StartSourceTag(m_ctx.Options.StartAppKind);
        if (!tag.isEmpty())
            caption += QStringLiteral(" - ") + tag;
        m_display.StartRun(caption, finalTimeout, S.ClearDest || (SyncAllowed && S.SyncBefore));
        m_display.ProcessMessages();
        BaseDest = ExpandNamePlaceholders(ReplaceModePlaceholder(destText, Mode.Index), m_firstVolume, S.BackupCount);
        if (S.BuPreCmd.Wait & 0x2000) {
            const TExtProgResult outcome = runProgram(S.BuPreCmd, rsExtProgBefore(), -1);
            abort = outcome.Kind == epNotRunOk || outcome.Kind == epBadLevel;
            ProgramFailed = outcome.Kind >= epNotRunOk;
            m_display.SetLockStatus(0);
            if (abort)
                m_display.CloseRun();
        }
    }
    if (abort) {
        if (m_log.CurrentLogMode() == 3)
            m_log.WriteToLog();
        const QString end = QStringLiteral("  ==> ") + rsEnd() + QStringLiteral(": ") + DateTimeToStr(Now())
                            + QStringLiteral(" - ") + FullTitle;
        m_log.WriteToLog(end);
        mail(end);
        sendMail(true, rsCanceledByUser(), rsBackupCanceled(), task.LoadedTaskName, Now());
        m_host.SetExitCode(4, AutoIndex);
        return brError;
    }

    if (S.UseVss)
        createShadowCopy();

    TotalSize = 0;
    m_expectedFiles = m_expectedBytes = 0;
    for (int i = 0; i < task.Sources.Count(); ++i) {
        const TExtensionList &e = task.Sources[i];
        if (!e.Selected)
            continue;
        m_expectedFiles += qMax(0, e.ICount);
        m_expectedBytes += qMax<qint64>(0, e.IBytes);
    }
    TotalSize = m_ctx.Program.Settings.ViewSettings.SizeProgress ? m_expectedBytes : m_expectedFiles;
    // A task without stored counts has no total to show ("0% of No files" says nothing).
    m_display.SetTotalAmount(TotalSize <= 0                                        ? QString()
                             : m_ctx.Program.Settings.ViewSettings.SizeProgress ? SizeText(TotalSize)
                                                                                 : filesText(TotalSize));

    bool destFailed = false, createFailed = false;
    try {
        if (!m_dest->PrepareRun(mediaAsk, finalTimeout)) {
            destFailed = true;
        } else {
            applyModeSwitches(AutoIndex, schedule);
            if (!applyCycleFolder(schedule)) {
                createFailed = true;
            } else {
                logModeLines();
                processEntries(m_askFlag, mediaAsk, AutoIndex);
            }
        }
        return finishRun(AutoIndex, Interaction, finalTimeout, destFailed, createFailed);
    } catch (const EInOutError &e) {
        releaseShadowCopy();
        m_display.SetRunIncomplete();
        m_host.ShowFinalStatus(psError, rsBackupFailed(), rsUnexpectedError(), QStringLiteral(" "), 0x0000FF,
                               finalTimeout);
        m_log.WriteToLog(QStringLiteral("  *** ") + rsUnexpectedError() + QStringLiteral(" (")
                         + SystemErrorText(quint32(e.ErrorCode)) + QLatin1Char(')'));
        m_host.SetExitCode(4, AutoIndex);
        return brError;
    }
}

// ---- destination ---------------------------------------------------------------------------------

void TBackupRun::makeDestination()
{
    TRunDestination d = MakeRunDestination(
        S.DestMode, DestKindFromFlag(S.BuFtp()), *this,
        MakeZipName(m_ctx.Options.CmdZip.isEmpty() ? S.ZipName : m_ctx.Options.CmdZip, m_firstVolume, S.BackupCount));
    m_ftpDest = std::move(d.Ftp);
    m_localDest = std::move(d.Local);
    m_zip = std::move(d.Zip);
    m_dest = d.Top;
    m_methodText = d.MethodText;
}

// ---- backup mode and cycle folder ----------------------------------------------------------------

void TBackupRun::applyModeSwitches(int AutoIndex, TSchedule *Schedule)
{
    ClearDest = S.ClearDest && m_dest->MayClear();
    UseArchive = S.UseArchive;
    ResetArchive = S.ResetArchive;
    if (AutoIndex > 0 && Schedule && Schedule->StepMode > 0) {
        if (Schedule->SchedMode != smNormal) {
            if (Mode.Full) {
                if (UseArchive)
                    ClearDest = false;
                UseArchive = false;
                ResetArchive = true;
            } else {
                ClearDest = m_dest->MayClear();
                UseArchive = true;
                ResetArchive = !Mode.Differential;
            }
        }
    } else if (AutoIndex <= 0 && m_ctx.Options.SpecMode > 0) {
        const int sm = m_ctx.Options.SpecMode;
        UseArchive = (sm & 2) != 0;
        ResetArchive = (sm & 1) != 0;
        if (sm > 1 && m_dest->MayClear())
            ClearDest = true;
    }
}

bool TBackupRun::applyCycleFolder(TSchedule *Schedule)
{
    if (m_autoIndex <= 0 || !Schedule || Schedule->StepMode <= 0)
        return true;
    const QString folder = CycleFolderName(*Schedule, Mode);
    CycleText = ::CycleText(*Schedule);
    return m_dest->EnterCycleFolder(folder);
}

void TBackupRun::logModeLines()
{
    const int taskIndex = Mode.TaskIndex;
    const bool fromSchedule = Mode.Alternating || (m_autoIndex <= 0 && m_ctx.Options.SpecMode > 0);
    const int textIndex = fromSchedule && !Mode.Full ? Mode.Index : taskIndex;
    QString line = QStringLiteral("  ") + rsBackupModeLabel() + QStringLiteral(": ");
    if (m_dest->StoresSeparateFiles())
        line += BackupModeName(textIndex) + rsTo() + QLatin1Char('"') + BaseDir + QLatin1Char('"');
    else
        line += rsNewZipArchives();
    m_log.WriteToLog(line);
    mail(line);
    if (ClearDest)
        DestStamp = m_dest->ReadTimestamp();
    if (m_log.CurrentLogMode() == 3 && !ClearDest && (taskIndex == 0 || !m_dest->StoresSeparateFiles())) {
        const QString indent = Spaces(rsBackupModeLabel().size() + 4);
        if (UseArchive) {
            QString t = rsArchiveBit() + QLatin1Char(' ') + rsUse();
            if (ResetArchive)
                t += QStringLiteral(" + ") + rsReset();
            if (S.ArchiveOnly)
                t += QStringLiteral(" (") + rsOnlyArchive() + QLatin1Char(')');
            m_log.WriteToLog(llVerbose, indent + t);
        } else if (m_dest->StoresSeparateFiles()) {
            QString t = rsCompareTimestamps();
            if (ResetArchive)
                t += QStringLiteral(" (") + rsArchiveBit() + QLatin1Char(' ') + rsReset() + QLatin1Char(')');
            m_log.WriteToLog(llVerbose, indent + t);
        }
    }
}

// ---- source entries ------------------------------------------------------------------------------

int TBackupRun::checkVolume(const QString &Path, const QString &VolName, bool Prompt, QString &FullPath, QString &Drive,
                            QString &RelPath)
{
    FullPath = AddPathDelimiter(Path);
    RelPath.clear();
    if (!VolName.isEmpty() && !S.NoVolCheck) {
        QString root = FindDriveByVolumeName(VolName, 0);
        while (root.isEmpty()) {
            if (S.SkipDir || !Prompt)
                return 15;
            const int answer = m_host.AskVolume(rsBackupOf() + FullPath,
                                                SafeFormat(rsVolumeNotFound(), QLatin1Char('"') + VolName + QLatin1Char('"')
                                                                                   + QStringLiteral(" (")
                                                                                   + ExtractFileDrive(Path) + QLatin1Char(')')));
            if (answer == 0)
                return 1246;
            if (answer < 0)
                return 1223;
            root = FindDriveByVolumeName(VolName, 0);
        }
        const QString drive = ExtractFileDrive(Path);
        const QString newDrive = ExtractFileDrive(root);
        FullPath = AddPathDelimiter(newDrive + Path.mid(drive.size()));
        Drive = S.DestMode.HasDriveFolders() ? VolName : newDrive;
        QString d, rel;
        SplitSourceFolder(FullPath, d, rel);
        RelPath = rel;
        return 0;
    }
    QString d, rel;
    SplitSourceFolder(Path, d, rel);
    Drive = d;
    RelPath = rel;
    switch (GetPathDriveKind(Path)) {
    case 0:
        if (!TryRestoreNetworkConnection(Path) || GetPathDriveKind(Path) == 0)
            return 15;
        break;
    case 4: {
        TUserAccount account;
        MakeUserAccount(S.UserAccount, QString(), account);
        if (!S.UserAccount.isEmpty())
            return ConnectNetworkShare(Path, m_ctx.Program.CurrentUserName, account, !S.SkipDir && Prompt, true);
        break;
    }
    case 3: {
        QString label;
        if (!GetVolumeLabel(d, label))
            return 15;
        break;
    }
    default:
        break;
    }
    return 0;
}

bool TBackupRun::isOutsideOtherEntries(const QString &Dir, int Index) const
{
    const TSourceList &list = m_ctx.Task.Sources;
    for (int i = 0; i < Index && i < list.Count() - 1; ++i)
        if (IsInPath(list[i].SPath, Dir))
            return false;
    return true;
}

bool TBackupRun::holdsASource(const QString &Folder) const
{
    if (!m_dest || !m_dest->IsLocalFolder() || Folder.isEmpty())
        return false;
    const QString real = win::realHostPath(RemovePathDelimiter(Folder));
    const QString root = real.endsWith(QLatin1Char('/')) ? real : real + QLatin1Char('/');
    const TSourceList &list = m_ctx.Task.Sources;
    for (int i = 0; i < list.Count(); ++i) {
        const QString &source = list[i].SPath;
        if (source.isEmpty())
            continue;
        if (IsInPath(Folder, source))
            return true;
        if (real.isEmpty())
            continue;
        const QString s = win::realHostPath(RemovePathDelimiter(source));
        if (!s.isEmpty() && (s + QLatin1Char('/')).startsWith(root))
            return true;
    }
    return false;
}

bool TBackupRun::mayClearEntryFolder(int Index, const QString &Source, const QString &Folder, const QString &Shown)
{
    const bool written = std::any_of(m_writtenDests.cbegin(), m_writtenDests.cend(), [&](const QString &d) {
        return IsInPath(d, Folder) || IsInPath(Folder, d);
    });
    const bool holds = holdsASource(Folder);
    if (isOutsideOtherEntries(Source, Index) && !written && !holds)
        return true;
    const QString text = SafeFormat(rsOverlapping(), Shown);
    mail(QStringLiteral("  *** ") + text);
    m_log.WriteErrorToLog(llShort, kB, text);
    if (holds)
        ++ErrorCount; // the clearing the task asks for cannot be done at all
    return false;
}

void TBackupRun::logSourceEntry(int N, const QString &Path, const QString &VolumeName)
{
    m_log.LogTime = false;
    if (m_log.CurrentLogMode() == 3)
        m_log.WriteToLog();
    QString head = QStringLiteral("  ") + OrdinalText(qAbs(N)) + rsDirectory() + QStringLiteral(": ");
    if (N < 0) {
        m_log.WriteToLog(head + SafeFormat(rsNotSelected(), Path));
        return;
    }
    m_log.WriteToLog(head);
    QString text = Path;
    if (!VolumeName.isEmpty()) {
        QString d, rel;
        SplitSourceFolder(Path, d, rel);
        text = QLatin1Char(':') + VolumeName + QStringLiteral(":\\") + rel + QStringLiteral(" (") + Path + QLatin1Char(')');
    }
    const QString line = QStringLiteral("  ") + rsSource() + text;
    mail(line);
    m_log.WriteToLog(QStringLiteral("  ") + line);
    // where the files are read: a shadow copy, or the drive the command line puts in its place
    if (!ReplSourceDrv.isEmpty()) {
        const QString read = QLatin1Char('(') + MapDrive(Path, ReplSourceDrv) + QLatin1Char(')');
        mail(Spaces(rsSource().size()) + read);
        m_log.WriteToLog(Spaces(rsSource().size() + 2) + read);
    }
}

void TBackupRun::logDestination(const QString &Dest)
{
    mail(QStringLiteral("  ") + rsDest() + Dest);
    m_log.WriteToLog(QStringLiteral("    ") + rsDest() + Dest);
    m_log.LogTime = true;
}

void TBackupRun::processEntries(bool AskFlag, bool MediaAsk, int AutoIndex)
{
    (void)AskFlag;
    TSourceList &list = m_ctx.Task.Sources;
    // One entry loop over the destination of the run: a local folder, an FTP folder, or the zip
    // archives built for either.
    m_writtenDests.clear();
    TWalkDest &dest = *m_dest;
    for (int i = 0; i < list.Count(); ++i) {
        if (m_display.Stopped())
            break;
        TExtensionList &e = list[i];
        if (!e.Selected) {
            if (m_log.CurrentLogMode() > 1)
                logSourceEntry(-(i + 1), e.SPath, QString());
            continue;
        }
        QString full, drive, rel;
        m_display.SetLockStatus(1);
        int res = checkVolume(e.SPath, e.VName, MediaAsk, full, drive, rel);
        m_display.SetLockStatus(0);
        if (res == 1223)
            break;
        const bool skipped = res == 1246;
        const QString source = full.size() > 3 && full.endsWith(QLatin1Char('\\')) ? full.chopped(1) : full;
        if (res == 0) {
            int err = 0;
            if (!XlIsDirectoryReadable(source, err))
                res = err ? err : 3;
        }
        // A replacement drive of the command line: the files are read there, so a folder missing
        // there is a missing source (not a run that found nothing to back up).
        QString missing = source;
        if (res == 0 && !m_ctx.Options.ReplSourceDrv.isEmpty() && ReplSourceDrv == m_ctx.Options.ReplSourceDrv) {
            const QString mapped = MapDrive(source, ReplSourceDrv);
            int err = 0;
            if (!SamePath(mapped, source) && !XlIsDirectoryReadable(mapped, err)) {
                res = err ? err : 3;
                missing = mapped;
            }
        }
        e.IsAvailable = res == 0;
        SourceType = TFileSystem(GetFileSystemKind(source));
        DstIgnore = S.DstIgnore;
        if (S.DstIgnore & 2)
            DstIgnore = SourceType != TargetType
                                && (SourceType == fsExtFat || SourceType == fsFat || TargetType == fsExtFat
                                    || TargetType == fsFat)
                            ? 3
                            : 2;
        logSourceEntry(i + 1, source, e.VName);
        if (m_log.CurrentLogMode() > 1)
            m_log.WriteToLog(QStringLiteral("    ") + SafeFormat(rsFilter(), SelectionText(e, false)));
        if (res != 0) {
            const QString msg = SafeFormat(DirectoryErrorText(res), missing);
            m_host.SetExitCode(3, AutoIndex);
            if (MediaAsk && !skipped && !S.SkipDir)
                m_host.ErrorBox(msg, 0);
            mail(QStringLiteral("  *** ") + msg);
            m_log.WriteErrorToLog(llShort, kB, msg, quint32(res));
            ++ErrorCount;
            continue;
        }

        TEntryPlace place;
        const TWalkDest::TEntryStart start = dest.BeginEntry(source, drive, rel, place);
        if (start == TWalkDest::esEnd)
            break;
        if (start == TWalkDest::esNext)
            continue;
        const int snapErrors = ErrorCount, snapProcessed = FilesProcessed, snapCopied = FilesCopied;
        EntryErrorFolders = TErrorFolders();
        const qint64 snapBytes = BytesProcessed;

        // Clearing. A folder that already holds what an earlier entry of this run wrote is not
        // cleared either: that would delete the backup just made.
        if (ClearDest && mayClearEntryFolder(i, source, place.Folder, place.Shown)
            && (!UseArchive || int(StartTime) > int(DestStamp))) {
            m_display.UpdatePrompt(rsIsBeingDeleted(), place.Shown, 0);
            int deleted = 0;
            QString detail;
            bool ready = true;
            if (dest.ClearEntry(place, e, deleted, detail, ready)) {
                FilesDeletedClear += deleted;
                if (deleted > 0) {
                    const QString text = QStringLiteral("  ->  ") + SafeFormat(rsContentsDeleted(), place.Shown);
                    mail(text);
                    m_log.WriteToLog(text + QStringLiteral(" (") + filesText(deleted) + QLatin1Char(')'));
                }
            } else {
                const QString text = SafeFormat(rsErrorDeletingContents(), place.Shown);
                mail(QStringLiteral("  *** ") + text);
                m_log.WriteErrorToLog(llShort, kB, text, detail);
            }
            if (!ready)
                continue;
        }
        if (m_display.Stopped())
            break;

        // The copy, with the synchronisation before or after it.
        dest.PrepareEntry(source, rel, place);
        if (SyncAllowed && !ClearDest)
            syncBeforeCopy([&] { return dest.SyncEntry(e, source, place); });
        dest.WalkEntry(e, source, place);
        m_writtenDests.append(place.Folder);
        EntryFolders.append({place.Folder, source});

        // The entry's results are all in before its status line (an archive of the entry is put
        // in place here; the run's one archive counts the entry's files it took).
        dest.EntryWalked();
        const int entryCopied = dest.EntryCopied(FilesCopied - snapCopied);
        entryStatus(e, entryCopied, snapErrors, snapProcessed, snapBytes);
        if (BuStatus == bsOK && SyncAllowed && !S.SyncBefore && !ClearDest)
            syncAfterCopy(ErrorCount - snapErrors, [&] { return dest.SyncEntry(e, source, place); });

        dest.FinishEntry(source, place);
        removeEmptiedSource(source);
        LastEntryDest = place.Shown;
        if (BuStatus != bsOK)
            break;
    }
}

void TBackupRun::entryStatus(TExtensionList &Entry, int Copied, int SnapErrors, int SnapProcessed, qint64 SnapBytes)
{
    if (BuStatus == bsOK || BuStatus == bsFull) {
        Entry.ICount = FilesProcessed - SnapProcessed;
        Entry.IBytes = BytesProcessed - SnapBytes;
    }
    QString status = QStringLiteral("    => ") + rsStatus()
                     + countPhrase(Copied, rsNoFilesCopied(), rsOneFileCopied(), rsFilesCopied());
    if (S.Verify)
        status += rsAndVerified();
    mail(status);
    if (ErrorCount > SnapErrors)
        status += QStringLiteral(" (") + CountText(QString(), rsOneError(), rsErrors(), ErrorCount - SnapErrors, true)
                  + QLatin1Char(')');
    m_log.WriteToLog(status);
}

void TBackupRun::removeEmptiedSource(const QString &Source)
{
    // The entry's own folder goes only when asked for and only once the run moved all its files
    // away; a folder still holding anything stays as it is.
    if (!S.SourceDelete || !(S.DelSourceDelDir & 2) || IsDriveRoot(Source) || !XlDirectoryExists(Source, false)
        || !XlDirectoryIsEmpty(Source))
        return;
    const quint32 attr = XlFileGetAttr(Source, false);
    const int e = XlRemoveDir(Source);
    if (e == 0)
        m_log.WriteToLog(llVerbose, QStringLiteral("      ") + SafeFormat(rsEmptyDirDeleted(), AddPathDelimiter(Source)));
    else
        m_log.WriteErrorToLog(llShort, kB,
                              SafeFormat(rsErrorDeletingDir(), AddPathDelimiter(Source)) + QStringLiteral(" (")
                                  + AttributeLetters(attr) + QLatin1Char(')'),
                              quint32(e));
}

// ---- end of the run ------------------------------------------------------------------------------

TBuResult TBackupRun::finishRun(int AutoIndex, TInteraction Interaction, int FinalTimeout, bool DestFailed,
                                bool CreateFailed)
{
    (void)Interaction; // the run's own (m_interaction) reaches the programs and the mail
    TTaskFile &task = m_ctx.Task;
    if (CreateFailed) {
        const QString line = QStringLiteral("  *** ") + SafeFormat(rsCouldNotCreateDir(), BaseDir);
        mail(line);
        m_log.WriteToLog(line);
        FailureText = SafeFormat(rsCouldNotCreateDirBox(), BaseDir);
    } else if (DestFailed) {
        m_host.SetExitCode(2, AutoIndex);
        m_dest->ReportUnavailable(BaseDest);
    } else {
        m_log.WriteErrorSummary();
        if (m_log.CurrentLogMode() == 3)
            m_log.WriteToLog();
        // Archives still open, the time-stamp file, the destination folder's time.
        m_dest->FinishRun(Mode.Alternating || ClearDest || S.WriteTsFile, shadowDocument());
    }

    releaseShadowCopy();
    EndTime = Now();
    int outcome;
    if (BuStatus != bsOK)
        outcome = 5;
    else if ((m_host.ExitCode() == 0 && !FailureText.isEmpty()) || ErrorCount + WarningCount > 0)
        outcome = 4;
    else
        outcome = m_host.ExitCode();

    const QString endLine = QStringLiteral("  ==> ") + rsEnd() + QStringLiteral(": ") + DateTimeToStr(EndTime)
                            + QStringLiteral(" - ") + FullTitle;
    m_log.WriteToLog(endLine);
    mail(endLine);

    if (S.BuPostCmd.Wait & 0x2000) {
        const int flags = S.BuPostCmd.ErrorLevel;
        const bool skip = (outcome == 0 && FilesCopied == 0 && (flags & 4)) || ((outcome == 2 || outcome == 5) && (flags & 1))
                          || (outcome != 0 && outcome != 2 && outcome != 5 && (flags & 2));
        if (!skip) {
            const TExtProgResult r = runProgram(S.BuPostCmd, rsExtProgAfter(), outcome);
            if (r.Kind != epSuccess)
                ProgramFailed = true;
            m_display.SetLockStatus(0);
        } else {
            m_log.WriteToLog(QStringLiteral("  ### ") + rsExtProgAfter() + QLatin1Char(' ') + rsWasSkipped()
                             + QStringLiteral(" [") + QString::number(outcome) + QLatin1Char(']'));
        }
    }
    win::setThreadExecutionState(win::EsContinuous);
    int resultCode = ActionResultCode(m_host.BuAction);

    bool failed = true;
    const QString progress = copyProgressText();
    if (BuStatus != bsOK) {
        m_display.CloseRun();
        const QString text = BuStatus == bsFull ? rsCanceledFull() : BuStatus == bsBroken ? rsFtpLost() : rsCanceledByUser();
        RunStatus = text;
        mail(QStringLiteral("  *** ") + text);
        m_host.SetExitCode(5, AutoIndex);
        // The end screen of a run that stopped early counts against what the run had before it
        // (the stored counts of its entries), not only against the files it reached.
        const QString reached = CopyProgressText(FilesCopied, qMax<qint64>(FilesProcessed, m_expectedFiles), BytesCopied,
                                                 qMax(BytesProcessed, m_expectedBytes));
        const bool byUser = BuStatus == bsCanceled || BuStatus == bsCancelAll;
        if (FinalTimeout == -1)
            m_host.WriteEvent(text, 0xC0000011);
        else
            resultCode = m_host.ShowFinalStatus(psCancel, byUser ? rsBackupCanceledTitle() : rsBackupFailed(),
                                                text + QStringLiteral(" - ") + reached, QStringLiteral(" "), 0x0000FF,
                                                FinalTimeout);
    } else {
        const QString second = SyncWarning ? rsSyncWarning() : QStringLiteral(" ");
        if (!FailureText.isEmpty()) {
            if (m_host.ExitCode() == 0)
                m_host.SetExitCode(4, AutoIndex);
            if (FinalTimeout == -1)
                m_host.WriteEvent(FailureText, 0xC0000011);
            else {
                m_display.SetRunIncomplete();
                resultCode = m_host.ShowFinalStatus(psError, rsBackupFailed(), FailureText, QString(), 0x0000FF,
                                                    FinalTimeout);
            }
        } else if (ErrorCount + WarningCount > 0) {
            QString text;
            if (ErrorCount > 0) {
                text = CountText(QString(), rsOneError(), rsErrors(), ErrorCount, true) + rsDuringBackupSuffix();
                if (BytesSkipped > 0)
                    text += QStringLiteral(" (") + SizeText(BytesSkipped) + QLatin1Char(')');
                if (m_host.ExitCode() == 0)
                    m_host.SetExitCode(4, AutoIndex);
            } else {
                text = CountText(QString(), rsOneWarning(), rsWarnings(), WarningCount, true) + rsDuringBackupSuffix();
            }
            if (FinalTimeout == -1) {
                m_host.WriteEvent(text, 0xC0000011);
                resultCode = m_host.TerminateProgress();
            } else {
                resultCode = m_host.ShowFinalStatus(ErrorCount > 0 ? psError : psWarning, rsBackupCompleted(),
                                                    text + QStringLiteral(" - ") + progress, second, 0x0000FF, FinalTimeout);
            }
            FailureText = text; // the status of the total lines and the mail names the errors
            failed = false;
        } else {
            QString text = progress;
            if (SyncAllowed && FilesDeletedSync > 0)
                text += QStringLiteral(" (")
                        + countPhrase(FilesDeletedSync, rsNoFilesDeleted(), rsOneFileDeleted(), rsFilesDeleted())
                        + QLatin1Char(')');
            resultCode = m_host.ShowFinalStatus(psOK, rsBackupCompleted(), text, second, 0x503000, FinalTimeout);
            FailureText = rsOK();
            failed = false;
        }
        RunStatus = FailureText;
    }

    // Total lines.
    const qint64 secs = qMax<qint64>(0, qRound64((EndTime - StartTime) * 86400.0));
    const QString elapsed = QStringLiteral("%1:%2:%3")
                                .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                                .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
                                .arg(secs % 60, 2, 10, QLatin1Char('0'));
    const QString statusHead = QStringLiteral("  ") + rsStatus();
    QStringList totals;
    totals << statusHead + RunStatus + QStringLiteral(" - ") + rsElapsedTime() + elapsed;
    totals << Spaces(statusHead.size()) + rsBackupTotal() + progress;
    if (SyncAllowed)
        totals << Spaces(statusHead.size()) + rsSyncTotal()
                      + countPhrase(FilesDeletedSync, rsNoFilesDeleted(), rsOneFileDeleted(), rsFilesDeleted());
    for (const QString &t : std::as_const(totals))
        m_log.WriteToLog(t);

    if (resultCode & prcShowLog) {
        m_log.FlushLogFile(1);
        if (m_log.CurrentLogMode() != 0)
            m_host.ShowLog(m_log.LastLogFile);
        else
            m_host.InfoBox(rsNoLog());
        resultCode &= ~prcShowLog;
    }
    QString actionText;
    switch (resultCode) {
    case prcShutdown: actionText = rsWillShutdown(); break;
    case prcLogoff: actionText = rsWillLogoff(); break;
    case prcStandby: actionText = rsWillStandby(); break;
    case prcHibernate: actionText = rsWillHibernate(); break;
    default: break;
    }
    if (!actionText.isEmpty()) {
        m_log.WriteToLog(QStringLiteral("  ==> ") + actionText);
        mail(QStringLiteral("  ==> ") + actionText);
    }
    if (!failed) {
        if (AutoIndex > 0) {
            if (TAutoTask *a = m_ctx.Options.AutoEntry) {
                a->LastTime = StartTime;
                if (a->SchedProps.StepMode > 0)
                    a->SchedProps.LastCycleStep = a->SchedProps.CycleStep;
                if (a->TaskPath == task.LoadedTaskName)
                    S.LastBuTime = DateTimeToStr(StartTime);
            }
        } else {
            S.LastBuTime = DateTimeToStr(StartTime);
        }
    } else {
        task.RestoreCounters();
    }
    if (ProgramFailed)
        RunStatus += QStringLiteral(" (") + rsExtProgFailed() + QLatin1Char(')');
    sendMail(ErrorCount > 0 || failed, QStringLiteral("  ") + rsStatus() + RunStatus, totals.join(QStringLiteral("\r\n")),
             task.LoadedTaskName, EndTime);
    return ResultCodeToBuResult(resultCode);
}

// ---- entry point of unattended runs --------------------------------------------------------------

namespace {

// The task file's own lines (an update that failed) go into the run's log; everything else is
// left to the host the task had.
class TRunTaskFileHost : public ITaskFileHost
{
public:
    TRunTaskFileHost(ITaskFileHost &Inner, TLogService &Log) : m_inner(Inner), m_log(Log) {}
    int CheckVolume(const QString &Path, const QString &Volume, QString &Resolved, bool Prompt) override
    {
        return m_inner.CheckVolume(Path, Volume, Resolved, Prompt);
    }
    void WriteToLog(const QString &Text) override
    {
        m_log.WriteToLog(Text);
        m_inner.WriteToLog(Text);
    }
    void ShowError(const QString &Text) override { m_inner.ShowError(Text); }
    void ShowStatus(const QString &Caption, const QString &Text) override { m_inner.ShowStatus(Caption, Text); }
    void HideStatus() override { m_inner.HideStatus(); }
    void ApplyDirMasks(TExtensionList &Entry) override { m_inner.ApplyDirMasks(Entry); }
    ITaskFileHost &Inner() const { return m_inner; }

private:
    ITaskFileHost &m_inner;
    TLogService &m_log;
};

} // namespace

TBuResult DoBackupJob(TBackupContext &Context)
{
    const TRunRequest &request = Context.Options;
    const int AutoIndex = request.AutoIndex;
    const TInteraction Interaction = request.Interaction;
    const QString &TaskFile = request.TaskFile;
    TTaskFile &task = Context.Task;
    TLogService &log = Context.Log;
    TBackupHost &host = Context.Host;
    // The values of the request that the task takes over: a source folder in place of the
    // task's, the account of the destination, the log mode.
    task.ReplSourceDir = request.ReplSourceDir;
    task.CmdAltUser = request.AltUser;
    task.CmdAltPwd = request.AltPassword;
    if (request.LogMode >= 0)
        log.CmdLogMode = request.LogMode;
    task.Sources.Clear();
    const bool interactive = Interaction == iaPrompt || Interaction == iaErrorPrompt;
    // A task file the run cannot take: the code, a line in the default log (and so an entry in
    // the error log), and the message box or, unattended, the event log.
    auto refuse = [&](int Code, const QString &Line, const QString &Box, quint32 EventId, const QString &EventText) {
        host.SetExitCode(Code, AutoIndex);
        log.CheckLogError(log.OpenLogFile(1, QString(), false), interactive);
        log.InitLog(rsDataBackup());
        QString title;
        TAutoTask *a = AutoIndex > 0 ? request.AutoEntry : nullptr;
        if (AutoIndex <= 0)
            title = rsBackupTask() + QStringLiteral(": ") + MakeRelativePath(Context.Program.TaskFolder, TaskFile);
        else
            title = SafeFormat(rsAutomaticBackup(), unsigned(AutoIndex)) + (a ? a->TaskName : QString());
        log.BeginLog(title, Now());
        log.WriteToLog(QStringLiteral("  *** ") + DateTimeToStr(Now()) + QStringLiteral(" - ") + Line);
        if (Interaction == iaQuiet) {
            if (Context.Program.UseEventLog)
                WriteEventLog(QStringLiteral("Orvane"), 1, 1, QStringList{EventText}, EventId);
        } else {
            QString text = Box;
            if (AutoIndex > 0)
                text = SafeFormat(rsAutomaticBackup(), unsigned(AutoIndex)) + text;
            host.ErrorBox(text, interactive ? 0 : request.WaitTime);
        }
        log.CloseLogFile(true, QString(), host.ExitCode());
        return brError;
    };
    if (!XlFileExists(TaskFile, true))
        return refuse(1, rsFileNotFound() + QStringLiteral(": ") + TaskFile, SafeFormat(rsFileNotFoundBox(), TaskFile),
                      0xC000000E, TaskFile);
    if (IsQuietMode(Interaction))
        host.StartIconAnimate(QStringLiteral("B"));
    TRunTaskFileHost taskHost(task.Host(), log);
    task.SetHost(&taskHost);
    struct TRestoreHost
    {
        TTaskFile &Task;
        ITaskFileHost &Inner;
        ~TRestoreHost() { Task.SetHost(&Inner); }
    } restoreHost{task, taskHost.Inner()};
    const bool loaded = task.LoadTaskFile(TaskFile, true, Interaction);
    if (!loaded || task.Damaged) {
        host.StopIconAnimate(true);
        if (task.LoadAborted) {
            log.CloseLogFile(true, QString(), host.ExitCode());
            return brError;
        }
        // a file that is no task, cannot be read or was cut short is an invalid configuration
        const QString why = task.LoadError.isEmpty() ? rsInvalidTask() + QStringLiteral(": ") + TaskFile : task.LoadError;
        task.Sources.Clear();
        return refuse(6, why, why, 0xC0000011, why);
    }
    task.ActTaskName = TaskFile;
    const TTaskSettings &s = task.Settings;
    QString volume;
    if (!task.Sources.IsEmpty())
        volume = task.Sources[0].VName;
    const QString destPath = LocalDestinationFolder(s, volume);
    const QString logName = LogFileNameForDest(Context.Program, s.TaskLogName, task.LoadedTaskName, destPath);
    log.TaskLogMode = s.TaskLogMode;
    log.ShowErrors = s.ShowErrors;
    log.TaskName = task.LoadedTaskName;
    log.CheckLogError(log.OpenLogFile(s.TaskLogMode, logName, s.MailMode != mmNone && s.MailData.LogMode != mmNone),
                      interactive);
    TBackupRun run(Context);
    if (Context.PrepareRun)
        Context.PrepareRun(run);
    const TBuResult r = run.Execute();
    if (r != brError && task.ReplSourceDir.isEmpty()) {
        // "LastBackup" is the start of this run
        task.StartTime = run.StartTime;
        task.UpdateTaskFile(TaskFile);
    }
    host.StopIconAnimate(true);
    log.CloseLogFile(true, run.ErrorLogStatus, host.ExitCode());
    return r;
}

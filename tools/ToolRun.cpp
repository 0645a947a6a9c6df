/*
 * Carries one run of a tool from its settings to its result code, with the tool's own work
 * supplied through the virtual Run. RunTaskFile and RunInteractive first settle the log, window
 * and program through useServices, then open the log, call Run and close the log with the final
 * code. Inside Run a tool brackets its work with BeginRun and FinishRun, and goes through
 * RunOverFtp when the location is on an FTP server. The steps share m_resultCode: EndScan stores a
 * cancel there, and RunOverFtp reads it to choose its message.
 */
#include "tools/ToolRun.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/LogNames.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/ProgramContext.h"
#include "engine/LogService.h"
#include "tasks/TaskFileConsts.h"
#include "platform/WinExecState.h"
#include "tasks/FtpSettings.h"
#include "tasks/FtpBrowser.h"
#include "tools/ToolFtp.h"

TKeepAwake::TKeepAwake()
{
    // The continuous flag makes the request last until the same thread makes another continuous
    // call, so the object has to be destroyed on the thread that created it.
    win::setThreadExecutionState(win::EsContinuous | win::EsSystemRequired | win::EsDisplayRequired);
}

TKeepAwake::~TKeepAwake()
{
    // The continuous flag alone withdraws both requests. Nothing is counted, so of two nested
    // objects on one thread the inner one already ends the effect for both.
    win::setThreadExecutionState(win::EsContinuous);
}

TToolEngine::TToolEngine(QChar Letter, int LogBit, TToolTexts (*Texts)())
    : m_letter(Letter), m_logBit(LogBit), m_texts(Texts)
{
}

TToolEngine::~TToolEngine() = default;

// Password is written only together with the answer 1; on any other answer the caller's text stays
// as it was. A task password is handed over untested, so 1 does not mean that it opens the
// archive.
int TToolEngine::AskArchivePassword(const QString &ZipName, const QString &TaskPassword, QString &Password)
{
    if (!TaskPassword.isEmpty()) {
        Password = TaskPassword;
        return 1;
    }
    QString pwd;
    const int answer = Ui().GetPassword(
        SafeFormat(gtx("The zip archive \"%s\" \r\nhas encrypted filenames and\r\nrequires a password to read the directory!"),
                   ZipName),
        Texts().WindowTitle, false, pwd);
    if (answer == 1)
        Password = pwd;
    return answer;
}

// Quiet is tested first and wins over Interactive. With WaitTime 30 the answer is -30 when quiet,
// 0 when interactive and 30 otherwise.
int TToolEngine::StatusWait(bool Interactive, bool Quiet, int WaitTime)
{
    if (Quiet)
        return -WaitTime;
    return Interactive ? 0 : WaitTime;
}

TToolRunResult TToolEngine::RunTaskFile(const TRunRequest &Request, const TToolRunOptions &Options)
{
    const QString &TaskFile = Request.TaskFile;
    // Has to come first: m_log and m_ui are used from here on without a null check.
    useServices(Options);
    m_taskFile = TaskFile;
    m_action = Request.PendingAction;
    m_interaction = Request.Interaction;
    m_resultCode = 0;
    TToolRunResult result;
    // A missing task file ends the run before a log is opened, so it leaves neither log line nor
    // mail, only code 1 and the default result Error.
    if (!FileExists(TaskFile)) {
        result.ExitCode = m_resultCode = 1;
        return result;
    }
    const bool quiet = IsQuietMode(Request.Interaction);
    const bool interactive = Request.Interaction == TInteraction::Prompt;
    if (quiet)
        m_ui->IconAnimate(m_letter, true);
    TKeepAwake awake;
    LoadTask(program().PasswordKey, TaskFile, Options.LogMode >= 0 ? Options.LogMode : LogModeFor(program().Settings, m_logBit));
    // BeginRun chooses the title by this flag, so it must be set before Run.
    m_loadedTask = true;
    const TToolTexts texts = Texts();

    // The mail and log answers come from the task just loaded, so this cannot move above LoadTask.
    // Both the mail mode and the log mode of the mail data must differ from Off.
    const bool tempCopy = TaskMailMode() != TMailMode::Off && TaskMailData().LogMode != TMailMode::Off;
    // A log that cannot be opened does not stop the run; the error is shown unless the run is
    // quiet.
    const int err = m_log->OpenLogFile(TaskLogMode(), LogFileNameOfTask(program(), TaskLogName(), TaskFile), tempCopy);
    if (err != 0 && !quiet)
        m_ui->ErrorBox(gtx("Error opening log file!") + QStringLiteral("\r\n") + SystemErrorText(quint32(err)));
    m_log->InitLog(texts.WindowTitle);

    QString message;
    try {
        // A damaged task never reaches Run; its message goes out through the error report further
        // down.
        if (TaskDamaged()) {
            m_resultCode = 6;
            message = SafeFormat(TaskFileConsts::rsDamagedTaskFile(), TaskFile);
            result.Result = TBuResult::Error;
        } else {
            result.Result = Run(interactive, quiet, Request.WaitTime, message);
        }
    } catch (const std::exception &e) {
        m_ui->CloseProgress();
        m_log->WriteToLog(1, QStringLiteral("  *** ") + gtx("Unexpected error") + QStringLiteral(" (")
                                 + QString::fromUtf8(e.what()) + u')');
        // The catch has already written its log line. The result OK keeps the report for runs that
        // could not start from adding a second one, while code 4 still tells the caller of the
        // failure.
        m_resultCode = 4;
        result.Result = TBuResult::OK;
    }
    if (quiet)
        m_ui->IconAnimate(m_letter, false);
    // the share the run connected goes with the run
    CancelNetworkConnections(m_netShares);

    if (result.Result == TBuResult::Error) {
        // A code that Run has set, such as 5 for a cancel, is kept; only an Error that left it at
        // 0 becomes 3.
        if (m_resultCode == 0)
            m_resultCode = 3;
        const TDateTime now = Now();
        const QString title = texts.TaskTitle + QStringLiteral(": ") + ExtractFileName(TaskFile);
        m_log->BeginLog(title, now);
        m_log->WriteToLog(1, QStringLiteral("  *** ") + message);
        m_log->InitMail(TaskMailMode(), texts.WindowTitle, title, now);
        m_log->SendMail(TaskMailData(), TaskMailMode(), now, now, TaskFile, texts.SubjectPrefix,
                        QStringLiteral("  *** ") + message, QStringLiteral("  ") + gtx("Status: ") + message, true,
                        interactive);
        if (interactive && !message.isEmpty())
            m_ui->ErrorBox(message);
    }
    // Comes after the error report, which still writes to the log and may change the code.
    m_log->CloseLogFile(m_resultCode);
    result.ExitCode = m_resultCode;
    return result;
}

const TProgramContext &TToolEngine::program() const { return m_program ? *m_program : NoProgramContext(); }

// m_log and m_ui point either to the caller's objects, which are not owned and must outlive their
// use, or to the engine's own. The own ones stay until the next run starts, so Log() and Ui() can
// still be used after a run.
void TToolEngine::useServices(const TToolRunOptions &Options)
{
    m_ownLog.reset();
    m_ownUi.reset();
    // Must be set before program() is called for the log name below.
    m_program = Options.Program;
    m_workTempDir = Options.Program ? Options.Program->WorkTempDir : QString();
    m_ftpLogName = FtpLogFileName(program());
    if (Options.Log)
        m_log = Options.Log;
    else {
        m_ownLog = std::make_unique<TToolServiceLog>(ProgramLog());
        m_log = m_ownLog.get();
    }
    if (Options.Ui)
        m_ui = Options.Ui;
    else {
        m_ownUi = std::make_unique<TToolUi>();
        m_ui = m_ownUi.get();
    }
}

// LoadTask is not called here, because the window has already filled the settings. TaskFile serves
// only for names and titles, and an empty one makes BeginRun use RunTitle.
TToolRunResult TToolEngine::RunInteractive(const QString &TaskFile, int WaitTime, const TToolRunOptions &Options)
{
    useServices(Options);
    m_taskFile = TaskFile;
    m_loadedTask = !TaskFile.isEmpty();
    m_action = 0;
    m_interaction = TInteraction::Prompt;
    m_resultCode = 0;
    TToolRunResult result;
    TKeepAwake awake;
    const TToolTexts texts = Texts();
    const bool tempCopy = TaskMailMode() != TMailMode::Off && TaskMailData().LogMode != TMailMode::Off;
    const int err = m_log->OpenLogFile(TaskLogMode(), LogFileNameOfTask(program(), TaskLogName(), TaskFile), tempCopy);
    if (err != 0)
        m_ui->ErrorBox(gtx("Error opening log file!") + QStringLiteral("\r\n") + SystemErrorText(quint32(err)));
    m_log->InitLog(texts.WindowTitle);
    QString message;
    try {
        result.Result = Run(true, false, WaitTime, message);
    } catch (const std::exception &e) {
        m_ui->CloseProgress();
        m_log->WriteToLog(1, QStringLiteral("  *** ") + gtx("Unexpected error") + QStringLiteral(" (")
                                 + QString::fromUtf8(e.what()) + u')');
        m_resultCode = 4;
        result.Result = TBuResult::OK;
    }
    // A run that could not start is the window's to show; a cancel by the user needs no box.
    if (result.Result == TBuResult::Error && !message.isEmpty() && m_resultCode != 5)
        m_ui->ErrorBox(message);
    m_log->CloseLogFile(m_resultCode);
    result.ExitCode = m_resultCode;
    return result;
}

// The caller keeps the returned start and hands it to FinishRun, which needs its time for the
// mail. For a loaded C:\Jobs\Docs.tsk the title is "Restore task: Docs.tsk".
TToolRunStart TToolEngine::BeginRun()
{
    const TToolTexts texts = Texts();
    TToolRunStart s;
    s.Start = Now();
    s.Title = m_loadedTask ? texts.TaskTitle + QStringLiteral(": ") + ExtractFileName(m_taskFile) : texts.RunTitle;
    m_log->BeginLog(s.Title, s.Start);
    m_log->InitMail(TaskMailMode(), texts.WindowTitle, s.Title, s.Start);
    return s;
}

bool TToolEngine::EndScan(bool Quiet)
{
    if (Quiet)
        return false;
    const bool cancelled = m_ui->ScanCancelled();
    m_ui->CloseScanStatus();
    if (cancelled)
        m_resultCode = 5;
    return cancelled;
}

// The mail is sent whether or not End.Closed is set; the flag governs only the closing lines.
// These are added to the mail before SendMail, which must stay last.
void TToolEngine::FinishRun(const TToolRunStart &Start, const TToolRunEnd &End, bool Interactive)
{
    if (End.Closed) {
        m_log->WriteErrorSummary();
        const QString end = QStringLiteral("  ==> ") + gtx("End") + QStringLiteral(": ") + DateTimeToStr(Now());
        m_log->AddToMail(end);
        m_log->WriteToLog(1, end);
        if (!End.StatusLine.isEmpty()) {
            if (End.StatusLineInMail)
                m_log->AddToMail(End.StatusLine);
            m_log->WriteToLog(1, End.StatusLine);
        }
        // Tested as a bit, so the other bits of the status code may hold an answer of their own.
        if (End.StatusCode & 0x100)
            m_log->FlushLogFile();
    }
    m_log->SendMail(TaskMailData(), TaskMailMode(), Start.Start, Now(), m_taskFile, Texts().SubjectPrefix, End.MailLine,
                    QStringLiteral("  ") + gtx("Status: ") + End.Status, End.ErrorFlag, Interactive);
}

// The client is put into the caller's Ftp, so that Body can reach it, and is freed once Body has
// returned. Body should return Error only for a cancel with code 5 or a failed connection: any
// other code is replaced by 3 and reported as a connection failure.
TBuResult TToolEngine::RunOverFtp(const TFtpParams &Params, bool Interactive, std::unique_ptr<TExtFtp> &Ftp,
                                  const std::function<TBuResult()> &Body, QString &Message)
{
    TBuResult r = TBuResult::Error;
    QString reason;
    if (toolftp::OpenConnection(program(), Params, *m_ui, Interactive, Ftp, m_workTempDir, m_ftpLogName, &reason))
        r = Body();
    Ftp.reset();
    if (r == TBuResult::Error) {
        if (m_resultCode == 5)
            Message = gtx("Canceled by user");
        else {
            m_resultCode = 3;
            // the reason (a refused certificate, a refused login) once, in the line that says so
            Message = gtx("Connection to FTP server failed") + QStringLiteral(": ") + GetFtpUrl(Params);
            if (!reason.isEmpty())
                Message += QStringLiteral(" (") + reason + QLatin1Char(')');
        }
    }
    return r;
}

#include "tools/ToolRun.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/LogNames.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "engine/LogService.h"
#include "tasks/TaskFileConsts.h"
#include "platform/WinExecState.h"

TKeepAwake::TKeepAwake()
{
    win::setThreadExecutionState(win::EsContinuous | win::EsSystemRequired | win::EsDisplayRequired);
}

TKeepAwake::~TKeepAwake()
{
    win::setThreadExecutionState(win::EsContinuous);
}

TToolEngine::TToolEngine(QChar Letter) : m_letter(Letter) {}

TToolEngine::~TToolEngine() = default;

int TToolEngine::StatusWait(bool Interactive, bool Quiet, int WaitTime)
{
    if (Quiet)
        return -WaitTime;
    return Interactive ? 0 : WaitTime;
}

TToolRunResult TToolEngine::RunTaskFile(const TRunRequest &Request, const TToolRunOptions &Options)
{
    const QString &TaskFile = Request.TaskFile;
    m_ownLog.reset();
    m_ownUi.reset();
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
    m_taskFile = TaskFile;
    m_action = Request.PendingAction;
    m_interaction = Request.Interaction;
    m_resultCode = 0;
    TToolRunResult result;
    if (!FileExists(TaskFile)) {
        result.ExitCode = m_resultCode = 1;
        return result;
    }
    const bool quiet = IsQuietMode(Request.Interaction);
    const bool interactive = Request.Interaction == iaPrompt;
    if (quiet)
        m_ui->IconAnimate(m_letter, true);
    TKeepAwake awake;
    LoadTask(TaskFile, Options.LogMode >= 0 ? Options.LogMode : DefaultLogMode());

    const bool tempCopy = TaskMailMode() != mmNone && TaskMailData().LogMode != mmNone;
    const int err = m_log->OpenLogFile(TaskLogMode(), LogFileNameOfTask(TaskLogName(), TaskFile), tempCopy);
    if (err != 0 && !quiet)
        m_ui->ErrorBox(gtx("Error opening log file!") + QStringLiteral("\r\n") + SystemErrorText(quint32(err)));
    m_log->InitLog(WindowTitle());

    QString message;
    try {
        if (TaskDamaged()) {
            m_resultCode = 6;
            message = SafeFormat(TaskFileConsts::rsDamagedTaskFile(), TaskFile);
            result.Result = brError;
        } else {
            result.Result = Run(interactive, quiet, Request.WaitTime, message);
        }
    } catch (const std::exception &e) {
        m_ui->CloseProgress();
        m_log->WriteToLog(1, QStringLiteral("  *** ") + gtx("Unexpected error") + QStringLiteral(" (")
                                 + QString::fromUtf8(e.what()) + u')');
        m_resultCode = 4;
        result.Result = brOK;
    }
    if (quiet)
        m_ui->IconAnimate(m_letter, false);

    if (result.Result == brError) {
        if (m_resultCode == 0)
            m_resultCode = 3;
        const TDateTime now = Now();
        const QString title = TaskTitle() + QStringLiteral(": ") + ExtractFileName(TaskFile);
        m_log->BeginLog(title, now);
        m_log->WriteToLog(1, QStringLiteral("  *** ") + message);
        m_log->InitMail(TaskMailMode(), WindowTitle(), title, now);
        m_log->SendMail(TaskMailData(), TaskMailMode(), now, now, TaskFile, SubjectPrefix(),
                        QStringLiteral("  *** ") + message, QStringLiteral("  ") + gtx("Status: ") + message, true,
                        interactive);
        if (interactive && !message.isEmpty())
            m_ui->ErrorBox(message);
    }
    m_log->CloseLogFile(m_resultCode);
    result.ExitCode = m_resultCode;
    return result;
}

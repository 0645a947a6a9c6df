// The programs a backup run starts before and after the backup, and its mail report.
#include "BackupRun.h"

#include "foundation/ProcessUtils.h"

#include "EngineConsts.h"
#include "ExternalProgs.h"

#include "foundation/ExtSysUtils.h"

using namespace EngineConsts;

namespace {

// Commands count as hidden only when CmdEnc is exactly 1. ZipName is a parameter because the two
// callers differ: runProgram passes the current archive's name, programMailLine an empty one.
TExtProgContext programContext(TLogService &Log, TBackupHost &Host, const TProgramContext &Program,
                               const TTaskFile &Task, const QString &BaseDest, const QString &ZipName)
{
    TExtProgContext c{Log, Host, Program};
    c.TaskName = Task.ActTaskName;
    c.BaseDest = BaseDest;
    c.ZipName = ZipName;
    c.HiddenCommands = Task.Settings.CmdEnc == 1;
    c.Counter = Task.Settings.BackupCount;
    return c;
}

} // namespace

// The prompt's text and the program's start use the same context, so both see the same archive
// name. That name is empty while there is no destination object, which lets a program run at that
// stage too. The mail line follows once the result is known.
TExtProgResult TBackupRun::runProgram(const TExternalProg &Prog, const QString &Title, int Status)
{
    const QString zipName = m_dest ? m_dest->ArchiveName() : QString();
    TExtProgContext c = programContext(m_log, m_host, m_ctx.Program, m_ctx.Task, BaseDest, zipName);
    // The program in the progress window; its button stops a wait without time-out.
    m_display.SetDestination(BaseDest);
    // For the displayed text every negative status becomes -1; RunExternalProgram below still gets
    // Status unchanged.
    m_display.UpdateProgramPrompt(Title, ProgramCommandText(Prog.Command, Status < 0 ? -1 : Status, c));
    m_display.SetLockStatus(2);
    const TExtProgResult r = RunExternalProgram(Prog, m_interaction, Status, c);
    programMailLine(r, Prog);
    return r;
}

void TBackupRun::StopWaiting()
{
    CancelExecution();
}

// The command text is built anew with status -1 and no archive name, so it can differ from the one
// shown in the progress window. Result kinds without a case add no line to the mail.
void TBackupRun::programMailLine(const TExtProgResult &Result, const TExternalProg &Prog)
{
    TExtProgContext c = programContext(m_log, m_host, m_ctx.Program, m_ctx.Task, BaseDest, QString());
    const QString cmd = ProgramCommandText(Prog.Command, -1, c);
    const QString head = QStringLiteral("  ### ");
    switch (Result.Kind) {
    case epSuccess: mail(head + SafeFormat(rsExtProgSuccess(), cmd)); break;
    case epNotRunOk: mail(head + SafeFormat(rsExtProgError(), QStringLiteral(" "), cmd)); break;
    case epBadLevel:
        // The value is converted to unsigned for the text, so a program that ends with -1 is
        // reported as 4294967295.
        mail(head + SafeFormat(rsExtProgError(), QStringLiteral(" "), cmd) + QStringLiteral(" (")
             + SafeFormat(rsExtProgLevel(), unsigned(Result.Value)) + QLatin1Char(')'));
        break;
    case epNotFound: mail(head + SafeFormat(rsExtProgNotFound(), QStringLiteral(" "), cmd)); break;
    default: break;
    }
}

void TBackupRun::sendMail(bool HasErrors, const QString &Status, const QString &Summary, const QString &TaskName,
                          TDateTime EndTime)
{
    TMailRequest r;
    r.Mode = S.MailMode;
    r.Data = S.MailData;
    r.StartTime = StartTime;
    r.EndTime = EndTime;
    r.TaskName = TaskName;
    r.Title = gtx("Backup on ");
    r.Summary = Summary;
    r.Status = Status;
    r.HasErrors = HasErrors;
    r.Interaction = m_interaction;
    // A std::exception from sending ends here as a line in the log, so a mail that fails does not
    // break off the run that reports by it.
    try {
        m_host.SendMail(r, m_log);
    } catch (const std::exception &e) {
        m_log.WriteToLog(QStringLiteral("  *** ") + gtx("Sending mail") + QStringLiteral(" (")
                         + QString::fromUtf8(e.what()) + QLatin1Char(')'));
    }
}

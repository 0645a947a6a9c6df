/*
 * Answers for a backup run with nobody at the screen: the exit code is only stored, the final
 * status becomes a result code without a window, and the mail calls are passed on to
 * ProgramMailReport().
 */
#include "BackupHost.h"

#include "foundation/WinApiUtils.h"

void TBackupHost::SetExitCode(int Code, int AutoIndex)
{
    (void)AutoIndex;
    m_exitCode = Code;
}

int TBackupHost::ExitCode() const
{
    return m_exitCode;
}

int TBackupHost::ShowFinalStatus(TResultStatus Kind, const QString &Title, const QString &Text1, const QString &Text2,
                                 int Colour, int Timeout)
{
    (void)Title, (void)Text1, (void)Text2, (void)Colour, (void)Timeout;
    // Tested before the end action, so a cancelled run returns prcCancel whatever BuAction holds.
    if (Kind == TResultStatus::Cancel)
        return prcCancel;
    return ActionResultCode(BuAction);
}

int TBackupHost::TerminateProgress()
{
    return ActionResultCode(BuAction);
}

void TBackupHost::WriteEvent(const QString &Text, quint32 EventId)
{
    if (UseEventLog)
        WriteEventLog(QStringLiteral("Orvane"), 1, 1, QStringList{Text}, EventId);
}

void TBackupHost::InitMail(int MailMode, const QString &Kind, const QString &Title, TDateTime Start)
{
    ProgramMailReport().InitMail(TMailMode(MailMode), Kind, Start, Title);
}

void TBackupHost::AddToMail(const QString &Line)
{
    ProgramMailReport().AddToMail(Line);
}

void TBackupHost::SendMail(const TMailRequest &Request, TLogService &Log)
{
    ProgramMailReport().SendMail(Request, Log);
}

TBackupHost &UnattendedBackupHost()
{
    // Created on the first call and shared by all callers, so its exit code and BuAction last
    // until they are set again.
    static TBackupHost host;
    return host;
}

// What a backup run needs of the program around it: the exit code, the notification icon,
// questions to the user, the final status window, the mail report and the programs before and
// after a run. What the run is asked to do (the automatic backup, who started the program) comes
// with its request, not from here. Every default is the unattended form: it never asks (a
// question counts as Cancel), shows nothing and keeps its exit code to itself.
#pragma once

#include "MailReport.h"

#include "foundation/AutoTask.h"
#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "tasks/ExternalProg.h"
#include "tasks/TimePeriod.h"
#include "foundation/ProgressModel.h"

#include <QString>

class TLogService;

class TBackupHost
{
public:
    virtual ~TBackupHost() = default;

    // ---- run control ----
    virtual void SetExitCode(int Code, int AutoIndex);
    virtual int ExitCode() const;
    virtual void StartIconAnimate(const QString &Letter) { (void)Letter; }
    virtual void StopIconAnimate(bool Restore) { (void)Restore; }
    // The automatic backup with the highest number among those that start at log-on.
    virtual int LastLogonAutoTask() const { return 0; }
    virtual bool DownTask() const { return false; }

    // ---- questions (unattended: Cancel) ----
    // The encryption password of a run; false when cancelled.
    virtual bool AskEncryptionPassword(const QString &Title, const QString &Text, int MinLength, QString &Password)
    {
        (void)Title, (void)Text, (void)MinLength, (void)Password;
        return false;
    }
    virtual bool Confirm(const QString &Text) { (void)Text; return false; }
    // The destination volume is full: true when a new medium was inserted and the run goes on
    // (Yes), false for Cancel.
    virtual bool AskNewMedium(const QString &Text) { return Confirm(Text); }
    // A folder picked by the user, starting at StartDir; false when cancelled.
    virtual bool SelectFolder(const QString &Title, const QString &StartDir, QString &Folder)
    {
        (void)Title, (void)StartDir, (void)Folder;
        return false;
    }
    virtual bool AskRetry(const QString &Text) { (void)Text; return false; }
    // The time slot of a run whose command line asks for it (the time-slot dialog); false when
    // cancelled.
    virtual bool SelectTimeSlot(TTimePeriod &Period) { (void)Period; return false; }
    // 0 Skip, 1 Retry, -1 closed.
    virtual int AskVolume(const QString &Title, const QString &Text) { (void)Title, (void)Text; return -1; }
    virtual bool AskNetworkPassword(const QString &Text, QString &Password) { (void)Text, (void)Password; return false; }
    virtual void ErrorBox(const QString &Text, int TimeoutSeconds) { (void)Text, (void)TimeoutSeconds; }
    virtual void InfoBox(const QString &Text) { (void)Text; }

    // ---- final status ----
    // Shows the outcome of a run; the result code of the window (1 none, 7 cancel, 9..12 end
    // actions, 13 repeat, + 256 for "Log"). Unattended: the code of the chosen end action.
    virtual int ShowFinalStatus(TResultStatus Kind, const QString &Title, const QString &Text1, const QString &Text2,
                                int Colour, int Timeout);
    // Ends the progress window without the end screen.
    virtual int TerminateProgress();
    virtual void ShowLog(const QString &FileName) { (void)FileName; }
    // End action chosen for the run: 0 none, 1 shut down, 2 log off, 3 standby, 4 hibernate.
    int BuAction = 0;

    // ---- mail report ----
    // The defaults collect the body in the program's mail report and send it from there.
    virtual void InitMail(int MailMode, const QString &Kind, const QString &Title, TDateTime Start);
    virtual void AddToMail(const QString &Line);
    virtual void SendMail(const TMailRequest &Request, TLogService &Log);

    // ---- programs before and after ----
    // The password a program's command line asks for ("%password%"); false when cancelled.
    virtual bool AskProgramPassword(const QString &Title, const QString &Text, QString &Password)
    {
        (void)Title, (void)Text, (void)Password;
        return false;
    }

    // ---- event log ----
    // Writes the event when UseEventLog.
    virtual void WriteEvent(const QString &Text, quint32 EventId);
    // The program's event source is registered (its owner sets it from the program's context).
    bool UseEventLog = false;

private:
    int m_exitCode = 0; // the result code of a host that reports to no controller
};

// The unattended host.
TBackupHost &UnattendedBackupHost();

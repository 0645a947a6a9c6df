/*
 * Links the restore, verify and clean-up windows to their opener. Each Show function fetches its
 * window, applies the hooks and the program, and then shows it modally or hands it the task file.
 * The hooks are written into the form at every opening, so a window that is used again works with
 * its latest opener.
 */
#include "tools/ui/ToolWindows.h"

#include "tools/ui/CleanupDlg.h"
#include "tools/ui/RestoreDlg.h"
#include "tools/ui/VerifyDlg.h"

#include "foundation/GetText.h"
#include "foundation/ProgramContext.h"
#include "tasks/FtpSettings.h"
#include "tasks/ui/FtpDlg.h"
#include "tasks/ui/MailDlg.h"
#include "transfer/zMailer.h"
#include "ui/InputStringDlg.h"
#include "ui/WinUtils.h"

void TToolWindowHooks::Apply(TToolForm &Form) const
{
    // Copied even when empty, so that no hook of an earlier opener stays behind.
    Form.ShowLog = ShowLog;
    Form.ShowVersionInfo = ShowVersionInfo;
    Form.Ui.Animate = IconAnimate;
    // Without dialogs of its own the window uses those of the task window.
    TToolForm *form = &Form;
    if (EditFtpSettings)
        Form.EditFtpSettings = EditFtpSettings;
    else
        Form.EditFtpSettings = [form](TFtpParams &Params) {
            // The leading :: picks the global function, not the form's member of the same name.
            // The program is asked for at the call, so a later SetProgram() counts.
            return ::EditFtpSettings(form->program(), form, Params, true, 0);
        };
    if (EditMailSettings)
        Form.EditMailSettings = EditMailSettings;
    else
        Form.EditMailSettings = [form](TMailData &Data, TMailMode &Mode, const QString &Caption) {
            // the test mail goes out as the run's report would: with the program's certificates
            TCertInfos certs;
            InitCertInfos(form->program(), certs);
            TzMailer mailer(certs.CertDir, certs.RootCertFile, certs.CertFile, certs.KeyFile,
                            QString::fromUtf8(certs.Password));
            return ::EditMailSettings(form->program(), form, mailer, Caption, Data, Mode);
        };
    // A form that is neither a verify nor a clean-up window counts as a restore window.
    const QChar kind = dynamic_cast<TVerifyDialog *>(&Form)    ? u'V'
                       : dynamic_cast<TCleanUpDialog *>(&Form) ? u'C'
                                                                : u'R';
    if (ScheduleTask) {
        // The lambda keeps its own copy and so does not depend on the life of this hooks object.
        // Without a hook the member becomes null, since a lambda around an empty function would
        // look set and throw when called.
        const auto schedule = ScheduleTask;
        Form.ScheduleTask = [schedule, kind](const QString &TaskFile) { schedule(kind, TaskFile); };
    } else
        Form.ScheduleTask = nullptr;
}

void TToolWindowHooks::Apply(TToolForm &Form, const TProgramContext &Program) const
{
    // The program comes before Init(), because reading a window's section needs it:
    // TVerifyDialog::readConfig() takes the password key from there.
    Apply(Form);
    Form.SetProgram(&Program);
    Form.Init(Program.IniName);
}

void ShowRestoreWindow(const TToolWindowHooks &Hooks, const TProgramContext &Program, const QString &TaskFile,
                       QString &Name)
{
    TRestoreDialog *w = RestoreWindow();
    Hooks.Apply(*w, Program);
    if (TaskFile.isEmpty()) {
        w->ShowModal();
        Name = w->TaskFile;
    } else
        w->RestoreTask(TaskFile, Name);
}

void ShowVerifyWindow(const TToolWindowHooks &Hooks, const TProgramContext &Program, const QString &TaskFile,
                      QString &Name)
{
    TVerifyDialog *w = VerifyWindow();
    Hooks.Apply(*w, Program);
    if (TaskFile.isEmpty()) {
        w->ShowModal();
        Name = w->TaskFile;
    } else
        w->VerifyTask(TaskFile, Name);
}

void ShowCleanupWindow(const TToolWindowHooks &Hooks, const TProgramContext &Program, const QString &TaskFile,
                       QString &Name)
{
    TCleanUpDialog *w = CleanupWindow();
    Hooks.Apply(*w, Program);
    if (TaskFile.isEmpty()) {
        w->ShowModal();
        Name = w->TaskFile;
    } else
        w->CleanupTask(TaskFile, Name);
}

void SaveToolWindowSettings()
{
    SaveRestoreSettings();
    SaveVerifySettings();
    SaveCleanupSettings();
}

void FreeToolWindows()
{
    FreeRestoreWindow();
    FreeVerifyWindow();
    FreeCleanupWindow();
}

bool ShowDriveIdDialog(QString &DriveId)
{
    QString id = DriveId;
    // Added before the question, so the user sees the placeholder in place: "Disk" is offered as
    // "Disk?".
    if (!id.contains(u'?'))
        id += u'?';
    if (!InputStringAt(CenterScreenPos, gtx("Drive identifier"), gtx("Use ? as placeholder for drive letter"), id))
        return false;
    // The user may have deleted the "?", so it is checked again, after trimming: "Disk " becomes
    // "Disk?" and an empty input "?". A cancelled dialog leaves DriveId unchanged.
    id = id.trimmed();
    if (!id.contains(u'?'))
        id += u'?';
    DriveId = id;
    return true;
}

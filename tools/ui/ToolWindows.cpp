#include "tools/ui/ToolWindows.h"

#include "tools/ui/CleanupDlg.h"
#include "tools/ui/RestoreDlg.h"
#include "tools/ui/VerifyDlg.h"

#include "foundation/GetText.h"
#include "ui/InputStringDlg.h"
#include "ui/WinUtils.h"

TToolWindowHooks &ToolWindowHooks()
{
    static TToolWindowHooks hooks;
    return hooks;
}

void TToolWindowHooks::Apply(TToolForm &Form) const
{
    Form.ShowLog = ShowLog;
    Form.Ui.Animate = IconAnimate;
    Form.Program = Program;
    Form.Ui.Program = Program;
    Form.RunOptions.Program = Program;
    Form.EditFtpSettings = EditFtpSettings;
    const QChar kind = dynamic_cast<TVerifyDialog *>(&Form)    ? u'V'
                       : dynamic_cast<TCleanUpDialog *>(&Form) ? u'C'
                                                                : u'R';
    if (ScheduleTask) {
        const auto schedule = ScheduleTask;
        Form.ScheduleTask = [schedule, kind](const QString &TaskFile) { schedule(kind, TaskFile); };
    } else
        Form.ScheduleTask = nullptr;
}

void ShowRestoreWindow(const QString &TaskFile, QString &Name)
{
    TRestoreDialog *w = RestoreWindow();
    ToolWindowHooks().Apply(*w);
    if (TaskFile.isEmpty()) {
        w->ShowModal();
        Name = w->TaskFile;
    } else
        w->RestoreTask(TaskFile, Name);
}

void ShowVerifyWindow(const QString &TaskFile, QString &Name)
{
    TVerifyDialog *w = VerifyWindow();
    ToolWindowHooks().Apply(*w);
    if (TaskFile.isEmpty()) {
        w->ShowModal();
        Name = w->TaskFile;
    } else
        w->VerifyTask(TaskFile, Name);
}

void ShowCleanupWindow(const QString &TaskFile, QString &Name)
{
    TCleanUpDialog *w = CleanupWindow();
    ToolWindowHooks().Apply(*w);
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
    if (!id.contains(u'?'))
        id += u'?';
    if (!InputStringAt(CenterScreenPos, gtx("Drive identifier"), gtx("Use ? as placeholder for drive letter"), id))
        return false;
    id = id.trimmed();
    if (!id.contains(u'?'))
        id += u'?';
    DriveId = id;
    return true;
}

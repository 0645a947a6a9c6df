/*
 * Keeps one task service connection for the whole run and drives the wizard that makes a new
 * scheduled task with it. NewScheduledTask fetches the connection first, shows the error text for
 * the status when there is none, and otherwise hands it to the shared wizard before executing it.
 */
#include "TaskSchedCmds.h"

#include "TaskSchedDlg.h"

#include "foundation/StringUtils.h"
#include "foundation/WinTask.h"
#include "ui/ShowMessageDlg.h"

#include <memory>

TWinTaskScheduler *ProgramTaskScheduler(quint32 *status)
{
    static std::unique_ptr<TWinTaskScheduler> scheduler;
    static bool opened = false;
    static quint32 result = 0;
    if (!opened) {
        // Set before the attempt, so a failure is remembered too: later calls return null with the
        // same status and do not try again.
        opened = true;
        try {
            result = OpenTaskScheduler(scheduler);
        } catch (const EOleSysError &e) {
            result = e.ErrorCode();
            scheduler.reset();
        }
        // Failure codes have the top bit set and turn negative as qint32, as 0x80070005 does;
        // success codes other than 0 keep the connection.
        if (qint32(result) < 0)
            scheduler.reset();
    }
    if (status)
        *status = result;
    return scheduler.get();
}

QString TaskFileList(const QStringList &files)
{
    QStringList items;
    for (const QString &f : files)
        items << QuoteIfContains(f, QStringLiteral(" ,"));
    return items.join(QLatin1Char(','));
}

int NewScheduledTask(const QString &taskFolder, const QStringList &files)
{
    quint32 status = 0;
    TWinTaskScheduler *scheduler = ProgramTaskScheduler(&status);
    if (!scheduler) {
        QString text;
        GetTaskSchedulerErrorText(status, text);
        ErrorDialog(text);
        return 2;
    }
    TTaskScheduleDialog *wizard = TaskScheduleDialog();
    wizard->InitTaskScheduler(scheduler);
    int taskNr = 0, trgNr = 0, result;
    do
        result = wizard->Execute(-1, TOrvAction::Backup, taskFolder, TaskFileList(files), QString(), taskNr, trgNr, false);
    while (result == 4);
    return result;
}

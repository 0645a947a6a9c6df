/*
 * Adds the schedule and shortcut buttons to the task window and handles their clicks. The handlers
 * do no scheduling themselves: they check the task, then call a function from MainWindowLinks, and
 * do nothing when the link they need is not set. The two schedule handlers first pass through
 * TaskSavedForSchedule, which may ask the user to save. For several tasks, the chosen files are
 * turned into texts by SeveralTasksShortcutTexts before the link is called.
 */
#include "ScheduleButtons.h"

#include "platform/WinProcess.h"
#include "foundation/ProgramContext.h"
#include "BackupForm.h"

#include "foundation/ProgramSettings.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "platform/WinPath.h"
#include "ui/Anchors.h"
#include "ui/SelectDlg.h"
#include "ui/WinUtils.h"

#include <QFileDialog>

// A replaceable function object, so the dialog can be swapped without touching the click handler.
// The folder is converted to a host path for the dialog and the chosen files back to the program's
// own form. A cancelled dialog gives an empty list.
std::function<QStringList(const QString &, const QString &)> ChooseShortcutTasks =
    [](const QString &title, const QString &folder) {
        const QStringList hosts = QFileDialog::getOpenFileNames(
            nullptr, title, win::toHostPath(folder),
            gtx("Backup tasks") + QStringLiteral(" (*.buj);;") + gtx("all") + QStringLiteral(" (*.*)"));
        QStringList files;
        for (const QString &h : hosts)
            files << win::fromHostPath(h);
        return files;
    };

namespace {

TButton *headerButton(QWidget *parent, const char *name, const QString &caption, const QString &hint, int x, int w)
{
    auto *b = new TButton(parent, caption);
    b->setObjectName(QLatin1String(name));
    SetHint(b, hint);
    SetBounds(b, x, 6, w, 26);
    // Anchored to the right, so the buttons keep their distance from the right edge when the
    // window is widened.
    SetAnchors(b, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    return b;
}

} // namespace

void AddScheduleButtons(TBackupForm &form)
{
    QWidget *top = form.paTop;
    // The positions leave gaps of 4: 420 + 120 ends at 540 and the next button starts at 544,
    // which ends at 664 before the one at 668. A changed width or a longer caption means moving
    // the neighbours too.
    TButton *auto_ = headerButton(top, "sbAuto", gtx("Time schedule"), gtx("Configure backup time schedules"), 420, 120);
    TButton *sched = headerButton(top, "sbScheduler", gtx("Task Scheduler"), gtx("Add task to Windows Task Scheduler"),
                                  544, 120);
    TButton *shortcut = headerButton(top, "bbShortcut", gtx("Shortcut"), gtx("Create desktop shortcut for current task"),
                                     668, 118);
    QObject::connect(shortcut, &QPushButton::clicked, &form, [&form] { ThisTaskShortcutClick(form); });
    // the main menu's desktop shortcuts: of this task or of several
    auto *menu = new QMenu(gtx("Create Desktop shortcut ..."), form.pmMain);
    menu->setObjectName(QStringLiteral("pmiCreateShortcut"));
    // Both inserts go directly before the help entry, so the order becomes submenu, separator,
    // help. The help entry must already be in the menu.
    form.pmMain->insertMenu(form.itmHelpOverview, menu);
    form.pmMain->insertSeparator(form.itmHelpOverview);
    QAction *thisTask = menu->addAction(gtx("for current task ..."));
    thisTask->setObjectName(QStringLiteral("itmThisTask"));
    // The menu entry and the header button share one handler, so both behave alike.
    QObject::connect(thisTask, &QAction::triggered, &form, [&form] { ThisTaskShortcutClick(form); });
    QAction *several = menu->addAction(gtx("for several tasks ..."));
    several->setObjectName(QStringLiteral("itmSeveralTasks"));
    QObject::connect(several, &QAction::triggered, &form, [&form] { SeveralTasksShortcutClick(form); });
    QObject::connect(auto_, &QPushButton::clicked, &form, [&form, auto_] { TimeScheduleClick(form, auto_); });
    QObject::connect(sched, &QPushButton::clicked, &form, [&form] { TaskSchedulerClick(form); });
    // the task name keeps the room left of the buttons
    SetBounds(form.laTaskName, 10, 8, 400, 22);
    // The label ends at 410, 10 short of the first button. Anchored on both sides, it stretches
    // with the window while the buttons move along with the right edge.
    SetAnchors(form.laTaskName, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
}

bool TaskSavedForSchedule(TBackupForm &form)
{
    // A saved task passes without a question, and a changed one passes if the save query returns
    // qsContinue. Any other status refuses.
    const TEditStatus status = form.Editor.EditStatus();
    if (status == TEditStatus::Saved)
        return true;
    return status == TEditStatus::Changed && form.QuerySaveChanges() == qsContinue;
}

void TimeScheduleClick(TBackupForm &form, TButton *button)
{
    const TMainWindowLinks &links = MainWindowLinks();
    // The link is tested first, so the user is not asked to save for an action that cannot follow.
    if (!links.AddSchedule || !TaskSavedForSchedule(form))
        return;
    // Read after the save check, so it is the name the task has once saving is done.
    const QString task = form.Editor.Task.ActTaskName;
    const QList<int> numbers = links.AutoTasksOf ? links.AutoTasksOf(task) : QList<int>();
    bool chosen = false;
    if (!numbers.isEmpty()) {
        const int r = ShowSelectDialogAt(ControlBottomLeftXY(button, button->width(), 0),
                                         gtx("Backup task") + QStringLiteral(": ") + ExtractFileName(task),
                                         gtx("This task has already a time schedule!\r\nAdd new or edit existing time schedule?"),
                                         TMsgDlgType::Confirmation, {}, TButtonArray{gtx("Add"), gtx("Edit")});
        // A negative result means the question was closed without a choice; the task window stays
        // open.
        if (r < 0)
            return;
        // The low byte holds the button's position in the array: 0 is "Add", 1 is "Edit".
        if ((r & 255) == 1) {
            if (links.ShowAutoBackups)
                links.ShowAutoBackups(numbers.first() - 1);
            form.SetModalResult(mrOk);
            return;
        }
        // Tells AddSchedule that the user has already picked "Add" in the question above; it stays
        // false for a task without a schedule.
        chosen = true;
    }
    // The task window closes only when AddSchedule reports success, so an abandoned schedule
    // leaves the user in the task.
    if (links.AddSchedule(ControlBottomLeftXY(button, button->width(), 0), task, chosen))
        form.SetModalResult(mrOk);
}

void TaskSchedulerClick(TBackupForm &form)
{
    const TMainWindowLinks &links = MainWindowLinks();
    // The order of the tests matters here as well: without the link no save question appears. The
    // task window stays open afterwards.
    if (links.NewScheduledTask && TaskSavedForSchedule(form))
        links.NewScheduledTask(form.Editor.Task.ActTaskName);
}

void ThisTaskShortcutClick(TBackupForm &form)
{
    const TMainWindowLinks &links = MainWindowLinks();
    if (links.CreateShortcut && !form.Editor.Task.ActTaskName.isEmpty())
        links.CreateShortcut(form.Editor.Task.ActTaskName);
}

void SeveralTasksShortcutTexts(const QStringList &files, QString &name, QString &description, QString &tasks)
{
    QStringList quoted, names;
    for (const QString &f : files) {
        // Paths are quoted even without spaces, so the joined text can be split again. For
        // C:\T\A.buj and C:\T\B.buj, tasks becomes "C:\T\A.buj" "C:\T\B.buj", the name Orv-Bu-A
        // and the description Backup: A, B. A path that itself contains a quote goes through
        // win::QuoteArgument instead.
        quoted << (f.contains(QLatin1Char('"')) ? win::QuoteArgument(f) : QLatin1Char('"') + f + QLatin1Char('"'));
        names << DelExt(ExtractFileName(f));
    }
    tasks = quoted.join(QLatin1Char(' '));
    // An empty list leaves just the prefix; the click handler returns before that can happen.
    name = QStringLiteral("Orv-Bu-") + (names.isEmpty() ? QString() : names.first());
    description = QStringLiteral("Backup: ") + names.join(QStringLiteral(", "));
}

void SeveralTasksShortcutClick(TBackupForm &form)
{
    (void)form;
    const TMainWindowLinks &links = MainWindowLinks();
    if (!links.CreateMultiShortcut)
        return;
    const QStringList files = ChooseShortcutTasks(gtx("Select one or more backup tasks for desktop shortcut"), form.Program.TaskFolder);
    if (files.isEmpty())
        return;
    QString name, description, tasks;
    SeveralTasksShortcutTexts(files, name, description, tasks);
    links.CreateMultiShortcut(name, description, tasks);
}

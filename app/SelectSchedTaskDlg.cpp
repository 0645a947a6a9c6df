/*
 * Shows the tasks of the scheduler's folder that match a filter, lets the user act on the selected
 * one and returns its folder index and a trigger index. FillTaskList builds the rows and records
 * the status of each folder task in LastStatus; UpdateTick compares against that record once a
 * second and refills on a difference. A row change leads to showSelected, which sets
 * SelectedTaskIndex, the index that the enable, run and delete handlers work on. Those handlers
 * refill the list after acting, so the controls follow the scheduler's state and not the click.
 * Execute must set the scheduler and filter before the list is filled.
 */
#include "SelectSchedTaskDlg.h"

#include "SchedTaskList.h"

#include "foundation/GetText.h"
#include "foundation/WinTask.h"
#include "ui/Anchors.h"
#include "ui/OrvFormUtils.h"
#include "ui/ShowMessageDlg.h"
#include "ui/Timer.h"
#include "ui/WinUtils.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QTreeWidget>

namespace {

QLabel *label(QWidget *parent, const QString &text, int x, int y, int w)
{
    auto *l = new QLabel(text, parent);
    SetBounds(l, x, y, w, 22);
    return l;
}

QLineEdit *field(QWidget *parent, const QString &name, int x, int y, int w)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    SetBounds(e, x, y, w, 24);
    return e;
}

TButton *button(QWidget *parent, const QString &name, const QString &text, int x, int y, int w)
{
    auto *b = new TButton(parent, text);
    b->setObjectName(name);
    SetBounds(b, x, y, w, 28);
    return b;
}

// Column 0 keeps the task's folder index under this role, column 1 its last result.
constexpr int DataRole = Qt::UserRole;

} // namespace

TSelectSchedTaskDialog::TSelectSchedTaskDialog()
{
    setObjectName(QStringLiteral("SelectSchedTaskDialog"));
    SetClientSize(720, 560);
    lvTasks = new QTreeWidget(this);
    lvTasks->setObjectName(QStringLiteral("lvTasks"));
    lvTasks->setRootIsDecorated(false);
    lvTasks->setHeaderLabels({gtx("Name"), gtx("Status"), gtx("Last run time"), gtx("Next run time")});
    lvTasks->setSelectionMode(QAbstractItemView::SingleSelection);
    SetBounds(lvTasks, 8, 8, 704, 180);
    SetAnchors(lvTasks, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    // Clearing and refilling the list also changes the current item; m_filling keeps showSelected
    // from running on a half-built list.
    connect(lvTasks, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_filling)
            showSelected();
    });
    // A double click ends the dialog just as btnEdit does, so CloseQuery checks it in the same
    // way.
    connect(lvTasks, &QTreeWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });

    gbDetails = new QGroupBox(this);
    gbDetails->setObjectName(QStringLiteral("gbDetails"));
    SetBounds(gbDetails, 8, 196, 704, 316);
    SetAnchors(gbDetails, akAll);
    QWidget *g = gbDetails;
    const int lx = 10, fx = 190, fw = 500;
    label(g, gtx("Enabled:"), lx, 24, 170);
    tsEnabled = new QCheckBox(g);
    tsEnabled->setObjectName(QStringLiteral("tsEnabled"));
    SetBounds(tsEnabled, fx, 24, 120, 22);
    // Bound to clicked, not toggled: updateRunButton sets the check mark from code, and that must
    // not enable or disable the task.
    connect(tsEnabled, &QCheckBox::clicked, this, [this](bool on) { enabledClicked(on); });
    btnRun = button(g, QStringLiteral("btnRun"), QString(), fx + fw - 40, 20, 40);
    connect(btnRun, &QPushButton::clicked, this, [this] { runClicked(); });
    const QString captions[] = {gtx("User account:"), gtx("Description:"), gtx("Creator:"), gtx("Created:"),
                                gtx("Application:"), gtx("Command line parameters:"), gtx("Start in (optional):")};
    // Addresses of the members, so the loop can store each new field in its member. Captions,
    // fields and names must keep the same order.
    QLineEdit **fields[] = {&edUser, &edDescription, &edCreator, &edCreated, &edApplication, &edParameters, &edWorkDir};
    const char *names[] = {"edUser", "edDescription", "edCreator", "edCreated", "edApplication", "edParameters",
                           "edWorkDir"};
    // Rows are 28 pixels apart: the last field (i = 6) starts at 53 + 168 = 221 and ends at 245,
    // just above the trigger list at 250.
    for (int i = 0; i < 7; ++i) {
        label(g, captions[i], lx, 54 + i * 28, 176);
        *fields[i] = field(g, QLatin1String(names[i]), fx, 53 + i * 28, fw);
        SetAnchors(*fields[i], TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    }
    label(g, gtx("Time schedule:"), lx, 250, 176);
    lbTriggers = new QListWidget(g);
    lbTriggers->setObjectName(QStringLiteral("lbTriggers"));
    SetBounds(lbTriggers, fx, 250, fw, 56);
    SetAnchors(lbTriggers, akAll);

    btnDelete = button(this, QStringLiteral("btnDelete"), gtx("Delete task"), 8, 522, 150);
    SetAnchors(btnDelete, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom);
    connect(btnDelete, &QPushButton::clicked, this, [this] { deleteClicked(); });
    btnEdit = button(this, QStringLiteral("btnEdit"), gtx("Edit task"), 446, 522, 150);
    btnEdit->SetModalResult(mrOk);
    btnEdit->SetDefault(true);
    btnClose = button(this, QStringLiteral("btnClose"), gtx("Close"), 602, 522, 110);
    btnClose->SetModalResult(mrCancel);
    btnClose->SetCancel(true);
    for (TButton *b : {btnEdit, btnClose})
        SetAnchors(b, TAnchors(TAnchorKind::akRight) | TAnchorKind::akBottom);

    tmUpdate = new TTimer(this, 1000);
    // Stays off until Execute has filled the list.
    tmUpdate->SetEnabled(false);
    tmUpdate->SetOnTimer([this] { UpdateTick(); });
}

int TSelectSchedTaskDialog::Execute(const QString &title, TWinTaskScheduler *scheduler, int &triggerIndex,
                                    int &taskIndex, const QString &filter)
{
    SetPosition(TPosition::poScreenCenter);
    setWindowTitle(gtx("Select Scheduled Task") + QStringLiteral(" (") + title + QLatin1Char(')'));
    FWinTask = scheduler;
    FFilter = filter;
    // Reset before filling, because showSelected sets the index anew and the result depends on
    // both values.
    SelectedTaskIndex = -1;
    Changed = false;
    // A null scheduler counts as an empty list. On this early return neither taskIndex nor
    // triggerIndex is written.
    if (!FWinTask || FillTaskList(true) == 0)
        return 7;
    lvTasks->setCurrentItem(lvTasks->topLevelItem(0));
    showSelected();
    // The timer runs only while the dialog is shown.
    tmUpdate->SetEnabled(true);
    int result = ShowModal();
    tmUpdate->SetEnabled(false);
    taskIndex = SelectedTaskIndex;
    if (result == mrOk) {
        // triggerIndex is written after OK only. A list without a highlighted row gives currentRow
        // -1, which becomes 0, the first trigger.
        if (lbTriggers->count() == 0)
            triggerIndex = -1;
        else
            triggerIndex = qMax(0, lbTriggers->currentRow());
    }
    // Overrides the button pressed: after a deletion even "Edit task" returns 6, so the caller
    // cannot take it for a plain choice.
    if (SelectedTaskIndex < 0 || Changed)
        result = 6;
    return result;
}

int TSelectSchedTaskDialog::FillTaskList(bool refresh)
{
    TWinTaskFolder *folder = FWinTask ? FWinTask->TaskFolder() : nullptr;
    // The row number is remembered before clear() removes the items; it restores the position in
    // the list, not a particular task.
    int line = lvTasks->currentItem() ? lvTasks->indexOfTopLevelItem(lvTasks->currentItem()) : -1;
    m_filling = true;
    lvTasks->clear();
    if (refresh) {
        if (folder)
            folder->Refresh();
        // A refreshed folder may hold other tasks, so the selection starts again at the first row.
        line = -1;
    }
    LastStatus.clear();
    if (folder) {
        for (int i = 0; i < folder->TaskCount(); ++i) {
            TWinRegisteredTask *t = folder->Tasks(i);
            t->Refresh();
            // Stays Unknown when the status cannot be read, so one failing task does not stop the
            // fill.
            TWinTaskStatus state = TWinTaskStatus::Unknown;
            try {
                state = t->Status();
            } catch (const EOleSysError &) {
            }
            // Recorded before the filter is applied: UpdateTick looks up LastStatus by folder
            // index and compares its size with TaskCount, so tasks that are not listed need an
            // entry too.
            LastStatus << state;
            if (t->IndexOfApp(FFilter) < 0)
                continue;
            const TSchedTaskItem item = ScheduledTaskItem(*t, i);
            auto *it = new QTreeWidgetItem(lvTasks, {item.Name, item.Status, item.LastRun, item.NextRun});
            // The row number differs from the folder index once a task is filtered out: if folder
            // task 0 does not match, task 1 stands in row 0.
            it->setData(0, DataRole, i);
            it->setData(1, DataRole, item.LastResult);
            it->setIcon(0, style()->standardIcon(item.LastResult < 0 ? QStyle::SP_MessageBoxCritical
                                                                     : QStyle::SP_FileDialogDetailedView));
        }
    }
    m_filling = false;
    const int count = lvTasks->topLevelItemCount();
    if (count > 0) {
        // If the old row no longer exists, the first one is taken: row 4 of a list that now has
        // four rows becomes row 0.
        lvTasks->setCurrentItem(lvTasks->topLevelItem(line >= 0 && line < count ? line : 0));
        showSelected();
    } else {
        clearDetails();
    }
    return count;
}

void TSelectSchedTaskDialog::UpdateTick()
{
    TWinTaskFolder *folder = FWinTask ? FWinTask->TaskFolder() : nullptr;
    if (!folder)
        return;
    // A different number of tasks is enough for a refill, and it also keeps the loop from reading
    // past the end of LastStatus.
    bool differs = folder->TaskCount() != LastStatus.size();
    for (int i = 0; !differs && i < folder->TaskCount(); ++i) {
        TWinRegisteredTask *t = folder->Tasks(i);
        t->Refresh();
        try {
            // The loop ends at the first difference. A status that cannot be read counts as
            // unchanged.
            differs = t->Status() != LastStatus[i];
        } catch (const EOleSysError &) {
        }
    }
    if (differs)
        FillTaskList(false);
}

void TSelectSchedTaskDialog::clearDetails()
{
    // With -1 the handlers return at once, CloseQuery objects to OK and Execute reports 6.
    SelectedTaskIndex = -1;
    gbDetails->setTitle(QString());
    for (QLineEdit *e : {edUser, edDescription, edCreator, edCreated, edApplication, edParameters, edWorkDir}) {
        e->clear();
        e->setToolTip(QString());
    }
    lbTriggers->clear();
    tsEnabled->setEnabled(false);
    btnRun->setEnabled(false);
    btnDelete->setEnabled(false);
}

void TSelectSchedTaskDialog::showSelected()
{
    QTreeWidgetItem *it = lvTasks->currentItem();
    TWinTaskFolder *folder = FWinTask ? FWinTask->TaskFolder() : nullptr;
    if (!it || !folder) {
        clearDetails();
        return;
    }
    const int index = it->data(0, DataRole).toInt();
    // The folder can have fewer tasks than when the row was filled.
    if (index < 0 || index >= folder->TaskCount()) {
        clearDetails();
        return;
    }
    TWinRegisteredTask *t = folder->Tasks(index);
    TWinTask *def = t->Definition();
    SelectedTaskIndex = index;
    gbDetails->setTitle(gtx("Properties of task: ") + t->TaskName());
    edUser->setText(def->UserId());
    edDescription->setText(def->Description());
    edCreator->setText(def->Author());
    edCreated->setText(def->DateAsString());
    // Only the first program-starting action is shown; without one the index is negative and the
    // three fields stay empty.
    const int a = def->IndexOfNextExecAction(0);
    QLineEdit *paths[] = {edApplication, edParameters, edWorkDir};
    const QString texts[] = {a >= 0 ? def->Actions(a)->ApplicationPath() : QString(),
                             a >= 0 ? def->Actions(a)->Arguments() : QString(),
                             a >= 0 ? def->Actions(a)->WorkingDirectory() : QString()};
    for (int i = 0; i < 3; ++i) {
        paths[i]->setText(texts[i]);
        // Shows the start of a long path instead of its end; the tooltip holds the whole text.
        paths[i]->setCursorPosition(0);
        paths[i]->setToolTip(texts[i]);
    }
    lbTriggers->clear();
    // Numbered from 1 for display, while the row returned as triggerIndex counts from 0: "2:" is
    // index 1.
    for (int i = 0; i < def->TriggerCount(); ++i)
        lbTriggers->addItem(QString::number(i + 1) + QStringLiteral(": ") + def->Triggers(i)->TriggerString());
    btnDelete->setEnabled(true);
    updateRunButton();
}

// Derives the check box and the run button from the live status of the selected task. Without a
// valid selection it changes nothing, as clearDetails has already disabled both.
void TSelectSchedTaskDialog::updateRunButton()
{
    TWinTaskFolder *folder = FWinTask ? FWinTask->TaskFolder() : nullptr;
    if (!folder || SelectedTaskIndex < 0 || SelectedTaskIndex >= folder->TaskCount())
        return;
    TWinTaskStatus state = TWinTaskStatus::Unknown;
    try {
        state = folder->Tasks(SelectedTaskIndex)->Status();
    } catch (const EOleSysError &) {
    }
    const bool on = state != TWinTaskStatus::Disabled;
    // The task can be switched only while ready or disabled. In other states, Unknown included,
    // the box shows "Yes" but is locked.
    tsEnabled->setEnabled(state == TWinTaskStatus::Ready || state == TWinTaskStatus::Disabled);
    tsEnabled->setChecked(on);
    tsEnabled->setText(on ? gtx("Yes") : gtx("No"));
    tsEnabled->setStyleSheet(on ? QStringLiteral("QCheckBox { color: #2e9d3a; }")
                                : QStringLiteral("QCheckBox { color: #d03030; }"));
    btnRun->setEnabled(state != TWinTaskStatus::Disabled);
    // One button serves both actions: it offers to stop a running task and to start it otherwise.
    // runClicked reads the status again before it acts.
    const bool running = state == TWinTaskStatus::Running;
    btnRun->setIcon(style()->standardIcon(running ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
    SetHint(btnRun, running ? gtx("Stop task") : gtx("Run task"));
}

void TSelectSchedTaskDialog::enabledClicked(bool on)
{
    TWinTaskFolder *folder = FWinTask ? FWinTask->TaskFolder() : nullptr;
    if (!folder || SelectedTaskIndex < 0 || SelectedTaskIndex >= folder->TaskCount())
        return;
    try {
        folder->Tasks(SelectedTaskIndex)->SetEnabled(on);
    } catch (const EOleSysError &e) {
        ErrorDialog(e.Message());
    }
    // Done after a failure too: the click has already changed the check mark, and the refill sets
    // it back to the task's real state.
    FillTaskList(false);
    updateRunButton();
}

void TSelectSchedTaskDialog::runClicked()
{
    TWinTaskFolder *folder = FWinTask ? FWinTask->TaskFolder() : nullptr;
    if (!folder || SelectedTaskIndex < 0 || SelectedTaskIndex >= folder->TaskCount())
        return;
    TWinRegisteredTask *t = folder->Tasks(SelectedTaskIndex);
    TWinTaskStatus state = TWinTaskStatus::Unknown;
    try {
        // Read afresh, since the task may have started or ended since the button was drawn. States
        // other than running and ready lead to no action.
        state = t->Status();
        if (state == TWinTaskStatus::Running) {
            if (ConfirmDialogAt(ControlBottomLeft(btnRun), gtx("Stop selected task?")))
                t->Stop();
        } else if (state == TWinTaskStatus::Ready) {
            if (ConfirmDialogAt(ControlBottomLeft(btnRun), gtx("Run selected task?")))
                t->Run();
        }
    } catch (const EOleSysError &e) {
        ErrorDialog(e.Message());
    }
    FillTaskList(false);
}

void TSelectSchedTaskDialog::deleteClicked()
{
    TWinTaskFolder *folder = FWinTask ? FWinTask->TaskFolder() : nullptr;
    if (!folder || SelectedTaskIndex < 0 || SelectedTaskIndex >= folder->TaskCount())
        return;
    if (!ConfirmDialogAt(ControlBottomLeft(btnDelete), gtx("Delete selected task?")))
        return;
    // The task is deleted by name. On failure the list and Changed stay as they were, so the
    // dialog can still end with a normal result.
    if (!folder->DeleteTask(folder->Tasks(SelectedTaskIndex)->TaskName())) {
        ErrorDialog(folder->ErrorMessage());
        return;
    }
    Changed = true;
    // After the last listed task is gone there is nothing to choose and the dialog closes itself.
    // mrYes serves only to end it, as Execute turns it into 6.
    if (FillTaskList(true) == 0) {
        SelectedTaskIndex = -1;
        SetModalResult(mrYes);
    }
}

bool TSelectSchedTaskDialog::CloseQuery()
{
    // Answering yes returns false and keeps the dialog open for a choice; no lets it close, and
    // Execute then reports 6.
    if (ModalResult() == mrOk && SelectedTaskIndex < 0)
        return !ConfirmDialog(gtx("No task selected - rectify?"));
    return true;
}

void TSelectSchedTaskDialog::KeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(QStringLiteral("orv-sched.html#tasks"));
        event->accept();
    }
}

void TSelectSchedTaskDialog::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    // The constructor sets the window size before it creates the list, so a resize must cope with
    // a null pointer.
    if (!lvTasks)
        return;
    QHeaderView *h = lvTasks->header();
    h->resizeSection(1, 81);
    h->resizeSection(2, 121);
    h->resizeSection(3, 121);
    // the list spans the window but for its margins
    h->resizeSection(0, qMax(80, width() - 16 - 4 - 345));
}

int SelectScheduledTask(const QString &title, TWinTaskScheduler *scheduler, const QString &filter, int &triggerIndex,
                        int &taskIndex)
{
    TSelectSchedTaskDialog dialog;
    return dialog.Execute(title, scheduler, triggerIndex, taskIndex, filter);
}

/*
 * Shows the program's scheduled tasks in a list, with the details and triggers of the current one
 * below, and runs the commands on them. A refresh goes through UpdateTaskPage: UpdateTaskList
 * refills the rows from the task folder, a row is made current, and ShowTaskDetails fills the
 * fields and passes on to ShowTrigger. Rows carry the task's folder index, and selectedTask turns
 * that index back into a task object whenever a command needs one. The commands that change or run
 * a task end in UpdateTaskPage, so the page follows what the folder then holds. While m_filling is
 * set, changes of the current row made by the code do not reach taskClicked.
 */
#include "SchedTasksPage.h"

#include "PageControls.h"
#include "SchedTaskList.h"
#include "TaskSchedDlg.h"

#include "foundation/ExtFileStream.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/LogNames.h"
#include "tasks/TaskSummary.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinTask.h"
#include "platform/WinPath.h"
#include "ui/Anchors.h"
#include "ui/Form.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"
#include "ui/DialogPaths.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

namespace {

using pagecontrols::button;
using pagecontrols::field;
using pagecontrols::label;

// Stored in column 0 of a row: the task's index in the folder. Sorting makes the row number differ
// from it, so code that needs the task must read this role and not the row.
constexpr int IndexRole = Qt::UserRole;
constexpr int ResultRole = Qt::UserRole + 1;

// The caption stays empty, which leaves the hint as the button's only text; give each new glyph
// button a hint that explains it.
TButton *glyphButton(QWidget *parent, const QString &name, QStyle::StandardPixmap icon, const QString &hint)
{
    TButton *b = button(parent, name, QString(), hint);
    b->setIcon(parent->style()->standardIcon(icon));
    return b;
}

// Qt splits the filter at ";;", so the translated texts must not contain that pair themselves.
const QString XmlFilter()
{
    return gtx("XML files") + QStringLiteral(" (*.xml);;") + gtx("all") + QStringLiteral(" (*.*)");
}

} // namespace

// The two file choosers are set here as replaceable functions, and both answer an empty string for
// a cancelled dialog, which ExportClick and ImportClick take as the sign to stop. The size has to
// be set before createControls, because the bounds given there are measured against 692 x 454.
TSchedTasksPage::TSchedTasksPage(QWidget *parent, TSchedPageLinks links) : QWidget(parent), m_links(std::move(links))
{
    setObjectName(QStringLiteral("tsScheduler"));
    ProgramName = QStringLiteral("orvane.exe");
    ChooseExportFile = [this](const QString &title, const QString &folder, const QString &proposed) {
        const QString host = QFileDialog::getSaveFileName(window(), title,
                                                          win::toHostPath(AddPathDelimiter(folder) + proposed),
                                                          XmlFilter());
        if (host.isEmpty())
            return QString();
        QString file = DialogResultPath(host);
        // The extension is added only to a name that has none: "daily" becomes "daily.xml", while
        // "daily.txt" stays as the user typed it.
        if (GetExt(file).isEmpty())
            file += QStringLiteral(".xml");
        return file;
    };
    ChooseImportFile = [this](const QString &title, const QString &folder) {
        const QString host = QFileDialog::getOpenFileName(window(), title, win::toHostPath(folder), XmlFilter());
        return host.isEmpty() ? QString() : win::fromHostPath(host);
    };
    // the design size, so that the anchors keep the distances of the design
    resize(692, 454);
    createControls();
}

// Builds the controls by hand at their design positions and connects them to the commands. A
// control has to exist before a later line uses it, so the menu comes after lvTasks, and
// ClearTriggerDisplay comes last because it works on labels and buttons made further up.
void TSchedTasksPage::createControls()
{
    lvTasks = new QTreeWidget(this);
    lvTasks->setObjectName(QStringLiteral("lvTasks"));
    lvTasks->setRootIsDecorated(false);
    lvTasks->setHeaderLabels({gtx("Name"), gtx("Last run time"), gtx("Next run time")});
    lvTasks->setSelectionMode(QAbstractItemView::SingleSelection);
    lvTasks->setContextMenuPolicy(Qt::CustomContextMenu);
    lvTasks->header()->setSectionsClickable(true);
    lvTasks->header()->resizeSection(0, 330);
    lvTasks->header()->resizeSection(1, 170);
    SetBounds(lvTasks, 0, 0, 692, 150);
    SetAnchors(lvTasks, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    // clear() and setCurrentItem also change the current item, so the m_filling test lets through
    // just the changes that come from outside a refill. Without it a refresh would first show the
    // details at trigger 0 and then again at the wanted trigger.
    connect(lvTasks, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_filling)
            taskClicked();
    });
    connect(lvTasks, &QTreeWidget::itemDoubleClicked, this, [this] { EditScheduledTask(CurrentTrigger); });
    connect(lvTasks->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortBy(c); });

    btnCreateSched = button(this, QStringLiteral("btnCreateSched"), gtx("New backup as scheduled task"));
    btnEditSched = button(this, QStringLiteral("btnEditSched"), gtx("Edit scheduled task"));
    btnDelSched = button(this, QStringLiteral("btnDelSched"), gtx("Delete scheduled task"));
    btbRunWinSched = glyphButton(this, QStringLiteral("btbRunWinSched"), QStyle::SP_MediaPlay,
                                 gtx("Run selected task immediately"));
    SetBounds(btnCreateSched, 0, 156, 240, 28);
    SetBounds(btnEditSched, 246, 156, 200, 28);
    SetBounds(btnDelSched, 452, 156, 200, 28);
    SetBounds(btbRunWinSched, 658, 156, 34, 28);
    connect(btnCreateSched, &QPushButton::clicked, this, [this] { CreateClick(); });
    connect(btnEditSched, &QPushButton::clicked, this, [this] { EditScheduledTask(CurrentTrigger); });
    connect(btnDelSched, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(btbRunWinSched, &QPushButton::clicked, this, [this] { RunClick(); });

    // No task is selected yet, so the label starts with the text for an empty name, the one for a
    // backup task; ShowTaskDetails replaces it.
    laBuTask = label(this, QStringLiteral("laBuTask"), TaskKindLabel(QString()));
    SetBounds(laBuTask, 0, 198, 130, 22);
    edBuTask = field(this, QStringLiteral("edBuTask"));
    SetBounds(edBuTask, 134, 196, 518, 24);
    SetAnchors(edBuTask, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    bbEditSchedTask = glyphButton(this, QStringLiteral("bbEditSchedTask"), QStyle::SP_FileDialogDetailedView,
                                  gtx("Edit backup task"));
    SetBounds(bbEditSchedTask, 658, 194, 34, 28);
    SetAnchors(bbEditSchedTask, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    connect(bbEditSchedTask, &QPushButton::clicked, this, [this] { EditTaskClick(); });

    const QString captions[] = {gtx("Created:"), gtx("User account:"), gtx("Status:")};
    QLineEdit **fields[] = {&edCreated, &edUserAccount, &edStatus};
    const char *names[] = {"edCreated", "edUserAccount", "edStatus"};
    for (int i = 0; i < 3; ++i) {
        // The label's object name comes from the field's name with its first two letters replaced:
        // "edCreated" gives "laCreated". New names in the array need a two-letter prefix for this
        // to work.
        QLabel *l = label(this, QStringLiteral("la") + QLatin1String(names[i]).mid(2), captions[i]);
        SetBounds(l, 0, 230 + i * 30, 130, 22);
        *fields[i] = field(this, QLatin1String(names[i]));
        SetBounds(*fields[i], 134, 228 + i * 30, 340, 24);
    }
    btnExpSched = button(this, QStringLiteral("btnExpSched"), gtx("Export"));
    btnImpSched = button(this, QStringLiteral("btnImpSched"), gtx("Import"));
    SetBounds(btnExpSched, 532, 228, 160, 28);
    SetBounds(btnImpSched, 532, 262, 160, 28);
    for (QWidget *w : {static_cast<QWidget *>(btnExpSched), static_cast<QWidget *>(btnImpSched)})
        SetAnchors(w, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    connect(btnExpSched, &QPushButton::clicked, this, [this] { ExportClick(); });
    connect(btnImpSched, &QPushButton::clicked, this, [this] { ImportClick(); });

    // the schedules: the count line 5 pixels above their panel
    laTrigger = label(this, QStringLiteral("laTrigger"));
    QFont f = laTrigger->font();
    f.setBold(true);
    laTrigger->setFont(f);
    SetBounds(laTrigger, 0, 322, 692, 22);
    SetAnchors(laTrigger, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    paTrigger = new QWidget(this);
    paTrigger->setObjectName(QStringLiteral("paTrigger"));
    SetBounds(paTrigger, 0, 349, 692, 96);
    SetAnchors(paTrigger, akAll);
    paTrgNr = label(paTrigger, QStringLiteral("paTrgNr"));
    SetBounds(paTrgNr, 0, 0, 540, 22);
    laTriggerProp = label(paTrigger, QStringLiteral("laTriggerProp"));
    laTriggerProp->setWordWrap(true);
    laTriggerProp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetBounds(laTriggerProp, 0, 26, 540, 66);
    SetAnchors(laTriggerProp, akAll);
    bbPrevTrigger = glyphButton(paTrigger, QStringLiteral("bbPrevTrigger"), QStyle::SP_ArrowLeft, gtx("Previous schedule"));
    bbNextTrigger = glyphButton(paTrigger, QStringLiteral("bbNextTrigger"), QStyle::SP_ArrowRight, gtx("Next schedule"));
    bbNewTrigger = glyphButton(paTrigger, QStringLiteral("bbNewTrigger"), QStyle::SP_FileDialogNewFolder,
                               gtx("Add new schedule"));
    bbRemTrigger = glyphButton(paTrigger, QStringLiteral("bbRemTrigger"), QStyle::SP_DialogDiscardButton,
                               gtx("Delete selected schedule"));
    // Room for four buttons of 34 pixels with three gaps of 4: 692 - 136 - 12 = 544. Steps of 38
    // put them at 544, 582, 620 and 658, so the last one ends at the right edge, 692. A fifth
    // button needs a new start value, and the 540 pixel wide texts to the left would have to
    // shrink.
    int x = 692 - 4 * 34 - 3 * 4;
    for (TButton *b : {bbPrevTrigger, bbNextTrigger, bbNewTrigger, bbRemTrigger}) {
        SetBounds(b, x, 0, 34, 28);
        SetAnchors(b, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
        x += 38;
    }
    connect(bbPrevTrigger, &QPushButton::clicked, this, [this] { PrevTriggerClick(); });
    connect(bbNextTrigger, &QPushButton::clicked, this, [this] { NextTriggerClick(); });
    connect(bbNewTrigger, &QPushButton::clicked, this, [this] { EditScheduledTask(-1); });
    connect(bbRemTrigger, &QPushButton::clicked, this, [this] { RemoveTriggerClick(); });

    pmSched = new QMenu(this);
    pmSched->setObjectName(QStringLiteral("pmSched"));
    // Adds one menu entry and returns its action, so that a caller can keep it, as is done for the
    // log entry. The page is the context object of the connection, which ends the connection when
    // the page is destroyed.
    auto item = [this](const char *name, const QString &text, std::function<void()> fn) {
        QAction *a = pmSched->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, std::move(fn));
        return a;
    };
    item("pmiNewSched", gtx("New backup as scheduled task ..."), [this] { CreateClick(); });
    item("pmiEditSched", gtx("Edit scheduled task ..."), [this] { EditScheduledTask(CurrentTrigger); });
    item("pmiDelSched", gtx("Delete scheduled task ..."), [this] { DeleteClick(); });
    QAction *log = item("pmiShowLog", gtx("Show backup log ..."), [this] { ShowLogClick(); });
    item("pmiRunSched", gtx("Run selected task immediately"), [this] { RunClick(); });
    pmSched->addSeparator();
    item("pmiUpdate", gtx("Update view"), [this] { UpdateTaskPage(SelectedTaskIndex(), CurrentTrigger); });
    pmSched->addSeparator();
    // Does nothing by intent: choosing any entry closes the menu.
    item("pmiCancel", gtx("Cancel"), [] {});
    // Tested at each opening, because the answer depends on the caret position in edBuTask, which
    // can change without any refresh of the page.
    connect(pmSched, &QMenu::aboutToShow, this, [this, log] { log->setEnabled(CanShowLog()); });
    // For a scroll area such as the tree, Qt gives this position in viewport coordinates. Mapping
    // it through lvTasks itself would shift the menu by the height of the header.
    connect(lvTasks, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmSched->popup(lvTasks->viewport()->mapToGlobal(p)); });
    ClearTriggerDisplay();
}

// ---- the list ---------------------------------------------------------------------------------

int TSchedTasksPage::UpdateTaskList()
{
    m_filling = true;
    lvTasks->clear();
    TWinTaskScheduler *scheduler = m_links.Scheduler ? m_links.Scheduler() : nullptr;
    TWinTaskFolder *folder = scheduler ? scheduler->TaskFolder() : nullptr;
    if (!folder) {
        // m_filling has to be reset on this early way out too, or later clicks in the list would
        // be ignored.
        m_filling = false;
        return -1;
    }
    QList<TSchedTaskItem> items = ProgramScheduledTasks(*folder, ProgramName);
    // The low four bits hold the column plus 1, so a SortTag of 0 gives -1: no sorting, and the
    // rows keep the order of ProgramScheduledTasks. A tag of 18 is 16 + 2, which means column 1,
    // descending.
    const int column = (SortTag & 15) - 1;
    if (column >= 0) {
        const bool descending = (SortTag & 16) != 0;
        // A stable sort keeps tasks that compare equal, such as two with the same run time, in the
        // order in which they were read, so they do not change places between refreshes.
        std::stable_sort(items.begin(), items.end(), [column, descending](const TSchedTaskItem &a, const TSchedTaskItem &b) {
            return SchedItemBefore(a, b, column, descending);
        });
    }
    for (const TSchedTaskItem &i : items) {
        auto *it = new QTreeWidgetItem(lvTasks, {i.Name, i.LastRun, i.NextRun});
        it->setData(0, IndexRole, i.FolderIndex);
        it->setData(1, ResultRole, i.LastResult);
        // Only negative results get the critical icon, the sign that marks a failed HRESULT. A
        // positive result keeps the normal icon but still gets its message as tool tip below; 0
        // gets neither.
        it->setIcon(0, style()->standardIcon(i.LastResult < 0 ? QStyle::SP_MessageBoxCritical
                                                              : QStyle::SP_FileDialogDetailedView));
        if (i.LastResult != 0)
            it->setToolTip(0, SystemErrorText(quint32(i.LastResult)));
    }
    QHeaderView *h = lvTasks->header();
    h->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        h->setSortIndicator(column, (SortTag & 16) ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_filling = false;
    return lvTasks->topLevelItemCount();
}

// Accepts any index: a task that is not in the list leads to the first row, and a trigger out of
// range is corrected in ShowTaskDetails. Callers can therefore pass the old positions after a
// deletion, or -1 for no preference.
void TSchedTasksPage::UpdateTaskPage(int taskIndex, int triggerIndex)
{
    laTrigger->clear();
    // Both 0 (no tasks) and -1 (no connection) take the branch that empties the page.
    if (UpdateTaskList() > 0) {
        int row = IndexOfTaskItem(taskIndex);
        if (row < 0)
            row = 0;
        // Holds back taskClicked while the row is made current. The row must be current before the
        // next call, since selectedTask and ShowTrigger find the task through it.
        m_filling = true;
        lvTasks->setCurrentItem(lvTasks->topLevelItem(row));
        m_filling = false;
        ShowTaskDetails(selectedTask(), triggerIndex);
    } else {
        edBuTask->clear();
        edCreated->clear();
        edUserAccount->clear();
        edStatus->clear();
        bbEditSchedTask->setEnabled(false);
        btnExpSched->setEnabled(false);
        ClearTriggerDisplay();
    }
}

// Turns a folder index into a row number by searching the rows, because sorting breaks any fixed
// relation between the two; -1 when no row carries that index.
int TSchedTasksPage::IndexOfTaskItem(int taskIndex) const
{
    for (int i = 0; i < lvTasks->topLevelItemCount(); ++i)
        if (lvTasks->topLevelItem(i)->data(0, IndexRole).toInt() == taskIndex)
            return i;
    return -1;
}

int TSchedTasksPage::SelectedTaskIndex() const
{
    QTreeWidgetItem *it = lvTasks->currentItem();
    return it ? it->data(0, IndexRole).toInt() : -1;
}

// Looks the task up through the link on each call instead of keeping a pointer. Gives null without
// a scheduler, folder or current row, and also when the stored index lies beyond the folder's
// present count, so callers have to test the result.
TWinRegisteredTask *TSchedTasksPage::selectedTask() const
{
    TWinTaskScheduler *scheduler = m_links.Scheduler ? m_links.Scheduler() : nullptr;
    TWinTaskFolder *folder = scheduler ? scheduler->TaskFolder() : nullptr;
    const int index = SelectedTaskIndex();
    if (!folder || index < 0 || index >= folder->TaskCount())
        return nullptr;
    return folder->Tasks(index);
}

void TSchedTasksPage::taskClicked()
{
    TWinRegisteredTask *t = selectedTask();
    if (t) {
        ShowTaskDetails(t, 0);
    } else {
        btnExpSched->setEnabled(false);
    }
}

// Fills the fields from the task's definition and then shows one trigger. The task should be the
// selected one, because ShowTrigger does not get it passed but asks selectedTask again. A null
// task leaves the page as it is.
void TSchedTasksPage::ShowTaskDetails(TWinRegisteredTask *task, int triggerIndex)
{
    if (!task)
        return;
    TWinTask *def = task->Definition();
    laTrigger->setText(TriggerCountText(task->TaskName(), def->TriggerCount()));
    // The task files come from the first action that starts a program, searched from action 0; a
    // negative index means the definition has none, and the field is emptied.
    const int a = def->IndexOfNextExecAction(0);
    const QString folder = m_links.TaskFolder ? m_links.TaskFolder() : QString();
    if (a >= 0) {
        edBuTask->setText(ActionTaskFiles(def->Actions(a)->Arguments(), folder));
        // The caret goes to the front so that the log and edit commands, which use the item at the
        // caret, start with the first file of a comma list. The label below follows that same
        // first file.
        edBuTask->setCursorPosition(0);
        laBuTask->setText(TaskKindLabel(TaskFileAtCaret(edBuTask->text(), 0)));
    } else {
        edBuTask->clear();
    }
    bbEditSchedTask->setEnabled(!edBuTask->text().isEmpty());
    edCreated->setText(def->DateAsString());
    edUserAccount->setText(def->UserId());
    // Reading the status may raise an OLE error; then just this field stays empty, and the
    // triggers below are still shown.
    try {
        edStatus->setText(task->StatusAsString());
    } catch (const EOleSysError &) {
        edStatus->clear();
    }
    ClearTriggerDisplay();
    // MaxTrigger has to be set before ShowTrigger, which derives the state of the arrow buttons
    // from it.
    MaxTrigger = def->TriggerCount();
    // Anything out of range falls back to the first trigger. After the last of three was removed,
    // index 2 meets a count of 2 and becomes 0.
    CurrentTrigger = triggerIndex >= 0 && triggerIndex < MaxTrigger ? triggerIndex : 0;
    ShowTrigger(CurrentTrigger);
    btnExpSched->setEnabled(true);
}

void TSchedTasksPage::ClearTriggerDisplay()
{
    paTrgNr->clear();
    laTriggerProp->clear();
    bbPrevTrigger->setEnabled(false);
    bbNextTrigger->setEnabled(false);
    bbRemTrigger->setEnabled(false);
}

// Shows one trigger of the selected task and sets the arrow buttons by its position; with three
// triggers, index 0 enables just the next button and index 2 just the previous one. CurrentTrigger
// is not changed here, so the caller has to keep it in step. Without a task or such a trigger the
// display is cleared.
void TSchedTasksPage::ShowTrigger(int index)
{
    TWinRegisteredTask *t = selectedTask();
    if (!t || index < 0 || index >= t->Definition()->TriggerCount()) {
        ClearTriggerDisplay();
        return;
    }
    TWinTaskTrigger *trigger = t->Definition()->Triggers(index);
    bbPrevTrigger->setEnabled(MaxTrigger > 1 && index > 0);
    bbNextTrigger->setEnabled(MaxTrigger > 1 && index < MaxTrigger - 1);
    bbRemTrigger->setEnabled(MaxTrigger >= 1);
    paTrgNr->setText(TriggerNumberText(index, trigger->Enabled()));
    laTriggerProp->setText(trigger->TriggerString());
}

void TSchedTasksPage::SortBy(int column)
{
    SortTag = SchedSortClick(SortTag, column);
    // The folder index survives the new order while the row does not, so the same task is selected
    // again after sorting.
    const int keep = SelectedTaskIndex();
    UpdateTaskPage(keep, CurrentTrigger);
}

// ---- the commands -----------------------------------------------------------------------------

bool TSchedTasksPage::NewScheduledTask(const QString &taskFiles)
{
    TTaskScheduleDialog *wizard = m_links.Wizard ? m_links.Wizard() : nullptr;
    if (!wizard)
        return false;
    int taskNr = 0, trgNr = 0, result;
    // A result of 4 asks for another round, and the wizard's output numbers from the last round
    // count.
    do
        result = wizard->Execute(-1, TOrvAction::Backup, m_links.TaskFolder(), taskFiles, QString(), taskNr, trgNr, false);
    while (result == 4);
    // The wizard counts tasks from 1 and the page from 0. If taskNr is still 0, the -1 selects the
    // first row.
    UpdateTaskPage(taskNr - 1, trgNr);
    return result != 2;
}

// Opens the wizard for the selected task, or with position 0 when none is selected. The position
// is the folder index plus 1, so index 2 goes in as 3.
void TSchedTasksPage::EditScheduledTask(int triggerIndex)
{
    TTaskScheduleDialog *wizard = m_links.Wizard ? m_links.Wizard() : nullptr;
    if (!wizard)
        return;
    TWinRegisteredTask *t = selectedTask();
    const int position = t ? SelectedTaskIndex() + 1 : 0;
    // the kind follows the first task file of the scheduled task
    const TOrvAction kind = OrvActionOfTaskFile(TaskFileAtCaret(edBuTask->text(), 0));
    int taskNr = position, trgNr = triggerIndex, result;
    // False for the first round and true for the repeats, which tells the wizard that it is called
    // again for the same edit.
    bool retry = false;
    do {
        result = wizard->Execute(position, triggerIndex, t ? kind : TOrvAction::Backup, m_links.TaskFolder(),
                                 m_links.CurrentTask ? m_links.CurrentTask() : QString(), QString(), taskNr, trgNr,
                                 retry);
        retry = true;
    } while (result == 4);
    // Without a task number from the wizard the page returns to the task it started from: position
    // 3 gives index 2, and position 0 gives -1, the first row.
    UpdateTaskPage(taskNr > 0 ? taskNr - 1 : position - 1, trgNr);
}

void TSchedTasksPage::CreateClick()
{
    const QStringList files = m_links.ChooseBackupTasks ? m_links.ChooseBackupTasks() : QStringList();
    if (files.isEmpty())
        return;
    QStringList items;
    for (const QString &f : files)
        items << QuoteIfContains(f, QStringLiteral(" ,"));
    NewScheduledTask(items.join(QLatin1Char(',')));
}

// Deletes the selected task straight in the folder after a confirmation. With nothing selected it
// hands the current task file to the wizard instead, called with 0 as its first argument, and
// repeats while the answer is 4.
void TSchedTasksPage::DeleteClick()
{
    TWinRegisteredTask *t = selectedTask();
    if (t) {
        if (!ConfirmDialogAt(ControlBottomLeft(btnDelSched), gtx("Delete selected task?")))
            return;
        // The link needs no test here, because selectedTask has just found its task through it.
        TWinTaskFolder *folder = m_links.Scheduler()->TaskFolder();
        if (!folder->DeleteTask(t->TaskName()))
            ErrorDialog(folder->ErrorMessage());
    } else if (TTaskScheduleDialog *wizard = m_links.Wizard ? m_links.Wizard() : nullptr) {
        const QString current = QuoteIfContains(m_links.CurrentTask ? m_links.CurrentTask() : QString(),
                                                QStringLiteral(" ,"));
        int taskNr = 0, trgNr = 0;
        while (wizard->Execute(0, TOrvAction::Backup, m_links.TaskFolder(), current, QString(), taskNr, trgNr, false) == 4) {
        }
    }
    // Deleting can shift the folder indexes behind the task, so no old index is kept and the first
    // row is shown.
    UpdateTaskPage(-1, 0);
}

void TSchedTasksPage::ExportClick()
{
    TWinRegisteredTask *t = selectedTask();
    if (!t)
        return;
    const QString folder = m_links.TaskFolder ? m_links.TaskFolder() : QString();
    const QString file = ChooseExportFile(gtx("Export Scheduled Task to file"), folder, t->TaskName() + QStringLiteral(".xml"));
    if (file.isEmpty())
        return;
    // The content is complete before the file is created, so a failure to produce the XML does not
    // replace an existing file with an empty one.
    const QByteArray bytes = TaskXmlFileBytes(t->Definition()->XmlText());
    try {
        TExtFileStream out(file, fmCreate);
        qint64 written = 0;
        const int error = out.Write(bytes.constData(), bytes.size(), written);
        // Writing fewer bytes than asked counts as a failure even when the stream reports no
        // error; code 112 is used then, so that the message still has a system text.
        if (error != 0 || written != bytes.size())
            throw EExtFileStreamError(file + QStringLiteral(": ") + SystemErrorText(error ? quint32(error) : 112u),
                                      error ? error : 112);
    } catch (const Exception &e) {
        ErrorDialog(e.Message());
    }
}

void TSchedTasksPage::ImportClick()
{
    TTaskScheduleDialog *wizard = m_links.Wizard ? m_links.Wizard() : nullptr;
    if (!wizard)
        return;
    const QString file = ChooseImportFile(gtx("Import Scheduled Task from file"), m_links.TaskFolder());
    if (file.isEmpty())
        return;
    int taskNr = 0, trgNr = 0, result;
    // The same loop as for a new task, but with -2 as first argument and the XML file in the place
    // where NewScheduledTask passes its task files.
    do
        result = wizard->Execute(-2, TOrvAction::Backup, m_links.TaskFolder(), file, QString(), taskNr, trgNr, false);
    while (result == 4);
    UpdateTaskPage(taskNr - 1, trgNr);
}

void TSchedTasksPage::RunClick()
{
    TWinRegisteredTask *t = selectedTask();
    if (!t)
        return;
    try {
        t->Run();
    } catch (const EOleSysError &e) {
        ErrorDialog(e.Message());
    }
    // Reached after a failed start as well; the refresh then shows the task's present status and
    // times.
    const int keep = SelectedTaskIndex();
    UpdateTaskPage(keep, CurrentTrigger);
}

// Stops at the first trigger, as NextTriggerClick stops at MaxTrigger - 1, so CurrentTrigger stays
// a valid index while there are triggers. With none, neither moves it and ShowTrigger clears the
// display.
void TSchedTasksPage::PrevTriggerClick()
{
    if (CurrentTrigger > 0)
        --CurrentTrigger;
    ShowTrigger(CurrentTrigger);
}

void TSchedTasksPage::NextTriggerClick()
{
    if (CurrentTrigger < MaxTrigger - 1)
        ++CurrentTrigger;
    ShowTrigger(CurrentTrigger);
}

void TSchedTasksPage::RemoveTriggerClick()
{
    TTaskScheduleDialog *wizard = m_links.Wizard ? m_links.Wizard() : nullptr;
    if (!wizard || !selectedTask())
        return;
    if (!ConfirmDialogAt(ControlBottomLeft(edBuTask), gtx("Delete selected schedule?")))
        return;
    // Taken before the wizard runs and used for both calls: plus 1 for the wizard, which counts
    // from 1, and unchanged for the page.
    const int index = SelectedTaskIndex();
    while (wizard->DeleteTrigger(index + 1, CurrentTrigger) == 4) {
    }
    // The old trigger number now stands for the one that followed the deleted trigger; if there is
    // none, ShowTaskDetails goes back to the first.
    UpdateTaskPage(index, CurrentTrigger);
}

// With "a.buj,b.buj" in the field, a caret at position 7 stands in the second item and gives
// "b.buj". The log and edit commands thus act on one file even when the task names several.
QString TSchedTasksPage::taskFileAtCaret() const
{
    return TaskFileAtCaret(edBuTask->text(), edBuTask->cursorPosition());
}

bool TSchedTasksPage::CanShowLog() const { return IsBackupTaskFile(taskFileAtCaret()); }

void TSchedTasksPage::ShowLogClick()
{
    if (!CanShowLog() || !m_links.ShowTaskLog)
        return;
    const QString file = MakeFileName(m_links.TaskFolder(), taskFileAtCaret(), QStringLiteral(".buj"));
    m_links.ShowTaskLog(file);
}

void TSchedTasksPage::EditTaskClick()
{
    const QString item = taskFileAtCaret();
    if (item.isEmpty() || !m_links.OpenTaskFile)
        return;
    // A bare name counts as a backup task and gets ".buj"; a name such as "x.rsj" keeps its own
    // extension, so that the link can open the right kind of editor.
    const QString ext = GetExt(item);
    m_links.OpenTaskFile(MakeFileName(m_links.TaskFolder(), item, ext.isEmpty() ? QStringLiteral(".buj") : QString()));
}

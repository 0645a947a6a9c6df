// The main window's list "My backup tasks": its entries and comment lines, and the buttons that
// open, add, sort, move and remove them.
#include "MainForm.h"
#include "MainFormParts.h"
#include "ui/TabStops.h"
#include "PrefsDialog.h"
#include "StartDlg.h"
#include "MainWindowConsts.h"
#include "AutoBackupsPage.h"
#include "SchedTasksPage.h"
#include "ToolsPage.h"
#include "PageControls.h"
#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/FormatSettings.h"
#include "foundation/LanguageList.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinPath.h"
#include "tasks/ui/BackupForm.h"
#include "ui/Application.h"
#include "ui/InputTextDlg.h"
#include "ui/SelectDlg.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"
#include <QFileDialog>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

using namespace MainWindowConsts;
using namespace mainform;

namespace {

using pagecontrols::button;
using pagecontrols::label;

// Task entries in the window colours; comment lines bold in the comment colours of the view
// settings (swapped when selected).
class TTaskListDelegate : public QStyledItemDelegate
{
public:
    // The settings are held by reference: changed colours show at the next repaint, and the
    // settings object must outlive the delegate.
    TTaskListDelegate(const TOrvViewSettings &view, QObject *parent) : QStyledItemDelegate(parent), m_view(view) {}
    // Draws the whole entry without calling the base class, so background, selection, font and
    // focus frame all have to be handled here.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool comment = index.data(CommentRole).toBool();
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const QPalette &pal = option.palette;
        QColor bg = selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
        QColor fg = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
        QFont font = option.font;
        if (comment) {
            const TOrvViewSettings &vs = m_view;
            bg = qcolor(selected ? vs.ComFgCol : vs.ComBgCol);
            fg = qcolor(selected ? vs.ComBgCol : vs.ComFgCol);
            font.setBold(true);
        }
        // The view uses the same painter for the other entries, so pen and font are put back at
        // the end.
        painter->save();
        painter->fillRect(option.rect, bg);
        painter->setPen(fg);
        painter->setFont(font);
        // Leaves 5 pixels on the left and 2 on the right: an entry 200 wide has 193 for its text,
        // the width to which it is shortened.
        const QRect r = option.rect.adjusted(5, 0, -2, 0);
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, r.width()));
        if (option.state.testFlag(QStyle::State_HasFocus)) {
            painter->setPen(QPen(fg, 1, Qt::DotLine));
            // drawRect with a one-pixel pen reaches one pixel past the rectangle's width and
            // height; the -1 keeps the frame inside the entry.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // At least 4 pixels more than the font height: a font 16 high gives rows of 20 or more.
        s.setHeight(qMax(s.height(), option.fontMetrics.height() + 4));
        return s;
    }

private:
    const TOrvViewSettings &m_view;
};

} // namespace

// The list of backup tasks and its two rows of buttons. Returns the width of the list column.
int TBuMainForm::createTaskList()
{
    laMyBackups = label(this, QStringLiteral("laMyBackups"), rsMyBackupTasks() + QLatin1Char(':'));
    lbMyBackups = new QListWidget(this);
    lbMyBackups->setObjectName(QStringLiteral("lbMyBackups"));
    // Several rows can be selected at once; moving and removing act on the selection, while the
    // task info follows the focused row.
    lbMyBackups->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // setItemDelegate does not take ownership, so the list is passed as parent to have the
    // delegate deleted with it.
    lbMyBackups->setItemDelegate(new TTaskListDelegate(m_program->Context.Settings.ViewSettings, lbMyBackups));
    lbMyBackups->setUniformItemSizes(false);
    // Both signals are needed, as selection and focus can change one without the other; the two
    // end in the same refresh.
    connect(lbMyBackups, &QListWidget::itemSelectionChanged, this, [this] { showFocusedEntry(); });
    connect(lbMyBackups, &QListWidget::currentRowChanged, this, [this] { showFocusedEntry(); });
    connect(lbMyBackups, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *it) {
        // Only comment lines react to a double click here; a task entry does nothing.
        if (it->data(CommentRole).toBool())
            editComment(lbMyBackups->row(it));
    });
    TabStopWhileFilled(lbMyBackups); // an empty list has no entry to show the focus on

    bbBuOpen = button(this, QStringLiteral("bbBuOpen"), gtx("&Open"), rsSelectBackupTask());
    bbBuNew = button(this, QStringLiteral("bbBuNew"), gtx("&New"), gtx("Create new backup task"));
    bbComment = button(this, QStringLiteral("bbComment"), gtx("Co&mment"), rsInsertComment());
    bbBuSort = button(this, QStringLiteral("bbBuSort"), gtx("Sor&t"), rsSortTasks());
    bbBuUp = button(this, QStringLiteral("bbBuUp"), gtx("&Up"));
    bbBuDown = button(this, QStringLiteral("bbBuDown"), gtx("Do&wn"));
    bbBuRemove = button(this, QStringLiteral("bbBuRemove"), gtx("&Remove"), rsRemoveSelected());
    bbBuRemAll = button(this, QStringLiteral("bbBuRemAll"), gtx("Remove &all"), rsRemoveAll());
    // two rows of buttons under the list, each as wide as its caption needs; the list column
    // takes the width of the wider row
    const QList<TButton *> rows[2] = {{bbBuOpen, bbBuNew, bbComment, bbBuSort}, {bbBuUp, bbBuDown, bbBuRemove, bbBuRemAll}};
    const auto captionWidth = [](TButton *b) {
        // The "&" marks a hot key and takes no room, so it is left out of the measuring; text()
        // returns a copy, so the caption itself stays. A text 40 wide gives 58, raised to 63; one
        // 60 wide gives 78.
        return qMax(63, b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))) + 18);
    };
    const auto rowWidth = [&](const QList<TButton *> &row) {
        // Starting at -6 cancels the gap counted after the last button: four buttons of 63 give -6
        // + 4 * 69 = 270, just the minimum list width below.
        int w = -6;
        for (TButton *b : row)
            w += captionWidth(b) + 6;
        return w;
    };
    int listWidth = 270;
    for (const QList<TButton *> &row : rows)
        listWidth = qMax(listWidth, rowWidth(row));
    for (int r = 0; r < 2; ++r) {
        // Spare width is shared among the four buttons. With a list of 290 and a row of 270 each
        // gets 5 more; a remainder of up to 3 pixels stays free at the right.
        const int extra = (listWidth - rowWidth(rows[r])) / 4;
        int x = 140;
        for (TButton *b : rows[r]) {
            const int w = captionWidth(b) + extra;
            // The rows lie at 446 and 476. The list ends at 68 + 372 = 440, which leaves 6 pixels
            // between it and the buttons.
            SetBounds(b, x, 446 + r * 30, w, 26);
            // Tied to the bottom edge so that the buttons stay under the list, which is anchored
            // at top and bottom and grows with the window.
            SetAnchors(b, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom);
            x += w + 6;
        }
    }
    SetBounds(laMyBackups, 140, 48, listWidth, 18);
    SetBounds(lbMyBackups, 140, 68, listWidth, 372);
    SetAnchors(lbMyBackups, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akBottom);
    connect(bbBuOpen, &QPushButton::clicked, this, [this] { openTasks(); });
    // An empty name, as a new task has no file yet.
    connect(bbBuNew, &QPushButton::clicked, this, [this] { EditBackupTask(QString()); });
    connect(bbComment, &QPushButton::clicked, this, [this] { insertComment(); });
    connect(bbBuSort, &QPushButton::clicked, this, [this] { sortTasks(); });
    connect(bbBuUp, &QPushButton::clicked, this, [this] { moveUp(); });
    connect(bbBuDown, &QPushButton::clicked, this, [this] { moveDown(); });
    connect(bbBuRemove, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(bbBuRemAll, &QPushButton::clicked, this, [this] { removeAll(); });
    return listWidth;
}

void TBuMainForm::LoadTaskList()
{
    m_listLoaded = true;
    // Must come before the selection: SelectCurrentTask finds its row in the configuration and
    // applies it to the widget, so both have to hold the same entries.
    fillList();
    SelectCurrentTask();
    // the automatic backups of the configuration reach the notification menu too
    BuildTaskMenu();
}

// Rebuilds the widget so that row i shows entry i of BackupList, the match on which the other
// methods rely. Selection and focus are lost, so each caller sets them again afterwards.
void TBuMainForm::fillList()
{
    // Without this, clear() could trigger showFocusedEntry while the list is half built.
    const QSignalBlocker block(lbMyBackups);
    lbMyBackups->clear();
    for (const TTaskListEntry &e : m_program->Config.BackupList) {
        // Naming the list as parent appends the item and gives the list ownership.
        auto *it = new QListWidgetItem(e.Name, lbMyBackups);
        it->setData(CommentRole, e.Marked);
        // A comment names no file, so only tasks get a tooltip with their resolved path.
        if (!e.Marked)
            it->setToolTip(ResolveTaskEntry(m_program->Context.TaskFolder, e.Name));
    }
}

// The way back from fillList: rebuilds BackupList from the texts and comment flags in the widget.
// The button methods that change the list call it first, so that row numbers taken from the widget
// fit the configuration.
void TBuMainForm::syncListFromWidget()
{
    TTaskList list;
    for (int i = 0; i < lbMyBackups->count(); ++i)
        list << TTaskListEntry{lbMyBackups->item(i)->text(), lbMyBackups->item(i)->data(CommentRole).toBool()};
    m_program->Config.BackupList = list;
}

QList<int> TBuMainForm::selectedRows() const
{
    QList<int> rows;
    for (QListWidgetItem *it : lbMyBackups->selectedItems())
        rows << lbMyBackups->row(it);
    // selectedItems() promises no order; the sort gives callers the rows from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the selection and moves the focus, then refreshes the task info once. Row numbers
// outside the list are skipped, and a focus of -1 leaves the focused row alone, so an empty list
// with -1 merely clears the selection.
void TBuMainForm::selectRows(const QList<int> &rows, int focus)
{
    {
        const QSignalBlocker block(lbMyBackups);
        lbMyBackups->clearSelection();
        // NoUpdate moves the focus without selecting the row; the selection comes from rows alone.
        if (focus >= 0 && focus < lbMyBackups->count())
            lbMyBackups->setCurrentRow(focus, QItemSelectionModel::NoUpdate);
        for (const int r : rows)
            if (r >= 0 && r < lbMyBackups->count())
                lbMyBackups->item(r)->setSelected(true);
    }
    // The signals were blocked above, so the info has to be refreshed by hand.
    showFocusedEntry();
}

// Selects the row of the configured current task, or else the first entry that is no comment. With
// a comment, task A and task B in the list and an unknown current task, row 1 is chosen. Returns
// false if the list holds no task at all.
bool TBuMainForm::SelectCurrentTask()
{
    TMainConfig &c = m_program->Config;
    int row = c.CurrentTask.isEmpty() ? -1 : IndexOfTask(m_program->Context.TaskFolder, c.BackupList, c.CurrentTask);
    if (row < 0)
        for (int i = 0; i < c.BackupList.size(); ++i)
            if (!c.BackupList[i].Marked) {
                row = i;
                break;
            }
    // An empty list, or one of comments only: nothing can be selected, and the info is emptied.
    if (row < 0) {
        const QSignalBlocker block(lbMyBackups);
        lbMyBackups->clearSelection();
        ShowTaskInfo(QString());
        return false;
    }
    selectRows({row}, row);
    return true;
}

void TBuMainForm::showFocusedEntry()
{
    QListWidgetItem *it = lbMyBackups->currentItem();
    if (!it) {
        ShowTaskInfo(QString());
        return;
    }
    // The info gets the entry's text as listed, not the resolved path; a comment line empties it.
    ShowTaskInfo(it->data(CommentRole).toBool() ? QString() : it->text());
}

void TBuMainForm::AddBackupTask(const QString &taskFile)
{
    TMainConfig &c = m_program->Config;
    InsertTask(m_program->Context.TaskFolder, c.BackupList, taskFile, -1);
    // Set before SelectCurrentTask, which looks for the row of this very file.
    c.CurrentTask = taskFile;
    fillList();
    SelectCurrentTask();
}

void TBuMainForm::openTasks()
{
    const TMainConfig &c = m_program->Config;
    const QString start = c.CurrentTask.isEmpty() ? m_program->Context.TaskFolder : ExtractFilePath(c.CurrentTask);
    // Two filters in Qt's notation, parted by ";;": the backup tasks first, then the entry for all
    // files.
    const QString filter = SafeFormat(rsBackupTasksFilter(), QStringLiteral("buj")).replace(QLatin1Char('|'), QStringLiteral(" ("))
                           + QStringLiteral(");;") + rsAllFilter().replace(QLatin1Char('|'), QStringLiteral(" (")) + QLatin1Char(')');
    const QStringList hosts =
        QFileDialog::getOpenFileNames(this, rsSelectBackupTask(), win::toHostPath(start), filter);
    // A cancelled dialog ends here, before list or current task is touched.
    if (hosts.isEmpty())
        return;
    syncListFromWidget();
    TMainConfig &cfg = m_program->Config;
    // A single file is inserted with the focused row as position, or 0 without focus. Several
    // files are each passed with -1, and the last one chosen ends up as the current task.
    if (hosts.size() == 1) {
        const QString file = win::fromHostPath(hosts.first());
        const int focus = lbMyBackups->currentRow();
        InsertTask(m_program->Context.TaskFolder, cfg.BackupList, file, focus < 0 ? 0 : focus);
        cfg.CurrentTask = file;
    } else {
        for (const QString &h : hosts) {
            const QString file = win::fromHostPath(h);
            InsertTask(m_program->Context.TaskFolder, cfg.BackupList, file, -1);
            cfg.CurrentTask = file;
        }
    }
    fillList();
    SelectCurrentTask();
}

void TBuMainForm::insertComment()
{
    QString text = QStringLiteral("==> ");
    // The text serves as both default and result; on cancel nothing is inserted.
    if (!InputText(ControlTopLeft(bbBuOpen), rsInsertComment(), rsDescription(), false, text))
        return;
    syncListFromWidget();
    TTaskList &list = m_program->Config.BackupList;
    const int focus = lbMyBackups->currentRow();
    // The comment takes the focused row and pushes that entry down: with focus on 2, the old row 2
    // becomes 3. Without focus it goes to the end.
    const int at = focus < 0 ? int(list.size()) : focus;
    list.insert(at, TTaskListEntry{text, true});
    fillList();
    selectRows({at}, at);
}

void TBuMainForm::editComment(int row)
{
    // Null for a row outside the list.
    QListWidgetItem *it = lbMyBackups->item(row);
    if (!it)
        return;
    QString text = it->text();
    if (!InputText(ControlTopLeft(bbBuOpen), rsEditComment(), rsDescription(), false, text))
        return;
    // The widget is changed first and then copied to the configuration. As the list is not
    // refilled, selection and focus stay as they are.
    it->setText(text);
    syncListFromWidget();
}

void TBuMainForm::sortTasks()
{
    // An empty list returns before the question is asked.
    if (lbMyBackups->count() == 0 || !ConfirmDialogAt(ControlTopRight(bbBuSort), rsSortTasks()))
        return;
    syncListFromWidget();
    QListWidgetItem *focused = lbMyBackups->currentItem();
    // The text is copied because fillList deletes the items; from then on the pointer may only be
    // tested for null, not followed.
    const QString focusText = focused ? focused->text() : QString();
    SortTaskGroups(m_program->Config.BackupList);
    fillList();
    int row = -1;
    // Finds the focused entry again by its text. If two entries read the same, the upper one gets
    // the focus.
    if (focused)
        for (int i = 0; i < lbMyBackups->count(); ++i)
            if (lbMyBackups->item(i)->text() == focusText) {
                row = i;
                break;
            }
    // Row -1, with no entry focused before, leaves nothing selected.
    selectRows(row >= 0 ? QList<int>{row} : QList<int>{}, row);
}

void TBuMainForm::moveUp()
{
    syncListFromWidget();
    // The helper changes the list and returns the rows where the moved entries now stand.
    // Selecting these lets a repeated click move the same entries on.
    const QList<int> rows = MoveEntriesUp(m_program->Config.BackupList, selectedRows());
    fillList();
    selectRows(rows, rows.isEmpty() ? -1 : rows.first());
}

void TBuMainForm::moveDown()
{
    syncListFromWidget();
    const QList<int> rows = MoveEntriesDown(m_program->Config.BackupList, selectedRows());
    fillList();
    // The focus goes to the first returned row here too, not to the last.
    selectRows(rows, rows.isEmpty() ? -1 : rows.first());
}

void TBuMainForm::removeSelected()
{
    const QList<int> rows = selectedRows();
    // The rows are read before the question, and with nothing selected no question is asked.
    if (rows.isEmpty() || !ConfirmDialogAt(ControlBottomRight(bbBuRemove), rsRemoveSelected()))
        return;
    syncListFromWidget();
    TMainConfig &c = m_program->Config;
    const int next = RemoveEntries(c.BackupList, rows);
    // The test for a negative row must come first, as it guards the index. If the row to go on
    // with is a comment or there is none, CurrentTask becomes empty, and SelectCurrentTask then
    // falls back to the first task in the list.
    c.CurrentTask = next < 0 || c.BackupList[next].Marked ? QString() : ResolveTaskEntry(m_program->Context.TaskFolder, c.BackupList[next].Name);
    fillList();
    SelectCurrentTask();
}

void TBuMainForm::removeAll()
{
    if (lbMyBackups->count() == 0)
        return;
    const int r = ShowSelectDialogAt(ControlBottomRight(bbBuRemAll), rsMyBackupTasks(),
                                     rsRemoveAll() + CrLf + rsAreYouSure(), TMsgDlgType::Confirmation, {},
                                     TButtonArray{rsYes()}, rsCheckToConfirm());
    // Only this one result clears the list; every other answer leaves list and current task
    // unchanged.
    if (r != 256)
        return;
    m_program->Config.BackupList.clear();
    // Cleared together with the list, so that no current task remains which the list no longer
    // holds. SelectCurrentTask then finds no row and empties the info.
    m_program->Config.CurrentTask.clear();
    fillList();
    SelectCurrentTask();
}

// Resolved paths of the selected tasks from top to bottom. Comment rows are left out, so a
// selection of comments alone gives an empty list.
QStringList TBuMainForm::selectedTaskFiles() const
{
    QStringList files;
    for (const int r : selectedRows())
        if (!lbMyBackups->item(r)->data(CommentRole).toBool())
            files << ResolveTaskEntry(m_program->Context.TaskFolder, lbMyBackups->item(r)->text());
    return files;
}

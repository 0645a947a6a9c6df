/*
 * Lets the user keep lists of restore, verify and clean-up tasks, see a summary of the chosen one
 * and edit, schedule or start it. One sub-page class serves the three kinds; an outer page with
 * three buttons shows one sub-page at a time. The list box is the working copy: the history list
 * is rebuilt from it, unless the box is empty, when the history list fills the box. The current
 * task's path ties the parts together: ShowPage looks up its row, ShowSummary sets or clears it,
 * and the task buttons act on it. Creating, editing, scheduling and running go through callbacks
 * that may be unset.
 */
#include "app/ToolsPage.h"

#include "app/DesktopIconModel.h"
#include "app/PageControls.h"
#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/InitProg.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinShell.h"
#include "platform/WinPath.h"
#include "platform/WinShellLink.h"
#include "ui/Form.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramContext.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QToolButton>

namespace {

using pagecontrols::button;
using pagecontrols::field;
using pagecontrols::label;

// Besides joining message lines, this separates the caption from the log file's path in the
// summary's log hint; see ShowSummary.
const QString CrLf = QStringLiteral("\r\n");

// The object names of the controls: "Rest", "Verify" or "Clean" in the middle.
QString infix(TToolKind kind)
{
    return kind == TToolKind::Restore ? QStringLiteral("Rest")
        : kind == TToolKind::Verify   ? QStringLiteral("Verify")
                                      : QStringLiteral("Clean");
}

QString listCaption(TToolKind kind)
{
    return kind == TToolKind::Restore ? gtx("My restore tasks")
        : kind == TToolKind::Verify   ? gtx("My verify tasks")
                                      : gtx("My cleanup tasks");
}

QString missingText(const QString &file) { return SafeFormat(gtx("File\r\n\"%s\"\r\nnot found!"), file); }

} // namespace

// ---- one sub-page -------------------------------------------------------------------------------

TToolSubPage::TToolSubPage(QWidget *parent, TToolKind kind, TTaskList &list, QString &current,
                           const TToolPageLinks &links, const TProgramContext &program)
    : QWidget(parent), m_kind(kind), m_list(list), m_current(current), m_links(links), m_program(program)
{
    setObjectName(QStringLiteral("ts") + infix(kind));
    ChooseFiles = [this](const QString &title, const QString &filter, const QString &folder) {
        // "name|pattern|name|pattern" to the filters of the file dialog
        const QStringList parts = filter.split(QLatin1Char('|'));
        // Pairs are joined in the form Qt expects: "Tasks|*.rsj|All|*" gives "Tasks (*.rsj)" and
        // "All (*)", later joined with ";;". A last part without a partner is dropped, as i + 1
        // must still lie inside the list.
        QStringList filters;
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
        const QStringList hosts =
            QFileDialog::getOpenFileNames(window(), title, win::toHostPath(folder), filters.join(QStringLiteral(";;")));
        // The dialog works with host paths while the task lists hold Windows ones, so the folder
        // is converted on the way in and the chosen files on the way out.
        QStringList files;
        for (const QString &h : hosts)
            files << win::fromHostPath(h);
        return files;
    };
    DesktopFolder = [] { return GetDesktopFolder(); };
    ProgramFile = win::fromHostPath(QCoreApplication::applicationFilePath());
    createControls();
    m_summary = EmptyToolSummary(kind);
}

// Builds one set of controls for the three kinds and varies names, captions and visibility by
// kind. The controls are children of this widget, so Qt deletes them with it. The layout runs last
// because it reads the size hints of controls that must exist by then.
void TToolSubPage::createControls()
{
    const QString n = infix(m_kind);
    const bool verify = m_kind == TToolKind::Verify, cleanup = m_kind == TToolKind::Cleanup;
    laList = label(this, QStringLiteral("laMy") + n, listCaption(m_kind) + QLatin1Char(':'));
    lbList = new QListWidget(this);
    lbList->setObjectName(m_kind == TToolKind::Restore ? QStringLiteral("lbMyRestores")
                          : verify                     ? QStringLiteral("lbMyVerify")
                                                       : QStringLiteral("lbMyCleanup"));
    lbList->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(lbList, &QListWidget::itemClicked, this, [this] { ListClick(); });
    connect(lbList, &QListWidget::itemDoubleClicked, this, [this] { ListDblClick(); });
    // Comes for a row change by mouse, keyboard or setCurrentRow, but not during loadList, which
    // blocks the signals. The focus test keeps a row set by code from loading a summary while the
    // user is elsewhere; a restore task waits for the click.
    connect(lbList, &QListWidget::currentRowChanged, this, [this](int row) {
        updateListButtons();
        // the keyboard moves the focus: verify and clean-up follow it at once
        if (row >= 0 && lbList->hasFocus() && m_kind != TToolKind::Restore)
            ShowSummary(lbList->item(row)->text());
    });

    bbOpen = button(this, QStringLiteral("bb") + n + QStringLiteral("Open"), gtx("&Open"), ToolPageTraits(m_kind).OpenTitle);
    bbNew = button(this, QStringLiteral("bb") + n + QStringLiteral("New"), gtx("&New"));
    bbSort = button(this, QStringLiteral("bb") + n + QStringLiteral("Sort"), gtx("Sor&t"), gtx("Sort tasks alphabetically"));
    bbUp = button(this, QStringLiteral("bb") + n + QStringLiteral("Up"), gtx("Up"));
    bbDown = button(this, QStringLiteral("bb") + n + QStringLiteral("Down"), gtx("Down"));
    bbRemove = button(this, QStringLiteral("bb") + n + QStringLiteral("Remove"), gtx("&Remove"),
                      gtx("Remove selected items from list"));
    bbRemAll = button(this, QStringLiteral("bb") + n + QStringLiteral("RemAll"), gtx("Remove &all"));

    laTaskCap = label(this, QStringLiteral("la") + n + QStringLiteral("Task"), gtx("Task:"));
    edTask = field(this, QStringLiteral("ed") + n + QStringLiteral("Task"));
    laMode = label(this, QStringLiteral("la") + n + QStringLiteral("Mode"));
    edFrom = field(this, cleanup ? QStringLiteral("edCleanDir") : QStringLiteral("ed") + n + QStringLiteral("From"));
    laTo = label(this, QStringLiteral("la") + n + QStringLiteral("To"),
                 verify ? gtx("Compare to:") : gtx("To:"));
    edTo = field(this, QStringLiteral("ed") + n + QStringLiteral("To"));
    // Clean-up has one directory and no target. The two controls still exist, so ShowSummary can
    // fill edTo without asking for the kind; they are hidden here and left out by layoutControls.
    laTo->setVisible(!cleanup);
    edTo->setVisible(!cleanup);
    if (cleanup)
        laMode->setText(gtx("Directory:"));
    laInfo = label(this, QStringLiteral("la") + n + QStringLiteral("Info"));
    laInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    laInfo->setWordWrap(true);

    bbEdit = button(this, QStringLiteral("bb") + n + QStringLiteral("Edit"), gtx("&Edit"));
    bbStart = button(this, QStringLiteral("bb") + n + QStringLiteral("Start"), gtx("&Start"));
    bbShowLog = button(this, QStringLiteral("bb") + n + QStringLiteral("ShowLog"), gtx("Show &log"));
    bbSchedule = button(this, QStringLiteral("bb") + n + QStringLiteral("Schedule"), gtx("Task Sc&heduler"));
    bbShortcut = button(this, QStringLiteral("bb") + n + QStringLiteral("Shortcut"), gtx("Short&cut"));
    bbStart->SetDefault(true);

    connect(bbNew, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(bbOpen, &QPushButton::clicked, this, [this] { OpenClick(); });
    connect(bbEdit, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(bbSort, &QPushButton::clicked, this, [this] { SortClick(); });
    connect(bbUp, &QPushButton::clicked, this, [this] { UpClick(); });
    connect(bbDown, &QPushButton::clicked, this, [this] { DownClick(); });
    connect(bbRemove, &QPushButton::clicked, this, [this] { RemoveClick(); });
    connect(bbRemAll, &QPushButton::clicked, this, [this] { RemAllClick(); });
    connect(bbSchedule, &QPushButton::clicked, this, [this] { ScheduleClick(); });
    connect(bbShortcut, &QPushButton::clicked, this, [this] { ShortcutClick(); });
    connect(bbStart, &QPushButton::clicked, this, [this] { StartClick(); });
    connect(bbShowLog, &QPushButton::clicked, this, [this] {
        if (m_links.ShowLog && !m_logFile.isEmpty())
            m_links.ShowLog(m_logFile);
    });

    // setTabOrder links two widgets at a time, so prev carries the last one along and the pairs
    // form one chain from the list to the shortcut button.
    QWidget *prev = lbList;
    for (QWidget *w : QList<QWidget *>{bbOpen, bbNew, bbSort, bbUp, bbDown, bbRemove, bbRemAll, edTask, edFrom, edTo,
                                       bbEdit, bbStart, bbShowLog, bbSchedule, bbShortcut}) {
        setTabOrder(prev, w);
        prev = w;
    }
    layoutControls();
}

void TToolSubPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

// Places everything by hand from the widget's size; called once after the controls are created and
// again on a resize. Below 560 by 360 the layout stops shrinking and its edge is cut off, so that
// the controls do not run into each other.
void TToolSubPage::layoutControls()
{
    // the list with its buttons on the left, the summary with the task buttons on the right
    const int w = qMax(width(), 560), h = qMax(height(), 360);
    // The list gets 9/20 of the width left after the gap of 12. At the smallest width, 560, that
    // is 548 * 9 / 20 = 246, so the right side starts at 258 and is 302 wide.
    const int lw = (w - 12) * 9 / 20;
    const int bh = qMax(26, bbOpen->sizeHint().height());
    laList->setGeometry(0, 0, lw, 20);
    const int rows = 2;
    // Two button rows, each with 4 pixels of space, are taken off the bottom. With h = 360 and bh
    // = 26 they start at 300, and the list ends at 296.
    const int listBottom = h - rows * (bh + 4);
    lbList->setGeometry(0, 22, lw, listBottom - 26);
    const int bw4 = (lw - 18) / 4;
    int x = 0;
    for (TButton *b : {bbOpen, bbNew, bbSort, bbUp}) {
        b->setGeometry(x, listBottom, bw4, bh);
        x += bw4 + 6;
    }
    const int bw3 = (lw - 12) / 3;
    x = 0;
    for (TButton *b : {bbDown, bbRemove, bbRemAll}) {
        // The last button of the row takes what is left up to the list's edge, since the division
        // by 3 may lose a pixel or two. The row of bbShowLog does the same.
        b->setGeometry(x, listBottom + bh + 4, b == bbRemAll ? lw - x : bw3, bh);
        x += bw3 + 6;
    }
    const int rx = lw + 12, rw = w - rx;
    const int fh = qMax(24, edTask->sizeHint().height());
    laTaskCap->setGeometry(rx, 0, rw, 20);
    edTask->setGeometry(rx, 22, rw, fh);
    int y = 22 + fh + 8;
    laMode->setGeometry(rx, y, rw, 20);
    edFrom->setGeometry(rx, y + 22, rw, fh);
    y += 22 + fh + 8;
    // Without the target field y stays where it is, and the information text below starts higher
    // and gets the space.
    if (m_kind != TToolKind::Cleanup) {
        laTo->setGeometry(rx, y, rw, 20);
        edTo->setGeometry(rx, y + 22, rw, fh);
        y += 22 + fh + 8;
    }
    const int buttonsTop = h - 2 * bh - 6;
    // The text fills the gap between the fields and the task buttons. The minimum of 20 keeps the
    // height positive when large fonts use up that gap.
    laInfo->setGeometry(rx, y, rw, qMax(20, buttonsTop - y - 8));
    const int rb3 = (rw - 12) / 3;
    x = rx;
    for (TButton *b : {bbEdit, bbStart, bbShowLog}) {
        b->setGeometry(x, buttonsTop, b == bbShowLog ? rx + rw - x : rb3, bh);
        x += rb3 + 6;
    }
    const int rb2 = (rw - 6) / 2;
    bbSchedule->setGeometry(rx, buttonsTop + bh + 6, rb2, bh);
    bbShortcut->setGeometry(rx + rb2 + 6, buttonsTop + bh + 6, rw - rb2 - 6, bh);
}

QStringList TToolSubPage::Entries() const
{
    QStringList out;
    for (int i = 0; i < lbList->count(); ++i)
        out << lbList->item(i)->text();
    return out;
}

// The text of the current row, or an empty string when there is none (row -1). ShowSummary takes
// an empty entry as "no task".
QString TToolSubPage::focusedEntry() const
{
    const int row = lbList->currentRow();
    return row >= 0 && row < lbList->count() ? lbList->item(row)->text() : QString();
}

void TToolSubPage::loadList(const QStringList &entries, int focus)
{
    // Clearing and filling would otherwise report row changes from a half-built list. As the
    // blocked signal also drives the list's buttons, they are updated by hand at the end.
    const QSignalBlocker block(lbList);
    lbList->clear();
    lbList->addItems(entries);
    // A focus outside the list, such as -1, selects nothing.
    if (focus >= 0 && focus < lbList->count())
        lbList->setCurrentRow(focus);
    updateListButtons();
}

void TToolSubPage::updateListButtons()
{
    // what the list's buttons can do with the list as it stands
    const int count = lbList->count(), row = lbList->currentRow();
    // With 3 entries and row 2, Up is enabled (2 > 0) and Down is not (2 + 1 is not below 3). With
    // no current row, row is -1 and Up, Down and Remove are all off.
    bbSort->setEnabled(count > 1);
    bbUp->setEnabled(row > 0 && row < count);
    bbDown->setEnabled(row >= 0 && row + 1 < count);
    bbRemove->setEnabled(row >= 0 && row < count);
    bbRemAll->setEnabled(count > 0);
}

// Makes the history list follow the box and reports the change. Call it after the box has its new
// order, since the box is the source here.
void TToolSubPage::syncHistory()
{
    m_list = ToolListFromEntries(Entries());
    if (m_links.Changed)
        m_links.Changed();
}

// Brings list, box and summary into line and returns false when there is no task to show. A caller
// that changes entries must load the box first: if it has entries, they replace the history list.
// If the box is empty, the history list comes back into it, so a caller that empties the box must
// clear that list as well.
bool TToolSubPage::ShowPage()
{
    // the history list from the list box, then the list box from it: both agree in limit and order
    if (lbList->count() > 0)
        syncHistory();
    else
        m_list = ToolListFromEntries(ToolListEntries(m_list));
    const QStringList entries = ToolListEntries(m_list);
    const QString ext = ToolPageTraits(m_kind).Ext;
    int row = ToolEntryRow(m_program.TaskFolder, entries, m_current, ext);
    // The current task may be missing from the list; the first entry then takes its place, and
    // ShowSummary makes it the current task.
    if (row < 0 && !entries.isEmpty())
        row = 0;
    loadList(entries, row);
    if (entries.isEmpty()) {
        ShowSummary(QString());
        return false;
    }
    ShowSummary(entries[row]);
    return true;
}

// Takes over a history list that was changed from outside. The box must be loaded before ShowPage,
// which would otherwise write the old entries over the new list. A hidden page gets its entries
// now and its summary when it is next shown.
void TToolSubPage::ReloadList()
{
    const QStringList entries = ToolListEntries(m_list);
    loadList(entries, entries.isEmpty() ? -1 : 0);
    if (isVisible())
        ShowPage();
}

// Loads the entry's task file, fills the right side and sets the current task that the buttons
// work with. An empty entry or a missing file clears the current task and disables the task
// buttons. Returns whether there is a task to work with.
bool TToolSubPage::ShowSummary(const QString &entry)
{
    const QString file = entry.isEmpty() ? QString() : ToolEntryPath(m_program.TaskFolder, entry, ToolPageTraits(m_kind).Ext);
    if (file.isEmpty() || !FileExists(file)) {
        m_current.clear();
        m_summary = EmptyToolSummary(m_kind);
        m_logFile.clear();
    } else {
        m_current = file;
        try {
            m_summary = ReadToolSummary(m_program, m_kind, file);
        } catch (const std::exception &e) {
            // a task file that cannot be read: the list keeps its state
            ErrorDialog(QString::fromLocal8Bit(e.what()));
            // The unreadable file still counts as found and stays the current task, so its name is
            // shown and Edit and Start remain enabled. With no log hint set here, the log button
            // depends on the empty summary's hint.
            m_summary = EmptyToolSummary(m_kind);
            m_summary.Found = true;
            m_summary.Task = DelExt(ExtractFileName(file));
            m_summary.TaskHint = file;
        }
        // The path of the log file follows the first line break of the hint: in "Log\r\nC:\\a.log"
        // the break is at 3 and the path starts at 3 + 2 = 5. A hint without a break means no log
        // file, and the log button stays off.
        const int cut = m_summary.LogHint.indexOf(CrLf);
        m_logFile = cut >= 0 ? m_summary.LogHint.mid(cut + 2) : QString();
    }
    edTask->setText(m_summary.Task);
    SetHint(edTask, m_summary.TaskHint);
    edFrom->setText(m_summary.From);
    edTo->setText(m_summary.To);
    // Clean-up keeps the fixed caption "Directory:" set when the controls were created.
    if (m_kind != TToolKind::Cleanup)
        laMode->setText(m_summary.ModeText);
    // The replacement works on a copy, so the summary keeps its own line breaks.
    laInfo->setText(QString(m_summary.Info).replace(CrLf, QStringLiteral("\n")));
    SetHint(bbShowLog, m_summary.LogHint);
    const bool found = m_summary.Found;
    bbStart->setEnabled(found);
    bbShortcut->setEnabled(found);
    bbEdit->setEnabled(found);
    bbShowLog->setEnabled(found && !m_logFile.isEmpty());
    bbSchedule->setEnabled(found && m_program.TaskSchedulerReady && bool(m_links.ScheduleTask));
    return found;
}

// Puts a task that was just saved at the top and shows it. An empty name, which also stands for an
// unset callback in OpenTask, changes nothing. The box is loaded before ShowPage because ShowPage
// rebuilds the history list from it.
void TToolSubPage::taskSaved(const QString &name)
{
    if (name.isEmpty())
        return;
    m_current = name;
    QStringList entries = Entries();
    ToolEntryToTop(m_program.TaskFolder, entries, name);
    loadList(entries, 0);
    ShowPage();
}

// Edits a task named by its full path. Returns 4 when the file is missing, otherwise the page
// number of this kind, whether or not the editor saved something.
int TToolSubPage::OpenTask(const QString &file)
{
    if (!FileExists(file)) {
        ErrorDialog(missingText(file));
        return 4;
    }
    const QString saved = m_links.EditTask ? m_links.EditTask(m_kind, file) : QString();
    taskSaved(saved);
    return ToolPageTraits(m_kind).PageNumber;
}

// Opens an entry of the recent list, with the same return values as OpenTask. An entry whose file
// is gone is removed from both the history list and the box; if it stayed in the box, the next
// ShowPage would bring it back.
int TToolSubPage::OpenRecent(const QString &entry, const QPoint &pos)
{
    const QString file = ToolEntryPath(m_program.TaskFolder, entry, ToolPageTraits(m_kind).Ext);
    if (FileExists(file))
        return OpenTask(file);
    ErrorDialogAt(pos, missingText(file));
    for (int i = 0; i < m_list.size(); ++i)
        if (m_list[i].Name.compare(entry, Qt::CaseInsensitive) == 0) {
            m_list.removeAt(i);
            break;
        }
    for (int row = 0; row < lbList->count(); ++row)
        if (lbList->item(row)->text().compare(entry, Qt::CaseInsensitive) == 0) {
            // takeItem hands the item over to the caller, so it must be deleted here. The loop
            // stops at the first match, before the changed row numbers could matter.
            delete lbList->takeItem(row);
            break;
        }
    if (m_links.Changed)
        m_links.Changed();
    return 4;
}

QStringList TToolSubPage::RecentEntries() const
{
    QStringList out;
    for (const TTaskListEntry &e : m_list)
        out << e.Name;
    return out;
}

void TToolSubPage::NewClick()
{
    if (!m_links.NewTask)
        return;
    // The current backup task goes along as the starting point; without that callback the name is
    // empty.
    taskSaved(m_links.NewTask(m_kind, m_links.CurrentBackupTask ? m_links.CurrentBackupTask() : QString()));
}

void TToolSubPage::EditClick()
{
    if (m_current.isEmpty() || !m_links.EditTask)
        return;
    taskSaved(m_links.EditTask(m_kind, m_current));
}

void TToolSubPage::OpenClick()
{
    const TToolPageTraits traits = ToolPageTraits(m_kind);
    // The dialog opens in the folder of the current task, or in the task folder when there is
    // none.
    const QString folder = m_current.isEmpty() ? m_program.TaskFolder : ExtractFilePath(m_current);
    const QStringList files = ChooseFiles(traits.OpenTitle, traits.OpenFilter, folder);
    if (files.isEmpty())
        return;
    QStringList entries = Entries();
    // For a single file the current row is passed as the place to insert; for several files -1 is
    // passed instead. The returned row gets the focus.
    const int focus = ToolEntriesInsert(m_program.TaskFolder, entries, files.size() == 1 ? lbList->currentRow() : -1, files);
    loadList(entries, focus);
    // the first file ends on top and is the last one handled
    m_current = ToolEntryPath(m_program.TaskFolder, files.first(), traits.Ext);
    ShowPage();
}

void TToolSubPage::SortClick()
{
    if (lbList->count() < 2 || !ConfirmDialogAt(ControlTopRight(bbSort), gtx("Sort tasks alphabetically?")))
        return;
    // Remembered by its text, because sorting changes the row numbers.
    const QString keep = focusedEntry();
    lbList->setSortingEnabled(true);
    lbList->sortItems();
    // Sorting must be off again: a QListWidget that keeps sorting would put entries added later in
    // alphabetical order and undo Up, Down and the move to the top.
    lbList->setSortingEnabled(false);
    syncHistory();
    const QStringList entries = Entries();
    const int row = entries.indexOf(keep);
    lbList->setCurrentRow(row >= 0 ? row : 0);
}

void TToolSubPage::UpClick()
{
    const int row = lbList->currentRow();
    if (row <= 0)
        return;
    QStringList entries = Entries();
    entries.move(row, row - 1);
    // The focus goes with the moved entry, so repeated clicks carry it further up. It is still the
    // same task, so the summary needs no reload.
    loadList(entries, row - 1);
    syncHistory();
}

void TToolSubPage::DownClick()
{
    const int row = lbList->currentRow();
    if (row < 0 || row + 1 >= lbList->count())
        return;
    QStringList entries = Entries();
    entries.move(row, row + 1);
    loadList(entries, row + 1);
    syncHistory();
}

void TToolSubPage::RemoveClick()
{
    const int row = lbList->currentRow();
    if (lbList->count() == 0 || row < 0
        || !ConfirmDialogAt(ControlBottomRight(bbRemove), gtx("Remove selected items from list?")))
        return;
    QStringList entries = Entries();
    entries.removeAt(row);
    // The entry that moves up into the gap gets the focus. Removing row 2 of 3 leaves 2 entries,
    // so the new last row, 1, is taken; removing the sole entry gives -1 and clears the current
    // task.
    const int next = row < entries.size() ? row : int(entries.size()) - 1;
    m_current = next >= 0 ? ToolEntryPath(m_program.TaskFolder, entries[next], ToolPageTraits(m_kind).Ext) : QString();
    loadList(entries, next);
    // Set before ShowPage: when the last entry is gone the box is empty, and ShowPage would fill
    // it again from the old history list.
    m_list = ToolListFromEntries(entries);
    ShowPage();
    // ShowPage reports a change only while the box has entries, so the emptied list is reported
    // here.
    if (m_links.Changed)
        m_links.Changed();
}

void TToolSubPage::RemAllClick()
{
    if (!ConfirmDialogAt(ControlBottomRight(bbRemAll), gtx("Remove all items from list?")))
        return;
    loadList({}, -1);
    // The history list must be empty before ShowPage, which otherwise loads the removed entries
    // back into the empty box.
    m_list.clear();
    m_current.clear();
    ShowPage();
    if (m_links.Changed)
        m_links.Changed();
}

void TToolSubPage::ScheduleClick()
{
    if (m_current.isEmpty() || !m_links.ScheduleTask)
        return;
    m_links.ScheduleTask(m_kind, m_current);
}

// Asks first, with a question that depends on whether the link already exists, then prepares the
// desktop folder and writes the link. A returned text from the preparation is the error to show,
// and no link is created then.
void TToolSubPage::ShortcutClick()
{
    if (m_current.isEmpty())
        return;
    const QString desktop = DesktopFolder();
    const TToolShortcut link = ToolShortcutFor(m_kind, m_current, desktop, ProgramFile, m_program.TaskFolder);
    const QPoint at = ControlBottomLeft(edFrom);
    if (!ConfirmDialogAt(at, ToolShortcutQuestion(m_kind, link, ToolShortcutExists(link.LinkFile))))
        return;
    const QString missing = PrepareShortcutFolder(desktop);
    if (!missing.isEmpty()) {
        ErrorDialogAt(at, gtx("Error creating desktop shortcut!") + CrLf + missing);
        return;
    }
    const HRESULT hr = CreateShellLink(link.LinkFile, link.Data.Target, link.Data.Arguments, link.Data.WorkingDir,
                                       link.Data.Description, link.Data.IconFile, link.Data.IconIndex, false);
    // The low 16 bits of an HRESULT that wraps a Windows error are the error number itself:
    // 0x80070005 gives 5. A result other than 0 counts as a failure.
    if (hr != 0)
        ErrorDialogAt(at, gtx("Error creating desktop shortcut!") + CrLf + SystemErrorText(quint32(hr) & 0xFFFF));
    else
        NotifyShellChanged();
}

void TToolSubPage::StartClick()
{
    if (m_current.isEmpty() || !m_links.RunTask)
        return;
    if (m_kind == TToolKind::Verify
        && !ConfirmDialogAt(ControlBottomRight(bbStart),
                            SafeFormat(gtx("Start verify task \"%s\"?"), ExtractFileName(m_current))))
        return;
    const TBuResult r = m_links.RunTask(m_kind, m_current);
    // OK and Error need nothing more here; another result names an action to carry out after the
    // run and is passed on.
    if (r != TBuResult::OK && r != TBuResult::Error && m_links.PerformAction)
        m_links.PerformAction(r);
}

void TToolSubPage::ListClick()
{
    const QString entry = focusedEntry();
    if (m_kind == TToolKind::Restore && !entry.isEmpty()) {
        // a task file that is gone leaves the list
        const QString file = ToolEntryPath(m_program.TaskFolder, entry, ToolPageTraits(m_kind).Ext);
        if (!FileExists(file)) {
            ErrorDialog(missingText(file));
            QStringList entries = Entries();
            entries.removeAt(lbList->currentRow());
            loadList(entries, -1);
            ShowPage();
            return;
        }
    }
    ShowSummary(entry);
}

void TToolSubPage::ListDblClick()
{
    // Runs first because it sets the current task that EditClick opens. If the file is gone it
    // clears the current task, and EditClick then does nothing.
    ShowSummary(focusedEntry());
    EditClick();
}

// ---- the page -----------------------------------------------------------------------------------

TToolsPage::TToolsPage(QWidget *parent, TMainConfig &config, TToolPageLinks links)
    : QWidget(parent), m_links(std::move(links))
{
    setObjectName(QStringLiteral("tsTools"));
    // The order restore, verify, clean-up is fixed: Page, ShowPage and the button array below use
    // the same indexes 0 to 2, so a change here must be made there too.
    const struct {
        TToolKind kind;
        TTaskList *list;
        QString *current;
        const char *name;
    } kinds[] = {{TToolKind::Restore, &config.RestoreList, &config.CurrentRest, "sbRestore"},
                 {TToolKind::Verify, &config.VerifyList, &config.CurrentVerify, "sbVerify"},
                 {TToolKind::Cleanup, &config.CleanupList, &config.CurrentClean, "sbCleanUp"}};
    QToolButton **buttons[] = {&sbRestore, &sbVerify, &sbCleanUp};
    for (int i = 0; i < 3; ++i) {
        // The member m_links is passed on, as the parameter links has already been moved from.
        m_pages[i] = new TToolSubPage(this, kinds[i].kind, *kinds[i].list, *kinds[i].current, m_links, config.Program);
        m_pages[i]->hide();
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(kinds[i].name));
        b->setText(ToolPageTraits(kinds[i].kind).Title);
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // i is captured by value, since the loop variable is gone when the click comes.
        connect(b, &QToolButton::clicked, this, [this, i] { ShowPage(i); });
        *buttons[i] = b;
    }
    // setChecked does not send clicked, so this marks the button without loading a page; the
    // sub-pages stay hidden until ShowPage is called.
    sbRestore->setChecked(true);
}

TToolSubPage *TToolsPage::Page(TToolKind kind) const
{
    return m_pages[kind == TToolKind::Restore ? 0 : kind == TToolKind::Verify ? 1 : 2];
}

QString TToolsPage::Title() const { return ToolPageTraits(m_pages[m_active]->Kind()).Title; }

void TToolsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int bh = qMax(26, sbRestore->sizeHint().height());
    const int bw = (width() - 12) / 3;
    int x = 0;
    for (QToolButton *b : {sbRestore, sbVerify, sbCleanUp}) {
        // The last button reaches to the right edge: at a width of 601 the first two are 589 / 3 =
        // 196 wide and the third is 197.
        b->setGeometry(x, 0, b == sbCleanUp ? width() - x : bw, bh);
        x += bw + 6;
    }
    for (TToolSubPage *p : m_pages)
        p->setGeometry(0, bh + 10, width(), height() - bh - 10);
}

void TToolsPage::ReloadLists()
{
    for (TToolSubPage *p : m_pages)
        p->ReloadList();
}

// Shows sub-page 0, 1 or 2. Another number keeps the active one and refreshes it. Checking the
// button does not send clicked, so the call does not come back here.
void TToolsPage::ShowPage(int page)
{
    if (page >= 0 && page <= 2)
        m_active = page;
    QToolButton *buttons[] = {sbRestore, sbVerify, sbCleanUp};
    buttons[m_active]->setChecked(true);
    for (int i = 0; i < 3; ++i)
        m_pages[i]->setVisible(i == m_active);
    // Comes after the switch of visibility and loads the list and summary; the callback follows
    // last, when Title already gives the new page.
    m_pages[m_active]->ShowPage();
    if (PageShown)
        PageShown();
}

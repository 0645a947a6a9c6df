// The main window's controls: the page buttons, the title row, the status bar and the tab order;
// their layout, and their making anew when the language changes.
#include "MainForm.h"
#include "MainFormParts.h"
#include "PrefsDialog.h"
#include "MainWindowConsts.h"
#include "AutoBackupsPage.h"
#include "TaskSchedCmds.h"
#include "SchedTasksPage.h"
#include "ToolsPage.h"
#include "PageControls.h"
#include "foundation/GetText.h"
#include "foundation/FormatSettings.h"
#include "foundation/LangUtils.h"
#include "foundation/LanguageList.h"
#include "foundation/OrvUtils.h"
#include "foundation/StringUtils.h"
#include "tasks/ui/BackupForm.h"
#include "ui/Application.h"
#include "ui/LanguageMenu.h"
#include "ui/ShowMemo.h"
#include "ui/StatusWindow.h"
#include "ui/StyleUtils.h"
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

using namespace MainWindowConsts;
using namespace mainform;

namespace {

using pagecontrols::label;

// A page button of the left column.
QToolButton *pageButton(QWidget *parent, const QString &name, const QString &caption, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Auto-exclusive works among checkable buttons of the same parent, so checking one page button
    // releases the one checked before.
    b->setCheckable(true);
    b->setAutoExclusive(true);
    return b;
}

} // namespace

// The order matters: the list's width places the pane, the tab order needs the widgets of list,
// pane and title row, and the pages come after them. rebuildInLanguage runs the same sequence
// again after deleteControls.
void TBuMainForm::createControls()
{
    createPageButtons();
    createTitleRow();
    const int listWidth = createTaskList();
    // The list starts at 140 and a gap of 10 follows it: a list 300 wide puts the pane at 450.
    createInfoPane(140 + listWidth + 10);
    createStatusBar();
    setMainTabOrder();
    createAutoPage();
    // The controls that make scheduled tasks work only with a connection to the task service.
    m_program->Context.TaskSchedulerReady = ProgramTaskScheduler() != nullptr;
    createToolsPage();
    createSchedPage();
    // Comes last because it reads the list, the pane's buttons and TaskSchedulerReady, which was
    // set just above.
    updateButtons();
}

// The page buttons of the left column.
void TBuMainForm::createPageButtons()
{
    sbBackup = pageButton(this, QStringLiteral("sbBackup"), gtx("Backups"), QStyle::SP_DriveHDIcon);
    sbAuto = pageButton(this, QStringLiteral("sbAuto"), gtx("Time schedules"), QStyle::SP_BrowserReload);
    sbTaskScheduler = pageButton(this, QStringLiteral("sbTaskScheduler"), gtx(" Task Scheduler "),
                                 QStyle::SP_FileDialogDetailedView);
    sbTools = pageButton(this, QStringLiteral("sbTools"), gtx("Tools"), QStyle::SP_FileDialogContentsView);
    sbBackup->setChecked(true);
    // The pages hang on clicked, which setChecked does not emit. Code can therefore check a page
    // button without switching the page a second time.
    connect(sbTaskScheduler, &QToolButton::clicked, this, [this] { ShowSchedulerPage(-1); });
    connect(sbTools, &QToolButton::clicked, this, [this] { ShowToolsPage(-1); });
    connect(sbBackup, &QToolButton::clicked, this, [this] { ShowMainWindow(TMainPage::Backup); });
    connect(sbAuto, &QToolButton::clicked, this, [this] { ShowAutoBackups(); });
    int y = 48;
    // The tops are 48, 118, 188 and 258, each button 64 high with a gap of 6.
    for (QToolButton *b : {sbBackup, sbAuto, sbTaskScheduler, sbTools}) {
        SetBounds(b, 8, y, 120, 64);
        y += 70;
    }
}

// The title and the buttons of the title row; the "keep running" box at the foot of the left column.
void TBuMainForm::createTitleRow()
{
    laTitle = label(this, QStringLiteral("laTitle"), rsDataBackups());
    QFont f = laTitle->font();
    scaleFont(f, 1.5);
    f.setBold(true);
    laTitle->setFont(f);
    SetBounds(laTitle, 140, 10, 380, 28);

    sbErrorStatus = new QToolButton(this);
    sbErrorStatus->setObjectName(QStringLiteral("sbErrorStatus"));
    sbErrorStatus->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    SetHint(sbErrorStatus, rsErrorsOccurred());
    sbErrorStatus->hide();
    connect(sbErrorStatus, &QToolButton::clicked, this, [this] { errorStatusClicked(); });
    cbSysTray = new QCheckBox(rsKeepRunning(), this);
    cbSysTray->setObjectName(QStringLiteral("cbSysTray"));
    sbUtils = new QToolButton(this);
    sbUtils->setObjectName(QStringLiteral("sbUtils"));
    sbUtils->setText(gtx("Utilities"));
    sbUtils->setToolButtonStyle(Qt::ToolButtonTextOnly);
    sbMenu = new QToolButton(this);
    sbMenu->setObjectName(QStringLiteral("sbMenu"));
    sbMenu->setText(gtx("Menu"));
    sbExit = new QToolButton(this);
    sbExit->setObjectName(QStringLiteral("sbExit"));
    sbExit->setText(gtx("End"));
    SetHint(sbExit, gtx("Close Orvane"));
    connect(sbExit, &QToolButton::clicked, this, [this] {
        // "Standby" keeps the program in the notification area; "End" ends it
        if (keepsRunningInBackground())
            close();
        else
            EndProgram();
    });
    // the title-row buttons from the right, each as wide as its caption needs
    int right = m_defWidth - 8;
    // right is the edge still free. With a default width of 800 it starts at 792; a button 70 wide
    // goes to 722, and the next one ends at 718.
    for (QToolButton *b : {sbExit, sbMenu, sbUtils}) {
        // The ampersand marks the shortcut key and is not drawn, so it is not measured. text()
        // returns a copy, so the caption itself keeps it.
        const int w = qMax(70, b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))) + 20);
        SetBounds(b, right - w, 10, w, 26);
        right -= w + 4;
    }
    // 34 is the width of 28 and a gap of 6. The loop above must have placed sbUtils first, as its
    // position is used here.
    SetBounds(sbErrorStatus, sbUtils->x() - 34, 10, 28, 26);
    for (QWidget *w : QList<QWidget *>{sbErrorStatus, sbUtils, sbMenu, sbExit})
        SetAnchors(w, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    // the check box sits below the page buttons, its caption broken into lines of the column
    connect(cbSysTray, &QCheckBox::toggled, this, [this](bool on) {
        // WaitActive follows the box only while the window is visible. A box set while the window
        // is hidden changes the quit button but leaves WaitActive as it is.
        if (isVisible())
            Control().WaitActive = on;
        UpdateQuitButton();
    });
    cbSysTray->setText(WrapCaption(rsKeepRunning(), cbSysTray->fontMetrics(), 120 - 24));
    SetHint(cbSysTray, rsKeepRunning());
    // Measured only now, because the wrapped caption decides how many lines the box needs.
    const int trayHeight = cbSysTray->sizeHint().height();
    // Placed from the bottom up: with a default height of 540 and a box 48 high the top is 458, so
    // it ends at 506, 8 above the status bar.
    SetBounds(cbSysTray, 8, m_defHeight - 26 - 8 - trayHeight, 124, trayHeight);
    SetAnchors(cbSysTray, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom);
}

// The status bar.
void TBuMainForm::createStatusBar()
{
    paStatus = new QWidget(this);
    paStatus->setObjectName(QStringLiteral("paStatus"));
    paStatus->setAutoFillBackground(true);
    SetBounds(paStatus, 0, m_defHeight - 26, m_defWidth, 26);
    SetAnchors(paStatus, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akRight | TAnchorKind::akBottom);
    stVersion = label(paStatus, QStringLiteral("stVersion"));
    stUser = label(paStatus, QStringLiteral("stUser"));
    stPrinter = label(paStatus, QStringLiteral("stPrinter"));
    // The labels get no bounds here: their widths depend on texts that fillStatusBar sets, and
    // layoutControls places them.
    for (QLabel *l : {stVersion, stUser, stPrinter}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
    }
}

// The tab order of the backup page follows its layout.
void TBuMainForm::setMainTabOrder()
{
    setTabOrder(sbBackup, lbMyBackups);
    setTabOrder(lbMyBackups, bbBuOpen);
    QWidget *prev = bbBuOpen;
    for (QWidget *w : QList<QWidget *>{bbBuNew, bbComment, bbBuSort, bbBuUp, bbBuDown, bbBuRemove, bbBuRemAll,
                                       meBackupDesc, edBuDest, paTaskLog, lbTimeSched, bbBuEdit, bbBuStart,
                                       bbBuViewLog, bbBuScheduler, bbBuShortcut, bbBuAddSchedule,
                                       bbBuEditSchedule, cbSysTray, sbUtils, sbMenu, sbExit}) {
        // setTabOrder puts the second widget right after the first, so the chain must be built
        // from front to back, with each widget becoming the start of the next pair.
        setTabOrder(prev, w);
        prev = w;
    }
}

// Ends with a new layout, since the width of each label but the last comes from its text.
void TBuMainForm::fillStatusBar()
{
    stVersion->setText(ProgramVersionText(3));
    stUser->setText(UserNameText());
    const QString printer = m_program->Context.Settings.PrinterSettings.PrtName;
    stPrinter->setText(printer.isEmpty() ? rsNoPrinter() : rsPrinter() + QStringLiteral(": ") + printer);
    layoutControls();
}

// Places what anchors can't: the buttons that share the pane's width and the status labels that
// follow their texts. It runs on each resize and whenever the texts change.
void TBuMainForm::layoutControls()
{
    // A resize can arrive before the controls exist or while they are replaced. stVersion serves
    // as the mark for all of them: it is made after the pane and its buttons, and deleteControls
    // clears it before deleting anything.
    if (!stVersion)
        return;
    // the pane's buttons: three in the first row, two in the others, across the pane
    const int pw = paBackupInfo->width();
    // The last button of a row takes what the division leaves over: a pane 400 wide gives 129, 129
    // and 130, starting at 0, 135 and 270.
    const int bw3 = (pw - 12) / 3;
    bbBuEdit->setGeometry(0, 330, bw3, 28);
    bbBuStart->setGeometry(bw3 + 6, 330, bw3, 28);
    bbBuViewLog->setGeometry(2 * (bw3 + 6), 330, pw - 2 * (bw3 + 6), 28);
    // The same with two columns: 401 gives 197 and 198, the second starting at 203.
    const int bw2 = (pw - 6) / 2;
    bbBuScheduler->setGeometry(0, 362, bw2, 26);
    bbBuShortcut->setGeometry(bw2 + 6, 362, pw - bw2 - 6, 26);
    bbBuAddSchedule->setGeometry(0, 392, bw2, 26);
    bbBuEditSchedule->setGeometry(bw2 + 6, 392, pw - bw2 - 6, 26);
    int x = 2;
    for (QLabel *l : {stVersion, stUser}) {
        // A text 100 wide makes a label of 125, so the one after it starts at 129.
        const int w = l->fontMetrics().horizontalAdvance(l->text()) + 25;
        l->setGeometry(x, 2, w, paStatus->height() - 4);
        x += w + 2;
    }
    // The printer takes the rest of the bar, but at least 40, even if it then runs past the right
    // edge of a narrow window.
    stPrinter->setGeometry(x, 2, qMax(40, paStatus->width() - x - 2), paStatus->height() - 4);
}

void TBuMainForm::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, so that layoutControls reads the pane and status bar widths after
    // its handling of the resize.
    TForm::resizeEvent(event);
    layoutControls();
}

// Only switches the language; the controls are not touched here but made anew when changeEvent
// sees the language change. Choosing the current language does nothing, and a failed change is
// shown as an error box.
void TBuMainForm::setLanguage(const TLangCodeString &code)
{
    if (code == m_program->Context.CurrentLangCode)
        return;
    if (m_runActive) {
        // The window is rebuilt in the new language, which a run in progress must not see.
        m_languages->LoadLanguageNames(m_program->Context.CurrentLangCode);
        return;
    }
    try {
        ChangeLanguage(m_program->Context, code);
    } catch (const Exception &e) {
        ErrorBox(e.Message());
    }
}

void TBuMainForm::changeEvent(QEvent *event)
{
    TForm::changeEvent(event);
    // Controls and menus are made again in the new language once the menu that chose it closed.
    if (event->type() == QEvent::LanguageChange && stVersion && !m_rebuildPending) {
        // Several such events before the timer fires lead to one rebuild. The timer of 0 waits for
        // the event loop, because deleting a menu inside its own handler would pull it away from
        // the code still running in it.
        m_rebuildPending = true;
        QTimer::singleShot(0, this, [this] { rebuildInLanguage(); });
    }
}

// The controls and menus go (the new language makes them again). No handler may reach a control
// while the old ones go and the new ones come.
void TBuMainForm::deleteControls()
{
    // Deleting a null pointer does nothing, so a menu that was never made needs no test.
    for (QMenu *menu : {m_mainMenu, m_trayMenu, m_utilsMenu})
        delete menu;
    m_mainMenu = m_trayMenu = m_taskMenu = m_utilsMenu = nullptr;
    // Only direct children are listed, since each deletes its own children: a full list would
    // still hold the pane's labels after the pane had taken them along.
    const QList<QWidget *> children = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // The pointers are cleared before the deletions, so that handlers called meanwhile see null in
    // tests such as that of stVersion in layoutControls. The pointers to the automatic and tools
    // pages are not among them; rebuildInLanguage clears those beforehand.
    sbBackup = sbAuto = sbTaskScheduler = sbTools = sbMenu = sbUtils = sbExit = sbErrorStatus = nullptr;
    cbSysTray = nullptr;
    laTitle = laMyBackups = laTaskName = imgMode = imgExec = imgMail = imgSec = imgUser = laDest = nullptr;
    pbInfo = laMethod = laSync = laLastBuTime = laRunning = stVersion = stUser = stPrinter = nullptr;
    lbMyBackups = lbTimeSched = nullptr;
    bbBuOpen = bbBuNew = bbComment = bbBuSort = bbBuUp = bbBuDown = bbBuRemove = bbBuRemAll = nullptr;
    bbBuEdit = bbBuStart = bbBuViewLog = bbBuScheduler = bbBuShortcut = bbBuAddSchedule = bbBuEditSchedule = nullptr;
    paBackupInfo = paStatus = nullptr;
    meBackupDesc = nullptr;
    edBuDest = nullptr;
    paTaskLog = nullptr;
    // Children that are windows of their own, such as an open dialog, are kept.
    for (QWidget *w : children)
        if (!w->isWindow())
            delete w;
}

// Saves what the widgets hold, deletes and remakes them, then puts the state back: the check box,
// the selected rows and the open page. Everything to be kept must be read before deleteControls.
void TBuMainForm::rebuildInLanguage()
{
    // Cleared before the test below, so that a later language change can ask for a rebuild even if
    // this one is given up.
    m_rebuildPending = false;
    // A run may have started between the event and the timer; its controls must not be taken away.
    if (m_runActive)
        return;
    syncListFromWidget();
    const bool sysTray = cbSysTray->isChecked();
    const bool autoPage = m_autoPage && m_autoPage->isVisibleTo(this);
    const int autoEntry = m_autoPage ? m_autoPage->Current() : -1;
    // The page's edits would go with its widgets, so they are stored while the page still exists.
    if (autoPage)
        m_autoPage->StoreCurrent();
    // Only the pointer is dropped here; the page itself goes with the other children in
    // deleteControls.
    m_autoPage = nullptr;
    // -1 stands for a tools page that is not open, so that 0 remains a valid page for the choice
    // at the end.
    const int toolsPage = m_toolsPage && m_toolsPage->isVisibleTo(this) ? m_toolsPage->ActivePage() : -1;
    m_toolsPage = nullptr;
    const int row = lbMyBackups->currentRow();
    const QList<int> rows = selectedRows();
    deleteControls();
    createControls();
    createMenus();
    createTray();
    setWindowTitle(FormCaptionText(rsControlPanel()));
    cbSysTray->setChecked(sysTray);
    // The new box starts unchecked, so restoring an unchecked state emits no toggled signal and
    // would leave the quit button as created. Hence the direct call.
    UpdateQuitButton();
    fillStatusBar();
    // Widgets added to a window already visible stay hidden until shown. This loop also shows what
    // creation had hidden, such as the automatic page and the warning button, so updateErrorStatus
    // and the choice of page must come after it.
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isWindow())
            w->show();
    layoutControls();
    fillList();
    // The remembered row may lie outside the refilled list; then the current task of the
    // configuration is selected instead.
    if (row >= 0 && row < lbMyBackups->count())
        selectRows(rows, row);
    else
        SelectCurrentTask();
    showFocusedEntry();
    updateErrorStatus();
    // If neither of the two pages was open, the backup page is shown; that includes the case of an
    // open Task Scheduler page.
    if (autoPage)
        ShowAutoBackups(autoEntry);
    else if (toolsPage >= 0)
        ShowToolsPage(toolsPage);
    else
        showBackupControls(true);
}

#include "MainForm.h"
#include "ui/TabStops.h"
#include "PrefsDialog.h"
#include "PrefsRules.h"
#include "InstanceManager.h"
#include "StartDlg.h"
#include "MainConsts.h"
#include "MainWindowConsts.h"
#include "TrayIconImages.h"
#include "SelectDateDlg.h"

#include "AutoBackupsPage.h"
#include "TaskSchedCmds.h"
#include "SchedTasksPage.h"
#include "LogViewerCmds.h"
#include "TaskWindowLinks.h"
#include "ToolsPage.h"
#include "PageControls.h"

#include "foundation/AutoTask.h"
#include "foundation/BuConsts.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "foundation/LanguageList.h"
#include "foundation/LogNames.h"
#include "foundation/LongPathUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/TextViewUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinShell.h"
#include "platform/WinPath.h"
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/LogDlg.h"
#include "tasks/ui/TaskLogCmds.h"
#include "tasks/ui/WizardDlg.h"
#include "ui/Application.h"
#include "ui/InputTextDlg.h"
#include "tools/ui/ToolWindows.h"
#include "ui/LanguageMenu.h"
#include "ui/MemoDlg.h"
#include "ui/OrvFormUtils.h"
#include "ui/SelectDlg.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "app/UpdateDlg.h"
#include "app/StartImmDlg.h"
#include "ui/StatusWindow.h"
#include "ui/StartStyle.h"
#include "ui/StyleUtils.h"
#include "ui/TrayIcons.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramContext.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

using namespace MainWindowConsts;

namespace {

using pagecontrols::button;
using pagecontrols::label;

const QString CrLf = QStringLiteral("\r\n");
constexpr int CommentRole = Qt::UserRole + 1;

// Web pages of the help menu.
const QString HomePage = QStringLiteral("https://orvane.example.org/");
const QString DownloadPage = QStringLiteral("https://orvane.example.org/download.html");
const QString DonatePage = QStringLiteral("https://orvane.example.org/donate.html");

QColor qcolor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Task entries in the window colours; comment lines bold in the comment colours of the view
// settings (swapped when selected).
class TTaskListDelegate : public QStyledItemDelegate
{
public:
    TTaskListDelegate(const TOrvViewSettings &view, QObject *parent) : QStyledItemDelegate(parent), m_view(view) {}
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
        painter->save();
        painter->fillRect(option.rect, bg);
        painter->setPen(fg);
        painter->setFont(font);
        const QRect r = option.rect.adjusted(5, 0, -2, 0);
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, r.width()));
        if (option.state.testFlag(QStyle::State_HasFocus)) {
            painter->setPen(QPen(fg, 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(qMax(s.height(), option.fontMetrics.height() + 4));
        return s;
    }

private:
    const TOrvViewSettings &m_view;
};

QToolButton *pageButton(QWidget *parent, const QString &name, const QString &caption, QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCheckable(true);
    b->setAutoExclusive(true);
    return b;
}

QLabel *image(QWidget *parent, const QString &name, QStyle::StandardPixmap icon)
{
    auto *l = label(parent, name);
    l->setPixmap(parent->style()->standardIcon(icon).pixmap(16, 16));
    l->setAlignment(Qt::AlignCenter);
    l->hide();
    return l;
}

QAction *item(QMenu *menu, const QString &name, const QString &caption, bool enabled = true)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    a->setEnabled(enabled);
    return a;
}

// Fonts are given in pixels or in points.
void scaleFont(QFont &font, double factor)
{
    if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * factor));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
}

// A one-line label showing as much of its text as fits; the whole text in its hint.
void setElided(QLabel *l, const QString &text)
{
    const QString shown = l->fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, l->width() - 2));
    l->setText(shown);
    if (shown != text)
        l->setToolTip(text);
}

QString quoted(const QString &file)
{
    return file.contains(QLatin1Char(' ')) || file.contains(QLatin1Char(','))
               ? QLatin1Char('"') + file + QLatin1Char('"')
               : file;
}

} // namespace

namespace {
// The notification icon: its number and the message its mouse actions send to the window.
constexpr int TaskBarId = 1;
constexpr int TrayCallbackMessage = WM_USER + 1;
} // namespace

TBuMainForm::TBuMainForm(TProgramContext &Context) : m_program(std::make_unique<TProgram>(Context))
{
    setObjectName(QStringLiteral("BuMainForm"));
    m_program->Windows = this;
    SetKeyPreview(true);
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetClientSize(m_defWidth, m_defHeight);
    setMinimumSize(m_defWidth * 9 / 10, m_defHeight * 9 / 10);
    setWindowTitle(FormCaptionText(rsControlPanel()));
    TMainWindowMetrics &m = m_program->Config.Metrics;
    m.DefWidth = m_defWidth;
    m.DefHeight = m_defHeight;
    m.MinWidth = m_defWidth * 9 / 10;
    m.MinHeight = m_defHeight * 9 / 10;
    m.Left = m.Top = 50;
    createControls();
    createMenus();
    // the notification icon's mouse messages (a left click shows the window; the icon opens its menu)
    m_trayReceiver = new TMessageReceiver([this](int msg, qintptr, qintptr mouse) -> qintptr {
        if (msg == TrayCallbackMessage)
            trayActivated(int(mouse));
        return 0;
    }, this);
    createTray();
    // the tool windows work for this program
    ToolWindowHooks().Program = &m_program->Context;
    // the task window shows its logs in the program's viewer
    TaskLogViewer().ShowLogViewer = [this](const QString &file, bool allowDelete) {
        return ShowLogViewer(m_program->Context, file, allowDelete);
    };
    TaskLogViewer().ViewLastLog = [this](const QString &last, bool check, bool allowDelete) {
        ViewLastLog(m_program->Context, last, check, allowDelete, true, [this](QString &file) { return selectLogFile(file); });
    };
    m_childTimer = new QTimer(this);
    m_childTimer->setInterval(500);
    connect(m_childTimer, &QTimer::timeout, this, [this] {
        if (!Control().PollChildRuns())
            m_childTimer->stop();
        updateButtons();
    });
    m_animTimer = new QTimer(this);
    m_animTimer->setInterval(200);
    connect(m_animTimer, &QTimer::timeout, this, [this] {
        m_iconFrame = (m_iconFrame + 1) % 6;
        setTrayImage(AnimationFrameName(m_iconLetter, m_iconFrame));
        if (m_inTaskBar)
            ModifyTrayIcon(m_trayReceiver->Handle(), TaskBarId, QIcon(), m_animTitle + m_progressInfo);
    });
    Control().ShowChildError = [this](const QString &text) { ErrorBox(text); };
    m_program->ShowError = [this](const QString &text) { ErrorBox(text); };
}

TBuMainForm::~TBuMainForm()
{
    if (m_inTaskBar)
        DeleteTrayIcon(m_trayReceiver->Handle(), TaskBarId);
    FreeToolWindows();
    if (ToolWindowHooks().Program == &m_program->Context)
        ToolWindowHooks().Program = nullptr;
    TaskLogViewer() = TTaskLogViewer();
    m_program->Windows = nullptr;
}

// ---- controls ---------------------------------------------------------------------------------

void TBuMainForm::createControls()
{
    createPageButtons();
    createTitleRow();
    const int listWidth = createTaskList();
    createInfoPane(140 + listWidth + 10);
    createStatusBar();
    setMainTabOrder();
    createAutoPage();
    // The controls that make scheduled tasks work only with a connection to the task service.
    m_program->Context.TaskSchedulerReady = ProgramTaskScheduler() != nullptr;
    createToolsPage();
    createSchedPage();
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
    connect(sbTaskScheduler, &QToolButton::clicked, this, [this] { ShowSchedulerPage(-1); });
    connect(sbTools, &QToolButton::clicked, this, [this] { ShowToolsPage(-1); });
    connect(sbBackup, &QToolButton::clicked, this, [this] { ShowMainWindow(TMainPage::Backup); });
    connect(sbAuto, &QToolButton::clicked, this, [this] { ShowAutoBackups(); });
    int y = 48;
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
    for (QToolButton *b : {sbExit, sbMenu, sbUtils}) {
        const int w = qMax(70, b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))) + 20);
        SetBounds(b, right - w, 10, w, 26);
        right -= w + 4;
    }
    SetBounds(sbErrorStatus, sbUtils->x() - 34, 10, 28, 26);
    for (QWidget *w : QList<QWidget *>{sbErrorStatus, sbUtils, sbMenu, sbExit})
        SetAnchors(w, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    // the check box sits below the page buttons, its caption broken into lines of the column
    connect(cbSysTray, &QCheckBox::toggled, this, [this](bool on) {
        if (isVisible())
            Control().WaitActive = on;
        UpdateQuitButton();
    });
    cbSysTray->setText(WrapCaption(rsKeepRunning(), cbSysTray->fontMetrics(), 120 - 24));
    SetHint(cbSysTray, rsKeepRunning());
    const int trayHeight = cbSysTray->sizeHint().height();
    SetBounds(cbSysTray, 8, m_defHeight - 26 - 8 - trayHeight, 124, trayHeight);
    SetAnchors(cbSysTray, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom);
}

// The list of backup tasks and its two rows of buttons. Returns the width of the list column.
int TBuMainForm::createTaskList()
{
    laMyBackups = label(this, QStringLiteral("laMyBackups"), rsMyBackupTasks() + QLatin1Char(':'));
    lbMyBackups = new QListWidget(this);
    lbMyBackups->setObjectName(QStringLiteral("lbMyBackups"));
    lbMyBackups->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbMyBackups->setItemDelegate(new TTaskListDelegate(m_program->Context.Settings.ViewSettings, lbMyBackups));
    lbMyBackups->setUniformItemSizes(false);
    connect(lbMyBackups, &QListWidget::itemSelectionChanged, this, [this] { showFocusedEntry(); });
    connect(lbMyBackups, &QListWidget::currentRowChanged, this, [this] { showFocusedEntry(); });
    connect(lbMyBackups, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *it) {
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
    int listWidth = 270;
    for (const QList<TButton *> &row : rows) {
        int w = -6;
        for (TButton *b : row)
            w += qMax(63, b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))) + 18) + 6;
        listWidth = qMax(listWidth, w);
    }
    for (int r = 0; r < 2; ++r) {
        int natural = -6;
        for (TButton *b : rows[r])
            natural += qMax(63, b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))) + 18) + 6;
        const int extra = (listWidth - natural) / 4;
        int x = 140;
        for (TButton *b : rows[r]) {
            const int w = qMax(63, b->fontMetrics().horizontalAdvance(b->text().remove(QLatin1Char('&'))) + 18) + extra;
            SetBounds(b, x, 446 + r * 30, w, 26);
            SetAnchors(b, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom);
            x += w + 6;
        }
    }
    SetBounds(laMyBackups, 140, 48, listWidth, 18);
    SetBounds(lbMyBackups, 140, 68, listWidth, 372);
    SetAnchors(lbMyBackups, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akBottom);
    connect(bbBuOpen, &QPushButton::clicked, this, [this] { openTasks(); });
    connect(bbBuNew, &QPushButton::clicked, this, [this] { EditBackupTask(QString()); });
    connect(bbComment, &QPushButton::clicked, this, [this] { insertComment(); });
    connect(bbBuSort, &QPushButton::clicked, this, [this] { sortTasks(); });
    connect(bbBuUp, &QPushButton::clicked, this, [this] { moveUp(); });
    connect(bbBuDown, &QPushButton::clicked, this, [this] { moveDown(); });
    connect(bbBuRemove, &QPushButton::clicked, this, [this] { removeSelected(); });
    connect(bbBuRemAll, &QPushButton::clicked, this, [this] { removeAll(); });
    return listWidth;
}

// The information pane on the selected task, from paneLeft to the right edge.
void TBuMainForm::createInfoPane(int paneLeft)
{
    paBackupInfo = new QWidget(this);
    paBackupInfo->setObjectName(QStringLiteral("paBackupInfo"));
    const int pw = m_defWidth - paneLeft - 8;
    SetBounds(paBackupInfo, paneLeft, 48, pw, 454);
    SetAnchors(paBackupInfo, akAll);
    QWidget *p = paBackupInfo;
    laTaskName = label(p, QStringLiteral("laTaskName"));
    QFont nf = laTaskName->font();
    nf.setBold(true);
    scaleFont(nf, 1.2);
    laTaskName->setFont(nf);
    SetBounds(laTaskName, 0, 0, pw, 24);
    meBackupDesc = new QPlainTextEdit(p);
    meBackupDesc->setObjectName(QStringLiteral("meBackupDesc"));
    meBackupDesc->setReadOnly(true);
    SetHint(meBackupDesc, rsDescriptionForTask());
    SetBounds(meBackupDesc, 0, 26, pw, 58);
    meBackupDesc->viewport()->installEventFilter(this);
    imgMode = image(p, QStringLiteral("imgMode"), QStyle::SP_DialogSaveButton);
    imgExec = image(p, QStringLiteral("imgExec"), QStyle::SP_MediaPlay);
    imgMail = image(p, QStringLiteral("imgMail"), QStyle::SP_MessageBoxInformation);
    imgSec = image(p, QStringLiteral("imgSec"), QStyle::SP_DialogApplyButton);
    imgUser = image(p, QStringLiteral("imgUser"), QStyle::SP_DirHomeIcon);
    SetHint(imgExec, gtx("External programs"));
    SetHint(imgMail, gtx("Send mail"));
    SetHint(imgSec, gtx("Security copies"));
    SetHint(imgUser, gtx("Other account"));
    int x = 0;
    for (QLabel *i : {imgMode, imgExec, imgMail, imgSec, imgUser}) {
        SetBounds(i, x, 88, 20, 20);
        x += 24;
    }
    laDest = label(p, QStringLiteral("laDest"), rsDestination() + QLatin1Char(':'));
    SetBounds(laDest, 0, 112, pw, 18);
    edBuDest = new QLineEdit(p);
    edBuDest->setObjectName(QStringLiteral("edBuDest"));
    edBuDest->setReadOnly(true);
    SetBounds(edBuDest, 0, 130, pw, 24);
    pbInfo = label(p, QStringLiteral("pbInfo"));
    SetBounds(pbInfo, 0, 156, pw, 20);
    laMethod = label(p, QStringLiteral("laMethod"));
    SetBounds(laMethod, 0, 178, pw, 20);
    laSync = label(p, QStringLiteral("laSync"));
    SetBounds(laSync, 0, 200, pw, 20);
    paTaskLog = new QPushButton(p);
    paTaskLog->setObjectName(QStringLiteral("paTaskLog"));
    paTaskLog->setFlat(true);
    paTaskLog->setAutoDefault(false);
    paTaskLog->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 0px; }"));
    paTaskLog->setFocusPolicy(Qt::StrongFocus);
    SetBounds(paTaskLog, 0, 222, pw, 22);
    laLastBuTime = label(p, QStringLiteral("laLastBuTime"));
    SetBounds(laLastBuTime, 0, 246, pw, 20);
    lbTimeSched = new QListWidget(p);
    lbTimeSched->setObjectName(QStringLiteral("lbTimeSched"));
    lbTimeSched->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lbTimeSched->setTextElideMode(Qt::ElideRight);
    SetBounds(lbTimeSched, 0, 270, pw, 52);
    createInfoButtons(pw);
}

// The buttons of the information pane, which share its width (layoutControls), and the line of
// the running task below them.
void TBuMainForm::createInfoButtons(int pw)
{
    QWidget *p = paBackupInfo;
    bbBuEdit = button(p, QStringLiteral("bbBuEdit"), gtx("&Edit"), gtx("Edit selected backup task"));
    bbBuStart = button(p, QStringLiteral("bbBuStart"), gtx("&Start"), gtx("Start selected backup tasks"));
    bbBuViewLog = button(p, QStringLiteral("bbBuViewLog"), gtx("Show &log"));
    bbBuScheduler = button(p, QStringLiteral("bbBuScheduler"), gtx("Task Sc&heduler"));
    bbBuShortcut = button(p, QStringLiteral("bbBuShortcut"), gtx("Short&cut"));
    bbBuAddSchedule = button(p, QStringLiteral("bbBuAddSchedule"), gtx("Add time schedule"));
    bbBuEditSchedule = button(p, QStringLiteral("bbBuEditSchedule"), gtx("Edit time schedule"));
    laRunning = label(p, QStringLiteral("laRunning"));
    QFont rf = laRunning->font();
    rf.setBold(true);
    laRunning->setFont(rf);
    SetBounds(laRunning, 0, 426, pw, 22);
    for (QWidget *w : QList<QWidget *>{laTaskName, meBackupDesc, laDest, edBuDest, pbInfo, laMethod, laSync,
                                       paTaskLog, laLastBuTime, lbTimeSched, laRunning})
        SetAnchors(w, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    bbBuStart->SetDefault(true);
    connect(bbBuStart, &QPushButton::clicked, this, [this] { StartSelectedTasks(); });
    connect(bbBuEdit, &QPushButton::clicked, this, [this] {
        if (m_info.Shown && !m_info.File.isEmpty())
            EditBackupTask(m_info.File);
    });
    connect(bbBuViewLog, &QPushButton::clicked, this, [this] { ShowLogFile(m_info.LogFile, false); });
    connect(bbBuScheduler, &QPushButton::clicked, this, [this] {
        QStringList files;
        for (const int r : selectedRows())
            if (!lbMyBackups->item(r)->data(CommentRole).toBool())
                files << ResolveTaskEntry(lbMyBackups->item(r)->text());
        if (files.size() <= 1)
            files = QStringList{m_info.File};
        NewScheduledTask(files);
    });
    connect(bbBuShortcut, &QPushButton::clicked, this, [this] { CreateTaskShortcut(m_info.File); });
    // A click on the log line edits the task's log settings; Enter on it shows the log (key table).
    connect(paTaskLog, &QPushButton::clicked, this, [this] { editTaskLog(); });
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
        setTabOrder(prev, w);
        prev = w;
    }
}

void TBuMainForm::fillStatusBar()
{
    stVersion->setText(ProgramVersionText(3));
    stUser->setText(UserNameText());
    const QString printer = m_program->Context.Settings.PrinterSettings.PrtName;
    stPrinter->setText(printer.isEmpty() ? rsNoPrinter() : rsPrinter() + QStringLiteral(": ") + printer);
    layoutControls();
}

void TBuMainForm::layoutControls()
{
    if (!stVersion)
        return;
    // the pane's buttons: three in the first row, two in the others, across the pane
    const int pw = paBackupInfo->width();
    const int bw3 = (pw - 12) / 3;
    bbBuEdit->setGeometry(0, 330, bw3, 28);
    bbBuStart->setGeometry(bw3 + 6, 330, bw3, 28);
    bbBuViewLog->setGeometry(2 * (bw3 + 6), 330, pw - 2 * (bw3 + 6), 28);
    const int bw2 = (pw - 6) / 2;
    bbBuScheduler->setGeometry(0, 362, bw2, 26);
    bbBuShortcut->setGeometry(bw2 + 6, 362, pw - bw2 - 6, 26);
    bbBuAddSchedule->setGeometry(0, 392, bw2, 26);
    bbBuEditSchedule->setGeometry(bw2 + 6, 392, pw - bw2 - 6, 26);
    int x = 2;
    for (QLabel *l : {stVersion, stUser}) {
        const int w = l->fontMetrics().horizontalAdvance(l->text()) + 25;
        l->setGeometry(x, 2, w, paStatus->height() - 4);
        x += w + 2;
    }
    stPrinter->setGeometry(x, 2, qMax(40, paStatus->width() - x - 2), paStatus->height() - 4);
}

void TBuMainForm::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    layoutControls();
}

void TBuMainForm::createMenus()
{
    m_mainMenu = new QMenu(this);
    m_mainMenu->setObjectName(QStringLiteral("pmMain"));
    QMenu *m = m_mainMenu;
    connect(item(m, QStringLiteral("pmiBackups"), gtx("Manage backup tasks")), &QAction::triggered, this,
            [this] { ShowMainWindow(TMainPage::Backup); });
    connect(item(m, QStringLiteral("pmiAutoBackups"), gtx("Configure backup time schedules")), &QAction::triggered,
            this, [this] { ShowAutoBackups(); });
    connect(item(m, QStringLiteral("pmiTaskScheduler"), gtx("Use Windows Task Scheduler")), &QAction::triggered, this,
            [this] { ShowSchedulerPage(-1); });
    m->addSeparator();
    connect(item(m, QStringLiteral("pmiNewTask"), gtx("Create new backup task")), &QAction::triggered, this,
            [this] { EditBackupTask(QString()); });
    connect(item(m, QStringLiteral("pmiTbNewTask"), gtx("Create new Thunderbird backup")), &QAction::triggered, this,
            [this] {
                QString name;
                if (NewMailProfileTask(m_program->Context, &m_program->Config.TaskWindow, this, name))
                    EditBackupTask(name);
            });
    connect(item(m, QStringLiteral("pmiEditTask"), gtx("Edit selected backup task")), &QAction::triggered, this,
            [this] {
                if (m_info.Shown && !m_info.File.isEmpty())
                    EditBackupTask(m_info.File);
            });
    connect(item(m, QStringLiteral("pmiStartTasks"), gtx("Start selected backup tasks")), &QAction::triggered, this,
            [this] { StartSelectedTasks(); });
    connect(item(m, QStringLiteral("pmiDelete"), gtx("Delete task files ...")), &QAction::triggered, this,
            [this] { deleteTaskFiles(); });
    m->addSeparator();

    QMenu *logs = m->addMenu(gtx("Logs"));
    logs->setObjectName(QStringLiteral("pmiLogs"));
    QMenu *sel = logs->addMenu(gtx("Selected task"));
    sel->setObjectName(QStringLiteral("pmiSelectedTask"));
    connect(item(sel, QStringLiteral("pmiShowCurrentLog"), gtx("Show log ...")), &QAction::triggered, this,
            [this] { showCurrentLog(); });
    connect(item(sel, QStringLiteral("pmiDelCurrentLog"), gtx("Delete log ...")), &QAction::triggered, this,
            [this] { deleteCurrentLog(); });
    connect(item(sel, QStringLiteral("pmiLogSettings"), gtx("Edit log settings ...")), &QAction::triggered, this,
            [this] { editTaskLog(); });
    connect(item(logs, QStringLiteral("pmiSelectLog"), gtx("Show other log ...")), &QAction::triggered, this,
            [this] { selectAndShowLog(); });
    connect(item(logs, QStringLiteral("pmiErrorLog"), gtx("Show error log ...")), &QAction::triggered, this,
            [this] { showProgramLog(QStringLiteral("OrvErrors.log")); });
    connect(item(logs, QStringLiteral("pmiDeleteLogs"), gtx("Delete old log files ...")), &QAction::triggered, this,
            [this] { DeleteOldLogsAsked(); });
    QMenu *ftp = logs->addMenu(gtx("FTP communication log"));
    connect(item(ftp, QStringLiteral("pmiShowFtpLog"), gtx("Show ...")), &QAction::triggered, this,
            [this] { showProgramLog(QStringLiteral("OrvFtp.log")); });
    connect(item(ftp, QStringLiteral("pmiDelFtpLog"), gtx("Delete ...")), &QAction::triggered, this,
            [this] { deleteProgramLog(QStringLiteral("OrvFtp.log"), gtx("Delete FTP communication log file?")); });
    QMenu *mail = logs->addMenu(gtx("Mail delivery log"));
    connect(item(mail, QStringLiteral("pmiShowMailLog"), gtx("Show ...")), &QAction::triggered, this,
            [this] { showProgramLog(QStringLiteral("OrvSmtp.log")); });
    connect(item(mail, QStringLiteral("pmiDelMailLog"), gtx("Delete ...")), &QAction::triggered, this,
            [this] { deleteProgramLog(QStringLiteral("OrvSmtp.log"), gtx("Delete mail delivery log file?")); });

    QMenu *view = m->addMenu(gtx("View"));
    connect(item(view, QStringLiteral("pmiDefPos"), gtx("Set to default position")), &QAction::triggered, this,
            [this] { resetWindows(1); });
    connect(item(view, QStringLiteral("pmiDefSize"), gtx("Set to default size")), &QAction::triggered, this,
            [this] { resetWindows(2); });
    QMenu *prefs = m->addMenu(gtx("Preferences"));
    prefs->setObjectName(QStringLiteral("pmiPreferences"));
    const char *const pages[] = {"View ...",          "Program start ...", "Shutdown ...",
                                 "Copy options ...",  "Security copies ...", "Log file ...",
                                 "Printer ...",       "Directories ...",   "Other ..."};
    const char *const pageItems[] = {"pmiView",    "pmiStart",   "pmiShutdown",    "pmiCopy", "pmiSecCopies",
                                     "pmiLogFile", "pmiPrinter", "pmiDirectories", "pmiOther"};
    for (int i = 0; i < int(std::size(pages)); ++i)
        connect(item(prefs, QLatin1String(pageItems[i]), gtx(pages[i])), &QAction::triggered, this,
                [this, i] { EditSettings(i); });
    QMenu *language = m->addMenu(gtx("Language"));
    language->setObjectName(QStringLiteral("pmiLanguage"));
    if (!m_languages) {
        m_languages = std::make_unique<TLanguageList>(ProgPath, QStringLiteral("Language.cfg"));
        m_languages->SetOnLanguageItemClick(
            [this](TLanguageMenuItems *, const TLangCodeString &code) { setLanguage(code); });
    }
    new TLanguageMenu(language, m_languages.get());
    m_languages->LoadLanguageNames(CurrentLangCode);
        QMenu *tasks = m->addMenu(gtx("Tasks and preferences"));
    connect(item(tasks, QStringLiteral("pmiExport"), gtx("Export")), &QAction::triggered, this,
            [this] { ExportSettingsAsked(); });
    connect(item(tasks, QStringLiteral("pmiImport"), gtx("Import")), &QAction::triggered, this,
            [this] { ImportSettingsAsked(); });
    connect(item(m, QStringLiteral("pmiUtilities"), gtx("Utility programs ...")), &QAction::triggered, this,
            [this] { EditUtilityPrograms(); });

    QMenu *help = m->addMenu(gtx("Help"));
    help->setObjectName(QStringLiteral("pmiHelp"));
    connect(item(help, QStringLiteral("pmiHelpContext"), rsDataBackups() + QStringLiteral("\tF1")),
            &QAction::triggered, this, [] { ShowHelpTopic(QStringLiteral("orv-panel.html")); });
    connect(item(help, QStringLiteral("pmiHelpOverview"), gtx("Overview") + QStringLiteral("\tF2")),
            &QAction::triggered, this, [] { ShowHelpTopic(); });
    connect(item(help, QStringLiteral("pmiLicense"), gtx("License")), &QAction::triggered, this,
            [] { ShowHelpTopic(QStringLiteral("orv-info.html#license")); });
    connect(item(help, QStringLiteral("pmiVersion"), rsVersion()), &QAction::triggered, this,
            [this] { ShowVersionInfo(); });
    connect(item(help, QStringLiteral("pmiChangelog"), gtx("Changelog")), &QAction::triggered, this, [this] {
        const QString file = ProgPath + gtx("changelog-e.txt");
        if (!FileExists(file)) {
            ErrorDialogAt(infoPaneBottomLeft(), SafeFormat(MainConsts::rsFileNotFound(), file));
            return;
        }
        ShowTextFileSimple(FormCaptionText(rsShowLogFile()), file, CenterMainFormPos, stModal,
                           TShowDlgButtons{sbOpen, sbPrint}, m_program->Context.Settings.PrinterSettings, false, 0);
    });
    connect(item(help, QStringLiteral("pmiRefs"), rsReferences()), &QAction::triggered, this,
            [] { InfoDialog(rsAcknowledgements()); });
    connect(item(help, QStringLiteral("pmiCheckUpdate"), gtx("Check for update ...")), &QAction::triggered, this,
            [this] { UpdateFlow()->CheckForUpdate(); });
    help->addSeparator();
    connect(item(help, QStringLiteral("pmiHomepage"), gtx("Homepage")), &QAction::triggered, this,
            [this] { openWebPage(HomePage); });
    connect(item(help, QStringLiteral("pmiDownload"), gtx("Download")), &QAction::triggered, this,
            [this] { openWebPage(DownloadPage); });
    QAction *donate = item(help, QStringLiteral("pmiDonate"), gtx("Donate"));
    donate->setVisible(false);
    connect(donate, &QAction::triggered, this, [this] { openWebPage(DonatePage); });
    m->addSeparator();
    connect(item(m, QStringLiteral("pmiClose"), gtx("Close Orvane")), &QAction::triggered, this,
            [this] { EndProgram(); });
    connect(sbMenu, &QToolButton::clicked, this,
            [this] { m_mainMenu->popup(sbMenu->mapToGlobal(QPoint(sbMenu->width(), sbMenu->height()))); });

    // the utility programs come later
    createUtilsMenu();
    connect(sbUtils, &QToolButton::clicked, this,
            [this] { m_utilsMenu->popup(sbUtils->mapToGlobal(QPoint(sbUtils->width(), sbUtils->height()))); });
}

void TBuMainForm::createTray()
{
    m_trayMenu = new QMenu(this);
    m_trayMenu->setObjectName(QStringLiteral("pmTaskbar"));
    QMenu *m = m_trayMenu;
    QAction *header = item(m, QStringLiteral("pmiHeader"), QStringLiteral("Orvane"));
    QFont hf = header->font();
    hf.setBold(true);
    header->setFont(hf);
    header->setIcon(QApplication::windowIcon());
    connect(header, &QAction::triggered, this, [this] { ShowMainWindow(TMainPage::Backup); });
    m_taskMenu = m->addMenu(gtx("Start backups"));
    m_taskMenu->setObjectName(QStringLiteral("pmiStartBackups"));
    const struct { const char *menu, *name, *caption; TToolKind kind; } tools[] = {
        {"Restore", "pmiRestoreWindow", "Restore files from backup", TToolKind::Restore},
        {"Verify", "pmiVerifyWindow", "Verify backed-up files", TToolKind::Verify},
        {"Cleanup", "pmiCleanupWindow", "Clean up backup directory", TToolKind::Cleanup},
    };
    for (const auto &t : tools) {
        const TToolKind kind = t.kind;
        QMenu *sub = m->addMenu(gtx(t.menu));
        connect(item(sub, QLatin1String(t.name), gtx(t.caption)), &QAction::triggered, this,
                [this, kind] { OpenToolTask(kind, QString()); });
        // the tool's recent task files below, as the list of its page holds them when the menu opens
        connect(sub, &QMenu::aboutToShow, this, [this, sub, kind] { fillRecentToolTasks(sub, kind); });
    }
    QMenu *standby = m->addMenu(gtx("Standby"));
    connect(item(standby, QStringLiteral("pmiStandbyBackup"), gtx("with backup")), &QAction::triggered, this,
            [this] { m_program->BackupAndSuspend(smStandby); });
    connect(item(standby, QStringLiteral("pmiStandby"), gtx("without backup")), &QAction::triggered, this, [this] {
        Control().SuspendMode = smStandby;
        m_program->SuspendSystem();
    });
    QMenu *shutdown = m->addMenu(gtx("Shutdown"));
    const struct { const char *name, *caption; TDownMode mode; } ends[] = {
        {"pmiShutdownBackup", "with backup", dmShutdown},
        {"pmiHybridBackup", "with backup then hybrid sleep", dmHybrid},
        {"pmiRestartBackup", "with backup then restart", dmRestart},
    };
    for (const auto &e : ends) {
        const TDownMode mode = e.mode;
        connect(item(shutdown, QLatin1String(e.name), gtx(e.caption)), &QAction::triggered, this, [this, mode] {
            if (m_program->BackupAndEnd(mode))
                EndProgram();
        });
    }
    connect(item(shutdown, QStringLiteral("pmiShutdown"), gtx("without backup")), &QAction::triggered, this, [this] {
        Control().DownTask = true;
        Control().LogOffMode = dmPowerOff;
        EndProgram();
    });
    for (const auto &e : {std::pair{"and allow hybrid sleep", dmHybrid}, std::pair{"and restart", dmRestart}}) {
        const TDownMode mode = e.second;
        connect(item(shutdown, QString(), gtx(e.first)), &QAction::triggered, this, [this, mode] {
            Control().DownTask = true;
            Control().LogOffMode = mode;
            EndProgram();
        });
    }
    QMenu *logoff = m->addMenu(gtx("Logoff"));
    connect(item(logoff, QStringLiteral("pmiLogoffBackup"), gtx("with backup")), &QAction::triggered, this, [this] {
        if (m_program->BackupAndEnd(dmLogOff))
            EndProgram();
    });
    connect(item(logoff, QStringLiteral("pmiLogoff"), gtx("without backup")), &QAction::triggered, this, [this] {
        Control().DownTask = true;
        Control().LogOffMode = dmLogOff;
        EndProgram();
    });
    QMenu *show = m->addMenu(gtx("Show"));
    connect(item(show, QStringLiteral("pmiTrayLog"), gtx("Log file")), &QAction::triggered, this,
            [this] { ShowLogFile(m_info.LogFile, false); });
    connect(item(show, QStringLiteral("pmiTrayErrorLog"), gtx("Error log")), &QAction::triggered, this,
            [this] { showProgramLog(QStringLiteral("OrvErrors.log")); });
    connect(item(show, QStringLiteral("pmiTrayHelp"), gtx("Help")), &QAction::triggered, this,
            [] { ShowHelpTopic(); });
    connect(item(show, QStringLiteral("pmiTrayVersion"), gtx("Version info")), &QAction::triggered, this,
            [this] { ShowVersionInfo(); });
    connect(item(show, QStringLiteral("pmiTrayLicense"), gtx("License")), &QAction::triggered, this,
            [] { ShowHelpTopic(QStringLiteral("orv-info.html#license")); });
    QMenu *colours = m->addMenu(gtx("Taskbar icon"));
    colours->setObjectName(QStringLiteral("pmiTaskbarIcon"));
    m_iconColourItems.clear();
    const struct { const char *name, *caption; int choice; } iconItems[] = {
        {"pmiWhiteIcon", "White arrow", 0}, {"pmiYellowIcon", "Yellow arrow", 1}, {"pmiOldIcon", "Old-style", 2}};
    auto *colourGroup = new QActionGroup(colours);
    for (const auto &e : iconItems) {
        QAction *a = item(colours, QLatin1String(e.name), gtx(e.caption));
        a->setCheckable(true);
        a->setData(e.choice);
        a->setChecked(m_program->Config.OldIcon == e.choice || (e.choice == 0 && m_program->Config.OldIcon > 2));
        colourGroup->addAction(a);
        const int choice = e.choice;
        connect(a, &QAction::triggered, this, [this, choice] { setIconColour(choice); });
        m_iconColourItems << a;
    }
        addCompanionItems(m->addMenu(gtx("Utilities")), true);
    connect(item(m, QStringLiteral("pmiTrayUpdate"), gtx("Check for update ...")), &QAction::triggered, this,
            [this] { UpdateFlow()->CheckForUpdate(); });
    connect(item(m, QStringLiteral("pmiReset"), gtx("Reset program")), &QAction::triggered, this, [this] {
        resetWindows(3);
        ShowMainWindow(TMainPage::Backup);
    });
    connect(item(m, QStringLiteral("pmiQuit"), gtx("Quit program")), &QAction::triggered, this,
            [this] { EndProgram(); });
    m->addSeparator();
    item(m, QStringLiteral("pmiTrayCancel"), gtx("Cancel"));
    BuildTaskMenu();

    if (m_trayHost) {
        // a rebuilt menu: the icon stays and opens it
        SetTrayIconMenu(m_trayReceiver->Handle(), TaskBarId, m_trayMenu);
    } else if (TrayAvailable()) {
        m_trayHost = true;
        if (m_trayImage.isEmpty())
            m_trayImage = NotifyIconName(m_program->Config.OldIcon);
        AddNotifyIcon(QString(), QString(), ProgramVersionText(3));
    } else {
        // Without a notification area the window stays the program's presence: the icon's
        // menu is part of the main menu.
        m_trayMenu->setTitle(gtx("Background"));
        m_mainMenu->insertMenu(m_mainMenu->actions().constLast(), m_trayMenu);
        cbSysTray->setEnabled(false);
    }
}

void TBuMainForm::trayActivated(int mouse)
{
    if (mouse == TrayLButtonUp || mouse == TrayLButtonDblClk)
        ShowMainWindow(TMainPage::Backup);
}

QIcon TBuMainForm::trayIcon() const
{
    const bool large = logicalDpiX() >= 192 || devicePixelRatio() >= 2.0;
    QIcon icon = TrayIconImage(m_trayImage, large);
    if (icon.isNull())
        icon = TrayIconImage(QStringLiteral("BIC"), large);
    return icon;
}

bool TBuMainForm::AddNotifyIcon(const QString &title, const QString &text, const QString &tip)
{
    const TOrvViewSettings &vs = m_program->Context.Settings.ViewSettings;
    const TWindowHandle window = m_trayReceiver->Handle();
    DeleteTrayIcon(window, TaskBarId);
    // the program's own icon in the balloon; sounds only where the settings and the run allow them
    const QString shown = vs.ShowNotifications ? title : QString();
    m_inTaskBar = AddTrayIcon(window, TaskBarId, TrayCallbackMessage, vs.PlaySound && Control().SoundOn, tip, text,
                              shown, QApplication::windowIcon(), trayIcon());
    // a right click opens the icon's menu
    if (m_inTaskBar)
        SetTrayIconMenu(window, TaskBarId, m_trayMenu);
    return m_inTaskBar && !shown.isEmpty();
}

bool TBuMainForm::ShowNotification(const QString &title, const QString &text, const QString &tip)
{
    const TOrvViewSettings &vs = m_program->Context.Settings.ViewSettings;
    const QString shown = vs.ShowNotifications ? title : QString();
    if (!m_inTaskBar)
        return AddNotifyIcon(shown, text, tip);
    return ShowTrayBalloon(m_trayReceiver->Handle(), TaskBarId, shown, vs.PlaySound && Control().SoundOn, text)
           && !shown.isEmpty();
}

void TBuMainForm::fillRecentToolTasks(QMenu *menu, TToolKind kind)
{
    const QList<QAction *> actions = menu->actions();
    for (int i = 1; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        delete actions[i];
    }
    prepareToolWindows();
    if (!m_toolsPage)
        return;
    const QStringList entries = m_toolsPage->Page(kind)->RecentEntries();
    if (!entries.isEmpty())
        menu->addSeparator();
    for (int i = 0; i < entries.size(); ++i) {
        // no hot keys: an "&" of a file name shows as it is
        QString caption = entries[i];
        QAction *a = menu->addAction(caption.replace(QLatin1Char('&'), QLatin1String("&&")));
        a->setObjectName(QStringLiteral("pmiRecent%1").arg(i));
        const QString entry = entries[i];
        connect(a, &QAction::triggered, this, [this, kind, entry] {
            prepareToolWindows();
            if (m_toolsPage)
                m_toolsPage->Page(kind)->OpenRecent(entry, QCursor::pos());
        });
    }
}

void TBuMainForm::BuildTaskMenu()
{
    m_taskMenu->clear();
    const QList<TTaskMenuItem> items = TaskMenuItems(m_program->Config.AutoTasks);
    m_taskMenu->setEnabled(!items.isEmpty());
    for (const TTaskMenuItem &it : items) {
        QAction *a = m_taskMenu->addAction(it.Caption);
        a->setObjectName(it.Number == 0 ? QStringLiteral("itmAll") : QStringLiteral("itmAuto%1").arg(it.Number));
        const int number = it.Number;
        connect(a, &QAction::triggered, this, [this, number] { runTrayTasks(number); });
    }
}

void TBuMainForm::runTrayTasks(int number)
{
    const QString list = TaskMenuList(number, int(m_program->Config.AutoTasks.size()));
    if (list.isEmpty() || m_runActive)
        return;
    // confirmed at the mouse: backups only, or backups and then standby or hibernation
    const auto &autoTasks = m_program->Config.AutoTasks;
    const QString name = number == 0 ? gtx("all") : autoTasks[size_t(number - 1)]->TaskName;
    const int answer = ShowStartImmDialog(QCursor::pos(), name);
    if (answer == siCancel)
        return;
    m_runActive = true;
    Control().TaskActive = true;
    m_program->Scheduler.RunBackups(list, okRequest, Control().BuThPr, iaDelay);
    Control().TaskActive = false;
    m_runActive = false;
    // a run requested from the notification area while the program waits in the background
    // leaves the automatic backups waiting for their time
    if (!isVisible())
        m_program->Scheduler.ScheduleEnabled = Control().WaitActive;
    updateErrorStatus();
    if (answer == siStandby || answer == siHibernate) {
        Control().SuspendMode = answer == siStandby ? smStandby : smHibernate;
        m_program->SuspendSystem();
    }
}

// "Run unscheduled backup" of the automatic backups page: the page has asked already.
void TBuMainForm::runAutoEntry(int number)
{
    const QString list = TaskMenuList(number, int(m_program->Config.AutoTasks.size()));
    if (list.isEmpty() || m_runActive)
        return;
    m_runActive = true;
    Control().TaskActive = true;
    m_program->Scheduler.RunBackups(list, okRequest, Control().BuThPr, iaPrompt);
    Control().TaskActive = false;
    m_runActive = false;
    updateErrorStatus();
}

void TBuMainForm::StartIconAnimate(const QString &letter)
{
    m_iconLetter = letter;
    m_iconFrame = 1;
    // the title as it stands now: the progress window shows its percentage in the application's
    // title while the program is in the background, which is no part of the tooltip
    m_animTitle = ProgramVersionText(3);
    setTrayImage(AnimationFrameName(m_iconLetter, m_iconFrame));
    m_animTimer->start();
}

void TBuMainForm::StopIconAnimate(bool normal)
{
    m_animTimer->stop();
    // Backups go back to the normal icon (the error icon after failed runs), the tools to their
    // still icon.
    if (normal)
        setTrayImage(m_program->Context.ErrorCount > 0 ? QStringLiteral("BICA") : NotifyIconName(m_program->Config.OldIcon));
    else
        setTrayImage(m_iconLetter.left(1) + QStringLiteral("IC"));
    if (m_inTaskBar)
        ModifyTrayIcon(m_trayReceiver->Handle(), TaskBarId, QIcon(), ProgramVersionText(3));
}

void TBuMainForm::setTrayImage(const QString &name)
{
    m_trayImage = name;
    if (m_inTaskBar)
        SetTrayIcon(m_trayReceiver->Handle(), TaskBarId, trayIcon());
}

void TBuMainForm::setIconColour(int choice)
{
    m_program->Config.OldIcon = choice;
    if (!m_animTimer->isActive())
        setTrayImage(m_program->Context.ErrorCount > 0 ? QStringLiteral("BICA") : NotifyIconName(choice));
    for (QAction *a : m_iconColourItems)
        a->setChecked(a->data().toInt() == choice);
    try {
        WriteIniInteger(m_program->Context.IniName, QStringLiteral("Config"), QStringLiteral("OldIcon"), choice);
    } catch (const Exception &e) {
        ErrorBox(e.Message());
    }
}

void TBuMainForm::SetProgressInfo(const QString &action, const QString &name, int percent)
{
    m_progressInfo = ProgressInfoText(action, name, percent);
}

void TBuMainForm::ShowVersionInfo()
{
    // name and bitness, the version once, the date the program was built (its file's date)
    QString text = ProgramTitle() + BitnessSuffix() + QStringLiteral(" (") + rsVersion() + QLatin1Char(' ')
                   + GetProgVersion(3, QStringLiteral("0.0.0.0")) + QLatin1Char(')');
    const QDate built = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().date();
    if (built.isValid())
        text += QStringLiteral(" - ") + DateToStr(EncodeDate(built.year(), built.month(), built.day()));
    InfoDialog(text + CrLf + NoticeText());
}

// ---- window life ------------------------------------------------------------------------------

void TBuMainForm::FormShow()
{
    TFormPos &pos = m_program->Config.FormPos;
    if (pos.w > 0 && pos.h > 0)
        FitFormToMonitor(pos, this);
    m_program->Scheduler.ScheduleEnabled = false;
    setWindowTitle(FormCaptionText(rsControlPanel()));
    cbSysTray->setChecked(m_program->Config.SysTray);
    UpdateQuitButton();
    fillStatusBar();
    if (m_program->Context.Settings.LogSettings.LogDelSettings.Auto == 2)
        DeleteOldLogs(GetLogFolder(m_program->Context), m_program->Context.Settings.LogSettings.LogDelSettings, Now());
    updateErrorStatus();
}

void TBuMainForm::LoadTaskList()
{
    m_listLoaded = true;
    fillList();
    SelectCurrentTask();
    // the automatic backups of the configuration reach the notification menu too
    BuildTaskMenu();
}

void TBuMainForm::fillList()
{
    const QSignalBlocker block(lbMyBackups);
    lbMyBackups->clear();
    for (const TTaskListEntry &e : m_program->Config.BackupList) {
        auto *it = new QListWidgetItem(e.Name, lbMyBackups);
        it->setData(CommentRole, e.Marked);
        if (!e.Marked)
            it->setToolTip(ResolveTaskEntry(e.Name));
    }
}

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
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TBuMainForm::selectRows(const QList<int> &rows, int focus)
{
    {
        const QSignalBlocker block(lbMyBackups);
        lbMyBackups->clearSelection();
        if (focus >= 0 && focus < lbMyBackups->count())
            lbMyBackups->setCurrentRow(focus, QItemSelectionModel::NoUpdate);
        for (const int r : rows)
            if (r >= 0 && r < lbMyBackups->count())
                lbMyBackups->item(r)->setSelected(true);
    }
    showFocusedEntry();
}

bool TBuMainForm::SelectCurrentTask()
{
    TMainConfig &c = m_program->Config;
    int row = c.CurrentTask.isEmpty() ? -1 : IndexOfTask(c.BackupList, c.CurrentTask);
    if (row < 0)
        for (int i = 0; i < c.BackupList.size(); ++i)
            if (!c.BackupList[i].Marked) {
                row = i;
                break;
            }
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
    ShowTaskInfo(it->data(CommentRole).toBool() ? QString() : it->text());
}

bool TBuMainForm::ShowTaskInfo(const QString &entry)
{
    m_info = ReadTaskInfo(entry);
    TMainConfig &c = m_program->Config;
    if (m_info.Shown)
        c.CurrentTask = m_info.File;
    else if (!m_info.ReadError)
        c.CurrentTask.clear();
    for (QLabel *i : {imgMode, imgExec, imgMail, imgSec, imgUser})
        i->hide();
    laTaskName->setText(m_info.Name);
    SetHint(paBackupInfo, m_info.File);
    SetHint(laTaskName, m_info.File);
    meBackupDesc->setPlainText(m_info.Shown ? m_info.Description.join(QLatin1Char('\n')) : QString());
    meBackupDesc->setVerticalScrollBarPolicy(m_info.Description.size() >= 4 ? Qt::ScrollBarAlwaysOn
                                                                            : Qt::ScrollBarAlwaysOff);
    if (m_info.ModeImage >= 0) {
        SetHint(imgMode, m_info.ModeHint);
        imgMode->show();
    }
    imgExec->setVisible(m_info.HasExec);
    imgMail->setVisible(m_info.HasMail);
    imgSec->setVisible(m_info.HasSec);
    imgUser->setVisible(m_info.HasUser);
    edBuDest->setText(m_info.Destination);
    edBuDest->setCursorPosition(0);
    SetHint(edBuDest, m_info.DestHint);
    SetHint(laMethod, m_info.DestHint);
    setElided(laMethod, m_info.MethodText);
    setElided(laSync, m_info.SyncText);
    paTaskLog->setText(m_info.LogText);
    SetHint(bbBuViewLog, m_info.LogHint);
    setElided(laLastBuTime, m_info.LastBackupText);
    paintInfo();
    lbTimeSched->clear();
    if (m_info.Shown) {
        const QStringList lines = ScheduleLines(c.AutoTasks, m_info.File);
        if (lines.isEmpty()) {
            lbTimeSched->addItem(rsNoSchedule());
            lbTimeSched->setEnabled(false);
        } else {
            lbTimeSched->addItems(lines);
            lbTimeSched->setCurrentRow(0);
            lbTimeSched->setEnabled(true);
        }
    } else {
        lbTimeSched->setEnabled(false);
    }
    updateButtons();
    return m_info.Shown;
}

void TBuMainForm::paintInfo()
{
    const QColor c = qcolor(m_info.Shown ? DestStatusColor(m_info.DestStatus, StyleIsActive())
                                         : DestStatusColor(0, StyleIsActive()));
    QPalette pal = pbInfo->palette();
    pal.setColor(QPalette::WindowText, c);
    pbInfo->setPalette(pal);
    setElided(pbInfo, m_info.StatusText);
}

void TBuMainForm::updateButtons()
{
    const bool shown = m_info.Shown;
    bbBuStart->setEnabled(shown && !m_runActive);
    bbBuViewLog->setEnabled(shown);
    paTaskLog->setEnabled(shown);
    if (QAction *a = findChild<QAction *>(QStringLiteral("pmiStartTasks")))
        a->setEnabled(shown && !m_runActive);
    bbBuEdit->setEnabled(shown && !m_runActive);
    // windows of later versions: schedules, Task Scheduler
    bbBuShortcut->setEnabled(shown && !m_info.File.isEmpty());
    bbBuAddSchedule->setEnabled(shown && !m_info.File.isEmpty());
    bbBuEditSchedule->setEnabled(shown && lbTimeSched->isEnabled() && lbTimeSched->currentRow() >= 0);
    bbBuScheduler->setEnabled(shown && !m_info.File.isEmpty() && m_program->Context.TaskSchedulerReady);
    const bool any = lbMyBackups->count() > 0;
    bbBuSort->setEnabled(any && !m_runActive);
    bbBuRemAll->setEnabled(any && !m_runActive);
    bbBuRemove->setEnabled(any && !m_runActive);
    bbBuUp->setEnabled(any && !m_runActive);
    bbBuDown->setEnabled(any && !m_runActive);
}

void TBuMainForm::updateErrorStatus()
{
    sbErrorStatus->setVisible(m_program->Context.ErrorCount >= 1);
    const int choice = m_program->Config.OldIcon >= 0 && m_program->Config.OldIcon <= 2 ? m_program->Config.OldIcon : 0;
    for (QAction *a : m_iconColourItems)
        a->setChecked(a->data().toInt() == choice);
    if (!m_animTimer || !m_animTimer->isActive())
        setTrayImage(m_program->Context.ErrorCount > 0 ? QStringLiteral("BICA") : NotifyIconName(choice));
}

void TBuMainForm::errorStatusClicked()
{
    const int r = ShowSelectDialogAt(ControlBottomLeft(sbErrorStatus), ProgramVersionText(0), rsErrorsOccurred(),
                                     mtWarning, {}, TButtonArray{rsYes(), rsIgnore()});
    if (r < 0)
        return;
    m_program->Context.ErrorCount = 0;
    updateErrorStatus();
    if ((r & 0xFF) == 0)
        showProgramLog(QStringLiteral("OrvErrors.log"));
}

QPoint TBuMainForm::infoPaneBottomLeft() const { return ControlBottomLeft(paBackupInfo); }

// ---- list edits -------------------------------------------------------------------------------

void TBuMainForm::AddBackupTask(const QString &taskFile)
{
    TMainConfig &c = m_program->Config;
    InsertTask(c.BackupList, taskFile, -1);
    c.CurrentTask = taskFile;
    fillList();
    SelectCurrentTask();
}

void TBuMainForm::openTasks()
{
    const TMainConfig &c = m_program->Config;
    const QString start = c.CurrentTask.isEmpty() ? m_program->Context.TaskFolder : ExtractFilePath(c.CurrentTask);
    const QString filter = SafeFormat(rsBackupTasksFilter(), QStringLiteral("buj")).replace(QLatin1Char('|'), QStringLiteral(" ("))
                           + QStringLiteral(");;") + rsAllFilter().replace(QLatin1Char('|'), QStringLiteral(" (")) + QLatin1Char(')');
    const QStringList hosts =
        QFileDialog::getOpenFileNames(this, rsSelectBackupTask(), win::toHostPath(start), filter);
    if (hosts.isEmpty())
        return;
    syncListFromWidget();
    TMainConfig &cfg = m_program->Config;
    if (hosts.size() == 1) {
        const QString file = win::fromHostPath(hosts.first());
        const int focus = lbMyBackups->currentRow();
        InsertTask(cfg.BackupList, file, focus < 0 ? 0 : focus);
        cfg.CurrentTask = file;
    } else {
        for (const QString &h : hosts) {
            const QString file = win::fromHostPath(h);
            InsertTask(cfg.BackupList, file, -1);
            cfg.CurrentTask = file;
        }
    }
    fillList();
    SelectCurrentTask();
}

void TBuMainForm::insertComment()
{
    QString text = QStringLiteral("==> ");
    if (!InputText(ControlTopLeft(bbBuOpen), rsInsertComment(), rsDescription(), false, text))
        return;
    syncListFromWidget();
    TTaskList &list = m_program->Config.BackupList;
    const int focus = lbMyBackups->currentRow();
    const int at = focus < 0 ? int(list.size()) : focus;
    list.insert(at, TTaskListEntry{text, true});
    fillList();
    selectRows({at}, at);
}

void TBuMainForm::editComment(int row)
{
    QListWidgetItem *it = lbMyBackups->item(row);
    if (!it)
        return;
    QString text = it->text();
    if (!InputText(ControlTopLeft(bbBuOpen), rsEditComment(), rsDescription(), false, text))
        return;
    it->setText(text);
    syncListFromWidget();
}

void TBuMainForm::sortTasks()
{
    if (lbMyBackups->count() == 0 || !ConfirmDialogAt(ControlTopRight(bbBuSort), rsSortTasks()))
        return;
    syncListFromWidget();
    QListWidgetItem *focused = lbMyBackups->currentItem();
    const QString focusText = focused ? focused->text() : QString();
    SortTaskGroups(m_program->Config.BackupList);
    fillList();
    int row = -1;
    if (focused)
        for (int i = 0; i < lbMyBackups->count(); ++i)
            if (lbMyBackups->item(i)->text() == focusText) {
                row = i;
                break;
            }
    selectRows(row >= 0 ? QList<int>{row} : QList<int>{}, row);
}

void TBuMainForm::moveUp()
{
    syncListFromWidget();
    const QList<int> rows = MoveEntriesUp(m_program->Config.BackupList, selectedRows());
    fillList();
    selectRows(rows, rows.isEmpty() ? -1 : rows.first());
}

void TBuMainForm::moveDown()
{
    syncListFromWidget();
    const QList<int> rows = MoveEntriesDown(m_program->Config.BackupList, selectedRows());
    fillList();
    selectRows(rows, rows.isEmpty() ? -1 : rows.first());
}

void TBuMainForm::removeSelected()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty() || !ConfirmDialogAt(ControlBottomRight(bbBuRemove), rsRemoveSelected()))
        return;
    syncListFromWidget();
    TMainConfig &c = m_program->Config;
    const int next = RemoveEntries(c.BackupList, rows);
    c.CurrentTask = next < 0 || c.BackupList[next].Marked ? QString() : ResolveTaskEntry(c.BackupList[next].Name);
    fillList();
    SelectCurrentTask();
}

void TBuMainForm::removeAll()
{
    if (lbMyBackups->count() == 0)
        return;
    const int r = ShowSelectDialogAt(ControlBottomRight(bbBuRemAll), rsMyBackupTasks(),
                                     rsRemoveAll() + CrLf + rsAreYouSure(), mtConfirmation, {},
                                     TButtonArray{rsYes()}, rsCheckToConfirm());
    if (r != 256)
        return;
    m_program->Config.BackupList.clear();
    m_program->Config.CurrentTask.clear();
    fillList();
    SelectCurrentTask();
}

void TBuMainForm::editDescription()
{
    if (!m_info.Shown)
        return;
    QString text = m_info.Description.join(CrLf);
    if (!ShowMemoDialog(ControlBottomLeft(paBackupInfo), rsBackupTask() + QStringLiteral(": ") + m_info.Name,
                        rsDescriptionForTask(), text))
        return;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    TUnicodeIniFile ini(m_info.File, TUnicodeIniFile::omWrite);
    ini.WriteString(QStringLiteral("Global"), QStringLiteral("Note"), LinesToNote(lines));
    ini.UpdateFile();
    ShowTaskInfo(m_info.File);
}

void TBuMainForm::editTaskLog()
{
    if (!m_info.Shown || m_info.LogMode < 0)
        return;
    int mode = m_info.LogMode;
    QString name;
    {
        TUnicodeIniFile task(m_info.File, TUnicodeIniFile::omRead);
        name = task.ReadString(QStringLiteral("Global"), QStringLiteral("LogName"), QString());
    }
    if (!ShowLogDialog(m_program->Context, ControlBottomLeft(paTaskLog), m_info.Ftp ? lkFtpBackup : lkBackup, mode,
                       name))
        return;
    // the list of errors during the run is no setting of this dialog: its bit stays as it was
    mode |= m_info.LogMode & lmShowErrors;
    TUnicodeIniFile ini(m_info.File, TUnicodeIniFile::omWrite);
    ini.WriteInteger(QStringLiteral("Global"), QStringLiteral("LogFile"), mode);
    ini.WriteString(QStringLiteral("Global"), QStringLiteral("LogName"), name);
    ini.UpdateFile();
    ShowTaskInfo(m_info.File);
}

// ---- runs -------------------------------------------------------------------------------------

void TBuMainForm::StartSelectedTasks()
{
    TMainConfig &c = m_program->Config;
    if (c.CurrentTask.isEmpty() || m_runActive)
        return;
    QStringList files;
    for (const int r : selectedRows())
        if (!lbMyBackups->item(r)->data(CommentRole).toBool())
            files << ResolveTaskEntry(lbMyBackups->item(r)->text());
    if (!Control().ChildRunsActive() && files.size() <= 1) {
        if (!FileExists(c.CurrentTask)) {
            ErrorDialogAt(ControlTopRight(bbBuEditSchedule), SafeFormat(MainConsts::rsFileNotFound(), c.CurrentTask));
            return;
        }
        runDirect(c.CurrentTask);
        return;
    }
    const int r = ShowSelectDialogAt(ControlTopLeft(bbBuScheduler), bbBuStart->text().remove(QLatin1Char('&')),
                                     SafeFormat(rsBackupTasksSelected(), int(files.size())), mtConfirmation, {},
                                     TButtonArray{rsInSequence(), rsInParallel()},
                                     rsStatusWindow() + QStringLiteral(": ") + rsCloseAutomatically());
    if (r < 0)
        return;
    QStringList existing;
    for (const QString &f : files)
        if (FileExists(f))
            existing << f;
    startChildren(existing, (r & 0xFF) == 1, (r & 256) != 0);
    showFocusedEntry();
}

void TBuMainForm::runDirect(const QString &file)
{
    m_runActive = true;
    setElided(laRunning, rsRunning() + ExtractFileName(file));
    updateButtons();
    StartIconAnimate(QStringLiteral("B"));
    SetProgressInfo(QString(), DelExt(ExtractFileName(file)), 0);
    TRunControl &rc = Control();
    rc.BackupIsRunning = true;
    rc.TaskActive = true;
    rc.RunTaskList(quoted(file), rc.BuThPr, iaPrompt);
    rc.TaskActive = false;
    rc.BackupIsRunning = false;
    StopIconAnimate(true);
    laRunning->clear();
    m_runActive = false;
    updateErrorStatus();
    if (!m_closing)
        ShowTaskInfo(file);
    // a task file handed over while the run was busy opens now
    if (!rc.OpenTaskName.isEmpty()) {
        const QString handed = rc.OpenTaskName;
        rc.OpenTaskName.clear();
        m_program->OpenTaskFile(handed);
    }
}

void TBuMainForm::startChildren(const QStringList &files, bool parallel, bool closeStatus)
{
    QString program = ProgHostFileName();
    if (program.isEmpty())
        program = ProgFileName();
    const QString prefix = ChildCommandPrefix(program, closeStatus ? QStringLiteral("delay") : QStringLiteral("wait"),
                                              Control().IniName);
    if (Control().StartChildRuns(prefix, files, parallel))
        m_childTimer->start();
}

// ---- logs -------------------------------------------------------------------------------------

void TBuMainForm::ShowLogFile(const QString &logFile, bool modal)
{
    QString file = logFile.isEmpty() ? m_program->Context.DefaultLogName : logFile;
    if (!FileExists(file)) {
        const int r = ShowSelectDialogAt(ControlBottomRight(bbBuOpen), rsViewLog(),
                                         rsLogNotFound() + CrLf + file + CrLf + rsShowOtherLog(), mtConfirmation, {},
                                         TButtonArray{rsSelect(), rsDefault()});
        if (r < 0)
            return;
        if ((r & 0xFF) == 0) {
            if (!selectLogFile(file))
                return;
        } else {
            file = m_program->Context.DefaultLogName;
        }
    }
    if (ShowTextDialog && ShowTextDialog->isVisible())
        ShowTextDialog->close();
    ShowTextFile(FormCaptionText(rsShowLogFile()), file, gtx("Previous section"), gtx("Next section"),
                 QStringLiteral("Orvane -"), gtx("Previous error"), gtx("Next error"), QStringLiteral("  *** "),
                 SafeFormat(rsLogFilesFilter(), QStringLiteral("log")) + QLatin1Char('|') + rsAllFilter(),
                 CenterMainFormPos, 0, modal ? stModal : stShow,
                 TShowDlgButtons{sbOpen, sbErase, sbPrint, sbSearch, sbSection, sbError, sbFont, sbCodepage},
                 m_program->Context.Settings.PrinterSettings, 0);
}

void TBuMainForm::showCurrentLog() { ShowLogFile(m_info.LogFile, false); }

void TBuMainForm::deleteCurrentLog()
{
    const QString file = m_info.LogFile;
    if (file.isEmpty() || !FileExists(file)) {
        ErrorDialogAt(infoPaneBottomLeft(), rsNoLogAvailable());
        return;
    }
    if (ConfirmDialogAt(infoPaneBottomLeft(), SafeFormat(rsDeleteLogFile(), ExtractFileName(file))))
        DeleteFileForced(file);
}

bool TBuMainForm::selectLogFile(QString &fileName)
{
    const QString folder = !fileName.isEmpty() && DirectoryExists(ExtractFilePath(fileName))
                               ? ExtractFilePath(fileName)
                               : GetLogFolder(m_program->Context);
    const QString host = QFileDialog::getOpenFileName(
        this, rsLoadLog(), win::toHostPath(folder),
        SafeFormat(rsLogFilesFilter(), QStringLiteral("log")).replace(QLatin1Char('|'), QStringLiteral(" ("))
            + QStringLiteral(");;") + rsAllFilter().replace(QLatin1Char('|'), QStringLiteral(" (")) + QLatin1Char(')'));
    if (host.isEmpty())
        return false;
    fileName = win::fromHostPath(host);
    return true;
}

void TBuMainForm::selectAndShowLog()
{
    QString file = m_info.LogFile;
    if (selectLogFile(file))
        ShowLogFile(file, false);
}

void TBuMainForm::showProgramLog(const QString &fileName)
{
    const QString file = GetLogFolder(m_program->Context) + fileName;
    if (!FileExists(file)) {
        ErrorDialogAt(infoPaneBottomLeft(), SafeFormat(MainConsts::rsFileNotFound(), file));
        return;
    }
    ShowTextFile(FormCaptionText(rsShowLogFile()), file, {}, {}, {}, {}, {}, {},
                 SafeFormat(rsLogFilesFilter(), QStringLiteral("log")) + QLatin1Char('|') + rsAllFilter(),
                 CenterMainFormPos, 0, stModal,
                 TShowDlgButtons{sbOpen, sbErase, sbPrint, sbSearch, sbFont, sbCodepage},
                 m_program->Context.Settings.PrinterSettings, 0);
}

void TBuMainForm::deleteProgramLog(const QString &fileName, const QString &question)
{
    const QString file = GetLogFolder(m_program->Context) + fileName;
    if (!FileExists(file)) {
        ErrorDialogAt(infoPaneBottomLeft(), SafeFormat(MainConsts::rsFileNotFound(), file));
        return;
    }
    if (ConfirmDialog(question))
        DeleteFileForced(file);
}

void TBuMainForm::setLanguage(const TLangCodeString &code)
{
    if (code == CurrentLangCode)
        return;
    if (m_runActive) {
        // The window is rebuilt in the new language, which a run in progress must not see.
        m_languages->LoadLanguageNames(CurrentLangCode);
        return;
    }
    try {
        ChangeLanguage(code);
    } catch (const Exception &e) {
        ErrorBox(e.Message());
    }
}

void TBuMainForm::changeEvent(QEvent *event)
{
    TForm::changeEvent(event);
    // Controls and menus are made again in the new language once the menu that chose it closed.
    if (event->type() == QEvent::LanguageChange && stVersion && !m_rebuildPending) {
        m_rebuildPending = true;
        QTimer::singleShot(0, this, [this] { rebuildInLanguage(); });
    }
}

void TBuMainForm::rebuildInLanguage()
{
    m_rebuildPending = false;
    if (m_runActive)
        return;
    syncListFromWidget();
    const bool sysTray = cbSysTray->isChecked();
    const bool autoPage = m_autoPage && m_autoPage->isVisibleTo(this);
    const int autoEntry = m_autoPage ? m_autoPage->Current() : -1;
    if (autoPage)
        m_autoPage->StoreCurrent();
    m_autoPage = nullptr;
    const int toolsPage = m_toolsPage && m_toolsPage->isVisibleTo(this) ? m_toolsPage->ActivePage() : -1;
    m_toolsPage = nullptr;
    const int row = lbMyBackups->currentRow();
    const QList<int> rows = selectedRows();
    for (QMenu *menu : {m_mainMenu, m_trayMenu, m_utilsMenu})
        delete menu;
    m_mainMenu = m_trayMenu = m_taskMenu = m_utilsMenu = nullptr;
    const QList<QWidget *> children = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // No handler may reach a control while the old ones go and the new ones come.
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
    for (QWidget *w : children)
        if (!w->isWindow())
            delete w;
    createControls();
    createMenus();
    createTray();
    setWindowTitle(FormCaptionText(rsControlPanel()));
    cbSysTray->setChecked(sysTray);
    UpdateQuitButton();
    fillStatusBar();
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->isWindow())
            w->show();
    layoutControls();
    fillList();
    if (row >= 0 && row < lbMyBackups->count())
        selectRows(rows, row);
    else
        SelectCurrentTask();
    showFocusedEntry();
    updateErrorStatus();
    if (autoPage)
        ShowAutoBackups(autoEntry);
    else if (toolsPage >= 0)
        ShowToolsPage(toolsPage);
    else
        showBackupControls(true);
}

void TBuMainForm::deleteTaskFiles()
{
    using namespace MainWindowConsts;
    if (LockFileExists(m_program->Context.IniDir)) {
        ErrorDialog(rsBackupRunningNoDelete());
        return;
    }
    syncListFromWidget();
    TMainConfig &c = m_program->Config;
    const QString start = c.CurrentTask.isEmpty() ? m_program->Context.TaskFolder : ExtractFilePath(c.CurrentTask);
    const auto filterOf = [](const QString &f) {
        QString s = f;
        return s.replace(QLatin1Char('|'), QStringLiteral(" (")) + QLatin1Char(')');
    };
    const QStringList filters = {filterOf(SafeFormat(rsBackupTasksFilter(), QStringLiteral("buj"))),
                                 filterOf(SafeFormat(rsRestoreTasksFilter(), QStringLiteral("rsj"))),
                                 filterOf(SafeFormat(rsCleanupTasksFilter(), QStringLiteral("cuj"))),
                                 filterOf(SafeFormat(rsVerifyTasksFilter(), QStringLiteral("vfj"))),
                                 filterOf(rsAllFilter())};
    // Only the backup page exists so far: it preselects backup tasks.
    QString selected = filters.first();
    const QStringList hosts = QFileDialog::getOpenFileNames(this, rsDeleteSelectedTasks(), win::toHostPath(start),
                                                            filters.join(QStringLiteral(";;")), &selected);
    if (hosts.isEmpty())
        return;
    QStringList files;
    for (const QString &h : hosts)
        files << win::fromHostPath(h);
    const QStringList scheduled = TakeScheduledTasks(files, c.AutoTasks);
    if (!scheduled.isEmpty())
        ErrorDialog(rsTasksHaveSchedules() + scheduled.join(CrLf));
    bool backupDeleted = false;
    for (const QString &file : files) {
        const TTaskFileKind kind = TaskFileKindOf(file);
        const bool current = CurrentTaskOfKind(c, kind).compare(file, Qt::CaseInsensitive) == 0;
        if (!ConfirmDialog(DeleteTaskQuestion(file, current)))
            continue;
        const int error = XlDeleteFile(file, false);
        if (error != 0) {
            ErrorDialog(SystemErrorText(quint32(error)));
            continue;
        }
        ForgetDeletedTask(c, file);
        backupDeleted = backupDeleted || kind == TTaskFileKind::Backup;
    }
    if (backupDeleted) {
        fillList();
        SelectCurrentTask();
    }
}

void TBuMainForm::DeleteOldLogsAsked()
{
    TDateSelection selection = PresetLogDeleteSelection(m_program->Context.Settings.LogSettings.LogDelSettings, Now());
    if (!SelectLogDeleteDate(infoPaneBottomLeft(), rsDeleteLogsOlderThan(), selection))
        return;
    const QString folder = GetLogFolder(m_program->Context);
    const int n = DeleteOldLogs(folder, selection, Now());
    InfoDialog(DeletedLogsText(folder, n));
}

void TBuMainForm::resetWindows(int bits)
{
    if (bits & 1)
        SetLeftTop(50, 50);
    if (bits & 2)
        SetClientSize(m_defWidth, m_defHeight);
    if ((bits & 3) == 3) {
        TFormPos &pos = m_program->Config.FormPos;
        pos.xprim = pos.yprim = pos.xmult = pos.ymult = 50;
        pos.w = m_defWidth;
        pos.h = m_defHeight;
    }
}

void TBuMainForm::openWebPage(const QString &url)
{
    if (!QDesktopServices::openUrl(QUrl(url)))
        ErrorDialog(SafeFormat(rsWebNotAvailable(), url));
}

// ---- the window interface ---------------------------------------------------------------------

void TBuMainForm::ShowLog(const QString &logFile) { ShowLogFile(logFile, true); }

int TBuMainForm::ShowStartDialog(const QString &taskFile)
{
    return ::ShowStartDialog(GetProgramTitle(), taskFile, &m_program->Config);
}

int TBuMainForm::OpenToolTask(TToolKind kind, const QString &taskFile)
{
    prepareToolWindows();
    // a task file opens through its page: a task saved there is listed there
    if (!taskFile.isEmpty() && m_toolsPage)
        return m_toolsPage->Page(kind)->OpenTask(taskFile);
    QString name;
    switch (kind) {
    case TToolKind::Restore:
        ShowRestoreWindow(taskFile, name);
        return 1;
    case TToolKind::Verify:
        ShowVerifyWindow(taskFile, name);
        return 2;
    case TToolKind::Cleanup:
        ShowCleanupWindow(taskFile, name);
        return 3;
    }
    return 4;
}

void TBuMainForm::prepareToolWindows()
{
    // the tool windows write their sections of the configuration file and show their logs here
    TToolWindowHooks &hooks = ToolWindowHooks();
    hooks.IniName = Control().IniName;
    hooks.Program = &m_program->Context;
    hooks.ShowLog = [this](const QString &logFile) { ShowLogFile(logFile, false); };
    hooks.ShowVersionInfo = [this] { ShowVersionInfo(); };
    hooks.IconAnimate = [this](QChar letter, bool on) {
        if (on)
            StartIconAnimate(QString(letter));
        else
            StopIconAnimate(false); // a tool's run ends on its still icon
    };
}

QString TBuMainForm::EditBackupTask(const QString &taskFile)
{
    // The task window edits the task (or a new one when no file is given); a saved task is
    // listed and shown.
    TMainWindowLinks &links = MainWindowLinks();
    links.AutoTasksOf = [this](const QString &file) {
        QList<int> numbers;
        const auto &autos = m_program->Config.AutoTasks;
        for (size_t i = 0; i < autos.size(); ++i)
            if (autos[i] && !autos[i]->TaskName.isEmpty()
                && autos[i]->TaskPath.compare(file, Qt::CaseInsensitive) == 0)
                numbers << int(i) + 1;
        return numbers;
    };
    links.RetargetAutoTask = [this](int number, const QString &file) {
        auto &autos = m_program->Config.AutoTasks;
        if (number < 1 || size_t(number) > autos.size() || !autos[number - 1])
            return;
        autos[number - 1]->TaskPath = file;
        autos[number - 1]->TaskName = DelExt(ExtractFileName(file));
        m_autoTasksChanged = true;
    };
    links.FreeAutoTask = [this] { return GetFreeAutoTask(m_program->Config.AutoTasks); };
    links.SetAutoTask = [this](int index, const QString &file, TAutoStart mode, TDateTime time, quint32 days,
                               bool resume) {
        if (m_autoPage && m_autoPage->isVisibleTo(this))
            m_autoPage->StoreCurrent();
        SetAutoTaskEntry(m_program->Config.AutoTasks, index, file, mode, time, days, resume);
        m_autoTasksChanged = true;
        // a backup that waits for its time needs the program running after the window closes
        if (cbSysTray && UpdateAutoFlags(m_program->Config.AutoTasks).WaitActive)
            cbSysTray->setChecked(true);
    };
    links.StartBackup = [this](const QString &file) {
        if (!m_runActive)
            runDirect(file);
    };
    linkScheduleCommands(links);
    SetTaskCommandLinks(links, m_program->Context);
    // a new task goes through the wizard when the settings say so
    const QString saved = taskFile.isEmpty() && m_program->Context.Settings.OtherSettings.UseWizard
        ? NewTaskWithWizard(m_program->Context, &m_program->Config.TaskWindow, this)
        : ::EditBackupTask(m_program->Context, taskFile, &m_program->Config.TaskWindow, this);
    links = TMainWindowLinks();
    if (m_autoTasksChanged) {
        // the automatic backups run the task under its new name from now on
        m_autoTasksChanged = false;
        SaveConfig();
        BuildTaskMenu();
    }
    if (!saved.isEmpty() && FileExists(saved))
        AddBackupTask(saved);
    return saved;
}

void TBuMainForm::SetCurrentTask(const QString &taskFile)
{
    if (!FileExists(taskFile))
        return;
    AddBackupTask(taskFile);
}

void TBuMainForm::SelectTask(const QString &taskFile) { SetCurrentTask(taskFile); }

void TBuMainForm::ShowMainWindow(TMainPage page)
{
    if (page != TMainPage::Backup) {
        ShowToolsPage(page == TMainPage::Restore ? 0 : page == TMainPage::Verify ? 1 : 2);
        return;
    }
    if (m_autoPage && m_autoPage->isVisibleTo(this))
        m_autoPage->StoreCurrent();
    showBackupControls(true);
    sbBackup->setChecked(true);
    laTitle->setText(rsDataBackups());
    if (!isVisible()) {
        show();
    }
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (!m_listLoaded)
        LoadTaskList();
    else if (!m_info.Shown)
        SelectCurrentTask();
}

void TBuMainForm::BringToFront()
{
    raise();
    activateWindow();
}

void TBuMainForm::ApplyStartStyle(bool darkOption, bool darkSetting)
{
    SetDarkStyleName(DarkStyleName);
    ::ApplyStartStyle(darkOption, darkSetting);
}

void TBuMainForm::KeepGlyphSizes(bool keep)
{
    // the application's tag is the flag the dialogs look at after their construction
    Application().SetTag(keep ? 1 : 0);
}

void TBuMainForm::FirstStart()
{
    const QString text = gtx("The program was started for the first time on your computer.\r\n"
                             "Do you want to use the default program preferences\r\n"
                             "or import formerly exported program preferences and task files?");
    const int r = ShowSelectDialog(FormCaptionText(QString()), text, mtConfirmation, {},
                                   TButtonArray{gtx("Default"), gtx("Import")},
                                   gtx("Customize the program preferences"));
    if (r >= 0) {
        if ((r & 0xFF) == 1)
            ImportSettings(true);
        if ((r & 256) != 0)
            EditSettings(3);
    }
    // Saved at once, whatever the answer (cancelling goes on with the defaults, which the end of
    // the program would save anyway): a second start while this one runs, a scheduled one say,
    // finds the settings and asks no first-start question.
    SaveConfig();
}

void TBuMainForm::CloseForSessionEnd()
{
    // the active (modal) window first, then every other window of the program but this one,
    // which stays for the backups and their end
    if (QWidget *active = QApplication::activeModalWidget())
        active->close();
    else if (QWidget *w = QApplication::activeWindow(); w && w != this)
        w->close();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->isWindow())
            w->close();
}

void TBuMainForm::ErrorBox(const QString &text) { ErrorDialog(text); }

TUpdateFlow *TBuMainForm::UpdateFlow()
{
    if (!m_updateFlow) {
        TUpdateFlow::THost h;
        h.CfgFile = CfgFileName;
        h.ProgramVersion = ProgVersionInfo.Version;
        h.DocsDir = m_program->Context.UserDocsDir;
        h.AutoStart = Control().StartTask;
        h.Portable = Control().IsPortable;
        h.ProgramIdle = [this] { return !m_runActive && !(StatusWindow && StatusWindow->isVisible()); };
        h.OpenWebPage = [this](const QString &) { openWebPage(DownloadPage); };
        h.Ssl.Root = ProgPath + QStringLiteral("orvaneroot.pem");
        h.Ssl.Cert = ProgPath + QStringLiteral("orvane.crt");
        h.Ssl.Key = ProgPath + QStringLiteral("orvane.key");
        m_updateFlow = new TUpdateFlow(this, h, m_program->Context.Settings.StartSettings);
    }
    return m_updateFlow;
}

void TBuMainForm::AutoCheckForUpdate()
{
    UpdateFlow()->AutoCheckForUpdate(Control().UpdateCheck);
}

// ---- keys and closing ---------------------------------------------------------------------------

void TBuMainForm::KeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 && m_schedPage && m_schedPage->isVisible()) {
        ShowSchedulerPage(m_schedPage->SelectedTaskIndex());
        event->accept();
        return;
    }
    const TMainKeyAction a =
        MainKeyAction(event->key(), event->modifiers(), sbBackup->isChecked(), focusWidget() == paTaskLog);
    switch (a.Kind) {
    case TMainKey::None: return;
    case TMainKey::AutoPage: ShowAutoBackups(); break;
    case TMainKey::ShowAutoBackup: ShowAutoBackups(a.Arg); break;
    case TMainKey::ToolsPage: ShowToolsPage(a.Arg); break;
    case TMainKey::EditTask:
        if (m_info.Shown && !m_info.File.isEmpty())
            EditBackupTask(m_info.File);
        break;
    case TMainKey::MoveDown: moveDown(); break;
    case TMainKey::MoveUp: moveUp(); break;
    case TMainKey::StartSelected: StartSelectedTasks(); break;
    case TMainKey::ShowTaskLog: showCurrentLog(); break;
    case TMainKey::BackupPage: ShowMainWindow(TMainPage::Backup); break;
    case TMainKey::OpenMenu: sbMenu->click(); break;
    case TMainKey::HelpOverview: ShowHelpTopic(); break;
    case TMainKey::HelpContext: ShowHelpTopic(QStringLiteral("orv-panel.html")); break;
    case TMainKey::CloseWindow: close(); break;
    case TMainKey::SchedulerPage: ShowSchedulerPage(-1); break;
    default: return; // the pages of later versions
    }
    event->accept();
}

bool TBuMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // The keys of the table come to KeyDown before any mnemonic or shortcut takes them.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (MainKeyAction(key->key(), key->modifiers(), sbBackup->isChecked(), focusWidget() == paTaskLog).Kind
            != TMainKey::None)
            event->accept();
    }
    if (meBackupDesc && watched == meBackupDesc->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        editDescription();
        return true;
    }
    return TForm::eventFilter(watched, event);
}

bool TBuMainForm::CloseQuery() { return !m_runActive; }

void TBuMainForm::closeEvent(QCloseEvent *event)
{
    if (m_runActive) {
        event->ignore();
        return;
    }
    m_program->Config.SysTray = cbSysTray->isChecked();
    if (isVisible()) {
        if (m_autoPage && m_autoPage->isVisibleTo(this))
            m_autoPage->StoreCurrent();
        UpdateStartupShortcut();
    }
    if (!m_closing && keepsRunningInBackground()) {
        // keeps running in the notification area: what the window changed is saved, and the
        // automatic backups that wait for their time start again
        SaveConfig();
        hide();
        BuildTaskMenu();
        AddNotifyIcon(MainConsts::rsOrvane(), MainConsts::rsRemainsActive(), ProgramVersionText(3));
        m_program->Scheduler.ScheduleEnabled = Control().WaitActive;
        event->ignore();
        return;
    }
    SaveConfig();
    TForm::closeEvent(event);
    if (event->isAccepted()) {
        m_closing = true;
        m_program->EndProgram();
    }
}

void TBuMainForm::EditSettings(int page)
{
    TPrefsContext context{m_program->Config.DefTaskDir, m_program->UserDataDir, m_program->ProgramName};
    const TSettingsPlace old = CurrentSettingsPlace(m_program->Context);
    if (!ShowPrefsDialog(page, m_program->Context, context))
        return;
    lbMyBackups->viewport()->update();
    QString message;
    if (!MoveSettingsFolder(m_program->Context, old, message))
        ErrorDialog(message);
    Control().IniName = m_program->Context.IniName;
    // the update check and its proxy live beside the language, not in the configuration
    if (m_program->Context.Settings.StartSettings.UpdateChg) {
        try {
            SaveUpdateSettings(CfgFileName, m_program->Context.Settings.StartSettings);
        } catch (const std::exception &e) {
            ErrorDialog(QString::fromLocal8Bit(e.what()));
        }
    }
    if (SaveConfig())
        SavePrinterSettings(m_program->Context.IniName, QStringLiteral("Printer"), m_program->Context.Settings.PrinterSettings);
    if (m_program->Context.Settings.ViewSettings.WindowActions.contains(waToolTips))
        SetShowHintAll(this, m_program->Context.Settings.ViewSettings.ShowToolTips);
    ApplyFolderSettings(m_program->Context, m_program->Config.DefTaskDir);
    fillStatusBar();
}

bool TBuMainForm::SaveConfig()
{
    syncListFromWidget();
    if (isVisible())
        SaveFormPosition(m_program->Config.FormPos, this);
    QString error;
    if (!m_program->Config.SaveToIni(Control(), error)) {
        ErrorDialog(error);
        return false;
    }
    SaveToolWindowSettings();
    return true;
}

bool TBuMainForm::keepsRunningInBackground() const
{
    // the box is usable only where a notification area can hold the program
    return cbSysTray && cbSysTray->isEnabled() && cbSysTray->isChecked();
}

void TBuMainForm::UpdateQuitButton()
{
    if (!sbExit || !cbSysTray)
        return;
    const bool background = keepsRunningInBackground();
    const QString hint = background ? gtx("Move Orvane to background") : gtx("Close Orvane");
    sbExit->setText(background ? gtx("Standby") : gtx("End"));
    SetHint(sbExit, hint);
    if (m_mainMenu)
        if (QAction *a = m_mainMenu->findChild<QAction *>(QStringLiteral("pmiClose")))
            a->setText(hint);
}

void TBuMainForm::EndProgram()
{
    m_closing = true;
    if (isVisible()) {
        close();
    } else {
        SaveConfig();
        m_program->EndProgram();
    }
}

// ---- automatic backups ------------------------------------------------------------------------

void TBuMainForm::createAutoPage()
{
    TAutoPageLinks links;
    links.KeepRunning = [this] { return cbSysTray && cbSysTray->isChecked(); };
    links.SetKeepRunning = [this](bool on) {
        if (cbSysTray)
            cbSysTray->setChecked(on);
    };
    links.RunEntry = [this](int number) { runAutoEntry(number); };
    links.EditTask = [this](const QString &file) { return EditBackupTask(file); };
    links.ShowLog = [this](const QString &file) { ShowLogFile(file, false); };
    links.OpenBackupPage = [this](const QString &file) {
        AddBackupTask(file);
        ShowMainWindow(TMainPage::Backup);
    };
    // A schedule added, changed or removed shows in the pane of the task it starts at once.
    links.Changed = [this] {
        BuildTaskMenu();
        showFocusedEntry();
    };
    m_autoPage = new TAutoBackupsPage(this, m_program->Config.AutoTasks, m_program->Context, links);
    SetBounds(m_autoPage, 140, 48, m_defWidth - 148, 454);
    SetAnchors(m_autoPage, akAll);
    m_autoPage->hide();
    connect(bbBuAddSchedule, &QPushButton::clicked, this, [this] {
        AddSchedule(ControlBottomLeft(bbBuAddSchedule), m_info.File, false);
    });
    connect(bbBuEditSchedule, &QPushButton::clicked, this, [this] {
        // the entry chosen in the task's list of schedules
        QList<int> entries;
        ScheduleLines(m_program->Config.AutoTasks, m_info.File, &entries);
        const int row = lbTimeSched->currentRow();
        if (row >= 0 && row < entries.size()) {
            RepointAutoTaskEntry(m_program->Config.AutoTasks, entries[row] - 1, m_info.File);
            ShowAutoBackups(entries[row] - 1);
        }
    });
}

void TBuMainForm::showBackupControls(bool on)
{
    for (QWidget *w : QList<QWidget *>{laMyBackups, lbMyBackups, bbBuOpen, bbBuNew, bbComment, bbBuSort, bbBuUp,
                                       bbBuDown, bbBuRemove, bbBuRemAll, paBackupInfo})
        w->setVisible(on);
    if (m_autoPage)
        m_autoPage->setVisible(!on);
    if (m_toolsPage)
        m_toolsPage->hide();
    if (m_schedPage)
        m_schedPage->hide();
}

void TBuMainForm::ShowAutoBackups(int index)
{
    if (!isVisible())
        show();
    if (isMinimized())
        showNormal();
    sbAuto->setChecked(true);
    laTitle->setText(gtx("Backup schedules"));
    showBackupControls(false);
    m_autoPage->Open(index);
    raise();
    activateWindow();
}

bool TBuMainForm::AddSchedule(const QPoint &pos, const QString &taskFile, bool silent)
{
    if (taskFile.isEmpty())
        return false;
    if (!silent && !ConfirmDialogAt(pos, gtx("Add new schedule for this backup?")))
        return false;
    if (m_autoPage && m_autoPage->isVisibleTo(this))
        m_autoPage->StoreCurrent();
    int index = -1;
    if (AddScheduleEntry(m_program->Config.AutoTasks, taskFile, &index) == TAddSchedule::Full) {
        ErrorDialogAt(pos, gtx("The maximum number of 16 backup schedules is exceeded!"));
        return false;
    }
    BuildTaskMenu();
    showFocusedEntry();
    ShowAutoBackups(index);
    return true;
}

void TBuMainForm::UpdateStartupShortcut()
{
    const QString folder = GetStartupFolder();
    if (folder.isEmpty())
        return;
    const TAutoFlags flags = UpdateAutoFlags(m_program->Config.AutoTasks);
    TStartupLinkSpec spec;
    spec.ProgramFile = win::fromHostPath(QCoreApplication::applicationFilePath());
    spec.LinkFile = AddPathDelimiter(folder) + DelExt(ExtractFileName(spec.ProgramFile)) + QStringLiteral(".lnk");
    spec.ProfileFolder = GetAppDataFolder();
    spec.Description = ProgramVersionText(3);
    spec.AutoActive = flags.AutoActive;
    spec.KeepRunning = cbSysTray->isChecked();
    spec.Elevated = IsAdminUser() && ActiveTaskUsesShadowCopies(m_program->Config.AutoTasks);
    ::UpdateStartupShortcut(spec);
}

// The notification icon of the main window: its menu, its images and their animation during runs,
// its balloons.
#include "MainForm.h"
#include "MainFormParts.h"
#include "PrefsDialog.h"
#include "MainWindowConsts.h"
#include "TrayIconImages.h"
#include "AutoBackupsPage.h"
#include "ToolsPage.h"
#include "foundation/AutoTask.h"
#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/FormatSettings.h"
#include "foundation/LanguageList.h"
#include "foundation/OrvUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "tasks/ui/BackupForm.h"
#include "ui/Application.h"
#include "ui/LanguageMenu.h"
#include "ui/OrvFormUtils.h"
#include "ui/ShowMemo.h"
#include "app/UpdateDlg.h"
#include "ui/StyleUtils.h"
#include "ui/TrayIcons.h"
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTimer>

using namespace MainWindowConsts;
using namespace mainform;

namespace {

// The notification icon: its number and the message its mouse actions send to the window.
constexpr int TaskBarId = 1;
// The receiver compares incoming messages with this number, so it must be the one given to
// AddTrayIcon.
constexpr int TrayCallbackMessage = WM_USER + 1;

} // namespace

// The receiver of the notification icon's mouse messages (a left click shows the window; the icon
// opens its menu).
void TBuMainForm::createTrayReceiver()
{
    // The last argument carries the mouse event. Messages with other numbers are ignored and
    // answered with 0.
    m_trayReceiver = new TMessageReceiver([this](int msg, qintptr, qintptr mouse) -> qintptr {
        if (msg == TrayCallbackMessage)
            trayActivated(int(mouse));
        return 0;
    }, this);
}

// The icon's animation while a run is under way: its frames and the progress in its tooltip.
void TBuMainForm::createIconAnimation()
{
    m_animTimer = new QTimer(this);
    // Five frames a second, so the six frames take 1.2 seconds. The timer is only prepared here;
    // StartIconAnimate starts it.
    m_animTimer->setInterval(200);
    connect(m_animTimer, &QTimer::timeout, this, [this] {
        // Runs from 0 to 5 and then starts again at 0.
        m_iconFrame = (m_iconFrame + 1) % 6;
        setTrayImage(AnimationFrameName(m_iconLetter, m_iconFrame));
        // The image was set just above; this call renews the tooltip from the title saved at the
        // start and the latest text of SetProgressInfo.
        if (m_inTaskBar)
            ModifyTrayIcon(m_trayReceiver->Handle(), TaskBarId, QIcon(), m_animTitle + m_progressInfo);
    });
}

void TBuMainForm::removeTrayIcon()
{
    // Does nothing unless the last AddNotifyIcon put the icon up.
    if (m_inTaskBar)
        DeleteTrayIcon(m_trayReceiver->Handle(), TaskBarId);
}

// Builds the complete menu and then hands it to the icon or the main menu. It also creates
// m_taskMenu, which BuildTaskMenu uses without a test, so it must run before LoadTaskList.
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
    addTrayToolMenus(m);
    addTrayEndMenus(m);
    QMenu *show = m->addMenu(gtx("Show"));
    // The log file name is read on the click, so the entry opens the log that is current then.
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
    addTrayIconMenu(m);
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
    // Has no action connected; choosing it merely closes the menu.
    item(m, QStringLiteral("pmiTrayCancel"), gtx("Cancel"));
    // The backups are filled in before the menu is attached, so it is complete when it first
    // opens.
    BuildTaskMenu();
    showTrayMenu();
}

// The tool windows, each with its recent task files.
void TBuMainForm::addTrayToolMenus(QMenu *m)
{
    const struct { const char *menu, *name, *caption; TToolKind kind; } tools[] = {
        {"Restore", "pmiRestoreWindow", "Restore files from backup", TToolKind::Restore},
        {"Verify", "pmiVerifyWindow", "Verify backed-up files", TToolKind::Verify},
        {"Cleanup", "pmiCleanupWindow", "Clean up backup directory", TToolKind::Cleanup},
    };
    for (const auto &t : tools) {
        // Copied because the lambdas outlive both the loop variable and the local table.
        const TToolKind kind = t.kind;
        QMenu *sub = m->addMenu(gtx(t.menu));
        // The empty name opens the tool without a particular task file.
        connect(item(sub, QLatin1String(t.name), gtx(t.caption)), &QAction::triggered, this,
                [this, kind] { OpenToolTask(kind, QString()); });
        // the tool's recent task files below, as the list of its page holds them when the menu opens
        connect(sub, &QMenu::aboutToShow, this, [this, sub, kind] { fillRecentToolTasks(sub, kind); });
    }
}

// "Standby", "Shutdown" and "Logoff", with or without a backup first.
void TBuMainForm::addTrayEndMenus(QMenu *m)
{
    QMenu *standby = m->addMenu(gtx("Standby"));
    connect(item(standby, QStringLiteral("pmiStandbyBackup"), gtx("with backup")), &QAction::triggered, this,
            [this] { m_program->BackupAndSuspend(TSuspendMode::Standby); });
    connect(item(standby, QStringLiteral("pmiStandby"), gtx("without backup")), &QAction::triggered, this, [this] {
        // SuspendSystem takes no argument, so the mode has to be placed in Control() beforehand.
        Control().SuspendMode = TSuspendMode::Standby;
        m_program->SuspendSystem();
    });
    QMenu *shutdown = m->addMenu(gtx("Shutdown"));
    const struct { const char *name, *caption; TDownMode mode; } ends[] = {
        {"pmiShutdownBackup", "with backup", TDownMode::Shutdown},
        {"pmiHybridBackup", "with backup then hybrid sleep", TDownMode::Hybrid},
        {"pmiRestartBackup", "with backup then restart", TDownMode::Restart},
    };
    for (const auto &e : ends) {
        const TDownMode mode = e.mode;
        connect(item(shutdown, QLatin1String(e.name), gtx(e.caption)), &QAction::triggered, this, [this, mode] {
            // The program ends only if BackupAndEnd returns true; otherwise it goes on running.
            if (m_program->BackupAndEnd(mode))
                EndProgram();
        });
    }
    connect(item(shutdown, QStringLiteral("pmiShutdown"), gtx("without backup")), &QAction::triggered, this, [this] {
        // Without a backup the wish is left in Control() before EndProgram is called: DownTask
        // says that something is to follow, LogOffMode says what.
        Control().DownTask = true;
        Control().LogOffMode = TDownMode::PowerOff;
        EndProgram();
    });
    for (const auto &e : {std::pair{"and allow hybrid sleep", TDownMode::Hybrid}, std::pair{"and restart", TDownMode::Restart}}) {
        // The list of pairs exists only for the loop, so the mode is copied for the lambda.
        const TDownMode mode = e.second;
        connect(item(shutdown, QString(), gtx(e.first)), &QAction::triggered, this, [this, mode] {
            Control().DownTask = true;
            Control().LogOffMode = mode;
            EndProgram();
        });
    }
    QMenu *logoff = m->addMenu(gtx("Logoff"));
    connect(item(logoff, QStringLiteral("pmiLogoffBackup"), gtx("with backup")), &QAction::triggered, this, [this] {
        if (m_program->BackupAndEnd(TDownMode::LogOff))
            EndProgram();
    });
    connect(item(logoff, QStringLiteral("pmiLogoff"), gtx("without backup")), &QAction::triggered, this, [this] {
        Control().DownTask = true;
        Control().LogOffMode = TDownMode::LogOff;
        EndProgram();
    });
}

// "Taskbar icon": the icon's colour.
void TBuMainForm::addTrayIconMenu(QMenu *m)
{
    QMenu *colours = m->addMenu(gtx("Taskbar icon"));
    colours->setObjectName(QStringLiteral("pmiTaskbarIcon"));
    // The menu can be built again; clearing keeps setIconColour to the entries of the menu just
    // made.
    m_iconColourItems.clear();
    const struct { const char *name, *caption; int choice; } iconItems[] = {
        {"pmiWhiteIcon", "White arrow", 0}, {"pmiYellowIcon", "Yellow arrow", 1}, {"pmiOldIcon", "Old-style", 2}};
    // An action group is exclusive by default, so checking one colour clears the others.
    auto *colourGroup = new QActionGroup(colours);
    for (const auto &e : iconItems) {
        QAction *a = item(colours, QLatin1String(e.name), gtx(e.caption));
        a->setCheckable(true);
        a->setData(e.choice);
        // A stored value above 2 matches no entry and counts as 0: with 5, "White arrow" is
        // checked.
        a->setChecked(m_program->Config.OldIcon == e.choice || (e.choice == 0 && m_program->Config.OldIcon > 2));
        colourGroup->addAction(a);
        const int choice = e.choice;
        // triggered comes from the user's choice and not from setChecked(), so the check marks can
        // be set by code without calling setIconColour again.
        connect(a, &QAction::triggered, this, [this, choice] { setIconColour(choice); });
        m_iconColourItems << a;
    }
}

// The icon shows the menu; without a notification area the menu becomes part of the main menu.
void TBuMainForm::showTrayMenu()
{
    // m_trayHost is set once a notification area has been found. From then on a rebuilt menu only
    // replaces the icon's old one, and the icon is not added a second time.
    if (m_trayHost) {
        // a rebuilt menu: the icon stays and opens it
        SetTrayIconMenu(m_trayReceiver->Handle(), TaskBarId, m_trayMenu);
    } else if (TrayAvailable()) {
        m_trayHost = true;
        // An image that setTrayImage stored before the icon existed is kept; only an empty name
        // gets the configured colour.
        if (m_trayImage.isEmpty())
            m_trayImage = NotifyIconName(m_program->Config.OldIcon);
        // Empty title and text: the icon appears without a balloon, with the version text as
        // tooltip.
        AddNotifyIcon(QString(), QString(), ProgramVersionText(3));
    } else {
        // Without a notification area the window stays the program's presence: the icon's
        // menu is part of the main menu.
        m_trayMenu->setTitle(gtx("Background"));
        // Goes in before the last entry of the main menu, which must therefore hold at least one.
        m_mainMenu->insertMenu(m_mainMenu->actions().constLast(), m_trayMenu);
        cbSysTray->setEnabled(false);
    }
}

void TBuMainForm::trayActivated(int mouse)
{
    // Both the release of the left button and a double click count; other mouse events, such as
    // moves, are dropped.
    if (mouse == TrayLButtonUp || mouse == TrayLButtonDblClk)
        ShowMainWindow(TMainPage::Backup);
}

QIcon TBuMainForm::trayIcon() const
{
    // The large image is taken from 192 dpi, twice the usual 96, or from a scale factor of 2.
    const bool large = logicalDpiX() >= 192 || devicePixelRatio() >= 2.0;
    QIcon icon = TrayIconImage(m_trayImage, large);
    // An image name that yields no icon falls back to the "BIC" image, so the notification area
    // does not get an empty one.
    if (icon.isNull())
        icon = TrayIconImage(QStringLiteral("BIC"), large);
    return icon;
}

// Puts the icon up anew, with a balloon if there is a title to show. True means that the icon is
// there and a balloon was asked for; the call from showTrayMenu, with its empty title, gives false
// even when the icon appears.
bool TBuMainForm::AddNotifyIcon(const QString &title, const QString &text, const QString &tip)
{
    const TOrvViewSettings &vs = m_program->Context.Settings.ViewSettings;
    const TWindowHandle window = m_trayReceiver->Handle();
    // An icon from an earlier call is removed first, so that the same number is not added twice.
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

// Shows a balloon on the existing icon, or adds the icon if it is not up. The tip is used only in
// that second case; an existing icon keeps its tooltip.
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
    // Entry 0 is the fixed one that opens the tool's window. Everything after it, separator
    // included, dates from the last opening and is deleted, so the list does not grow each time.
    for (int i = 1; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        delete actions[i];
    }
    // Without a tools page there are no recent files, and the fixed entry stands alone.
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
        // replace() above changed caption in place, so the plain entry is taken again for
        // OpenRecent.
        const QString entry = entries[i];
        connect(a, &QAction::triggered, this, [this, kind, entry] {
            // The page is tested again because the click comes later than the filling of the menu.
            if (m_toolsPage)
                m_toolsPage->Page(kind)->OpenRecent(entry, QCursor::pos());
        });
    }
}

// Rebuilds "Start backups" from the automatic backups in the configuration, so it has to be called
// again after these change.
void TBuMainForm::BuildTaskMenu()
{
    m_taskMenu->clear();
    const QList<TTaskMenuItem> items = TaskMenuItems(m_program->Config.AutoTasks);
    // With no backups to start, the submenu is greyed out instead of opening empty.
    m_taskMenu->setEnabled(!items.isEmpty());
    for (const TTaskMenuItem &it : items) {
        QAction *a = m_taskMenu->addAction(it.Caption);
        // Number 0 is the entry for all backups, the others belong to one: number 3 gets the name
        // "itmAuto3".
        a->setObjectName(it.Number == 0 ? QStringLiteral("itmAll") : QStringLiteral("itmAuto%1").arg(it.Number));
        const int number = it.Number;
        connect(a, &QAction::triggered, this, [this, number] { runTrayTasks(number); });
    }
}

// Shows frame 1 at once instead of waiting for the timer; the first tick, 200 milliseconds later,
// brings frame 2. The letter text selects the set of images and is kept for StopIconAnimate.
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
    // Stopped first, as a later tick would put a frame over the still image.
    m_animTimer->stop();
    // Backups go back to the normal icon (the error icon after failed runs), the tools to their
    // still icon.
    if (normal)
        setTrayImage(m_program->Context.ErrorCount > 0 ? QStringLiteral("BICA") : NotifyIconName(m_program->Config.OldIcon));
    else
        setTrayImage(m_iconLetter.left(1) + QStringLiteral("IC"));
    // Sets the tooltip back to the plain title, without the progress of the finished run.
    if (m_inTaskBar)
        ModifyTrayIcon(m_trayReceiver->Handle(), TaskBarId, QIcon(), ProgramVersionText(3));
}

void TBuMainForm::setTrayImage(const QString &name)
{
    // Stored even when no icon is up; AddNotifyIcon then uses it through trayIcon().
    m_trayImage = name;
    if (m_inTaskBar)
        SetTrayIcon(m_trayReceiver->Handle(), TaskBarId, trayIcon());
}

void TBuMainForm::setIconColour(int choice)
{
    m_program->Config.OldIcon = choice;
    // A running animation is left alone, since StopIconAnimate reads the new choice from the
    // configuration. After failed runs the error image stays, and the colour shows once the error
    // count is back at 0.
    if (!m_animTimer->isActive())
        setTrayImage(m_program->Context.ErrorCount > 0 ? QStringLiteral("BICA") : NotifyIconName(choice));
    // Marks the chosen entry by the number stored in each action.
    for (QAction *a : m_iconColourItems)
        a->setChecked(a->data().toInt() == choice);
    // If the settings file cannot be written, the error is shown, but the new colour stays in
    // effect for this session.
    try {
        WriteIniInteger(m_program->Context.IniName, QStringLiteral("Config"), QStringLiteral("OldIcon"), choice);
    } catch (const Exception &e) {
        ErrorBox(e.Message());
    }
}

// Only stores the text. The next tick of the animation timer puts it into the tooltip, so frequent
// calls do not touch the icon each time, and without an animation it is not shown.
void TBuMainForm::SetProgressInfo(const QString &action, const QString &name, int percent)
{
    m_progressInfo = ProgressInfoText(action, name, percent);
}

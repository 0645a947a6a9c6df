// The real orvane on a real desktop: Xvfb with a window manager (openbox) and a notification area
// (trayer, which hosts the XEmbed icons of the system tray). The icon is embedded in the area and
// shows its tooltip; its menu starts the backups "by request" (the backup on disk) and opens a
// tool window; a quiet run of the command line animates the icon with the run's progress in its
// tooltip; with "Keep running in background" (no longer greyed
// with a notification area) closing the window leaves the program in the icon with its
// notification, and a click on the icon brings the window back. Screenshots of the screen land in
// <build>/screenshots/desktop.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"
#include "support/XSession.h"
#include "X11TestSupport.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

using orvtest::XServer;
using x11test::describe;
using x11test::trayCalls;

namespace {

QString shotDir()
{
    const QString d = QStringLiteral(ORV_BINARY_DIR "/screenshots/desktop");
    QDir().mkpath(d);
    return d;
}

class OrvaneDesktopX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!XServer::desktopAvailable())
            GTEST_SKIP() << "Xvfb, xdotool, openbox and trayer are installed by scripts/setup.sh";
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(x.startWindowManager()) << "openbox did not start";
        ASSERT_TRUE(x.startTray()) << "trayer did not start";
        // the sample task as "daily", run by request from the icon's menu; enough files that its
        // run lasts several frames of the icon's animation (200 ms each)
        QFile sample(QStringLiteral(ORV_SOURCE_DIR "/examples/backup-folder.buj"));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        drives.write(QStringLiteral("C:\\Tasks\\daily.buj"), sample.readAll());
        drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello");
        const QString bulk = drives.host(QStringLiteral("C:\\tmp\\orvane-example\\data\\bulk"));
        for (int d = 0; d < 20; ++d) {
            const QString folder = bulk + QStringLiteral("/d%1").arg(d);
            ASSERT_TRUE(QDir().mkpath(folder));
            for (int i = 0; i < 150; ++i) {
                QFile f(folder + QStringLiteral("/f%1.txt").arg(i));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("some data");
            }
        }
        drives.write(ini, "[Config]\r\nJobDir=C:\\Tasks\\\r\nProtDir=C:\\Logs\\\r\nSysTray=1\r\nShowNotifications=1\r\n"
                          "TaskCount=1\r\n[AutoTask0]\r\nName=C:\\Tasks\\daily.buj\r\nMode=7\r\n"
                          "[MyBackup]\r\nCount=1\r\nTask0=daily.buj\r\n");
        log = dir.path() + QStringLiteral("/tray.log");
        run.args({QStringLiteral("/ini:") + ini, QStringLiteral("/noupdate")})
            .drives(drives)
            .workDir(dir.path())
            .homeBelow(dir.path())
            .env(QStringLiteral("DISPLAY"), x.display())
            .env(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))
            .env(QStringLiteral("ORVANE_TRAY_LOG"), log)
            .unsetEnv(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"))
            .timeout(300000);
        ASSERT_TRUE(run.start());
        orvtest::waitUntil([&] {
            mainWin = x.window(QStringLiteral("Control Panel"));
            return !mainWin.isEmpty() || !run.running();
        }, 60000);
        ASSERT_FALSE(mainWin.isEmpty()) << "the main window did not show: " << titles();
        // the icon is embedded in the notification area
        ASSERT_TRUE(orvtest::waitUntil([&] { return !x.trayIcons().isEmpty(); }, 30000))
            << "no icon in the notification area";
        icon = x.trayIcons().constLast();
        iconRect = x.geometry(icon);
        ASSERT_FALSE(iconRect.isEmpty());
    }
    void TearDown() override
    {
        if (run.running())
            run.kill();
    }

    std::string titles() const { return x.titles().join(QLatin1Char('|')).toStdString(); }
    void shot(const QString &name) const { EXPECT_TRUE(x.screenshot(shotDir() + u'/' + name + QStringLiteral(".png"))); }
    // The program's windows shown now, besides the icon's own.
    QStringList shownWindows() const
    {
        QStringList w = x.windowsOfClass(QStringLiteral("^orvane$"));
        w.removeAll(icon);
        return w;
    }
    // A window of the program that shows up besides those shown before, within the time.
    QString newWindow(const QStringList &before, int timeoutMs = 10000) const
    {
        QString found;
        orvtest::waitUntil([&] {
            for (const QString &w : shownWindows())
                if (!before.contains(w)) {
                    found = w;
                    return true;
                }
            return false;
        }, timeoutMs);
        return found;
    }
    // Opens the icon's menu with a right click; the menu's window.
    QString openMenu() const
    {
        const QStringList before = shownWindows();
        x.click(iconRect.center(), 3);
        return newWindow(before);
    }
    XServer x;
    orvtest::TempDrives drives;
    orvtest::TempDir dir;
    orvtest::ProgramRun run;
    const QString ini = QStringLiteral("C:\\Cfg\\orvane.ini");
    QString log, mainWin, icon;
    QRect iconRect;
};

} // namespace

TEST_F(OrvaneDesktopX11, IconShowsItsTooltipAndItsMenuStartsABackupAndOpensATool)
{
    // the tooltip: a window of the program next to the icon while the mouse rests on it
    QStringList before = shownWindows();
    x.mouseMove(iconRect.center());
    const QString tip = newWindow(before);
    EXPECT_FALSE(tip.isEmpty()) << "no tooltip over the icon";
    if (!tip.isEmpty()) {
        const QRect r = x.geometry(tip);
        EXPECT_LT(qAbs(r.center().y() - iconRect.center().y()), 120) << "the tooltip is not at the icon";
        shot(QStringLiteral("icon-tooltip"));
    }
    const QList<QStringList> added = trayCalls(log);
    ASSERT_FALSE(added.isEmpty());
    EXPECT_EQ(added.first().value(0), QStringLiteral("add"));
    EXPECT_TRUE(added.first().value(5).startsWith(QStringLiteral("Orvane"))) << describe(added).toStdString();
    x.mouseMove(QPoint(640, 400));

    // the menu: "Start backups" > "All "By request"", then the immediate-start question
    const QString menu = openMenu();
    ASSERT_FALSE(menu.isEmpty()) << "the icon's menu did not open";
    shot(QStringLiteral("icon-menu"));
    x.keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Right")});
    shot(QStringLiteral("icon-menu-start-backups"));
    x.keys({QStringLiteral("Return")});
    const QString ask = x.waitForWindow(QStringLiteral("Backup task: all"), 30000);
    ASSERT_FALSE(ask.isEmpty()) << titles();
    // the window manager gives the question the keyboard: Enter performs the backup
    EXPECT_TRUE(orvtest::waitUntil([&] { return x.activeWindow() == ask; }, 10000))
        << "the question has no focus: " << x.windowName(x.activeWindow()).toStdString();
    shot(QStringLiteral("immediate-start"));
    x.keys({QStringLiteral("Return")});
    EXPECT_TRUE(orvtest::waitUntil([&] {
        return drives.read(QStringLiteral("C:\\tmp\\orvane-example\\backup\\tmp\\orvane-example\\data\\hello.txt"))
               == "hello";
    }, 120000)) << "the backup did not arrive: " << titles();
    // the end screen of the run, then the tooltip is the title alone again
    orvtest::waitUntil([&] {
        const QString end = x.window(QStringLiteral(" => "));
        if (end.isEmpty())
            return true;
        x.activate(end);
        x.keys({QStringLiteral("Return")});
        return x.waitForNoWindow(QStringLiteral(" => "), 2000);
    }, 60000);
    // "Restore" > "Restore files from backup" opens the restore window
    ASSERT_FALSE(openMenu().isEmpty());
    x.keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Right"),
            QStringLiteral("Return")});
    const QString restore = x.waitForWindow(QStringLiteral("Restore files from backup"), 30000);
    ASSERT_FALSE(restore.isEmpty()) << titles();
    shot(QStringLiteral("restore-from-menu"));
    // Esc (the window's Close) and the program is back with its main window
    orvtest::waitUntil([&] {
        if (x.window(QStringLiteral("Restore files from backup")).isEmpty())
            return true;
        x.activate(restore);
        x.keys({QStringLiteral("Escape")});
        if (const QString q = x.window(QStringLiteral("Confirm"), true); !q.isEmpty()) {
            x.activate(q);
            x.keys({QStringLiteral("alt+n")});
        }
        return x.waitForNoWindow(QStringLiteral("Restore files from backup"), 2000);
    }, 30000);
    EXPECT_TRUE(x.window(QStringLiteral("Restore files from backup")).isEmpty()) << titles();
    EXPECT_TRUE(run.running());
}

TEST_F(OrvaneDesktopX11, KeepRunningInBackgroundHidesTheWindowInTheIconAndAClickBringsItBack)
{
    shot(QStringLiteral("main-window-with-notification-area"));
    // with a notification area the check box is there to use: it is ticked (the setting) and
    // closing the window leaves the program running in the icon with its notification
    x.activate(mainWin);
    x.keys({QStringLiteral("Escape")});
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("Control Panel"), 30000)) << titles();
    const QString stays = QStringLiteral("will remain active to perform scheduled backups!");
    EXPECT_TRUE(orvtest::waitUntil([&] {
        for (const QStringList &c : trayCalls(log))
            // "add" and "balloon" lines: the text is the fifth field
            if ((c.value(0) == QLatin1String("add") || c.value(0) == QLatin1String("balloon")) && c.value(4) == stays)
                return true;
        return false;
    }, 10000)) << describe(trayCalls(log)).toStdString();
    // the notification shows next to the area as a window of the program (no notification
    // service runs on this desktop)
    QThread::msleep(500);
    shot(QStringLiteral("background-notification"));
    EXPECT_TRUE(run.running()) << "the program stays in the background";
    ASSERT_TRUE(orvtest::waitUntil([&] { return !x.trayIcons().isEmpty(); }, 10000));
    icon = x.trayIcons().constLast();
    iconRect = x.geometry(icon);
    // a click on the icon brings the window back, with the keyboard
    x.click(iconRect.center(), 1);
    const QString back = x.waitForWindow(QStringLiteral("Control Panel"), 30000);
    ASSERT_FALSE(back.isEmpty()) << titles();
    EXPECT_TRUE(orvtest::waitUntil([&] { return x.activeWindow() == back; }, 10000))
        << x.windowName(x.activeWindow()).toStdString();
    shot(QStringLiteral("main-window-back"));
    // the icon's menu ends the program: "Quit program"
    const QString menu = openMenu();
    ASSERT_FALSE(menu.isEmpty());
    x.keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Return")});
    const orvtest::ProgramResult r = run.finish();
    EXPECT_TRUE(r.finished) << titles();
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
}

TEST_F(OrvaneDesktopX11, QuietRunShowsItsProgressInTheIconsTooltip)
{
    // a second start runs the task quietly in its own icon (the running program is the one that
    // stays; the run's start is a batch start, which bypasses the hand-over)
    const auto quietRun = [&](const QString &quietLog, bool look) {
        orvtest::ProgramRun quiet;
        quiet.args({QStringLiteral("/ini:") + ini, QStringLiteral("/force"), QStringLiteral("/prompt:quiet"),
                    QStringLiteral("/noupdate"), QStringLiteral("daily")})
            .drives(drives)
            .workDir(dir.path())
            .homeBelow(dir.path())
            .env(QStringLiteral("DISPLAY"), x.display())
            .env(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))
            .env(QStringLiteral("ORVANE_TRAY_LOG"), quietLog)
            .unsetEnv(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"))
            .timeout(300000);
        ASSERT_TRUE(quiet.start());
        bool hovered = !look;
        EXPECT_TRUE(orvtest::waitUntil([&] {
            for (const QStringList &c : trayCalls(quietLog))
                if (c.value(0) == QLatin1String("tip") && c.value(2).contains(u'%')) {
                    if (!hovered && x.trayIcons().size() > 1) {
                        // the run's own icon: the tooltip as a user sees it
                        x.mouseMove(x.geometry(x.trayIcons().constFirst()).center());
                        QThread::msleep(800);
                        shot(QStringLiteral("quiet-run-tooltip"));
                        hovered = true;
                    }
                    return true;
                }
            return !quiet.running();
        }, 120000));
        const orvtest::ProgramResult r = quiet.finish();
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    };
    // The percentages of the tooltips, in order.
    const auto percentages = [](const QString &quietLog) {
        QList<int> p;
        for (const QStringList &c : trayCalls(quietLog))
            if (c.value(0) == QLatin1String("tip") && c.value(2).contains(u'%')) {
                // the program's title (not the progress in the application's title), a line
                // break, the task and its percentage
                EXPECT_TRUE(c.value(2).startsWith(QStringLiteral("Orvane - "))) << c.value(2).toStdString();
                EXPECT_TRUE(c.value(2).contains(QStringLiteral("\\r\\ndaily - "))) << c.value(2).toStdString();
                EXPECT_TRUE(c.value(2).endsWith(u'%')) << c.value(2).toStdString();
                const QString tail = c.value(2).section(QStringLiteral(" - "), -1);
                p << tail.chopped(1).toInt();
            }
        return p;
    };
    const QString quietLog = dir.path() + QStringLiteral("/quiet-tray.log");
    quietRun(quietLog, true);
    const QList<int> p = percentages(quietLog);
    EXPECT_FALSE(p.isEmpty()) << describe(trayCalls(quietLog)).toStdString();
    // The total grows with the files done and stays below 100 while the run goes on: the task
    // has no stored counts, so after the first folder the count so far stands in for the total
    // (a total that was added up instead of set read 100 and more from there on).
    QStringList seen;
    for (int v : p)
        seen << QString::number(v);
    for (qsizetype i = 0; i < p.size(); ++i) {
        EXPECT_GE(p[i], 0) << seen.join(u' ').toStdString();
        EXPECT_LE(p[i], 99) << seen.join(u' ').toStdString();
        if (i > 0)
            EXPECT_GE(p[i], p[i - 1]) << seen.join(u' ').toStdString();
    }
}

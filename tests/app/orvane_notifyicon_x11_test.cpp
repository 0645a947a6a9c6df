// The real orvane on a real X server (Xvfb) with the notification-area layer's log standing in
// for a system tray (bare Xvfb has none): a quiet command-line backup adds the icon with the
// balloon of its run when the preferences want notifications and without one when they do not,
// and animates it while it runs; the main window closed with "Keep running in background" ticked says that the program
// stays; the icon goes when the program ends.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"
#include "support/XSession.h"
#include "X11TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

using orvtest::XServer;
using x11test::describe;
using x11test::trayCalls;

namespace {

// The sample task of the examples as "daily" (it backs up C:\tmp\orvane-example\data).
void writeFixture(orvtest::TempDrives &drives, const QString &ini, const QByteArray &config)
{
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello");
    QFile sample(QStringLiteral(ORV_SOURCE_DIR "/examples/backup-folder.buj"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    drives.write(QStringLiteral("C:\\Tasks\\daily.buj"), sample.readAll());
    drives.write(ini, "[Config]\r\nJobDir=C:\\Tasks\\\r\nProtDir=C:\\Logs\\\r\n" + config
                          + "[MyBackup]\r\nCount=1\r\nTask0=daily.buj\r\n");
}

} // namespace

TEST(OrvaneNotifyIconX11, CommandLineRunShowsItsBalloonAsThePreferencesSay)
{
    if (!XServer::available())
        GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup.sh";
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";

    for (const bool notifications : {true, false}) {
        SCOPED_TRACE(notifications ? "notifications on" : "notifications off");
        orvtest::TempDrives drives;
        orvtest::TempDir dir;
        const QString ini = QStringLiteral("C:\\Cfg\\orvane.ini");
        writeFixture(drives, ini, notifications ? "ShowNotifications=1\r\n" : "ShowNotifications=0\r\n");
        const QString log = dir.path() + QStringLiteral("/tray.log");
        const orvtest::ProgramResult r = orvtest::ProgramRun()
                                             .args({QStringLiteral("/ini:") + ini, QStringLiteral("/force"),
                                                    QStringLiteral("/hide"), QStringLiteral("/prompt:quiet"),
                                                    QStringLiteral("/noupdate"), QStringLiteral("daily")})
                                             .drives(drives)
                                             .workDir(dir.path())
                                             .homeBelow(dir.path())
                                             .env(QStringLiteral("DISPLAY"), x.display())
                                             .env(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))
                                             .env(QStringLiteral("ORVANE_TRAY_LOG"), log)
                                             .timeout(120000)
                                             .run();
        ASSERT_TRUE(r.finished) << r.errText().toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
        EXPECT_EQ(drives.read(QStringLiteral("C:\\tmp\\orvane-example\\backup\\tmp\\orvane-example\\data\\hello.txt")),
                  QByteArray("hello"));

        const QList<QStringList> calls = trayCalls(log);
        // the window's icon, then the icon of the run added anew, and at the end it goes
        QStringList balloons;
        for (const QStringList &c : calls)
            if (c.value(0) == QLatin1String("add") && !c.value(3).isEmpty())
                balloons << c.value(3) + QStringLiteral(" / ") + c.value(4);
        if (notifications) {
            ASSERT_EQ(balloons.size(), 1) << describe(calls).toStdString();
            EXPECT_TRUE(balloons[0].startsWith(QStringLiteral("Orvane / "))) << balloons[0].toStdString();
            EXPECT_TRUE(balloons[0].endsWith(QStringLiteral("\\r\\nBackup task: \\r\\n- daily"))) << balloons[0].toStdString();
        } else {
            EXPECT_TRUE(balloons.isEmpty()) << describe(calls).toStdString();
        }
        // the quiet run animates the icon: its image changes at the start and back at the end
        int images = 0;
        for (const QStringList &c : calls)
            images += c.value(0) == QLatin1String("image") ? 1 : 0;
        EXPECT_GE(images, 2) << describe(calls).toStdString();
        ASSERT_FALSE(calls.isEmpty());
        EXPECT_EQ(calls.constLast().value(0), QStringLiteral("delete")) << describe(calls).toStdString();
    }
}

TEST(OrvaneNotifyIconX11, WindowClosedIntoTheBackgroundSaysTheProgramStays)
{
    if (!XServer::available())
        GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup.sh";
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
    orvtest::TempDrives drives;
    orvtest::TempDir dir;
    const QString ini = QStringLiteral("C:\\Cfg\\orvane.ini");
    writeFixture(drives, ini, "SysTray=1\r\n");
    const QString log = dir.path() + QStringLiteral("/tray.log");
    orvtest::ProgramRun run;
    run.args({QStringLiteral("/ini:") + ini, QStringLiteral("/noupdate")})
        .drives(drives)
        .workDir(dir.path())
        .homeBelow(dir.path())
        .env(QStringLiteral("DISPLAY"), x.display())
        .env(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))
        .env(QStringLiteral("ORVANE_TRAY_LOG"), log)
        .timeout(120000);
    ASSERT_TRUE(run.start());
    QString window;
    orvtest::waitUntil([&] {
        window = x.window(QStringLiteral("Control Panel"));
        return !window.isEmpty() || !run.running();
    }, 60000);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";
    // Esc closes the window; with "Keep running in background" ticked the program stays
    EXPECT_TRUE(orvtest::waitUntil([&] {
        x.focus(window);
        x.keys({QStringLiteral("Escape")});
        return x.window(QStringLiteral("Control Panel")).isEmpty();
    }, 30000)) << x.titles().join(QStringLiteral(" | ")).toStdString();
    const QString stays = QStringLiteral("will remain active to perform scheduled backups!");
    EXPECT_TRUE(orvtest::waitUntil([&] {
        for (const QStringList &c : trayCalls(log))
            if (c.value(0) == QLatin1String("add") && c.value(3) == QLatin1String("Orvane") && c.value(4) == stays)
                return true;
        return false;
    }, 10000)) << describe(trayCalls(log)).toStdString();
    EXPECT_TRUE(run.running()) << "the program stays in the background";
    run.kill();
}

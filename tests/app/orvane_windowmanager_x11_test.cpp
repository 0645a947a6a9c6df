// The real orvane on a real X server with a window manager (openbox), used with the keyboard
// alone and without ever handing the keyboard to a window itself: the window manager gives it to
// the window the program activates. A first start goes from the first-start question through the
// wizard (Enter on the default button of every step, "Done" on the last) to a finished backup whose
// end screen takes Enter; the task window that the wizard opens lies inside the screen with its
// frame, so its title bar can be grabbed.
#include "X11TestSupport.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"
#include "support/XSession.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using orvtest::XServer;

namespace {

class OrvaneWindowManagerX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!XServer::desktopAvailable())
            GTEST_SKIP() << "Xvfb, xdotool and openbox are installed by scripts/setup.sh";
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(x.startWindowManager()) << "openbox did not start";
        drives.write(QStringLiteral("C:\\Data\\hello.txt"), "hello");
        x11test::firstStart(run, drives, dir.path(), x);
    }

    void TearDown() override
    {
        // a look at the screen of a failed test
        if (HasFailure() && !x.display().isEmpty())
            x.screenshot(QDir::current().filePath(QStringLiteral("windowmanager_x11_failure.png")));
    }

    std::string titles() const { return x.titles().join(QLatin1Char('|')).toStdString(); }

    // Waits until a window whose title holds the text is the active one; its id (empty: none).
    QString waitForActive(const QString &title, int timeoutMs = 60000) const
    {
        QString w;
        orvtest::waitUntil([&] {
            w = x.activeWindow();
            return !w.isEmpty() && x.windowName(w).contains(title);
        }, timeoutMs);
        return !w.isEmpty() && x.windowName(w).contains(title) ? w : QString();
    }

    // Waits until the window manager has given the keyboard to a window with the title, then
    // presses the keys; the window's id.
    QString keysTo(const QString &title, const QStringList &keys)
    {
        const QString w = waitForActive(title);
        EXPECT_FALSE(w.isEmpty()) << "not active: " << title.toStdString() << "; active: "
                                  << x.windowName(x.activeWindow()).toStdString() << "; shown: " << titles();
        if (!w.isEmpty())
            x.keys(keys);
        return w;
    }

    XServer x;
    orvtest::TempDrives drives;
    orvtest::TempDir dir;
    orvtest::ProgramRun run;
};

} // namespace

TEST_F(OrvaneWindowManagerX11, FirstStartToAFinishedBackupWithEnter)
{
    ASSERT_TRUE(run.start());
    // the first-start question: its default button takes the default preferences
    ASSERT_FALSE(keysTo(QStringLiteral("Orvane"), {QStringLiteral("Return")}).isEmpty());
    // the main window: New opens the wizard, whose first step's default button starts it
    ASSERT_FALSE(keysTo(QStringLiteral("Control Panel"), {QStringLiteral("alt+n")}).isEmpty());
    const QString wizard = keysTo(QStringLiteral("New backup task"), {QStringLiteral("Return")});
    ASSERT_FALSE(wizard.isEmpty());
    // the destination step asks for a folder first; left with Esc, the path is typed
    ASSERT_FALSE(keysTo(QStringLiteral("Select destination directory"), {QStringLiteral("Escape")}).isEmpty());
    ASSERT_FALSE(keysTo(QStringLiteral("New backup task"), {}).isEmpty());
    x.type(QStringLiteral("C:\\Backup"));
    x.keys({QStringLiteral("Return")});
    // the source step: a folder picked in the folder dialog
    ASSERT_FALSE(keysTo(QStringLiteral("New backup task"), {QStringLiteral("alt+a")}).isEmpty());
    // the dialog opens with the focus in its path field, the text selected: what is typed replaces it
    ASSERT_FALSE(keysTo(QStringLiteral("Select directory to be backed up"), {}).isEmpty());
    x.type(QStringLiteral("C:\\Data"));
    x.keys({QStringLiteral("Return")});
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("Select directory to be backed up"))) << titles();
    // source, method and schedule steps: Enter each, the last one is "Done"
    ASSERT_FALSE(keysTo(QStringLiteral("New backup task"),
                        {QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("Return")})
                     .isEmpty());
    ASSERT_FALSE(keysTo(QStringLiteral("Save current task"), {}).isEmpty()) << titles();
    x.type(QStringLiteral("docs.buj"));
    x.keys({QStringLiteral("Return")});
    EXPECT_TRUE(x.waitForNoWindow(QStringLiteral("New backup task"))) << titles();

    // The task window opens inside the screen with its frame: the title bar is on screen.
    const QString taskWindow = waitForActive(QStringLiteral("Configure backup task"));
    ASSERT_FALSE(taskWindow.isEmpty()) << titles();
    const QRect client = x.geometry(taskWindow), frame = client.marginsAdded(x.frameExtents(taskWindow));
    EXPECT_GT(client.top(), frame.top()) << "no title bar drawn";
    EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    x.keys({QStringLiteral("alt+c")});
    if (const QString q = x.waitForWindow(QStringLiteral("Confirm"), 3000, true); !q.isEmpty())
        x.keys({QStringLiteral("alt+n")});
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("Configure backup task"))) << titles();

    // Start on the main window; the end screen that waits for "Done" has the keyboard.
    ASSERT_FALSE(keysTo(QStringLiteral("Control Panel"), {QStringLiteral("alt+s")}).isEmpty());
    EXPECT_TRUE(orvtest::waitUntil([&] {
        QDirIterator it(drives.host(QStringLiteral("C:\\Backup")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (it.next().endsWith(QLatin1String("/hello.txt")))
                return true;
        return false;
    }, 60000)) << "nothing arrived in C:\\Backup: " << titles();
    const QString endScreen = waitForActive(QStringLiteral(" => "));
    ASSERT_FALSE(endScreen.isEmpty()) << "the end screen is not active; active: "
                                      << x.windowName(x.activeWindow()).toStdString() << "; shown: " << titles();
    // it takes Enter once its run has ended
    EXPECT_TRUE(orvtest::waitUntil([&] {
        x.keys({QStringLiteral("Return")});
        return x.waitForNoWindow(QStringLiteral(" => "), 2000);
    }, 60000)) << titles();

    // Esc on the main window, active again, ends the program.
    ASSERT_FALSE(keysTo(QStringLiteral("Control Panel"), {QStringLiteral("Escape")}).isEmpty());
    ASSERT_TRUE(run.waitForFinished(60000));
    const orvtest::ProgramResult r = run.finish();
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
}

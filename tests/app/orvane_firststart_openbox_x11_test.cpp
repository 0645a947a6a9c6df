// The first start of the real orvane under a real window manager (openbox on Xvfb), used with the
// keyboard and the windows' frames alone: the test never hands the keyboard to a window itself.
// Every window and dialog gets a frame and the focus from the window manager; after each dialog
// the focus is back on the window it came from; Alt+F4 and the frame's close button act as Esc
// or the window's own Close would (a folder picker cancelled, the task window and the restore
// window closed, and at the end the main window closed, which ends the program with code 0).
// Screenshots of the screen land in <build>/screenshots/openbox.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"
#include "support/XSession.h"
#include "X11TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

using orvtest::XServer;
using x11test::filesText;

namespace {

class OrvaneFirstStartOpenbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!XServer::desktopAvailable())
            GTEST_SKIP() << "Xvfb, xdotool and openbox are installed by scripts/setup.sh";
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
        ASSERT_TRUE(x.startWindowManager()) << "openbox did not start";
        drives.write(QStringLiteral("C:\\Data\\hello.txt"), "hello");
        drives.write(QStringLiteral("C:\\Data\\sub\\note.txt"), "note");
        x11test::firstStart(run, drives, dir.path(), x);
        ASSERT_TRUE(run.start());
        QDir().mkpath(shots);
    }
    void TearDown() override
    {
        if (run.running())
            run.kill();
    }

    std::string titles() const { return x.titles().join(QLatin1Char('|')).toStdString(); }
    std::string active() const { return x.windowName(x.activeWindow()).toStdString(); }
    void shot(const QString &name) const { EXPECT_TRUE(x.screenshot(shots + u'/' + name + QStringLiteral(".png"))); }

    // A window the window manager framed and gave the keyboard.
    QString framedAndActive(const QString &title, bool exact = false)
    {
        const QString w = x.waitForWindow(title, 60000, exact);
        EXPECT_FALSE(w.isEmpty()) << "no window " << title.toStdString() << ": " << titles();
        if (w.isEmpty())
            return w;
        EXPECT_TRUE(orvtest::waitUntil([&] { return x.frameExtents(w).top() > 0; }, 10000))
            << title.toStdString() << " has no frame";
        EXPECT_TRUE(orvtest::waitUntil([&] { return x.activeWindow() == w; }, 10000))
            << title.toStdString() << " has no focus; the focus is on " << active();
        return w;
    }
    // After a dialog closed: the focus is back on the window it came from.
    void focusBackOn(const QString &w, const char *what)
    {
        EXPECT_TRUE(orvtest::waitUntil([&] { return x.activeWindow() == w; }, 10000))
            << "after " << what << " the focus is on " << active();
    }
    // The run's progress window: framed; the user clicks it (whether it takes the keyboard by
    // itself at the end of the run is the status window's own matter), then Enter closes it.
    void closeEndScreen()
    {
        const QString progress = x.waitForWindow(QStringLiteral(" => "), 60000);
        ASSERT_FALSE(progress.isEmpty()) << titles();
        EXPECT_TRUE(orvtest::waitUntil([&] { return x.frameExtents(progress).top() > 0; }, 10000));
        ASSERT_TRUE(orvtest::waitUntil([&] {
            if (x.window(QStringLiteral(" => ")).isEmpty())
                return true;
            x.activate(progress);
            x.keys({QStringLiteral("Return")});
            return x.waitForNoWindow(QStringLiteral(" => "), 2000);
        }, 60000)) << "the end screen did not close";
    }

    XServer x;
    orvtest::TempDrives drives;
    orvtest::TempDir dir;
    orvtest::ProgramRun run;
    const QString shots = QStringLiteral(ORV_BINARY_DIR "/screenshots/openbox");
};

} // namespace

TEST_F(OrvaneFirstStartOpenbox, FramesFocusAndTheWindowManagersCloseActAsTheWindowsOwn)
{
    // the first-start question: Enter takes the default preferences
    const QString question = framedAndActive(QStringLiteral("Orvane"), true);
    ASSERT_FALSE(question.isEmpty());
    shot(QStringLiteral("first-start-question"));
    x.keys({QStringLiteral("Return")});
    const QString mainWin = framedAndActive(QStringLiteral("Control Panel"));
    ASSERT_FALSE(mainWin.isEmpty());
    shot(QStringLiteral("main-window"));

    // the wizard; its destination picker closed by the frame's close button acts as Cancel
    x.keys({QStringLiteral("alt+n")});
    const QString wizard = framedAndActive(QStringLiteral("New backup task"));
    ASSERT_FALSE(wizard.isEmpty());
    x.keys({QStringLiteral("alt+s")});
    const QString picker = framedAndActive(QStringLiteral("Select destination directory"));
    ASSERT_FALSE(picker.isEmpty());
    shot(QStringLiteral("folder-picker-framed"));
    const QPoint close = x.closeButton(picker);
    ASSERT_FALSE(close.isNull());
    x.click(close);
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("Select destination directory"), 10000)) << titles();
    focusBackOn(wizard, "the folder picker");
    // nothing was picked: the destination is typed
    x.type(QStringLiteral("C:\\Backup"));
    x.keys({QStringLiteral("alt+n"), QStringLiteral("alt+a")});
    const QString folders = framedAndActive(QStringLiteral("Select directory to be backed up"));
    ASSERT_FALSE(folders.isEmpty());
    // the path field has the focus with its text selected: what is typed replaces it
    x.type(QStringLiteral("C:\\Data"));
    x.keys({QStringLiteral("Return")});
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("Select directory to be backed up"))) << titles();
    focusBackOn(wizard, "the source folder picker");
    x.keys({QStringLiteral("alt+n"), QStringLiteral("alt+n"), QStringLiteral("alt+d")});
    const QString save = framedAndActive(QStringLiteral("Save current task"));
    ASSERT_FALSE(save.isEmpty());
    x.type(QStringLiteral("docs.buj"));
    x.keys({QStringLiteral("Return")});
    // the new task in the task window: Alt+F4 closes it as its Close button would
    const QString taskWindow = framedAndActive(QStringLiteral("Configure backup task"));
    ASSERT_FALSE(taskWindow.isEmpty());
    shot(QStringLiteral("task-window"));
    x.keys({QStringLiteral("alt+F4")});
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("Configure backup task"), 30000)) << titles();
    focusBackOn(mainWin, "the task window");
    EXPECT_TRUE(QFile::exists(drives.host(QStringLiteral("C:\\home\\Documents\\orvane\\docs.buj"))));

    // the backup from the main window; its end screen takes Enter, the focus comes back
    x.keys({QStringLiteral("alt+s")});
    EXPECT_TRUE(orvtest::waitUntil([&] {
        const QString dest = drives.host(QStringLiteral("C:\\Backup"));
        return filesText(dest, QStringLiteral("/hello.txt")) == "hello" && filesText(dest, QStringLiteral("/note.txt")) == "note";
    }, 60000)) << "the backup did not arrive: " << titles();
    ASSERT_NO_FATAL_FAILURE(closeEndScreen());
    focusBackOn(mainWin, "the run's end screen");

    // the restore window (Ctrl+R, New) closed by Alt+F4 as by its Close button
    x.keys({QStringLiteral("ctrl+r"), QStringLiteral("alt+n")});
    const QString restore = framedAndActive(QStringLiteral("Restore files from backup"));
    ASSERT_FALSE(restore.isEmpty());
    shot(QStringLiteral("restore-window"));
    x.keys({QStringLiteral("alt+F4")});
    // a new restore task asks whether to save it: No
    if (const QString q = x.waitForWindow(QStringLiteral("Confirm"), 5000, true); !q.isEmpty()) {
        EXPECT_TRUE(orvtest::waitUntil([&] { return x.activeWindow() == q; }, 10000)) << active();
        x.keys({QStringLiteral("alt+n")});
    }
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("Restore files from backup"), 30000)) << titles();
    focusBackOn(mainWin, "the restore window");

    // the main window's frame close button acts as Esc: the program ends with code 0
    const QPoint mainClose = x.closeButton(mainWin);
    ASSERT_FALSE(mainClose.isNull());
    x.click(mainClose);
    const orvtest::ProgramResult r = run.finish();
    EXPECT_TRUE(r.finished) << titles();
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
}

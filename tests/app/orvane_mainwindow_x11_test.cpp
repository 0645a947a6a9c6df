// The real orvane on a real X server (Xvfb), used through its main window with xdotool: started
// without a task, it shows the tasks of its configuration; Alt+B starts the selected backup, whose
// progress window shows the run and its end screen ("Done" closes it), and whose files then lie in
// the destination; Esc closes the window and the program ends with code 0. A new task made in
// the wizard with the keyboard is backed up the same way.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"
#include "support/XSession.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

using orvtest::XServer;

namespace {

// The window of that title once it shows, focused; empty when it does not show in time (or the
// program ended before).
QString focusWindow(const XServer &x, const QString &title, orvtest::ProgramRun &run, int waitMs = 60000)
{
    QString id;
    orvtest::waitUntil([&] {
        id = x.window(title);
        return !id.isEmpty() || !run.running();
    }, waitMs);
    if (!id.isEmpty())
        x.focus(id);
    return id;
}

void keys(const XServer &x, const QString &k)
{
    x.xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), k});
}

// The titles of the windows shown now (for a failure message).
QString shownWindows(const XServer &x)
{
    return x.titles().join(QStringLiteral(" | "));
}

// The run's end screen in its progress window: Enter presses its "Done". False when it did not
// show in time.
bool pressDoneOnEndScreen(const XServer &x)
{
    return orvtest::waitUntil([&] {
        const QString progress = x.window(QStringLiteral(" => "));
        if (progress.isEmpty())
            return false;
        x.focus(progress);
        x.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        return true;
    }, 60000);
}

// The run has ended when the main window takes keys again: Esc closes it and ends the program.
// False when the program did not end in time.
bool closeWithEscape(const XServer &x, const QString &window, orvtest::ProgramRun &run)
{
    return orvtest::waitUntil([&] {
        x.focus(window);
        x.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        return run.waitForFinished(2000);
    }, 60000);
}

} // namespace

TEST(OrvaneMainWindowX11, BackupStartedFromTheMainWindowReachesItsDestination)
{
    if (!XServer::available())
        GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup.sh";
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";

    orvtest::TempDrives drives;
    orvtest::TempDir dir;
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello");
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\docs\\note.txt"), "note");
    QFile sample(QStringLiteral(ORV_SOURCE_DIR "/examples/backup-folder.buj"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    drives.write(QStringLiteral("C:\\Tasks\\backup-folder.buj"), sample.readAll());
    const QString ini = QStringLiteral("C:\\Cfg\\orvane.ini");
    drives.write(ini, "[Config]\r\nJobDir=C:\\Tasks\\\r\nProtDir=C:\\Logs\\\r\n[MyBackup]\r\nCount=2\r\nTask0=&==> Daily\r\n"
                      "Task1=backup-folder.buj\r\n[Backup]\r\nLastFile=C:\\Tasks\\backup-folder.buj\r\n");

    orvtest::ProgramRun run;
    run.args({QStringLiteral("/ini:") + ini})
        .drives(drives)
        .workDir(dir.path())
        .homeBelow(dir.path())
        .env(QStringLiteral("DISPLAY"), x.display())
        .env(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))
        .timeout(120000);
    ASSERT_TRUE(run.start());

    const QString window = focusWindow(x, QStringLiteral("Control Panel"), run);
    if (window.isEmpty() && !run.running()) {
        const orvtest::ProgramResult r = run.finish();
        ADD_FAILURE() << "the program ended before its main window showed: exit code " << r.exitCode
                      << (r.crashed ? " (signal)" : "") << ", output: " << r.outText().toStdString()
                      << r.errText().toStdString();
    }
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show; windows shown: "
                                   << shownWindows(x).toStdString();
    keys(x, QStringLiteral("alt+b"));
    const QString dest = QStringLiteral("C:\\tmp\\orvane-example\\backup\\tmp\\orvane-example\\data\\");
    EXPECT_TRUE(orvtest::waitUntil([&] {
        return drives.read(dest + QStringLiteral("docs\\note.txt")) == "note"
               && drives.read(dest + QStringLiteral("hello.txt")) == "hello";
    }, 60000));
    EXPECT_EQ(drives.read(dest + QStringLiteral("hello.txt")), QByteArray("hello"));
    EXPECT_EQ(drives.read(dest + QStringLiteral("docs\\note.txt")), QByteArray("note"));

    ASSERT_TRUE(pressDoneOnEndScreen(x));
    ASSERT_TRUE(closeWithEscape(x, window, run));
    const orvtest::ProgramResult r = run.finish();
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    // the window left its configuration behind
    EXPECT_TRUE(drives.read(ini).size() > 0);
}

// A new task made with the keyboard: the main window's New opens the wizard, "Configure task" the
// task window, whose own New runs the wizard again with the window's destination; the user
// folders are added, the task saved under a typed name and shown in the task window; back in the
// main window Alt+B backs it up.
TEST(OrvaneMainWindowX11, TaskMadeInTheWizardWithTheKeyboardIsBackedUp)
{
    if (!XServer::available())
        GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup.sh";
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";

    orvtest::TempDrives drives;
    orvtest::TempDir dir;
    // the user folders the wizard offers, below a home folder on drive C:
    for (const char *f : {"Documents\\letter.txt", "Music\\song.txt", "Pictures\\photo.txt", "Videos\\film.txt",
                          ".config\\app.txt"})
        drives.write(QStringLiteral("C:\\home\\") + QLatin1String(f), QByteArray(f));
    drives.write(QStringLiteral("C:\\Tasks\\keep"), "");
    const QString ini = QStringLiteral("C:\\Cfg\\orvane.ini");
    drives.write(ini, "[Config]\r\nJobDir=C:\\Tasks\\\r\nProtDir=C:\\Logs\\\r\nUseWizard=1\r\n"
                      "[Backup]\r\nLastDest=C:\\dest\r\n");

    orvtest::ProgramRun run;
    run.args({QStringLiteral("/ini:") + ini})
        .drives(drives)
        .workDir(dir.path())
        .env(QStringLiteral("HOME"), drives.host(QStringLiteral("C:\\home")))
        .env(QStringLiteral("XDG_CONFIG_HOME"), drives.host(QStringLiteral("C:\\home\\.config")))
        .env(QStringLiteral("TMPDIR"), dir.path())
        .env(QStringLiteral("DISPLAY"), x.display())
        .env(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))
        .timeout(180000);
    ASSERT_TRUE(run.start());

    const QString main = focusWindow(x, QStringLiteral("Control Panel"), run);
    ASSERT_FALSE(main.isEmpty()) << "the main window did not show";
    keys(x, QStringLiteral("alt+n"));
    ASSERT_FALSE(focusWindow(x, QStringLiteral("New backup task"), run).isEmpty()) << "no wizard";
    keys(x, QStringLiteral("alt+o")); // Configure task: the task window on an empty task
    ASSERT_FALSE(focusWindow(x, QStringLiteral("Configure backup task"), run).isEmpty()) << "no task window";
    keys(x, QStringLiteral("alt+n")); // its New: the wizard again, with the window's destination
    ASSERT_FALSE(focusWindow(x, QStringLiteral("New backup task"), run).isEmpty()) << "no wizard from the window";
    for (const char *k : {"alt+s", "alt+n", "alt+u", "alt+n", "alt+n", "alt+d"}) {
        keys(x, QLatin1String(k));
        QTest::qWait(300); // the wizard turns its page before the next key
    }
    ASSERT_FALSE(focusWindow(x, QStringLiteral("Save current task"), run, 20000).isEmpty())
        << "no save dialog; shown: " << shownWindows(x).toStdString();
    x.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
               drives.host(QStringLiteral("C:\\Tasks\\wizard.buj"))});
    keys(x, QStringLiteral("Return"));
    const QString task = QStringLiteral("C:\\Tasks\\wizard.buj");
    ASSERT_TRUE(orvtest::waitUntil([&] { return drives.read(task).size() > 0; }, 30000)) << "no task file";
    // the task window shows the new task; Esc closes it, the main window lists and selects it
    ASSERT_FALSE(focusWindow(x, QStringLiteral("Configure backup task"), run).isEmpty());
    keys(x, QStringLiteral("Escape"));
    x.focus(main);
    keys(x, QStringLiteral("alt+b"));

    QStringList found;
    EXPECT_TRUE(orvtest::waitUntil([&] {
        found.clear();
        QDirIterator it(drives.host(QStringLiteral("C:\\dest")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next().section(QLatin1Char('/'), -1);
        return found.contains(QStringLiteral("letter.txt")) && found.contains(QStringLiteral("song.txt"))
               && found.contains(QStringLiteral("photo.txt")) && found.contains(QStringLiteral("film.txt"));
    }, 60000)) << found.join(u' ').toStdString();

    ASSERT_TRUE(pressDoneOnEndScreen(x));
    ASSERT_TRUE(closeWithEscape(x, main, run));
    const orvtest::ProgramResult r = run.finish();
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
}

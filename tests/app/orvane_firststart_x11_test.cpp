// A first start of the real orvane on a real X server (Xvfb), used with the keyboard alone
// (xdotool): with a fresh settings folder it shows the main window; the wizard makes a task (the
// destination typed, a folder picked in the folder dialog, the task file named in the save
// dialog); the backup runs and its end screen closes with Enter; one file lost from the source
// comes back from the restore window (Ctrl+R, New); the verify window (Ctrl+V, New) compares the
// backup with the source; Esc ends the program with code 0.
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

// Presses Enter on the end screen of a run's progress window and waits until it has gone.
void closeEndScreen(const XServer &x)
{
    const QString progress = x.waitForWindow(QStringLiteral(" => "), 60000);
    ASSERT_FALSE(progress.isEmpty()) << "no progress window: " << x.titles().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(orvtest::waitUntil([&] {
        const QString w = x.window(QStringLiteral(" => "));
        if (w.isEmpty())
            return true;
        x.focus(w);
        x.keys({QStringLiteral("Return")});
        return x.waitForNoWindow(QStringLiteral(" => "), 2000);
    }, 60000)) << "the end screen did not close";
}

// Presses a key on a window until it has gone (a window may take keys only once its run ended);
// the question whether to save the tool task is answered No.
bool pressUntilGone(const XServer &x, const QString &title, const QString &key)
{
    return orvtest::waitUntil([&] {
        const QString w = x.window(title);
        if (w.isEmpty())
            return true;
        x.focus(w);
        x.keys({key});
        if (const QString q = x.window(QStringLiteral("Confirm"), true); !q.isEmpty()) {
            x.focus(q);
            x.keys({QStringLiteral("alt+n")});
        }
        return x.waitForNoWindow(title, 2000);
    }, 60000);
}

// The text of the files below a host folder whose name contains the part.
QByteArray filesText(const QString &folder, const QString &part)
{
    QByteArray all;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!f.contains(part, Qt::CaseInsensitive))
            continue;
        QFile file(f);
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

} // namespace

TEST(OrvaneFirstStartX11, WizardBackupRestoreAndVerifyWithTheKeyboard)
{
    if (!XServer::available())
        GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup.sh";
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";

    orvtest::TempDrives drives;
    orvtest::TempDir dir;
    drives.write(QStringLiteral("C:\\Data\\hello.txt"), "hello");
    drives.write(QStringLiteral("C:\\Data\\sub\\note.txt"), "note");

    // a fresh settings folder: the home folder (on drive C:, as a profile is) is empty
    orvtest::ProgramRun run;
    run.drives(drives)
        .workDir(dir.path())
        .homeBelow(drives.root('C'))
        // the settings live below that home folder, not in the tests' shared one
        .unsetEnv(QStringLiteral("XDG_CONFIG_HOME"))
        .unsetEnv(QStringLiteral("XDG_DATA_HOME"))
        .unsetEnv(QStringLiteral("XDG_CACHE_HOME"))
        .env(QStringLiteral("DISPLAY"), x.display())
        .env(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"))
        .timeout(300000);
    ASSERT_TRUE(run.start());
    const QString main = x.waitForWindow(QStringLiteral("Control Panel"));
    ASSERT_FALSE(main.isEmpty()) << "the main window did not show";

    // the wizard: New, Start wizard; the folder dialog it opens first is left with Esc and the
    // destination typed
    x.focus(main);
    x.keys({QStringLiteral("alt+n")});
    const QString wizard = x.waitForWindow(QStringLiteral("New backup task"));
    ASSERT_FALSE(wizard.isEmpty());
    x.focus(wizard);
    x.keys({QStringLiteral("alt+s")});
    ASSERT_FALSE(x.waitForWindow(QStringLiteral("Select destination directory")).isEmpty());
    x.keys({QStringLiteral("Escape")});
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("Select destination directory")));
    x.focus(wizard);
    x.type(QStringLiteral("C:\\Backup"));
    x.keys({QStringLiteral("alt+n"), QStringLiteral("alt+a")});
    const QString folders = x.waitForWindow(QStringLiteral("Select directory to be backed up"));
    ASSERT_FALSE(folders.isEmpty()) << x.titles().join(QLatin1Char('|')).toStdString();
    x.focus(folders);
    x.keys({QStringLiteral("Tab")});
    x.type(QStringLiteral("C:\\Data"));
    x.keys({QStringLiteral("Return")});
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("Select directory to be backed up")));
    x.focus(wizard);
    x.keys({QStringLiteral("alt+n"), QStringLiteral("alt+n"), QStringLiteral("alt+d")});
    const QString save = x.waitForWindow(QStringLiteral("Save current task"));
    ASSERT_FALSE(save.isEmpty()) << x.titles().join(QLatin1Char('|')).toStdString();
    x.focus(save);
    x.type(QStringLiteral("docs.buj"));
    x.keys({QStringLiteral("Return")});
    // the new task opens in the task window; Alt+C closes it
    const QString taskWindow = x.waitForWindow(QStringLiteral("Configure backup task"));
    ASSERT_FALSE(taskWindow.isEmpty()) << x.titles().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(pressUntilGone(x, QStringLiteral("Configure backup task"), QStringLiteral("alt+c")));
    const QString taskFile = drives.host(QStringLiteral("C:\\home\\Documents\\orvane\\docs.buj"));
    EXPECT_TRUE(QFile::exists(taskFile)) << taskFile.toStdString();

    // the backup: Start (Alt+S) on the main window, which lists and selects the new task
    x.focus(main);
    x.keys({QStringLiteral("alt+s")});
    const QString dest = drives.host(QStringLiteral("C:\\Backup"));
    EXPECT_TRUE(orvtest::waitUntil([&] {
        return filesText(dest, QStringLiteral("/hello.txt")) == "hello"
               && filesText(dest, QStringLiteral("/note.txt")) == "note";
    }, 60000)) << "the backup did not arrive in " << dest.toStdString();
    closeEndScreen(x);

    // the restore window brings back the one file lost from the source
    ASSERT_TRUE(QFile::remove(drives.host(QStringLiteral("C:\\Data\\hello.txt"))));
    x.focus(main);
    x.keys({QStringLiteral("ctrl+r"), QStringLiteral("alt+n")});
    const QString restore = x.waitForWindow(QStringLiteral("Restore files from backup"));
    ASSERT_FALSE(restore.isEmpty()) << x.titles().join(QLatin1Char('|')).toStdString();
    x.focus(restore);
    x.keys({QStringLiteral("Return")}); // "Show selected files and start restore"
    const QString confirm = x.waitForWindow(QStringLiteral("Restore files"), 60000, true);
    ASSERT_FALSE(confirm.isEmpty()) << x.titles().join(QLatin1Char('|')).toStdString();
    x.focus(confirm);
    x.keys({QStringLiteral("alt+y")});
    EXPECT_TRUE(orvtest::waitUntil([&] { return drives.read(QStringLiteral("C:\\Data\\hello.txt")) == "hello"; },
                                   60000))
        << "the file did not come back";
    closeEndScreen(x);
    ASSERT_TRUE(pressUntilGone(x, QStringLiteral("Restore files from backup"), QStringLiteral("alt+c")))
        << x.titles().join(QLatin1Char('|')).toStdString();

    // the verify window compares the backup with the source
    x.focus(main);
    x.keys({QStringLiteral("ctrl+v"), QStringLiteral("alt+n")});
    const QString verify = x.waitForWindow(QStringLiteral("Verify"));
    ASSERT_FALSE(verify.isEmpty()) << x.titles().join(QLatin1Char('|')).toStdString();
    x.focus(verify);
    x.keys({QStringLiteral("alt+v")});
    closeEndScreen(x);
    const QString settings = drives.host(QStringLiteral("C:\\home\\.config\\orvane6"));
    EXPECT_TRUE(orvtest::waitUntil(
        [&] { return filesText(settings, QStringLiteral(".log")).contains("Status: OK (2 files verified)"); }, 30000))
        << filesText(settings, QStringLiteral(".log")).toStdString();
    ASSERT_TRUE(pressUntilGone(x, QStringLiteral("Verify"), QStringLiteral("alt+c")))
        << x.titles().join(QLatin1Char('|')).toStdString();

    // Esc on the main window ends the program
    ASSERT_TRUE(orvtest::waitUntil([&] {
        x.focus(main);
        x.keys({QStringLiteral("Escape")});
        return run.waitForFinished(2000);
    }, 60000));
    const orvtest::ProgramResult r = run.finish();
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
}

// A first start of the real orvane on a real X server (Xvfb), used with the keyboard alone
// (xdotool): with a fresh settings folder it shows the main window; the wizard makes a task (the
// destination typed, a folder picked in the folder dialog, the task file named in the save
// dialog); the backup runs and its end screen closes with Enter; one file lost from the source
// comes back from the restore window (Ctrl+R, New); the verify window (Ctrl+V, New) compares the
// backup with the source; Esc ends the program with code 0. The same with an FTP server
// (pyftpdlib) as the destination, its settings and password typed in the wizard's FTP dialog.
#include "support/FtpPeer.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"
#include "support/XSession.h"
#include "X11TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringDecoder>

#include <gtest/gtest.h>

using orvtest::XServer;
using x11test::filesText;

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

// A first start: the real orvane with a fresh settings folder (the home folder, on drive C: as a
// profile is, is empty) on its own X server; the source folder C:\Data holds two files.
class OrvaneFirstStartX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!XServer::available())
            GTEST_SKIP() << "Xvfb and xdotool are installed by scripts/setup.sh";
        ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";
        drives.write(QStringLiteral("C:\\Data\\hello.txt"), "hello");
        drives.write(QStringLiteral("C:\\Data\\sub\\note.txt"), "note");
        x11test::firstStart(run, drives, dir.path(), x);
        ASSERT_TRUE(run.start());
        // a first start asks how to begin: the default preferences
        const QString question = x.waitForWindow(QStringLiteral("Orvane"), 60000, true);
        ASSERT_FALSE(question.isEmpty()) << "no first-start question: " << titles();
        ASSERT_TRUE(x.window(QStringLiteral("Control Panel")).isEmpty()) << titles();
        x.focus(question);
        x.keys({QStringLiteral("Return")});
        mainWin = x.waitForWindow(QStringLiteral("Control Panel"));
        ASSERT_FALSE(mainWin.isEmpty()) << "the main window did not show";
    }

    std::string titles() const { return x.titles().join(QLatin1Char('|')).toStdString(); }

    // New, Start wizard on the main window: the wizard on its destination page, the folder dialog
    // it opens first left with Esc.
    void openWizard()
    {
        x.focus(mainWin);
        x.keys({QStringLiteral("alt+n")});
        wizard = x.waitForWindow(QStringLiteral("New backup task"));
        ASSERT_FALSE(wizard.isEmpty());
        x.focus(wizard);
        x.keys({QStringLiteral("alt+s")});
        ASSERT_FALSE(x.waitForWindow(QStringLiteral("Select destination directory")).isEmpty());
        x.keys({QStringLiteral("Escape")});
        ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("Select destination directory")));
        x.focus(wizard);
    }

    // From the destination page on: the source folder picked in the folder dialog, the task saved
    // as docs.buj and the task window that opens with it closed.
    void finishWizard()
    {
        x.focus(wizard);
        x.keys({QStringLiteral("alt+n"), QStringLiteral("alt+a")});
        const QString folders = x.waitForWindow(QStringLiteral("Select directory to be backed up"));
        ASSERT_FALSE(folders.isEmpty()) << titles();
        x.focus(folders);
        // the path field has the focus with its text selected: what is typed replaces it
        x.type(QStringLiteral("C:\\Data"));
        x.keys({QStringLiteral("Return")});
        ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("Select directory to be backed up")));
        x.focus(wizard);
        x.keys({QStringLiteral("alt+n"), QStringLiteral("alt+n"), QStringLiteral("alt+d")});
        const QString save = x.waitForWindow(QStringLiteral("Save current task"));
        ASSERT_FALSE(save.isEmpty()) << titles();
        x.focus(save);
        x.type(QStringLiteral("docs.buj"));
        x.keys({QStringLiteral("Return")});
        // the new task opens in the task window; Alt+C closes it
        const QString taskWindow = x.waitForWindow(QStringLiteral("Configure backup task"));
        ASSERT_FALSE(taskWindow.isEmpty()) << titles();
        ASSERT_TRUE(pressUntilGone(x, QStringLiteral("Configure backup task"), QStringLiteral("alt+c")));
        const QString taskFile = drives.host(QStringLiteral("C:\\home\\Documents\\orvane\\docs.buj"));
        EXPECT_TRUE(QFile::exists(taskFile)) << taskFile.toStdString();
    }

    // Start (Alt+S) on the main window, which lists and selects the new task; both files arrive
    // below the host folder dest.
    void backUp(const QString &dest)
    {
        x.focus(mainWin);
        x.keys({QStringLiteral("alt+s")});
        EXPECT_TRUE(orvtest::waitUntil([&] {
            return filesText(dest, QStringLiteral("/hello.txt")) == "hello"
                   && filesText(dest, QStringLiteral("/note.txt")) == "note";
        }, 60000)) << "the backup did not arrive in " << dest.toStdString() << ": " << titles();
        closeEndScreen(x);
    }

    // The restore window brings back the one file lost from the source.
    void restoreOneFile()
    {
        ASSERT_TRUE(QFile::remove(drives.host(QStringLiteral("C:\\Data\\hello.txt"))));
        x.focus(mainWin);
        x.keys({QStringLiteral("ctrl+r"), QStringLiteral("alt+n")});
        const QString restore = x.waitForWindow(QStringLiteral("Restore files from backup"));
        ASSERT_FALSE(restore.isEmpty()) << titles();
        x.focus(restore);
        x.keys({QStringLiteral("Return")}); // "Show selected files and start restore"
        const QString confirm = x.waitForWindow(QStringLiteral("Restore files"), 60000, true);
        ASSERT_FALSE(confirm.isEmpty()) << titles();
        x.focus(confirm);
        x.keys({QStringLiteral("alt+y")});
        EXPECT_TRUE(orvtest::waitUntil(
            [&] { return drives.read(QStringLiteral("C:\\Data\\hello.txt")) == "hello"; }, 60000))
            << "the file did not come back: " << titles();
        closeEndScreen(x);
        ASSERT_TRUE(pressUntilGone(x, QStringLiteral("Restore files from backup"), QStringLiteral("alt+c")))
            << titles();
    }

    // The verify window compares the backup with the source.
    void verify()
    {
        x.focus(mainWin);
        x.keys({QStringLiteral("ctrl+v"), QStringLiteral("alt+n")});
        const QString verify = x.waitForWindow(QStringLiteral("Verify"));
        ASSERT_FALSE(verify.isEmpty()) << titles();
        x.focus(verify);
        x.keys({QStringLiteral("alt+v")});
        closeEndScreen(x);
        const QString settings = drives.host(QStringLiteral("C:\\home\\.config\\orvane6"));
        EXPECT_TRUE(orvtest::waitUntil(
            [&] { return filesText(settings, QStringLiteral(".log")).contains("Status: OK (2 files verified)"); },
            30000))
            << filesText(settings, QStringLiteral(".log")).toStdString();
        ASSERT_TRUE(pressUntilGone(x, QStringLiteral("Verify"), QStringLiteral("alt+c"))) << titles();
    }

    // Esc on the main window ends the program with code 0.
    void endProgram()
    {
        ASSERT_TRUE(orvtest::waitUntil([&] {
            x.focus(mainWin);
            x.keys({QStringLiteral("Escape")});
            return run.waitForFinished(2000);
        }, 60000));
        const orvtest::ProgramResult r = run.finish();
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    }

    XServer x;
    orvtest::TempDrives drives;
    orvtest::TempDir dir;
    orvtest::ProgramRun run;
    QString mainWin;
    QString wizard;
};

} // namespace

TEST_F(OrvaneFirstStartX11, WizardBackupRestoreAndVerifyWithTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(openWizard());
    x.type(QStringLiteral("C:\\Backup"));
    ASSERT_NO_FATAL_FAILURE(finishWizard());
    ASSERT_NO_FATAL_FAILURE(backUp(drives.host(QStringLiteral("C:\\Backup"))));
    ASSERT_NO_FATAL_FAILURE(restoreOneFile());
    ASSERT_NO_FATAL_FAILURE(verify());
    endProgram();
}

// The answer to the first-start question is saved at once: the settings file is there while
// the program still runs, so a second start (a scheduled one, say) asks no first-start question.
TEST_F(OrvaneFirstStartX11, TheAnswerIsSavedWhileTheProgramRuns)
{
    const QString ini = drives.host(QStringLiteral("C:\\home\\.config\\orvane6\\orvane.ini"));
    EXPECT_TRUE(orvtest::waitUntil([&] { return QFile::exists(ini); }, 10000)) << ini.toStdString();
    endProgram();
}

// The destination is an FTP server: the FTP radio button opens the server settings, where server,
// port and user are typed and the password is given in its own dialog (the "..." button); the
// run, the restore and the verify window log in with the password the task stores, asking
// nothing.
TEST_F(OrvaneFirstStartX11, FtpDestinationFromTheWizardWithTheKeyboard)
{
    orvtest::TempDir server;
    orvtest::FtpPeer peer;
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();

    ASSERT_NO_FATAL_FAILURE(openWizard());
    x.keys({QStringLiteral("alt+f")});
    const QString ftp = x.waitForWindow(QStringLiteral("FTP server settings"));
    ASSERT_FALSE(ftp.isEmpty()) << titles();
    x.focus(ftp);
    x.keys({QStringLiteral("alt+s")});
    x.type(QStringLiteral("127.0.0.1"));
    x.keys({QStringLiteral("alt+p"), QStringLiteral("ctrl+a")});
    x.type(QString::number(peer.Port()));
    x.keys({QStringLiteral("alt+u")});
    x.type(peer.User());
    // the password field only shows dots: "..." next to it asks for the password twice
    x.keys({QStringLiteral("alt+w"), QStringLiteral("Tab"), QStringLiteral("space")});
    ASSERT_TRUE(orvtest::waitUntil([&] { return x.titles().count(QStringLiteral("FTP server settings")) == 2; },
                                   30000))
        << titles();
    x.type(QString::fromUtf8(peer.Password()));
    x.keys({QStringLiteral("Tab")});
    x.type(QString::fromUtf8(peer.Password()));
    x.keys({QStringLiteral("Return")});
    ASSERT_TRUE(orvtest::waitUntil([&] { return x.titles().count(QStringLiteral("FTP server settings")) == 1; },
                                   30000))
        << titles();
    // the remote directory the wizard proposes ("Backup") is kept; Enter there is OK
    x.focus(ftp);
    x.keys({QStringLiteral("alt+d"), QStringLiteral("Return")});
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("FTP server settings"))) << titles();
    ASSERT_NO_FATAL_FAILURE(finishWizard());
    // the task stores the password, never in the clear
    const QByteArray bytes = drives.read(QStringLiteral("C:\\home\\Documents\\orvane\\docs.buj"));
    const QString task = QStringDecoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8))(bytes);
    EXPECT_TRUE(task.contains(QStringLiteral("FtpBackup=1"))) << task.toStdString();
    EXPECT_FALSE(task.contains(QString::fromUtf8(peer.Password()))) << task.toStdString();

    ASSERT_NO_FATAL_FAILURE(backUp(server.path() + QStringLiteral("/Backup")));
    EXPECT_TRUE(x.window(QStringLiteral("FTP connection")).isEmpty()) << "the run asked for the password";
    ASSERT_NO_FATAL_FAILURE(restoreOneFile());
    ASSERT_NO_FATAL_FAILURE(verify());
    endProgram();
    peer.Stop();
}

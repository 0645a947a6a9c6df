// The real orvane on a real X server (Xvfb), used through its main window with xdotool: started
// without a task, it shows the tasks of its configuration; Alt+B starts the selected backup, whose
// progress window shows the run and its end screen ("Done" closes it), and whose files then lie in
// the destination; Esc closes the window and the program ends with code 0.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

namespace {

// An X server of its own on a free display, stopped at the end.
class XServer
{
public:
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        m_process.setProgram(xvfb);
        // -displayfd: the server picks a free display and writes its number to standard output
        m_process.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray out;
        orvtest::waitUntil([&] {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
            return out.contains('\n') || m_process.state() != QProcess::Running;
        }, 30000);
        bool ok = false;
        const int n = out.trimmed().toInt(&ok);
        if (ok)
            m_display = QStringLiteral(":%1").arg(n);
    }
    ~XServer()
    {
        if (m_process.state() == QProcess::Running) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString display() const { return m_display; }

    // xdotool with the display; its standard output.
    QString xdotool(const QStringList &args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            return {};
        }
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

private:
    QProcess m_process;
    QString m_display;
};

} // namespace

TEST(OrvaneMainWindowX11, BackupStartedFromTheMainWindowReachesItsDestination)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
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

    QString window;
    ASSERT_TRUE(orvtest::waitUntil([&] {
        window = x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                            QStringLiteral("Control Panel")})
                     .section(QLatin1Char('\n'), 0, 0);
        return !window.isEmpty() || !run.running();
    }, 60000));
    ASSERT_FALSE(window.isEmpty()) << "the main window did not show";

    x.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    x.xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+b")});
    const QString dest = QStringLiteral("C:\\tmp\\orvane-example\\backup\\tmp\\orvane-example\\data\\");
    EXPECT_TRUE(orvtest::waitUntil([&] {
        return drives.read(dest + QStringLiteral("docs\\note.txt")) == "note"
               && drives.read(dest + QStringLiteral("hello.txt")) == "hello";
    }, 60000));
    EXPECT_EQ(drives.read(dest + QStringLiteral("hello.txt")), QByteArray("hello"));
    EXPECT_EQ(drives.read(dest + QStringLiteral("docs\\note.txt")), QByteArray("note"));

    // the run shows its end screen in the progress window: Enter presses its "Done"
    ASSERT_TRUE(orvtest::waitUntil([&] {
        const QString progress = x.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--name"), QStringLiteral(" => ")})
                                     .section(QLatin1Char('\n'), 0, 0);
        if (progress.isEmpty())
            return false;
        x.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), progress});
        x.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        return true;
    }, 60000));
    // the run has ended when the window takes keys again: Esc closes it and ends the program
    ASSERT_TRUE(orvtest::waitUntil([&] {
        x.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        x.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        return run.waitForFinished(2000);
    }, 60000));
    const orvtest::ProgramResult r = run.finish();
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.errText().toStdString();
    // the window left its configuration behind
    EXPECT_TRUE(drives.read(ini).size() > 0);
}

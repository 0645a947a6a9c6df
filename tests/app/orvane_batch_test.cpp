// The real orvane with "force" and several backup task files: every file runs through the backup
// engine, the exit code is the runs' result code, and the end action of "end" reaches the
// recording power backend after success and after failure, unless "erractions" keeps it back.
// Restore, verify and clean-up task lists take the same road with their tools.
#include "support/ProgramRun.h"
#include "foundation/PasswordCipher.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "tasks/ToolTasks.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

namespace {

class OrvaneBatch : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir;
    int run = 0;
    QString action = QStringLiteral("/force");

    struct Outcome
    {
        int exitCode = -1;
        QStringList power;
        QString stdErr;
    };

    Outcome orvane(const QStringList &options, const QStringList &tasks)
    {
        const QString powerLog = dir.file(QStringLiteral("power%1.log").arg(++run));
        const QStringList args = QStringList{action, QStringLiteral("/hide"),
                                             QStringLiteral("/ini:") + dir.file(QStringLiteral("cfg/orvane.ini"))}
                                 + options + (options.filter(QStringLiteral("/prompt:")).isEmpty()
                                                  ? QStringList{QStringLiteral("/prompt:quiet")}
                                                  : QStringList{})
                                 + tasks;
        const orvtest::ProgramResult r =
            orvtest::ProgramRun().args(args).drives(drives).powerLog(powerLog).workDir(dir.path()).run();
        Outcome o;
        o.exitCode = r.exitCode;
        o.power = QString::fromUtf8(orvtest::readFile(powerLog)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        o.stdErr = r.errText();
        return o;
    }

    // The sample folder task of the repository, moved to its own source and destination.
    QString task(const QString &name)
    {
        QFile sample(QStringLiteral(ORV_SOURCE_DIR "/examples/backup-folder.buj"));
        EXPECT_TRUE(sample.open(QIODevice::ReadOnly));
        const QByteArray raw = sample.readAll();
        // UTF-16LE with its byte-order mark, which the conversion drops and the writer puts back
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2);
        text.replace(QStringLiteral("orvane-example"), QStringLiteral("orvane-") + name);
        const QByteArray out = QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        const QString file = QStringLiteral("C:\\Tasks\\") + name + QStringLiteral(".buj");
        drives.write(file, out);
        drives.write(QStringLiteral("C:\\tmp\\orvane-") + name + QStringLiteral("\\data\\") + name + QStringLiteral(".txt"),
                     name.toUtf8());
        return file;
    }
    QByteArray copied(const QString &name) const
    {
        return drives.read(QStringLiteral("C:\\tmp\\orvane-%1\\backup\\tmp\\orvane-%1\\data\\%1.txt").arg(name));
    }
    void removeSource(const QString &name)
    {
        QDir(drives.host(QStringLiteral("C:\\tmp\\orvane-") + name + QStringLiteral("\\data"))).removeRecursively();
    }
};

} // namespace

TEST_F(OrvaneBatch, BothTasksRunAndTheEndActionFollows)
{
    const QString a = task(QStringLiteral("a")), b = task(QStringLiteral("b"));
    const Outcome o = orvane({QStringLiteral("/end:shutdown")}, {a, b});
    EXPECT_EQ(o.exitCode, 0) << qPrintable(o.stdErr);
    EXPECT_EQ(copied(QStringLiteral("a")), QByteArray("a"));
    EXPECT_EQ(copied(QStringLiteral("b")), QByteArray("b"));
    EXPECT_EQ(o.power, QStringList{QStringLiteral("shutdown force")});

    // standby comes at once after the runs; "lockdown" locks before the first run
    const Outcome s = orvane({QStringLiteral("/end:standby")}, {a, b});
    EXPECT_EQ(s.exitCode, 0) << qPrintable(s.stdErr);
    EXPECT_EQ(s.power, QStringList{QStringLiteral("suspend")});
    const Outcome l = orvane({QStringLiteral("/end:lockdown")}, {a});
    EXPECT_EQ(l.exitCode, 0) << qPrintable(l.stdErr);
    EXPECT_EQ(l.power, (QStringList{QStringLiteral("lock"), QStringLiteral("shutdown force")}));
}

TEST_F(OrvaneBatch, FailedRunsAndTheErrorMask)
{
    const QString a = task(QStringLiteral("a")), b = task(QStringLiteral("b"));
    removeSource(QStringLiteral("b"));
    const QString missing = QStringLiteral("C:\\Tasks\\missing.buj");
    const QString damaged = QStringLiteral("C:\\Tasks\\damaged.buj");
    drives.write(damaged, "[Global]\r\nno task\r\n");
    struct Case
    {
        QStringList options;
        QStringList tasks;
        int code;
        QStringList power;
    } cases[] = {
        // the source of the second task is gone: code 3; without a mask the end action stays
        {{QStringLiteral("/end:shutdown")}, {a, b}, 3, {QStringLiteral("shutdown force")}},
        // bit 4 stands for code 3: the computer keeps running
        {{QStringLiteral("/end:shutdown"), QStringLiteral("/erractions:4")}, {a, b}, 3, {}},
        // a mask for other codes leaves it alone
        {{QStringLiteral("/end:poweroff"), QStringLiteral("/erractions:17")}, {a, b}, 3, {QStringLiteral("shutdown force")}},
        // a missing task file is code 1 (bit 1)
        {{QStringLiteral("/end:logoff"), QStringLiteral("/erractions:1")}, {a, missing}, 1, {}},
        {{QStringLiteral("/end:logoff")}, {a, missing}, 1, {QStringLiteral("logoff force")}},
        // a task file that cannot be loaded is an invalid configuration (bit 8), never success
        {{QStringLiteral("/end:shutdown"), QStringLiteral("/erractions:8")}, {a, damaged}, 6, {}},
        // the code is the first failed run's: a later success never hides it; that failed run
        // (no action of its own) decides the end
        {{QStringLiteral("/end:shutdown")}, {damaged, a}, 6, {}},
        {{QStringLiteral("/end:logoff")}, {missing, a}, 1, {}},
        {{}, {b, a, missing}, 3, {}},
        // restart, hybrid shutdown and "noaction" leave the end action to the program end: the
        // mask holds there too
        {{QStringLiteral("/end:restart"), QStringLiteral("/erractions:4")}, {a, b}, 3, {}},
        {{QStringLiteral("/end:h"), QStringLiteral("/erractions:4")}, {a, b}, 3, {}},
        {{QStringLiteral("/end:shutdown"), QStringLiteral("/noaction"), QStringLiteral("/erractions:4")}, {a, b}, 3, {}},
        {{QStringLiteral("/end:restart")}, {a, b}, 3, {QStringLiteral("reboot force")}},
        {{QStringLiteral("/end:shutdown"), QStringLiteral("/noaction")}, {a, b}, 3, {QStringLiteral("shutdown force")}},
        {{QStringLiteral("/end:restart"), QStringLiteral("/erractions:4")}, {a}, 0, {QStringLiteral("reboot force")}},
    };
    for (const Case &c : cases) {
        const Outcome o = orvane(c.options, c.tasks);
        EXPECT_EQ(o.exitCode, c.code) << qPrintable(c.options.join(u' ')) << qPrintable(o.stdErr);
        EXPECT_EQ(o.power, c.power) << qPrintable(c.options.join(u' '));
    }
    EXPECT_EQ(copied(QStringLiteral("a")), QByteArray("a"));
}

TEST_F(OrvaneBatch, TheErrorLogKeepsEveryFailedRunOfAList)
{
    const QString a = task(QStringLiteral("a")), b = task(QStringLiteral("b"));
    removeSource(QStringLiteral("b"));
    const QString missing = QStringLiteral("C:\\Tasks\\missing.buj");
    const Outcome o = orvane({QStringLiteral("/logdir:C:\\logs")}, {b, missing, a});
    EXPECT_EQ(o.exitCode, 3) << qPrintable(o.stdErr);
    const QString errors = QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\OrvErrors.log")));
    EXPECT_EQ(errors.count(QStringLiteral("  *** ")), 2) << qPrintable(errors);
    EXPECT_TRUE(errors.contains(QStringLiteral("Source directory not found!"))) << qPrintable(errors);
    EXPECT_TRUE(errors.contains(QStringLiteral("Task not found!"))) << qPrintable(errors);
    EXPECT_EQ(copied(QStringLiteral("a")), QByteArray("a"));
}

TEST_F(OrvaneBatch, ToolTaskListsWithMissingFilesAndEndActions)
{
    drives.write(QStringLiteral("C:\\Bak\\a.txt"), "alpha");
    drives.write(QStringLiteral("C:\\Data\\a.txt"), "alpha");
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = QStringLiteral("C:\\Bak");
    r.DestDir = QStringLiteral("C:\\Out");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
    TVerifySettings v;
    InitVerifySettings(v);
    v.Source = QStringLiteral("C:\\Bak");
    v.Origin = false;
    v.DestDir = QStringLiteral("C:\\Data");
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
    const QString gone = QStringLiteral("C:\\Tasks\\gone");

    // a missing first file, an existing second one (extension added): the second runs, and the
    // list still ends with the code of the missing one; without a mask the end action follows
    action = QStringLiteral("/restore");
    Outcome o = orvane({QStringLiteral("/end:shutdown")}, {gone + QStringLiteral(".rsj"), QStringLiteral("C:\\Tasks\\r")});
    EXPECT_EQ(o.exitCode, 1) << qPrintable(o.stdErr);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\a.txt")), QByteArray("alpha"));
    EXPECT_EQ(o.power, QStringList{QStringLiteral("shutdown force")});
    EXPECT_FALSE(o.stdErr.contains(QStringLiteral("not found"))) << "a quiet run shows no message";
    // the other order gives the same code; bit 1 keeps the computer running
    o = orvane({QStringLiteral("/end:shutdown"), QStringLiteral("/erractions:1")},
               {QStringLiteral("C:\\Tasks\\r"), gone + QStringLiteral(".rsj")});
    EXPECT_EQ(o.exitCode, 1) << qPrintable(o.stdErr);
    EXPECT_EQ(o.power, QStringList{});

    // only missing files: code 1, the message in a mode that shows one, no end action with bit 1
    action = QStringLiteral("/clean");
    o = orvane({QStringLiteral("/prompt:delay"), QStringLiteral("/end:shutdown"), QStringLiteral("/erractions:1")}, {gone});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.stdErr.contains(QStringLiteral("gone.cuj\" not found!"))) << qPrintable(o.stdErr);
    EXPECT_EQ(o.power, QStringList{});
    // a caller program gets no message (the event log has it)
    o = orvane({QStringLiteral("/prompt:delay"), QStringLiteral("/startapp:orvstarter")}, {gone});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_FALSE(o.stdErr.contains(QStringLiteral("not found"))) << qPrintable(o.stdErr);

    // differences found: code 4; bit 16 keeps the computer running, without it the end follows
    drives.write(QStringLiteral("C:\\Data\\a.txt"), "alphA");
    action = QStringLiteral("/verify");
    o = orvane({QStringLiteral("/end:logoff"), QStringLiteral("/erractions:16")}, {QStringLiteral("C:\\Tasks\\v.vfj")});
    EXPECT_EQ(o.exitCode, 4) << qPrintable(o.stdErr);
    EXPECT_EQ(o.power, QStringList{});
    o = orvane({QStringLiteral("/end:logoff")}, {QStringLiteral("C:\\Tasks\\v.vfj")});
    EXPECT_EQ(o.exitCode, 4) << qPrintable(o.stdErr);
    EXPECT_EQ(o.power, QStringList{QStringLiteral("logoff force")});
    drives.write(QStringLiteral("C:\\Data\\a.txt"), "alpha");
    o = orvane({QStringLiteral("/end:logoff")}, {QStringLiteral("C:\\Tasks\\v.vfj")});
    EXPECT_EQ(o.exitCode, 0) << qPrintable(o.stdErr);
    EXPECT_EQ(o.power, QStringList{QStringLiteral("logoff force")});
}

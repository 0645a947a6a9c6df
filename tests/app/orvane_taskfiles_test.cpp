// The real orvane meets task files it cannot take: damaged or cut-short backup and tool task
// files end the run with code 6 and say why in the run log, the error log and on the error
// output; a file naming numbers near the top of the range loads at once; a destination holding
// half a UTF-16 character is refused before any folder is made.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>
#include "foundation/ProgramContext.h"

namespace {

class OrvaneTaskFiles : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir;

    orvtest::ProgramResult orvane(const QStringList &args, const QString &prompt = QStringLiteral("/prompt:quiet"))
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        const QStringList options{QStringLiteral("/hide"), prompt, QStringLiteral("/ini:") + ini,
                                  QStringLiteral("/logdir:C:\\logs")};
        return orvtest::ProgramRun().args(options + args).drives(drives).workDir(dir.path()).timeout(60000).run();
    }

    // Every log file of the run folder, one text.
    QString logs()
    {
        QString all;
        QDirIterator it(drives.host(QStringLiteral("C:\\logs")), {QStringLiteral("*.log")}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                all += QStringLiteral("== ") + it.fileName() + u'\n' + QString::fromUtf8(f.readAll());
        }
        return all;
    }
    QString errorLog() { return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\OrvErrors.log"))); }

    // A whole backup task of two entries, as the program writes it.
    QByteArray wholeTask()
    {
        TTaskFile task(ProgramContext());
        task.ResetTask();
        task.Settings.Destination = QStringLiteral("C:\\backup");
        task.Settings.DestMode = StorageModes::Origin;
        for (const char *folder : {"C:\\data", "C:\\more"}) {
            auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
            e->SPath = e->VPath = QString::fromLatin1(folder);
            task.Sources.Add(std::move(e));
        }
        const QString file = QStringLiteral("C:\\Tasks\\whole.buj");
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        EXPECT_TRUE(task.SaveTaskFile(file));
        return drives.read(file);
    }
};

QByteArray utf16(const char *text)
{
    const QString t = QString::fromLatin1(text);
    return QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
}

} // namespace

TEST_F(OrvaneTaskFiles, DamagedBackupTasksEndWithCode6AndSayWhy)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\more\\b.txt"), "b");
    const QByteArray whole = wholeTask();
    QByteArray random(3000, Qt::Uninitialized);
    quint32 x = 77;
    for (char &c : random) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    const struct
    {
        const char *name;
        QByteArray data;
        const char *why;
    } rows[] = {
        {"empty", QByteArray(), "is not a valid task file!"},
        {"byte order mark only", QByteArray("\xFF\xFE", 2), "is not a valid task file!"},
        {"random bytes", random, "is not a valid task file!"},
        {"first half", whole.left(whole.indexOf(utf16("[Dir000]"))), "is incomplete or damaged!"},
        {"cut inside the last entry", whole.left(whole.size() - 10), "is incomplete or damaged!"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(drives.host(QStringLiteral("C:\\logs"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\backup"))).removeRecursively();
        const QString file = QStringLiteral("C:\\Tasks\\bad.buj");
        drives.write(file, row.data);
        const orvtest::ProgramResult r = orvane({QStringLiteral("/force"), file});
        EXPECT_EQ(r.exitCode, 6) << r.errText().toStdString();
        const QString why = QStringLiteral("C:\\Tasks\\bad.buj\" ") + QString::fromLatin1(row.why);
        EXPECT_TRUE(logs().contains(why)) << logs().toStdString();
        EXPECT_TRUE(errorLog().contains(QStringLiteral("bad.buj"))) << errorLog().toStdString();
        // nothing was backed up, and the file is as it was
        EXPECT_FALSE(QDir(drives.host(QStringLiteral("C:\\backup"))).exists());
        EXPECT_EQ(drives.read(file), row.data);
    }
    // with someone to tell, the reason also goes to the error output
    const orvtest::ProgramResult r = orvane({QStringLiteral("/force"), QStringLiteral("C:\\Tasks\\bad.buj")},
                                            QStringLiteral("/prompt:error"));
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_TRUE(r.errText().contains(QStringLiteral("C:\\Tasks\\bad.buj\" is incomplete or damaged!")))
        << r.errText().toStdString();

    // the whole file runs
    drives.write(QStringLiteral("C:\\Tasks\\bad.buj"), whole);
    EXPECT_EQ(orvane({QStringLiteral("/force"), QStringLiteral("C:\\Tasks\\bad.buj")}).exitCode, 0) << logs().toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\backup\\more\\b.txt")), QByteArray("b"));
}

TEST_F(OrvaneTaskFiles, CutToolTasksEndWithCode6)
{
    drives.write(QStringLiteral("C:\\bak\\a.txt"), "a");
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = QStringLiteral("C:\\bak");
    r.DestDir = QStringLiteral("C:\\out");
    const QString file = QStringLiteral("C:\\Tasks\\cut.rsj");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), file, r));
    const QByteArray whole = drives.read(file);
    // cut inside the line after "DestDir", so what is left still names source and target
    const qsizetype cut = whole.indexOf(utf16("Origin=")) + 5;
    drives.write(file, whole.left(cut));
    const orvtest::ProgramResult run = orvane({QStringLiteral("/restore"), file});
    EXPECT_EQ(run.exitCode, 6) << run.errText().toStdString();
    EXPECT_TRUE(logs().contains(QStringLiteral("  *** Task file \"C:\\Tasks\\cut.rsj\" is incomplete or damaged!")))
        << logs().toStdString();
    EXPECT_FALSE(QDir(drives.host(QStringLiteral("C:\\out"))).exists());
    EXPECT_EQ(drives.read(file), whole.left(cut));
}

// A file that is no task of the tool (a backup task, a text) is refused with code 6 by each of
// the three tools instead of running with the defaults.
TEST_F(OrvaneTaskFiles, ToolTasksOfAnotherKindEndWithCode6)
{
    drives.write(QStringLiteral("C:\\bak\\a.txt"), "a");
    const QByteArray backupTask = wholeTask();
    const struct
    {
        const char *option, *file;
        QByteArray data;
    } rows[] = {
        {"/restore", "C:\\Tasks\\backup.rsj", backupTask},
        {"/verify", "C:\\Tasks\\notes.vfj", QByteArray("[Notes]\r\nText=hello\r\n")},
        {"/clean", "C:\\Tasks\\empty.cuj", QByteArray("\xFF\xFE", 2)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.option);
        QDir(drives.host(QStringLiteral("C:\\logs"))).removeRecursively();
        const QString file = QString::fromLatin1(row.file);
        drives.write(file, row.data);
        const orvtest::ProgramResult r = orvane({QString::fromLatin1(row.option), file});
        EXPECT_EQ(r.exitCode, 6) << logs().toStdString();
        EXPECT_TRUE(logs().contains(file + QStringLiteral("\" is incomplete or damaged!"))) << logs().toStdString();
        EXPECT_EQ(drives.read(file), row.data);
    }
    EXPECT_EQ(drives.read(QStringLiteral("C:\\bak\\a.txt")), QByteArray("a"));
}

// Only what is in the file is read: a file of a few hundred bytes declaring entries, subfolders
// and masks numbered near the top of the range is taken at once (it is then refused: it does
// not hold the entries it declares).
TEST_F(OrvaneTaskFiles, NumbersNearTheTopOfTheRangeLoadAtOnce)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
    const QString text = QStringLiteral(
        "[Global]\r\nDestination=C:\\backup\r\nDestMode=1\r\nDirCount=2147483647\r\n"
        "[DirFilter]\r\nCount=2147483647\r\nMask2147483646=\"x\"\r\n"
        "[Dir000]\r\nSource=C:\\data\r\nSubCount=2147483647\r\nSubDir2147483646=\"y\"\r\n"
        "[Dir2147483646]\r\nSource=C:\\data\r\n");
    const QString file = QStringLiteral("C:\\Tasks\\top.buj");
    drives.write(file, text.toUtf8());
    ASSERT_LT(text.size(), 300);
    const orvtest::ProgramResult r = orvane({QStringLiteral("/force"), file});
    ASSERT_TRUE(r.finished) << "the loader did not end";
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_TRUE(logs().contains(QStringLiteral("top.buj\" is incomplete or damaged!"))) << logs().toStdString();
}

// A destination holding half a UTF-16 character (a lone surrogate) is refused with a clear error;
// no folder is made under a name the file system would turn into another.
TEST_F(OrvaneTaskFiles, DestinationWithHalfACharacterIsRefused)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
    for (const QChar half : {QChar(0xD800), QChar(0xDC00)}) {
        SCOPED_TRACE(int(half.unicode()));
        QDir(drives.host(QStringLiteral("C:\\logs"))).removeRecursively();
        TTaskFile task(ProgramContext());
        task.ResetTask();
        task.Settings.Destination = QStringLiteral("C:\\backup\\x") + half + QStringLiteral("y");
        task.Settings.DestMode = StorageModes::Origin;
        task.Settings.TaskLogMode = 1;
        task.Settings.TaskLogName = QStringLiteral("C:\\logs\\half.log");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        task.Sources.Add(std::move(e));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        const QString file = QStringLiteral("C:\\Tasks\\half.buj");
        ASSERT_TRUE(task.SaveTaskFile(file));
        const orvtest::ProgramResult r = orvane({QStringLiteral("/force"), file});
        EXPECT_EQ(r.exitCode, 6) << r.errText().toStdString();
        EXPECT_TRUE(logs().contains(QStringLiteral("  *** Illegal character in destination directory!")))
            << logs().toStdString();
        // the parent folder stays empty: nothing under a replacement name
        const QDir backup(drives.host(QStringLiteral("C:\\backup")));
        EXPECT_TRUE(!backup.exists() || backup.isEmpty()) << backup.entryList().join(u' ').toStdString();
    }
}

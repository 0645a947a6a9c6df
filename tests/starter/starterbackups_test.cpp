// The starter with the real backup program: a group of task files (plain copies, one zip
// archive, encrypted copies) run unattended under another account, the backups checked on disk.
#include "StarterProgram.h"

#include "starter/StarterShortcuts.h"

#include "foundation/ProgramContext.h"
#include "foundation/WinTask.h"
#include "platform/WinTaskService.h"
#include "support/WaitUntil.h"
#include "tasks/TaskFile.h"

#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace starter_test;

namespace {

class StarterBackups : public StarterProgram
{
protected:
    void SetUp() override
    {
        StarterProgram::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "starts under another account need root";
        if (!account.ok)
            GTEST_SKIP() << "no test account could be made";
        // the real backup program beside the starter
        const QString orvane = dir.file(QStringLiteral("bin/orvane"));
        ASSERT_TRUE(QFile::remove(orvane));
        ASSERT_TRUE(QFile::link(QStringLiteral(ORV_BINARY_DIR "/bin/orvane"), orvane));
        // the drive of the data, the tasks, the backups and the settings belongs to the account
        QDir().mkpath(drives.host(QStringLiteral("C:\\cfg")));
        cfg = QStringLiteral("C:\\cfg\\");
        for (QString p = drives.root('C'); p.size() > 1 && p != QStringLiteral("/tmp"); p = QFileInfo(p).path())
            ::chmod(p.toUtf8().constData(), 0755);
    }

    // Hands every file of the drive to the account (after the test has written them).
    void GiveToAccount()
    {
        QDirIterator it(drives.root('C'), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        ::chown(drives.root('C').toUtf8().constData(), account.uid, uid_t(-1));
        while (it.hasNext())
            ::chown(it.next().toUtf8().constData(), account.uid, uid_t(-1));
    }

    // A backup task of C:\Data into Dest; the settings are changed by Change before saving.
    QString BackupTask(const QString &name, const QString &dest, const std::function<void(TTaskSettings &)> &change)
    {
        TTaskFile task(ProgramContext());
        task.ResetTask();
        TTaskSettings &s = task.Settings;
        s.Destination = dest;
        s.DestMode = StorageModes::OneDir;
        s.TaskLogMode = 2;
        s.TaskLogName = QStringLiteral("C:\\Logs\\%taskname%.log");
        change(s);
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\Data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        const QString file = QStringLiteral("C:\\Tasks\\") + name;
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        EXPECT_TRUE(task.SaveTaskFile(file));
        return file;
    }

    // Runs the starter unattended with the groups (saved first unless save is false); its exit code.
    int Run(const QStringList &groups, bool save = true)
    {
        GiveToAccount();
        if (save)
            SaveStarterSettings(DefaultPasswordKeyText(), cfg + QStringLiteral("OrvStarter.ini"), settings);
        orvtest::ProgramRun program(starter);
        program.args(QStringList{QStringLiteral("/force"), QStringLiteral("/logmode:1"), QStringLiteral("/ini:") + cfg}
                     + groups);
        program.powerLog(PowerLogFile());
        const orvtest::ProgramResult r = program.drives(drives).workDir(dir.file(QStringLiteral("records"))).run();
        EXPECT_TRUE(r.finished);
        out = r.errText() + r.outText();
        return r.exitCode;
    }

    QStringList StarterLog()
    {
        return QString::fromUtf8(drives.read(QStringLiteral("C:\\cfg\\OrvStarter.log"))).split(QStringLiteral("\r\n"));
    }

    TestAccount account;
    orvtest::TempDrives drives;
    QString out;
};

} // namespace

TEST_F(StarterBackups, AGroupOfPlainZipAndEncryptedTasksBacksUpEveryOne)
{
    drives.write(QStringLiteral("C:\\Data\\a.txt"), "alpha\n");
    drives.write(QStringLiteral("C:\\Data\\sub\\c d.txt"), "third");
    QByteArray big(300000, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(QRandomGenerator::global()->bounded(256));
    drives.write(QStringLiteral("C:\\Data\\sub\\b.bin"), big);

    const QString plain = BackupTask(QStringLiteral("plain.buj"), QStringLiteral("C:\\Bak\\plain"), [](TTaskSettings &) {});
    const QString zip = BackupTask(QStringLiteral("zip.buj"), QStringLiteral("C:\\Bak\\zip"), [](TTaskSettings &s) {
        s.DestMode = StorageModes::OneZip;
        s.ZipName = QStringLiteral("Nightly");
    });
    const QString enc = BackupTask(QStringLiteral("enc.buj"), QStringLiteral("C:\\Bak\\enc"), [](TTaskSettings &s) {
        s.Compress = true;
        s.Encrypt = true;
        s.FixPwd = true;
        s.SetCryptPwd(QStringLiteral("secret"));
    });
    TTaskProperties *g = Group(QStringLiteral("Night"), account.name, account.password);
    g->AddTask(plain, true);
    g->AddTask(zip, true);
    g->AddTask(enc, true);

    EXPECT_EQ(Run({QStringLiteral("Night")}), 0) << qPrintable(out);
    const QStringList log = StarterLog();
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QStringLiteral("  *** "))) << qPrintable(log.join(QLatin1Char('\n')));
    for (const QString &task : {plain, zip, enc})
        EXPECT_TRUE(log.contains(QStringLiteral("      Backup task: ") + task));

    EXPECT_EQ(drives.read(QStringLiteral("C:\\Bak\\plain\\a.txt")), QByteArray("alpha\n"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Bak\\plain\\sub\\b.bin")), big);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Bak\\plain\\sub\\c d.txt")), QByteArray("third"));
    const QByteArray archive = drives.read(QStringLiteral("C:\\Bak\\zip\\Nightly.zip"));
    EXPECT_TRUE(archive.startsWith("PK\x03\x04"));
    for (const char *name : {"a.txt", "sub/b.bin", "sub/c d.txt"})
        EXPECT_TRUE(archive.contains(name)) << name;
    for (const char *name : {"a.txt", "sub\\b.bin", "sub\\c d.txt"}) {
        const QByteArray copy = drives.read(QStringLiteral("C:\\Bak\\enc\\") + QLatin1String(name) + QStringLiteral(".gze"));
        EXPECT_FALSE(copy.isEmpty()) << name;
        EXPECT_FALSE(copy.contains("alpha") || copy.contains("third")) << name;
    }
    // each backup ran as the group's account and wrote its own log
    EXPECT_EQ(QFileInfo(drives.host(QStringLiteral("C:\\Bak\\plain\\a.txt"))).ownerId(), account.uid);
    for (const char *name : {"plain", "zip", "enc"})
        EXPECT_FALSE(drives.read(QStringLiteral("C:\\Logs\\") + QLatin1String(name) + QStringLiteral(".log")).isEmpty()) << name;
}

// A task that fails in the middle of a group, and a task file that has gone since the group was
// made, are both in the run log and make the starter's exit code an error; the other tasks of
// the group are backed up all the same, one process for the group or one per task.
TEST_F(StarterBackups, FailingAndMissingTasksAreReportedAndTheOthersRun)
{
    drives.write(QStringLiteral("C:\\Data\\a.txt"), "alpha\n");
    const QString first = BackupTask(QStringLiteral("first.buj"), QStringLiteral("C:\\Bak\\first"), [](TTaskSettings &) {});
    // the destination lies on a drive that is not there
    const QString lost = BackupTask(QStringLiteral("lost.buj"), QStringLiteral("Q:\\Bak"), [](TTaskSettings &) {});
    const QString gone = BackupTask(QStringLiteral("gone.buj"), QStringLiteral("C:\\Bak\\gone"), [](TTaskSettings &) {});
    const QString last = BackupTask(QStringLiteral("last.buj"), QStringLiteral("C:\\Bak\\last"), [](TTaskSettings &) {});
    for (const bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "parallel" : "sequential");
        settings.Groups.clear();
        TTaskProperties *g = Group(QStringLiteral("Night"), account.name, account.password);
        g->ParProc = parallel;
        for (const QString &task : {first, lost, gone, last})
            g->AddTask(task, true);
        SaveStarterSettings(DefaultPasswordKeyText(), cfg + QStringLiteral("OrvStarter.ini"), settings);
        QDir(drives.host(QStringLiteral("C:\\Bak"))).removeRecursively();
        QFile::remove(drives.host(QStringLiteral("C:\\cfg\\OrvStarter.log")));
        // the file goes after the group was saved with it
        QFile::rename(drives.host(gone), drives.host(gone) + QStringLiteral(".old"));

        EXPECT_EQ(Run({QStringLiteral("Night")}, false), 1) << qPrintable(out);
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Bak\\first\\a.txt")), QByteArray("alpha\n"));
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Bak\\last\\a.txt")), QByteArray("alpha\n"));
        QStringList errors;
        for (const QString &line : StarterLog())
            if (line.startsWith(QStringLiteral("  *** ")))
                errors << line;
        EXPECT_EQ(errors, QStringList({QStringLiteral("  *** Backup task: ") + gone + QStringLiteral(" - Task not found!"),
                                       parallel ? QStringLiteral("  *** Error reported by Orvane: Destination path not found! - Backup task: ") + lost
                                                : QStringLiteral("  *** Error reported by Orvane: Destination path not found!")}));
        QFile::rename(drives.host(gone) + QStringLiteral(".old"), drives.host(gone));
    }
}

// A scheduled task of the group, run by the task service as on its schedule: the service keeps
// the starter's exit code as the task's last result, an error when a backup of the group failed.
TEST_F(StarterBackups, ScheduledGroupLeavesItsOutcomeWithTheService)
{
    drives.write(QStringLiteral("C:\\Data\\a.txt"), "alpha\n");
    const QString good = BackupTask(QStringLiteral("good.buj"), QStringLiteral("C:\\Bak\\good"), [](TTaskSettings &) {});
    const QString lost = BackupTask(QStringLiteral("lost.buj"), QStringLiteral("Q:\\Bak"), [](TTaskSettings &) {});
    Group(QStringLiteral("Good"), account.name, account.password)->AddTask(good, true);
    TTaskProperties *bad = Group(QStringLiteral("Bad"), account.name, account.password);
    bad->AddTask(good, true);
    bad->AddTask(lost, true);
    SaveStarterSettings(DefaultPasswordKeyText(), cfg + QStringLiteral("OrvStarter.ini"), settings);
    GiveToAccount();

    win::setTaskStoreFolder(dir.file(QStringLiteral("taskstore")));
    const QByteArray drivesEnv = qgetenv("ORVANE_DRIVES");
    qputenv("ORVANE_DRIVES", drives.environmentValue().toUtf8());
    std::unique_ptr<TWinTaskScheduler> scheduler;
    ASSERT_GE(int(OpenTaskScheduler(scheduler)), 0);
    for (const auto &[group, result] : {std::pair{QStringLiteral("Good"), 0u}, std::pair{QStringLiteral("Bad"), 1u}}) {
        SCOPED_TRACE(group.toStdString());
        TShortcutOptions options;
        options.Groups = {group};
        options.WriteLog = true;
        options.IniPath = cfg;
        QString error;
        // the starter lies on no drive of the test: it names itself by its host path
        ASSERT_EQ(CreateGroupScheduledTask(*scheduler, group, starter, ShortcutCommandLine(options), error), 0u)
            << error.toStdString();
        const QString name = QStringLiteral("Starter-") + group;
        ASSERT_EQ(win::runTask(QStringLiteral("\\"), name, {}), 0u);
        win::RegisteredTaskInfo info;
        EXPECT_TRUE(orvtest::waitUntil([&] {
            return win::getRegisteredTask(QStringLiteral("\\"), name, info) == 0 && info.State != win::TaskStateRunning;
        }));
        EXPECT_EQ(info.LastTaskResult, result) << StarterLog().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Bak\\good\\a.txt")), QByteArray("alpha\n"));
    scheduler.reset();
    qputenv("ORVANE_DRIVES", drivesEnv);
    win::setTaskStoreFolder(QString());
}

// The FTP server goes away in the middle of a run of the real program (backup, restore, verify,
// clean-up): the run reports failure, never success, and once the server is back the next run
// completes.
#include "support/ProgramRun.h"
#include "support/FtpPeer.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "foundation/ProgramContext.h"

namespace {

// Each test writes the same kFiles files and, while the program works on them, stops a local FTP
// peer once a quarter of the work can be counted from outside: by files in the server's folder or
// by lines in the peer's command log. The fixture holds the shared state: the drives, the server's
// folder, the peer and the expected contents. The order matters: makeSource, then peer.Start, then
// the saving of a task file, because that file stores the peer's current port. After each restart
// of the peer the task is therefore saved again before the program runs.
constexpr int kFiles = 300;

// The drives and folders are members, so they outlive the single program runs of a test: a later
// run finds what the interrupted one left. gtest builds a new fixture for each test, so nothing
// carries over between tests.
class LostServer : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir;
    orvtest::TempDir server;
    // Declared after `server`, so it is destroyed before the folder it serves.
    orvtest::FtpPeer peer;
    // Checks compare with these bytes in memory, not with files on the drive that a run could have
    // changed.
    QHash<QString, QByteArray> source; // relative path with "/" -> content

    // A run of the program with these arguments, set up and not yet started.
    std::unique_ptr<orvtest::ProgramRun> program(const QStringList &args)
    {
        auto p = std::make_unique<orvtest::ProgramRun>();
        // The configuration file lies in the test's own folder, so all runs of one test share it.
        p->args(orvtest::headlessOptions(dir.file(QStringLiteral("cfg/orvane.ini"))) + args);
        p->drives(drives).workDir(dir.path()).mergeOutput().timeout(180000);
        return p;
    }

    // Writes 300 files of 32 KiB, 9,830,400 bytes in all, so that a run lasts long enough to be
    // interrupted. They are spread evenly over four folders, 75 in each.
    void makeSource()
    {
        // The fixed seed gives the same bytes each time, so a failure can be repeated with equal
        // data.
        QRandomGenerator g(5);
        for (int i = 0; i < kFiles; ++i) {
            QByteArray d(32 * 1024, Qt::Uninitialized);
            for (char &c : d)
                c = char(g.bounded(256));
            // For i = 7 this gives "d3/f007.bin": 7 % 4 is 3, and the number is padded to three
            // digits.
            const QString rel = QStringLiteral("d%1/f%2.bin").arg(i % 4).arg(i, 3, 10, QLatin1Char('0'));
            // replace() changes the string in place, so it works on a copy; `rel` keeps its "/"
            // because it is also the key in `source`.
            drives.write(QStringLiteral("C:\\data\\") + QString(rel).replace(QLatin1Char('/'), QLatin1Char('\\')), d);
            source.insert(rel, d);
        }
    }

    // Writes the backup task with the port the peer has now, so call it after peer.Start. It
    // overwrites the same file and returns the same path each time, which lets a test keep the
    // path and call this again only to renew the port.
    QString saveTask()
    {
        TTaskFile task(ProgramContext());
        task.ResetTask();
        TTaskSettings &s = task.Settings;
        s.DriveId = QStringLiteral("Drive_?");
        s.TaskBufferSize = 4194304;
        s.TaskLogMode = 2;
        s.TaskLogName = QStringLiteral("C:\\logs\\ftp.log");
        s.DestKind = TDestKind::Ftp;
        s.DestMode = StorageModes::OneDir; // one folder without path: the server's folder mirrors C:\data
        s.FtpPar.Host = QStringLiteral("127.0.0.1");
        s.FtpPar.Port = peer.Port();
        s.FtpPar.Username = peer.User();
        s.FtpPar.Password = peer.Password();
        s.FtpPar.Directory = QStringLiteral("/backup");
        s.FtpPar.ConnTimeout = 3000;
        s.FtpPar.ResponseTimeOut = 5000;
        // A single attempt, with the short time limits above, keeps a run from spending long on a
        // server that is gone.
        s.FtpPar.ConnAttempts = 1;
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value and do not compile
        // in a function that returns one.
        EXPECT_TRUE(task.SaveTaskFile(QStringLiteral("C:\\Tasks\\ftp.buj")));
        return QStringLiteral("C:\\Tasks\\ftp.buj");
    }

    // Looks at the server's folder on disk and not through FTP, so it also works while the peer is
    // stopped. It counts by name alone: a file counts whatever its size or content.
    int uploadedFiles() const
    {
        int n = 0;
        QDirIterator it(server.path(), {QStringLiteral("*.bin")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }

    // The server's copy of the source as it stands: every file present and equal.
    void expectMirror()
    {
        // Walks the expected files, so additional files on the server do not fail the check.
        for (auto i = source.cbegin(); i != source.cend(); ++i) {
            QFile f(server.path() + QStringLiteral("/backup/") + i.key());
            // A failure here is recorded but leaves only this helper; the calling test goes on.
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << i.key().toStdString();
            EXPECT_EQ(f.readAll(), i.value()) << i.key().toStdString();
        }
    }

    // The same server as in saveTask, for the restore, verify and clean-up settings. The port is
    // read at each call, so a copy taken before a restart of the peer is out of date.
    TFtpParams params() const
    {
        TFtpParams p;
        p.Host = QStringLiteral("127.0.0.1");
        p.Port = peer.Port();
        p.Username = peer.User();
        p.Password = peer.Password();
        p.Directory = QStringLiteral("/backup");
        p.ConnTimeout = 3000;
        p.ResponseTimeOut = 5000;
        return p;
    }

    int lines(const QString &file, const QString &prefix) const
    {
        QFile f(file);
        // A log that cannot be opened counts as no progress, so polling may begin before the file
        // exists.
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        int n = 0;
        for (const QByteArray &l : f.readAll().split('\n'))
            n += l.startsWith(prefix.toLatin1()) ? 1 : 0;
        return n;
    }

    // Starts a tool run and stops the server once `progress` reaches `at`; the run's exit code.
    int runAndLoseServer(const QStringList &args, const std::function<int()> &progress, int at)
    {
        auto run = program(args);
        EXPECT_TRUE(run->start());
        QElapsedTimer t;
        t.start();
        // Polls every 2 ms and also gives up after 60 seconds or when the run ends by itself, so a
        // stuck run cannot block the test here.
        while (progress() < at && t.elapsed() < 60000 && run->running())
            QThread::msleep(2);
        // A run that is already over would not have met the loss, and its exit code would prove
        // nothing.
        EXPECT_TRUE(run->running()) << "the run ended before the server was stopped";
        peer.Stop();
        return run->finish().exitCode;
    }

    QString log() { return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\ftp.log"))); }
};

} // namespace

// Polls in the test body and not through runAndLoseServer, so ASSERT can end the test at once if
// the run finished too early.
TEST_F(LostServer, ABackupWhoseServerDiesFailsAndTheNextRunCompletes)
{
    makeSource();
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    const QString task = saveTask();

    auto run = program({QStringLiteral("/force"), task});
    ASSERT_TRUE(run->start());
    // the server dies once the upload is under way
    QElapsedTimer t;
    t.start();
    // Progress is the number of files that have arrived: at 75 of 300 the server stops with up to
    // 225 still to send.
    while (uploadedFiles() < kFiles / 4 && t.elapsed() < 60000 && run->running())
        QThread::msleep(2);
    ASSERT_TRUE(run->running()) << "the run ended before the server was stopped";
    peer.Stop();
    const int code = run->finish().exitCode;
    EXPECT_NE(code, 0) << log().toStdString();
    // Stricter than the check before it: a negative code also differs from 0 but is no failure
    // reported by the program itself.
    EXPECT_GT(code, 0) << "the program crashed or hung";
    EXPECT_TRUE(log().contains(QLatin1String("FTP"))) << log().toStdString();

    // the server back (on a new port), the next run completes
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    // The returned path equals `task`, so only the file's content, with the new port, matters
    // here.
    saveTask();
    EXPECT_EQ(program({QStringLiteral("/force"), task})->run().exitCode, 0) << log().toStdString();
    expectMirror();
}

TEST_F(LostServer, RestoreAndVerifyWhoseServerDiesFailAndRunAgain)
{
    makeSource();
    const QString commands = dir.file(QStringLiteral("commands.log"));
    // The peer writes the commands it receives to this file; counting its RETR lines shows how far
    // a run has come in reading files.
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path(), nullptr, {QStringLiteral("--command-log"), commands}))
        << peer.Errors().toStdString();
    const QString task = saveTask();
    ASSERT_EQ(program({QStringLiteral("/force"), task})->run().exitCode, 0) << log().toStdString();

    TRestoreSettings r;
    InitRestoreSettings(r);
    r.FtpBackup = true;
    r.FtpParams = params();
    r.Source = QStringLiteral("C:\\Last"); // the local location the window keeps; a task needs one
    r.DestDir = QStringLiteral("C:\\restored");
    r.Overwrite = 0;
    r.LogMode = 2;
    r.LogName = QStringLiteral("C:\\logs\\restore.log");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
    const QString restored = drives.host(QStringLiteral("C:\\restored"));
    const int restoreCode = runAndLoseServer({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")},
                                             [&] { return lines(commands, QStringLiteral("RETR")); }, kFiles / 4);
    // The run must report the failure itself, so a negative code does not pass either.
    EXPECT_GT(restoreCode, 0) << drives.read(QStringLiteral("C:\\logs\\restore.log")).toStdString();
    EXPECT_TRUE(QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\restore.log"))).contains(QLatin1String("FTP connection lost!")))
        << drives.read(QStringLiteral("C:\\logs\\restore.log")).toStdString();

    TVerifySettings v;
    InitVerifySettings(v);
    v.FtpBackup = true;
    v.Origin = false;
    v.Source = QStringLiteral("C:\\Last");
    // This is the folder makeSource filled and from which the backup was made, so a verify that
    // can reach the server should find both sides equal.
    v.DestDir = QStringLiteral("C:\\data");
    v.LogMode = 2;
    v.LogName = QStringLiteral("C:\\logs\\verify.log");

    // the server back: the restore completes, then a verify loses it
    QFile::remove(commands);
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path(), nullptr, {QStringLiteral("--command-log"), commands}));
    // The peer was started again, so the port in `r` is renewed and the task saved before the run.
    r.FtpParams = params();
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
    EXPECT_EQ(program({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")})->run().exitCode, 0)
        << drives.read(QStringLiteral("C:\\logs\\restore.log")).toStdString();
    for (auto i = source.cbegin(); i != source.cend(); ++i) {
        QFile f(restored + QLatin1Char('/') + i.key());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << i.key().toStdString();
        EXPECT_EQ(f.readAll(), i.value()) << i.key().toStdString();
    }

    v.FtpParams = params();
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
    // The finished restore has already left RETR lines in this log. If there are 300, the verify's
    // server stops at 375 lines, since 375 - 300 reaches 75.
    const int before = lines(commands, QStringLiteral("RETR"));
    const int verifyCode = runAndLoseServer({QStringLiteral("/verify"), QStringLiteral("C:\\Tasks\\v.vfj")},
                                            [&] { return lines(commands, QStringLiteral("RETR")) - before; }, kFiles / 4);
    EXPECT_GT(verifyCode, 0) << drives.read(QStringLiteral("C:\\logs\\verify.log")).toStdString();

    // No command log this time: this verify runs to its end and its progress is not polled.
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path()));
    v.FtpParams = params();
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
    EXPECT_EQ(program({QStringLiteral("/verify"), QStringLiteral("C:\\Tasks\\v.vfj")})->run().exitCode, 0)
        << drives.read(QStringLiteral("C:\\logs\\verify.log")).toStdString();
}

TEST_F(LostServer, ACleanupWhoseServerDiesFailsAndTheNextRunCompletes)
{
    makeSource();
    const QString commands = dir.file(QStringLiteral("commands.log"));
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path(), nullptr, {QStringLiteral("--command-log"), commands}))
        << peer.Errors().toStdString();
    // saveTask runs while the arguments are built, after the peer has started, so the task gets a
    // valid port.
    ASSERT_EQ(program({QStringLiteral("/force"), saveTask()})->run().exitCode, 0) << log().toStdString();

    TCleanupSettings c;
    InitCleanupSettings(c);
    c.FtpBackup = true;
    c.FtpParams = params();
    c.AgeMode = 0; // every file
    c.LogMode = 2;
    c.LogName = QStringLiteral("C:\\logs\\clean.log");
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\c.cuj"), c));
    const QString cleanLog = drives.host(QStringLiteral("C:\\logs\\clean.log"));
    // Progress is the number of DELE commands: the server stops after 75, while most of the 300
    // files are still there.
    const int code = runAndLoseServer({QStringLiteral("/clean"), QStringLiteral("C:\\Tasks\\c.cuj")},
                                      [&] { return lines(commands, QStringLiteral("DELE")); }, kFiles / 4);
    const QString text = QString::fromUtf8(orvtest::readFile(cleanLog));
    EXPECT_GT(code, 0) << text.toStdString();
    // The log must agree with the exit code: an interrupted clean-up may not be recorded as a
    // success.
    EXPECT_FALSE(text.contains(QStringLiteral("Status: OK"))) << text.toStdString();
    // Files must be left over, or the next clean-up would have nothing to delete and prove
    // nothing.
    EXPECT_GT(uploadedFiles(), 0);

    // the server back: the next clean-up deletes the rest
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path()));
    c.FtpParams = params();
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\c.cuj"), c));
    EXPECT_EQ(program({QStringLiteral("/clean"), QStringLiteral("C:\\Tasks\\c.cuj")})->run().exitCode, 0)
        << orvtest::readFile(cleanLog).toStdString();
    // Counted on disk, so the result does not rest on what the program reports.
    EXPECT_EQ(uploadedFiles(), 0);
}

// Names the real orvane derives from the name of a stored copy (the security copy of a replaced
// file, the synchronisation copy of a deleted one, the "-dup" copy beside one that could not be
// replaced, a "~n" name, the name of one of the program's own files), at a local folder and on a
// real FTP server (pyftpdlib): none lands on the stored copy of another source file, the
// synchronisation never takes such a copy for an orphan, and the restore gives every file back
// under its own name. Also: switching compression leaves one stored form per file, and a name
// whose case changed at the source changes at the destination.
#include "PeerFtpTask.h"
#include "support/FtpPeer.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "foundation/ProgramContext.h"
#include "tasks/ExtensionList.h"
#include "tasks/FtpSettings.h"
#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class OrvaneDerivedNames : public ::testing::TestWithParam<bool> // true: FTP destination
{
public:
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir, server;
    orvtest::FtpPeer peer;
    const QString taskName = QStringLiteral("C:\\Tasks\\names.buj");
    int generation = 0;

    bool ftp() const { return GetParam(); }

    void SetUp() override
    {
        if (ftp()) {
            ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Plain, server.path())) << peer.Errors().toStdString();
        }
    }

    int run(const QStringList &args)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        return orvtest::ProgramRun()
            .args(args.mid(0, 1) + orvtest::headlessOptions(ini) + args.mid(1))
            .drives(drives)
            .workDir(dir.path())
            .run()
            .exitCode;
    }
    int backup() { return run({QStringLiteral("/force"), QStringLiteral("/tempdir:C:\\Work"), taskName}); }

    TTaskFile task{ProgramContext()};
    TTaskSettings &s = task.Settings;

    // A task that backs up C:\data to E:\bk (or /bk on the server), one folder mirroring the other.
    void prepareTask()
    {
        task.ResetTask();
        s.DestMode = StorageModes::OneDir;
        s.TaskProtMode = 3;
        s.TaskLogName = QStringLiteral("C:\\logs\\names.log");
        s.DriveId = QStringLiteral("Drive_?");
        if (ftp())
            orvtest::SetPeerDestination(s, peer, QStringLiteral("/bk"));
        else
            s.Destination = QStringLiteral("E:\\bk");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), sdmNormal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
    }
    void saveTask()
    {
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        ASSERT_TRUE(task.SaveTaskFile(taskName));
    }
    void clean()
    {
        QDir(drives.host(QStringLiteral("C:\\data"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\out"))).removeRecursively();
        QDir(stored(QString())).removeRecursively();
        QDir().mkpath(drives.host(QStringLiteral("C:\\data")));
        QFile::remove(drives.host(QStringLiteral("C:\\logs\\names.log")));
    }

    // A source file, one hour newer at every generation so that each run replaces its copy.
    void source(const QString &name, const QByteArray &data)
    {
        const QString host = drives.write(QStringLiteral("C:\\data\\") + name, data);
        QFile f(host);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(3600 * generation), QFileDevice::FileModificationTime));
    }
    void removeSource(const QString &name) { ASSERT_TRUE(QFile::remove(drives.host(QStringLiteral("C:\\data\\") + name))); }
    QString stored(const QString &rel) const
    {
        QString r = rel;
        r.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return ftp() ? server.file(QStringLiteral("bk/") + r) : drives.host(QStringLiteral("E:\\bk\\") + rel);
    }
    // The content of a stored copy, through gzip where it is compressed; "missing" when absent.
    QByteArray content(const QString &rel, bool gz = false) const
    {
        const QString p = stored(rel);
        if (!QFileInfo::exists(p))
            return "missing";
        if (!gz)
            return orvtest::readFile(p);
        const orvtest::ProgramResult r = orvtest::ProgramRun(QStringLiteral("/usr/bin/gzip")).args({QStringLiteral("-dc"), p}).run();
        return r.exitCode == 0 ? r.out : QByteArray("not gzip");
    }
    QStringList storedNames(const QString &sub = QString()) const
    {
        QStringList names = QDir(stored(sub)).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }
    QString log() const { return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\names.log"))); }
    // A gzip file of the user's own (GNU gzip, no name in its header).
    QByteArray usersGzip(const QByteArray &text) const
    {
        const QString plain = dir.file(QStringLiteral("plain.txt"));
        QFile f(plain);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            return QByteArray();
        f.close();
        const orvtest::ProgramResult r =
            orvtest::ProgramRun(QStringLiteral("/usr/bin/gzip")).args({QStringLiteral("-nc"), plain}).run();
        return r.exitCode == 0 ? r.out : QByteArray();
    }
    QString restoreLog() const { return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\r.log"))); }

    // Restores the whole backup into C:\out, every stored form unpacked; the exit code.
    int restore()
    {
        TRestoreSettings r;
        InitRestoreSettings(r);
        r.DestDir = QStringLiteral("C:\\out");
        r.Overwrite = 0;
        r.UnCompress = 3;
        r.LogName = QStringLiteral("C:\\logs\\r.log");
        r.LogMode = 3;
        if (ftp()) {
            r.FtpBackup = true;
            InitFtpParams(r.FtpParams);
            r.FtpParams.Host = QStringLiteral("127.0.0.1");
            r.FtpParams.Port = peer.Port();
            r.FtpParams.Username = peer.User();
            r.FtpParams.Password = peer.Password();
            r.FtpParams.Directory = QStringLiteral("/bk");
            r.FtpParams.CaseMode = tcNone;
            r.FtpParams.ConnTimeout = 30000;
            r.FtpParams.ResponseTimeOut = 60000;
            r.Source = QStringLiteral("C:\\Last");
        } else {
            r.Source = QStringLiteral("E:\\bk");
        }
        QFile::remove(drives.host(QStringLiteral("C:\\logs\\r.log")));
        QDir(drives.host(QStringLiteral("C:\\out"))).removeRecursively();
        QDir().mkpath(drives.host(QStringLiteral("C:\\out")));
        EXPECT_TRUE(SaveRestoreTask(QStringLiteral("C:\\Tasks\\r.rsj"), r));
        return run({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")});
    }
    QByteArray restored(const QString &rel) const
    {
        const QString p = drives.host(QStringLiteral("C:\\out\\") + rel);
        return QFileInfo::exists(p) ? orvtest::readFile(p) : QByteArray("missing");
    }
    QStringList restoredNames() const
    {
        QStringList names = QDir(drives.host(QStringLiteral("C:\\out"))).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }
};

// One source file named like what the run derives for another one; every step (a run, an edit
// of the sources) ends with what each stored name holds.
struct DerivedCase
{
    const char *what;
    bool localOnly;
    std::function<void(TTaskSettings &)> settings;
    std::function<void(OrvaneDerivedNames &)> first, second; // the sources before each run
    int secondExit;
    QList<std::pair<QString, QByteArray>> stored; // after the second run (and a third)
    QStringList restoredAs;                       // the sources a restore brings back
};

} // namespace

TEST_P(OrvaneDerivedNames, DerivedNamesNeverLandOnTheStoredCopyOfAnotherFile)
{
    using P = std::pair<QString, QByteArray>;
    const QByteArray gz1 = usersGzip("x.gz"), gz2 = usersGzip("x.gz again"), gz3 = usersGzip("x.gz.gz");
    ASSERT_FALSE(gz1.isEmpty());
    const DerivedCase cases[] = {
        {"security copy of a replaced file, kept in place", false,
         [](TTaskSettings &s) {
             s.KeepBak = true;
             s.BakSec.DirMode = sdNone;
             s.BakSec.FileSuffix = QStringLiteral("bak");
         },
         [](OrvaneDerivedNames &t) {
             t.source(QStringLiteral("report.txt"), "report 1");
             t.source(QStringLiteral("report.bak.txt"), "the user's own");
         },
         [](OrvaneDerivedNames &t) { t.source(QStringLiteral("report.txt"), "report 2"); }, 0,
         {P{"report.txt", "report 2"}, P{"report.bak.txt", "the user's own"}, P{"report.bak~2.txt", "report 1"}},
         {QStringLiteral("report.bak.txt"), QStringLiteral("report.bak~2.txt"), QStringLiteral("report.txt")}},
        {"synchronisation copy of a deleted file, kept in place", false,
         [](TTaskSettings &s) {
             s.SyncMode = 1;
             s.KeepSync = true;
             s.SyncSec.DirMode = sdNone;
             s.SyncSec.FileSuffix = QStringLiteral("sync");
         },
         [](OrvaneDerivedNames &t) {
             t.source(QStringLiteral("old.txt"), "old");
             t.source(QStringLiteral("old.sync.txt"), "the user's own");
         },
         [](OrvaneDerivedNames &t) { t.removeSource(QStringLiteral("old.txt")); }, 0,
         {P{"old.sync.txt", "the user's own"}, P{"old.sync~2.txt", "old"}},
         {QStringLiteral("old.sync.txt"), QStringLiteral("old.sync~2.txt")}},
        {"replacement copy beside one whose security folder cannot be made", true,
         [](TTaskSettings &s) {
             s.KeepBak = true;
             s.BakSec.DirMode = sdSubDir;
             s.BakSec.DirPrefix = QStringLiteral("old");
             s.BakSec.DirSuffix = QStringLiteral("bak");
             s.BakSec.FileSuffix.clear();
         },
         [](OrvaneDerivedNames &t) {
             t.source(QStringLiteral("r.txt"), "r 1");
             t.source(QStringLiteral("r-dup.txt"), "the user's own");
             t.source(QStringLiteral("oldbak"), "a file where the security folder would go");
         },
         [](OrvaneDerivedNames &t) { t.source(QStringLiteral("r.txt"), "r 2"); }, 4,
         {P{"r.txt", "r 1"}, P{"r-dup.txt", "the user's own"}, P{"r-dup~2.txt", "r 2"}},
         {}},
        {"a name taken by another file's compressed copy, synchronised", false,
         [](TTaskSettings &s) {
             s.Compress = true;
             s.SetNoComp({QStringLiteral("gz")});
             s.SyncMode = 1;
         },
         [&](OrvaneDerivedNames &t) {
             t.source(QStringLiteral("x"), "x");
             t.source(QStringLiteral("x.gz"), gz1);
             t.source(QStringLiteral("x.gz.gz"), gz3);
         },
         [&](OrvaneDerivedNames &t) { t.source(QStringLiteral("x.gz"), gz2); }, 0,
         {P{"x~2.gz", gz2}, P{"x.gz.gz", gz3}},
         {QStringLiteral("x"), QStringLiteral("x.gz"), QStringLiteral("x.gz.gz")}},
        {"user files named like the program's own files, synchronised", false,
         [](TTaskSettings &s) { s.SyncMode = 1; },
         [](OrvaneDerivedNames &t) {
             t.source(QStringLiteral("link.orvlink"), "not a link");
             t.source(QStringLiteral("$TimeStamp.orvu"), "not a time stamp");
             t.source(QStringLiteral("keep.txt"), "keep");
         },
         [](OrvaneDerivedNames &t) { t.source(QStringLiteral("keep.txt"), "keep 2"); }, 0,
         {P{"link.orvlink~2", "not a link"}, P{"$TimeStamp.orvu~2", "not a time stamp"}, P{"keep.txt", "keep 2"}},
         {QStringLiteral("$TimeStamp.orvu"), QStringLiteral("keep.txt"), QStringLiteral("link.orvlink")}},
    };
    for (const DerivedCase &c : cases) {
        if (c.localOnly && ftp())
            continue;
        SCOPED_TRACE(c.what);
        clean();
        prepareTask();
        c.settings(s);
        saveTask();
        ++generation;
        c.first(*this);
        ASSERT_EQ(backup(), 0) << log().toStdString();
        ++generation;
        c.second(*this);
        QFile::remove(drives.host(QStringLiteral("C:\\logs\\names.log")));
        EXPECT_EQ(backup(), c.secondExit) << log().toStdString();
        // (a third run finds everything in place: nothing is taken for a copy to rename or delete)
        for (int again = 0; again < 2; ++again) {
            for (const auto &[name, data] : c.stored)
                EXPECT_EQ(content(name), data) << name.toStdString() << " after run " << (again + 2) << "\n"
                                               << storedNames().join(u' ').toStdString() << "\n" << log().toStdString();
            if (again == 0) {
                QFile::remove(drives.host(QStringLiteral("C:\\logs\\names.log")));
                EXPECT_EQ(backup(), c.secondExit) << log().toStdString();
                if (c.secondExit == 0)
                    EXPECT_FALSE(log().contains(QStringLiteral("was deleted"))) << log().toStdString();
            }
        }
        if (!c.restoredAs.isEmpty()) {
            EXPECT_EQ(restore(), 0) << restoreLog().toStdString();
            EXPECT_EQ(restoredNames(), c.restoredAs) << restoreLog().toStdString();
            for (const QString &n : c.restoredAs)
                if (QFileInfo::exists(drives.host(QStringLiteral("C:\\data\\") + n)))
                    EXPECT_EQ(restored(n), drives.read(QStringLiteral("C:\\data\\") + n)) << n.toStdString();
        }
    }
}

// A file stored under a name of its own comes back under its source's name, and goes with its
// source: deleted from the source, its copy is an orphan like any other.
TEST_P(OrvaneDerivedNames, FilesStoredUnderNamesOfTheirOwnRestoreAsThemselvesAndGoWithTheirSource)
{
    clean();
    prepareTask();
    s.Compress = true;
    s.SetNoComp({QStringLiteral("gz")});
    s.SyncMode = 1;
    saveTask();
    ++generation;
    source(QStringLiteral("x"), "x");
    source(QStringLiteral("x.gz"), usersGzip("x.gz"));
    source(QStringLiteral("x.gz.gz"), usersGzip("x.gz.gz"));
    source(QStringLiteral("a.orvlink"), "not a link");
    source(QStringLiteral("$TimeStamp.orvu"), "not a time stamp");
    ASSERT_EQ(backup(), 0) << log().toStdString();
    EXPECT_EQ(content(QStringLiteral("x~2.gz")), usersGzip("x.gz"));
    EXPECT_EQ(content(QStringLiteral("a.orvlink.gz"), true), QByteArray("not a link"));
    EXPECT_EQ(content(QStringLiteral("$TimeStamp.orvu.gz"), true), QByteArray("not a time stamp"));

    EXPECT_EQ(restore(), 0) << restoreLog().toStdString();
    for (const char *n : {"x", "x.gz", "x.gz.gz", "a.orvlink", "$TimeStamp.orvu"})
        EXPECT_EQ(restored(QString::fromLatin1(n)), drives.read(QStringLiteral("C:\\data\\") + QString::fromLatin1(n)))
            << n << "\n" << restoreLog().toStdString();

    // Gone from the source: the copy goes with it (the other files keep theirs).
    removeSource(QStringLiteral("x.gz"));
    ASSERT_EQ(backup(), 0) << log().toStdString();
    EXPECT_EQ(content(QStringLiteral("x~2.gz")), QByteArray("missing")) << storedNames().join(u' ').toStdString();
    EXPECT_EQ(content(QStringLiteral("x.gz"), true), QByteArray("x"));
    EXPECT_EQ(content(QStringLiteral("x.gz.gz")), usersGzip("x.gz.gz"));
}

// Compression switched on and off (and a type taken out of compression): each file keeps one
// stored form, never another file's, and the restore gives every file back.
TEST_P(OrvaneDerivedNames, SwitchingCompressionLeavesOneStoredFormPerFile)
{
    clean();
    prepareTask();
    saveTask();
    ++generation;
    source(QStringLiteral("a.txt"), "a");
    source(QStringLiteral("b"), "b");
    const QByteArray usersB = usersGzip("the user's b.gz");
    source(QStringLiteral("b.gz"), usersB); // stored as it is while gz is not compressed
    const struct
    {
        const char *what;
        bool compress;
        QStringList noComp;
        QStringList names;
    } steps[] = {
        {"compression on", true, {QStringLiteral("gz")}, {"a.txt.gz", "b.gz", "b.gz.gz"}},
        {"txt taken out of compression", true, {QStringLiteral("gz"), QStringLiteral("txt")}, {"a.txt", "b.gz", "b.gz.gz"}},
        {"compression off", false, {QStringLiteral("gz")}, {"a.txt", "b", "b.gz"}},
        {"compression on again", true, {QStringLiteral("gz")}, {"a.txt.gz", "b.gz", "b.gz.gz"}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        s.Compress = step.compress;
        s.SetNoComp(step.noComp);
        saveTask();
        QFile::remove(drives.host(QStringLiteral("C:\\logs\\names.log")));
        EXPECT_EQ(backup(), 0) << log().toStdString();
        EXPECT_EQ(storedNames(), step.names) << log().toStdString();
        EXPECT_EQ(restore(), 0) << restoreLog().toStdString();
        EXPECT_EQ(restoredNames(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b"), QStringLiteral("b.gz")}))
            << restoreLog().toStdString();
        EXPECT_EQ(restored(QStringLiteral("b.gz")), usersB) << restoreLog().toStdString();
        EXPECT_EQ(restored(QStringLiteral("b")), QByteArray("b"));
    }
}

// A name changed in case only at the source: the stored copy takes the new spelling, whether
// the file changed too or not.
TEST_P(OrvaneDerivedNames, ACaseOnlyRenameReachesTheDestination)
{
    clean();
    prepareTask();
    saveTask();
    ++generation;
    source(QStringLiteral("name.txt"), "same");
    source(QStringLiteral("other.txt"), "one");
    ASSERT_EQ(backup(), 0) << log().toStdString();
    ASSERT_TRUE(QFile::rename(drives.host(QStringLiteral("C:\\data\\name.txt")), drives.host(QStringLiteral("C:\\data")) + QStringLiteral("/NAME.txt")));
    ASSERT_TRUE(QFile::rename(drives.host(QStringLiteral("C:\\data\\other.txt")), drives.host(QStringLiteral("C:\\data")) + QStringLiteral("/Other.TXT")));
    ++generation;
    source(QStringLiteral("Other.TXT"), "two");
    ASSERT_EQ(backup(), 0) << log().toStdString();
    EXPECT_EQ(storedNames(), (QStringList{QStringLiteral("NAME.txt"), QStringLiteral("Other.TXT")})) << log().toStdString();
    EXPECT_EQ(content(QStringLiteral("Other.TXT")), QByteArray("two"));
    EXPECT_EQ(content(QStringLiteral("NAME.txt")), QByteArray("same"));
}

INSTANTIATE_TEST_SUITE_P(Destinations, OrvaneDerivedNames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "ftp" : "local"; });

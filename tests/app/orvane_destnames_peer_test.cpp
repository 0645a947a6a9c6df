// The real orvane backs up to a local folder and to a real FTP server (pyftpdlib) without losing
// a stored copy to another file's name: sources named like the run's temporary names, like
// another file's compressed copy, like what the run derives for another file (its security copy,
// synchronisation copy, "-dup" copy, "~n" name) or like the program's own files, names at the
// host's length limit, a source folder the program may not read during a synchronisation, and a
// security folder that cannot be made. The synchronisation never takes a file stored under a name
// of its own for an orphan, and the restore gives every file back under its own name; switching
// compression leaves one stored form per file; a name changed in case only reaches the
// destination.
#include "PeerFtpTask.h"
#include "support/FtpPeer.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/ExtensionList.h"
#include "tasks/FtpSettings.h"
#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <linux/capability.h>
#include "foundation/ProgramContext.h"

namespace {

class OrvaneDestNames : public ::testing::TestWithParam<bool> // true: FTP destination
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir, server;
    orvtest::FtpPeer peer;
    const QString taskName = QStringLiteral("C:\\Tasks\\names.buj");
    int generation = 0;

    bool ftp() const { return GetParam(); }

    void SetUp() override
    {
        if (ftp()) {
            ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
        }
    }

    // Without the rights that let root read anything, a folder of mode 0 cannot be read.
    int orvane(bool withoutReadRights = false)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        orvtest::ProgramRun run;
        run.args(QStringList{QStringLiteral("/force")} + orvtest::headlessOptions(ini)
                 + QStringList{QStringLiteral("/tempdir:C:\\Work"), taskName})
            .drives(drives)
            .workDir(dir.path());
        if (withoutReadRights)
            run.process().setChildProcessModifier([] {
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
                ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
            });
        return run.run().exitCode;
    }

    TTaskFile task{ProgramContext()};
    TTaskSettings &s = task.Settings;

    void prepareTask()
    {
        task.ResetTask();
        s.DestMode = StorageModes::OneDir; // one folder: the destination mirrors C:\data
        s.TaskLogMode = 2;
        s.TaskLogName = QStringLiteral("C:\\logs\\names.log");
        s.DriveId = QStringLiteral("Drive_?");
        if (ftp()) {
            orvtest::SetPeerDestination(s, peer, QStringLiteral("/bk"));
        } else {
            s.Destination = QStringLiteral("E:\\bk");
        }
        task.Sources.Clear();
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
    }
    void saveTask()
    {
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        ASSERT_TRUE(task.SaveTaskFile(taskName));
    }

    // A source file, one hour newer at every generation so that each run replaces its copy.
    void source(const QString &name, const QByteArray &data)
    {
        const QString host = drives.write(QStringLiteral("C:\\data\\") + name, data);
        QFile f(host);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(3600 * generation), QFileDevice::FileModificationTime));
    }
    QString stored(const QString &rel) const
    {
        QString r = rel;
        r.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return ftp() ? server.file(QStringLiteral("bk/") + r) : drives.host(QStringLiteral("E:\\bk\\") + rel);
    }
    void putStored(const QString &rel, const QByteArray &data) const
    {
        const QString p = stored(rel);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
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
    QString log() const { return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\names.log"))); }
    QStringList storedNames() const { return QDir(stored(QString())).entryList(QDir::Files | QDir::Hidden); }
    void clean()
    {
        QDir(drives.host(QStringLiteral("C:\\data"))).removeRecursively();
        QDir(stored(QString())).removeRecursively();
        QDir().mkpath(drives.host(QStringLiteral("C:\\data")));
        QFile::remove(drives.host(QStringLiteral("C:\\logs\\names.log")));
    }
    void removeSource(const QString &name) { ASSERT_TRUE(QFile::remove(drives.host(QStringLiteral("C:\\data\\") + name))); }
    QStringList sortedNames() const
    {
        QStringList names = storedNames();
        names.sort();
        return names;
    }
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

    // The server's backup folder as the tools read it.
    TFtpParams toolFtpParams() const
    {
        TFtpParams p;
        InitFtpParams(p);
        p.Host = QStringLiteral("127.0.0.1");
        p.Port = peer.Port();
        p.Username = peer.User();
        p.Password = peer.Password();
        p.Directory = QStringLiteral("/bk");
        p.CaseMode = TTextChange::None;
        p.ConnTimeout = 30000;
        p.ResponseTimeOut = 60000;
        return p;
    }
    int tool(const QString &option, const QString &taskFile)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        return orvtest::ProgramRun()
            .args(QStringList{option} + orvtest::headlessOptions(ini) + QStringList{taskFile})
            .drives(drives)
            .workDir(dir.path())
            .run()
            .exitCode;
    }

    // Restores the whole backup into C:\out, every stored form unpacked; the exit code.
    int restore(const QString &password = QString())
    {
        TRestoreSettings r;
        InitRestoreSettings(r);
        r.Password = password;
        r.DestDir = QStringLiteral("C:\\out");
        r.Overwrite = 0;
        r.UnCompress = 3;
        r.LogName = QStringLiteral("C:\\logs\\r.log");
        r.LogMode = 3;
        if (ftp()) {
            r.FtpBackup = true;
            r.FtpParams = toolFtpParams();
            r.Source = QStringLiteral("C:\\Last");
        } else {
            r.Source = QStringLiteral("E:\\bk");
        }
        QFile::remove(drives.host(QStringLiteral("C:\\logs\\r.log")));
        QDir(drives.host(QStringLiteral("C:\\out"))).removeRecursively();
        QDir().mkpath(drives.host(QStringLiteral("C:\\out")));
        EXPECT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
        return tool(QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj"));
    }
    // Verifies the backup against the sources in C:\data; the exit code (log C:\logs\v.log).
    int verify()
    {
        TVerifySettings v;
        InitVerifySettings(v);
        v.Origin = false;
        v.DestDir = QStringLiteral("C:\\data");
        v.LogName = QStringLiteral("C:\\logs\\v.log");
        v.LogMode = 3;
        if (ftp()) {
            v.FtpBackup = true;
            v.FtpParams = toolFtpParams();
        } else {
            v.Source = QStringLiteral("E:\\bk");
        }
        QFile::remove(drives.host(QStringLiteral("C:\\logs\\v.log")));
        EXPECT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
        return tool(QStringLiteral("/verify"), QStringLiteral("C:\\Tasks\\v.vfj"));
    }
    QString verifyLog() const { return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\v.log"))); }
    QString restoreLog() const { return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\r.log"))); }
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

struct NameCase
{
    const char *what;
    bool compress;
    QStringList noComp;
    // source name, stored name, stored compressed
    QList<std::tuple<QString, QString, bool>> files;
    bool warns; // one file gave way to another's name
};

// One source file named like what the run derives for another one; every step (a run, an edit
// of the sources) ends with what each stored name holds.
struct DerivedCase
{
    const char *what;
    bool localOnly;
    std::function<void(TTaskSettings &)> settings;
    std::function<void()> first, second; // the sources before each run
    int secondExit;
    // after the second run (and a third); a ".gz" name's content is read through gzip
    QList<std::pair<QString, QByteArray>> stored;
    QStringList restoredAs;                       // the sources a restore brings back
    bool verifies = false; // every stored file is the copy of a source: a verification passes
};

} // namespace

TEST_P(OrvaneDestNames, EveryFileKeepsItsOwnCopyWhateverItsName)
{
    const QString l251 = QString(QLatin1Char('l')).repeated(251);
    const NameCase cases[] = {
        {"sources named like temporary names", false, {},
         {{"a.txt", "a.txt", false}, {"a.txt.tmp", "a.txt.tmp", false}, {"a.txt.~tmp", "a.txt.~tmp", false},
          {"a.txt.~tmp2", "a.txt.~tmp2", false}},
         false},
        {"x and x.gz with gz stored as it is", true, {QStringLiteral("gz")},
         {{"x", "x.gz", true}, {"x.gz", "x.gz.gz", true}},
         true},
        {"x and x.gz, every type compressed", true, {},
         {{"x", "x.gz", true}, {"x.gz", "x.gz.gz", true}},
         false},
        {"names of 255 bytes", false, {},
         {{l251 + QStringLiteral(".txt"), l251 + QStringLiteral(".txt"), false},
          {l251 + QStringLiteral(".dat"), l251 + QStringLiteral(".dat"), false}},
         false},
        {"names of 252 bytes, compressed to 255", true, {},
         {{l251.left(248) + QStringLiteral(".txt"), l251.left(248) + QStringLiteral(".txt.gz"), true}},
         false},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(drives.host(QStringLiteral("C:\\data"))).removeRecursively();
        QDir(stored(QString())).removeRecursively();
        QFile::remove(drives.host(QStringLiteral("C:\\logs\\names.log")));
        prepareTask();
        s.Compress = c.compress;
        s.SetNoComp(c.noComp);
        saveTask();
        // the first run stores every file, the second replaces every copy through its temporary name
        for (int run = 1; run <= 2; ++run) {
            ++generation;
            for (const auto &[src, name, gz] : c.files)
                source(src, src.left(20).toUtf8() + " version " + QByteArray::number(run));
            ASSERT_EQ(orvane(), 0) << "run " << run << "\n" << log().toStdString();
            for (const auto &[src, name, gz] : c.files)
                EXPECT_EQ(content(name, gz), src.left(20).toUtf8() + " version " + QByteArray::number(run))
                    << "run " << run << ": " << src.left(20).toStdString() << " as " << name.left(20).toStdString();
            EXPECT_EQ(storedNames().size(), c.files.size()) << storedNames().join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(log().contains(QLatin1String("is the stored name of another file")), c.warns) << log().toStdString();
        }
    }
}

TEST_P(OrvaneDestNames, UnreadableSourceFolderKeepsItsBackupInTheSynchronisation)
{
    prepareTask();
    s.SyncMode = 1;
    s.SyncBefore = true;
    saveTask();
    source(QStringLiteral("a.txt"), "a");
    source(QStringLiteral("locked\\f.txt"), "f");
    ASSERT_EQ(orvane(), 0) << log().toStdString();
    ASSERT_EQ(content(QStringLiteral("locked\\f.txt"), false), QByteArray("f"));

    QFile::remove(drives.host(QStringLiteral("C:\\data\\a.txt")));
    const QByteArray locked = QFile::encodeName(drives.host(QStringLiteral("C:\\data\\locked")));
    ASSERT_EQ(::chmod(locked.constData(), 0), 0);
    const int code = orvane(true);
    ::chmod(locked.constData(), 0755);
    EXPECT_EQ(code, 4) << log().toStdString(); // the folder could not be backed up
    EXPECT_EQ(content(QStringLiteral("a.txt"), false), QByteArray("missing")) << "the synchronisation ran";
    EXPECT_EQ(content(QStringLiteral("locked\\f.txt"), false), QByteArray("f")) << log().toStdString();
}

TEST_P(OrvaneDestNames, SecurityFolderThatCannotBeMadeIsAnErrorAndLosesNoVersion)
{
    prepareTask();
    s.KeepBak = true;
    s.BakSec.DirMode = TSecDirMode::SubDir;
    s.BakSec.DirPrefix = QStringLiteral("old");
    s.BakSec.DirSuffix = QStringLiteral("bak");
    s.BakSec.FileSuffix.clear();
    saveTask();
    ++generation;
    source(QStringLiteral("r.txt"), "v1");
    ASSERT_EQ(orvane(), 0) << log().toStdString();
    // a file where the security folder would go
    putStored(QStringLiteral("oldbak"), "in the way");
    ++generation;
    source(QStringLiteral("r.txt"), "v2");
    EXPECT_EQ(orvane(), 4) << log().toStdString();
    // The stored copy stays the old one; locally the new one goes beside it under another name,
    // on the server the upload is not put in place.
    EXPECT_EQ(content(QStringLiteral("r.txt"), false), QByteArray("v1"));
    QSet<QByteArray> versions;
    for (const QString &n : storedNames())
        versions.insert(content(n, false));
    EXPECT_EQ(versions.contains("v2"), !ftp()) << storedNames().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(storedNames().size(), ftp() ? 2 : 3) << storedNames().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(content(QStringLiteral("oldbak"), false), QByteArray("in the way"));
}

// Names changed to capitals keep a copy whose name changes length under a full case mapping
// ("ß" to "SS", a ligature to two letters): the synchronisation, before or after the copies,
// takes it for the copy of its source, never for an orphan to delete.
TEST_P(OrvaneDestNames, CapitalisedNamesStayCopiesOfTheirSources)
{
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "synchronised before" : "synchronised after");
        ++generation;
        prepareTask();
        if (ftp())
            s.FtpPar.CaseMode = TTextChange::Upper;
        else
            s.FnMode = TTextChange::Upper;
        s.SyncMode = 1;
        s.SyncBefore = before;
        saveTask();
        source(QStringLiteral("Stra\u00dfe.txt"), "street");
        source(QStringLiteral("\uFB01le.txt"), "ligature");
        source(QStringLiteral("plain.txt"), "plain");
        // the destination folder's name is changed too
        const QString root = ftp() ? server.file(QStringLiteral("BK")) : drives.host(QStringLiteral("E:\\")) + QStringLiteral("/BK");
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(orvane(), 0) << log().toStdString();
            QStringList names = QDir(root).entryList(QDir::Files);
            names.sort();
            EXPECT_EQ(names, (QStringList{QStringLiteral("PLAIN.TXT"), QStringLiteral("STRA\u00dfE.TXT"), QStringLiteral("\uFB01LE.TXT")}))
                << log().toStdString();
            EXPECT_EQ(orvtest::readFile(root + QStringLiteral("/STRA\u00dfE.TXT")), QByteArray("street"));
            EXPECT_FALSE(log().contains(QStringLiteral("was deleted"))) << log().toStdString();
        }
    }
}

TEST_P(OrvaneDestNames, DerivedNamesNeverLandOnTheStoredCopyOfAnotherFile)
{
    using P = std::pair<QString, QByteArray>;
    const QByteArray gz1 = usersGzip("x.gz"), gz2 = usersGzip("x.gz again"), gz3 = usersGzip("x.gz.gz");
    ASSERT_FALSE(gz1.isEmpty());
    const DerivedCase cases[] = {
        {"security copy of a replaced file, kept in place", false,
         [](TTaskSettings &s) {
             s.KeepBak = true;
             s.BakSec.DirMode = TSecDirMode::None;
             s.BakSec.FileSuffix = QStringLiteral("bak");
         },
         [&] {
             source(QStringLiteral("report.txt"), "report 1");
             source(QStringLiteral("report.bak.txt"), "the user's own");
         },
         [&] { source(QStringLiteral("report.txt"), "report 2"); }, 0,
         {P{"report.txt", "report 2"}, P{"report.bak.txt", "the user's own"}, P{"report.bak~2.txt", "report 1"}},
         {QStringLiteral("report.bak.txt"), QStringLiteral("report.bak~2.txt"), QStringLiteral("report.txt")}},
        {"synchronisation copy of a deleted file, kept in place", false,
         [](TTaskSettings &s) {
             s.SyncMode = 1;
             s.KeepSync = true;
             s.SyncSec.DirMode = TSecDirMode::None;
             s.SyncSec.FileSuffix = QStringLiteral("sync");
         },
         [&] {
             source(QStringLiteral("old.txt"), "old");
             source(QStringLiteral("old.sync.txt"), "the user's own");
         },
         [&] { removeSource(QStringLiteral("old.txt")); }, 0,
         {P{"old.sync.txt", "the user's own"}, P{"old.sync~2.txt", "old"}},
         {QStringLiteral("old.sync.txt"), QStringLiteral("old.sync~2.txt")}},
        {"security copy of a replaced file, compressed and kept in place", false,
         [](TTaskSettings &s) {
             s.Compress = true;
             s.KeepBak = true;
             s.BakSec.DirMode = TSecDirMode::None;
             s.BakSec.FileSuffix = QStringLiteral("bak");
         },
         [&] {
             source(QStringLiteral("report.txt"), "report 1");
             source(QStringLiteral("report.bak.txt"), "the user's own");
         },
         [&] { source(QStringLiteral("report.txt"), "report 2"); }, 0,
         {P{"report.txt.gz", "report 2"}, P{"report.bak.txt.gz", "the user's own"}, P{"report.bak~2.txt.gz", "report 1"}},
         {QStringLiteral("report.bak.txt"), QStringLiteral("report.bak~2.txt.gz"), QStringLiteral("report.txt")}},
        {"synchronisation copy of a deleted file, compressed and kept in place", false,
         [](TTaskSettings &s) {
             s.Compress = true;
             s.SyncMode = 1;
             s.KeepSync = true;
             s.SyncSec.DirMode = TSecDirMode::None;
             s.SyncSec.FileSuffix = QStringLiteral("sync");
         },
         [&] {
             source(QStringLiteral("old.txt"), "old");
             source(QStringLiteral("old.sync.txt"), "the user's own");
         },
         [&] { removeSource(QStringLiteral("old.txt")); }, 0,
         {P{"old.sync.txt.gz", "the user's own"}, P{"old.sync~2.txt.gz", "old"}},
         {QStringLiteral("old.sync.txt"), QStringLiteral("old.sync~2.txt.gz")}},
        {"replacement copy beside one whose security folder cannot be made", true,
         [](TTaskSettings &s) {
             s.KeepBak = true;
             s.BakSec.DirMode = TSecDirMode::SubDir;
             s.BakSec.DirPrefix = QStringLiteral("old");
             s.BakSec.DirSuffix = QStringLiteral("bak");
             s.BakSec.FileSuffix.clear();
         },
         [&] {
             source(QStringLiteral("r.txt"), "r 1");
             source(QStringLiteral("r-dup.txt"), "the user's own");
             source(QStringLiteral("oldbak"), "a file where the security folder would go");
         },
         [&] { source(QStringLiteral("r.txt"), "r 2"); }, 4,
         {P{"r.txt", "r 1"}, P{"r-dup.txt", "the user's own"}, P{"r-dup~2.txt", "r 2"}},
         {}},
        {"a name taken by another file's compressed copy, synchronised", false,
         [](TTaskSettings &s) {
             s.Compress = true;
             s.SetNoComp({QStringLiteral("gz")});
             s.SyncMode = 1;
         },
         [&] {
             source(QStringLiteral("x"), "x");
             source(QStringLiteral("x.gz"), gz1);
             source(QStringLiteral("x.gz.gz"), gz3);
         },
         [&] { source(QStringLiteral("x.gz"), gz2); }, 0,
         {P{"x~2.gz", "x.gz again"}, P{"x.gz.gz", "x.gz.gz"}},
         {QStringLiteral("x"), QStringLiteral("x.gz"), QStringLiteral("x.gz.gz")},
         // (a verification over FTP tells gzip copies by their ending: the user's own gzip files
         // stored as they are read as copies there)
         !ftp()},
        {"user files named like the program's own files, synchronised", false,
         [](TTaskSettings &s) { s.SyncMode = 1; },
         [&] {
             source(QStringLiteral("link.orvlink"), "not a link");
             source(QStringLiteral("$TimeStamp.orvu"), "not a time stamp");
             source(QStringLiteral("keep.txt"), "keep");
         },
         [&] { source(QStringLiteral("keep.txt"), "keep 2"); }, 0,
         {P{"link.orvlink~2", "not a link"}, P{"$TimeStamp.orvu~2", "not a time stamp"}, P{"keep.txt", "keep 2"}},
         {QStringLiteral("$TimeStamp.orvu"), QStringLiteral("keep.txt"), QStringLiteral("link.orvlink")}, true},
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
        c.first();
        ASSERT_EQ(orvane(), 0) << log().toStdString();
        ++generation;
        c.second();
        QFile::remove(drives.host(QStringLiteral("C:\\logs\\names.log")));
        EXPECT_EQ(orvane(), c.secondExit) << log().toStdString();
        // (a third run finds everything in place: nothing is taken for a copy to rename or delete)
        for (int again = 0; again < 2; ++again) {
            for (const auto &[name, data] : c.stored)
                EXPECT_EQ(content(name, name.endsWith(QLatin1String(".gz"))), data) << name.toStdString() << " after run " << (again + 2) << "\n"
                                               << sortedNames().join(u' ').toStdString() << "\n" << log().toStdString();
            if (again == 0) {
                QFile::remove(drives.host(QStringLiteral("C:\\logs\\names.log")));
                EXPECT_EQ(orvane(), c.secondExit) << log().toStdString();
                if (c.secondExit == 0) {
                    EXPECT_FALSE(log().contains(QStringLiteral("was deleted"))) << log().toStdString();
                }
            }
        }
        if (!c.restoredAs.isEmpty()) {
            EXPECT_EQ(restore(), 0) << restoreLog().toStdString();
            EXPECT_EQ(restoredNames(), c.restoredAs) << restoreLog().toStdString();
            for (const QString &n : c.restoredAs)
                if (QFileInfo::exists(drives.host(QStringLiteral("C:\\data\\") + n))) {
                    EXPECT_EQ(restored(n), drives.read(QStringLiteral("C:\\data\\") + n)) << n.toStdString();
                }
        }
        if (c.verifies) {
            EXPECT_EQ(verify(), 0) << verifyLog().toStdString();
        }
    }
}

// A file stored under a name of its own comes back under its source's name, and goes with its
// source: deleted from the source, its copy is an orphan like any other.
TEST_P(OrvaneDestNames, FilesStoredUnderNamesOfTheirOwnRestoreAsThemselvesAndGoWithTheirSource)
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
    ASSERT_EQ(orvane(), 0) << log().toStdString();
    EXPECT_EQ(content(QStringLiteral("x~2.gz")), usersGzip("x.gz"));
    EXPECT_EQ(content(QStringLiteral("a.orvlink.gz"), true), QByteArray("not a link"));
    EXPECT_EQ(content(QStringLiteral("$TimeStamp.orvu.gz"), true), QByteArray("not a time stamp"));

    EXPECT_EQ(restore(), 0) << restoreLog().toStdString();
    for (const char *n : {"x", "x.gz", "x.gz.gz", "a.orvlink", "$TimeStamp.orvu"})
        EXPECT_EQ(restored(QString::fromLatin1(n)), drives.read(QStringLiteral("C:\\data\\") + QString::fromLatin1(n)))
            << n << "\n" << restoreLog().toStdString();

    // Gone from the source: the copy goes with it (the other files keep theirs).
    removeSource(QStringLiteral("x.gz"));
    ASSERT_EQ(orvane(), 0) << log().toStdString();
    EXPECT_EQ(content(QStringLiteral("x~2.gz")), QByteArray("missing")) << sortedNames().join(u' ').toStdString();
    EXPECT_EQ(content(QStringLiteral("x.gz"), true), QByteArray("x"));
    EXPECT_EQ(content(QStringLiteral("x.gz.gz")), usersGzip("x.gz.gz"));
}

// Compression switched on and off (and a type taken out of compression): each file keeps one
// stored form, never another file's, and the restore gives every file back.
TEST_P(OrvaneDestNames, SwitchingCompressionLeavesOneStoredFormPerFile)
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
        EXPECT_EQ(orvane(), 0) << log().toStdString();
        EXPECT_EQ(sortedNames(), step.names) << log().toStdString();
        EXPECT_EQ(restore(), 0) << restoreLog().toStdString();
        EXPECT_EQ(restoredNames(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b"), QStringLiteral("b.gz")}))
            << restoreLog().toStdString();
        EXPECT_EQ(restored(QStringLiteral("b.gz")), usersB) << restoreLog().toStdString();
        EXPECT_EQ(restored(QStringLiteral("b")), QByteArray("b"));
    }
}

// A name changed in case only at the source: the stored copy takes the new spelling in every
// storage form, whether the file changed too or not (on the server too, which keeps names as they
// are spelled), and the restore gives the file back as it is named now.
TEST_P(OrvaneDestNames, ACaseOnlyRenameReachesTheDestination)
{
    const struct
    {
        const char *what;
        bool compress, zip;
        QString password, ext;
    } forms[] = {
        {"stored as it is", false, false, {}, {}},
        {"gzip", true, false, {}, QStringLiteral(".gz")},
        {"one-entry zip", true, true, {}, QStringLiteral(".zip")},
        {"encrypted", false, false, QStringLiteral("case pass"), QStringLiteral(".enc")},
        {"gzip and encrypted", true, false, QStringLiteral("case pass"), QStringLiteral(".gze")},
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.what);
        clean();
        prepareTask();
        s.Compress = f.compress;
        s.ZipCompress = f.zip;
        s.Encrypt = !f.password.isEmpty();
        if (s.Encrypt) {
            s.FixPwd = true;
            s.SetCryptPwd(f.password);
        }
        saveTask();
        ++generation;
        source(QStringLiteral("name.txt"), "same");
        source(QStringLiteral("other.txt"), "one");
        ASSERT_EQ(orvane(), 0) << log().toStdString();
        const QString data = drives.host(QStringLiteral("C:\\data"));
        ASSERT_TRUE(QFile::rename(data + QStringLiteral("/name.txt"), data + QStringLiteral("/NAME.txt")));
        ASSERT_TRUE(QFile::rename(data + QStringLiteral("/other.txt"), data + QStringLiteral("/Other.TXT")));
        ++generation;
        source(QStringLiteral("Other.TXT"), "two");
        ASSERT_EQ(orvane(), 0) << log().toStdString();
        EXPECT_EQ(sortedNames(), (QStringList{QStringLiteral("NAME.txt") + f.ext, QStringLiteral("Other.TXT") + f.ext}))
            << log().toStdString();
        EXPECT_EQ(restore(f.password), 0) << restoreLog().toStdString();
        EXPECT_EQ(restoredNames(), (QStringList{QStringLiteral("NAME.txt"), QStringLiteral("Other.TXT")}))
            << restoreLog().toStdString();
        EXPECT_EQ(restored(QStringLiteral("Other.TXT")), QByteArray("two"));
        EXPECT_EQ(restored(QStringLiteral("NAME.txt")), QByteArray("same"));
    }
}

// A server that refuses the rename keeps the copy under its old spelling: never a second copy of
// the file beside it.
TEST_P(OrvaneDestNames, ACaseOnlyRenameTheServerRefusesKeepsOneCopy)
{
    if (!ftp())
        GTEST_SKIP() << "a server's refusal";
    peer.Stop();
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path(), nullptr,
                           {QStringLiteral("--refuse-rename"), QStringLiteral("^name\\.txt$")}))
        << peer.Errors().toStdString();
    clean();
    prepareTask();
    saveTask();
    ++generation;
    source(QStringLiteral("name.txt"), "same");
    ASSERT_EQ(orvane(), 0) << log().toStdString();
    const QString data = drives.host(QStringLiteral("C:\\data"));
    ASSERT_TRUE(QFile::rename(data + QStringLiteral("/name.txt"), data + QStringLiteral("/NAME.txt")));
    EXPECT_EQ(orvane(), 0) << log().toStdString();
    EXPECT_EQ(sortedNames(), QStringList{QStringLiteral("name.txt")}) << log().toStdString();
    EXPECT_EQ(content(QStringLiteral("name.txt")), QByteArray("same"));
}

INSTANTIATE_TEST_SUITE_P(Destinations, OrvaneDestNames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "ftp" : "local"; });

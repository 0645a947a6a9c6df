// The real orvane backs up to a local folder and to a real FTP server (pyftpdlib) without losing
// a stored copy to another file's name: sources named like the run's temporary names or like
// another file's compressed copy, names at the host's length limit, a source folder the program
// may not read during a synchronisation, and a security folder that cannot be made.
#include "PeerFtpTask.h"
#include "support/FtpPeer.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/ExtensionList.h"
#include "tasks/TaskFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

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
            ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Plain, server.path())) << peer.Errors().toStdString();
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
        s.TaskProtMode = 2;
        s.TaskLogName = QStringLiteral("C:\\logs\\names.log");
        s.DriveId = QStringLiteral("Drive_?");
        if (ftp()) {
            orvtest::SetPeerDestination(s, peer, QStringLiteral("/bk"));
        } else {
            s.Destination = QStringLiteral("E:\\bk");
        }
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
    QByteArray content(const QString &rel, bool gz) const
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
    s.BakSec.DirMode = sdSubDir;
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
            s.FtpPar.CaseMode = tcUpper;
        else
            s.FnMode = tcUpper;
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

INSTANTIATE_TEST_SUITE_P(Destinations, OrvaneDestNames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "ftp" : "local"; });

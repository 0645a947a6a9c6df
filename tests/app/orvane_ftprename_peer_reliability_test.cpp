// The real orvane against an FTP server (pyftpdlib) that refuses renames: the stored copy on the
// server stays as it was until the new one has its name, for separate files, archives and split
// archives, and nothing is left under a temporary name; once the server renames again, the next
// run stores the new data.
#include "PeerFtpTask.h"

#include "foundation/ProgramContext.h"
#include "tasks/TaskFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>

namespace {

class FtpRefusedRename : public orvtest::PeerBackupTest
{
protected:
    QString saveTask(const std::function<void(TTaskSettings &)> &adjust)
    {
        return saveDataTask(QStringLiteral("rename"), true, [&](TTaskSettings &s) {
            s.ZipName = QStringLiteral("Arch");
            adjust(s);
        });
    }

    static QByteArray randomData(int size, quint32 seed)
    {
        QByteArray d(size, Qt::Uninitialized);
        QRandomGenerator g(seed);
        for (char &c : d)
            c = char(g.bounded(256));
        return d;
    }

    void writeSource(quint32 seed)
    {
        drives.write(QStringLiteral("C:\\data\\s.txt"), randomData(150 * 1024, seed));
        drives.write(QStringLiteral("C:\\data\\sub\\t.bin"), randomData(90 * 1024, seed + 1));
        const QDateTime t = QDateTime::fromSecsSinceEpoch(1600000000 + qint64(seed) * 1000);
        for (const char *f : {"C:\\data\\s.txt", "C:\\data\\sub\\t.bin"}) {
            QFile file(drives.host(QLatin1String(f)));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(t, QFileDevice::FileModificationTime));
        }
    }

    // Every file on the server with its content.
    QMap<QString, QByteArray> serverFiles() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(server.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            files.insert(p.mid(server.path().size()), orvtest::readFile(p));
        }
        return files;
    }

    QString logText() const
    {
        return QString::fromUtf8(orvtest::readFile(drives.host(QStringLiteral("C:\\Logs\\rename.log"))));
    }

    // A fresh server and source (the first contents), started and backed up to the end by the
    // task as Adjust leaves it; what the server holds then.
    QMap<QString, QByteArray> firstRun(const std::function<void(TTaskSettings &)> &adjust)
    {
        QDir(server.path()).removeRecursively();
        QDir().mkpath(server.path());
        QDir(drives.host(QStringLiteral("C:\\data"))).removeRecursively();
        writeSource(1);
        EXPECT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
        EXPECT_EQ(orvane(saveTask(adjust)), 0) << logText().toStdString();
        return serverFiles();
    }
};

} // namespace

TEST_F(FtpRefusedRename, TheStoredCopyStaysUntilTheNewOneHasItsName)
{
    struct Storage
    {
        const char *name;
        std::function<void(TTaskSettings &)> adjust;
    };
    const Storage storages[] = {
        {"separate files", [](TTaskSettings &) {}},
        {"separate files with security copies", [](TTaskSettings &s) { s.KeepBak = true; }},
        {"one archive", [](TTaskSettings &s) { s.DestMode = StorageModes::OneZip; }},
        {"split archive",
         [](TTaskSettings &s) {
             s.DestMode = StorageModes::OneZip;
             s.MaxZipSize = 65536;
         }},
    };
    struct Refusal
    {
        const char *name;
        const char *regex; // the source names of the renames the server refuses
    };
    // Every rename, or only those of the new copies (their temporary names), so that the old
    // copy steps aside and must come back.
    const Refusal refusals[] = {{"every rename", "."}, {"the new copy's rename", "(\\.tmp$|^Arch\\.tmp\\.)"}};

    for (const Storage &st : storages) {
        for (const Refusal &rf : refusals) {
            SCOPED_TRACE(std::string(st.name) + ", refused: " + rf.name);
            const auto first = firstRun(st.adjust);
            ASSERT_FALSE(HasFailure());
            ASSERT_FALSE(first.isEmpty());
            peer.Stop();

            // The source changes; the server takes the uploads but refuses the renames.
            writeSource(2);
            ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path(), nullptr,
                                   {QStringLiteral("--refuse-rename"), QLatin1String(rf.regex)}))
                << peer.Errors().toStdString();
            EXPECT_EQ(orvane(saveTask(st.adjust)), 4) << logText().toStdString();
            const auto refused = serverFiles();
            EXPECT_EQ(QStringList(refused.keys()), QStringList(first.keys())) << logText().toStdString();
            EXPECT_TRUE(refused == first) << "a stored copy changed";
            peer.Stop();

            // A server that renames again takes the new data.
            ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
            EXPECT_EQ(orvane(saveTask(st.adjust)), 0) << logText().toStdString();
            const auto renewed = serverFiles();
            if (!QString::fromLatin1(st.name).contains(QLatin1String("archive"))) {
                EXPECT_EQ(renewed.value(QStringLiteral("/nightly/data/s.txt")), randomData(150 * 1024, 2));
                EXPECT_EQ(renewed.value(QStringLiteral("/nightly/data/sub/t.bin")), randomData(90 * 1024, 3));
            } else {
                EXPECT_NE(renewed, first);
            }
            for (const QString &name : renewed.keys())
                EXPECT_FALSE(name.contains(QLatin1String("tmp"))) << name.toStdString();
            peer.Stop();
        }
    }
}

// A run broken off while a stored copy stood aside leaves it under its side name: the next run
// brings it back to its stored name when no new copy took that name, and lets it go when one did
// (or when its folder no longer holds anything to store). Nothing stays under a temporary name,
// and the stored copies hold the source's data.
TEST_F(FtpRefusedRename, ASideNameLeftByABrokenOffRunIsSettledByTheNextRun)
{
    struct Storage
    {
        const char *name;
        std::function<void(TTaskSettings &)> adjust;
        QStringList stored; // below /nightly
        QStringList aside;  // their side names
        bool emptySub = false; // the next run finds data\sub empty
    };
    const Storage storages[] = {
        {"separate files", [](TTaskSettings &) {},
         {QStringLiteral("data/s.txt"), QStringLiteral("data/sub/t.bin")},
         {QStringLiteral("data/s.txt.~tmp"), QStringLiteral("data/sub/t.bin.~tmp")}},
        {"one archive", [](TTaskSettings &s) { s.DestMode = StorageModes::OneZip; }, {QStringLiteral("Arch.zip")},
         {QStringLiteral("Arch.old.tmp.zip")}},
        {"archives per folder, one folder emptied", [](TTaskSettings &s) { s.DestMode = StorageModes::ZipOrg; },
         {QStringLiteral("data/sub/Arch.zip")}, {QStringLiteral("data/sub/Arch.old.tmp.zip")}, true},
    };
    // Where the run broke off: the new copy never took the name, or it did and the old one was
    // still aside.
    for (const Storage &st : storages) {
        for (const bool newArrived : {false, true}) {
            SCOPED_TRACE(std::string(st.name) + (newArrived ? ", new copy in place" : ", no new copy"));
            auto expected = firstRun(st.adjust);
            ASSERT_FALSE(HasFailure());
            for (int i = 0; i < st.stored.size(); ++i) {
                const QString stored = server.file(QStringLiteral("nightly/") + st.stored.at(i));
                const QString aside = server.file(QStringLiteral("nightly/") + st.aside.at(i));
                ASSERT_TRUE(newArrived ? QFile::copy(stored, aside) : QFile::rename(stored, aside)) << stored.toStdString();
                if (st.emptySub)
                    expected.remove(QStringLiteral("/nightly/") + st.stored.at(i));
            }
            if (st.emptySub) {
                ASSERT_TRUE(QFile::remove(drives.host(QStringLiteral("C:\\data\\sub\\t.bin"))));
            }

            // Otherwise the source is as before: a settled destination needs no new upload of
            // separate files.
            EXPECT_EQ(orvane(saveTask(st.adjust)), 0) << logText().toStdString();
            const auto settled = serverFiles();
            for (const QString &name : settled.keys())
                EXPECT_FALSE(name.contains(QLatin1String("tmp"))) << name.toStdString();
            if (!QString::fromLatin1(st.name).contains(QLatin1String("archive"))) {
                EXPECT_EQ(settled, expected);
            } else {
                EXPECT_EQ(QStringList(settled.keys()), QStringList(expected.keys()));
            }
            peer.Stop();
        }
    }
}

// The real orvane keeps its stored items sound where the source changes under them: a file that
// becomes a folder (or the reverse) replaces its old stored item in every storage form, locally
// and on an FTP server (pyftpdlib); a file that can never be stored keeps the synchronisation
// away from its own folder only, and leaves no temporary file behind.
#include "PeerFtpTask.h"

#include "foundation/ProgramContext.h"
#include "tasks/TaskFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

class StoredItems : public orvtest::PeerBackupTest
{
protected:
    QString saveTask(bool ftp, const std::function<void(TTaskSettings &)> &adjust)
    {
        return saveDataTask(QStringLiteral("items"), ftp, adjust);
    }

    // The host folder of the backup of C:\data.
    QString backup(bool ftp) const
    {
        return ftp ? server.file(QStringLiteral("nightly/data")) : drives.host(QStringLiteral("C:\\backup\\data"));
    }

    QString logText() const
    {
        return QString::fromUtf8(orvtest::readFile(drives.host(QStringLiteral("C:\\Logs\\items.log"))));
    }

    static QStringList namesBelow(const QString &folder)
    {
        QStringList names;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            names << it.next().mid(folder.size() + 1);
        names.sort();
        return names;
    }

    void reset()
    {
        QDir(drives.host(QStringLiteral("C:\\data"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\backup"))).removeRecursively();
        QDir(server.path()).removeRecursively();
        QDir().mkpath(server.path());
        QFile::remove(drives.host(QStringLiteral("C:\\Logs\\items.log")));
    }
};

struct TForm
{
    const char *name;
    const char *suffix; // of the stored copies
    std::function<void(TTaskSettings &)> adjust;
};

void encrypted(TTaskSettings &s)
{
    s.Encrypt = true;
    s.FixPwd = true;
    s.SetCryptPwd(QStringLiteral("kind-change-7"));
}

} // namespace

// A file of the source that becomes a folder, and a folder that becomes a file: the next run
// stores the new kind, ends without errors, and no stored item of the old kind stays beside it
// (which would stop a restore).
TEST_F(StoredItems, AStoredItemWhoseSourceChangedKindGivesWay)
{
    const TForm forms[] = {
        {"plain", "", [](TTaskSettings &) {}},
        {"gzip", ".gz", [](TTaskSettings &s) { s.Compress = true; }},
        {"encrypted", ".enc", encrypted},
        {"gzip encrypted",
         ".gze",
         [](TTaskSettings &s) {
             s.Compress = true;
             encrypted(s);
         }},
        {"zip per file",
         ".zip",
         [](TTaskSettings &s) {
             s.Compress = true;
             s.ZipCompress = true;
         }},
    };
    struct Case
    {
        int form;
        bool ftp;
        int sync; // the task's synchronisation mode
    };
    const Case cases[] = {{0, false, 0}, {0, false, 1}, {1, false, 0}, {1, false, 1}, {2, false, 0}, {3, false, 1},
                          {4, false, 0}, {4, false, 1}, {0, true, 0},  {1, true, 1},  {4, true, 0}};
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    for (const Case &c : cases) {
        const TForm &form = forms[c.form];
        const QString suffix = QLatin1String(form.suffix);
        for (const bool toFolder : {true, false}) {
            SCOPED_TRACE(std::string(form.name) + (c.ftp ? ", FTP" : ", local") + ", sync " + std::to_string(c.sync)
                         + (toFolder ? ", file to folder" : ", folder to file"));
            reset();
            drives.write(QStringLiteral("C:\\data\\keep.txt"), "keep");
            if (toFolder)
                drives.write(QStringLiteral("C:\\data\\x"), "was a file");
            else
                drives.write(QStringLiteral("C:\\data\\x\\in.txt"), "was in a folder");
            const QString task = saveTask(c.ftp, [&](TTaskSettings &s) {
                form.adjust(s);
                s.SyncMode = c.sync;
            });
            ASSERT_EQ(orvane(task), 0) << logText().toStdString();
            const QString old = backup(c.ftp) + (toFolder ? QStringLiteral("/x") + suffix : QStringLiteral("/x"));
            ASSERT_TRUE(QFileInfo::exists(old)) << namesBelow(backup(c.ftp)).join(u' ').toStdString();

            QFile::remove(drives.host(QStringLiteral("C:\\data\\x")));
            QDir(drives.host(QStringLiteral("C:\\data\\x"))).removeRecursively();
            if (toFolder)
                drives.write(QStringLiteral("C:\\data\\x\\in.txt"), "now in a folder");
            else
                drives.write(QStringLiteral("C:\\data\\x"), "now a file");
            EXPECT_EQ(orvane(task), 0) << logText().toStdString();
            const QStringList names = namesBelow(backup(c.ftp));
            QStringList expected{QStringLiteral("keep.txt") + suffix};
            if (toFolder)
                expected << QStringLiteral("x") << QStringLiteral("x/in.txt") + suffix;
            else
                expected << QStringLiteral("x") + suffix;
            expected.sort();
            EXPECT_EQ(names, expected) << logText().toStdString();
            const QFileInfo item(backup(c.ftp) + QStringLiteral("/x"));
            if (suffix.isEmpty()) {
                EXPECT_EQ(item.isDir(), toFolder);
                if (!toFolder) {
                    EXPECT_EQ(orvtest::readFile(item.filePath()), QByteArray("now a file"));
                }
            }
        }
    }
}

// One file of a folder that can never be stored: the run ends with its error, the other folders
// are synchronised, the folder of that file keeps its stored items and the log names it; no
// temporary copy of the file is left at the destination.
TEST_F(StoredItems, AFileThatCannotBeStoredKeepsOnlyItsFolderFromTheSynchronisation)
{
    struct Case
    {
        const char *name;
        bool ftp;
        std::function<void(const QString &folder)> make; // makes the file in the host folder
    };
    const QString longName = QString(251, QLatin1Char('n')) + QStringLiteral(".txt"); // 255 bytes, no room for ".gz"
    const Case cases[] = {
        {"a link to nothing", false,
         [](const QString &folder) {
             ASSERT_EQ(::symlink("no-such-file", QFile::encodeName(folder + QStringLiteral("/dangling")).constData()), 0);
         }},
        {"a link to itself", false,
         [](const QString &folder) {
             const QByteArray p = QFile::encodeName(folder + QStringLiteral("/loop"));
             ASSERT_EQ(::symlink(p.constData(), p.constData()), 0);
         }},
        {"a name too long for its stored form", false,
         [&](const QString &folder) {
             QFile f(folder + QLatin1Char('/') + longName);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("long");
         }},
        {"a name too long for its stored form, FTP", true,
         [&](const QString &folder) {
             QFile f(folder + QLatin1Char('/') + longName);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("long");
         }},
    };
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        drives.write(QStringLiteral("C:\\data\\good\\a.txt"), "a");
        drives.write(QStringLiteral("C:\\data\\good\\gone.txt"), "gone");
        drives.write(QStringLiteral("C:\\data\\bad\\b.txt"), "b");
        drives.write(QStringLiteral("C:\\data\\bad\\gone.txt"), "gone");
        const QString task = saveTask(c.ftp, [](TTaskSettings &s) {
            s.Compress = true;
            s.SyncMode = 1;
        });
        ASSERT_EQ(orvane(task), 0) << logText().toStdString();

        QFile::remove(drives.host(QStringLiteral("C:\\data\\good\\gone.txt")));
        QFile::remove(drives.host(QStringLiteral("C:\\data\\bad\\gone.txt")));
        c.make(drives.host(QStringLiteral("C:\\data\\bad")));
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            EXPECT_EQ(orvane(task), 4) << logText().toStdString();
            const QString log = logText();
            EXPECT_EQ(namesBelow(backup(c.ftp) + QStringLiteral("/good")), QStringList{QStringLiteral("a.txt.gz")})
                << log.toStdString();
            EXPECT_EQ(namesBelow(backup(c.ftp) + QStringLiteral("/bad")),
                      (QStringList{QStringLiteral("b.txt.gz"), QStringLiteral("gone.txt.gz")}))
                << log.toStdString();
            EXPECT_TRUE(log.contains(QLatin1String("Directory was not synchronized because of errors during backup")))
                << log.toStdString();
            EXPECT_FALSE(log.contains(QLatin1String("Synchronization was skipped"))) << log.toStdString();
        }
    }
}

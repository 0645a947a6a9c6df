// A user's tree backed up by the real orvane in every storage mode, checked by the peers (gzip,
// unzip, 7z), restored through the restore task made from the backup task into a new folder and
// compared with the source: bytes, names (non-ASCII, characters Windows forbids, empty files and
// folders), attributes and times as far as the stored form keeps them; verified, and found up to
// date by a second run.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "foundation/ProgramContext.h"
#include "platform/WinAttributes.h"
#include "tasks/ExtensionList.h"
#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <sys/stat.h>

namespace {

// One entry of a snapshot. A folder keeps empty data and a zero time, so when compare meets two
// folders those fields always match and only the kind and, if asked for, the attributes can
// differ.
struct Item
{
    QByteArray data;
    bool folder = false;
    quint64 written = 0; // last write time (files)
    quint32 attr = 0;    // read-only, hidden, system
};
using Tree = std::map<QString, Item>;

// Holds the drives that all runs of one test share: each orvane call is a new process, and what
// passes between them (source, task files, stored files, logs) lies on C: and E:. The tests make
// the tree and its snapshot once, then for each case save a task, back up, check the stored files,
// restore, compare and verify. The helpers use fixed task and log paths, so a later case replaces
// the task files of the one before.
class OrvaneRoundTrip : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir;
    const QString taskFile = QStringLiteral("C:\\Tasks\\b.buj");

    int orvane(const QStringList &args)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        return orvtest::ProgramRun().args(orvtest::headlessOptions(ini) + args).drives(drives).workDir(dir.path()).run().exitCode;
    }
    QString log(const QString &name) { return QString::fromUtf8(drives.read(QStringLiteral("C:\\Logs\\") + name)); }

    // What a user's folder holds.
    void makeTree()
    {
        const QString s = QStringLiteral("C:\\Data\\");
        // checkStored searches encrypted files for this phrase, so a change here must be made
        // there too; otherwise that check passes without testing anything.
        drives.write(s + QStringLiteral("plain.txt"), QByteArray("text of the user\n").repeated(80));
        drives.write(s + QStringLiteral("empty.txt"), "");
        drives.write(s + QStringLiteral("Ünïcödé-日本語.txt"), "non-ASCII name");
        drives.write(s + QStringLiteral("sub\\deeper\\x.bin"), QByteArray(100000, 'x'));
        drives.write(s + QStringLiteral("hidden.txt"), "hidden");
        drives.write(s + QStringLiteral("readonly.txt"), "read-only");
        drives.write(s + QStringLiteral("system.txt"), "system");
        QDir().mkpath(drives.host(s + QStringLiteral("emptydir")));
        // host names with characters Windows forbids
        const QString host = drives.host(QStringLiteral("C:\\Data"));
        // These are written through the host path, as the names are not valid Windows ones. QFile
        // creates no folders, so sub must already exist from the x.bin line above.
        for (const auto &[name, data] : {std::pair{QStringLiteral("/what?.txt"), QByteArray("question")},
                                         std::pair{QStringLiteral("/sub/a:b.txt"), QByteArray("colon")}}) {
            // f closes at the end of each pass, which flushes its data before the times are set
            // below; a later flush would change the written time again.
            QFile f(host + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(data);
        }
        // The archive bit is set as on a usual Windows file, but snapshot masks it out, so only
        // hidden, system and read-only are compared.
        win::setFileAttributes(s + QStringLiteral("hidden.txt"), win::FileAttributeHidden | win::FileAttributeArchive);
        win::setFileAttributes(s + QStringLiteral("system.txt"), win::FileAttributeSystem | win::FileAttributeArchive);
        win::setFileAttributes(s + QStringLiteral("readonly.txt"), win::FileAttributeReadOnly | win::FileAttributeArchive);
        // times with fractions of a second, each its own
        QDirIterator it(host, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        // Runs last, because any write would replace the times. File n gets 1600000000 + n * 1000
        // seconds, so two files lie at least 1000 s apart, far above the largest tolerance of 2 s:
        // a file restored with another one's time is found. The fraction of 123456700 ns is a
        // whole number of 100 ns units (1234567), so a plain copy can keep it exactly.
        for (int n = 0; it.hasNext(); ++n) {
            const struct timespec ts[2] = {{1600000000 + n * 1000, 123456700}, {1600000000 + n * 1000, 123456700}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(it.next()).constData(), ts, 0), 0);
        }
    }

    // The files and folders below a Windows folder, by their names as the host shows them.
    Tree snapshot(const QString &folder)
    {
        Tree r;
        const QString host = drives.host(folder);
        // Dirs makes folders entries of their own; without it a lost emptydir would go unnoticed.
        QDirIterator it(host, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            // Cuts the folder and the slash after it, which relies on host having no slash at its
            // end.
            const QString rel = p.mid(host.size() + 1);
            QString win = rel;
            // The Windows calls take a forbidden character as its code plus 0xF000: ':' (0x3A)
            // becomes U+F03A and '?' (0x3F) becomes U+F03F. Only the two characters makeTree uses
            // are mapped; a name with another one needs it added here.
            for (QChar &c : win)
                if (c == u':' || c == u'?')
                    c = QChar(0xF000 + c.unicode());
            Item item;
            item.folder = QFileInfo(p).isDir();
            win::FileAttributeData d;
            EXPECT_TRUE(win::getFileAttributesEx(folder + u'\\' + win.replace(u'/', u'\\'), &d)) << rel.toStdString();
            // Keeps read-only (1), hidden (2) and system (4); the archive and directory bits drop
            // out.
            item.attr = d.attributes & 7;
            if (!item.folder) {
                item.written = d.lastWriteTime;
                item.data = orvtest::readFile(p);
            }
            // The key is the host name, not the mapped one, so a restore must bring back the real
            // ':' and '?' to match.
            r[rel] = item;
        }
        return r;
    }

    // Restored against source; Tolerance in 100 ns for the times the stored form keeps.
    void compare(const Tree &source, const Tree &restored, qint64 tolerance, bool folderAttributes)
    {
        // Two passes: this one finds entries that are missing or differ, the last loop finds
        // entries the source never had.
        for (const auto &[name, s] : source) {
            const auto it = restored.find(name);
            if (it == restored.end()) {
                ADD_FAILURE() << "not restored: " << name.toStdString();
                continue;
            }
            const Item &r = it->second;
            EXPECT_EQ(r.folder, s.folder) << name.toStdString();
            EXPECT_EQ(r.data, s.data) << name.toStdString();
            // Both times are made signed before subtracting, as a restored time earlier than the
            // source would wrap around in unsigned arithmetic. The limit itself still passes: one
            // second early gives -10000000, which is within a tolerance of 10000000.
            EXPECT_LE(qAbs(qint64(r.written) - qint64(s.written)), tolerance) << name.toStdString();
            if (!s.folder || folderAttributes) {
                EXPECT_EQ(r.attr, s.attr) << name.toStdString();
            }
        }
        for (const auto &[name, r] : restored)
            EXPECT_TRUE(source.count(name)) << "not in the source: " << name.toStdString();
    }

    void saveTask(const std::function<void(TTaskSettings &)> &set)
    {
        // A new object for each call, so no setting of an earlier case carries over.
        TTaskFile t(ProgramContext());
        t.ResetTask();
        t.Settings.Destination = QStringLiteral("E:\\Bak");
        t.Settings.DriveId = QStringLiteral("Drive_?");
        t.Settings.TaskLogMode = 2;
        t.Settings.TaskLogName = QStringLiteral("C:\\Logs\\b.log");
        t.Settings.NoCompressTypes.clear();
        t.Settings.UserZipName = t.Settings.ZipName = QStringLiteral("all");
        set(t.Settings);
        // Derived after set has run, so a case chooses only Encrypt. The password must stay the
        // same as in restoreInto, verify and the 7z call of checkStored.
        t.Settings.FixPwd = t.Settings.Encrypt;
        t.Settings.CryptPwd = t.Settings.Encrypt ? QStringLiteral("secret") : QString();
        // Filled completely before it is added: the move leaves e null.
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\Data");
        e->Selected = true;
        t.Sources.Add(std::move(e));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        ASSERT_TRUE(t.SaveTaskFile(taskFile));
    }

    // The restore and the verify task the tools make from the backup task, restoring into Out.
    int restoreInto(const QString &out)
    {
        TRestoreSettings r;
        InitRestoreSettings(r);
        // The order matters: defaults first, then the values from the backup task, then the test's
        // own, which must not be overwritten by the prefill. The task file must have been saved by
        // saveTask before.
        PrefillRestoreFromBackupTask(ProgramContext(), taskFile, r);
        r.DestDir = out;
        r.Origin = false;
        r.EmptyDirs = true;
        r.Password = QStringLiteral("secret");
        r.LogName = QStringLiteral("C:\\Logs\\r.log");
        r.LogMode = 2;
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and this
        // method returns an int.
        EXPECT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
        return orvane({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")});
    }
    int verify()
    {
        TVerifySettings v;
        InitVerifySettings(v);
        // Same order as in restoreInto: defaults, prefill, then the test's own values.
        PrefillVerifyFromBackupTask(ProgramContext(), taskFile, v);
        v.Password = QStringLiteral("secret");
        v.LogName = QStringLiteral("C:\\Logs\\v.log");
        v.LogMode = 2;
        EXPECT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
        return orvane({QStringLiteral("/verify"), QStringLiteral("C:\\Tasks\\v.vfj")});
    }

    // Every stored file as its peer reads it; an encrypted one holds no clear text.
    void checkStored(bool encrypted, bool encryptedNames)
    {
        QDirIterator it(drives.host(QStringLiteral("E:\\Bak")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            // The peers are chosen by the file's ending; a file with another ending gets only the
            // byte searches below.
            if (p.endsWith(u".gz")) {
                EXPECT_EQ(QProcess::execute(QStringLiteral("gzip"), {QStringLiteral("-t"), p}), 0) << p.toStdString();
            }
            if (p.endsWith(u".zip") && !encrypted) {
                EXPECT_EQ(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-tqq"), p}), 0) << p.toStdString();
            }
            // 7z gets the password on its command line, so the test reads the encrypted data
            // without a prompt.
            if (p.endsWith(u".zip") && encrypted) {
                EXPECT_EQ(QProcess::execute(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-bso0"), QStringLiteral("-bd"),
                                                                   QStringLiteral("-psecret"), p}),
                          0)
                    << p.toStdString();
            }
            const QByteArray bytes = orvtest::readFile(p);
            if (encrypted) {
                EXPECT_FALSE(bytes.contains("text of the user")) << p.toStdString();
            }
            // A zip directory normally holds names uncompressed, so a name left in clear would
            // show up in the raw bytes.
            if (encryptedNames) {
                EXPECT_FALSE(bytes.contains("readonly.txt")) << p.toStdString();
            }
        }
    }
};

} // namespace

TEST_F(OrvaneRoundTrip, SeparateFilesInEveryStoredForm)
{
    makeTree();
    const Tree source = snapshot(QStringLiteral("C:\\Data"));
    struct Case
    {
        const char *name;
        bool compress, encrypt, zip;
        qint64 tolerance; // the stored form keeps seconds (gzip, encrypted) or DOS times (zip)
    };
    // Tolerances count 100 ns units: 0 demands the exact time, 10000000 is one second and 20000000
    // is two, the step of DOS times.
    for (const Case &c : {Case{"plain", false, false, false, 0}, Case{"gzip", true, false, false, 10000000},
                          Case{"encrypted", false, true, false, 10000000}, Case{"gzip encrypted", true, true, false, 10000000},
                          Case{"zip copies", true, false, true, 20000000}, Case{"zip copies encrypted", true, true, true, 20000000}}) {
        SCOPED_TRACE(c.name);
        // Both folders must start empty: files of the previous case in Bak could be taken as up to
        // date, and ones left in Out could hide a file that was not restored.
        QDir(drives.host(QStringLiteral("E:\\Bak"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
        QFile::remove(drives.host(QStringLiteral("C:\\Logs\\b.log")));
        saveTask([&](TTaskSettings &s) {
            s.DestMode = StorageModes::OneDir;
            s.Compress = c.compress;
            s.ZipCompress = c.zip;
            s.Encrypt = c.encrypt;
        });
        // A failed backup ends the whole test, later cases included, as nothing after it would
        // have meaning; the checks below only record their failure and go on.
        ASSERT_EQ(orvane({QStringLiteral("/force"), taskFile}), 0) << log(QStringLiteral("b.log")).toStdString();
        checkStored(c.encrypt, false);
        EXPECT_EQ(restoreInto(QStringLiteral("C:\\Out")), 0) << log(QStringLiteral("r.log")).toStdString();
        compare(source, snapshot(QStringLiteral("C:\\Out")), c.tolerance, true);
        EXPECT_EQ(verify(), 0) << log(QStringLiteral("v.log")).toStdString();
        // Removed again so that the text looked for below can only come from the second run, which
        // meets an unchanged source and its own earlier copies.
        QFile::remove(drives.host(QStringLiteral("C:\\Logs\\b.log")));
        EXPECT_EQ(orvane({QStringLiteral("/force"), taskFile}), 0);
        EXPECT_TRUE(log(QStringLiteral("b.log")).contains(QStringLiteral("No files copied"))) << log(QStringLiteral("b.log")).toStdString();
    }
}

TEST_F(OrvaneRoundTrip, ZipArchivesOfEveryLayout)
{
    makeTree();
    const Tree source = snapshot(QStringLiteral("C:\\Data"));
    struct Case
    {
        const char *name;
        int mode;
        bool encrypt, names;
        qint64 split;
        const char *restored; // the folder of the restore that holds the source's tree
    };
    // The restore always goes to C:\Out, but with mode 4 the tree lies one level deeper, in Data.
    // The snapshot must start at that folder, or its names would read Data/plain.txt against
    // plain.txt and none would match.
    for (const Case &c : {Case{"one archive", 4, false, false, 0, "C:\\Out\\Data"},
                          Case{"one archive encrypted", 4, true, false, 0, "C:\\Out\\Data"},
                          Case{"encrypted names", 4, true, true, 0, "C:\\Out\\Data"},
                          Case{"split archive", 4, false, false, 65536, "C:\\Out\\Data"},
                          Case{"per root folder", 5, false, false, 0, "C:\\Out"},
                          Case{"per folder by drive", 6, false, false, 0, "C:\\Out"},
                          Case{"per folder", 7, true, false, 0, "C:\\Out"}}) {
        SCOPED_TRACE(c.name);
        QDir(drives.host(QStringLiteral("E:\\Bak"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
        saveTask([&](TTaskSettings &s) {
            s.DestMode = StorageModeFromNumber(c.mode);
            s.Compress = true;
            s.Encrypt = c.encrypt;
            s.EncNames = c.names;
            s.MaxZipSize = c.split;
        });
        ASSERT_EQ(orvane({QStringLiteral("/force"), taskFile}), 0) << log(QStringLiteral("b.log")).toStdString();
        checkStored(c.encrypt, c.names);
        EXPECT_EQ(restoreInto(QStringLiteral("C:\\Out")), 0) << log(QStringLiteral("r.log")).toStdString();
        // an archive keeps no times or attributes of folders
        compare(source, snapshot(QString::fromLatin1(c.restored)), 20000000, false);
        EXPECT_EQ(verify(), 0) << log(QStringLiteral("v.log")).toStdString();
    }
}

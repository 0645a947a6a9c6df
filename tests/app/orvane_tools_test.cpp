// The real orvane program runs restore, verify and clean-up task files named on its command line
// ("/restore", "/verify", "/clean") headless, and its exit code is the run's result code.
#include "ToolRunFixture.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "foundation/AesLib.h"
#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/ProgramContext.h"
#include "platform/WinPath.h"
#include "tasks/ExtensionList.h"
#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"
#include "transfer/WinCopyThread.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Adds nothing to ToolRunTest; it gives these tests their own suite name and is the base on which
// OrvaneRestore builds its helpers.
class OrvaneTools : public ToolRunTest
{
};

} // namespace

// One backup folder is carried through restore, verify and clean-up in that order. The order
// matters: the clean-up deletes E:\Bak\a.txt, so the steps that read the backup must come before
// it.
TEST_F(OrvaneTools, RestoreVerifyAndCleanFromTheCommandLine)
{
    drives.write(QStringLiteral("E:\\Bak\\a.txt"), "alpha");
    drives.write(QStringLiteral("E:\\Bak\\sub\\b.txt"), "beta");
    // The reference tree repeats the backup byte for byte, so the first verify has to return 0 and
    // the later 4 can be put down to the one edit made in between.
    drives.write(QStringLiteral("C:\\Data\\a.txt"), "alpha");
    drives.write(QStringLiteral("C:\\Data\\sub\\b.txt"), "beta");

    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = QStringLiteral("E:\\Bak");
    r.DestDir = QStringLiteral("C:\\Out");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task(QStringLiteral("r.rsj")), r));
    EXPECT_EQ(orvane(QStringLiteral("restore"), task(QStringLiteral("r.rsj"))), 0);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\sub\\b.txt")), QByteArray("beta"));

    TVerifySettings v;
    InitVerifySettings(v);
    v.Source = QStringLiteral("E:\\Bak");
    v.Origin = false;
    v.DestDir = QStringLiteral("C:\\Data");
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), task(QStringLiteral("v.vfj")), v));
    EXPECT_EQ(orvane(QStringLiteral("verify"), task(QStringLiteral("v.vfj"))), 0);
    // "betA" is as long as "beta", so comparing sizes alone would not turn the result from 0 into
    // 4.
    drives.write(QStringLiteral("C:\\Data\\sub\\b.txt"), "betA");
    EXPECT_EQ(orvane(QStringLiteral("verify"), task(QStringLiteral("v.vfj"))), 4);

    TCleanupSettings c;
    InitCleanupSettings(c);
    c.Directory = QStringLiteral("E:\\Bak");
    // The files were written moments ago, so they can go only if the clean-up sets no minimum age.
    c.AgeMode = 0;
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), task(QStringLiteral("c.cuj")), c));
    EXPECT_EQ(orvane(QStringLiteral("clean"), task(QStringLiteral("c.cuj"))), 0);
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("E:\\Bak\\a.txt"))));

    // a location that does not exist
    r.Source = QStringLiteral("E:\\Gone");
    // Saves over the first restore task; r still holds C:\Out as its target, so the source is the
    // one thing that differs from the run that returned 0. A missing source gives 3, distinct from
    // the 4 of a verify that found a difference.
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task(QStringLiteral("r.rsj")), r));
    EXPECT_EQ(orvane(QStringLiteral("restore"), task(QStringLiteral("r.rsj"))), 3);
}

// A gzip file from GNU gzip whose stored name is Latin-1 (OS byte 3) restores under that name.
TEST_F(OrvaneTools, RestoreTakesTheLatin1NameOfAGnuGzipFile)
{
    const QByteArray data("notes of a r\xc3\xa9sum\xc3\xa9\n");
    const QString folder = dir.file(QStringLiteral("gnu"));
    QDir().mkpath(folder);
    // In Latin-1 é is the single byte E9, while Qt would normally encode the same name in UTF-8 as
    // C3 A9. The path is therefore put together as raw bytes, and the file is made with the POSIX
    // calls, which take those bytes unchanged.
    const QByteArray raw = QFile::encodeName(folder) + "/R\xe9sum\xe9.txt"; // Latin-1 bytes
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
    ::close(fd);
    // The shell expands * to the one file in the folder and hands its name to gzip byte for byte,
    // so the name need not pass through a QString. With -c the packed data goes to standard output
    // and the source stays, which is why it is unlinked afterwards.
    const orvtest::ProgramResult gz = orvtest::ProgramRun(QStringLiteral("/bin/sh"))
                                          .args({QStringLiteral("-c"), QStringLiteral("gzip -c *")})
                                          .workDir(folder)
                                          .run();
    ::unlink(raw.constData());
    ASSERT_EQ(gz.exitCode, 0);
    // The OS byte of a gzip header follows two magic bytes, method, flags, four bytes of time and
    // the extra flags: 2 + 1 + 1 + 4 + 1 = 9, its index. The check makes sure the test has the
    // kind of header it is about.
    ASSERT_EQ(quint8(gz.out.at(9)), 3);
    const QString resume = QStringLiteral("R\u00e9sum\u00e9.txt");
    drives.write(QStringLiteral("E:\\Bak\\") + resume + QStringLiteral(".gz"), gz.out);

    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = QStringLiteral("E:\\Bak");
    r.DestDir = QStringLiteral("C:\\Out");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task(QStringLiteral("r.rsj")), r));
    EXPECT_EQ(orvane(QStringLiteral("restore"), task(QStringLiteral("r.rsj"))), 0);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\") + resume), data);
    // Comparing the whole listing also catches a second file, such as one under a wrongly decoded
    // name.
    EXPECT_EQ(QDir(drives.host(QStringLiteral("C:\\Out"))).entryList(QDir::Files), QStringList{resume});
}

namespace {

// Restore and verify of backups that hold what a user's own tree holds: deep paths, long names,
// links, gzip files of the user's, damaged copies, empty folders of a zip archive.
class OrvaneRestore : public OrvaneTools
{
protected:
    // Text of the log of the latest runRestore(). The tests search it for messages and also stream
    // it into failure output.
    QString log() const { return QString::fromUtf8(drives.read(QStringLiteral("C:\\Logs\\r.log"))); }

    // Common settings for the restore tests, returned by value so that a test can change single
    // fields before it passes them to runRestore(). The log settings must stay in step with the
    // path that log() reads.
    TRestoreSettings restore(const QString &source, const QString &dest)
    {
        TRestoreSettings r;
        InitRestoreSettings(r);
        r.Source = source;
        r.DestDir = dest;
        // With 0 a file already in the target is replaced; the synchronised restore test uses 2,
        // which leaves the target's file as it is.
        r.Overwrite = 0;
        r.UnCompress = 3;
        r.LogName = QStringLiteral("C:\\Logs\\r.log");
        r.LogMode = 3;
        return r;
    }

    // Saves the settings as r.rsj, runs the program on it and returns its exit code. EXPECT is
    // used because the ASSERT macros return without a value and cannot stand in a function that
    // returns int.
    int runRestore(const TRestoreSettings &r)
    {
        // The old log goes first, so that log() cannot show messages of an earlier run in the same
        // test.
        QFile::remove(drives.host(QStringLiteral("C:\\Logs\\r.log")));
        EXPECT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task(QStringLiteral("r.rsj")), r));
        return orvane(QStringLiteral("restore"), task(QStringLiteral("r.rsj")));
    }

    // Compares a backup with the files under reference and returns the exit code. No password is
    // set, so the callers pass backups stored without encryption. The log has a path of its own
    // and leaves the restore log alone.
    int runVerify(const QString &source, const QString &reference)
    {
        TVerifySettings v;
        InitVerifySettings(v);
        v.Source = source;
        v.Origin = false;
        v.DestDir = reference;
        v.LogName = QStringLiteral("C:\\Logs\\v.log");
        v.LogMode = 3;
        EXPECT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), task(QStringLiteral("v.vfj")), v));
        return orvane(QStringLiteral("verify"), task(QStringLiteral("v.vfj")));
    }

    // Saves b.buj backing up C:\Data with synchronisation that sets what the source lost aside
    // (folder prefix "Del", file suffix "del").
    bool saveSetAsideBackup(TTaskFile &backup)
    {
        // A reference into the caller's task: destination, storage mode and other settings must be
        // in place before this helper is called, because it ends by saving the task file.
        TTaskSettings &s = backup.Settings;
        s.SyncMode = 1;
        s.KeepSync = true;
        s.SyncSec.DirMode = TSecDirMode::SubDir;
        s.SyncSec.DirPrefix = QStringLiteral("Del");
        s.SyncSec.FileSuffix = QStringLiteral("del");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\Data");
        e->Selected = true;
        // The list takes over the entry and e is empty from here on, so its paths and selection
        // have to be set before this line.
        backup.Sources.Add(std::move(e));
        return backup.SaveTaskFile(task(QStringLiteral("b.buj")));
    }

    // Writes a copy of a file the way a backup stores it (plain, gzip, encrypted, one-entry zip).
    void store(const QString &source, const QString &stored, TCopyOptions extra, bool encrypt)
    {
        // Extra adds compression or the zip form to the options common to the stored copies.
        // Encryption is not among these flags; it is chosen by passing a TEncryption below.
        TCopyOptions o = TCopyOption::Attributes | TCopyOption::TimeStamp | TCopyOption::Overwrite | extra;
        QDir().mkpath(QFileInfo(drives.host(stored)).absolutePath());
        // The password must match the one the restoring test puts in its settings. enc is declared
        // before the copy thread and so outlives it, which matters because the thread is given its
        // address.
        TEncryption enc(QByteArray("secret"), 3, 65536);
        TWinCopyThread w(source, stored, encrypt ? &enc : nullptr, o, true, 65536);
        w.Start();
        QElapsedTimer t;
        t.start();
        // Waits up to 60 seconds while still handling the events of this thread. The limit turns a
        // copy that hangs into a failed assertion instead of a test that does not end.
        while (!w.Done() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Completion is checked before the error code, which says nothing about the copy while it
        // is still running. A failed ASSERT leaves store() but not the test that called it.
        ASSERT_TRUE(w.Done());
        ASSERT_EQ(w.ErrorCode(), 0u) << stored.toStdString();
    }
};

// A folder path of more than 260 characters below Root.
QString deepFolder(const QString &root)
{
    // Each level adds 30 characters, backslash included. From the root "sub" the length grows 3,
    // 33, 63 and so on to 303 after ten levels, the first value not below 300. A single name stays
    // at 29 characters, so it is the path that is long and not its parts.
    QString p = root;
    for (int i = 0; p.size() < 300; ++i)
        p += QStringLiteral("\\level-%1-of-a-deep-folder-tree").arg(i);
    return p;
}

} // namespace

TEST_F(OrvaneRestore, DeepPathsAndLongNamesComeBackInEveryStoredForm)
{
    // a 250-byte name: its temporary stand-in must still fit in a name of 255 bytes
    const QString longName = QString(246, u'n') + QStringLiteral(".txt");
    // Drops the leading "sub\" (4 characters), which the callers below put back: 303 - 4 + 9 for
    // "\deep.txt" gives 308 characters.
    const QString deepRel = deepFolder(QStringLiteral("sub")).mid(4) + QStringLiteral("\\deep.txt");
    drives.write(QStringLiteral("C:\\Data\\a.txt"), "alpha");
    drives.write(QStringLiteral("C:\\Data\\") + longName, "long name");
    drives.write(QStringLiteral("C:\\Data\\sub\\") + deepRel, "deep");
    const QStringList files{QStringLiteral("a.txt"), longName, QStringLiteral("sub\\") + deepRel};
    struct Case
    {
        const char *name;
        TCopyOptions options;
        bool encrypt;
        // The suffix that marks the stored form and that the restore must take off again. The
        // longest has 4 characters, so the 250-byte name reaches 254 and still fits in 255.
        const char *ext;
    };
    const Case cases[] = {
        {"plain", {}, false, ""},
        {"gzip", TCopyOption::Compress, false, ".gz"},
        {"encrypted gzip", TCopyOption::Compress, true, ".gze"},
        {"encrypted", {}, true, ".enc"},
        {"zip copy", TCopyOptions(TCopyOption::Compress | TCopyOption::ZipCompress), false, ".zip"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a.txt from one case and a.txt.gz from the next would lie side by side and
        // claim the same target, which a restore reports as an error.
        QDir(drives.host(QStringLiteral("E:\\Bak"))).removeRecursively();
        for (const QString &f : files)
            store(QStringLiteral("C:\\Data\\") + f, QStringLiteral("E:\\Bak\\") + f + QLatin1String(c.ext), c.options,
                  c.encrypt);
        // an old version of every file in the destination, replaced by the restore
        for (const QString &f : files)
            drives.write(QStringLiteral("C:\\Out\\") + f, "old version");
        TRestoreSettings r = restore(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
        // The same password that store() encrypts with. It is set for the unencrypted forms as
        // well, and must do no harm there.
        r.Password = QStringLiteral("secret");
        EXPECT_EQ(runRestore(r), 0) << log().toStdString();
        for (const QString &f : files)
            EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\") + f), drives.read(QStringLiteral("C:\\Data\\") + f))
                << f.left(40).toStdString();
        // The count shows that the deep file and the long name were handled as files of the run
        // and not passed over.
        EXPECT_TRUE(log().contains(QStringLiteral("(3 files restored)"))) << log().toStdString();
    }

    // verify finds the deep file too, and a difference in it
    QDir(drives.host(QStringLiteral("E:\\Bak"))).removeRecursively();
    for (const QString &f : files)
        store(QStringLiteral("C:\\Data\\") + f, QStringLiteral("E:\\Bak\\") + f, {}, false);
    EXPECT_EQ(runVerify(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Data")), 0);
    EXPECT_TRUE(QString::fromUtf8(drives.read(QStringLiteral("C:\\Logs\\v.log"))).contains(QStringLiteral("3 files verified")))
        << drives.read(QStringLiteral("C:\\Logs\\v.log")).toStdString();
    // Same length as before, so the content has to be compared. The new text also stays in
    // C:\Data, and for that reason the last restore of this test expects "DEEP".
    drives.write(QStringLiteral("C:\\Data\\sub\\") + deepRel, "DEEP");
    EXPECT_EQ(runVerify(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Data")), 4);

    // a backup that holds only a deep file restores it, never "nothing found"
    QDir(drives.host(QStringLiteral("E:\\Bak"))).removeRecursively();
    // The loop above left a restored deep file here; it must go, or the check below could pass on
    // that old file.
    QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
    store(QStringLiteral("C:\\Data\\sub\\") + deepRel, QStringLiteral("E:\\Bak\\sub\\") + deepRel, {}, false);
    EXPECT_EQ(runRestore(restore(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"))), 0);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\sub\\") + deepRel), QByteArray("DEEP"));
}

// Covers both ways in which a link named sub can stand where the restore has to put sub\f.txt. In
// either case the file behind the link stays as it was, the run returns 4 and the other file still
// arrives.
TEST_F(OrvaneRestore, NothingIsWrittenThroughALink)
{
    // the link of the backup points to a folder of the user's
    drives.write(QStringLiteral("C:\\Other\\f.txt"), "mine");
    struct Case
    {
        const char *name;
        bool linkInBackup; // else a link already in the destination
    };
    for (const Case c : {Case{"link restored by the same run", true}, Case{"link present in the destination", false}}) {
        SCOPED_TRACE(c.name);
        QDir(drives.host(QStringLiteral("E:\\Bak"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
        // Has the same name as the user's file in C:\Other, so a write that followed the link
        // would replace "mine".
        drives.write(QStringLiteral("E:\\Bak\\sub\\f.txt"), "from the backup");
        drives.write(QStringLiteral("E:\\Bak\\top.txt"), "top");
        // The backup holds a link as a small text file named after it, with the target path on the
        // second line. It stands beside a real folder sub, so link and folder compete for one name
        // in the target.
        if (c.linkInBackup)
            drives.write(QStringLiteral("E:\\Bak\\sub.orvlink"), "# Junction\r\nC:\\Other\r\n2\r\n");
        else {
            QDir().mkpath(drives.host(QStringLiteral("C:\\Out")));
            ASSERT_TRUE(QFile::link(drives.host(QStringLiteral("C:\\Other")), drives.host(QStringLiteral("C:\\Out\\sub"))));
        }
        TRestoreSettings r = restore(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
        r.AllowJunctions = true;
        EXPECT_EQ(runRestore(r), 4) << log().toStdString();
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Other\\f.txt")), QByteArray("mine"));
        // Hidden files are listed too, so a temporary file left behind the link would also fail
        // the test.
        EXPECT_EQ(QDir(drives.host(QStringLiteral("C:\\Other"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("f.txt")});
        // An error on one file must not keep the rest of the backup from being restored.
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\top.txt")), QByteArray("top"));
        EXPECT_TRUE(log().contains(QStringLiteral("*** Error"))) << log().toStdString();
    }
}

TEST_F(OrvaneRestore, UsersGzipFilesStayFilesAndOneTargetTakesOneFile)
{
    // the user's own gzip files: one holding an older "notes.txt", one without a stored name
    drives.write(QStringLiteral("C:\\Work\\notes.txt"), "notes of 2020");
    drives.write(QStringLiteral("C:\\Work\\raw.bin"), "raw data");
    const QString work = drives.host(QStringLiteral("C:\\Work"));
    // The first archive records the name notes.txt although the file is called notes-2020.gz; -n
    // leaves the name out of the second.
    ASSERT_EQ(orvtest::ProgramRun(QStringLiteral("sh"))
                  .args({QStringLiteral("-c"), QStringLiteral("gzip -c notes.txt > notes-2020.gz && gzip -n -c raw.bin > raw.gz")})
                  .workDir(work)
                  .run()
                  .exitCode,
              0);
    // A restore that went by the stored gzip name would unpack "notes of 2020" onto this file's
    // target.
    drives.write(QStringLiteral("E:\\Bak\\notes.txt"), "current notes");
    QFile::copy(work + QStringLiteral("/notes-2020.gz"), drives.host(QStringLiteral("E:\\Bak\\notes-2020.gz")));
    QFile::copy(work + QStringLiteral("/raw.gz"), drives.host(QStringLiteral("E:\\Bak\\raw.gz")));
    EXPECT_EQ(runRestore(restore(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"))), 0) << log().toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\notes.txt")), QByteArray("current notes"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\notes-2020.gz")), drives.read(QStringLiteral("E:\\Bak\\notes-2020.gz")));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\raw.gz")), drives.read(QStringLiteral("E:\\Bak\\raw.gz")));
    // verify compares them as the files they are
    drives.write(QStringLiteral("C:\\Ref\\notes.txt"), "current notes");
    QFile::copy(work + QStringLiteral("/notes-2020.gz"), drives.host(QStringLiteral("C:\\Ref\\notes-2020.gz")));
    QFile::copy(work + QStringLiteral("/raw.gz"), drives.host(QStringLiteral("C:\\Ref\\raw.gz")));
    EXPECT_EQ(runVerify(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Ref")), 0)
        << drives.read(QStringLiteral("C:\\Logs\\v.log")).toStdString();

    // two files of the backup for one target: the first stays, the second is an error
    drives.write(QStringLiteral("C:\\Work\\a.txt"), "packed");
    // Unlike the user's archives above, this is a copy in the form a backup writes, its name being
    // the target's name plus .gz. It unpacks to a.txt and so collides with the plain a.txt stored
    // next to it.
    store(QStringLiteral("C:\\Work\\a.txt"), QStringLiteral("E:\\Dup\\a.txt.gz"), TCopyOption::Compress, false);
    drives.write(QStringLiteral("E:\\Dup\\a.txt"), "plain");
    EXPECT_EQ(runRestore(restore(QStringLiteral("E:\\Dup"), QStringLiteral("C:\\DupOut"))), 4) << log().toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\DupOut\\a.txt")), QByteArray("plain"));
    // The log has to name the file that was left out, so the user can tell which of the two was
    // not restored.
    EXPECT_TRUE(log().contains(QStringLiteral("a.txt.gz"))) << log().toStdString();
}

TEST_F(OrvaneRestore, DamagedCopiesAreErrorsNotFiles)
{
    drives.write(QStringLiteral("C:\\Data\\f.txt"), QByteArray("zip copy ").repeated(100));
    drives.write(QStringLiteral("C:\\Data\\g.txt"), QByteArray("gzip copy ").repeated(100));
    drives.write(QStringLiteral("C:\\Data\\ok.txt"), "ok");
    const TCopyOptions zip = TCopyOption::Compress | TCopyOption::ZipCompress;
    store(QStringLiteral("C:\\Data\\f.txt"), QStringLiteral("E:\\Dmg\\f.txt.zip"), zip, false);
    store(QStringLiteral("C:\\Data\\g.txt"), QStringLiteral("E:\\Dmg\\g.txt.gz"), TCopyOption::Compress, false);
    // An intact file among the damaged ones shows that the run goes on past the errors.
    store(QStringLiteral("C:\\Data\\ok.txt"), QStringLiteral("E:\\Dmg\\ok.txt"), {}, false);
    // a one-entry zip copy with its end record cut off, a gzip copy with its header zeroed
    QByteArray f = drives.read(QStringLiteral("E:\\Dmg\\f.txt.zip"));
    // A zip end record is at least 22 bytes long, so losing the last 10 bytes always leaves it
    // incomplete, while the packed data before it is untouched.
    drives.write(QStringLiteral("E:\\Dmg\\f.txt.zip"), f.left(f.size() - 10));
    QByteArray g = drives.read(QStringLiteral("E:\\Dmg\\g.txt.gz"));
    // Ten bytes are exchanged for ten: the fixed part of the gzip header, magic number included,
    // is lost while the file keeps its size.
    g.replace(0, 10, QByteArray(10, '\0'));
    drives.write(QStringLiteral("E:\\Dmg\\g.txt.gz"), g);

    EXPECT_EQ(runRestore(restore(QStringLiteral("E:\\Dmg"), QStringLiteral("C:\\Out"))), 4) << log().toStdString();
    // Neither a partly unpacked file nor a hidden temporary one may remain in the target.
    EXPECT_EQ(QDir(drives.host(QStringLiteral("C:\\Out"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ok.txt")});
    EXPECT_TRUE(log().contains(QStringLiteral("f.txt.zip")) && log().contains(QStringLiteral("g.txt.gz")))
        << log().toStdString();
    // The reference files are intact, so the 4 comes from the damaged copies, and the log must
    // name both.
    EXPECT_EQ(runVerify(QStringLiteral("E:\\Dmg"), QStringLiteral("C:\\Data")), 4);
    const QString v = QString::fromUtf8(drives.read(QStringLiteral("C:\\Logs\\v.log")));
    EXPECT_TRUE(v.contains(QStringLiteral("f.txt.zip")) && v.contains(QStringLiteral("g.txt.gz"))) << v.toStdString();
}

TEST_F(OrvaneRestore, EmptyFoldersOfAZipArchive)
{
    const QString zip = drives.host(QStringLiteral("E:\\Z\\all.zip"));
    QDir().mkpath(QFileInfo(zip).absolutePath());
    // In a zip archive a name that ends in a slash is a folder entry. The archive has a top-level
    // empty folder, a folder with both its own entry and a file, and a nested empty folder whose
    // parents have no entries of their own.
    const orvtest::ProgramResult python =
        orvtest::ProgramRun(orvtest::peerPython())
            .args({QStringLiteral("-c"),
                   QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\n"
                                  "z.writestr('empty/','')\nz.writestr('full/','')\nz.writestr('full/f.txt','f')\n"
                                  "z.writestr('a/b/empty2/','')\nz.writestr('top.txt','t')\nz.close()"),
                   zip})
            .run();
    ASSERT_EQ(python.exitCode, 0) << python.errText().toStdString();
    for (const bool emptyDirs : {true, false}) {
        SCOPED_TRACE(emptyDirs ? "with empty folders" : "without empty folders");
        QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
        // The source is the archive file itself and not a folder that holds it.
        TRestoreSettings r = restore(QStringLiteral("E:\\Z\\all.zip"), QStringLiteral("C:\\Out"));
        r.RestoreMode = 2;
        r.EmptyDirs = emptyDirs;
        EXPECT_EQ(runRestore(r), 0) << log().toStdString();
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\full\\f.txt")), QByteArray("f"));
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\top.txt")), QByteArray("t"));
        // The flag is the expected result: with false the folder must be absent. The folder full
        // appears in both passes because it holds a file.
        EXPECT_EQ(QFileInfo(drives.host(QStringLiteral("C:\\Out\\empty"))).isDir(), emptyDirs);
        EXPECT_EQ(QFileInfo(drives.host(QStringLiteral("C:\\Out\\a\\b\\empty2"))).isDir(), emptyDirs);
    }
}

// A folder the synchronisation set aside holds the version folder of its files: a restore that
// takes security copies into account brings every version of such a file back to the folder it
// came from, by date, and never makes the set-aside folder in the target.
TEST_F(OrvaneRestore, VersionsInAFolderSetAsideComeBackToTheirFolder)
{
    // Fixed times, in seconds, make the age of each version independent of the clock of the
    // machine.
    const qint64 day = 86400, t0 = 1700000000;
    // Writes a file and then sets its modification time. The order is needed because writing would
    // stamp the file with the current time again.
    auto put = [&](const QString &path, const QByteArray &data, qint64 secs) {
        drives.write(path, data);
        QFile f(drives.host(path));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(secs), QFileDevice::FileModificationTime));
    };
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "encrypted gzip copies" : "plain copies");
        QDir(drives.host(QStringLiteral("E:\\Bak"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\Data"))).removeRecursively();
        TTaskFile backup(ProgramContext());
        backup.ResetTask();
        TTaskSettings &s = backup.Settings;
        s.Destination = QStringLiteral("E:\\Bak");
        // The runs share one destination folder, so a newer s.txt meets the older copy, which
        // KeepBak then retains as a security copy.
        s.DestMode = StorageModes::OneDir;
        s.Compress = packed;
        s.Encrypt = packed;
        if (packed) {
            s.FixPwd = true;
            s.SetCryptPwd(QStringLiteral("secret"));
        }
        s.KeepBak = true;
        s.BakSec.DirMode = TSecDirMode::SubDir;
        s.BakSec.DirPrefix = QStringLiteral("Sec");
        s.BakSec.FileSuffix = QStringLiteral("old-#");
        // Three versions make two replaced copies, so a limit of 5 drops none of those the
        // restores below ask for.
        s.BakSec.MaxHist = 5;
        ASSERT_TRUE(saveSetAsideBackup(backup));
        // three versions, then the folder goes and the synchronisation sets it aside
        for (int i = 1; i <= 3; ++i) {
            put(QStringLiteral("C:\\Data\\top.txt"), "top", t0);
            // Version i is dated i days after t0, while top.txt keeps its content and time and so
            // has no further versions.
            put(QStringLiteral("C:\\Data\\sub\\s.txt"), "sub " + QByteArray::number(i), t0 + i * day);
            ASSERT_EQ(orvane(QStringLiteral("force"), task(QStringLiteral("b.buj"))), 0);
        }
        QDir(drives.host(QStringLiteral("C:\\Data\\sub"))).removeRecursively();
        ASSERT_EQ(orvane(QStringLiteral("force"), task(QStringLiteral("b.buj"))), 0);
        // Makes sure the folder has left its normal place; otherwise the restores could find the
        // newest version there and prove nothing about the set-aside one.
        ASSERT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("E:\\Bak\\sub"))));

        TRestoreSettings r = restore(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
        r.Password = QStringLiteral("secret");
        r.SecurityCopies = true;
        // Both sets of patterns must match what the backup used: the older versions lie in a "Sec"
        // folder that has itself been moved under a "Del" name, so the way back to sub\s.txt needs
        // both.
        r.BakSec.Selection = {TSecSelection::Dirs, TSecSelection::Files};
        r.BakSec.DirPrefix = QStringLiteral("Sec");
        r.BakSec.FileSuffix = QStringLiteral("old-#");
        r.SyncSec.Selection = {TSecSelection::Dirs, TSecSelection::Files};
        r.SyncSec.DirPrefix = QStringLiteral("Del");
        r.SyncSec.FileSuffix = QStringLiteral("del");
        struct Case
        {
            const char *name;
            int ageMode;
            qint64 date;
            QByteArray want;
        };
        // A limit of 2.5 days is t0 + 216000. Versions 1 and 2, at 86400 and 172800, are older and
        // version 3, at 259200, is not, so the newest one left is "sub 2". At 1.5 days, t0 +
        // 129600, just "sub 1" remains.
        for (const Case &c : {Case{"the newest version", 0, 0, "sub 3"}, Case{"older than day 2.5", 1, t0 + 2 * day + day / 2, "sub 2"},
                              Case{"older than day 1.5", 1, t0 + day + day / 2, "sub 1"}}) {
            SCOPED_TRACE(c.name);
            QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
            r.AgeMode = c.ageMode;
            r.Date = UnixTimeToDateTime(quint32(c.date));
            EXPECT_EQ(runRestore(r), 0) << log().toStdString();
            EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\sub\\s.txt")), c.want) << log().toStdString();
            // QDir sorts by name, so the joined text is stable. A folder with a "Del" or "Sec"
            // name in the target would change it.
            EXPECT_EQ(QDir(drives.host(QStringLiteral("C:\\Out"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' '),
                      QStringLiteral("sub top.txt"));
        }
    }
}

// A synchronised restore that takes security copies into account deletes from the target only
// what the backup holds in no form: a file it holds only as the copy that the backup's
// synchronisation set aside stays, whether this run restored it or left the target's file.
TEST_F(OrvaneRestore, SynchronisedRestoreKeepsWhatTheBackupHoldsAsASecurityCopy)
{
    TTaskFile backup(ProgramContext());
    backup.ResetTask();
    TTaskSettings &s = backup.Settings;
    s.Destination = QStringLiteral("E:\\Bak");
    s.DestMode = StorageModes::OneDir;
    ASSERT_TRUE(saveSetAsideBackup(backup));
    drives.write(QStringLiteral("C:\\Data\\keep.txt"), "keep");
    drives.write(QStringLiteral("C:\\Data\\gone.txt"), "gone");
    ASSERT_EQ(orvane(QStringLiteral("force"), task(QStringLiteral("b.buj"))), 0);
    QFile::remove(drives.host(QStringLiteral("C:\\Data\\gone.txt")));
    // The second run notices that gone.txt has left the source and sets its copy aside; from then
    // on the backup holds the file in that form alone.
    ASSERT_EQ(orvane(QStringLiteral("force"), task(QStringLiteral("b.buj"))), 0);
    ASSERT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("E:\\Bak\\gone.txt"))));

    TRestoreSettings r = restore(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    r.SyncMode = true;
    r.SecurityCopies = true;
    r.SyncSec.Selection = {TSecSelection::Dirs, TSecSelection::Files};
    r.SyncSec.DirPrefix = QStringLiteral("Del");
    r.SyncSec.FileSuffix = QStringLiteral("del");
    struct Case
    {
        const char *name;
        int overwrite;
        QByteArray want;
    };
    // In the first case the target has no gone.txt and gets the set-aside copy. In the second the
    // user's file is left by overwrite mode 2, and the deleting step must still count it as known
    // to the backup.
    for (const Case &c : {Case{"restored from the copy", 0, "gone"}, Case{"the target's own file", 2, "the user's gone.txt"}}) {
        SCOPED_TRACE(c.name);
        QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
        // A control file: it has to vanish in both cases, which proves that the synchronisation
        // does delete and that gone.txt was spared for a reason.
        drives.write(QStringLiteral("C:\\Out\\stray.txt"), "not in the backup");
        if (c.overwrite == 2)
            drives.write(QStringLiteral("C:\\Out\\gone.txt"), "the user's gone.txt");
        r.Overwrite = c.overwrite;
        EXPECT_EQ(runRestore(r), 0) << log().toStdString();
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\gone.txt")), c.want) << log().toStdString();
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\keep.txt")), QByteArray("keep"));
        EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("C:\\Out\\stray.txt")))) << log().toStdString();
    }
}

// The real orvane runs restore, verify and clean-up task files where they must not end as a
// success: damaged copies that restore refuses and verify must refuse as well, a destination to
// clear that overlaps the backup, runs that could do nothing of what they were asked, origins that
// cannot be checked or are not there, links among the folders to delete, and the texts their logs
// leave behind.
#include "tools/ToolTestSupport.h"

#include "foundation/OrvUtils.h"
#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QRegularExpression>

#include <unistd.h>

using namespace tt;

namespace {

class OrvaneToolChecks : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir;

    int orvane(const QString &action, const QString &task)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        // the program's own logs (the error log of failed runs) in a folder of the test
        const QStringList args = QStringList{u'/' + action} + orvtest::headlessOptions(ini)
            + QStringList{QStringLiteral("/logdir:C:\\Logs"), task};
        const orvtest::ProgramResult r =
            orvtest::ProgramRun()
                .args(args)
                .drives(drives)
                .workDir(dir.path())
                .homeBelow(dir.path())
                .env(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("home/.local/share")))
                .run();
        EXPECT_TRUE(r.finished) << r.errText().toStdString();
        return r.exitCode;
    }

    QString taskPath(const QString &name)
    {
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        return QStringLiteral("C:\\Tasks\\") + name;
    }

    // A key the windows never write, added to a saved task file.
    void addKey(const QString &path, const QString &section, const QString &line)
    {
        const QByteArray raw = drives.read(path);
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData() + 2), (raw.size() - 2) / 2);
        text.replace(u'[' + section + QStringLiteral("]\r\n"), u'[' + section + QStringLiteral("]\r\n") + line + QStringLiteral("\r\n"));
        QByteArray b("\xFF\xFE", 2);
        b.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        drives.write(path, b);
    }

    TRestoreSettings restoreSettings(const QString &source, const QString &dest)
    {
        TRestoreSettings s;
        InitRestoreSettings(s);
        s.Source = source;
        s.DestDir = dest;
        s.Origin = dest.isEmpty();
        s.LogName = QStringLiteral("C:\\Logs\\restore.log");
        s.LogMode = 3;
        return s;
    }

    TVerifySettings verifySettings(const QString &source, const QString &reference)
    {
        TVerifySettings s;
        InitVerifySettings(s);
        s.Source = source;
        s.DestDir = reference;
        s.Origin = reference.isEmpty();
        s.LogName = QStringLiteral("C:\\Logs\\verify.log");
        s.LogMode = 3;
        return s;
    }

    TCleanupSettings cleanupSettings(const QString &folder)
    {
        TCleanupSettings s;
        InitCleanupSettings(s);
        s.Directory = folder;
        s.AgeMode = 0;
        s.LogName = QStringLiteral("C:\\Logs\\clean.log");
        s.LogMode = 3;
        return s;
    }

    int restore(const TRestoreSettings &s, bool clearDest = false)
    {
        const QString path = taskPath(QStringLiteral("r.rsj"));
        EXPECT_TRUE(SaveRestoreTask(path, s));
        if (clearDest)
            addKey(path, QStringLiteral("Restore"), QStringLiteral("ClearDest=1"));
        QFile::remove(drives.host(s.LogName));
        return orvane(QStringLiteral("restore"), path);
    }

    int verify(const TVerifySettings &s)
    {
        const QString path = taskPath(QStringLiteral("v.vfj"));
        EXPECT_TRUE(SaveVerifyTask(path, s));
        QFile::remove(drives.host(s.LogName));
        return orvane(QStringLiteral("verify"), path);
    }

    int cleanup(const TCleanupSettings &s)
    {
        const QString path = taskPath(QStringLiteral("c.cuj"));
        EXPECT_TRUE(SaveCleanupTask(path, s));
        QFile::remove(drives.host(s.LogName));
        return orvane(QStringLiteral("clean"), path);
    }

    QString log(const char *name) { return QString::fromUtf8(drives.read(QStringLiteral("C:\\Logs\\") + QLatin1String(name))); }

    // The error log of failed runs.
    QString errorLog() { return log("OrvErrors.log"); }

    bool exists(const QString &w) { return QFileInfo::exists(drives.host(w)); }
};

// Overwrites bytes counted from the end of a file.
void damageFromEnd(const QString &host, int fromEnd)
{
    QFile f(host);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(f.size() - fromEnd);
    char c = 0;
    f.getChar(&c);
    f.seek(f.size() - fromEnd);
    f.putChar(char(c ^ 0x5A));
}

} // namespace

TEST_F(OrvaneToolChecks, VerifyRefusesWhatRestoreRefuses)
{
    drives.write(QStringLiteral("C:\\Data\\a.txt"), QByteArray("alpha alpha alpha\n").repeated(3000));
    struct Case
    {
        const char *what;
        Form form;
        int fromEnd; // the byte damaged, counted from the end of the copy
    };
    const Case cases[] = {
        {"gzip trailer CRC", Form::Gz, 8},
        {"gzip trailer size", Form::Gz, 4},
        {"authentication code of an encrypted copy", Form::Enc, 1},
        {"authentication code of an encrypted gzip copy", Form::Gze, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(drives.host(QStringLiteral("E:\\Bak"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
        const QString copy = QStringLiteral("E:\\Bak\\a.txt") + storageExt(c.form);
        ASSERT_EQ(backupFile(c.form, QStringLiteral("C:\\Data\\a.txt"), copy), 0u);

        TVerifySettings v = verifySettings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Data"));
        v.Password = QStringLiteral("secret");
        EXPECT_EQ(verify(v), 0) << log("verify.log").toStdString();

        damageFromEnd(drives.host(copy), c.fromEnd);
        TRestoreSettings r = restoreSettings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
        r.Password = QStringLiteral("secret");
        EXPECT_EQ(restore(r), 4) << log("restore.log").toStdString();
        EXPECT_FALSE(exists(QStringLiteral("C:\\Out\\a.txt")));
        EXPECT_EQ(verify(v), 4) << log("verify.log").toStdString();
        EXPECT_TRUE(log("verify.log").contains(QStringLiteral("during verification"))) << log("verify.log").toStdString();
    }
}

TEST_F(OrvaneToolChecks, ClearingADestinationThatOverlapsTheBackupIsRefused)
{
    struct Case
    {
        const char *what;
        const char *backup;
        const char *dest;
    };
    const Case cases[] = {
        {"destination inside the backup", "E:\\Bak", "E:\\Bak\\Out"},
        {"backup inside the destination", "E:\\All\\Bak", "E:\\All"},
        {"the same folder", "E:\\Bak", "E:\\Bak"},
        {"the backup reached through another drive letter", "E:\\Bak", "F:\\Out"},
    };
    drives.addDrive(u'F', drives.host(QStringLiteral("E:\\Bak")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(drives.root(u'E')).removeRecursively();
        QDir().mkpath(drives.root(u'E'));
        const QString backup = QLatin1String(c.backup);
        drives.write(backup + QStringLiteral("\\a.txt"), "backed up a");
        drives.write(backup + QStringLiteral("\\sub\\b.txt"), "backed up b");
        TRestoreSettings r = restoreSettings(backup, QLatin1String(c.dest));
        r.Overwrite = 0; // every file is restored, also onto itself
        const int code = restore(r, true);
        const QString text = log("restore.log");
        EXPECT_EQ(code, 4) << text.toStdString();
        EXPECT_EQ(drives.read(backup + QStringLiteral("\\a.txt")), QByteArray("backed up a"));
        EXPECT_EQ(drives.read(backup + QStringLiteral("\\sub\\b.txt")), QByteArray("backed up b"));
        EXPECT_FALSE(text.contains(QStringLiteral("Contents of directory was deleted"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Contents of directory was not deleted"))) << text.toStdString();
    }
    // a destination apart from the backup is still cleared
    QDir(drives.root(u'E')).removeRecursively();
    drives.write(QStringLiteral("E:\\Bak\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\Out\\old.txt"), "old");
    EXPECT_EQ(restore(restoreSettings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out")), true), 0)
        << log("restore.log").toStdString();
    EXPECT_FALSE(exists(QStringLiteral("C:\\Out\\old.txt")));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\a.txt")), QByteArray("a"));
    EXPECT_TRUE(log("restore.log").contains(QStringLiteral("Contents of directory was deleted: \"C:\\Out\"")));
}

TEST_F(OrvaneToolChecks, ARunThatDidNothingItWasAskedIsNoSuccess)
{
    drives.write(QStringLiteral("E:\\Plain\\a.txt"), "a");
    drives.write(QStringLiteral("E:\\OnlyF\\DrvF\\x.txt"), "backup of a drive that is not there");
    drives.write(QStringLiteral("E:\\B\\DrvC\\Data\\x.txt"), "backup of a folder that is gone");
    QDir().mkpath(drives.host(QStringLiteral("E:\\Empty\\sub")));
    QDir().mkpath(drives.host(QStringLiteral("C:\\EmptyOrigin")));
    QDir().mkpath(drives.host(QStringLiteral("C:\\Data")));

    // an origin restore of a backup without drive folders
    EXPECT_EQ(restore(restoreSettings(QStringLiteral("E:\\Plain"), QString())), 4) << log("restore.log").toStdString();
    EXPECT_TRUE(log("restore.log").contains(QStringLiteral("No information found to which source")));
    // verify of an empty backup location
    EXPECT_EQ(verify(verifySettings(QStringLiteral("E:\\Empty"), QStringLiteral("C:\\Data"))), 3)
        << log("verify.log").toStdString();
    EXPECT_TRUE(log("verify.log").contains(QStringLiteral("Status: Verification failed - No files found")));

    // clean-up with no usable origin: nothing is deleted
    struct Case
    {
        const char *what;
        const char *folder;
        int syncMode;
        const char *syncDir;
    };
    const Case cases[] = {
        {"a drive folder of a drive that is not there", "E:\\OnlyF", 1, ""},
        {"a folder whose origin is gone", "E:\\B\\DrvC\\Data", 1, ""},
        {"a missing folder to synchronise with", "E:\\B\\DrvC\\Data", 2, "C:\\Missing"},
        {"an empty folder to synchronise with", "E:\\B\\DrvC\\Data", 2, "C:\\EmptyOrigin"},
        {"a folder on a drive that is not there", "E:\\B\\DrvC\\Data", 2, "G:\\Data"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TCleanupSettings s = cleanupSettings(QLatin1String(c.folder));
        s.SyncMode = c.syncMode;
        s.SyncDir = QLatin1String(c.syncDir);
        if (c.syncMode == 1)
            s.DriveId = QStringLiteral("Drv?");
        EXPECT_EQ(cleanup(s), 3) << log("clean.log").toStdString();
        EXPECT_TRUE(log("clean.log").contains(QStringLiteral("No info found for synchronizing with origin!")));
        EXPECT_TRUE(exists(QStringLiteral("E:\\OnlyF\\DrvF\\x.txt")));
        EXPECT_TRUE(exists(QStringLiteral("E:\\B\\DrvC\\Data\\x.txt")));
    }
}

TEST_F(OrvaneToolChecks, CleanupCountsWhatCannotBeCheckedAsExisting)
{
    drives.write(QStringLiteral("C:\\Data\\keep.txt"), "k");
    drives.write(QStringLiteral("E:\\B\\DrvC\\Data\\keep.txt"), "k");
    drives.write(QStringLiteral("E:\\B\\DrvC\\Data\\gone.txt"), "g");
    // an origin folder whose items cannot be checked: a link that leads to itself
    drives.write(QStringLiteral("E:\\B\\DrvC\\Data\\loop\\x.txt"), "under a folder that cannot be checked");
    ASSERT_EQ(::symlink("loop", QFile::encodeName(drives.host(QStringLiteral("C:\\Data\\loop"))).constData()), 0);
    // and, when the tests do not run with every right, a folder that may not be read
    const bool mayDeny = ::geteuid() != 0;
    if (mayDeny) {
        drives.write(QStringLiteral("C:\\Data\\locked\\y.txt"), "y");
        drives.write(QStringLiteral("E:\\B\\DrvC\\Data\\locked\\y.txt"), "y");
        QFile::setPermissions(drives.host(QStringLiteral("C:\\Data\\locked")), QFileDevice::Permissions());
    }
    TCleanupSettings s = cleanupSettings(QStringLiteral("E:\\B\\DrvC\\Data"));
    s.SyncMode = 1;
    s.DriveId = QStringLiteral("Drv?");
    s.RetainEmptyDirs = true;
    EXPECT_EQ(cleanup(s), 0) << log("clean.log").toStdString();
    if (mayDeny)
        QFile::setPermissions(drives.host(QStringLiteral("C:\\Data\\locked")), QFileDevice::ReadOwner
                                  | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(exists(QStringLiteral("E:\\B\\DrvC\\Data\\gone.txt")));
    EXPECT_TRUE(exists(QStringLiteral("E:\\B\\DrvC\\Data\\keep.txt")));
    EXPECT_TRUE(exists(QStringLiteral("E:\\B\\DrvC\\Data\\loop\\x.txt"))) << log("clean.log").toStdString();
    if (mayDeny) {
        EXPECT_TRUE(exists(QStringLiteral("E:\\B\\DrvC\\Data\\locked\\y.txt")));
    }
}

// A clean-up that synchronises a backup with its origin deletes only the copies of what the origin
// lost: the backups of the user's own gzip and "enc" files (named like copies of other files), the
// backup's link information and its time stamp stay, in a plain and in a compressed backup.
TEST_F(OrvaneToolChecks, CleanupWithTheOriginKeepsWhatTheOriginStillHolds)
{
    drives.write(QStringLiteral("C:\\Other\\o.txt"), "o");
    for (const bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "compressed backup" : "plain backup");
        QDir(drives.host(QStringLiteral("C:\\Data"))).removeRecursively();
        QDir(drives.host(QStringLiteral("E:\\B"))).removeRecursively();
        drives.write(QStringLiteral("C:\\Data\\a.txt"), "a");
        drives.write(QStringLiteral("C:\\Data\\gone.txt"), "g");
        drives.write(QStringLiteral("C:\\Data\\sub\\x.enc"), "the user's own enc file");
        // the user's gzip file of a text that is no longer there beside it
        drives.write(QStringLiteral("C:\\Data\\sub\\notes.txt"), QByteArray("notes\n").repeated(50));
        const QString data = drives.host(QStringLiteral("C:\\Data"));
        ASSERT_EQ(orvtest::ProgramRun(QStringLiteral("/bin/sh"))
                      .args({QStringLiteral("-c"), QStringLiteral("gzip sub/notes.txt")})
                      .workDir(data)
                      .run()
                      .exitCode,
                  0);
        ASSERT_EQ(::symlink(QFile::encodeName(drives.host(QStringLiteral("C:\\Other"))).constData(),
                            QFile::encodeName(data + QStringLiteral("/lnk")).constData()),
                  0);
        TTaskFile task(ProgramContext());
        task.Settings.Destination = QStringLiteral("E:\\B");
        task.Settings.DestMode = StorageModes::OneDir;
        task.Settings.IgnoreJunctions = false; // links are stored as link information
        task.Settings.WriteTsFile = true;
        task.Settings.Compress = compress;
        task.Settings.SetNoComp({QStringLiteral("gz")}); // gzip files are stored as they are
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), sdmNormal);
        e->SPath = e->VPath = QStringLiteral("C:\\Data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        ASSERT_TRUE(task.SaveTaskFile(taskPath(QStringLiteral("b.buj"))));
        ASSERT_EQ(orvane(QStringLiteral("force"), taskPath(QStringLiteral("b.buj"))), 0);
        const QStringList kept{QStringLiteral("$TimeStamp.orvu"), QStringLiteral("lnk.orvlink"),
                               compress ? QStringLiteral("a.txt.gz") : QStringLiteral("a.txt"),
                               QStringLiteral("sub\\notes.txt.gz"),
                               compress ? QStringLiteral("sub\\x.enc.gz") : QStringLiteral("sub\\x.enc")};
        const QString goneCopy = compress ? QStringLiteral("E:\\B\\gone.txt.gz") : QStringLiteral("E:\\B\\gone.txt");
        for (const QString &k : kept)
            ASSERT_TRUE(exists(QStringLiteral("E:\\B\\") + k)) << k.toStdString();
        ASSERT_TRUE(exists(goneCopy));

        QFile::remove(drives.host(QStringLiteral("C:\\Data\\gone.txt")));
        TCleanupSettings s = cleanupSettings(QStringLiteral("E:\\B"));
        s.SyncMode = 2;
        s.SyncDir = QStringLiteral("C:\\Data");
        EXPECT_EQ(cleanup(s), 0) << log("clean.log").toStdString();
        EXPECT_FALSE(exists(goneCopy)) << log("clean.log").toStdString();
        for (const QString &k : kept)
            EXPECT_TRUE(exists(QStringLiteral("E:\\B\\") + k)) << k.toStdString() << log("clean.log").toStdString();
        EXPECT_TRUE(log("clean.log").contains(QStringLiteral("Status: OK (1 file deleted)"))) << log("clean.log").toStdString();
    }
}

// A volume mounted below the origin with nothing mounted on it now: the clean-up that
// synchronises with the origin keeps its backup.
TEST_F(OrvaneToolChecks, CleanupKeepsTheBackupOfAnUnmountedVolumeBelowTheOrigin)
{
    drives.write(QStringLiteral("C:\\Data\\keep.txt"), "k");
    QDir().mkpath(drives.host(QStringLiteral("C:\\Data\\usb")));
    drives.write(QStringLiteral("E:\\B\\DrvC\\Data\\keep.txt"), "k");
    drives.write(QStringLiteral("E:\\B\\DrvC\\Data\\gone.txt"), "g");
    drives.write(QStringLiteral("E:\\B\\DrvC\\Data\\usb\\photo.jpg"), "precious");
    drives.write(QStringLiteral("E:\\B\\DrvC\\Data\\usb\\albums\\a.jpg"), "precious");
    const QString table = dir.write(QStringLiteral("fstab"), "LABEL=USB " + QFile::encodeName(drives.host(QStringLiteral("C:\\Data\\usb")))
                                                                 + " vfat noauto,user 0 0\n");
    qputenv("ORVANE_FSTAB", QFile::encodeName(table));
    TCleanupSettings s = cleanupSettings(QStringLiteral("E:\\B\\DrvC\\Data"));
    s.SyncMode = 1;
    s.DriveId = QStringLiteral("Drv?");
    const int code = cleanup(s);
    qunsetenv("ORVANE_FSTAB");
    EXPECT_EQ(code, 0) << log("clean.log").toStdString();
    EXPECT_FALSE(exists(QStringLiteral("E:\\B\\DrvC\\Data\\gone.txt")));
    EXPECT_TRUE(exists(QStringLiteral("E:\\B\\DrvC\\Data\\keep.txt")));
    EXPECT_TRUE(exists(QStringLiteral("E:\\B\\DrvC\\Data\\usb\\photo.jpg"))) << log("clean.log").toStdString();
    EXPECT_TRUE(exists(QStringLiteral("E:\\B\\DrvC\\Data\\usb\\albums\\a.jpg")));
}

TEST_F(OrvaneToolChecks, RootFolderLinksAreRemovedAsLinks)
{
    for (bool recycle : {false, true}) {
        SCOPED_TRACE(recycle ? "into the Recycle Bin" : "deleted");
        QDir(drives.host(QStringLiteral("E:\\B"))).removeRecursively();
        drives.write(QStringLiteral("C:\\Target\\t1.txt"), "1");
        drives.write(QStringLiteral("C:\\Target\\t2.txt"), "2");
        drives.write(QStringLiteral("E:\\B\\Old\\o.txt"), "o");
        ASSERT_EQ(::symlink(QFile::encodeName(drives.host(QStringLiteral("C:\\Target"))).constData(),
                            QFile::encodeName(drives.host(QStringLiteral("E:\\B\\Linked"))).constData()),
                  0);
        TCleanupSettings s = cleanupSettings(QStringLiteral("E:\\B"));
        s.Subject = 1;
        s.UseRecycler = recycle;
        EXPECT_EQ(cleanup(s), 0) << log("clean.log").toStdString();
        const QString text = log("clean.log");
        EXPECT_FALSE(QFileInfo(drives.host(QStringLiteral("E:\\B\\Linked"))).isSymLink()) << text.toStdString();
        EXPECT_FALSE(exists(QStringLiteral("E:\\B\\Old")));
        // what the link points to is neither deleted nor counted
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Target\\t1.txt")), QByteArray("1"));
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Target\\t2.txt")), QByteArray("2"));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\"Linked\" \\(No files\\)")))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Status: OK (2 directories deleted - 1 file deleted)"))) << text.toStdString();
    }
}

TEST_F(OrvaneToolChecks, LogsSayWhatHappened)
{
    // a missing location: the marker stands after the quoted path, in the log and the error log
    QDir().mkpath(drives.host(QStringLiteral("C:\\Data")));
    EXPECT_EQ(verify(verifySettings(QStringLiteral("E:\\Missing"), QStringLiteral("C:\\Data"))), 3);
    EXPECT_TRUE(log("verify.log").contains(QStringLiteral("  *** Could not find directory: \"E:\\Missing\" (S)")))
        << log("verify.log").toStdString();

    // the error log of a failed verify tells its own end, not a backup's
    drives.write(QStringLiteral("C:\\Data\\a.txt"), "a");
    drives.write(QStringLiteral("E:\\Bak\\a.txt"), "A");
    EXPECT_EQ(verify(verifySettings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Data"))), 4);
    const QString errors = errorLog();
    EXPECT_TRUE(errors.contains(QStringLiteral("  *** Could not find directory: \"E:\\Missing\" (S)")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("  *** 1 error during verification"))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(BackupResultText(4))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(BackupResultText(3))) << errors.toStdString();

    // an origin restore with synchronisation that restored files says nothing of "no matching files"
    drives.write(QStringLiteral("E:\\Bak\\DrvC\\Data\\b.txt"), "b");
    TRestoreSettings o = restoreSettings(QStringLiteral("E:\\Bak"), QString());
    o.SyncMode = true;
    EXPECT_EQ(restore(o), 0) << log("restore.log").toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Data\\b.txt")), QByteArray("b"));
    EXPECT_FALSE(log("restore.log").contains(QStringLiteral("No matching files for Restore found!")))
        << log("restore.log").toStdString();
    EXPECT_TRUE(exists(QStringLiteral("C:\\Data\\a.txt"))); // the drive is never synchronised

    // an unattended restore of encrypted copies without a password: a missing password, no cancel
    ASSERT_EQ(backupFile(Form::Enc, QStringLiteral("C:\\Data\\a.txt"), QStringLiteral("E:\\Enc\\a.txt.enc")), 0u);
    drives.write(QStringLiteral("C:\\Data\\c.txt"), "c");
    ASSERT_EQ(backupFile(Form::Gze, QStringLiteral("C:\\Data\\c.txt"), QStringLiteral("E:\\Enc\\c.txt.gze")), 0u);
    drives.write(QStringLiteral("E:\\Enc\\plain.txt"), "p");
    EXPECT_EQ(restore(restoreSettings(QStringLiteral("E:\\Enc"), QStringLiteral("C:\\Out"))), 4)
        << log("restore.log").toStdString();
    const QString text = log("restore.log");
    EXPECT_TRUE(text.contains(QStringLiteral("Password is missing!"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Canceled by user"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2 error(s) during restore"))) << text.toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\plain.txt")), QByteArray("p"));
    EXPECT_FALSE(exists(QStringLiteral("C:\\Out\\a.txt.enc")));
    EXPECT_FALSE(exists(QStringLiteral("C:\\Out\\a.txt")));

    // and verify of the same copies
    EXPECT_EQ(verify(verifySettings(QStringLiteral("E:\\Enc"), QStringLiteral("C:\\Data"))), 4);
    EXPECT_TRUE(log("verify.log").contains(QStringLiteral("Password is missing!"))) << log("verify.log").toStdString();
    EXPECT_FALSE(log("verify.log").contains(QStringLiteral("Canceled by user")));
}

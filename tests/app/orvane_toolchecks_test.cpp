// The real orvane runs restore, verify and clean-up task files where they must not end as a
// success: damaged copies that restore refuses and verify must refuse as well, a destination to
// clear that overlaps the backup, runs that could do nothing of what they were asked, origins that
// cannot be checked or are not there, links among the folders to delete, and the texts their logs
// leave behind.
#include "tools/ToolTestSupport.h"
#include "foundation/PasswordCipher.h"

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
        EXPECT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), path, s));
        if (clearDest)
            addKey(path, QStringLiteral("Restore"), QStringLiteral("ClearDest=1"));
        QFile::remove(drives.host(s.LogName));
        return orvane(QStringLiteral("restore"), path);
    }

    int verify(const TVerifySettings &s)
    {
        const QString path = taskPath(QStringLiteral("v.vfj"));
        EXPECT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), path, s));
        QFile::remove(drives.host(s.LogName));
        return orvane(QStringLiteral("verify"), path);
    }

    int cleanup(const TCleanupSettings &s)
    {
        const QString path = taskPath(QStringLiteral("c.cuj"));
        EXPECT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), path, s));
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

// A restore that clears or synchronises its destination, and a clean-up that synchronises with a
// folder, delete what the other folder does not hold: where the two folders overlap, by name or on
// the disk, those are the backup's own files. Such a run is refused before anything is read.
TEST_F(OrvaneToolChecks, RunsThatDeleteInAFolderOverlappingTheBackupAreRefused)
{
    struct Place
    {
        const char *what;
        const char *backup;
        const char *other; // the destination of a restore, the folder a clean-up synchronises with
    };
    const Place places[] = {
        {"the other folder inside the backup", "E:\\Bak", "E:\\Bak\\Out"},
        {"the backup inside the other folder", "E:\\All\\Bak", "E:\\All"},
        {"the same folder", "E:\\Bak", "E:\\Bak"},
        {"the backup reached through another drive letter", "E:\\Bak", "F:\\Out"},
        {"the backup reached through a link, below it a folder still to be made", "E:\\Bak", "C:\\Lnk\\New\\Out"},
    };
    enum class Run { RestoreClear, RestoreSync, CleanupSync };
    const struct
    {
        const char *what;
        Run run;
        const char *refusal;
    } runs[] = {
        {"restore clearing its destination", Run::RestoreClear, "Contents of directory was not deleted"},
        {"restore synchronising its destination", Run::RestoreSync, "Overlapping directory was not synchronized"},
        {"clean-up synchronising with a folder", Run::CleanupSync, "Overlapping directory was not synchronized"},
    };
    drives.addDrive(u'F', drives.host(QStringLiteral("E:\\Bak")));
    QDir().mkpath(drives.host(QStringLiteral("E:\\Bak")));
    ASSERT_TRUE(QFile::link(drives.host(QStringLiteral("E:\\Bak")), drives.host(QStringLiteral("C:\\Lnk"))));
    const QStringList files{QStringLiteral("a.txt"), QStringLiteral("sub\\b.txt"), QStringLiteral("sub\\old.txt")};
    for (const auto &run : runs) {
        for (const Place &p : places) {
            SCOPED_TRACE(std::string(run.what) + ", " + p.what);
            QDir(drives.root(u'E')).removeRecursively();
            QDir().mkpath(drives.root(u'E'));
            const QString backup = QLatin1String(p.backup);
            for (const QString &f : files)
                drives.write(backup + u'\\' + f, f.toUtf8());
            const QString other = QLatin1String(p.other);
            int code = 0;
            QString text;
            if (run.run == Run::CleanupSync) {
                TCleanupSettings c = cleanupSettings(backup);
                c.SyncMode = 2;
                c.SyncDir = other;
                code = cleanup(c);
                text = log("clean.log");
            } else {
                TRestoreSettings r = restoreSettings(backup, other);
                r.Overwrite = 0; // every file is restored, also onto itself
                r.SyncMode = run.run == Run::RestoreSync;
                code = restore(r, run.run == Run::RestoreClear);
                text = log("restore.log");
            }
            EXPECT_EQ(code, 4) << text.toStdString();
            for (const QString &f : files)
                EXPECT_EQ(drives.read(backup + u'\\' + f), f.toUtf8()) << f.toStdString() << "\n" << text.toStdString();
            EXPECT_TRUE(text.contains(QLatin1String(run.refusal))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("The directory overlaps the backup location!"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("was deleted"))) << text.toStdString();
        }
    }

    // folders apart from the backup are still cleared and synchronised
    QDir(drives.root(u'E')).removeRecursively();
    drives.write(QStringLiteral("E:\\Bak\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\Out\\old.txt"), "old");
    EXPECT_EQ(restore(restoreSettings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out")), true), 0)
        << log("restore.log").toStdString();
    EXPECT_FALSE(exists(QStringLiteral("C:\\Out\\old.txt")));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\a.txt")), QByteArray("a"));
    EXPECT_TRUE(log("restore.log").contains(QStringLiteral("Contents of directory was deleted: \"C:\\Out\"")));
    drives.write(QStringLiteral("C:\\Out\\extra.txt"), "not in the backup");
    TRestoreSettings sync = restoreSettings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    sync.Overwrite = 0;
    sync.SyncMode = true;
    EXPECT_EQ(restore(sync), 0) << log("restore.log").toStdString();
    EXPECT_FALSE(exists(QStringLiteral("C:\\Out\\extra.txt")));
    drives.write(QStringLiteral("E:\\Bak\\gone.txt"), "gone at the origin");
    TCleanupSettings clean = cleanupSettings(QStringLiteral("E:\\Bak"));
    clean.SyncMode = 2;
    clean.SyncDir = QStringLiteral("C:\\Out");
    EXPECT_EQ(cleanup(clean), 0) << log("clean.log").toStdString();
    EXPECT_FALSE(exists(QStringLiteral("E:\\Bak\\gone.txt")));
    EXPECT_TRUE(exists(QStringLiteral("E:\\Bak\\a.txt")));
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
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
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

// Links in a backup, kept there as links by another tool or as link information files: a restore
// makes them again as links where the task allows links, passes over the others with a line in the
// log, never reads what they lead to, and refuses targets that leave the restored tree.
TEST_F(OrvaneToolChecks, LinksInABackupAreMadeAsLinksOrPassedOverNeverReadThrough)
{
    auto link = [&](const QString &target, const QString &w) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(drives.host(w)).constData()), 0);
    };
    drives.write(QStringLiteral("C:\\Secret\\pw.txt"), "nobody's business");
    drives.write(QStringLiteral("C:\\Other\\o.txt"), "o");
    drives.write(QStringLiteral("E:\\Bak\\a.txt"), "a");
    link(drives.host(QStringLiteral("C:\\Secret\\pw.txt")), QStringLiteral("E:\\Bak\\secret.txt"));
    link(drives.host(QStringLiteral("C:\\Other")), QStringLiteral("E:\\Bak\\dirlink"));
    link(QStringLiteral("a.txt"), QStringLiteral("E:\\Bak\\rel.txt"));
    link(QStringLiteral("../../Secret/pw.txt"), QStringLiteral("E:\\Bak\\escape.txt"));
    drives.write(QStringLiteral("E:\\Bak\\ok.orvlink"), "\xEF\xBB\xBF# Junction\r\nC:\\Other\r\n2\r\n");
    drives.write(QStringLiteral("E:\\Bak\\sub\\up.orvlink"), "# Junction\r\n..\\..\\..\r\n2\r\n");
    drives.write(QStringLiteral("E:\\Bak\\sub\\etc.orvlink"), "# Junction\r\n/etc\r\n2\r\n");
    drives.write(QStringLiteral("E:\\Bak\\sub\\near.orvlink"), "# Junction\r\n..\\dirs\\x\r\n2\r\n");
    drives.write(QStringLiteral("E:\\Bak\\dirs\\x\\x.txt"), "x");
    auto target = [&](const QString &w) { return QFile::symLinkTarget(drives.host(w)); };
    auto isLink = [&](const QString &w) { return QFileInfo(drives.host(w)).isSymLink(); };

    // links not allowed: none is made, the kept ones are named in the log, nothing is read through
    TRestoreSettings r = restoreSettings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    EXPECT_EQ(restore(r), 0) << log("restore.log").toStdString();
    QString text = log("restore.log");
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\a.txt")), QByteArray("a"));
    for (const char *name : {"secret.txt", "dirlink", "rel.txt", "escape.txt", "ok", "sub\\up", "sub\\etc"}) {
        const QString w = QStringLiteral("C:\\Out\\") + QLatin1String(name);
        EXPECT_FALSE(exists(w) || isLink(w)) << name;
    }
    for (const char *name : {"secret.txt", "dirlink", "rel.txt", "escape.txt"})
        EXPECT_TRUE(text.contains(QStringLiteral("Symbolic link skipped: \"E:\\Bak\\") + QLatin1String(name) + u'"'))
            << name << "\n" << text.toStdString();
    EXPECT_FALSE(exists(QStringLiteral("C:\\Out\\dirlink\\o.txt")));

    // links allowed: made as links, with their own targets; targets leaving the tree are refused
    QDir(drives.host(QStringLiteral("C:\\Out"))).removeRecursively();
    r.AllowJunctions = true;
    EXPECT_EQ(restore(r), 4) << log("restore.log").toStdString();
    text = log("restore.log");
    EXPECT_TRUE(isLink(QStringLiteral("C:\\Out\\secret.txt")));
    EXPECT_EQ(target(QStringLiteral("C:\\Out\\secret.txt")), drives.host(QStringLiteral("C:\\Secret\\pw.txt")));
    EXPECT_EQ(target(QStringLiteral("C:\\Out\\dirlink")), drives.host(QStringLiteral("C:\\Other")));
    EXPECT_EQ(QFile::symLinkTarget(drives.host(QStringLiteral("C:\\Out\\rel.txt"))),
              drives.host(QStringLiteral("C:\\Out\\a.txt")));
    EXPECT_EQ(target(QStringLiteral("C:\\Out\\ok")), drives.host(QStringLiteral("C:\\Other")));
    EXPECT_EQ(target(QStringLiteral("C:\\Out\\sub\\near")), drives.host(QStringLiteral("C:\\Out\\dirs\\x")));
    for (const char *name : {"escape.txt", "sub\\up", "sub\\etc"}) {
        const QString w = QStringLiteral("C:\\Out\\") + QLatin1String(name);
        EXPECT_FALSE(exists(w) || isLink(w)) << name;
    }
    for (const char *line : {"Invalid link target \"..\\..\\Secret\\pw.txt\"", "Invalid link target \"..\\..\\..\"",
                             "Invalid link target \"/etc\""})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Symbolic link: \"C:\\Out\\ok\" => \"C:\\Other\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("3 error(s) during restore"))) << text.toStdString();
    // a second restore over them replaces the links, never what they lead to
    r.Overwrite = 0;
    EXPECT_EQ(restore(r), 4) << log("restore.log").toStdString();
    EXPECT_FALSE(log("restore.log").contains(QStringLiteral("Error creating"))) << log("restore.log").toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Secret\\pw.txt")), QByteArray("nobody's business"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Other\\o.txt")), QByteArray("o"));
}

// A synchronising restore deletes in the destination only where it read the backup's folder: a
// folder the backup holds as a link, or one that could not be read, deletes nothing.
TEST_F(OrvaneToolChecks, SyncDeletesNothingWhereTheBackupFolderWasNotRead)
{
    drives.write(QStringLiteral("E:\\Bak\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\Elsewhere\\x.txt"), "x");
    ASSERT_EQ(::symlink(QFile::encodeName(drives.host(QStringLiteral("C:\\Elsewhere"))).constData(),
                        QFile::encodeName(drives.host(QStringLiteral("E:\\Bak\\linked"))).constData()),
              0);
    drives.write(QStringLiteral("C:\\Out\\linked\\mine.txt"), "the user's");
    drives.write(QStringLiteral("C:\\Out\\extra.txt"), "not in the backup");
    const bool mayDeny = ::geteuid() != 0;
    if (mayDeny) {
        drives.write(QStringLiteral("E:\\Bak\\locked\\y.txt"), "y");
        drives.write(QStringLiteral("C:\\Out\\locked\\mine.txt"), "the user's");
        QFile::setPermissions(drives.host(QStringLiteral("E:\\Bak\\locked")), QFileDevice::Permissions());
    }
    TRestoreSettings r = restoreSettings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    r.SyncMode = true;
    const int code = restore(r);
    if (mayDeny)
        QFile::setPermissions(drives.host(QStringLiteral("E:\\Bak\\locked")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(code, mayDeny ? 4 : 0) << log("restore.log").toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\linked\\mine.txt")), QByteArray("the user's"));
    if (mayDeny)
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\locked\\mine.txt")), QByteArray("the user's"));
    EXPECT_FALSE(exists(QStringLiteral("C:\\Out\\extra.txt"))) << log("restore.log").toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\a.txt")), QByteArray("a"));
}

// A restore writes each file under a temporary name of its own beside the target; what a killed
// restore left there is removed by the next restore of that target, whether it restores the file
// again or keeps the one there. A file of the backup named like such a leftover is restored and kept.
TEST_F(OrvaneToolChecks, TheNextRestoreRemovesTheLeftoversOfAKilledOne)
{
    drives.write(QStringLiteral("E:\\Bak\\a.txt"), "a");
    drives.write(QStringLiteral("E:\\Bak\\kept.txt"), "new kept");
    drives.write(QStringLiteral("E:\\Bak\\b.txt"), "b");
    drives.write(QStringLiteral("E:\\Bak\\b.txt.~restore.tmp"), "a file of the backup");
    drives.write(QStringLiteral("C:\\Out\\kept.txt"), "old kept");
    const QStringList leftovers{QStringLiteral("a.txt.~restore.tmp"), QStringLiteral("a.txt.~restore2.tmp"),
                                QStringLiteral("kept.txt.~restore.tmp")};
    for (const QString &l : leftovers)
        drives.write(QStringLiteral("C:\\Out\\") + l, "half a file");
    drives.write(QStringLiteral("C:\\Out\\other.txt.~restore.tmp"), "not a target of this backup");
    TRestoreSettings r = restoreSettings(QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    r.Overwrite = 2; // files already there are kept
    EXPECT_EQ(restore(r), 0) << log("restore.log").toStdString();
    for (const QString &l : leftovers)
        EXPECT_FALSE(exists(QStringLiteral("C:\\Out\\") + l)) << l.toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\a.txt")), QByteArray("a"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\kept.txt")), QByteArray("old kept"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\b.txt")), QByteArray("b"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\b.txt.~restore.tmp")), QByteArray("a file of the backup"));
    EXPECT_TRUE(exists(QStringLiteral("C:\\Out\\other.txt.~restore.tmp")));
}

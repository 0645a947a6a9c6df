// The real orvane backs a folder up to a real FTP server (pyftpdlib) from a backup task file,
// then restores, verifies and cleans that backup up over FTP from restore, verify and clean-up
// task files named on its command line.
#include "support/ProgramRun.h"
#include "support/FtpPeer.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/ProgramContext.h"
#include "tasks/FtpSettings.h"
#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

namespace {

class OrvaneFtpTools : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    orvtest::TempDir dir, server;
    orvtest::FtpPeer peer;

    int orvane(const QStringList &args)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        return orvtest::ProgramRun().args(orvtest::headlessOptions(ini) + args).drives(drives).workDir(dir.path()).run().exitCode;
    }

    TFtpParams ftpParams(const QString &directory) const
    {
        TFtpParams p;
        InitFtpParams(p);
        p.Host = QStringLiteral("127.0.0.1");
        p.Port = peer.Port();
        p.Username = peer.User();
        p.Password = peer.Password();
        p.Directory = directory;
        p.CaseMode = TTextChange::None;
        // Ceilings only: a loaded machine may keep the Python server waiting for seconds, and
        // nothing here waits for a time-out to pass.
        p.ConnTimeout = 30000;
        p.ResponseTimeOut = 60000;
        return p;
    }

    // A restore of the server's copies of C:\data into C:\restored, with the backup's password.
    TRestoreSettings restoreSettings() const
    {
        TRestoreSettings r;
        InitRestoreSettings(r);
        r.FtpBackup = true;
        r.FtpParams = ftpParams(QStringLiteral("/nightly/data"));
        r.Source = QStringLiteral("C:\\Last");
        r.DestDir = QStringLiteral("C:\\restored");
        r.Password = QStringLiteral("geheim-42");
        return r;
    }

    // A verify of the server's copies in Directory against C:\data, with the backup's password.
    TVerifySettings verifySettings(const QString &Directory = QStringLiteral("/nightly/data")) const
    {
        TVerifySettings v;
        InitVerifySettings(v);
        v.FtpBackup = true;
        v.FtpParams = ftpParams(Directory);
        v.Origin = false;
        v.DestDir = QStringLiteral("C:\\data");
        v.Password = QStringLiteral("geheim-42");
        return v;
    }

    QString backupTask(const std::function<void(TTaskSettings &)> &Tweak = {})
    {
        TTaskFile task(ProgramContext());
        TTaskSettings &s = task.Settings;
        s.DestKind = TDestKind::Ftp;
        s.FtpPar = ftpParams(QStringLiteral("/nightly"));
        s.DestMode = StorageModes::Origin;
        s.DriveId = QStringLiteral("Drive_?");
        s.Compress = true; // per-file gzip copies, encrypted
        s.Encrypt = true;
        s.FixPwd = true;
        s.SetCryptPwd(QStringLiteral("geheim-42"));
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = QStringLiteral("C:\\data");
        e->VPath = e->SPath;
        e->Selected = true;
        task.Sources.Add(std::move(e));
        if (Tweak)
            Tweak(s);
        EXPECT_TRUE(task.SaveTaskFile(QStringLiteral("C:\\Tasks\\ftp.buj")));
        return QStringLiteral("C:\\Tasks\\ftp.buj");
    }

    QMap<QString, QByteArray> treeOf(const QString &host)
    {
        QMap<QString, QByteArray> m;
        QDirIterator it(host, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            m.insert(QDir(host).relativeFilePath(p), orvtest::readFile(p));
        }
        return m;
    }
};

} // namespace

TEST_F(OrvaneFtpTools, BackupToFtpIsRestoredVerifiedAndCleanedUp)
{
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    drives.write(QStringLiteral("C:\\data\\hello.txt"), "hello");
    drives.write(QStringLiteral("C:\\data\\docs\\note.txt"), QByteArray("note\n").repeated(4000));
    drives.write(QStringLiteral("C:\\data\\docs\\deep\\raw.bin"), QByteArray(100000, '\x11') + QByteArray(3, '\0'));
    ASSERT_EQ(orvane({QStringLiteral("/force"), backupTask()}), 0);
    ASSERT_TRUE(QFile::exists(server.file(QStringLiteral("nightly/data/docs/note.txt.gze"))));

    TRestoreSettings r = restoreSettings();
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
    EXPECT_EQ(orvane({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")}), 0);
    QMap<QString, QByteArray> restored = treeOf(drives.host(QStringLiteral("C:\\restored")));
    EXPECT_FALSE(restored.contains(QStringLiteral("$TimeStamp.orvu"))); // the backup's, never restored
    EXPECT_EQ(restored, treeOf(drives.host(QStringLiteral("C:\\data"))));

    TVerifySettings v = verifySettings();
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
    EXPECT_EQ(orvane({QStringLiteral("/verify"), QStringLiteral("C:\\Tasks\\v.vfj")}), 0);
    drives.write(QStringLiteral("C:\\data\\docs\\deep\\raw.bin"), QByteArray(100000, '\x11') + QByteArray(3, '\1'));
    EXPECT_EQ(orvane({QStringLiteral("/verify"), QStringLiteral("C:\\Tasks\\v.vfj")}), 4);

    // the copy of hello.txt is made old on the server; clean-up deletes it and keeps the rest
    struct utimbuf t;
    t.actime = t.modtime = 1400000000;
    const QString old = server.file(QStringLiteral("nightly/data/hello.txt.gze"));
    ASSERT_EQ(::utime(QFile::encodeName(old).constData(), &t), 0);
    TCleanupSettings c;
    InitCleanupSettings(c);
    c.FtpBackup = true;
    c.FtpParams = ftpParams(QStringLiteral("/nightly/data"));
    c.AgeMode = 4; // older than a year
    c.TimeCount = 1;
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\c.cuj"), c));
    EXPECT_EQ(orvane({QStringLiteral("/clean"), QStringLiteral("C:\\Tasks\\c.cuj")}), 0);
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("nightly/data/docs/note.txt.gze"))));
}

TEST_F(OrvaneFtpTools, RunsThatCanDoNothingFailAndWhatCannotBeCheckedIsKept)
{
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    QDir().mkpath(server.file(QStringLiteral("empty/sub")));

    // verify of a server folder that holds no file at all is no success
    drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
    TVerifySettings v = verifySettings(QStringLiteral("/empty"));
    v.Password.clear();
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
    EXPECT_EQ(orvane({QStringLiteral("/verify"), QStringLiteral("C:\\Tasks\\v.vfj")}), 3);

    // clean-up against an origin: a gone origin deletes nothing and fails; an origin item that
    // cannot be checked (below a link that leads to itself) keeps its backup
    QDir().mkpath(server.file(QStringLiteral("bak/Drive_C/data/loop")));
    QDir().mkpath(server.file(QStringLiteral("bak/Drive_G")));
    // the backups of the user's own gzip and "enc" files, the backup's link information and time stamp
    const QStringList ownNames{QStringLiteral("bak/Drive_C/data/notes.txt.gz"), QStringLiteral("bak/Drive_C/data/x.enc"),
                               QStringLiteral("bak/Drive_C/data/lnk.orvlink"), QStringLiteral("bak/Drive_C/data/$TimeStamp.orvu")};
    drives.write(QStringLiteral("C:\\data\\notes.txt.gz"), "the user's gzip file");
    drives.write(QStringLiteral("C:\\data\\x.enc"), "the user's enc file");
    ASSERT_EQ(::symlink(".", QFile::encodeName(drives.host(QStringLiteral("C:\\data\\lnk"))).constData()), 0);
    for (const QString &f : ownNames) {
        QFile file(server.file(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("backed up");
    }
    for (const char *f : {"bak/Drive_C/data/a.txt", "bak/Drive_C/data/gone.txt", "bak/Drive_C/data/loop/x.txt",
                          "bak/Drive_G/g.txt"}) {
        QFile file(server.file(QLatin1String(f)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("backed up");
    }
    ASSERT_EQ(::symlink("loop", QFile::encodeName(drives.host(QStringLiteral("C:\\data\\loop"))).constData()), 0);
    TCleanupSettings c;
    InitCleanupSettings(c);
    c.FtpBackup = true;
    c.AgeMode = 0;
    c.SyncMode = 1;
    c.DriveId = QStringLiteral("Drive_?");
    c.FtpParams = ftpParams(QStringLiteral("/bak/Drive_G"));
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\c.cuj"), c));
    EXPECT_EQ(orvane({QStringLiteral("/clean"), QStringLiteral("C:\\Tasks\\c.cuj")}), 3);
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("bak/Drive_G/g.txt"))));

    c.FtpParams = ftpParams(QStringLiteral("/bak/Drive_C/data"));
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\c.cuj"), c));
    EXPECT_EQ(orvane({QStringLiteral("/clean"), QStringLiteral("C:\\Tasks\\c.cuj")}), 0);
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("bak/Drive_C/data/gone.txt"))));
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("bak/Drive_C/data/a.txt"))));
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("bak/Drive_C/data/loop/x.txt"))));
    for (const QString &f : ownNames)
        EXPECT_TRUE(QFile::exists(server.file(f))) << f.toStdString();
}

// Security copies that the real orvane keeps on the server are older versions of their files for
// a restore over FTP, as they are for one from a local folder: the version before a date comes
// back under the file's name, read from its packed and encrypted copy in the security folder.
TEST_F(OrvaneFtpTools, SecurityCopiesOnTheServerAreRestoredAsOlderVersions)
{
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    const QString task = backupTask([](TTaskSettings &s) {
        s.KeepBak = true;
        s.BakSec.DirMode = TSecDirMode::SubDir;
        s.BakSec.DirPrefix = QStringLiteral("Sec");
        s.BakSec.DirSuffix = QStringLiteral("Copies");
        s.BakSec.FileSuffix = QStringLiteral("old-#");
        s.BakSec.MaxHist = 3;
    });
    const qint64 day = 86400, t0 = 1700000000;
    for (int i = 1; i <= 2; ++i) {
        const QString h = drives.write(QStringLiteral("C:\\data\\r.txt"), QByteArray("version ") + QByteArray::number(i));
        struct utimbuf t;
        t.actime = t.modtime = time_t(t0 + i * day);
        ASSERT_EQ(::utime(QFile::encodeName(h).constData(), &t), 0);
        ASSERT_EQ(orvane({QStringLiteral("/force"), task}), 0);
    }
    ASSERT_EQ(QDir(server.file(QStringLiteral("nightly/data/Secbak"))).entryList(QDir::Files),
              QStringList{QStringLiteral("r.old-1.txt.gze")});

    TRestoreSettings r = restoreSettings();
    r.Overwrite = 0;
    r.SecurityCopies = true;
    r.BakSec.Selection = {TSecSelection::Dirs, TSecSelection::Files};
    r.BakSec.DirPrefix = QStringLiteral("Sec");
    r.BakSec.FileSuffix = QStringLiteral("old-#");
    struct Case
    {
        const char *name;
        int ageMode;
        QByteArray want;
    };
    for (const Case &c : {Case{"the newest version", 0, "version 2"}, Case{"the version before a date", 1, "version 1"}}) {
        SCOPED_TRACE(c.name);
        QDir(drives.host(QStringLiteral("C:\\restored"))).removeRecursively();
        r.AgeMode = c.ageMode;
        r.Date = UnixTimeToDateTime(t0 + day + day / 2);
        ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
        EXPECT_EQ(orvane({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")}), 0);
        QMap<QString, QByteArray> restored = treeOf(drives.host(QStringLiteral("C:\\restored")));
        EXPECT_EQ(restored.keys(), QStringList{QStringLiteral("r.txt")});
        EXPECT_EQ(restored.value(QStringLiteral("r.txt")), c.want);
    }
}

// A volume mounted below the origin with nothing mounted on it now: the clean-up of the server's
// backup that synchronises with the origin keeps that volume's backup.
TEST_F(OrvaneFtpTools, CleanupKeepsTheBackupOfAnUnmountedVolumeBelowTheOrigin)
{
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    drives.write(QStringLiteral("C:\\data\\keep.txt"), "k");
    QDir().mkpath(drives.host(QStringLiteral("C:\\data\\usb")));
    QDir().mkpath(server.file(QStringLiteral("bak/Drive_C/data/usb/albums")));
    for (const char *f : {"bak/Drive_C/data/keep.txt", "bak/Drive_C/data/gone.txt", "bak/Drive_C/data/usb/photo.jpg",
                          "bak/Drive_C/data/usb/albums/a.jpg"}) {
        QFile file(server.file(QLatin1String(f)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("backed up");
    }
    const QString table = dir.write(QStringLiteral("fstab"), "LABEL=USB " + QFile::encodeName(drives.host(QStringLiteral("C:\\data\\usb")))
                                                                 + " vfat noauto,user 0 0\n");
    qputenv("ORVANE_FSTAB", QFile::encodeName(table));
    TCleanupSettings c;
    InitCleanupSettings(c);
    c.FtpBackup = true;
    c.AgeMode = 0;
    c.SyncMode = 1;
    c.DriveId = QStringLiteral("Drive_?");
    c.FtpParams = ftpParams(QStringLiteral("/bak/Drive_C/data"));
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\c.cuj"), c));
    const int code = orvane({QStringLiteral("/clean"), QStringLiteral("C:\\Tasks\\c.cuj")});
    qunsetenv("ORVANE_FSTAB");
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("bak/Drive_C/data/gone.txt"))));
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("bak/Drive_C/data/keep.txt"))));
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("bak/Drive_C/data/usb/photo.jpg"))));
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("bak/Drive_C/data/usb/albums/a.jpg"))));
}

// An empty file compressed on its way to the server is a whole gzip member, as its local copy
// is: gzip reads it, and the restore and the verify over FTP take it back as the empty file.
TEST_F(OrvaneFtpTools, EmptyFilesCompressedOnTheServerAreWholeGzipCopies)
{
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    drives.write(QStringLiteral("C:\\data\\empty.txt"), QByteArray());
    drives.write(QStringLiteral("C:\\data\\full.txt"), "not empty");
    for (const bool encrypt : {false, true}) {
        SCOPED_TRACE(encrypt ? "gzip and encrypted" : "gzip");
        QDir(server.file(QStringLiteral("nightly"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\restored"))).removeRecursively();
        ASSERT_EQ(orvane({QStringLiteral("/force"), backupTask([&](TTaskSettings &s) { s.Encrypt = encrypt; })}), 0);
        const QString copy = server.file(encrypt ? QStringLiteral("nightly/data/empty.txt.gze")
                                                 : QStringLiteral("nightly/data/empty.txt.gz"));
        ASSERT_TRUE(QFile::exists(copy));
        if (!encrypt) {
            const orvtest::ProgramResult gz = orvtest::ProgramRun(QStringLiteral("/usr/bin/gzip")).args({QStringLiteral("-dc"), copy}).run();
            EXPECT_EQ(gz.exitCode, 0) << gz.errText().toStdString();
            EXPECT_TRUE(gz.out.isEmpty());
        }

        TRestoreSettings r = restoreSettings();
        ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
        EXPECT_EQ(orvane({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")}), 0);
        EXPECT_EQ(treeOf(drives.host(QStringLiteral("C:\\restored"))), treeOf(drives.host(QStringLiteral("C:\\data"))));

        TVerifySettings v = verifySettings();
        ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
        EXPECT_EQ(orvane({QStringLiteral("/verify"), QStringLiteral("C:\\Tasks\\v.vfj")}), 0);
    }
}

// Zip copies on the server are known by their ending only: that they are encrypted shows when
// the first one is read. With the task's password the verify then reads it again with that
// password, as the restore does, instead of counting it as different.
TEST_F(OrvaneFtpTools, EncryptedZipCopiesAreVerifiedAndRestoredWithTheTasksPassword)
{
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    drives.write(QStringLiteral("C:\\data\\a.txt"), "first in the listing");
    drives.write(QStringLiteral("C:\\data\\b.txt"), QByteArray("second\n").repeated(500));
    ASSERT_EQ(orvane({QStringLiteral("/force"), backupTask([](TTaskSettings &s) { s.ZipCompress = true; })}), 0);
    ASSERT_TRUE(QFile::exists(server.file(QStringLiteral("nightly/data/a.txt.zip"))));

    TVerifySettings v = verifySettings();
    v.LogMode = 2;
    v.LogName = QStringLiteral("C:\\Logs\\v.log");
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
    EXPECT_EQ(orvane({QStringLiteral("/verify"), QStringLiteral("C:\\Tasks\\v.vfj")}), 0)
        << drives.read(QStringLiteral("C:\\Logs\\v.log")).toStdString();

    TRestoreSettings r = restoreSettings();
    r.UnCompress = 2;
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
    EXPECT_EQ(orvane({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")}), 0);
    EXPECT_EQ(treeOf(drives.host(QStringLiteral("C:\\restored"))), treeOf(drives.host(QStringLiteral("C:\\data"))));
}

// A zip file of the user's, stored as it is, is restored over FTP as the same file when the
// restore unpacks zip copies, as it is from a local folder: only the program's own single-file
// copies are unpacked.
TEST_F(OrvaneFtpTools, TheUsersOwnZipFilesAreRestoredAsTheyAre)
{
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    drives.write(QStringLiteral("C:\\work\\inner.txt"), "inside the user's archive");
    drives.write(QStringLiteral("C:\\data\\note.txt"), "a plain copy");
    const orvtest::ProgramResult zip = orvtest::ProgramRun(QStringLiteral("/usr/bin/zip"))
                                           .args({QStringLiteral("-q"), drives.host(QStringLiteral("C:\\data\\photos.zip")),
                                                  QStringLiteral("inner.txt")})
                                           .workDir(drives.host(QStringLiteral("C:\\work")))
                                           .run();
    ASSERT_EQ(zip.exitCode, 0) << zip.errText().toStdString();
    ASSERT_EQ(orvane({QStringLiteral("/force"), backupTask([](TTaskSettings &s) {
                          s.Encrypt = false;
                          s.Compress = false;
                      })}),
              0);
    // plain copies: the user's zip file lies on the server as it is
    ASSERT_TRUE(QFile::exists(server.file(QStringLiteral("nightly/data/photos.zip"))));

    TRestoreSettings r = restoreSettings();
    r.UnCompress = 2;
    r.Password.clear();
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
    EXPECT_EQ(orvane({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")}), 0);
    EXPECT_EQ(treeOf(drives.host(QStringLiteral("C:\\restored"))), treeOf(drives.host(QStringLiteral("C:\\data"))));
}

// A task whose buffer size is 0 (as a hand-edited or old task file may hold) still copies, gzips
// and encrypts in whole blocks, locally and to the server; the copies restore to the sources.
TEST_F(OrvaneFtpTools, GzipAesCopiesOfATaskWithBufferSizeZeroRestoreWhole)
{
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    QByteArray mixed;
    for (int i = 0; i < 300000; ++i)
        mixed.append(char((quint32(i) * 7919u) % 251u ^ quint32(i >> 9)));
    drives.write(QStringLiteral("C:\\data\\big.bin"), mixed);
    drives.write(QStringLiteral("C:\\data\\docs\\note.txt"), QByteArray("note\n").repeated(3000));
    drives.write(QStringLiteral("C:\\data\\tiny.txt"), "t");
    for (const bool ftp : {false, true}) {
        SCOPED_TRACE(ftp ? "FTP" : "local");
        const QString task = backupTask([ftp](TTaskSettings &s) {
            s.TaskBufferSize = 0;
            s.Verify = true;
            if (!ftp) {
                s.DestKind = TDestKind::Local;
                s.Destination = QStringLiteral("C:\\backup");
            }
        });
        ASSERT_EQ(orvane({QStringLiteral("/force"), task}), 0);
        const QString stored = ftp ? server.file(QStringLiteral("nightly/data/big.bin.gze"))
                                   : drives.host(QStringLiteral("C:\\backup\\data\\big.bin.gze"));
        ASSERT_TRUE(QFile::exists(stored));

        TRestoreSettings r;
        InitRestoreSettings(r);
        r.FtpBackup = ftp;
        if (ftp)
            r.FtpParams = ftpParams(QStringLiteral("/nightly/data"));
        r.Source = ftp ? QStringLiteral("C:\\Last") : QStringLiteral("C:\\backup\\data");
        r.DestDir = QStringLiteral("C:\\restored");
        r.Password = QStringLiteral("geheim-42");
        QDir(drives.host(QStringLiteral("C:\\restored"))).removeRecursively();
        ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
        EXPECT_EQ(orvane({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")}), 0);
        QMap<QString, QByteArray> restored = treeOf(drives.host(QStringLiteral("C:\\restored")));
        restored.remove(QStringLiteral("$TimeStamp.orvu"));
        EXPECT_EQ(restored, treeOf(drives.host(QStringLiteral("C:\\data"))));
    }
}

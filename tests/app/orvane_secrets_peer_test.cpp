// No password given to the program ever lands in clear text in what it writes: after backup runs
// with a task password, an encryption password, an account password, FTP, proxy and mail
// passwords set, and a restore with its password, none of the passwords is found (as UTF-8 or
// UTF-16) in any file below the test's drives and home folder (logs, task files, settings,
// temporary files, the FTP protocol log) or in the program's output.
#include "support/ProgramRun.h"
#include "support/FtpPeer.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>
#include "foundation/ProgramContext.h"

namespace {

const char *const kSecrets[] = {"task-secret-3", "crypt-secret-4", "user-secret-5", "proxy-secret-1",
                                "mail-secret-2", "orv-secret-9"};

class Secrets : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir;   // working folder, settings and home of the program
    orvtest::TempDir server;
    orvtest::FtpPeer peer;
    QByteArray output;

    int orvane(const QStringList &args)
    {
        orvtest::ProgramRun program;
        program.args(orvtest::headlessOptions(dir.file(QStringLiteral("cfg/orvane.ini"))) + args);
        program.drives(drives).homeBelow(dir.path()).workDir(dir.path()).mergeOutput();
        const orvtest::ProgramResult r = program.run();
        output += r.out;
        return r.exitCode;
    }

    void fillSecrets(TTaskSettings &s)
    {
        s.DriveId = QStringLiteral("Drive_?");
        s.TaskBufferSize = 4194304;
        s.TaskLogMode = 3; // verbose: the most a log ever says
        s.TaskPwd = QStringLiteral("task-secret-3");
        s.Encrypt = true;
        s.FixPwd = true;
        s.SetCryptPwd(QStringLiteral("crypt-secret-4"));
        s.UserAccount = QStringLiteral("someone");
        s.UserPwd = QStringLiteral("user-secret-5");
        s.FtpPar.Proxy.Server = QStringLiteral("proxy.invalid");
        s.FtpPar.Proxy.Username = QStringLiteral("proxyuser");
        s.FtpPar.Proxy.Password = "proxy-secret-1";
        s.MailData.Password = QStringLiteral("mail-secret-2");
    }

    QString saveTask(const QString &name, TTaskFile &task)
    {
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        const QString path = QStringLiteral("C:\\Tasks\\") + name;
        EXPECT_TRUE(task.SaveTaskFile(path));
        return path;
    }

    static QByteArray utf16(const char *s) { return QByteArray(reinterpret_cast<const char *>(QString::fromLatin1(s).utf16()), int(qstrlen(s)) * 2); }

    // Every file below the folders that holds one of the passwords.
    QStringList filesWithSecrets(const QStringList &folders) const
    {
        QStringList found;
        for (const QString &folder : folders) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray data = f.readAll();
                for (const char *secret : kSecrets)
                    if (data.contains(secret) || data.contains(utf16(secret)))
                        found << path + QStringLiteral(": ") + QString::fromLatin1(secret);
            }
        }
        return found;
    }
};

} // namespace

TEST_F(Secrets, NoPasswordIsWrittenInClearText)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
    drives.write(QStringLiteral("C:\\data\\sub\\b.txt"), "beta");
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();

    // a local encrypted backup
    TTaskFile local(ProgramContext());
    local.ResetTask();
    fillSecrets(local.Settings);
    local.Settings.Destination = QStringLiteral("E:\\backup");
    local.Settings.DestMode = StorageModes::OneDir;
    local.Settings.Compress = true;
    local.Settings.TaskLogName = QStringLiteral("C:\\logs\\local.log");
    const QString localTask = saveTask(QStringLiteral("local.buj"), local);

    // an AES zip archive (the zip password is the task's encryption password)
    TTaskFile zip(ProgramContext());
    zip.ResetTask();
    fillSecrets(zip.Settings);
    zip.Settings.Destination = QStringLiteral("E:\\zips");
    zip.Settings.DestMode = StorageModes::OneZip;
    zip.Settings.Compress = true;
    zip.Settings.ZipName = zip.Settings.UserZipName = QStringLiteral("secrets");
    zip.Settings.TaskLogName = QStringLiteral("C:\\logs\\zip.log");
    const QString zipTask = saveTask(QStringLiteral("zip.buj"), zip);

    // an encrypted backup to the FTP server, with the protocol log on
    TTaskFile ftp(ProgramContext());
    ftp.ResetTask();
    fillSecrets(ftp.Settings);
    ftp.Settings.DestKind = TDestKind::Ftp;
    ftp.Settings.DestMode = StorageModes::Origin;
    ftp.Settings.FtpPar.Host = QStringLiteral("127.0.0.1");
    ftp.Settings.FtpPar.Port = peer.Port();
    ftp.Settings.FtpPar.Username = peer.User();
    ftp.Settings.FtpPar.Password = peer.Password();
    ftp.Settings.FtpPar.Directory = QStringLiteral("/backup");
    ftp.Settings.FtpPar.ConnTimeout = 5000;
    ftp.Settings.FtpPar.ResponseTimeOut = 10000;
    ftp.Settings.FtpPar.WriteLog = true;
    ftp.Settings.TaskLogName = QStringLiteral("C:\\logs\\ftp.log");
    const QString ftpTask = saveTask(QStringLiteral("ftp.buj"), ftp);

    EXPECT_EQ(orvane({QStringLiteral("/force"), localTask}), 0) << output.toStdString();
    EXPECT_EQ(orvane({QStringLiteral("/force"), ftpTask}), 0) << output.toStdString();
    EXPECT_EQ(orvane({QStringLiteral("/force"), zipTask}), 0) << output.toStdString();
    EXPECT_TRUE(QFile::exists(drives.host(QStringLiteral("E:\\zips\\secrets.zip"))));
    ASSERT_TRUE(QFile::exists(drives.host(QStringLiteral("E:\\backup\\a.txt.gze"))));
    {
        QDirIterator uploaded(server.path(), {QStringLiteral("b.txt*")}, QDir::Files, QDirIterator::Subdirectories);
        EXPECT_TRUE(uploaded.hasNext()) << "nothing reached the FTP server";
    }

    // a restore with the password in its task file
    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = QStringLiteral("E:\\backup");
    r.DestDir = QStringLiteral("C:\\restored");
    r.Password = QStringLiteral("crypt-secret-4");
    r.LogMode = 3;
    r.LogName = QStringLiteral("C:\\logs\\restore.log");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
    EXPECT_EQ(orvane({QStringLiteral("/restore"), QStringLiteral("C:\\Tasks\\r.rsj")}), 0) << output.toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\restored\\sub\\b.txt")), QByteArray("beta"));

    const QStringList found = filesWithSecrets({drives.root(QLatin1Char('C')), drives.root(QLatin1Char('E')), dir.path()});
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
    for (const char *secret : kSecrets)
        EXPECT_FALSE(output.contains(secret)) << secret << " in the program's output";
    // the logs were written (the search above looked at real files)
    EXPECT_FALSE(drives.read(QStringLiteral("C:\\logs\\ftp.log")).isEmpty());
    EXPECT_FALSE(drives.read(QStringLiteral("C:\\logs\\restore.log")).isEmpty());
}

// Verification rules over both kinds of backup location, a local folder and a directory of a real
// FTP server (pyftpdlib): the same task compares the same files with the same references in both.
#include "FtpToolSupport.h"
#include "foundation/PasswordCipher.h"

#include "tools/VerifyTool.h"

using namespace tt;

namespace {

// Parameter: the backup lies on the FTP server (else in the local folder F:\bak).
class VerifySources : public FtpToolFixture, public ::testing::WithParamInterface<bool>
{
protected:
    TVerifySettings settings(const QString &reference = QStringLiteral("C:\\Data"))
    {
        TVerifySettings s;
        InitVerifySettings(s);
        s.LogMode = 3;
        s.DestDir = reference;
        s.Origin = false;
        s.Password = QStringLiteral("secret");
        if (GetParam()) {
            if (!started)
                startServer(false);
            started = true;
            s.FtpBackup = true;
            s.FtpParams = params(QStringLiteral("/bak"));
            s.Source = QStringLiteral("C:\\Last"); // the window keeps its last local location
        } else
            s.Source = QStringLiteral("F:\\bak");
        return s;
    }

    int run(const TVerifySettings &s, KeptLog &log)
    {
        const QString task = QStringLiteral("C:\\Tasks\\v.vfj");
        EXPECT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), task, s));
        return RunVerifyTaskFile(ToolRequest(task), options(&log)).ExitCode;
    }

    bool started = false;

    // Three source files and their plain copies in F:\bak.
    void makeBackup()
    {
        write(QStringLiteral("C:\\Data\\a.txt"), QByteArray("alpha\n").repeated(500));
        write(QStringLiteral("C:\\Data\\sub\\b.bin"), QByteArray(7000, '\x05'));
        write(QStringLiteral("C:\\Data\\sub\\c.txt"), "c");
        for (const char *f : {"a.txt", "sub\\b.bin", "sub\\c.txt"})
            backup(Form::Plain, QStringLiteral("C:\\Data\\") + QLatin1String(f),
                   QStringLiteral("\\bak\\") + QLatin1String(f));
    }
};

} // namespace

// Security copies (by name and in their folders) are no files of the backup: neither kind of
// location compares them (the FTP verification took them for files without a reference).
TEST_P(VerifySources, SecurityCopiesAndFoldersAreLeftOut)
{
    makeBackup();
    write(QStringLiteral("F:\\bak\\a.bak.txt"), "an old version");
    write(QStringLiteral("F:\\bak\\sub\\c.sync.txt"), "removed by synchronisation");
    write(QStringLiteral("F:\\bak\\~bak\\x.txt"), "in a security folder");
    TVerifySettings s = settings();
    s.BakSec.DirPrefix = QStringLiteral("~bak");
    KeptLog log;
    EXPECT_EQ(run(s, log), 0) << joined(log).toStdString();
    EXPECT_TRUE(hasLine(log.kept, QStringLiteral("(3 files verified)"))) << joined(log).toStdString();
}

// The rules of names and references: an encrypted copy compared as it is stored when the task
// says not to decrypt, a file that only looks packed compared with a reference of its own name,
// and a reference folder that is not there, which fails the start.
TEST_P(VerifySources, StoredNamesAndReferences)
{
    write(QStringLiteral("C:\\Data\\x.txt"), "x");
    backup(Form::Enc, QStringLiteral("C:\\Data\\x.txt"), QStringLiteral("\\bak\\x.txt"));
    drives.write(QStringLiteral("C:\\Data\\x.txt.enc"), drives.read(QStringLiteral("F:\\bak\\x.txt.enc")));
    // a gzip file of the user's own: its header names another file
    write(QStringLiteral("C:\\Other\\inner.txt"), QByteArray("inner\n").repeated(100));
    backup(Form::Gz, QStringLiteral("C:\\Other\\inner.txt"), QStringLiteral("\\bak\\own.txt"));
    drives.write(QStringLiteral("C:\\Data\\own.txt.gz"), drives.read(QStringLiteral("F:\\bak\\own.txt.gz")));
    QFile::remove(host(QStringLiteral("C:\\Data\\x.txt")));
    {
        TVerifySettings s = settings();
        s.NoDecrypt = true;
        KeptLog log;
        EXPECT_EQ(run(s, log), 0) << joined(log).toStdString();
        EXPECT_TRUE(hasLine(log.kept, QStringLiteral("(2 files verified)"))) << joined(log).toStdString();
    }
    {
        KeptLog log;
        EXPECT_EQ(run(settings(QStringLiteral("C:\\NoRef")), log), 3) << joined(log).toStdString();
        EXPECT_TRUE(hasLine(log.kept, QStringLiteral("\"C:\\NoRef\" (D)"))) << joined(log).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(LocalAndFtp, VerifySources, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Ftp" : "Local"; });

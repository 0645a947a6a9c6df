// The restore, verify and clean-up tools on backups in a directory of a real FTP server
// (pyftpdlib), plain and with TLS: restored files are byte-identical, verification finds a
// changed source, clean-up deletes old files and emptied folders, and the safe forms hold: a
// reconnection keeps the certificate check, a folder that cannot be entered loses or gives
// nothing, and remote names never lead out of the destination.
#include "FtpToolSupport.h"
#include "foundation/PasswordCipher.h"

#include "tools/CleanupTool.h"
#include "tools/RestoreTool.h"
#include "tools/VerifyTool.h"

using namespace tt;

namespace {

constexpr qint64 kOld = 1400000000;  // 2014
constexpr qint64 kNew = 1700000000;  // 2023

class FtpTools : public FtpToolFixture, public ::testing::WithParamInterface<bool>
{
protected:
    // A source tree on C: and its backup in the drive folder "DrvC" of the server's "/bak", one
    // file in each stored form, plus the files the tools pass over.
    void makeBackup()
    {
        write(QStringLiteral("C:\\Data\\plain.txt"), QByteArray("plain text\n").repeated(300), kNew);
        write(QStringLiteral("C:\\Data\\packed.txt"), QByteArray("gzip me ").repeated(5000), kNew);
        write(QStringLiteral("C:\\Data\\sub\\secret.bin"), QByteArray(70000, '\x5a'), kNew);
        write(QStringLiteral("C:\\Data\\sub\\both.txt"), QByteArray("both\n").repeated(999), kNew);
        write(QStringLiteral("C:\\Data\\sub\\zipped.txt"), QByteArray("zip copy\n").repeated(777), kNew);
        backup(Form::Plain, QStringLiteral("C:\\Data\\plain.txt"), QStringLiteral("\\bak\\DrvC\\Data\\plain.txt"));
        backup(Form::Gz, QStringLiteral("C:\\Data\\packed.txt"), QStringLiteral("\\bak\\DrvC\\Data\\packed.txt"));
        backup(Form::Enc, QStringLiteral("C:\\Data\\sub\\secret.bin"), QStringLiteral("\\bak\\DrvC\\Data\\sub\\secret.bin"));
        backup(Form::Gze, QStringLiteral("C:\\Data\\sub\\both.txt"), QStringLiteral("\\bak\\DrvC\\Data\\sub\\both.txt"));
        backup(Form::Zip, QStringLiteral("C:\\Data\\sub\\zipped.txt"), QStringLiteral("\\bak\\DrvC\\Data\\sub\\zipped.txt"));
        drives.write(QStringLiteral("F:\\bak\\DrvC\\Data\\$TimeStamp.orvu"), QByteArray(8, '\0'));
        drives.write(QStringLiteral("F:\\bak\\DrvC\\Data\\sub\\gone.orvlink"),
                     QByteArray("\xEF\xBB\xBF# Junction\r\nC:\\Nowhere\r\n2\r\n"));
    }
};

} // namespace

TEST_P(FtpTools, RestoreGivesTheSourceBackByteForByte)
{
    startServer(GetParam());
    makeBackup();
    TRestoreSettings s;
    InitRestoreSettings(s);
    s.LogMode = 3;
    s.FtpBackup = true;
    s.FtpParams = params(QStringLiteral("/bak/DrvC/Data"));
    s.Source = QStringLiteral("C:\\Last"); // the window keeps its last local location
    s.DestDir = QStringLiteral("C:\\Out");
    s.Overwrite = 0;
    s.UnCompress = 3;
    s.Password = QStringLiteral("secret");
    const QString task = QStringLiteral("C:\\Tasks\\r.rsj");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task, s));
    KeptLog log;
    const TToolRunResult r = RunRestoreTaskFile(ToolRequest(task), options(&log));
    EXPECT_EQ(r.ExitCode, 0) << joined(log).toStdString();
    QMap<QString, QByteArray> want = treeOf(host(QStringLiteral("C:\\Data")));
    QMap<QString, QByteArray> got = treeOf(host(QStringLiteral("C:\\Out")));
    // the backup's time-stamp file is no file of the source: it is never restored
    EXPECT_FALSE(got.contains(QStringLiteral("$TimeStamp.orvu")));
    EXPECT_EQ(got, want);
    // the time of the source comes back (from the copy's header or from the listing)
    EXPECT_EQ(mtime(host(QStringLiteral("C:\\Out\\packed.txt"))), kNew);
    EXPECT_EQ(mtime(host(QStringLiteral("C:\\Out\\sub\\secret.bin"))), kNew);
    if (GetParam()) {
        EXPECT_TRUE(hasLine(log.kept, QStringLiteral("Using secure connection (TLS)")));
    }
}

// The progress window's file bar during the download: each file announces itself, its bar rises
// to 100 and never goes back or beyond; a large file shows its way there.
TEST_P(FtpTools, DownloadsReportTheirProgressFileByFile)
{
    startServer(GetParam());
    write(QStringLiteral("C:\\Data\\big.bin"), QByteArray(3 * 1024 * 1024, 'b'), kNew);
    write(QStringLiteral("C:\\Data\\small.txt"), QByteArray("small"), kNew);
    backup(Form::Plain, QStringLiteral("C:\\Data\\big.bin"), QStringLiteral("\\bak\\DrvC\\Data\\big.bin"));
    backup(Form::Gz, QStringLiteral("C:\\Data\\small.txt"), QStringLiteral("\\bak\\DrvC\\Data\\small.txt"));
    struct ProgressUi : FakeUi
    {
        QList<QList<int>> files; // the percents of each file
        void StartFileProgress(TFileAction) override { files.append(QList<int>{}); }
        void SetFileProgress(int Percent) override
        {
            if (files.isEmpty())
                files.append(QList<int>{}); // a report before any announcement
            files.last().append(Percent);
        }
    } ui;
    TRestoreSettings s;
    InitRestoreSettings(s);
    s.FtpBackup = true;
    s.FtpParams = params(QStringLiteral("/bak/DrvC/Data"));
    s.DestDir = QStringLiteral("C:\\Out");
    s.UnCompress = 3;
    const QString task = QStringLiteral("C:\\Tasks\\p.rsj");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task, s));
    KeptLog log;
    const TToolRunResult r = RunRestoreTaskFile(ToolRequest(task), options(&log, &ui));
    EXPECT_EQ(r.ExitCode, 0) << joined(log).toStdString();
    QString seen;
    for (const QList<int> &f : ui.files) {
        seen += u'[';
        for (int p : f)
            seen += QString::number(p) + u' ';
        seen += u']';
    }
    SCOPED_TRACE(seen.toStdString());
    // each file announces itself (a packed one once more for its unpacking)
    ASSERT_GE(ui.files.size(), 2);
    int longest = 0;
    for (const QList<int> &f : ui.files) {
        ASSERT_FALSE(f.isEmpty());
        EXPECT_EQ(f.last(), 100);
        for (int i = 0; i < f.size(); ++i) {
            EXPECT_GE(f[i], 0);
            EXPECT_LE(f[i], 100);
            if (i > 0) {
                EXPECT_GE(f[i], f[i - 1]);
            }
        }
        longest = qMax(longest, int(f.size()));
    }
    EXPECT_GT(longest, 2); // the large file was shown on its way, not only at its end
}

TEST_P(FtpTools, VerifyPassesThenFindsAChange)
{
    startServer(GetParam());
    makeBackup();
    TVerifySettings s;
    InitVerifySettings(s);
    s.LogMode = 3;
    s.FtpBackup = true;
    s.FtpParams = params(QStringLiteral("/bak"));
    s.Origin = true; // the drive folder "DrvC" names the drive to compare with
    s.DriveId = QStringLiteral("Drv?");
    s.Password = QStringLiteral("secret");
    const QString task = QStringLiteral("C:\\Tasks\\v.vfj");
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), task, s));
    {
        KeptLog log;
        EXPECT_EQ(RunVerifyTaskFile(ToolRequest(task), options(&log)).ExitCode, 0) << joined(log).toStdString();
        EXPECT_TRUE(hasLine(log.kept, QStringLiteral("5 files verified"))) << joined(log).toStdString();
    }
    drives.write(QStringLiteral("C:\\Data\\sub\\both.txt"), QByteArray("both\n").repeated(998) + "b0th\n");
    {
        KeptLog log;
        EXPECT_EQ(RunVerifyTaskFile(ToolRequest(task), options(&log)).ExitCode, 4);
        EXPECT_TRUE(hasLine(log.Errors(), QStringLiteral("both.txt"))) << joined(log).toStdString();
    }
}

TEST_P(FtpTools, CleanupDeletesOldFilesAndEmptiedFolders)
{
    startServer(GetParam());
    drives.write(QStringLiteral("F:\\bak\\keep.txt"), "new");
    drives.write(QStringLiteral("F:\\bak\\old.txt"), "old");
    drives.write(QStringLiteral("F:\\bak\\a\\old.gz"), "old");
    drives.write(QStringLiteral("F:\\bak\\a\\b\\old.enc"), "old");
    drives.write(QStringLiteral("F:\\bak\\c\\new.txt"), "new");
    for (const char *p : {"F:\\bak\\old.txt", "F:\\bak\\a\\old.gz", "F:\\bak\\a\\b\\old.enc"})
        setMTime(host(QString::fromLatin1(p)), kOld);
    TCleanupSettings s;
    InitCleanupSettings(s);
    s.LogMode = 3;
    s.FtpBackup = true;
    s.FtpParams = params(QStringLiteral("/bak"));
    s.Subject = 0;
    s.AgeMode = 4; // older than 1 year
    s.TimeCount = 1;
    const QString task = QStringLiteral("C:\\Tasks\\c.cuj");
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), task, s));
    KeptLog log;
    EXPECT_EQ(RunCleanupTaskFile(ToolRequest(task), options(&log)).ExitCode, 0) << joined(log).toStdString();
    EXPECT_TRUE(QFile::exists(host(QStringLiteral("F:\\bak\\keep.txt"))));
    EXPECT_TRUE(QFile::exists(host(QStringLiteral("F:\\bak\\c\\new.txt"))));
    EXPECT_FALSE(QFile::exists(host(QStringLiteral("F:\\bak\\old.txt"))));
    EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("F:\\bak\\a")))) << "emptied folders go";
    EXPECT_TRUE(hasLine(log.kept, QStringLiteral("3 files deleted"))) << joined(log).toStdString();
}

TEST_P(FtpTools, CleanupDeletesOldRootDirectoriesWithTheirFiles)
{
    startServer(GetParam());
    drives.write(QStringLiteral("F:\\bak\\2014\\a.txt"), "a");
    drives.write(QStringLiteral("F:\\bak\\2014\\sub\\b.txt"), "b");
    drives.write(QStringLiteral("F:\\bak\\2023\\c.txt"), "c");
    drives.write(QStringLiteral("F:\\bak\\old.txt"), "a file, no root directory");
    for (const char *p : {"F:\\bak\\old.txt", "F:\\bak\\2014\\sub", "F:\\bak\\2014"})
        setMTime(host(QString::fromLatin1(p)), kOld);
    TCleanupSettings s;
    InitCleanupSettings(s);
    s.LogMode = 3;
    s.FtpBackup = true;
    s.FtpParams = params(QStringLiteral("/bak"));
    s.Subject = 1;
    s.AgeMode = 4;
    s.TimeCount = 1;
    const QString task = QStringLiteral("C:\\Tasks\\c.cuj");
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), task, s));
    KeptLog log;
    EXPECT_EQ(RunCleanupTaskFile(ToolRequest(task), options(&log)).ExitCode, 0) << joined(log).toStdString();
    EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("F:\\bak\\2014"))));
    EXPECT_TRUE(QFile::exists(host(QStringLiteral("F:\\bak\\2023\\c.txt"))));
    EXPECT_TRUE(QFile::exists(host(QStringLiteral("F:\\bak\\old.txt"))));
    // the files the tree deletion removed are counted
    EXPECT_TRUE(hasLine(log.kept, QStringLiteral("1 directory deleted - 2 files deleted"))) << joined(log).toStdString();
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, FtpTools, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Tls" : "Plain"; });

// A server that demands a client certificate: the restore and the verify carry their data
// connections with the program's client certificate (the control connection alone would not
// show it), both stored forms come back byte for byte and compare equal.
namespace {
class FtpClientCertificate : public FtpToolFixture
{
};
} // namespace

TEST_F(FtpClientCertificate, CarriesRestoreAndVerify)
{
    startServer(true, {QStringLiteral("--client-ca"), tls.clientCert});
    write(QStringLiteral("C:\\Data\\plain.txt"), QByteArray("plain text\n").repeated(300), kNew);
    write(QStringLiteral("C:\\Data\\sub\\secret.bin"), QByteArray(70000, '\x5a'), kNew);
    backup(Form::Plain, QStringLiteral("C:\\Data\\plain.txt"), QStringLiteral("\\bak\\DrvC\\Data\\plain.txt"));
    backup(Form::Enc, QStringLiteral("C:\\Data\\sub\\secret.bin"), QStringLiteral("\\bak\\DrvC\\Data\\sub\\secret.bin"));

    TRestoreSettings r;
    InitRestoreSettings(r);
    r.LogMode = 3;
    r.FtpBackup = true;
    r.FtpParams = params(QStringLiteral("/bak/DrvC/Data"));
    r.DestDir = QStringLiteral("C:\\Out");
    r.Overwrite = 0;
    r.UnCompress = 3;
    r.Password = QStringLiteral("secret");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), r));
    {
        KeptLog log;
        EXPECT_EQ(RunRestoreTaskFile(ToolRequest(QStringLiteral("C:\\Tasks\\r.rsj")), options(&log)).ExitCode, 0)
            << joined(log).toStdString();
    }
    EXPECT_EQ(treeOf(host(QStringLiteral("C:\\Out"))), treeOf(host(QStringLiteral("C:\\Data"))));

    TVerifySettings v;
    InitVerifySettings(v);
    v.LogMode = 3;
    v.FtpBackup = true;
    v.FtpParams = params(QStringLiteral("/bak"));
    v.Origin = true;
    v.DriveId = QStringLiteral("Drv?");
    v.Password = QStringLiteral("secret");
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
    KeptLog log;
    EXPECT_EQ(RunVerifyTaskFile(ToolRequest(QStringLiteral("C:\\Tasks\\v.vfj")), options(&log)).ExitCode, 0)
        << joined(log).toStdString();
    EXPECT_TRUE(hasLine(log.kept, QStringLiteral("2 files verified"))) << joined(log).toStdString();
}

// ---- Safe forms ---------------------------------------------------------------------------------

namespace {

// A window that runs a step of the test while the list waits for confirmation: the scan's
// connection is closed then, and the run connects again afterwards.
class ConfirmHookUi : public FakeUi
{
public:
    std::function<void(TFileTransferList &)> onConfirm;
    bool ConfirmFiles(const TConfirmRequest &r, TFileTransferList &list) override
    {
        if (onConfirm)
            onConfirm(list);
        return FakeUi::ConfirmFiles(r, list);
    }
};

class FtpSafeForms : public FtpToolFixture
{
};

} // namespace

TEST_F(FtpSafeForms, ReconnectionRefusesAServerWithAnotherCertificate)
{
    startServer(true);
    drives.write(QStringLiteral("F:\\bak\\old.txt"), "old");
    setMTime(host(QStringLiteral("F:\\bak\\old.txt")), kOld);
    // a second server with a certificate of its own, serving the same files
    orvtest::TempDir otherCerts;
    orvtest::TlsFiles other;
    ASSERT_TRUE(orvtest::MakeTlsFiles(otherCerts.path(), other));
    orvtest::FtpPeer impostor;
    ASSERT_TRUE(impostor.Start(orvtest::FtpPeer::Mode::Required, drives.root(u'F'), &other)) << impostor.Errors().toStdString();

    TCleanupTool tool;
    tool.Settings.FtpBackup = true;
    tool.Settings.LogMode = 3;
    tool.Settings.FtpParams = params();
    tool.Settings.AgeMode = 4;
    tool.Settings.TimeCount = 1;
    const QString task = QStringLiteral("C:\\Tasks\\c.cuj");
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), task, tool.Settings));
    ConfirmHookUi ui;
    // between the scan and the deletion the address leads to the other server
    ui.onConfirm = [&](TFileTransferList &) { tool.Ftp->Port = impostor.Port(); };
    KeptLog log;
    EXPECT_EQ(tool.RunTaskFile(ToolRequest(task, TInteraction::Prompt), options(&log, &ui)).ExitCode, 3) << joined(log).toStdString();
    EXPECT_EQ(ui.confirmCalls, 1);
    EXPECT_TRUE(QFile::exists(host(QStringLiteral("F:\\bak\\old.txt"))));
    EXPECT_TRUE(hasLine(log.kept, QStringLiteral("Connection to FTP server failed")));
}

TEST_F(FtpSafeForms, CleanupDeletesNothingInAFolderItCannotEnter)
{
    startServer(false);
    drives.write(QStringLiteral("F:\\bak\\same.txt"), "newer, not selected");
    drives.write(QStringLiteral("F:\\bak\\sub\\same.txt"), "old, selected");
    setMTime(host(QStringLiteral("F:\\bak\\sub\\same.txt")), kOld);
    TCleanupTool tool;
    tool.Settings.FtpBackup = true;
    tool.Settings.LogMode = 3;
    tool.Settings.FtpParams = params();
    tool.Settings.AgeMode = 4;
    tool.Settings.TimeCount = 1;
    const QString task = QStringLiteral("C:\\Tasks\\c.cuj");
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), task, tool.Settings));
    ConfirmHookUi ui;
    ui.onConfirm = [&](TFileTransferList &) {
        ASSERT_TRUE(QDir().rename(host(QStringLiteral("F:\\bak\\sub")), host(QStringLiteral("F:\\bak\\moved"))));
    };
    KeptLog log;
    EXPECT_EQ(tool.RunTaskFile(ToolRequest(task, TInteraction::Prompt), options(&log, &ui)).ExitCode, 4) << joined(log).toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("F:\\bak\\same.txt")), QByteArray("newer, not selected"));
    EXPECT_TRUE(QFile::exists(host(QStringLiteral("F:\\bak\\moved\\same.txt"))));
    EXPECT_TRUE(hasLine(log.Errors(), QStringLiteral("Error deleting file")));
}

TEST_F(FtpSafeForms, RestoreReadsNothingFromAFolderItCannotEnter)
{
    startServer(false);
    drives.write(QStringLiteral("F:\\bak\\a.txt"), "top");
    drives.write(QStringLiteral("F:\\bak\\sub\\a.txt"), "sub");
    TRestoreTool tool;
    tool.Settings.FtpBackup = true;
    tool.Settings.LogMode = 3;
    tool.Settings.FtpParams = params();
    tool.Settings.Source = QStringLiteral("C:\\Last");
    tool.Settings.DestDir = QStringLiteral("C:\\Out");
    const QString task = QStringLiteral("C:\\Tasks\\r.rsj");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task, tool.Settings));
    ConfirmHookUi ui;
    ui.onConfirm = [&](TFileTransferList &list) {
        // the user deselects the top folder's entry; its files stay selected
        list.SetSelected(1, false);
        ASSERT_TRUE(QDir().rename(host(QStringLiteral("F:\\bak\\sub")), host(QStringLiteral("F:\\bak\\moved"))));
    };
    KeptLog log;
    EXPECT_EQ(tool.RunTaskFile(ToolRequest(task, TInteraction::Prompt), options(&log, &ui)).ExitCode, 4) << joined(log).toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\a.txt")), QByteArray("top"));
    EXPECT_FALSE(QFile::exists(host(QStringLiteral("C:\\Out\\sub\\a.txt")))) << "never the top folder's a.txt";
}

TEST_F(FtpSafeForms, RemoteNamesNeverLeaveTheDestination)
{
    startServer(false);
    // names a server may list: with a Windows separator or a parent part
    drives.write(QStringLiteral("F:\\bak\\good.txt"), "good");
    QDir().mkpath(host(QStringLiteral("F:\\bak")) + QStringLiteral("/..\\up"));
    writeHostFile(host(QStringLiteral("F:\\bak")) + QStringLiteral("/..\\up/x.txt"), "x");
    writeHostFile(host(QStringLiteral("F:\\bak")) + QStringLiteral("/..\\..\\evil.txt"), "evil");
    TRestoreSettings s;
    InitRestoreSettings(s);
    s.LogMode = 3;
    s.FtpBackup = true;
    s.FtpParams = params();
    s.Source = QStringLiteral("C:\\Last"); // the window keeps its last local location
    s.DestDir = QStringLiteral("C:\\Deep\\Out");
    s.Overwrite = 0;
    const QString task = QStringLiteral("C:\\Tasks\\r.rsj");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task, s));
    KeptLog log;
    EXPECT_EQ(RunRestoreTaskFile(ToolRequest(task), options(&log)).ExitCode, 4) << joined(log).toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Deep\\Out\\good.txt")), QByteArray("good"));
    const QMap<QString, QByteArray> all = treeOf(drives.root(u'C'));
    for (auto it = all.begin(); it != all.end(); ++it)
        EXPECT_FALSE(it.value() == "evil" || it.value() == "x") << it.key().toStdString();
    EXPECT_TRUE(hasLine(log.Errors(), QStringLiteral("Invalid file name"))) << joined(log).toStdString();
}

TEST_F(FtpSafeForms, RestoreWritesThroughNoLinkAndGivesOneTargetOneFile)
{
    startServer(false);
    write(QStringLiteral("C:\\Other\\f.txt"), "mine");
    write(QStringLiteral("C:\\Data\\a.txt"), "packed");
    struct Case
    {
        const char *name;
        bool linkInBackup; // else a link already in the destination
    };
    for (const Case c : {Case{"link restored by the same run", true}, Case{"link present in the destination", false}}) {
        SCOPED_TRACE(c.name);
        QDir(host(QStringLiteral("F:\\bak"))).removeRecursively();
        QDir(host(QStringLiteral("C:\\Out"))).removeRecursively();
        drives.write(QStringLiteral("F:\\bak\\Data\\sub\\f.txt"), "from the backup");
        drives.write(QStringLiteral("F:\\bak\\Data\\a.txt"), "plain");
        backup(Form::Gz, QStringLiteral("C:\\Data\\a.txt"), QStringLiteral("\\bak\\Data\\a.txt"));
        if (c.linkInBackup)
            drives.write(QStringLiteral("F:\\bak\\Data\\sub.orvlink"), "# Junction\r\nC:\\Other\r\n2\r\n");
        else {
            makeDir(QStringLiteral("C:\\Out"));
            ASSERT_TRUE(QFile::link(host(QStringLiteral("C:\\Other")), host(QStringLiteral("C:\\Out\\sub"))));
        }
        TRestoreSettings s;
        InitRestoreSettings(s);
        s.LogMode = 3;
        s.FtpBackup = true;
        s.FtpParams = params(QStringLiteral("/bak/Data"));
        s.Source = QStringLiteral("C:\\Last"); // the window keeps its last local location
        s.DestDir = QStringLiteral("C:\\Out");
        s.Overwrite = 0;
        s.UnCompress = 3;
        s.AllowJunctions = true;
        const QString task = QStringLiteral("C:\\Tasks\\r.rsj");
        ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task, s));
        KeptLog log;
        EXPECT_EQ(RunRestoreTaskFile(ToolRequest(task), options(&log)).ExitCode, 4) << joined(log).toStdString();
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Other\\f.txt")), QByteArray("mine"));
        EXPECT_EQ(QDir(host(QStringLiteral("C:\\Other"))).entryList(QDir::Files), QStringList{QStringLiteral("f.txt")});
        // "a.txt" and "a.txt.gz" both restore to a.txt: one of them does, the other is an error
        const QByteArray a = drives.read(QStringLiteral("C:\\Out\\a.txt"));
        EXPECT_TRUE(a == "plain" || a == "packed") << a.toStdString();
        EXPECT_TRUE(hasLine(log.Errors(), QStringLiteral("a.txt"))) << joined(log).toStdString();
    }
}

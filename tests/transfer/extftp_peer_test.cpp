// The FTP client against a real server (pyftpdlib): plain, explicit and implicit TLS.
#include "transfer/ExtFtp.h"

#include "support/FtpPeer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

using orvtest::FtpPeer;

namespace {

// The same seed gives the same bytes, so a test can build its expected data without storing it.
// Whole groups of four come from the generator; a tail of one to three bytes takes the low byte of
// its index. With n = 10 the generator fills 0 to 7, and bytes 8 and 9 get the values 8 and 9.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (qsizetype i = 0; i + 4 <= n; i += 4) {
        const quint32 v = g.generate();
        memcpy(b.data() + i, &v, 4);
    }
    for (qsizetype i = n - n % 4; i < n; ++i)
        b[i] = char(i);
    return b;
}

// Certificates shared by all tests of this program (made once).
const orvtest::TlsFiles &tlsFiles()
{
    // Function statics live until the program ends, so the certificate files outlast every session
    // that uses them. The directory is built first and therefore destroyed last.
    static orvtest::TempDir dir;
    static orvtest::TlsFiles files;
    static bool made = false;
    // The flag is set only by a successful run, so a failure is reported in the calling test and
    // tried again on the next call. The reference is returned either way.
    if (!made) {
        QString error;
        made = orvtest::MakeTlsFiles(dir.path(), files, &error);
        EXPECT_TRUE(made) << error.toStdString();
    }
    return files;
}

// One server and one client set up to match, each session with its own directories. Tests adjust
// params and call apply() before connecting, then judge the result by the client's answers, the
// files under root() and the log.
class FtpSession
{
public:
    FtpSession(FtpPeer::Mode mode, const QStringList &serverArgs = {}, bool startServer = true)
    {
        // The served directory has to exist before the server starts on it.
        QDir().mkpath(root());
        if (startServer)
            started = peer.Start(mode, root(), mode == FtpPeer::Mode::Plain ? nullptr : &tlsFiles(), serverArgs);
        // Needed for a plain server too: the client gets certificate files in every mode, and the
        // tests expect CanUseTls() to hold even where the server is used without TLS.
        const orvtest::TlsFiles &t = tlsFiles();
        ftp = std::make_unique<TExtFtp>(nullptr, t.dir, QStringLiteral("root.pem"), QStringLiteral("client.crt"),
                                        QStringLiteral("client.key"), t.clientKeyPass);
        ftp->SetTempDir(tmp.path());
        ftp->SetLogname(tmp.file(QStringLiteral("OrvFtp.log")));
        params.Host = QStringLiteral("127.0.0.1");
        // Read after Start(), since the port, user and password belong to the running peer.
        params.Port = peer.Port();
        params.Username = peer.User();
        // Plain gives 0 and Implicit 3; both Explicit and Required fall through to 2, where the
        // client insists on TLS. Mode 1, TLS only when offered, is not set here; a test that wants
        // it changes params.
        params.SecureMode = mode == FtpPeer::Mode::Plain ? 0 : mode == FtpPeer::Mode::Implicit ? 3 : 2;
        params.ConnTimeout = 5000;
        params.ResponseTimeOut = 10000;
        // Many checks read the protocol log, so without it they would look for their text in
        // nothing.
        params.WriteLog = true;
        params.UseOpts = true;
        ftp->SetParams(params);
        ftp->Password = QString::fromLatin1(peer.Password());
    }
    QString root() const { return base.file(QStringLiteral("root")); }
    QString serverFile(const QString &rel) const { return root() + QLatin1Char('/') + rel; }
    QByteArray log() const { return orvtest::readFile(ftp->Logname()); }
    // A change to params reaches the client only through this call.
    void apply() { ftp->SetParams(params); }

    // Members are destroyed in reverse order: the client goes first, then the server, and the
    // directories both work in go last. Keep the directories declared ahead of the other two.
    orvtest::TempDir base, tmp;
    FtpPeer peer;
    bool started = false;
    TFtpParams params;
    std::unique_ptr<TExtFtp> ftp;
};

class ExtFtpModes : public ::testing::TestWithParam<FtpPeer::Mode>
{
};

} // namespace

// One session runs through all the steps, and later ones count on what earlier ones left behind:
// "new" and small.txt remain on purpose for the tree checks further down.
TEST_P(ExtFtpModes, ConnectListTransferRenameDeleteTimes)
{
    FtpSession s(GetParam());
    ASSERT_TRUE(s.started) << s.peer.Errors().toStdString();
    TExtFtp &ftp = *s.ftp;
    ASSERT_TRUE(ftp.CanUseTls());
    ASSERT_TRUE(ftp.DoConnect(1, true)) << ftp.IndyError().toStdString();
    EXPECT_EQ(ftp.RemoteDir(), QStringLiteral("/"));
    EXPECT_EQ(ftp.ServerName().startsWith(QLatin1String("ftps://")), GetParam() != FtpPeer::Mode::Plain);
    if (GetParam() != FtpPeer::Mode::Plain) {
        EXPECT_EQ(ftp.Fingerprint(), tlsFiles().serverMd5);
        EXPECT_EQ(ftp.CertInfo().Fingerprint, tlsFiles().serverMd5);
        EXPECT_TRUE(ftp.CertInfo().Issuer.contains(QLatin1String("127.0.0.1")));
    }

    // Three levels that do not exist yet; the way back up returns to the start.
    ASSERT_TRUE(ftp.ForceDir(QStringLiteral("a/b c/d")));
    EXPECT_EQ(ftp.CurrentDir(), QStringLiteral("/a/b c/d"));
    EXPECT_TRUE(QFileInfo(s.serverFile(QStringLiteral("a/b c/d"))).isDir());
    ASSERT_TRUE(ftp.ForceDirUp());
    EXPECT_EQ(ftp.CurrentDir(), QStringLiteral("/"));
    EXPECT_TRUE(ftp.FtpDirExists(QStringLiteral("a")));
    // The result tells the two cases apart: 1 when the directory had to be created, 0 when it was
    // already there.
    EXPECT_EQ(ftp.ChangeToNewDir(QStringLiteral("new")), 1);
    EXPECT_EQ(ftp.CurrentDir(), QStringLiteral("/new"));
    EXPECT_TRUE(ftp.ChangeOneDirUp());
    EXPECT_EQ(ftp.ChangeToNewDir(QStringLiteral("new")), 0);

    // Upload, list, download and compare.
    const QByteArray data = randomBytes(1500000, 7);
    const QString local = s.tmp.write(QStringLiteral("up.bin"), data);
    ASSERT_TRUE(ftp.ChangeToDir(QStringLiteral("/a/b c/d")));
    ASSERT_EQ(ftp.CopyFile(local, QStringLiteral("file one.bin")), 0u) << ftp.IndyError().toStdString();
    EXPECT_EQ(orvtest::readFile(s.serverFile(QStringLiteral("a/b c/d/file one.bin"))), data);
    ASSERT_TRUE(ftp.FtpFileExists(QStringLiteral("file one.bin")));
    EXPECT_EQ(ftp.GetSize(QStringLiteral("file one.bin")), data.size());
    // The result is false for an equal size, so true stands for a difference; do not read it as
    // "the size is right".
    EXPECT_FALSE(ftp.CheckSize(QStringLiteral("file one.bin"), data.size()));
    QBuffer down;
    down.open(QIODevice::ReadWrite);
    ASSERT_EQ(ftp.Fill(QStringLiteral("file one.bin"), &down), 0u) << ftp.IndyError().toStdString();
    // data() returns the whole buffer wherever the position is, so the rewind needs a check of its
    // own.
    EXPECT_EQ(down.pos(), 0);
    EXPECT_EQ(down.data(), data);
    // STOR sends a store from its start even when it is positioned at its end.
    QBuffer small;
    small.setData("small contents");
    small.open(QIODevice::ReadOnly);
    small.seek(small.size());
    ASSERT_EQ(ftp.Flush(&small, QStringLiteral("small.txt"), false), 0u);
    EXPECT_EQ(orvtest::readFile(s.serverFile(QStringLiteral("a/b c/d/small.txt"))), QByteArray("small contents"));

    // Times: set in local time, read back from the listing and with MDTM.
    const TDateTime when = EncodeDateTime(2024, 7, 3, 14, 25, 36);
    // The last argument says whether the time is UTC. Here local time goes in with false;
    // small.txt below gets the converted time with true, and both files must end at the same
    // unixUtc.
    ASSERT_TRUE(ftp.SetTimeStamp(QStringLiteral("file one.bin"), when, false)) << ftp.IndyError().toStdString();
    const qint64 unixUtc = DateTimeToUnixTime(LocalToUtc(when));
    EXPECT_EQ(QFileInfo(s.serverFile(QStringLiteral("a/b c/d/file one.bin"))).lastModified().toSecsSinceEpoch(), unixUtc);
    // The listing may still hold the time from before the change, so it is marked invalid before
    // it is fetched again.
    ftp.SetValidDirectoryListing(false);
    ASSERT_TRUE(ftp.GetFileList());
    // TDateTime counts in days, so 1.0 / 86400 allows one second of difference.
    EXPECT_NEAR(ftp.GetTimeStamp(QStringLiteral("file one.bin"), false), when, 1.0 / 86400);
    EXPECT_NEAR(ftp.GetModTime(QStringLiteral("file one.bin"), true), LocalToUtc(when), 1.0 / 86400);
    // Within two seconds is "same", three seconds older is "older".
    EXPECT_EQ(ftp.CheckTimeStamp(QStringLiteral("file one.bin"), when + 2.0 / 86400, 2, false), 2);
    // The file is compared with the given time: 1 means the file is older, 2 the same within the
    // tolerance, 3 newer, and 0 that there is no such file. Here the given time lies three seconds
    // after the file's, one more than the tolerance of two, hence 1.
    EXPECT_EQ(ftp.CheckTimeStamp(QStringLiteral("file one.bin"), when + 3.0 / 86400, 2, false), 1);
    EXPECT_EQ(ftp.CheckTimeStamp(QStringLiteral("file one.bin"), when - 3.0 / 86400, 2, false), 3);
    EXPECT_EQ(ftp.CheckTimeStamp(QStringLiteral("missing"), when, 2, false), 0);
    ASSERT_TRUE(ftp.SetTimeStamp(QStringLiteral("small.txt"), LocalToUtc(when), true));
    EXPECT_EQ(QFileInfo(s.serverFile(QStringLiteral("a/b c/d/small.txt"))).lastModified().toSecsSinceEpoch(), unixUtc);

    // Rename and delete.
    ASSERT_TRUE(ftp.RenameFile(QStringLiteral("file one.bin"), QStringLiteral("renamed.bin"), true));
    EXPECT_TRUE(ftp.FtpFileExists(QStringLiteral("renamed.bin")));
    EXPECT_FALSE(ftp.FtpFileExists(QStringLiteral("file one.bin")));
    EXPECT_EQ(ftp.DeleteExistingFile(QStringLiteral("not-there")), 0);
    EXPECT_EQ(ftp.DeleteExistingFile(QStringLiteral("renamed.bin")), 1);
    EXPECT_FALSE(QFileInfo::exists(s.serverFile(QStringLiteral("a/b c/d/renamed.bin"))));

    // Trees.
    ASSERT_TRUE(ftp.ChangeToDir(QStringLiteral("/")));
    // Only small.txt is left, two levels down: the count descends into subdirectories and leaves
    // the directories themselves out.
    EXPECT_EQ(ftp.DirFiles(QStringLiteral("a")), 1);
    int dcount = 0;
    EXPECT_TRUE(ftp.DeleteEmptyDirs(QString(), false, dcount));
    EXPECT_EQ(dcount, 1); // "new"; "a/b c/d" still holds small.txt
    EXPECT_FALSE(QFileInfo::exists(s.serverFile(QStringLiteral("new"))));
    int fcount = 0;
    // The counter again holds files only: 1 for small.txt, although the three directories go as
    // well.
    EXPECT_TRUE(ftp.DeleteTree(QStringLiteral("a"), true, fcount));
    EXPECT_EQ(fcount, 1);
    EXPECT_FALSE(QFileInfo::exists(s.serverFile(QStringLiteral("a"))));
    // The way back up is needed before the delete, because "gone" is a name relative to its parent
    // directory.
    EXPECT_TRUE(ftp.ChangeToNewDir(QStringLiteral("gone")) == 1 && ftp.ChangeOneDirUp());
    EXPECT_TRUE(ftp.DeleteDir(QStringLiteral("gone")));
    EXPECT_FALSE(ftp.DeleteDir(QStringLiteral("gone")));

    // A refused CWD: false, the server's reply as error text, the current directory unchanged.
    EXPECT_FALSE(ftp.ChangeToDir(QStringLiteral("/no/such/dir")));
    EXPECT_EQ(ftp.CurrentDir(), QStringLiteral("/"));
    EXPECT_TRUE(ftp.IndyError().contains(QLatin1String("550")));

    const QByteArray log = s.log();
    EXPECT_FALSE(log.contains(s.peer.Password())) << "password in the FTP log";
    // Shows that the PASS command was logged with its argument masked; the missing password alone
    // would also fit a log without any login.
    EXPECT_TRUE(log.contains("PASS ***"));
    // Only explicit TLS upgrades a clear connection with AUTH, so only there can the order go
    // wrong: encryption has to stand before the user name is sent.
    if (GetParam() == FtpPeer::Mode::Explicit) {
        EXPECT_LT(log.indexOf("AUTH TLS"), log.indexOf("USER "));
        EXPECT_LT(log.indexOf("TLS established"), log.indexOf("USER "));
    }
    if (GetParam() != FtpPeer::Mode::Plain) {
        EXPECT_TRUE(log.contains("PROT P"));
        EXPECT_TRUE(log.contains("session resumed")) << "data connections do not resume the control session";
    }
    ftp.Disconnect();
}

// The generator gives each case a readable suffix. GoogleTest wants these names unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, ExtFtpModes, ::testing::Values(FtpPeer::Mode::Plain, FtpPeer::Mode::Explicit, FtpPeer::Mode::Implicit),
                         [](const auto &info) {
                             return std::string(info.param == FtpPeer::Mode::Plain      ? "Plain"
                                                : info.param == FtpPeer::Mode::Explicit ? "Explicit"
                                                                                  : "Implicit");
                         });

// Goes through the two ways of checking: CertVerify 2 compares with the stored fingerprint,
// CertVerify 1 asks the callback. Each refusal must come before the login.
TEST(ExtFtpPeer, ServerCertificateIsCheckedBeforeTheLogin)
{
    FtpSession s(FtpPeer::Mode::Required);
    ASSERT_TRUE(s.started) << s.peer.Errors().toStdString();
    // Stored fingerprint in upper case matches the presented one in lower case.
    s.params.CertVerify = 2;
    s.params.Fingerprint = tlsFiles().serverMd5.toUpper();
    s.apply();
    ASSERT_TRUE(s.ftp->DoConnect(1, true)) << s.ftp->IndyError().toStdString();
    s.ftp->Disconnect();

    // A fingerprint that does not match: refused before the user name and password go out,
    // and on a reconnection too.
    QFile::remove(s.ftp->Logname());
    s.params.Fingerprint = QStringLiteral("00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff");
    s.apply();
    EXPECT_FALSE(s.ftp->DoConnect(3, true));
    EXPECT_EQ(s.ftp->IndyError(), QStringLiteral("Reported error: Error verifying server certificate"));
    EXPECT_FALSE(s.ftp->ReConnect(QStringLiteral("/"), false, false));
    // The log was removed after the accepted login, whose USER line would otherwise be found here.
    QByteArray log = s.log();
    EXPECT_FALSE(log.contains("USER ")) << log.constData();
    EXPECT_FALSE(log.contains("PASS"));

    // Confirmation asked through the callback; none assigned: refused.
    QFile::remove(s.ftp->Logname());
    // The stored fingerprint that does not match stays in params, so the login accepted below
    // rests on the callback's answer alone.
    s.params.CertVerify = 1;
    s.apply();
    EXPECT_FALSE(s.ftp->DoConnect(1, true));
    EXPECT_TRUE(s.ftp->IndyError().contains(QLatin1String("Error verifying server certificate")));
    int asked = 0;
    s.ftp->SetOnConfirmCert([&](const TCerticateInfo &info) {
        ++asked;
        return info.Fingerprint == tlsFiles().serverMd5;
    });
    EXPECT_TRUE(s.ftp->DoConnect(1, true));
    EXPECT_EQ(asked, 1);
    // A reconnection checks the certificate against the accepted one without asking again.
    EXPECT_TRUE(s.ftp->ReConnect(QStringLiteral("/"), false, false));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(s.log().contains(s.peer.Password()));
}

TEST(ExtFtpPeer, RequiredTlsIsNeverSkipped)
{
    // The server does not offer TLS: the login is not attempted.
    FtpSession s(FtpPeer::Mode::Plain, {QStringLiteral("--no-auth")});
    ASSERT_TRUE(s.started);
    s.params.SecureMode = 2;
    s.apply();
    EXPECT_FALSE(s.ftp->DoConnect(1, false));
    EXPECT_FALSE(s.log().contains("USER "));
    EXPECT_FALSE(s.log().contains("PASS"));
    // TLS only when offered: the same server is used in clear.
    s.params.SecureMode = 1;
    s.apply();
    EXPECT_TRUE(s.ftp->DoConnect(1, false)) << s.ftp->IndyError().toStdString();
    // The prefix follows the configured mode, not the connection: this login ran in clear, and the
    // client below shows the prefix before it has connected at all.
    EXPECT_TRUE(s.ftp->ServerName().startsWith(QLatin1String("ftps://")));

    // Client certificate files missing: TLS without a client certificate, and required TLS
    // still makes no clear-text login with a server that offers none.
    TExtFtp plain(nullptr, s.tmp.path(), QStringLiteral("root.pem"), QStringLiteral("client.crt"), QStringLiteral("missing.key"), "x");
    EXPECT_TRUE(plain.CanUseTls());
    EXPECT_FALSE(plain.UsesClientCertificate());
    s.params.SecureMode = 2;
    plain.SetParams(s.params);
    // A log of its own: the session's log already holds the USER line of the clear login above.
    plain.SetLogname(s.tmp.file(QStringLiteral("plain.log")));
    plain.Password = QString::fromLatin1(s.peer.Password());
    EXPECT_TRUE(plain.ServerName().startsWith(QLatin1String("ftps://")));
    EXPECT_FALSE(plain.DoConnect(1, false));
    EXPECT_FALSE(orvtest::readFile(plain.Logname()).contains("USER "));
}

// Both transfers are larger than the 300000 bytes after which the server drops them, so neither
// can finish on its first connection. Comparing the full contents shows that the repair neither
// loses nor repeats a part.
TEST(ExtFtpPeer, DroppedConnectionsAreRepairedAndTheTransferCompletes)
{
    for (const auto mode : {FtpPeer::Mode::Plain, FtpPeer::Mode::Explicit}) {
        FtpSession s(mode, {QStringLiteral("--drop-upload-after"), QStringLiteral("300000"),
                            QStringLiteral("--drop-download-after"), QStringLiteral("300000")});
        ASSERT_TRUE(s.started);
        ASSERT_TRUE(s.ftp->DoConnect(1, true));
        ASSERT_TRUE(s.ftp->SetRemoteDir(QStringLiteral("in")));
        const QByteArray data = randomBytes(2000000, 11);
        QBuffer src;
        src.setData(data);
        src.open(QIODevice::ReadOnly);
        ASSERT_EQ(s.ftp->Flush(&src, QStringLiteral("big.bin"), false), 0u) << s.ftp->IndyError().toStdString();
        EXPECT_EQ(orvtest::readFile(s.serverFile(QStringLiteral("in/big.bin"))), data);
        // A new login starts in the server's initial directory, so the client has to go back to
        // "in" by itself.
        EXPECT_EQ(s.ftp->CurrentDir(), QStringLiteral("/in"));
        QByteArray log = s.log();
        EXPECT_TRUE(log.contains("Trying to reconnect - ")) << log.constData();

        // Removes the upload's reconnect line, so that the check at the end can only be met by the
        // download.
        QFile::remove(s.ftp->Logname());
        QFile dest(s.tmp.file(QStringLiteral("down.bin")));
        ASSERT_TRUE(dest.open(QIODevice::ReadWrite | QIODevice::Truncate));
        // The download starts at position 10, behind these bytes. A repeated attempt must go back
        // no further than that, or the header would be lost.
        dest.write("old header");
        ASSERT_EQ(s.ftp->Fill(QStringLiteral("big.bin"), &dest), 0u) << s.ftp->IndyError().toStdString();
        dest.close();
        EXPECT_EQ(orvtest::readFile(dest.fileName()), QByteArray("old header") + data);
        EXPECT_TRUE(s.log().contains("Trying to reconnect - "));
    }
}

TEST(ExtFtpPeer, AbortEndsTheTransfer)
{
    FtpSession s(FtpPeer::Mode::Explicit);
    ASSERT_TRUE(s.started);
    ASSERT_TRUE(s.ftp->DoConnect(1, false));
    // Large enough that the abort, once more than 1000000 bytes are reported, falls in the middle
    // of the upload.
    const QByteArray data = randomBytes(30000000, 3);
    QBuffer src;
    src.setData(data);
    src.open(QIODevice::ReadOnly);
    s.ftp->OnWork = [&](TWorkMode, qint64 count) {
        if (count > 1000000) {
            s.ftp->AbortTransfer();
            s.ftp->Abort();
        }
    };
    const quint32 code = s.ftp->Flush(&src, QStringLiteral("aborted.bin"), false);
    EXPECT_NE(code, 0u);
    EXPECT_TRUE(s.ftp->Aborted());
    // An abort must not be taken for a dropped connection, which the client would repair and carry
    // on with.
    EXPECT_FALSE(s.log().contains("Trying to reconnect"));
    // The client is usable afterwards.
    s.ftp->OnWork = nullptr;
    QBuffer small;
    small.setData("after");
    small.open(QIODevice::ReadOnly);
    // No DoConnect() comes before this upload, so the client itself has to get from the aborted
    // state to a working connection.
    EXPECT_EQ(s.ftp->Flush(&small, QStringLiteral("after.txt"), false), 0u) << s.ftp->IndyError().toStdString();
    EXPECT_EQ(orvtest::readFile(s.serverFile(QStringLiteral("after.txt"))), QByteArray("after"));
}

TEST(ExtFtpPeer, ListFallbackUtf8NamesAndUnsafeNames)
{
    FtpSession s(FtpPeer::Mode::Plain, {QStringLiteral("--no-mlsd")});
    ASSERT_TRUE(s.started);
    s.params.ForceUtf8 = true;
    s.apply();
    ASSERT_TRUE(s.ftp->DoConnect(1, false));
    // The server answers 501 to "OPTS UTF8 ON"; the client goes on in UTF-8.
    EXPECT_TRUE(s.log().contains("OPTS UTF-8 NLST"));
    EXPECT_EQ(s.ftp->Encoding(), TFtpEncoding::Utf8);
    // The umlaut and the sharp s take two bytes each in UTF-8 and the euro sign three; the euro
    // sign does not exist in Latin-1, so a wrong encoding would change the name on the server.
    const QString name = QStringLiteral("Grüße €.txt");
    QBuffer src;
    src.setData("umlauts");
    src.open(QIODevice::ReadOnly);
    ASSERT_EQ(s.ftp->Flush(&src, name, false), 0u);
    EXPECT_TRUE(QFileInfo::exists(s.serverFile(name)));
    s.tmp.write(QStringLiteral("x"), "x");
    ASSERT_TRUE(s.ftp->GetFileList());
    EXPECT_FALSE(s.ftp->UsedMLS());
    ASSERT_GE(s.ftp->FileList().IndexOf(name), 0);
    EXPECT_EQ(s.ftp->GetSize(name), 7);

    // A name with a line break is refused and never sent.
    EXPECT_FALSE(s.ftp->DeleteFile(QStringLiteral("x\r\nDELE ") + name, true));
    EXPECT_TRUE(QFileInfo::exists(s.serverFile(name)));
    EXPECT_FALSE(s.ftp->RenameFile(name, QStringLiteral("a\nb"), true));
    EXPECT_FALSE(s.log().contains("DELE x"));
}

namespace {

// Takes the first bytes of a download and refuses the rest.
class FirstBytes : public QIODevice
{
public:
    explicit FirstBytes(qint64 max) : m_max(max) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    QByteArray data;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Accepts bytes up to m_max, then fails. With a limit of 4096 and blocks of 1500, it takes
    // 1500, 1500 and 1096, the last a short write, and answers the next block with -1.
    qint64 writeData(const char *d, qint64 n) override
    {
        const qint64 take = qMin(n, m_max - data.size());
        if (take <= 0)
            return -1;
        data.append(d, take);
        return take;
    }

private:
    qint64 m_max;
};

} // namespace

// A download that its receiver breaks off after the first bytes (a header read) leaves the
// connection in step: whether the server had sent the whole file already (small and large files
// alike), every later command gets its own answer.
TEST(ExtFtpAbort, DownloadsBrokenOffByTheReceiverLeaveTheConnectionInStep)
{
    FtpSession s(FtpPeer::Mode::Plain);
    ASSERT_TRUE(s.started) << s.peer.Errors().toStdString();
    TExtFtp &ftp = *s.ftp;
    ASSERT_TRUE(ftp.DoConnect(1, true)) << ftp.IndyError().toStdString();
    const QByteArray small = randomBytes(20000, 3), large = randomBytes(3000000, 4);
    // Written straight into the served directory, so the connection under test has carried no
    // upload before the first broken download.
    for (const auto &[name, data] : {std::pair{"small.bin", small}, std::pair{"large.bin", large},
                                     std::pair{"whole.txt", QByteArray("whole")}}) {
        QFile f(s.serverFile(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // The same connection serves all rounds without a new DoConnect() in the test. A reply left
    // over from a broken download would be taken as the answer to the next command, and repeating
    // both sizes gives such a shift several chances to show.
    for (int round = 0; round < 3; ++round) {
        for (const auto &[name, data] : {std::pair{QStringLiteral("small.bin"), small}, std::pair{QStringLiteral("large.bin"), large}}) {
            SCOPED_TRACE(name.toStdString());
            FirstBytes head(4096);
            EXPECT_NE(ftp.Fill(name, &head), 0u);
            EXPECT_EQ(head.data, data.left(4096));
            QBuffer whole;
            whole.open(QIODevice::ReadWrite);
            // The complete small file and the directory query after it are the actual check: both
            // give right results only if each command reads its own reply.
            ASSERT_EQ(ftp.Fill(QStringLiteral("whole.txt"), &whole), 0u) << ftp.IndyError().toStdString();
            EXPECT_EQ(whole.data(), QByteArray("whole"));
            EXPECT_EQ(ftp.GetCurrentDir(), QStringLiteral("/"));
        }
    }
}

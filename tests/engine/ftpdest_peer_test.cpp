// Backups into a folder on a real FTP server (pyftpdlib, plain and explicit TLS): the remote tree
// of every folder mode, uploads under a temporary name renamed into place, file times, a dropped
// connection, remote security copies, the synchronisation of remote folders, archives uploaded
// part by part (the run's, each entry's and each folder's, with the question after a failed upload of the
// run's archive), the connection failures that must never send a password in clear, and the
// rules of the walk, the clearing and the synchronisation that hold for a local folder as well.
#include "EngineFixture.h"

#include "engine/FtpDest.h"
#include "support/FtpPeer.h"
#include "support/TestSupport.h"
#include "tasks/FtpSettings.h"
#include "foundation/OrvUtils.h"
#include "foundation/TextFilter.h"
#include "tasks/SecCopyNames.h"
#include "foundation/ProgramContext.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstring>
#include <functional>

using namespace orvtest;

namespace {

// Fixture for backups whose destination is a folder served by a local FTP peer. The peer serves
// the host folder server.path(), and the task writes to /backup in it, so tests read results
// straight from the host disk and never through the client under test. SetUp() only fills in the
// task; a test that needs the server must call start() before run(), because the port is known
// only once the peer is running.
class FtpDestTest : public EngineTest
{
protected:
    // The base part runs first so that nothing it prepares can undo the settings made here. The
    // port is left out on purpose: start() fills it in.
    void SetUp() override
    {
        EngineTest::SetUp();
        task.Settings.DestKind = TDestKind::Ftp;
        task.Settings.FtpPar.Host = QStringLiteral("127.0.0.1");
        task.Settings.FtpPar.Username = QStringLiteral("orvuser");
        task.Settings.FtpPar.Password = "orv-secret-9";
        task.Settings.FtpPar.Directory = QStringLiteral("/backup");
        task.Settings.FtpPar.ConnTimeout = 5000;
        task.Settings.FtpPar.ResponseTimeOut = 10000;
        // One attempt keeps the tests that expect a failed connection from repeating it. The test
        // with the dropped upload shows that an upload cut off midway is still recovered with this
        // value.
        task.Settings.FtpPar.ConnAttempts = 1;
        // The default mode for tests that set none: the source path is kept without a drive
        // folder, so C:\data\docs\a.txt is stored as data/docs/a.txt.
        task.Settings.DestMode = StorageModes::Origin;
        commands = work.file(QStringLiteral("commands.log"));
    }
    // The peer is stopped before the base part and before the temporary folders go, so it never
    // serves a folder that is being removed.
    void TearDown() override
    {
        peer.Stop();
        EngineTest::TearDown();
    }

    // Starts the peer on the same served folder each time, so a test can stop it and start it
    // again with other options while the stored files stay. The result is false when the peer does
    // not start, and the caller then shows peer.Errors().
    bool start(FtpPeer::Mode mode = FtpPeer::Mode::Plain, QStringList args = {}, const TlsFiles *tls = nullptr)
    {
        args << QStringLiteral("--command-log") << commands;
        if (!peer.Start(mode, server.path(), tls, args))
            return false;
        // Written after every start, as a restarted peer may listen on another port. A run against
        // the old number would fail for the wrong reason.
        task.Settings.FtpPar.Port = peer.Port();
        return true;
    }
    // Makes a set of TLS files and puts the client's part where the program is told to look for
    // it. To be called once per test: QFile::copy does not replace an existing file, so a second
    // call would fail its assertions. A failed assertion leaves only this helper, not the test
    // that called it.
    void useCertificates()
    {
        QString error;
        ASSERT_TRUE(MakeTlsFiles(certs.path(), tls, &error)) << error.toStdString();
        const QString dir = progDir.path() + QLatin1Char('/');
        ASSERT_TRUE(QFile::copy(tls.dir + QStringLiteral("/root.pem"), dir + QStringLiteral("orvaneroot.pem")));
        ASSERT_TRUE(QFile::copy(tls.dir + QStringLiteral("/client.crt"), dir + QStringLiteral("orvane.crt")));
        ASSERT_TRUE(QFile::copy(tls.dir + QStringLiteral("/client.key"), dir + QStringLiteral("orvane.key")));
        program.ClientCerts->Folder = dir;
        // the key's pass phrase is the program's setting, not a built-in text
        program.ClientCerts->KeyPassphrase = QString::fromLatin1(tls.clientKeyPass);
    }
    // Gives the host file behind a path below the destination folder: "data/a.txt" becomes
    // backup/data/a.txt in the served folder. An empty text gives the destination folder itself,
    // which some tests use to create or list it.
    QString remote(const QString &rel) const { return server.file(QStringLiteral("backup/") + rel); }
    QByteArray remoteData(const QString &rel) const { return readFile(remote(rel)); }
    // The log is read anew on each call, so the list holds what the peer has written up to that
    // moment. Tests delete the log file before a run when they want indexes that belong to that
    // run alone.
    QStringList commandLines() const
    {
        return QString::fromUtf8(readFile(commands)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Index of the first command line that starts with text (after from), -1 when none.
    int commandIndex(const QString &text, int from = 0) const
    {
        // The comparison is by prefix, so "RNTO a.txt" is also found in "RNTO a.txt.gz". A caller
        // that must tell two such names apart has to pass the longer one. A result can be given
        // back as from to search onward from a command already found.
        const QStringList l = commandLines();
        for (int i = from; i < l.size(); ++i)
            if (l.at(i).startsWith(text))
                return i;
        return -1;
    }
    void setTime(const QString &winPath, const QDateTime &t)
    {
        // Opened for reading and writing because the time is set through the open file, and this
        // mode leaves the content alone where WriteOnly would cut it to nothing. Call this after
        // the data is written, as a later write moves the time again.
        QFile f(drives.host(winPath));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }
    // The sizes matter: the test with the dropped connection cuts an upload after 100000 bytes,
    // which the 5 bytes of a.txt never reach and the 200000 bytes of b.txt do.
    void writeSources()
    {
        drives.write(QStringLiteral("C:\\data\\docs\\a.txt"), "alpha");
        drives.write(QStringLiteral("C:\\data\\docs\\sub\\b.txt"), QByteArray(200000, 'b'));
    }

    // The two kinds of destination of a run without archives: a folder on drive E: and the FTP server.
    struct DestKind
    {
        bool ftp;
        const char *name;
    };
    // Loops over this table run the same rule on the local folder first and then on the server.
    // Each round has to begin with useKind(), which switches the task over and empties both
    // places.
    static constexpr DestKind kinds[] = {{false, "local folder"}, {true, "FTP folder"}};
    // A new destination of that kind, empty.
    void useKind(const DestKind &k)
    {
        // Both destinations are emptied whichever one is chosen, so a file left by the other kind
        // cannot satisfy a check. Only the local folder is made again; the remote one does not
        // exist until putStored() or the run creates it.
        task.Settings.DestKind = DestKindFromFlag(k.ftp);
        QDir(server.file(QStringLiteral("backup"))).removeRecursively();
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        QDir().mkpath(drives.host(QStringLiteral("E:\\backup")));
        clearLog();
    }
    // The host file of a stored copy ("data/a.txt", below the destination folder).
    QString stored(const DestKind &k, const QString &rel) const
    {
        // The relative path is given with forward slashes for both kinds. For the local folder
        // they are turned round, so data/a.txt is looked up as E:\backup\data\a.txt, and both
        // branches return a host path that Qt can open.
        if (k.ftp)
            return remote(rel);
        return drives.host(QStringLiteral("E:\\backup\\") + QString(rel).replace(QLatin1Char('/'), QLatin1Char('\\')));
    }
    // Places a file in the destination without any backup run, as if an earlier run had left it.
    // Missing parent folders are made first, and a file already there is replaced. The data is on
    // disk when the function returns, because the QFile closes as it goes out of scope.
    void putStored(const DestKind &k, const QString &rel, const QByteArray &data)
    {
        const QString file = stored(k, rel);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    // The served folder, a work folder for the command log and the tools' files, the generated
    // certificates, and the folder the program takes its certificates from. They are declared
    // before the peer, so they are destroyed after it.
    TempDir server, work, certs, progDir;
    TlsFiles tls;
    FtpPeer peer;
    QString commands;
};

// Runs a tool of the peer packages; its exit code (-1 when it did not run) and its output.
int runTool(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    // Error output is merged into the normal output, so a failed check can show the tool's own
    // message. Functions that read entry names or data from that output therefore get the message
    // text on an error, and their comparison fails.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Covers a tool that cannot be started, one that takes longer than 60 seconds and one that
    // crashes. In these cases out is not touched and keeps what the caller put in it.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    if (out)
        *out = p.readAll();
    return p.exitCode();
}

// 7z tests an archive with all its segments (.z01, .z02 ... beside the .zip).
::testing::AssertionResult archiveTestsWhole(const QString &zip)
{
    QByteArray out;
    // The password option keeps 7z from stopping to ask for one, which would hang until the time
    // limit. Only the .zip is named; 7z finds the other segments beside it by their names, so they
    // must lie in the same folder.
    const int code = runTool(QStringLiteral("/usr/bin/7z"), {QStringLiteral("t"), QStringLiteral("-p-"), zip}, &out);
    if (code == 0 && out.contains("Everything is Ok"))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << zip.toStdString() << ": " << out.toStdString();
}

// Reads one entry's data through unzip's pipe output. The exit code is not looked at: a missing
// archive or entry gives an empty result or an error text, which does not match the expected data.
QByteArray entryOf(const QString &zip, const QString &name)
{
    QByteArray out;
    runTool(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-p"), zip, name}, &out);
    return out;
}

// One entry name per line, with its folder path if the archive stores one. Comparing the whole
// list shows missing entries as well as ones that should not be there.
QStringList entriesOf(const QString &zip)
{
    QByteArray out;
    runTool(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-Z1"), zip}, &out);
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Repeatable bytes that hardly compress, so an archive of them is about as large as the input and
// its number of segments can be foreseen. The same seed gives the same bytes; another seed gives a
// new version of the same size.
QByteArray noiseBytes(int size, quint32 seed)
{
    QByteArray noise;
    noise.reserve(size);
    for (int k = 0; k < size; ++k) {
        // The product is meant to wrap at 32 bits, which is well defined for an unsigned type. The
        // top byte is taken because the low bits of such a generator repeat after few steps. With
        // seed 7 the first state is 3429651764, and its top byte is 204.
        seed = seed * 1103515245u + 12345u;
        noise.append(char(seed >> 24));
    }
    return noise;
}

TEST_F(FtpDestTest, EveryFolderModeMirrorsTheSourceThroughTemporaryNames)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    writeSources();
    // A fixed time in the past and in whole seconds: it cannot be mistaken for the time of the
    // upload, and the comparison below is made in seconds.
    const QDateTime stamp(QDate(2024, 3, 5), QTime(10, 20, 30));
    setTime(QStringLiteral("C:\\data\\docs\\a.txt"), stamp);
    addSource(QStringLiteral("C:\\data\\docs"));
    struct Case
    {
        TStorageMode mode;
        QString prefix;
    };
    // The prefix is where C:\data\docs ends up in each mode: drive and full path, the path without
    // the drive, nothing at all, or just the last folder name. Root has to stay last, because the
    // part after the loop goes on in that mode and looks for docs/a.txt.
    const Case cases[] = {{StorageModes::Drives, QStringLiteral("Drive_C/data/docs/")},
                          {StorageModes::Origin, QStringLiteral("data/docs/")},
                          {StorageModes::OneDir, QString()},
                          {StorageModes::Root, QStringLiteral("docs/")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(DestModeNumber(c.mode));
        // The tree and the command log both start empty for each mode. With an old log the indexes
        // below could point at the uploads of the mode before, and with an old tree a file in the
        // wrong place might go unnoticed.
        QDir(server.file(QStringLiteral("backup"))).removeRecursively();
        QFile::remove(commands);
        task.Settings.DestMode = c.mode;
        host.Exit = 0;
        run();
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(copied, 2);
        EXPECT_EQ(remoteData(c.prefix + QStringLiteral("a.txt")), QByteArray("alpha"));
        EXPECT_EQ(remoteData(c.prefix + QStringLiteral("sub/b.txt")), QByteArray(200000, 'b'));
        EXPECT_FALSE(QFileInfo::exists(remote(c.prefix + QStringLiteral("a.txt.tmp"))));
        // the server saw the upload under the temporary name, then the rename into place
        const int stor = commandIndex(QStringLiteral("STOR a.txt.tmp"));
        // This must end the test when the command is missing, as the index is the starting point
        // of the next search and -1 is no valid position.
        ASSERT_GE(stor, 0);
        const int from = commandIndex(QStringLiteral("RNFR a.txt.tmp"), stor);
        ASSERT_GT(from, stor);
        // The RNTO has to be the very next command after its RNFR, since FTP makes the two
        // commands one rename.
        EXPECT_TRUE(commandLines().value(from + 1).startsWith(QStringLiteral("RNTO a.txt")));
        // the remote file carries the source's modification time
        EXPECT_EQ(QFileInfo(remote(c.prefix + QStringLiteral("a.txt"))).lastModified().toSecsSinceEpoch(),
                  stamp.toSecsSinceEpoch());
    }

    // A changed file replaces the old version through the temporary name; an unchanged one is
    // not sent again.
    drives.write(QStringLiteral("C:\\data\\docs\\a.txt"), "alpha two");
    // One hour later than the stored copy, so the file counts as changed by its time as well as by
    // its size, which grows from 5 to 9 bytes.
    setTime(QStringLiteral("C:\\data\\docs\\a.txt"), stamp.addSecs(3600));
    QFile::remove(commands);
    run();
    // Only a.txt was touched. The check for "STOR b.txt" below confirms from the server's side
    // that the other file was not sent, not even under its temporary name.
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(remoteData(QStringLiteral("docs/a.txt")), QByteArray("alpha two"));
    EXPECT_EQ(commandIndex(QStringLiteral("STOR b.txt")), -1);
    // The old version may be removed only after the upload of the new one has begun under its
    // temporary name. Deleting it first would leave no copy at all if the upload failed.
    EXPECT_GE(commandIndex(QStringLiteral("DELE a.txt")), commandIndex(QStringLiteral("STOR a.txt.tmp")));
}

TEST_F(FtpDestTest, OtherStoredFormGoesOnlyOnceTheNewFormIsInPlace)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    writeSources();
    addSource(QStringLiteral("C:\\data\\docs"));
    run();
    ASSERT_EQ(remoteData(QStringLiteral("data/docs/a.txt")), QByteArray("alpha"));
    // Compression changes the stored name from a.txt to a.txt.gz. The rename into place therefore
    // replaces nothing, and the old plain copy has to be deleted in a step of its own.
    task.Settings.Compress = true;
    QFile::remove(commands);
    host.Exit = 0;
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(remote(QStringLiteral("data/docs/a.txt.gz"))));
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("data/docs/a.txt"))));
    const int renamed = commandIndex(QStringLiteral("RNTO a.txt.gz"));
    ASSERT_GE(renamed, 0);
    // As renamed is at least 0 here, this one comparison fails both when the old form was deleted
    // too early and when it was never deleted, which would give -1.
    EXPECT_GT(commandIndex(QStringLiteral("DELE a.txt")), renamed);
}

TEST_F(FtpDestTest, DroppedConnectionDuringAnUploadIsRecovered)
{
    // The peer cuts the connection once an upload has passed 100000 bytes. Of the two source files
    // only b.txt is large enough for that, so a.txt shows that the other file is not harmed.
    ASSERT_TRUE(start(FtpPeer::Mode::Plain, {QStringLiteral("--drop-upload-after"), QStringLiteral("100000")}))
        << peer.Errors().toStdString();
    writeSources();
    addSource(QStringLiteral("C:\\data\\docs"));
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    // Two files and not three: the repeated upload of b.txt does not count as another copied file.
    EXPECT_EQ(copied, 2);
    EXPECT_EQ(remoteData(QStringLiteral("data/docs/sub/b.txt")), QByteArray(200000, 'b'));
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("data/docs/sub/b.txt.tmp"))));
    // The file must have been offered at least twice, which proves that the connection really was
    // dropped. Without this the test would also pass if the peer never cut anything.
    EXPECT_GE(commandLines().filter(QStringLiteral("STOR b.txt.tmp")).size(), 2);
}

// The server demands the client certificate on every connection, the data connections too: the
// key opens with the pass phrase of the settings and the files arrive.
TEST_F(FtpDestTest, ExplicitTlsWithTheClientKeyPassPhraseFromTheSettings)
{
    // Has to come before start(), which hands the generated files to the peer.
    useCertificates();
    // The client's own certificate is given to the peer as the authority it accepts, so a
    // connection without exactly this certificate and its key is refused.
    ASSERT_TRUE(start(FtpPeer::Mode::Explicit, {QStringLiteral("--client-ca"), tls.clientCert}, &tls)) << peer.Errors().toStdString();
    writeSources();
    addSource(QStringLiteral("C:\\data\\docs"));
    task.Settings.FtpPar.SecureMode = 1;
    // With this setting the server's certificate is compared with the fingerprint below. The first
    // run has the right one; the second part of the test changes nothing but the fingerprint and
    // must then fail.
    task.Settings.FtpPar.CertVerify = 2;
    task.Settings.FtpPar.Fingerprint = tls.serverMd5;
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    EXPECT_EQ(remoteData(QStringLiteral("data/docs/a.txt")), QByteArray("alpha"));
    EXPECT_TRUE(logText().contains(QStringLiteral("Using secure connection (TLS)")));
    // In explicit mode the connection starts in plain FTP and the client asks for TLS with AUTH,
    // so the command has to be in the peer's log.
    EXPECT_GE(commandIndex(QStringLiteral("AUTH")), 0);

    // a server certificate that is not the expected one: no login, no upload, exit code 2
    QDir(server.file(QStringLiteral("backup"))).removeRecursively();
    // The first run logged in and left a PASS in the log. It has to go, or the check that no
    // password was sent would find the old one.
    QFile::remove(commands);
    task.Settings.FtpPar.Fingerprint = QStringLiteral("00:11:22");
    host.Exit = 0;
    run();
    EXPECT_EQ(host.Exit, 2);
    // The certificate is judged before the login, so the password must not reach a server with the
    // wrong fingerprint, not even over the encrypted connection.
    EXPECT_EQ(commandIndex(QStringLiteral("PASS")), -1);
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("data"))));
}

TEST_F(FtpDestTest, ConnectionFailuresEndWithExitTwoAndNeverSendThePasswordInClear)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
    addSource(QStringLiteral("C:\\data"));

    // a wrong password
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    task.Settings.FtpPar.Password = "wrong";
    run();
    // A connection that could not be made gives exit code 2, while the tests of refused uploads
    // below expect 4. The two must stay apart.
    EXPECT_EQ(host.Exit, 2);
    EXPECT_TRUE(logText().contains(QStringLiteral("  *** Connection to FTP server failed (")));
    EXPECT_TRUE(logText().contains(QStringLiteral("  ==> FTP server: 127.0.0.1")));
    peer.Stop();

    // TLS asked for against a server that only speaks plain FTP, with and without certificate
    // files on this side: the run never logs in
    task.Settings.FtpPar.Password = "orv-secret-9";
    task.Settings.FtpPar.SecureMode = 1;
    // The order counts: useCertificates() leaves its files in the program's folder for the rest of
    // the test, so the round without them has to come first.
    for (bool withCerts : {false, true}) {
        SCOPED_TRACE(withCerts);
        if (withCerts)
            useCertificates();
        QFile::remove(commands);
        clearLog();
        // This peer does not know AUTH, so TLS cannot be agreed on. Falling back to plain FTP
        // would work technically, and that is just what the run must not do.
        ASSERT_TRUE(start(FtpPeer::Mode::Plain, {QStringLiteral("--no-auth")})) << peer.Errors().toStdString();
        host.Exit = 0;
        run();
        EXPECT_EQ(host.Exit, 2);
        EXPECT_EQ(commandIndex(QStringLiteral("PASS")), -1);
        // Not even the user name may be sent: the run has to give up right after the refused TLS
        // request, before any part of the login.
        EXPECT_EQ(commandIndex(QStringLiteral("USER")), -1);
        EXPECT_FALSE(logText().contains(QStringLiteral("orv-secret-9")));
        EXPECT_FALSE(QFileInfo::exists(server.file(QStringLiteral("backup"))));
        // without certificate files TLS is still asked for, with no client certificate
        EXPECT_TRUE(logText().contains(QStringLiteral("  *** Connection to FTP server failed (Reported error: "
                                                      "The server does not support TLS")))
            << logText().toStdString();
        peer.Stop();
    }
}

TEST_F(FtpDestTest, ReplacedVersionsBecomeNumberedSecurityCopiesInTheRemoteSubfolder)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::OneDir;
    task.Settings.KeepBak = true;
    // Replaced versions go into a folder below the one that holds the file. Its name is made from
    // prefix and suffix, "Sec" and "Copies", which gives SecCopies.
    task.Settings.BakSec.DirMode = TSecDirMode::SubDir;
    task.Settings.BakSec.DirPrefix = QStringLiteral("Sec");
    task.Settings.BakSec.DirSuffix = QStringLiteral("Copies");
    // The # is replaced by the number of the copy, and the suffix goes before the extension: r.txt
    // becomes r.old-1.txt. Number 1 is always the newest copy.
    task.Settings.BakSec.FileSuffix = QStringLiteral("old-#");
    task.Settings.BakSec.MaxHist = 3;
    const QDateTime t0(QDate(2024, 1, 1), QTime(8, 0));
    // Each run stores a version one day newer than the last, and the version it replaces becomes
    // copy 1 while the older ones move up. After the fifth run v5 is the file itself, v4, v3 and
    // v2 are the copies 1 to 3, and v1 has dropped out because MaxHist is 3.
    for (int i = 1; i <= 5; ++i) {
        drives.write(QStringLiteral("C:\\data\\r.txt"), QByteArray("v") + QByteArray::number(i));
        setTime(QStringLiteral("C:\\data\\r.txt"), t0.addDays(i));
        run();
        ASSERT_EQ(host.Exit, 0) << logText().toStdString();
    }
    EXPECT_EQ(remoteData(QStringLiteral("r.txt")), QByteArray("v5"));
    EXPECT_EQ(remoteData(QStringLiteral("SecCopies/r.old-1.txt")), QByteArray("v4"));
    EXPECT_EQ(remoteData(QStringLiteral("SecCopies/r.old-2.txt")), QByteArray("v3"));
    EXPECT_EQ(remoteData(QStringLiteral("SecCopies/r.old-3.txt")), QByteArray("v2"));
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("SecCopies/r.old-4.txt"))));
    // Counting the folder's files also catches a leftover under a name that the checks above do
    // not ask for.
    EXPECT_EQ(QDir(server.file(QStringLiteral("backup/SecCopies"))).entryList(QDir::Files).size(), 3);
}

TEST_F(FtpDestTest, SynchronisationRemovesOrphansInModeOne)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\data\\keep.txt"), "k");
    drives.write(QStringLiteral("C:\\data\\sub\\keep2.txt"), "k2");
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::Root;
    // Mode 1 removes whatever has no counterpart in the source. The orphans laid out below cover
    // three cases: a single file, a folder tree whose file lies two levels down, and a folder
    // inside one that stays.
    task.Settings.SyncMode = 1;
    // what an earlier run left behind
    QDir().mkpath(remote(QStringLiteral("data/gone/deeper")));
    QFile(remote(QStringLiteral("data/gone/deeper/x.txt"))).open(QIODevice::WriteOnly);
    QFile old(remote(QStringLiteral("data/old.txt")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    QFile last(remote(QStringLiteral("data/sub/last/only.txt")));
    QDir().mkpath(remote(QStringLiteral("data/sub/last")));
    ASSERT_TRUE(last.open(QIODevice::WriteOnly));
    last.close();
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(remote(QStringLiteral("data/keep.txt"))));
    EXPECT_TRUE(QFileInfo::exists(remote(QStringLiteral("data/sub/keep2.txt"))));
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("data/old.txt"))));
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("data/gone"))));
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("data/sub/last"))));
    EXPECT_TRUE(logText().contains(QStringLiteral("File was deleted: \"old.txt\"")));
    // The count in brackets covers the whole tree: the one file is x.txt, which lies in
    // gone/deeper and not in gone itself.
    EXPECT_TRUE(logText().contains(QStringLiteral("Directory was deleted: \"gone\" (1 file)")));
    EXPECT_EQ(task.Sources[0].SyncCount, 5u); // keep, old, keep2, x and only
}

TEST_F(FtpDestTest, TaggedFoldersInModeThreeKeepAnUntaggedParentOfATaggedFolder)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\data\\root.txt"), "r");
    drives.write(QStringLiteral("C:\\data\\outer\\inner\\in.txt"), "in");
    drives.write(QStringLiteral("C:\\data\\outer\\skip.txt"), "s");
    drives.write(QStringLiteral("C:\\data\\other\\o.txt"), "o");
    TExtensionList &e = addSource(QStringLiteral("C:\\data"));
    // Only the folders in the list are backed up, here just outer\inner. The folder outer is
    // walked through to get there, but its own file skip.txt is not selected.
    e.IncludeDirs = true;
    e.SubDirList.Add(QStringLiteral("C:\\data\\outer\\inner\\"));
    task.Settings.DestMode = StorageModes::Root;
    // Mode 3 goes by the selection and not only by what exists: data/other is removed although
    // C:\data\other\o.txt is still in the source, because that folder is not tagged.
    task.Settings.SyncMode = 3;
    // an untagged folder backed up earlier, and a stray file in the root
    QDir().mkpath(remote(QStringLiteral("data/other")));
    QFile(remote(QStringLiteral("data/other/o.txt"))).open(QIODevice::WriteOnly);
    QFile(remote(QStringLiteral("data/stray.txt"))).open(QIODevice::WriteOnly);
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    // the tagged folder was uploaded and survives the synchronisation with its untagged parent
    EXPECT_EQ(remoteData(QStringLiteral("data/outer/inner/in.txt")), QByteArray("in"));
    // The parent folder exists remotely only because inner needs it. Its own file was never
    // selected and so must not have been uploaded.
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("data/outer/skip.txt"))));
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("data/other"))));
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("data/stray.txt"))));
}

TEST_F(FtpDestTest, FailedRemoteFolderDeletionIsAnErrorNeverReportedAsDeleted)
{
    // the server refuses to remove the folder
    ASSERT_TRUE(start(FtpPeer::Mode::Plain, {QStringLiteral("--refuse-rmd"), QStringLiteral("locked")}))
        << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\data\\keep.txt"), "k");
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::Root;
    task.Settings.SyncMode = 1;
    // An orphan folder that the synchronisation will try to remove. The peer refuses the removal
    // by this name, so the folder is bound to stay.
    QDir().mkpath(remote(QStringLiteral("data/locked")));
    QFile(remote(QStringLiteral("data/locked/x.txt"))).open(QIODevice::WriteOnly);
    run();
    EXPECT_TRUE(QFileInfo::exists(remote(QStringLiteral("data/locked"))));
    const QString t = logText();
    EXPECT_TRUE(t.contains(QStringLiteral("Error deleting directory: \"locked\""))) << t.toStdString();
    // The success message must depend on the server's answer, not on the command having been sent.
    // A log with both messages would mislead the user about what is still stored.
    EXPECT_FALSE(t.contains(QStringLiteral("Directory was deleted: \"locked\"")));
    EXPECT_TRUE(t.contains(QStringLiteral("Warning: There were errors during synchronization!")));
}

TEST_F(FtpDestTest, SplitArchiveIsUploadedPartByPartAndTestsWhole)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    addSource(QStringLiteral("C:\\data"));
    // a split archive made by Info-ZIP: two segments and the main file
    QByteArray noise;
    // Noise is used because it does not compress: 300000 bytes in segments of 120k, that is 122880
    // bytes, need three files, namely part.z01, part.z02 and part.zip.
    quint32 x = 12345;
    for (int i = 0; i < 300000; ++i) {
        x = x * 1103515245u + 12345u;
        noise.append(char(x >> 24));
    }
    work.write(QStringLiteral("in/noise.bin"), noise);
    QProcess zip;
    zip.setWorkingDirectory(work.file(QStringLiteral("in")));
    QDir().mkpath(drives.host(QStringLiteral("C:\\tmp")));
    zip.start(QStringLiteral("/usr/bin/zip"), {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("120k"),
                                               drives.host(QStringLiteral("C:\\tmp\\part.zip")), QStringLiteral("noise.bin")});
    ASSERT_TRUE(zip.waitForFinished(60000));
    ASSERT_EQ(zip.exitCode(), 0);
    // Makes sure that the tool really split the archive as planned. With fewer segments the order
    // checks below would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(drives.host(QStringLiteral("C:\\tmp\\part.z02"))));

    // The upload function is called directly here and not through run(), so the test has to open
    // the log before the work and close it afterwards.
    log.OpenLogFile(3, QStringLiteral("run.log"), false);
    TBackupRun r(ctx);
    TFtpDest dest(r);
    // Prepare() sets up the connection and has to succeed before anything is uploaded. The path in
    // RemoteRoot is used only after it.
    ASSERT_TRUE(dest.Prepare()) << logText().toStdString();
    int numSeg = 0;
    qint64 size = 0;
    QFile::remove(commands);
    EXPECT_EQ(dest.UploadZipToFtp(QStringLiteral("C:\\tmp\\part.zip"), dest.RemoteRoot, QStringLiteral("arch.zip"), numSeg,
                                  size, true),
              0);
    log.CloseLogFile(false);
    // The function reports the number of parts, with the main file counted, and their total size
    // through its reference arguments. The size exceeds the 300000 bytes of data because the
    // archive adds its own headers.
    EXPECT_EQ(numSeg, 3);
    EXPECT_GT(size, 300000);
    // parts in order, each under its temporary name first
    const int s1 = commandIndex(QStringLiteral("STOR arch.tmp.z01"));
    const int s2 = commandIndex(QStringLiteral("STOR arch.tmp.z02"));
    const int s3 = commandIndex(QStringLiteral("STOR arch.tmp.zip"));
    // The .zip goes last because it holds the archive's directory: without it the earlier segments
    // are no usable archive. In the temporary name .tmp stands before the extension, so
    // arch.tmp.z01 still shows its place in the row.
    EXPECT_TRUE(s1 >= 0 && s1 < s2 && s2 < s3);
    EXPECT_GE(commandIndex(QStringLiteral("RNTO arch.zip"), s3), 0);
    // After a successful upload the local parts are gone, the segments as well as the main file.
    EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("C:\\tmp\\part.z01"))));
    EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("C:\\tmp\\part.zip"))));
    // the uploaded parts join to an archive that tests whole
    QProcess join;
    join.setWorkingDirectory(server.file(QStringLiteral("backup")));
    // A segment size of 0 tells zip to join the parts into one file. This is needed because unzip,
    // which does the final test, cannot read a split archive.
    join.start(QStringLiteral("/usr/bin/zip"), {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("0"),
                                                QStringLiteral("arch.zip"), QStringLiteral("--out"), work.file(QStringLiteral("whole.zip"))});
    ASSERT_TRUE(join.waitForFinished(60000));
    ASSERT_EQ(join.exitCode(), 0) << join.readAllStandardError().toStdString();
    QProcess test;
    test.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-tq"), work.file(QStringLiteral("whole.zip"))});
    ASSERT_TRUE(test.waitForFinished(60000));
    EXPECT_EQ(test.exitCode(), 0);
}

TEST_F(FtpDestTest, ArchivesOfTheRunAndOfEachEntryAreBuiltLocallyAndUploaded)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    addSource(QStringLiteral("C:\\data"));
    // Two files of 40000 bytes that do not compress give about 80000 bytes, more than one segment
    // of 65536, so both modes have to produce a .z01 beside the .zip. Each file has its own seed
    // and so its own content.
    for (int i = 1; i <= 2; ++i) {
        QByteArray noise;
        quint32 x = 777u * quint32(i);
        for (int k = 0; k < 40000; ++k) {
            x = x * 1103515245u + 12345u;
            noise.append(char(x >> 24));
        }
        drives.write(QStringLiteral("C:\\data\\sub\\noise%1.bin").arg(i), noise);
    }
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
    task.Settings.ZipName = QStringLiteral("Test-Zip");
    task.Settings.MaxZipSize = 65536;
    for (const TStorageMode mode : {StorageModes::OneZip, StorageModes::ZipRoot}) {
        SCOPED_TRACE(DestModeNumber(mode));
        task.Settings.DestMode = mode;
        host.Exit = 0;
        run();
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(copied, 3);
        // The archive of the whole run has exactly the name from the settings. With one archive
        // per source entry the folder's name takes the place of the first part, giving data-Zip,
        // so the results of the two modes do not overwrite each other.
        const QString name = mode == StorageModes::OneZip ? QStringLiteral("Test-Zip") : QStringLiteral("data-Zip");
        ASSERT_TRUE(QFileInfo::exists(remote(name + QStringLiteral(".zip"))));
        EXPECT_TRUE(QFileInfo::exists(remote(name + QStringLiteral(".z01"))));
        // nothing of the archive stays in the temporary folder
        EXPECT_EQ(QDir(drives.host(QStringLiteral("C:\\tmp"))).entryList({QStringLiteral("OrvTemp*")}, QDir::Files),
                  QStringList());
        QProcess join;
        join.setWorkingDirectory(server.file(QStringLiteral("backup")));
        const QString whole = work.file(name + QStringLiteral("-whole.zip"));
        join.start(QStringLiteral("/usr/bin/zip"), {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("0"),
                                                    name + QStringLiteral(".zip"), QStringLiteral("--out"), whole});
        ASSERT_TRUE(join.waitForFinished(60000));
        ASSERT_EQ(join.exitCode(), 0) << join.readAllStandardError().toStdString();
        QProcess test;
        test.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-tq"), whole});
        ASSERT_TRUE(test.waitForFinished(60000));
        EXPECT_EQ(test.exitCode(), 0);
    }
}

} // namespace

namespace {

TEST_F(FtpDestTest, SynchronisationKeepsOrphansAsSecurityCopiesWhenAsked)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\data\\keep.txt"), "k");
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::OneDir;
    task.Settings.SyncMode = 1;
    task.Settings.Compress = true;
    task.Settings.KeepSync = true;
    task.Settings.SyncSec.DirMode = TSecDirMode::None;
    // The placeholder stands for the date, so an orphan kept today gets a name with today's date
    // in it.
    task.Settings.SyncSec.FileSuffix = QStringLiteral("%bdate%");
    QDir().mkpath(remote(QString()));
    // An empty file is enough: it is an orphan because C:\data holds no x.txt. Its .gz ending fits
    // the task, which stores compressed files.
    QFile(remote(QStringLiteral("x.txt.gz"))).open(QIODevice::WriteOnly);
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // the date goes before the source name's own extension, the storage extension stays last
    const QString kept = QStringLiteral("x.") + today + QStringLiteral(".txt.gz");
    EXPECT_TRUE(QFileInfo::exists(remote(kept))) << QDir(remote(QString())).entryList().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("x.txt.gz"))));
    EXPECT_TRUE(QFileInfo::exists(remote(QStringLiteral("keep.txt.gz"))));
    // the next run knows the copy for what it is and leaves it alone
    clearLog();
    // Seen only by its name the kept copy is an orphan as well. If it were not recognised, it
    // would be renamed again on each run and collect one date after another.
    run();
    EXPECT_TRUE(QFileInfo::exists(remote(kept)));
    EXPECT_FALSE(logText().contains(QStringLiteral("was renamed")));

    // with a security folder, every orphan of the folder moves there, the first making it
    ProgramContext().Settings.SecCopySettings.SyncSuffix = QStringLiteral("Sync");
    task.Settings.SyncSec.DirMode = TSecDirMode::SubDir;
    task.Settings.SyncSec.DirPrefix = QStringLiteral("Removed-");
    task.Settings.Compress = false;
    QFile(remote(QStringLiteral("o1.txt"))).open(QIODevice::WriteOnly);
    // Two orphans are needed: the first causes the security folder to be made, and the second has
    // to cope with a folder that already exists.
    QFile(remote(QStringLiteral("o2.txt"))).open(QIODevice::WriteOnly);
    run();
    EXPECT_TRUE(QFileInfo::exists(remote(QStringLiteral("Removed-Sync/o1.") + today + QStringLiteral(".txt"))));
    EXPECT_TRUE(QFileInfo::exists(remote(QStringLiteral("Removed-Sync/o2.") + today + QStringLiteral(".txt"))));
    EXPECT_TRUE(QFileInfo::exists(remote(QStringLiteral("keep.txt"))));
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("o1.txt"))));
}

TEST_F(FtpDestTest, ModeTwoRemovesASelectedFileWithoutSourceAndNothingIsDeletedWithoutTheSourceRoot)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\data\\keep.txt"), "k");
    TExtensionList &e = addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::OneDir;
    // Mode 2 deletes only files that the selection covers. With the filter *.txt below, gone.txt
    // is covered and has no source, so it goes, while other.log is outside the selection and
    // stays.
    task.Settings.SyncMode = 2;
    QDir().mkpath(remote(QString()));
    QFile(remote(QStringLiteral("gone.txt"))).open(QIODevice::WriteOnly);
    // a file that the selection leaves out is retained in mode 2
    e.FFilter.SetMode(TFilterMode::Include);
    e.FFilter.SetFilter(QStringLiteral("*.txt"));
    QFile(remote(QStringLiteral("other.log"))).open(QIODevice::WriteOnly);
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("gone.txt"))));
    EXPECT_TRUE(QFileInfo::exists(remote(QStringLiteral("other.log"))));
    // The orphan is put back so that there is something that mode 1 would delete. Only then does
    // its survival prove that the synchronisation did not start.
    QFile(remote(QStringLiteral("gone.txt"))).open(QIODevice::WriteOnly);

    // mode 1 with the source folder gone: the synchronisation does not start, nothing is deleted
    task.Settings.SyncMode = 1;
    log.OpenLogFile(3, QStringLiteral("run.log"), false);
    {
        // The inner block ends the run and its destination object before the log they work with is
        // closed.
        TBackupRun r(ctx);
        TFtpDest dest(r);
        ASSERT_TRUE(dest.Prepare());
        // The source folder does not exist. Taken as an empty folder it would make every stored
        // file an orphan, so the function has to return false and leave the destination alone.
        EXPECT_FALSE(dest.RunFtpSync(task.Sources[0], QStringLiteral("C:\\missing"), QString(), dest.RemoteRoot));
    }
    log.CloseLogFile(false);
    EXPECT_TRUE(QFileInfo::exists(remote(QStringLiteral("gone.txt"))));
    EXPECT_TRUE(QFileInfo::exists(remote(QStringLiteral("keep.txt"))));
}

TEST_F(FtpDestTest, FullBackupClearsTheRemoteFolderAndWritesTheTimeStampFile)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\data\\new.txt"), "n");
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::Root;
    task.Settings.ClearDest = true;
    QDir().mkpath(remote(QStringLiteral("data/old")));
    QFile(remote(QStringLiteral("data/old/x.txt"))).open(QIODevice::WriteOnly);
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(remote(QStringLiteral("data/old"))));
    EXPECT_EQ(remoteData(QStringLiteral("data/new.txt")), QByteArray("n"));
    const QByteArray stamp = remoteData(TimeStampFileName);
    // The file is the raw image of one double and nothing else, hence exactly 8 bytes. The size is
    // asserted first because the copy below reads that many.
    ASSERT_EQ(stamp.size(), 8);
    double v = 0;
    // Copied byte by byte, since the buffer of a byte array may not be read as a double through a
    // cast pointer.
    std::memcpy(&v, stamp.constData(), 8);
    EXPECT_NEAR(v, Now(), 0.01);
    EXPECT_TRUE(logText().contains(QStringLiteral("Contents of directory was deleted")));
}

} // namespace

namespace {

TEST_F(FtpDestTest, AlternatingRunUsesItsRemoteCycleFolder)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\src\\a.txt"), "a");
    addSource(QStringLiteral("C:\\src"));
    task.Settings.DestMode = StorageModes::Drives;
    Auto = std::make_unique<TAutoTask>(QStringLiteral("Auto"));
    Auto->SchedProps.StepMode = 1;
    Auto->SchedProps.CycleLength = 7;
    Auto->SchedProps.CycleStep = 1;
    Auto->SchedProps.SchedMode = TSchedMode::Diff;
    run(1);
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    // The whole tree of the run, drive folder included, lies below the cycle folder BD01F. The
    // time stamp file is expected inside that folder too and not in the destination's root.
    EXPECT_EQ(remoteData(QStringLiteral("BD01F/Drive_C/src/a.txt")), QByteArray("a"));
    EXPECT_EQ(remoteData(QStringLiteral("BD01F/") + TimeStampFileName).size(), 8);
    // nothing of the password reaches the log
    EXPECT_FALSE(logText().contains(QStringLiteral("orv-secret-9")));
}

} // namespace

namespace {

TEST_F(FtpDestTest, OneSplitArchiveOfTheRunIsUploadedPartByPart)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    // Forty thousand lines of scattered digits, made by a product that wraps at 32 bits: for i = 2
    // it gives 1013904226. They compress too little for the archive to fit into one segment of
    // 65536 bytes, and unlike plain noise they can be rebuilt and compared as text.
    QByteArray numbers;
    for (int i = 0; i < 40000; ++i)
        numbers += QByteArray::number(i * 2654435761u) + '\n';
    drives.write(QStringLiteral("C:\\data\\numbers.txt"), numbers);
    drives.write(QStringLiteral("C:\\data\\sub\\text.txt"), QByteArray(50000, 't'));
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::OneZip;
    task.Settings.ZipName = QStringLiteral("Nightly");
    task.Settings.MaxZipSize = 65536;
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    const QStringList parts = QDir(server.file(QStringLiteral("backup"))).entryList(QDir::Files);
    EXPECT_TRUE(parts.contains(QStringLiteral("Nightly.zip"))) << parts.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(parts.contains(QStringLiteral("Nightly.z01")));
    EXPECT_TRUE(parts.filter(QStringLiteral(".tmp")).isEmpty());
    // uploaded part by part: every segment before the main file, each renamed into place
    const int z01 = commandIndex(QStringLiteral("STOR Nightly.tmp.z01"));
    const int main = commandIndex(QStringLiteral("STOR Nightly.tmp.zip"));
    // Every segment has to be on its way before the main file, which alone makes the archive
    // readable.
    EXPECT_TRUE(z01 >= 0 && z01 < main);
    EXPECT_GE(commandIndex(QStringLiteral("RNTO Nightly.zip"), main), 0);
    EXPECT_TRUE(logText().contains(QStringLiteral("Zip archive \"Nightly.zip\" was copied to FTP server")));
    // the parts on the server are the parts of the archive, byte for byte in size
    qint64 total = 0;
    for (const QString &p : parts)
        total += QFileInfo(server.file(QStringLiteral("backup/") + p)).size();
    // The log line has to give the sum over all parts and their number, with the main file
    // counted. Both are taken from what really lies on the server, so a part missing there or left
    // out of the sum shows up.
    EXPECT_TRUE(logText().contains(QStringLiteral("(") + SizeText(total) + QStringLiteral(" - ")
                                   + QString::number(parts.size()) + QStringLiteral(" segments)")))
        << logText().toStdString();
    // no temporary archive is left in the work folder
    EXPECT_FALSE(QFileInfo::exists(drives.host(QStringLiteral("C:\\tmp\\OrvTemp.zip"))));
    // the parts, fetched from the server, make an archive that tests whole with the files' data
    const QString fetched = work.file(QStringLiteral("fetched"));
    // The parts are copied into one folder under their own names, as a user would fetch them. The
    // tools look for the segments there, and the extraction leaves the served folder unchanged.
    QDir().mkpath(fetched);
    for (const QString &p : parts)
        ASSERT_TRUE(QFile::copy(server.file(QStringLiteral("backup/") + p), fetched + QLatin1Char('/') + p));
    EXPECT_TRUE(archiveTestsWhole(fetched + QStringLiteral("/Nightly.zip")));
    QByteArray listing;
    ASSERT_EQ(runTool(QStringLiteral("/usr/bin/7z"), {QStringLiteral("e"), QStringLiteral("-y"), QStringLiteral("-o") + fetched + QStringLiteral("/out"),
                                                      fetched + QStringLiteral("/Nightly.zip")}, &listing),
              0) << listing.toStdString();
    // (7z keeps each entry's stored folder in the extracted name: match the end of the name)
    auto extracted = [&](const QString &name) {
        // Returns empty data when no extracted file has that ending, so a missing entry fails the
        // comparison that uses it.
        const QDir out(fetched + QStringLiteral("/out"));
        for (const QString &f : out.entryList(QDir::Files))
            if (f.endsWith(name))
                return readFile(out.filePath(f));
        return QByteArray();
    };
    EXPECT_EQ(extracted(QStringLiteral("numbers.txt")), numbers);
    EXPECT_EQ(extracted(QStringLiteral("text.txt")), QByteArray(50000, 't'));
}

TEST_F(FtpDestTest, ArchivesPerFolderGoIntoTheirOwnRemoteFolders)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
    drives.write(QStringLiteral("C:\\data\\sub\\b.txt"), "beta");
    // A folder with no files at all: for it an archive is begun but stays empty, and it must be
    // dropped and not uploaded.
    QDir().mkpath(drives.host(QStringLiteral("C:\\data\\empty")));
    addSource(QStringLiteral("C:\\data"));
    task.Settings.ZipName = QStringLiteral("Arch");
    struct Case
    {
        TStorageMode mode;
        QString prefix;
    };
    // The two modes differ only in the drive folder in front of the path. ZipOrg is last, and the
    // final part of the test relies on this when it looks for data/Arch.zip.
    const Case cases[] = {{StorageModes::ZipDir, QStringLiteral("Drive_C/data/")}, {StorageModes::ZipOrg, QStringLiteral("data/")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(DestModeNumber(c.mode));
        QDir(server.file(QStringLiteral("backup"))).removeRecursively();
        QFile::remove(commands);
        clearLog();
        task.Settings.DestMode = c.mode;
        host.Exit = 0;
        run();
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(copied, 2);
        // each folder's files in an archive of its own, in the folder's own remote place
        const QString root = remote(c.prefix + QStringLiteral("Arch.zip"));
        const QString sub = remote(c.prefix + QStringLiteral("sub/Arch.zip"));
        // The list is compared as a whole: the archive of data must not hold sub's file, and the
        // entry is stored without a folder path because the archive already lies in its folder's
        // place.
        EXPECT_EQ(entriesOf(root), QStringList{QStringLiteral("a.txt")});
        EXPECT_EQ(entryOf(root, QStringLiteral("a.txt")), QByteArray("alpha"));
        EXPECT_EQ(entriesOf(sub), QStringList{QStringLiteral("b.txt")});
        EXPECT_EQ(entryOf(sub, QStringLiteral("b.txt")), QByteArray("beta"));
        // a folder that added nothing leaves no archive
        EXPECT_FALSE(QFileInfo::exists(remote(c.prefix + QStringLiteral("empty/Arch.zip"))));
        EXPECT_TRUE(logText().contains(QStringLiteral("Delete empty zip archive: empty\\Arch.zip")));
        // uploaded under the temporary name, then renamed into place
        const int stor = commandIndex(QStringLiteral("STOR Arch.tmp.zip"));
        ASSERT_GE(stor, 0);
        EXPECT_GT(commandIndex(QStringLiteral("RNTO Arch.zip"), stor), stor);
        EXPECT_TRUE(logText().contains(QStringLiteral("Zip archive \"Arch.zip\" was copied to FTP server")));
        EXPECT_EQ(QDir(drives.host(QStringLiteral("C:\\tmp"))).entryList({QStringLiteral("OrvTemp*")}, QDir::Files),
                  QStringList());
    }

    // the next run replaces each folder's archive
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha two");
    // A second run in the same mode meets an archive of the same name. The new content must be in
    // it afterwards, with no temporary part left beside it.
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    EXPECT_EQ(entryOf(remote(QStringLiteral("data/Arch.zip")), QStringLiteral("a.txt")), QByteArray("alpha two"));
    EXPECT_TRUE(QDir(remote(QStringLiteral("data"))).entryList({QStringLiteral("*.tmp*")}, QDir::Files).isEmpty());
}

TEST_F(FtpDestTest, FailedFolderUploadKeepsThePreviousArchiveWholeAndItsSources)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
    // 150000 bytes that do not compress fill two segments of 65536 bytes, 131072 together, and
    // leave a rest for the third file. That gives exactly the three names listed below.
    drives.write(QStringLiteral("C:\\data\\sub\\big.bin"), noiseBytes(150000, 7));
    addSource(QStringLiteral("C:\\data"));
    task.Settings.ZipName = QStringLiteral("Arch");
    task.Settings.DestMode = StorageModes::ZipOrg;
    task.Settings.MaxZipSize = 65536;
    run();
    ASSERT_EQ(host.Exit, 0) << logText().toStdString();
    // In alphabetical order, which is also the order of a QDir listing. The comparison of the
    // whole folder further down depends on it.
    const QStringList partNames = {QStringLiteral("Arch.z01"), QStringLiteral("Arch.z02"), QStringLiteral("Arch.zip")};
    QList<QByteArray> before;
    for (const QString &p : partNames)
        before << remoteData(QStringLiteral("data/sub/") + p);
    // Guards the later comparison: if nothing had been stored, empty data would match empty data
    // and the test would pass without proving anything.
    ASSERT_FALSE(before.last().isEmpty());
    EXPECT_TRUE(archiveTestsWhole(remote(QStringLiteral("data/sub/Arch.zip"))));

    // The second part of the subfolder's new archive is refused: its parts already sent go, the
    // previous archive stays whole, and the subfolder's file stays in the source.
    peer.Stop();
    // Only the second segment of the subfolder's archive is refused. The first one has then
    // already arrived under its temporary name and must be cleaned up, while the archive of the
    // folder above goes through undisturbed.
    ASSERT_TRUE(start(FtpPeer::Mode::Plain, {QStringLiteral("--refuse-stor"), QStringLiteral("sub/Arch.tmp.z02")}))
        << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha two");
    // Another seed with the same size: the new archive has the same number of parts but other
    // bytes, so a single old part replaced by a new one would be noticed.
    drives.write(QStringLiteral("C:\\data\\sub\\big.bin"), noiseBytes(150000, 8));
    // The task now deletes source files after their backup. A file may go only when its archive
    // has really arrived, so big.bin must stay and a.txt must go.
    task.Settings.SourceDelete = true;
    clearLog();
    run();
    EXPECT_EQ(host.Exit, 4) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("Error writing to FTP server: Arch.zip")));
    for (int i = 0; i < partNames.size(); ++i)
        EXPECT_EQ(remoteData(QStringLiteral("data/sub/") + partNames.at(i)), before.at(i)) << partNames.at(i).toStdString();
    // The folder holds the three old parts and nothing else, which rules out temporary parts left
    // from the failed upload.
    EXPECT_EQ(QDir(remote(QStringLiteral("data/sub"))).entryList(QDir::Files), partNames);
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\data\\sub\\big.bin"), false));
    // the root folder's archive went up: its file is gone from the source
    EXPECT_EQ(entryOf(remote(QStringLiteral("data/Arch.zip")), QStringLiteral("a.txt")), QByteArray("alpha two"));
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\data\\a.txt"), false));
    EXPECT_EQ(QDir(drives.host(QStringLiteral("C:\\tmp"))).entryList({QStringLiteral("OrvTemp*")}, QDir::Files),
              QStringList());
}

TEST_F(FtpDestTest, FailedUploadOfTheRunsArchiveIsKeptOnlyWhenTheUserAsks)
{
    // The main file is the one refused, and it is sent last. The segments .z01 and .z02 have
    // arrived by then, so their removal from the server is part of what is tested.
    ASSERT_TRUE(start(FtpPeer::Mode::Plain, {QStringLiteral("--refuse-stor"), QStringLiteral("Nightly.tmp.zip")}))
        << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\data\\a.txt"), "alpha");
    drives.write(QStringLiteral("C:\\data\\big.bin"), noiseBytes(150000, 3));
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::OneZip;
    task.Settings.ZipName = QStringLiteral("Nightly");
    task.Settings.MaxZipSize = 65536;
    const QString question = QStringLiteral("Error copying zip archive to FTP server!\r\nSave temporary zip archive?");
    struct Case
    {
        const char *name;
        TInteraction interaction;
        bool yes;
        QString folder;  // the folder picked
        QString saved;   // where the archive must be then, empty: nowhere
    };
    // The archive is saved only when all three come together: a run that may ask, the answer yes
    // and a folder picked. The unattended row has yes and a folder set on purpose, to show that
    // without a question neither is used. The work folder is a case of its own because the
    // temporary archive lies there already.
    const Case cases[] = {
        {"unattended", TInteraction::Quiet, true, QStringLiteral("E:\\saved"), QString()},
        {"answered no", TInteraction::Prompt, false, QStringLiteral("E:\\saved"), QString()},
        {"no folder picked", TInteraction::Prompt, true, QString(), QString()},
        {"another folder", TInteraction::Prompt, true, QStringLiteral("E:\\saved"), QStringLiteral("E:\\saved\\Nightly.zip")},
        {"the work folder", TInteraction::Prompt, true, QStringLiteral("C:\\tmp"), QStringLiteral("C:\\tmp\\Nightly.zip")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made again in each round, as a round that saved an archive removes the folder at its
        // end. An empty folder is also what the rows without a saved archive check for.
        QDir().mkpath(drives.host(QStringLiteral("E:\\saved")));
        host.Exit = 0;
        host.Questions.clear();
        host.ConfirmAnswer = c.yes;
        host.FolderAnswer = c.folder;
        clearLog();
        run(0, c.interaction);
        EXPECT_EQ(host.Exit, 4) << logText().toStdString();
        EXPECT_TRUE(logText().contains(QStringLiteral("Error writing to FTP server: Nightly.zip")));
        // Holds in both directions: the question must be asked when the run may prompt, and must
        // not be asked when it is unattended.
        EXPECT_EQ(host.Questions.contains(question), c.interaction == TInteraction::Prompt);
        // nothing of the archive stays on the server, not even the segments that did arrive
        EXPECT_TRUE(QDir(remote(QString())).entryList({QStringLiteral("Nightly*")}, QDir::Files).isEmpty());
        EXPECT_EQ(QDir(drives.host(QStringLiteral("C:\\tmp"))).entryList({QStringLiteral("OrvTemp*")}, QDir::Files),
                  QStringList());
        if (c.saved.isEmpty()) {
            EXPECT_TRUE(QDir(drives.host(QStringLiteral("E:\\saved"))).isEmpty());
            EXPECT_FALSE(logText().contains(QStringLiteral("Temporary zip archive saved as")));
            continue;
        }
        EXPECT_TRUE(logText().contains(QStringLiteral("Temporary zip archive saved as \"") + c.saved
                                       + QStringLiteral("\" (3 S)")))
            << logText().toStdString();
        const QString saved = drives.host(c.saved);
        // The last three letters are cut off and replaced, so Nightly.zip leads to Nightly.z02.
        // The user must get all the segments, since the main file alone cannot be opened.
        EXPECT_TRUE(QFileInfo::exists(saved.chopped(3) + QStringLiteral("z02")));
        EXPECT_TRUE(archiveTestsWhole(saved));
        QDir(drives.host(QStringLiteral("E:\\saved"))).removeRecursively();
        // Needed for the row that saves into the work folder: its files would otherwise stay in
        // C:\tmp after the round.
        for (const QString &f : QDir(drives.host(QStringLiteral("C:\\tmp"))).entryList({QStringLiteral("Nightly*")}))
            QFile::remove(drives.host(QStringLiteral("C:\\tmp\\") + f));
    }
}

} // namespace

// ---- rules the walk, the clearing and the synchronisation keep for both kinds of destination ----

TEST_F(FtpDestTest, EntriesSharingADestinationFolderKeepBothBackupsOnEitherKind)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    // Two folders of the same name go to one destination folder.
    drives.write(QStringLiteral("C:\\a\\data\\one.txt"), "1");
    drives.write(QStringLiteral("C:\\b\\data\\two.txt"), "2");
    addSource(QStringLiteral("C:\\a\\data"));
    addSource(QStringLiteral("C:\\b\\data"));
    task.Settings.DestMode = StorageModes::Root;
    struct Case
    {
        bool clear; // the second entry would clear, else synchronise, what the first one wrote
        QString line;
    };
    const Case cases[] = {{false, QStringLiteral("Overlapping directory was not synchronized: ")},
                          {true, QStringLiteral("Overlapping directory was not deleted: ")}};
    for (const DestKind &k : kinds) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(k.name) + (c.clear ? " clearing" : " synchronisation"));
            useKind(k);
            // Just one of the two ways of deleting is active in each round. When clearing is
            // tested, the synchronisation is off and cannot be what removes or protects the file.
            task.Settings.ClearDest = c.clear;
            task.Settings.SyncMode = c.clear ? 0 : 1;
            run();
            // Seen from the second entry alone one.txt is an orphan, since C:\b\data does not hold
            // it. It survives only because the run remembers that an earlier entry wrote to the
            // same folder.
            EXPECT_EQ(readFile(stored(k, QStringLiteral("data/one.txt"))), QByteArray("1")) << logText().toStdString();
            EXPECT_EQ(readFile(stored(k, QStringLiteral("data/two.txt"))), QByteArray("2"));
            EXPECT_TRUE(logText().contains(c.line)) << logText().toStdString();
        }
    }
}

TEST_F(FtpDestTest, EmptyUnmountedMountPointDeletesNothingOnEitherKind)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    // The source folder is where the system mounts a volume, and nothing is mounted there.
    QDir().mkpath(drives.host(QStringLiteral("C:\\mnt\\usb")));
    // A mount table naming the source folder as the place of a volume that is not mounted by
    // itself. The host path is used because that is where drive C: really lies in the test.
    const QString table = work.write(QStringLiteral("fstab"),
                                     "UUID=1234 / ext4 defaults 0 1\nLABEL=USB "
                                         + QFile::encodeName(drives.host(QStringLiteral("C:\\mnt\\usb")))
                                         + " vfat noauto,user 0 0\n");
    qputenv("ORVANE_FSTAB", QFile::encodeName(table));
    task.Settings.DestMode = StorageModes::Root; // C:\mnt\usb goes to usb
    // With mode 1 an empty source folder would normally mean that everything stored is an orphan.
    // This is what makes an unmounted volume dangerous: its mount point is there and looks empty.
    task.Settings.SyncMode = 1;
    addSource(QStringLiteral("C:\\mnt\\usb"));
    for (const DestKind &k : kinds) {
        SCOPED_TRACE(k.name);
        useKind(k);
        putStored(k, QStringLiteral("usb/photo.jpg"), "precious");
        putStored(k, QStringLiteral("usb/albums/a.jpg"), "precious");
        run();
        EXPECT_EQ(readFile(stored(k, QStringLiteral("usb/photo.jpg"))), QByteArray("precious")) << logText().toStdString();
        EXPECT_EQ(readFile(stored(k, QStringLiteral("usb/albums/a.jpg"))), QByteArray("precious"));
        EXPECT_TRUE(logText().contains(QStringLiteral("Synchronize - Error accessing directory: \"C:\\mnt\\usb\"")))
            << logText().toStdString();
    }
    // The variable belongs to the whole test process, so it is removed again before other tests
    // run.
    qunsetenv("ORVANE_FSTAB");
}

TEST_F(FtpDestTest, FullRunClearsTheArchiveBitsOfWhatTheDestinationHoldsOnEitherKind)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    const QString outer = QStringLiteral("C:\\data\\outer");
    const QString inner = QStringLiteral("C:\\data\\outer\\inner");
    const QString file = QStringLiteral("C:\\data\\outer\\inner\\in.txt");
    drives.write(file, "in");
    drives.write(QStringLiteral("C:\\data\\outer\\skip.txt"), "s");
    // Only the inner folder is selected; the outer one is walked through to reach it.
    TExtensionList &e = addSource(QStringLiteral("C:\\data"));
    e.IncludeDirs = true;
    e.SubDirList.Add(inner + QLatin1Char('\\'));
    task.Settings.DestMode = StorageModes::Root;
    for (const DestKind &k : kinds) {
        SCOPED_TRACE(k.name);
        useKind(k);
        // An ordinary run first brings the files to the destination. Only then can the full run
        // find everything up to date and have nothing to copy.
        ctx.Options.SpecMode = 0;
        run();
        ASSERT_EQ(readFile(stored(k, QStringLiteral("data/outer/inner/in.txt"))), QByteArray("in")) << logText().toStdString();
        EXPECT_FALSE(QFileInfo::exists(stored(k, QStringLiteral("data/outer/skip.txt"))));
        // The bit is set on the two folders and the file by hand, so that the checks below see
        // what the full run cleared and not what the first run had already done.
        for (const QString &p : {outer, inner, file})
            ASSERT_EQ(FileSetAttr(p, FileGetAttr(p, false) | faArchive, false), 0);

        // A full run: the file is up to date at the destination, so it loses its archive bit
        // as a copied file would, and so does its folder; the folder that was not selected keeps it.
        ctx.Options.SpecMode = 1;
        run();
        // Set back at once so that the full mode does not leak into the next round.
        ctx.Options.SpecMode = 0;
        EXPECT_EQ(copied, 0) << logText().toStdString();
        EXPECT_FALSE(FileGetAttr(file, false) & faArchive);
        EXPECT_FALSE(FileGetAttr(inner, false) & faArchive);
        // The folder outer was only passed through and not backed up. Clearing its bit would claim
        // a backup that never took place.
        EXPECT_TRUE(FileGetAttr(outer, false) & faArchive);
    }
}

// The synchronisation is one walk over either kind of destination: every rule in which the local
// and the FTP synchronisation once differed, each row on both kinds.
TEST_F(FtpDestTest, SynchronisationRulesHoldOnEitherKind)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    const QString date = FormatDateTime(QStringLiteral("yyyy-mm-dd"), Now());
    const QDateTime t0(QDate(2024, 1, 1), QTime(8, 0));
    // A file of the source in a new version: the run replaces its stored copy.
    auto version = [&](const char *data, int day) {
        drives.write(QStringLiteral("C:\\data\\r.txt"), data);
        setTime(QStringLiteral("C:\\data\\r.txt"), t0.addDays(day));
    };
    auto files = [&](const DestKind &k, const QString &rel) {
        return QDir(stored(k, rel)).entryList(QDir::Files);
    };
    // One rule per row. The loop below resets the task and the folders, calls setUp, makes one run
    // and then calls check, so setUp has to leave everything ready for that last run.
    struct Row
    {
        const char *name;
        std::function<void(const DestKind &)> setUp; // the task, the source and what an earlier run left
        std::function<void(const DestKind &)> check; // after one more run
    };
    const QList<Row> rows = {
        {"mode 2 removes a selected file whose source is gone",
         [&](const DestKind &k) {
             task.Settings.SyncMode = 2;
             drives.write(QStringLiteral("C:\\data\\keep.txt"), "k");
             putStored(k, QStringLiteral("data/gone.txt"), "old");
         },
         [&](const DestKind &k) {
             EXPECT_FALSE(QFileInfo::exists(stored(k, QStringLiteral("data/gone.txt"))));
             EXPECT_TRUE(QFileInfo::exists(stored(k, QStringLiteral("data/keep.txt"))));
         }},
        {"a linked source folder that is not followed has no folder at the destination",
         [&](const DestKind &k) {
             drives.write(QStringLiteral("C:\\elsewhere\\e.txt"), "e");
             drives.write(QStringLiteral("C:\\data\\keep.txt"), "k");
             ASSERT_TRUE(QFile::link(drives.host(QStringLiteral("C:\\elsewhere")), drives.host(QStringLiteral("C:\\data\\lnk"))));
             // The link is in the source but is not followed, so the stored folder of its name
             // counts as an orphan. The check also reads the file behind the link, because the
             // removal must not reach through to the source.
             task.Settings.UseJunctions = false;
             putStored(k, QStringLiteral("data/lnk/e.txt"), "old");
         },
         [&](const DestKind &k) {
             EXPECT_FALSE(QFileInfo::exists(stored(k, QStringLiteral("data/lnk/e.txt"))));
             EXPECT_EQ(readFile(drives.host(QStringLiteral("C:\\elsewhere\\e.txt"))), QByteArray("e"));
         }},
        {"an emptied folder stays unless the task removes empty folders",
         [&](const DestKind &k) {
             drives.write(QStringLiteral("C:\\data\\keep.txt"), "k");
             // The folder still exists in the source, only without files. So the stored file goes
             // but the stored folder stays.
             QDir().mkpath(drives.host(QStringLiteral("C:\\data\\sub")));
             putStored(k, QStringLiteral("data/sub/gone.txt"), "old");
         },
         [&](const DestKind &k) {
             EXPECT_FALSE(QFileInfo::exists(stored(k, QStringLiteral("data/sub/gone.txt"))));
             EXPECT_TRUE(QFileInfo(stored(k, QStringLiteral("data/sub"))).isDir());
         }},
        {"a removed file takes its backup security copies with it",
         [&](const DestKind &k) {
             task.Settings.KeepBak = true;
             task.Settings.BakSec.DirMode = TSecDirMode::SubDir;
             task.Settings.BakSec.DirPrefix = QStringLiteral("Sec");
             task.Settings.BakSec.DirSuffix = QStringLiteral("Copies");
             task.Settings.BakSec.FileSuffix = QStringLiteral("old");
             drives.write(QStringLiteral("C:\\data\\keep.txt"), "k");
             version("v1", 1);
             run();
             version("v2", 2);
             run();
             // The two runs must have left exactly one security copy, v1. Without it the later
             // check for an empty folder would pass with nothing to remove.
             ASSERT_EQ(files(k, QStringLiteral("data/SecCopies")).size(), 1) << logText().toStdString();
             QFile::remove(drives.host(QStringLiteral("C:\\data\\r.txt")));
         },
         [&](const DestKind &k) {
             EXPECT_FALSE(QFileInfo::exists(stored(k, QStringLiteral("data/r.txt"))));
             EXPECT_TRUE(files(k, QStringLiteral("data/SecCopies")).isEmpty());
         }},
        {"a security copy with the program's suffix is kept while its original is there",
         [&](const DestKind &k) {
             (void)k;
             ProgramContext().Settings.SecCopySettings.BakSuffix = QStringLiteral("bak");
             task.Settings.KeepBak = true;
             task.Settings.BakSec.DirMode = TSecDirMode::None;
             // With no suffix of its own the task falls back on the program's "bak". As there is
             // no security folder either, the copy lies right beside its original, where the
             // synchronisation could take it for an orphan.
             task.Settings.BakSec.FileSuffix.clear();
             version("v1", 1);
             run();
             // The new version is only written here and not yet backed up. The final run therefore
             // makes the security copy and synchronises the same folder straight afterwards.
             version("v2", 2);
         },
         [&](const DestKind &k) {
             const QStringList left = files(k, QStringLiteral("data"));
             EXPECT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
             EXPECT_TRUE(left.contains(QStringLiteral("r.txt")));
         }},
        {"orphans go into the security folder under their synchronisation names",
         [&](const DestKind &k) {
             ProgramContext().Settings.SecCopySettings.SyncSuffix = QStringLiteral("Sync");
             task.Settings.KeepSync = true;
             task.Settings.SyncSec.DirMode = TSecDirMode::SubDir;
             task.Settings.SyncSec.DirPrefix = QStringLiteral("Removed-");
             task.Settings.SyncSec.FileSuffix = QStringLiteral("%bdate%");
             drives.write(QStringLiteral("C:\\data\\keep.txt"), "k");
             putStored(k, QStringLiteral("data/o1.txt"), "o1");
             putStored(k, QStringLiteral("data/oldsub/x.txt"), "x");
         },
         [&](const DestKind &k) {
             EXPECT_EQ(readFile(stored(k, QStringLiteral("data/Removed-Sync/o1.") + date + QStringLiteral(".txt"))),
                       QByteArray("o1"));
             // An orphan folder moves as a whole, so the file in it keeps its plain name x.txt.
             // Only the single file o1.txt gets the date in its name.
             EXPECT_EQ(readFile(stored(k, QStringLiteral("data/Removed-Sync/oldsub/x.txt"))), QByteArray("x"));
             EXPECT_FALSE(QFileInfo::exists(stored(k, QStringLiteral("data/o1.txt"))));
             EXPECT_FALSE(QFileInfo::exists(stored(k, QStringLiteral("data/oldsub"))));
         }},
    };
    // The settings as they were before any row changed them. Each round starts from this copy, so
    // no row inherits the task options of another.
    const TTaskSettings plain = task.Settings;
    for (const Row &r : rows) {
        for (const DestKind &k : kinds) {
            SCOPED_TRACE(std::string(r.name) + " (" + k.name + ")");
            task.Settings = plain;
            task.Settings.DestKind = DestKindFromFlag(k.ftp);
            task.Settings.DestMode = StorageModes::Root;
            task.Settings.SyncMode = 1;
            task.Sources.Clear();
            addSource(QStringLiteral("C:\\data"));
            QDir(drives.host(QStringLiteral("C:\\data"))).removeRecursively();
            QDir(drives.host(QStringLiteral("C:\\elsewhere"))).removeRecursively();
            useKind(k);
            r.setUp(k);
            // A failed assertion inside setUp leaves only that function. Without this the loop
            // would go on and report follow-up errors from a half-prepared state.
            if (HasFatalFailure())
                return;
            // Some rows have already made runs of their own in setUp. The log is emptied so that
            // the checks judge only the final run.
            clearLog();
            run();
            EXPECT_EQ(host.Exit, 0) << logText().toStdString();
            EXPECT_FALSE(logText().contains(QStringLiteral("errors during synchronization"))) << logText().toStdString();
            r.check(k);
        }
    }
}

// A folder whose files did not all reach the destination is not synchronised afterwards (its
// failures would make stored copies look like orphans), and the run's final status says that
// its synchronisation did not take place, on either kind of destination.
TEST_F(FtpDestTest, SynchronisationSkippedAfterCopyErrorsIsAWarningOnEitherKind)
{
    ASSERT_TRUE(start()) << peer.Errors().toStdString();
    drives.write(QStringLiteral("C:\\data\\ok.txt"), "ok");
    drives.write(QStringLiteral("C:\\data\\blocked.txt"), "new");
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::Root;
    task.Settings.SyncMode = 1;
    const QString warning = QStringLiteral("Warning: There were errors during synchronization!");
    struct Case
    {
        bool blocked; // the file has become a link to nothing: its copy fails
    };
    // The round with the error comes first in the table; the one without shows that the orphan
    // does go when all files were copied, so it was the error that kept it.
    const Case cases[] = {{true}, {false}};
    const QString blocked = drives.host(QStringLiteral("C:\\data\\blocked.txt"));
    for (const DestKind &k : kinds) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(k.name) + (c.blocked ? " with a copy error" : " without errors"));
            useKind(k);
            // Whatever the last round left under this name has to go first: a link cannot be made
            // over an existing file, and writing to a dangling link would go to its target.
            QFile::remove(blocked);
            if (c.blocked)
                ASSERT_TRUE(QFile::link(drives.host(QStringLiteral("C:\\nowhere\\blocked.txt")), blocked));
            else
                drives.write(QStringLiteral("C:\\data\\blocked.txt"), "new");
            // The orphan is the probe of this test: it is still there after the run exactly when
            // the synchronisation was skipped.
            putStored(k, QStringLiteral("data/gone.txt"), "orphan");
            host.Exit = 0;
            host.FinalSecond.clear();
            run(0, TInteraction::Prompt);
            EXPECT_EQ(errors, c.blocked ? 1 : 0) << logText().toStdString();
            // One failed copy is enough for exit code 4, although the other file was stored as
            // usual.
            EXPECT_EQ(host.Exit, c.blocked ? 4 : 0);
            EXPECT_EQ(readFile(stored(k, QStringLiteral("data/ok.txt"))), QByteArray("ok"));
            EXPECT_EQ(logText().contains(QStringLiteral("Directory was not synchronized because of errors during backup")),
                      c.blocked)
                << logText().toStdString();
            EXPECT_EQ(QFileInfo::exists(stored(k, QStringLiteral("data/gone.txt"))), c.blocked);
            // The warning has to appear in the final status when the synchronisation was skipped,
            // and must be absent when it took place. The text was cleared before the run, so it
            // cannot come from an earlier round.
            EXPECT_EQ(host.FinalSecond == warning, c.blocked) << host.FinalSecond.toStdString();
        }
    }
}

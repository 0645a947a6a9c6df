// The mail component against a real SMTP server (aiosmtpd on 127.0.0.1): delivery and MIME
// structure as Python's email package reads them, every SASL mechanism, STARTTLS and implicit
// TLS with certificate checks, refused recipients, and the session log.
#include "support/TestSupport.h"
#include "transfer/zMailer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Tests fill this by position, in the order tls, user, password, mechs, refuse, so a new field
// belongs at the end. An empty user, mechs or refuse adds no argument to the server's command
// line.
struct ServerOptions {
    QString tls = QStringLiteral("none");
    QString user, password, mechs, refuse;
};

// GoogleTest makes a new object for each test, so each one has its own folder, certificates and
// server process. The usual path is start(), then mailer(), which copies the port start() chose,
// then Send(), then delivered(), which reads what the server wrote down.
class SmtpPeer : public ::testing::Test
{
protected:
    // The mail folder has to exist before the server gets its path. "server" is the certificate
    // the server shows; "other" serves as the mailer's client certificate and also as a root that
    // does not match the server.
    void SetUp() override
    {
        out = dir.file(QStringLiteral("mails"));
        QDir().mkpath(out);
        makeCert(QStringLiteral("server"));
        makeCert(QStringLiteral("other"));
    }

    // Runs after a failed ASSERT too, so a test that returns early leaves no server process
    // behind.
    void TearDown() override { stop(); }

    void makeCert(const QString &name)
    {
        QProcess p;
        p.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                 QStringLiteral("-keyout"), dir.file(name + QStringLiteral(".key")), QStringLiteral("-out"),
                 dir.file(name + QStringLiteral(".pem")), QStringLiteral("-days"), QStringLiteral("2"),
                 QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                 QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
        // A fatal failure here leaves only makeCert, but because it happens during SetUp,
        // GoogleTest then skips the test body.
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    // Returns nothing because FAIL() can only be used in a void function; a single attempt reports
    // through the bool of tryStart().
    void start(const ServerOptions &o = {})
    {
        // The port was free a moment ago; another test may have taken it since, so a server
        // that cannot bind is tried again on a fresh port.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (tryStart(o))
                return;
            // An attempt can fail with the process still alive, for instance when READY never
            // came. It must be gone before the same QProcess is started again.
            stop();
        }
        FAIL() << "SMTP peer did not start";
    }

    // Makes one attempt: picks a port, builds the arguments, starts the Python server and waits
    // until it reports that it is ready. A false result leaves the cleaning up to the caller.
    bool tryStart(const ServerOptions &o)
    {
        // Kept in the member because mailer() reads it later; each attempt replaces the value.
        port = orvtest::freePort();
        QStringList args = {orvtest::sourceDir() + QStringLiteral("/tests/peers/smtp_server.py"),
                            QStringLiteral("--port"), QString::number(port), QStringLiteral("--out"), out,
                            QStringLiteral("--tls"), o.tls, QStringLiteral("--cert"), dir.file(QStringLiteral("server.pem")),
                            QStringLiteral("--key"), dir.file(QStringLiteral("server.key"))};
        // The password is passed only together with a user; a password alone in the options has no
        // effect.
        if (!o.user.isEmpty())
            args << QStringLiteral("--user") << o.user << QStringLiteral("--password") << o.password;
        if (!o.mechs.isEmpty())
            args << QStringLiteral("--mechs") << o.mechs;
        if (!o.refuse.isEmpty())
            args << QStringLiteral("--refuse") << o.refuse;
        // The server's error output goes straight to the test's own, so a Python traceback shows
        // up in the test log, and standard output is left for the READY message.
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(orvtest::peerPython(), args);
        if (!server.waitForStarted(10000))
            return false;
        QByteArray line;
        // The word can arrive in pieces, so the output is collected before it is searched. The
        // loop also ends when the process exits or when 30 seconds pass with no new output, and
        // then the result below is false.
        while (!line.contains("READY") && server.state() == QProcess::Running && server.waitForReadyRead(30000))
            line += server.readAllStandardOutput();
        return line.contains("READY");
    }

    void stop()
    {
        // Makes a second call harmless: many tests never call stop() themselves, others do so in a
        // loop, and TearDown() calls it in either case.
        if (server.state() == QProcess::NotRunning)
            return;
        // Closing the server's standard input is the request to end. Only a process still running
        // ten seconds later is killed, and the second wait lets QProcess collect it.
        server.closeWriteChannel();
        if (!server.waitForFinished(10000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    // A mailer with the test's certificates as root, client certificate and key.
    std::unique_ptr<TzMailer> mailer(const QString &root = QStringLiteral("server.pem"))
    {
        // The root is a file name inside the test folder, not a path, hence the slash added to the
        // folder. Passing "other.pem" as root gives a mailer that does not accept the server.
        auto m = std::make_unique<TzMailer>(dir.path() + QLatin1Char('/'), root, QStringLiteral("other.pem"),
                                            QStringLiteral("other.key"), QString());
        m->Host = QStringLiteral("127.0.0.1");
        // Copied now, so start() has to come first. A mailer made without a server keeps port 0,
        // which is enough for saving a message to a file.
        m->Port = port;
        m->Timeout = 30000;
        m->From = {QStringLiteral("Orvane Backup"), QStringLiteral("backup@example.org")};
        m->Recipients.SetEMailAddresses(QStringLiteral("to@example.org"));
        m->Subject = QStringLiteral("Backup report");
        m->Body = {QStringLiteral("All files were copied.")};
        return m;
    }

    // The server numbers its mails from 1. A missing or unreadable file gives an empty object,
    // where toBool() is false and toString() is empty, so a check for false means something only
    // after Send() has been checked.
    QJsonObject delivered(int n = 1)
    {
        QFile f(out + QStringLiteral("/%1.json").arg(n));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // True when the session log shows an AUTH command sent to the server.
    static bool authSent(const QString &log)
    {
        // Both conditions are needed: the server's greeting may list AUTH among its abilities, and
        // only a line that starts with "Sent" came from the mailer.
        for (const QByteArray &line : orvtest::readFile(log).split('\n'))
            if (line.startsWith("Sent") && line.contains(": AUTH"))
                return true;
        return false;
    }

    // For tests that start several servers in a loop. Without it the 1.json of an earlier round
    // could be read as the mail of the current one.
    void clearMails()
    {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
    }

    // Joins the error list into one line for failure messages, each entry as the number of its
    // type, a colon and the text, with "; " between entries.
    static QString errors(const TzMailer &m)
    {
        QStringList l;
        for (const auto &e : m.ErrorList())
            l << QStringLiteral("%1:%2").arg(int(e.ErrType)).arg(e.ErrMsg);
        return l.join(QStringLiteral("; "));
    }

    // Declared first and so destroyed last: the QProcess below is gone before the folder with its
    // certificates and mails is removed.
    orvtest::TempDir dir;
    QString out;
    QProcess server;
    quint16 port = 0;
};

TEST_F(SmtpPeer, PlainMailArrivesWithSubjectBodyAndEnvelope)
{
    start();
    auto m = mailer();
    m->Subject = QStringLiteral("Sicherung für Müller");
    // A line that starts with a dot has to be doubled on the wire, since a lone dot ends the mail
    // in SMTP; the receiver takes the extra dot off again. The body check below shows that it
    // arrives single.
    m->Body = {QStringLiteral("Line one"), QStringLiteral(".starts with a dot"), QStringLiteral("Größe: 12 MB")};
    m->CCList.SetEMailAddresses(QStringLiteral("cc@example.org"));
    m->BCCList.SetEMailAddresses(QStringLiteral("bcc@example.org"));
    m->AddExtraHeader(QStringLiteral("X-Orvane-Task"), QStringLiteral("Daily"));
    ASSERT_TRUE(m->Send()) << errors(*m).toStdString();

    const QJsonObject j = delivered();
    EXPECT_EQ(j[QStringLiteral("subject")].toString(), QStringLiteral("Sicherung für Müller"));
    EXPECT_FALSE(j[QStringLiteral("tls")].toBool());
    EXPECT_EQ(j[QStringLiteral("mail_from")].toString(), QStringLiteral("backup@example.org"));
    const QJsonArray rcpt = j[QStringLiteral("rcpt_tos")].toArray();
    // One To, one CC and one BCC address make three envelope recipients, while the next check
    // makes sure the BCC address is not shown in the headers.
    EXPECT_EQ(rcpt.size(), 3);
    EXPECT_TRUE(j[QStringLiteral("bcc")].toString().isEmpty());
    EXPECT_EQ(j[QStringLiteral("headers")].toObject()[QStringLiteral("X-Orvane-Task")].toString(), QStringLiteral("Daily"));
    const QJsonObject part = j[QStringLiteral("parts")].toArray()[0].toObject();
    // No content type was set, and ö and ß both exist in Latin-1, so the body goes out in that
    // charset. SavedMessageParses covers text that needs UTF-8.
    EXPECT_EQ(part[QStringLiteral("charset")].toString(), QStringLiteral("iso-8859-1"));
    EXPECT_EQ(part[QStringLiteral("text")].toString(),
              QStringLiteral("Line one\r\n.starts with a dot\r\nGröße: 12 MB\r\n"));
    EXPECT_TRUE(j[QStringLiteral("defects")].toArray().isEmpty());
}

TEST_F(SmtpPeer, HtmlWithAlternativeAndAttachments)
{
    start();
    const QString txt = dir.write(QStringLiteral("run.log"), "log line 1\r\nlog line 2\r\n");
    QByteArray binData;
    // As 7 is odd, i * 7 modulo 256 runs through all 256 byte values before it repeats, so zero
    // bytes, line ends and dots all occur in the attachment.
    for (int i = 0; i < 70000; ++i)
        binData += char(i * 7);
    const QString bin = dir.write(QStringLiteral("log.zip"), binData);
    auto m = mailer();
    m->ContentType = TContentType::Html;
    m->HTMLBody = {QStringLiteral("<html><body><b>Done</b></body></html>")};
    // Each entry is a path, a bar and a type. The short "octet-stream" has to arrive as
    // application/octet-stream, as the type list below expects.
    m->Attachments.SetAttachedFiles({txt + QStringLiteral("|text/plain"), bin + QStringLiteral("|octet-stream")});
    ASSERT_TRUE(m->Send()) << errors(*m).toStdString();

    const QJsonArray parts = delivered()[QStringLiteral("parts")].toArray();
    QStringList types;
    for (const auto &p : parts)
        types << p.toObject()[QStringLiteral("type")].toString();
    // The list goes through the tree from the outside in: the mixed container, the alternative
    // container with its text and HTML versions, then the two files. That is why the log is
    // parts[4] and the zip parts[5].
    EXPECT_EQ(types, (QStringList{QStringLiteral("multipart/mixed"), QStringLiteral("multipart/alternative"),
                                  QStringLiteral("text/plain"), QStringLiteral("text/html"),
                                  QStringLiteral("text/plain"), QStringLiteral("application/octet-stream")}));
    const QJsonObject logPart = parts[4].toObject();
    EXPECT_EQ(logPart[QStringLiteral("filename")].toString(), QStringLiteral("run.log"));
    // The text file travels as it is, without base64. The base64 decoded on the next line is how
    // the server's JSON carries the bytes.
    EXPECT_EQ(logPart[QStringLiteral("cte")].toString(), QStringLiteral("8bit"));
    EXPECT_EQ(QByteArray::fromBase64(parts[5].toObject()[QStringLiteral("data")].toString().toLatin1()), binData);
}

TEST_F(SmtpPeer, EverySaslMechanismLogsInAndAWrongPasswordFails)
{
    // A new server per round is told to use just this mechanism, so a login that works cannot have
    // come from one of the others.
    for (const char *mech : {"LOGIN", "PLAIN", "CRAM-MD5", "CRAM-SHA1"}) {
        SCOPED_TRACE(mech);
        clearMails();
        start({QStringLiteral("none"), QStringLiteral("orv"), QStringLiteral("s3cret pass"), QString::fromLatin1(mech)});
        auto m = mailer();
        m->UserId = QStringLiteral("orv");
        m->Password = QStringLiteral("s3cret pass");
        EXPECT_TRUE(m->Send()) << errors(*m).toStdString();
        EXPECT_TRUE(delivered()[QStringLiteral("authenticated")].toBool());

        // The same mailer is used again, which also shows that a login that worked is not
        // remembered for the next Send().
        m->Password = QStringLiteral("wrong");
        EXPECT_FALSE(m->Send());
        // ASSERT rather than EXPECT, because the next lines read element 0 and must not run on an
        // empty list.
        ASSERT_EQ(m->ErrorList().size(), 1);
        EXPECT_EQ(m->ErrorList()[0].ErrType, TSendErrorType::Smtp);
        EXPECT_EQ(m->ErrorList()[0].ErrMsg, QStringLiteral("Authentication Failed"));
        // The first Send() wrote 1.json, so a mail let through in spite of the wrong password
        // would be number 2.
        EXPECT_FALSE(QFile::exists(out + QStringLiteral("/2.json")));
        // start() in the next round needs the process to have ended, as it uses the same QProcess.
        stop();
    }
}

TEST_F(SmtpPeer, UserWithoutPasswordSendsWithoutAuthentication)
{
    start();
    auto m = mailer();
    // A user name alone does not lead to a login: the mail still goes out and the server sees no
    // authentication.
    m->UserId = QStringLiteral("orv");
    ASSERT_TRUE(m->Send()) << errors(*m).toStdString();
    EXPECT_FALSE(delivered()[QStringLiteral("authenticated")].toBool());
}

TEST_F(SmtpPeer, StartTlsAndImplicitTlsWithATrustedServer)
{
    // Explicit and Required both begin in plain text and switch with STARTTLS; Implicit speaks TLS
    // from the first byte and needs a server started that way.
    const struct {
        const char *serverTls;
        TSecTransfer mode;
    } rows[] = {{"starttls", TSecTransfer::Explicit}, {"starttls", TSecTransfer::Required}, {"implicit", TSecTransfer::Implicit}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.serverTls);
        clearMails();
        start({QString::fromLatin1(r.serverTls), QStringLiteral("orv"), QStringLiteral("pw"), QString()});
        auto m = mailer();
        m->SetSecureTransfer(r.mode);
        m->UserId = QStringLiteral("orv");
        m->Password = QStringLiteral("pw");
        EXPECT_TRUE(m->Send()) << errors(*m).toStdString();
        const QJsonObject j = delivered();
        EXPECT_TRUE(j[QStringLiteral("tls")].toBool());
        EXPECT_TRUE(j[QStringLiteral("authenticated")].toBool());
        stop();
    }
}

// Mail over TLS needs no client certificate: with no certificate files at all the server is
// checked against the system's roots (here the test's root through SSL_CERT_FILE), with only the
// root file against that root; nothing else is needed.
TEST_F(SmtpPeer, TlsWithoutClientCertificateFiles)
{
    // A folder with no files at all, so none of the certificate names given to the mailer can be
    // found there.
    orvtest::TempDir empty;
    const QByteArray oldCertFile = qgetenv("SSL_CERT_FILE");
    qputenv("SSL_CERT_FILE", dir.file(QStringLiteral("server.pem")).toLocal8Bit());
    // Puts the variable back however the test ends, including the early return of the ASSERT
    // below, because the environment is shared with all later tests in the process. A null value
    // means the variable was not set before, which is different from set but empty.
    struct Restore {
        QByteArray v;
        ~Restore()
        {
            if (v.isNull())
                qunsetenv("SSL_CERT_FILE");
            else
                qputenv("SSL_CERT_FILE", v);
        }
    } restore{oldCertFile};
    QDir().mkpath(dir.file(QStringLiteral("onlyroot")));
    ASSERT_TRUE(QFile::copy(dir.file(QStringLiteral("server.pem")), dir.file(QStringLiteral("onlyroot/orvaneroot.pem"))));
    // The rows with systemRoots must stay first: the others change SSL_CERT_FILE and nothing in
    // the loop changes it back.
    const struct {
        const char *serverTls;
        TSecTransfer mode;
        bool systemRoots;
    } rows[] = {{"starttls", TSecTransfer::Explicit, true}, {"starttls", TSecTransfer::Required, true}, {"implicit", TSecTransfer::Implicit, true},
                {"starttls", TSecTransfer::Required, false}, {"implicit", TSecTransfer::Implicit, false}};
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(r.serverTls) + (r.systemRoots ? " system roots" : " root file"));
        // The system's roots now hold the wrong certificate, so a connection that works can only
        // have been accepted through orvaneroot.pem.
        if (!r.systemRoots)
            qputenv("SSL_CERT_FILE", dir.file(QStringLiteral("other.pem")).toLocal8Bit());
        clearMails();
        start({QString::fromLatin1(r.serverTls), QStringLiteral("orv"), QStringLiteral("pw"), QString()});
        const QString folder = r.systemRoots ? empty.path() + QLatin1Char('/') : dir.path() + QStringLiteral("/onlyroot/");
        // Neither folder holds orvane.crt or orvane.key, yet TlsAvailable() has to be true.
        TzMailer m(folder, QStringLiteral("orvaneroot.pem"), QStringLiteral("orvane.crt"), QStringLiteral("orvane.key"),
                   QString());
        EXPECT_TRUE(m.TlsAvailable());
        m.Host = QStringLiteral("127.0.0.1");
        m.Port = port;
        m.Timeout = 30000;
        m.From = {QStringLiteral("Orvane Backup"), QStringLiteral("backup@example.org")};
        m.Recipients.SetEMailAddresses(QStringLiteral("to@example.org"));
        m.Subject = QStringLiteral("Backup report");
        m.Body = {QStringLiteral("All files were copied.")};
        m.SetSecureTransfer(r.mode);
        m.UserId = QStringLiteral("orv");
        m.Password = QStringLiteral("pw");
        EXPECT_TRUE(m.Send()) << errors(m).toStdString();
        const QJsonObject j = delivered();
        EXPECT_TRUE(j[QStringLiteral("tls")].toBool());
        EXPECT_TRUE(j[QStringLiteral("authenticated")].toBool());
        stop();
    }
}

TEST_F(SmtpPeer, NothingIsSentWithoutTheDemandedTls)
{
    // The server offers no STARTTLS: the required mode sends nothing, not even the password.
    start({QStringLiteral("none"), QStringLiteral("orv"), QStringLiteral("pw"), QString()});
    auto m = mailer();
    m->SetSecureTransfer(TSecTransfer::Required);
    m->UserId = QStringLiteral("orv");
    m->Password = QStringLiteral("pw");
    // The mail folder alone could only show that no mail arrived; the log also shows whether a
    // login was tried before the mailer gave up.
    const QString log = dir.file(QStringLiteral("SmtpLog.txt"));
    m->SetLogname(log);
    m->SetWriteLogFile(true);
    EXPECT_FALSE(m->Send());
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/1.json")));
    EXPECT_FALSE(authSent(log));
}

TEST_F(SmtpPeer, AnUntrustedServerCertificateIsRefusedBeforeLogin)
{
    start({QStringLiteral("starttls"), QStringLiteral("orv"), QStringLiteral("pw"), QString()});
    auto m = mailer(QStringLiteral("other.pem")); // a root that did not sign the server's certificate
    // Explicit is used on purpose in this check: even in this mode a failed certificate check ends
    // the sending, and the mailer does not go on in plain text.
    m->SetSecureTransfer(TSecTransfer::Explicit);
    m->UserId = QStringLiteral("orv");
    m->Password = QStringLiteral("pw");
    const QString log = dir.file(QStringLiteral("SmtpLog.txt"));
    m->SetLogname(log);
    m->SetWriteLogFile(true);
    EXPECT_FALSE(m->Send());
    ASSERT_EQ(m->ErrorList().size(), 1);
    EXPECT_EQ(m->ErrorList()[0].ErrType, TSendErrorType::Smtp);
    EXPECT_TRUE(m->ErrorList()[0].ErrMsg.contains(QStringLiteral("not trusted")));
    EXPECT_FALSE(authSent(log));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/1.json")));
}

TEST_F(SmtpPeer, RequiredTlsWithoutCertificateFilesMakesNoConnection)
{
    TzMailer m; // a mailer made without TLS
    m.Host = QStringLiteral("127.0.0.1");
    m.Port = orvtest::freePort();
    m.SetSecureTransfer(TSecTransfer::Required);
    EXPECT_FALSE(m.TlsAvailable());
    EXPECT_FALSE(m.Send());
    ASSERT_EQ(m.ErrorList().size(), 1);
    EXPECT_EQ(m.ErrorList()[0].ErrType, TSendErrorType::NoSecure);
    EXPECT_EQ(m.ErrorList()[0].ErrMsg, QStringLiteral("Error creating SSL session."));
}

TEST_F(SmtpPeer, RefusedRecipientStopsOrContinues)
{
    // The fifth field makes the server refuse the address containing "bad"; with no user given, no
    // login takes part.
    start({QStringLiteral("none"), QString(), QString(), QString(), QStringLiteral("bad")});
    auto m = mailer();
    m->Recipients.SetEMailAddresses(QStringLiteral("bad@example.org, good@example.org"));

    EXPECT_FALSE(m->Send());
    ASSERT_EQ(m->ErrorList().size(), 2) << errors(*m).toStdString();
    EXPECT_EQ(m->ErrorList()[0].ErrType, TSendErrorType::FailedRecipient);
    EXPECT_EQ(m->ErrorList()[0].ErrMsg, QStringLiteral("bad@example.org"));
    EXPECT_EQ(m->ErrorList()[1].ErrType, TSendErrorType::Smtp);
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/1.json")));

    m->ContinueOnFailedRecipient = true;
    // Send() still returns false although the mail is delivered, so a caller has to read the error
    // list to tell a partial delivery from none.
    EXPECT_FALSE(m->Send());
    // One entry, not three: each Send() begins with an empty error list.
    ASSERT_EQ(m->ErrorList().size(), 1);
    EXPECT_EQ(m->ErrorList()[0].ErrType, TSendErrorType::FailedRecipient);
    // The first attempt stored nothing, so this mail is number 1.
    const QJsonArray rcpt = delivered()[QStringLiteral("rcpt_tos")].toArray();
    ASSERT_EQ(rcpt.size(), 1);
    EXPECT_EQ(rcpt[0].toString(), QStringLiteral("good@example.org"));
}

TEST_F(SmtpPeer, SessionLogNeverShowsCredentials)
{
    // With both mechanisms on offer the mailer picks LOGIN, as the log check below expects. LOGIN
    // sends user and password as separate base64 lines, so the log is searched for those forms as
    // well as for the plain password.
    start({QStringLiteral("none"), QStringLiteral("orv"), QStringLiteral("Top$ecret"), QStringLiteral("LOGIN,PLAIN")});
    auto m = mailer();
    m->UserId = QStringLiteral("orv");
    m->Password = QStringLiteral("Top$ecret");
    const QString log = dir.file(QStringLiteral("SmtpLog.txt"));
    m->SetLogname(log);
    m->SetWriteLogFile(true);
    ASSERT_TRUE(m->Send()) << errors(*m).toStdString();
    const QByteArray text = orvtest::readFile(log);
    EXPECT_TRUE(text.contains("AUTH LOGIN"));
    EXPECT_TRUE(text.contains("MAIL FROM"));
    EXPECT_FALSE(text.contains("Top$ecret"));
    EXPECT_FALSE(text.contains(QByteArray("Top$ecret").toBase64()));
    // The user name counts as a credential too; in the session it would appear as "b3J2".
    EXPECT_FALSE(text.contains(QByteArray("orv").toBase64()));
}

TEST_F(SmtpPeer, SavedMessageParses)
{
    // No server runs here, since SaveToFile() needs no connection.
    auto m = mailer();
    m->ContentType = TContentType::Utf8;
    // The dash does not exist in Latin-1, so this text really needs UTF-8. The 1500 letters are
    // longer than the 998 characters a mail line may have, so the encoding must split the line and
    // the parser must get it back in one piece.
    m->Body = {QStringLiteral("Zeile 1 – äöü"), QString(1500, QLatin1Char('z'))};
    const QString file = dir.file(QStringLiteral("saved.eml"));
    ASSERT_TRUE(m->SaveToFile(file));
    QProcess p;
    p.start(orvtest::peerPython(), {orvtest::sourceDir() + QStringLiteral("/tests/peers/mailparse.py"), file});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QJsonObject j = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_EQ(j[QStringLiteral("subject")].toString(), QStringLiteral("Backup report"));
    const QJsonObject part = j[QStringLiteral("parts")].toArray()[0].toObject();
    EXPECT_EQ(part[QStringLiteral("charset")].toString(), QStringLiteral("utf-8"));
    EXPECT_EQ(part[QStringLiteral("text")].toString(),
              QStringLiteral("Zeile 1 – äöü\r\n") + QString(1500, QLatin1Char('z')) + QStringLiteral("\r\n"));
}

} // namespace

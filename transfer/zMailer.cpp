/*
 * Builds a mail from the mailer's fields and either writes it to a file or delivers it over SMTP,
 * optionally through TLS. Send resets the error list and abort flag, builds the whole message in
 * memory, then hands it to sendSession, which runs the dialogue in fixed order: connect, greeting,
 * EHLO, STARTTLS, login, sender, recipients, data, QUIT. The free helpers turn replies into
 * SmtpReply values, and unexpected ones become ENetError exceptions. Send catches these and turns
 * them into entries of fErrorList, so callers see a bool and that list. The TLS context is
 * prepared in the constructor and must exist before a secure Send.
 */
#include "transfer/zMailer.h"

#include "foundation/WholeFiles.h"
#include "platform/WinPath.h"
#include "platform/WinSystem.h"
#include "transfer/FtpReply.h"
#include "transfer/NetConnection.h"
#include "transfer/TlsContext.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace {

const char kNoSecure[] = "Error creating SSL session.";
const char kUnknown[] = "Unknown or other error: Can not determine owner, other error, or the error can not be revealed.";

struct SmtpReply {
    int Code = 0;
    QList<QByteArray> Lines;   // text of each line without the code

    QString Text() const
    {
        QStringList parts;
        for (const QByteArray &l : Lines)
            parts << QString::fromUtf8(l);
        return parts.join(QLatin1Char(' ')).trimmed();
    }
    // Covers the 2xx and 3xx classes, so an intermediate reply such as 334 or 354 counts as well.
    bool Ok() const { return Code >= 200 && Code < 400; }
};

// SMTP replies have the form of FTP replies: "250-" lines up to a closing "250 " line.
SmtpReply readReply(TNetConnection &con)
{
    // The reader keeps state between lines, so each reply needs a fresh one. The loop ends at the
    // closing line or with an exception.
    TFtpReplyReader reader;
    for (;;) {
        const QString line = QString::fromUtf8(con.ReadLine(4096));
        const TFtpReplyReader::TState state = reader.Feed(line);
        if (state == TFtpReplyReader::TState::Invalid)
            throw ENetError(TNetErrorKind::Other, QStringLiteral("Invalid reply from the server: %1").arg(line));
        if (state == TFtpReplyReader::TState::Done)
            break;
    }
    SmtpReply r;
    r.Code = reader.Reply().Code;
    for (const QString &l : reader.Reply().Lines)
        r.Lines << l.toUtf8();
    return r;
}

// One command, one reply: reading the reply here keeps the dialogue in step. The secret flag goes
// on to WriteLine and is set for the lines that carry credentials.
SmtpReply command(TNetConnection &con, const QByteArray &line, bool secret = false)
{
    con.WriteLine(line, secret);
    return readReply(con);
}

// Sends a command and demands one of the given reply codes; any other reply raises its text.
SmtpReply expect(TNetConnection &con, const QByteArray &line, std::initializer_list<int> codes, bool secret = false)
{
    SmtpReply r = command(con, line, secret);
    for (int c : codes)
        if (r.Code == c)
            return r;
    throw ENetError(TNetErrorKind::Reply, r.Text(), r.Code);
}

// The name must be given in upper case, as only the server's line is converted. Requiring a space
// or "=" after the name lets "AUTH" match "AUTH LOGIN" and "AUTH=LOGIN" but not "AUTHX".
bool hasCapability(const QList<QByteArray> &caps, const QByteArray &name)
{
    for (const QByteArray &c : caps) {
        const QByteArray u = c.trimmed().toUpper();
        if (u == name || u.startsWith(name + ' ') || u.startsWith(name + '='))
            return true;
    }
    return false;
}

// Accepts both spellings of the line; each prefix is five characters long, hence mid(5). "AUTH
// LOGIN PLAIN" gives LOGIN and PLAIN. A mechanism listed twice stays twice, which does not matter
// to a contains() test.
QStringList authMechanisms(const QList<QByteArray> &caps)
{
    QStringList list;
    for (const QByteArray &c : caps) {
        const QByteArray u = c.trimmed().toUpper();
        if (u.startsWith("AUTH ") || u.startsWith("AUTH="))
            for (const QByteArray &m : u.mid(5).split(' '))
                if (!m.isEmpty())
                    list << QString::fromLatin1(m);
    }
    return list;
}

// The answer is the user name, a space and the HMAC of the decoded challenge in lower-case hex,
// keyed with the password, all in Base64. The digest has 32 digits with MD5 and 40 with SHA-1.
QByteArray cramResponse(const QByteArray &user, const QByteArray &password, const QByteArray &challengeB64,
                        QCryptographicHash::Algorithm algo)
{
    const QByteArray challenge = QByteArray::fromBase64(challengeB64.trimmed());
    const QByteArray digest = QMessageAuthenticationCode::hash(challenge, password, algo).toHex();
    return (user + ' ' + digest).toBase64();
}

} // namespace

QString TMailAddressList::EMailAddresses() const
{
    QStringList l;
    for (const TMailAddress &a : fItems)
        l << a.Text();
    return l.join(QStringLiteral(", "));
}

TzMailer::TzMailer()
{
    // the user's private temporary folder (the shared one, or a TMPDIR that is not there, never)
    fLog.SetFileName(win::tempPath() + QStringLiteral("SmtpLog.txt"));
}

TzMailer::TzMailer(const QString &Path, const QString &Root, const QString &Cert, const QString &Key,
                   const QString &Pwd)
    : TzMailer()
{
    fCertPwd = Pwd;
    if (!TTlsContext::LibraryAvailable())
        return;
    // Path and name are joined without a separator, so Path must end with one. A file that is not
    // there counts as not configured.
    auto present = [&Path](const QString &name) {
        return !name.isEmpty() && QFile::exists(Path + name) ? Path + name : QString();
    };
    const QString root = present(Root);
    QString cert = present(Cert), key = present(Key);
    // A certificate is of use only with its key, so if either is missing both are dropped and no
    // client certificate is set.
    if (cert.isEmpty() || key.isEmpty())
        cert.clear(), key.clear();
    fTls = std::make_unique<TTlsContext>();
    fTls->SetFiles(root, cert, key);
    // The password is looked up when the context asks for it, so OnSSLPassword may be assigned
    // after construction and can replace the stored one. The lambda holds this, so the mailer must
    // stay at its address.
    fTls->SetKeyPassword([this] {
        QString pwd = fCertPwd;
        if (OnSSLPassword)
            OnSSLPassword(pwd);
        return pwd.toUtf8();
    });
    fTLSAvail = true;
}

TzMailer::~TzMailer() = default;

QString TzMailer::About() const
{
    return QStringLiteral("TzMailer %1").arg(QStringLiteral(ORV_VERSION));
}

// Names are unique regardless of case: adding "x-test" after "X-Test" replaces the contents but
// keeps the first spelling and position.
void TzMailer::AddExtraHeader(const QString &fId, const QString &fContents)
{
    for (auto &h : fExtraHeaders) {
        if (h.first.compare(fId, Qt::CaseInsensitive) == 0) {
            h.second = fContents;
            return;
        }
    }
    fExtraHeaders.append({fId, fContents});
}

// Serves as the loader that buildMessage passes to BuildMailMessage. A path that converts to
// nothing counts as a failed read.
bool TzMailer::ReadAttachment(const QString &file, QByteArray *contents)
{
    // Attachments are named by Windows paths; a host path is taken as it stands.
    const QString path = file.startsWith(QLatin1Char('/')) ? win::fromHostPath(file) : file;
    return !path.isEmpty() && ReadWholeFile(path, *contents) == 0;
}

// SaveToFile and Send both build here, so a new mail field has to be copied in this one place to
// reach both.
bool TzMailer::buildMessage(QByteArray *out, QString *error)
{
    TMailMessage m;
    m.From = From;
    m.Recipients = Recipients.Items();
    m.CC = CCList.Items();
    m.BCC = BCCList.Items();
    m.Subject = Subject;
    m.Body = Body;
    m.HTMLBody = HTMLBody;
    m.ContentType = ContentType;
    m.Priority = Priority;
    m.ExtraHeaders = fExtraHeaders;
    m.Attachments = Attachments.AttachedFiles();
    return BuildMailMessage(m, &TzMailer::ReadAttachment, out, error);
}

void TzMailer::addError(TSendErrorType type, const QString &text)
{
    fErrorList.append({type, text});
}

// Reports failure by its result alone; fErrorList keeps the entries of the last Send.
bool TzMailer::SaveToFile(const QString &AFilename)
{
    QByteArray msg;
    QString error;
    if (!buildMessage(&msg, &error))
        return false;
    const QString path = AFilename.startsWith(QLatin1Char('/')) ? win::fromHostPath(AFilename) : AFilename;
    return !path.isEmpty() && WriteWholeFile(path, msg) == 0;
}

bool TzMailer::Send()
{
    fErrorList.clear();
    // An abort requested before this point is forgotten; only one made while Send runs takes
    // effect.
    fAbort.store(false);
    if (fSecure != TSecTransfer::Plain && !fTLSAvail) {
        addError(TSendErrorType::NoSecure, QString::fromLatin1(kNoSecure));
        if (fLog.Active())
            fLog.Error(QStringLiteral("Error %1 %2").arg(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss")),
                                                        QString::fromLatin1(kNoSecure)));
        return false;
    }
    try {
        QByteArray msg;
        QString error;
        if (!buildMessage(&msg, &error)) {
            addError(TSendErrorType::Unknown, QString::fromLatin1(kUnknown));
            return false;
        }
        if (OnBeginSend)
            OnBeginSend(msg.size());
        sendSession(msg);
        if (OnEndSend)
            OnEndSend();
    } catch (const ENetError &e) {
        addError(TSendErrorType::Smtp, e.Message);
    } catch (...) {
        addError(TSendErrorType::Unknown, QString::fromLatin1(kUnknown));
    }
    // False does not always mean nothing was sent: with ContinueOnFailedRecipient set, one refused
    // recipient leaves an entry although the others may have received the mail.
    return fErrorList.isEmpty();
}

void TzMailer::checkServerCertificate(TNetConnection &con)
{
    X509 *cert = con.PeerCertificate();
    const long result = con.VerifyResult();
    // OpenSSL also reports X509_V_OK when the peer presented no certificate, so the null test is
    // needed beside the result.
    if (!cert || result != X509_V_OK) {
        const char *why = cert ? X509_verify_cert_error_string(result) : "no certificate";
        throw ENetError(TNetErrorKind::Tls, QStringLiteral("The server certificate is not trusted: %1").arg(QString::fromUtf8(why)));
    }
    const QByteArray host = Host.trimmed().toUtf8();
    // Host may be an IP address or a name. The address check returns a negative value for text
    // that is not an address, hence the comparison with 1 before the name check is tried.
    const bool match = X509_check_ip_asc(cert, host.constData(), 0) == 1
                       || X509_check_host(cert, host.constData(), size_t(host.size()), 0, nullptr) == 1;
    if (!match)
        throw ENetError(TNetErrorKind::Tls, QStringLiteral("The server certificate does not name the host %1.").arg(Host));
}

// The order of this list decides, not the server's: an offer of "CRAM-MD5 PLAIN" uses PLAIN. The
// first match is final; if it is refused, an exception follows and no other mechanism is tried.
void TzMailer::authenticate(TNetConnection &con, const QStringList &offered)
{
    const QByteArray user = UserId.toUtf8();
    const QByteArray pass = Password.toUtf8();
    for (const char *mech : {"LOGIN", "PLAIN", "CRAM-MD5", "CRAM-SHA1"}) {
        if (!offered.contains(QLatin1String(mech)))
            continue;
        SmtpReply r;
        const QByteArray m(mech);
        if (m == "LOGIN") {
            r = command(con, "AUTH LOGIN");
            // Each step needs a 334 before the next is sent; otherwise r keeps the refusing reply,
            // whose code ends up in the exception.
            if (r.Code == 334)
                r = command(con, user.toBase64(), true);
            if (r.Code == 334)
                r = command(con, pass.toBase64(), true);
        } else if (m == "PLAIN") {
            // The fields are separated by NUL bytes, with an empty first field. They are built by
            // count because a "\0" literal would end as an empty string. User "a" and password "b"
            // give "AGEAYg==".
            r = command(con, "AUTH PLAIN " + (QByteArray(1, '\0') + user + QByteArray(1, '\0') + pass).toBase64(), true);
        } else {
            r = command(con, "AUTH " + m);
            if (r.Code == 334) {
                const auto algo = m == "CRAM-MD5" ? QCryptographicHash::Md5 : QCryptographicHash::Sha1;
                // value(0) yields an empty challenge instead of an invalid access when the reply
                // has no lines.
                r = command(con, cramResponse(user, pass, r.Lines.value(0), algo), true);
            }
        }
        if (r.Code == 235)
            return;
        throw ENetError(TNetErrorKind::Reply, QStringLiteral("Authentication Failed"), r.Code);
    }
    throw ENetError(TNetErrorKind::Reply, QStringLiteral("Authentication Failed"));
}

void TzMailer::sendSession(const QByteArray &message)
{
    TNetConnection con;
    con.SetLog(&fLog);
    con.SetTimeout(Timeout);
    con.SetAbortFlag(&fAbort);
    // Closes the connection on every way out, including exceptions. It is declared after con and
    // so is destroyed before it. OnDisconnected fires only if Connect had succeeded.
    struct Closer {
        TNetConnection &c;
        TzMailer *m;
        bool connected = false;
        ~Closer()
        {
            c.Close(c.IsTls());
            if (connected && m->OnDisconnected)
                m->OnDisconnected();
        }
    } closer{con, this};

    SSL_CTX *ctx = nullptr;
    if (fSecure != TSecTransfer::Plain) {
        ctx = fTls ? fTls->Handle() : nullptr;
        if (!ctx) {
            const QString why = fTls ? fTls->Error() : QString();
            throw ENetError(TNetErrorKind::Tls, why.isEmpty() ? QString::fromLatin1(kNoSecure)
                                                              : QString::fromLatin1(kNoSecure) + QLatin1Char(' ') + why);
        }
        // Adds the system's default certificate authorities, so servers with a public certificate
        // verify without a configured root file.
        SSL_CTX_set_default_verify_paths(ctx);
    }

    con.Connect(Host, quint16(Port), Timeout, Host.contains(QLatin1Char(':')));
    closer.connected = true;
    // With implicit TLS the server sends its greeting only after the handshake, so this has to
    // come before the first readReply.
    if (fSecure == TSecTransfer::Implicit) {
        con.StartTls(ctx, Host);
        checkServerCertificate(con);
    }
    if (OnConnected)
        OnConnected();

    // The greeting arrives unasked and must be consumed first, or it would be taken for the answer
    // to EHLO.
    SmtpReply r = readReply(con);
    if (r.Code != 220)
        throw ENetError(TNetErrorKind::Reply, r.Text(), r.Code);

    const QByteArray helo = HeloName.toUtf8();
    // After the HELO fallback the list is empty, so STARTTLS, AUTH and 8BITMIME all count as not
    // offered.
    auto hello = [&] {
        SmtpReply h = command(con, "EHLO " + helo);
        if (h.Code == 250)
            return h.Lines;
        expect(con, "HELO " + helo, {250});
        return QList<QByteArray>();
    };
    QList<QByteArray> caps = hello();

    if ((fSecure == TSecTransfer::Explicit || fSecure == TSecTransfer::Required) && !con.IsTls()) {
        if (hasCapability(caps, "STARTTLS")) {
            expect(con, "STARTTLS", {220});
            con.StartTls(ctx, Host);
            checkServerCertificate(con);
            // The list received before the handshake no longer holds; servers often offer AUTH
            // only once the line is encrypted.
            caps = hello();
        } else if (fSecure == TSecTransfer::Required) {
            throw ENetError(TNetErrorKind::Tls, QStringLiteral("SSL is not available on this server."));
        }
    }

    if (!UserId.isEmpty() && !Password.isEmpty())
        authenticate(con, authMechanisms(caps));

    QByteArray mailFrom = "MAIL FROM:<" + From.Address.trimmed().toUtf8() + ">";
    if (hasCapability(caps, "8BITMIME"))
        mailFrom += " BODY=8BITMIME";
    expect(con, mailFrom, {250});

    // The envelope names To, CC and BCC recipients alike. An address present in two lists is sent
    // twice.
    QList<TMailAddress> all = Recipients.Items();
    all += CCList.Items();
    all += BCCList.Items();
    for (const TMailAddress &a : all) {
        const QByteArray addr = a.Address.trimmed().toUtf8();
        // A line break would end the command early and turn the rest into another one. This stops
        // the session even when ContinueOnFailedRecipient is set.
        if (addr.contains('\r') || addr.contains('\n'))
            throw ENetError(TNetErrorKind::Other, QStringLiteral("Invalid address: %1").arg(a.Address));
        SmtpReply rr = command(con, "RCPT TO:<" + addr + ">");
        if (rr.Code == 250 || rr.Code == 251)
            continue;
        QString who = a.Address.trimmed();
        // An empty address would leave the error entry blank, so the server's text, without
        // control characters, takes its place.
        if (who.isEmpty()) {
            who = rr.Text();
            who.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")));
        }
        addError(TSendErrorType::FailedRecipient, who);
        if (!ContinueOnFailedRecipient)
            throw ENetError(TNetErrorKind::Reply, rr.Text(), rr.Code);
    }

    // Also reached when every recipient was refused but ContinueOnFailedRecipient is set; the
    // server's answer then decides.
    expect(con, "DATA", {354});
    // Nothing below sends the closing "." line, so the stuffed data must already end with it.
    const QByteArray data = DotStuff(message);
    const qint64 chunk = 64 * 1024;
    for (qint64 pos = 0; pos < data.size(); pos += chunk) {
        // 150000 bytes go out as 65536, 65536 and 18928.
        const qint64 n = qMin(chunk, data.size() - pos);
        con.Write(data.constData() + pos, n);
        // Stuffing can make the data longer than the message, so progress is capped at the size
        // OnBeginSend announced.
        if (OnSending)
            OnSending(qMin<qint64>(pos + n, message.size()));
    }
    // Only this 250 means the server has taken the mail.
    r = readReply(con);
    if (r.Code != 250)
        throw ENetError(TNetErrorKind::Reply, r.Text(), r.Code);
    try {
        command(con, "QUIT");
    } catch (const ENetError &) {
        // The mail is delivered; a server that drops the line on QUIT changes nothing.
    }
}

/*
 * Runs an FTP session over one control connection, with a separate data connection for each
 * transfer. Connect must come first: it negotiates TLS, logs in directly or through a proxy, reads
 * the feature list and switches to binary. Most commands go through SendCmd, which leaves the
 * whole reply in m_last for callers that need its text. List, Put and Get share transfer, which
 * pairs openData with the command and reads the final reply. Failures leave as ENetError, whose
 * Kind decides in transfer whether an ABOR exchange is tried.
 */
#include "transfer/FtpClient.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool accepted(int code, std::initializer_list<int> list)
{
    if (list.size() == 0)
        return true;
    for (int c : list)
        if (c == code)
            return true;
    return false;
}

// Owns the listening socket of an active transfer, closing it when transfer returns or throws; -1
// means there is none.
class ListenSocket
{
public:
    ~ListenSocket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
};

} // namespace

TFtpClient::TFtpClient()
{
    m_ctl.SetLog(&m_log);
}

TFtpClient::~TFtpClient()
{
    m_ctl.Close(false);
}

QByteArray TFtpClient::encode(const QString &s) const
{
    // toLatin1 yields one byte per UTF-16 unit, so index i addresses the same character in both.
    // Characters 128 to 255 would survive it and are replaced here.
    if (m_encoding == TFtpTextEncoding::Ascii) {
        QByteArray out = s.toLatin1();
        for (qsizetype i = 0; i < s.size(); ++i)
            if (s.at(i).unicode() > 127)
                out[i] = '?';
        return out;
    }
    // The system's 8-bit code page is UTF-8 here.
    return s.toUtf8();
}

QString TFtpClient::decode(const QByteArray &b) const
{
    if (m_encoding == TFtpTextEncoding::Ascii)
        return QString::fromLatin1(b);
    QStringDecoder dec(QStringDecoder::Utf8);
    return dec.decode(b);
}

// Feeds lines to the reader until it reports a complete reply, which may span several lines. Code
// 421 never comes back as a return value: it closes the control connection and throws.
TFtpReply TFtpClient::readReply()
{
    TFtpReplyReader reader;
    for (int lines = 0;; ++lines) {
        if (lines > 10000)
            throw ENetError(TNetErrorKind::Other, QStringLiteral("Reply too long."));
        const QString line = decode(m_ctl.ReadLine());
        const TFtpReplyReader::TState st = reader.Feed(line);
        if (st == TFtpReplyReader::TState::Invalid)
            throw ENetError(TNetErrorKind::Other, QStringLiteral("Invalid reply: %1").arg(line.left(200)));
        if (st == TFtpReplyReader::TState::Done)
            break;
    }
    m_last = reader.Reply();
    if (m_last.Code == 421) {
        // The server ends the session: the connection is gone.
        m_ctl.Close(false);
        throw ENetError(TNetErrorKind::Closed, m_last.Summary(), 421);
    }
    return m_last;
}

int TFtpClient::SendCmd(const QString &cmd, std::initializer_list<int> acceptedCodes)
{
    // A CR or LF inside a name would end the command early and turn the rest into a second one,
    // leaving an extra reply that later commands would take as theirs.
    for (QChar c : cmd)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            throw ENetError(TNetErrorKind::Other, QStringLiteral("Invalid character in command or name"));
    if (!m_ctl.IsOpen())
        throw ENetError(TNetErrorKind::Closed, QStringLiteral("Not connected."));
    m_ctl.WriteLine(encode(cmd));
    const TFtpReply r = readReply();
    if (!accepted(r.Code, acceptedCodes))
        throw ENetError(TNetErrorKind::Reply, r.Summary(), r.Code);
    return r.Code;
}

bool TFtpClient::SupportsFeature(const QString &feature) const
{
    for (const QString &f : m_features) {
        // Only the first word counts, so a feature line "MLST type*;size*;" matches MLST.
        const QString first = f.section(QLatin1Char(' '), 0, 0);
        if (first.compare(feature, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool TFtpClient::CanUseMLS() const
{
    return UseMLIS && (SupportsFeature(QStringLiteral("MLSD")) || SupportsFeature(QStringLiteral("MLST")));
}

void TFtpClient::Connect()
{
    // State of an earlier session goes first; features or a private data setting left from another
    // server would steer the wrong commands here.
    m_ctl.Close(false);
    m_features.clear();
    m_greeting.Clear();
    m_last.Clear();
    m_dataPrivate = false;
    // The control connection gets no abort flag: after Abort it must still carry the ABOR exchange
    // of abortCleanup.
    m_ctl.SetAbortFlag(nullptr);
    m_ctl.ClearAbort();
    const bool viaProxy = ProxySettings.ProxyType != TIdFtpProxyType::Direct && !ProxySettings.Host.isEmpty();
    const QString host = viaProxy ? ProxySettings.Host : Host;
    const quint16 port = viaProxy ? ProxySettings.Port : Port;
    try {
        m_ctl.SetTimeout(ReadTimeout);
        m_ctl.Connect(host, port, ConnectTimeout, UseIPv6);
        // Implicit TLS starts before the first reply, so the greeting is already encrypted; the
        // explicit modes read the greeting in clear and then ask with AUTH.
        if (UseTLS == TFtpTlsMode::ImplicitTls) {
            SSL_CTX *ctx = TlsContext();
            if (!ctx)
                throw ENetError(TNetErrorKind::Tls, QStringLiteral("TLS is not available."));
            m_ctl.StartTls(ctx, Host);
            DoTlsEstablished(m_ctl.PeerCertificate());
        }
        TFtpReply r = readReply();
        // 120 announces a delay, and the real greeting follows as another reply.
        while (r.Code == 120)
            r = readReply();
        m_greeting = r;
        if (r.Code != 220)
            throw ENetError(TNetErrorKind::Reply, r.Summary(), r.Code);
        if (UseTLS == TFtpTlsMode::ExplicitTls || UseTLS == TFtpTlsMode::RequireTls) {
            SSL_CTX *ctx = TlsContext();
            int code = 0;
            if (ctx) {
                code = SendCmd(QStringLiteral("AUTH TLS"));
                if (code != 234 && code != 334)
                    code = SendCmd(QStringLiteral("AUTH SSL"));
            }
            if (ctx && (code == 234 || code == 334)) {
                m_ctl.StartTls(ctx, Host);
                DoTlsEstablished(m_ctl.PeerCertificate());
            } else if (UseTLS == TFtpTlsMode::RequireTls) {
                // Never fall back to sending the credentials in clear.
                throw ENetError(TNetErrorKind::Tls,
                                ctx ? QStringLiteral("The server does not support TLS: %1").arg(m_last.Summary())
                                    : QStringLiteral("TLS is not available."));
            }
        }
        DoBeforeLogin();
        login();
        if (m_ctl.IsTls()) {
            // PROT is valid only after PBSZ, and with TLS the buffer size is 0 because TLS frames
            // the data itself.
            SendCmd(QStringLiteral("PBSZ 0"));
            if (DataPortProtection == TFtpDataPortProtection::Private)
                m_dataPrivate = SendCmd(QStringLiteral("PROT P")) / 100 == 2;
            else
                SendCmd(QStringLiteral("PROT C"));
        }
        if (SendCmd(QStringLiteral("FEAT")) / 100 == 2) {
            const QStringList lines = m_last.Lines;
            // The first and last line of the FEAT reply only frame the list. With four lines the
            // loop takes indexes 1 and 2; a one-line reply gives no features.
            for (int i = 1; i + 1 < lines.size(); ++i) {
                const QString f = lines.at(i).trimmed();
                if (!f.isEmpty())
                    m_features.append(f);
            }
        }
        // Binary type keeps the server from converting line ends, which would change file contents
        // and sizes.
        SendCmd(QStringLiteral("TYPE I"), {200});
        DoAfterLogin();
    } catch (...) {
        m_ctl.Close(false);
        throw;
    }
}

// USER may log in by itself with 230, and then no password is sent. Both 331 and 332 are answered
// with PASS; only 230 and 202 count as logged in.
void TFtpClient::sendLogin(const QString &user, const QString &pass)
{
    int code = SendCmd(QStringLiteral("USER ") + user);
    if (code == 331 || code == 332) {
        // The password bypasses SendCmd, so its check for line-breaking characters is repeated
        // here.
        for (QChar c : pass)
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
                throw ENetError(TNetErrorKind::Other, QStringLiteral("Invalid character in password"));
        m_ctl.WriteLine(encode(QStringLiteral("PASS ") + pass));
        code = readReply().Code;
    }
    if (code != 230 && code != 202)
        throw ENetError(TNetErrorKind::Reply, m_last.Summary(), code);
}

void TFtpClient::login()
{
    if (UseHOST && ProxySettings.ProxyType == TIdFtpProxyType::Direct) {
        // Servers without virtual hosts refuse HOST; that is no reason to stop.
        SendCmd(QStringLiteral("HOST ") + Host);
    }
    // Port 21 is left out as the default: port 2121 gives "host:2121", port 21 gives "host".
    const QString target = Port == 21 ? Host : Host + QLatin1Char(':') + QString::number(Port);
    const TFtpProxySettings &p = ProxySettings;
    switch (p.ProxyType) {
    case TIdFtpProxyType::Direct:
    case TIdFtpProxyType::Transparent:
        sendLogin(Username, Password);
        break;
    case TIdFtpProxyType::UserSite:
        // The proxy's own login comes first, if it has a user name; the second USER then carries
        // the target, as in user@host.
        if (!p.UserName.isEmpty())
            sendLogin(p.UserName, p.Password);
        sendLogin(Username + QLatin1Char('@') + target, Password);
        break;
    case TIdFtpProxyType::Site:
        if (!p.UserName.isEmpty())
            sendLogin(p.UserName, p.Password);
        // SITE, like OPEN below, makes the proxy connect to the target, so the login after it
        // already reaches the server.
        SendCmd(QStringLiteral("SITE ") + target, {200, 220, 230, 250});
        sendLogin(Username, Password);
        break;
    case TIdFtpProxyType::Open:
        if (!p.UserName.isEmpty())
            sendLogin(p.UserName, p.Password);
        SendCmd(QStringLiteral("OPEN ") + target, {200, 220, 230, 250});
        sendLogin(Username, Password);
        break;
    case TIdFtpProxyType::UserPass:
        sendLogin(Username + QLatin1Char('@') + p.UserName + QLatin1Char('@') + target,
                  Password + QLatin1Char('@') + p.Password);
        break;
    case TIdFtpProxyType::UserHostFireWallID: {
        // The proxy user follows the target after a space, and the proxy password goes last as
        // ACCT. A full exchange runs USER 331, PASS 332, ACCT 230.
        int code = SendCmd(QStringLiteral("USER ") + Username + QLatin1Char('@') + target + QLatin1Char(' ') + p.UserName);
        if (code == 331 || code == 332) {
            m_ctl.WriteLine(encode(QStringLiteral("PASS ") + Password));
            code = readReply().Code;
        }
        if (code == 332) {
            m_ctl.WriteLine(encode(QStringLiteral("ACCT ") + p.Password));
            code = readReply().Code;
        }
        if (code != 230 && code != 202)
            throw ENetError(TNetErrorKind::Reply, m_last.Summary(), code);
        break;
    }
    }
}

void TFtpClient::Disconnect()
{
    if (m_ctl.IsOpen()) {
        try {
            // The timeout of 2000 bounds the wait for the reply to QUIT, and errors are swallowed
            // because the connection is closed below either way.
            const int old = m_ctl.Timeout();
            m_ctl.SetTimeout(2000);
            m_ctl.WriteLine("QUIT");
            readReply();
            m_ctl.SetTimeout(old);
        } catch (...) {
        }
    }
    m_ctl.Close(m_ctl.IsTls());
}

bool TFtpClient::Connected()
{
    return m_ctl.IsOpen() && !m_ctl.PeerClosed();
}

// Sets only the flag that data connections and the wait for an incoming connection watch. It stays
// set until ClearAbort; Connect does not reset it.
void TFtpClient::Abort()
{
    m_abort.store(true);
}

void TFtpClient::ClearAbort()
{
    m_abort.store(false);
}

// In passive mode returns a connected data connection and listenFd -1. In active mode the
// connection is still unattached, and the caller must accept on listenFd and close it. Runs before
// the transfer command because both sides need the port first.
std::unique_ptr<TNetConnection> TFtpClient::openData(int &listenFd)
{
    listenFd = -1;
    auto data = std::make_unique<TNetConnection>();
    data->SetTimeout(ReadTimeout);
    data->SetAbortFlag(&m_abort);
    data->SetLog(&m_log);
    // The data connection goes to the server of the control connection, whatever address a
    // passive reply names: a reply must not send the client elsewhere.
    const QString peer = m_ctl.PeerAddress();
    if (Passive) {
        quint16 port = 0;
        // A PASV reply can hold only an IPv4 address, so IPv6 sessions need EPSV, which names a
        // port and no address.
        if (UseExtensionDataPort || m_ctl.IsIPv6()) {
            SendCmd(QStringLiteral("EPSV"), {229});
            if (!ParseEpsvReply(m_last.FirstLine(), port))
                throw ENetError(TNetErrorKind::Other, QStringLiteral("Invalid EPSV reply: %1").arg(m_last.Summary()));
        } else {
            SendCmd(QStringLiteral("PASV"), {227});
            QString host;
            if (!ParsePasvReply(m_last.FirstLine(), host, port))
                throw ENetError(TNetErrorKind::Other, QStringLiteral("Invalid PASV reply: %1").arg(m_last.Summary()));
        }
        data->Connect(peer, port, ConnectTimeout, m_ctl.IsIPv6());
        return data;
    }
    // Active: listen on the address of the control connection and tell the server.
    const bool v6 = m_ctl.IsIPv6();
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw ENetError(TNetErrorKind::Socket, QStringLiteral("Socket Error # %1").arg(errno));
    // Handing the descriptor over before bind and SendCmd can throw lets ListenSocket in transfer
    // close it.
    listenFd = fd;
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    getsockname(m_ctl.Handle(), reinterpret_cast<sockaddr *>(&ss), &len);
    // Port 0 makes the system pick a free port; the second getsockname reads back which one.
    if (v6)
        reinterpret_cast<sockaddr_in6 &>(ss).sin6_port = 0;
    else
        reinterpret_cast<sockaddr_in &>(ss).sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&ss), len) != 0 || ::listen(fd, 1) != 0)
        throw ENetError(TNetErrorKind::Socket, QStringLiteral("Socket Error # %1").arg(errno));
    len = sizeof ss;
    getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len);
    const QString local = m_ctl.LocalAddress();
    if (v6 || UseExtensionDataPort) {
        const quint16 port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 &>(ss).sin6_port : reinterpret_cast<sockaddr_in &>(ss).sin_port);
        SendCmd(QStringLiteral("EPRT |%1|%2|%3|").arg(v6 ? 2 : 1).arg(local).arg(port), {200});
    } else {
        const quint16 port = ntohs(reinterpret_cast<sockaddr_in &>(ss).sin_port);
        QString h = local;
        h.replace(QLatin1Char('.'), QLatin1Char(','));
        // PORT splits the port into two bytes: 50000 is sent as 195,80, since 195 * 256 + 80 =
        // 50000.
        SendCmd(QStringLiteral("PORT %1,%2,%3").arg(h).arg(port >> 8).arg(port & 0xFF), {200});
    }
    return data;
}

// A device in "in" means upload; otherwise received data goes to out, collect or both. The code of
// the last reply is returned unchecked, so callers must judge it.
int TFtpClient::transfer(const QString &cmd, QIODevice *in, QIODevice *out, QByteArray *collect)
{
    ListenSocket listen;
    std::unique_ptr<TNetConnection> data = openData(listen.fd);
    const int pre = SendCmd(cmd);
    if (pre >= 400)
        throw ENetError(TNetErrorKind::Reply, m_last.Summary(), pre);
    if (pre / 100 == 2) // done without data (some servers answer an empty listing at once)
        return pre;
    if (listen.fd >= 0) {
        // The listening socket is non-blocking, so accept4 without this wait would fail at once
        // when the server has not connected yet.
        TNetConnection::WaitFd(listen.fd, POLLIN, ListenTimeout, &m_abort, nullptr);
        const int fd = ::accept4(listen.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            throw ENetError(TNetErrorKind::Socket, QStringLiteral("Socket Error # %1").arg(errno));
        data->Attach(fd);
    }
    if (TransferKeepAlive)
        m_ctl.SetKeepAlive(true, KeepAliveIdleTime, KeepAliveInterval);
    try {
        // The handshake follows the preliminary reply, and resumes the control session.
        if (m_dataPrivate && m_ctl.IsTls())
            data->StartTls(TlsContext(), Host, m_ctl.Session());
        constexpr qint64 blockSize = 256 * 1024;
        QByteArray buf(blockSize, Qt::Uninitialized);
        qint64 total = 0;
        if (in) {
            for (;;) {
                const qint64 n = in->read(buf.data(), blockSize);
                if (n < 0)
                    throw ENetError(TNetErrorKind::Other, QStringLiteral("Could not read the local data: %1").arg(in->errorString()));
                if (n == 0)
                    break;
                data->Write(buf.constData(), n);
                total += n;
                // total counts from the start of the transfer, not per block: a 600 KiB upload
                // read in full blocks reports 262144, 524288 and 614400.
                if (OnWork)
                    OnWork(TWorkMode::Write, total);
            }
            // Closing the data connection is what marks the end of an upload, so it must happen
            // before the final reply is awaited.
            data->Close(true);
        } else {
            for (;;) {
                const qint64 n = data->Read(buf.data(), blockSize);
                if (n == 0)
                    break;
                if (out && out->write(buf.constData(), n) != n)
                    throw ENetError(TNetErrorKind::Other, QStringLiteral("Could not write the local data: %1").arg(out->errorString()));
                if (collect)
                    collect->append(buf.constData(), n);
                total += n;
                if (OnWork)
                    OnWork(TWorkMode::Read, total);
            }
            data->Close(false);
        }
    } catch (const ENetError &e) {
        if (TransferKeepAlive)
            m_ctl.SetKeepAlive(false);
        // After an abort or a local failure the control connection still waits for the end of
        // the transfer; a lost connection is left to the caller's reconnect.
        if (e.Kind == TNetErrorKind::Aborted || e.Kind == TNetErrorKind::Other || e.Kind == TNetErrorKind::Tls)
            abortCleanup(data.get());
        data->Close(false);
        throw;
    }
    if (TransferKeepAlive)
        m_ctl.SetKeepAlive(false);
    // The final reply must be consumed in every case, or the next command would read it as its own
    // answer.
    return readReply().Code;
}

void TFtpClient::abortCleanup(TNetConnection *data)
{
    // ABOR while the data connection is still open tells the server that the data so far is
    // not the whole file; it answers with 426 for the transfer and 225/226 for ABOR. When the
    // answers do not come soon, the control connection is given up.
    try {
        const int old = m_ctl.Timeout();
        m_ctl.SetTimeout(3000);
        m_ctl.WriteLine("ABOR");
        data->Close(false);
        for (int i = 0; i < 2; ++i) {
            // An aborted transfer usually gives 426 and then 226. When 226 comes first the loop
            // stops there, and the late 225 is skipped by the NOOP loop until its 200 arrives.
            const int code = readReply().Code;
            if (code == 225 || code == 226 || code >= 500)
                break;
        }
        // A server that had sent the whole file already answers the transfer (226) and then the
        // ABOR (225): a NOOP marks where the answers end, so that none is left over for the
        // next command.
        m_ctl.WriteLine("NOOP");
        for (int i = 0; i < 4; ++i) {
            if (readReply().Code == 200)
                break;
        }
        // The normal timeout is restored only on success; after a failure the connection is closed
        // and Connect sets it anew.
        m_ctl.SetTimeout(old);
    } catch (...) {
        m_ctl.Close(false);
    }
}

QList<TFtpListEntry> TFtpClient::List()
{
    // Fixed before the command so that the parser below expects the format that was asked for.
    m_usedMLS = CanUseMLS();
    QByteArray raw;
    const int code = transfer(m_usedMLS ? QStringLiteral("MLSD") : QStringLiteral("LIST"), nullptr, nullptr, &raw);
    if (code >= 400)
        throw ENetError(TNetErrorKind::Reply, m_last.Summary(), code);
    // The bytes are decoded as a whole, since a block border may fall inside a UTF-8 character.
    m_listLines = SplitListingLines(decode(raw));
    return ParseFtpListing(m_listLines, m_usedMLS, Now());
}

// The final code is returned, not checked: a refusal after the data was sent, such as 552, comes
// back as a value and not as an exception.
int TFtpClient::Put(QIODevice *src, const QString &remoteName, bool append)
{
    return transfer((append ? QStringLiteral("APPE ") : QStringLiteral("STOR ")) + remoteName, src, nullptr, nullptr);
}

void TFtpClient::Get(const QString &remoteName, QIODevice *dest)
{
    // An early 2xx reply without data also passes, leaving dest without new bytes.
    const int code = transfer(QStringLiteral("RETR ") + remoteName, nullptr, dest, nullptr);
    if (code / 100 != 2)
        throw ENetError(TNetErrorKind::Reply, m_last.Summary(), code);
}

void TFtpClient::MakeDir(const QString &name)
{
    SendCmd(QStringLiteral("MKD ") + name, {257, 250, 200});
}

void TFtpClient::RemoveDir(const QString &name)
{
    SendCmd(QStringLiteral("RMD ") + name, {250, 257, 200});
}

void TFtpClient::Delete(const QString &name)
{
    SendCmd(QStringLiteral("DELE ") + name, {250, 200});
}

void TFtpClient::Rename(const QString &oldName, const QString &newName)
{
    // 350 means the server waits for the new name, and RNTO must be the very next command.
    SendCmd(QStringLiteral("RNFR ") + oldName, {350});
    SendCmd(QStringLiteral("RNTO ") + newName, {250, 200});
}

void TFtpClient::ChangeDir(const QString &name)
{
    SendCmd(QStringLiteral("CWD ") + name, {200, 250});
}

void TFtpClient::ChangeDirUp()
{
    SendCmd(QStringLiteral("CDUP"), {200, 250});
}

QString TFtpClient::RetrieveCurrentDir()
{
    SendCmd(QStringLiteral("PWD"), {257});
    return ExtractQuotedPath(m_last.FirstLine());
}

void TFtpClient::SetModTime(const QString &name, TDateTime local)
{
    // MFMT is defined in UTC, so local time is converted; the MDTM form receives the local time as
    // given.
    if (SupportsFeature(QStringLiteral("MFMT")))
        SendCmd(QStringLiteral("MFMT ") + FormatFtpTime(LocalToUtc(local)) + QLatin1Char(' ') + name, {213, 200, 250});
    else
        SendCmd(QStringLiteral("MDTM ") + FormatFtpTime(local) + QLatin1Char(' ') + name, {213, 200, 250});
}

// Takes a time already in UTC and sends it unconverted in both forms, unlike SetModTime, whose
// MDTM form carries local time.
void TFtpClient::SetModTimeGMT(const QString &name, TDateTime utc)
{
    if (SupportsFeature(QStringLiteral("MFMT")))
        SendCmd(QStringLiteral("MFMT ") + FormatFtpTime(utc) + QLatin1Char(' ') + name, {213, 200, 250});
    else
        SendCmd(QStringLiteral("MDTM ") + FormatFtpTime(utc) + QLatin1Char(' ') + name, {213, 200, 250});
}

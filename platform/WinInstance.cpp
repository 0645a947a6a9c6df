/*
 * A lock file decides which process is the first instance, and a local stream socket carries one
 * message from a later start to it. The process whose claim() succeeds calls listen(); from then
 * on the event loop drives accept(), readFrom() and drop(), and Received runs last. A later start
 * uses send() and waits for a four-byte answer. Both ends share the format of
 * encodeInstanceMessage and decodeInstanceMessage. release(), which the destructor calls, gives up
 * the socket first and the lock last.
 */
#include "WinInstance.h"
#include "WinSystem.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace win {

namespace {

constexpr quint32 Magic = 0x4956524F; // "ORVI" read as a little-endian word
// A sender that connects and never finishes its message is dropped after this.
constexpr int ReadDeadlineMs = 3000;

void putWord(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// There is no bounds check here: the caller makes sure that four bytes follow offset.
quint32 word(const QByteArray &in, int offset) { return qFromLittleEndian<quint32>(in.constData() + offset); }

bool socketAddress(const QString &path, sockaddr_un &addr)
{
    const QByteArray enc = QFile::encodeName(path);
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // One byte is kept for the ending zero left by the memset. With the 108 bytes sun_path has on
    // Linux, an encoded path of 107 bytes fits and one of 108 is turned down, not cut.
    if (enc.isEmpty() || size_t(enc.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, enc.constData(), size_t(enc.size()));
    return true;
}

// The user id of the process on the other end of a local socket; -1 when unknown.
long peerUid(int fd)
{
    // The kernel supplies these credentials; they are not part of what the other end sends.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return -1;
    return long(cred.uid);
}

bool ownPrivateFolder(const QString &path)
{
    // lstat looks at the name itself, so a link to a folder fails S_ISDIR. Any permission for
    // group or others fails as well: 0700 & 077 is 0, but 0750 & 077 is 050.
    struct stat st{};
    const QByteArray enc = QFile::encodeName(path);
    return !enc.isEmpty() && ::lstat(enc.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & 077) == 0;
}

} // namespace

QByteArray encodeInstanceMessage(const TInstanceMessage &message)
{
    QByteArray out;
    putWord(out, Magic);
    putWord(out, message.Message);
    putWord(out, message.WParam);
    putWord(out, message.Data);
    if (message.Message != InstanceMsgCopyData) {
        putWord(out, 0);
        return out;
    }
    putWord(out, MaxInstanceData);
    const QString text = message.Text.left(MaxInstanceChars - 1);
    // The data block has the same size for every text. Its zero fill ends the text for the
    // decoder, which reads up to the first zero unit.
    QByteArray data(MaxInstanceData, '\0');
    for (int i = 0; i < text.size(); ++i)
        qToLittleEndian(text.at(i).unicode(), data.data() + 2 * i);
    out += data;
    return out;
}

// The fields of message are filled before the last checks, so they count only when this returns
// true; reason is set only on false.
bool decodeInstanceMessage(const QByteArray &bytes, TInstanceMessage &message, QString &reason)
{
    message = TInstanceMessage();
    if (bytes.size() < InstanceHeaderSize) {
        reason = QStringLiteral("message too short (%1 bytes)").arg(bytes.size());
        return false;
    }
    if (word(bytes, 0) != Magic) {
        reason = QStringLiteral("not a message of this program");
        return false;
    }
    const quint32 size = word(bytes, 16);
    // The announced size is bounded before it is added to the header size below, where a value
    // near the top of quint32 would wrap around and could match a short message.
    if (size > quint32(MaxInstanceData) || bytes.size() > InstanceHeaderSize + MaxInstanceData) {
        reason = QStringLiteral("message too long");
        return false;
    }
    if (quint32(bytes.size()) != InstanceHeaderSize + size) {
        reason = QStringLiteral("message of %1 bytes announces %2 data bytes").arg(bytes.size()).arg(size);
        return false;
    }
    message.Message = word(bytes, 4);
    message.WParam = word(bytes, 8);
    message.Data = word(bytes, 12);
    if (message.Message == InstanceMsgToFront) {
        if (size != 0) {
            reason = QStringLiteral("unexpected data");
            return false;
        }
        return true;
    }
    if (message.Message != InstanceMsgCopyData || message.Data != 1 || message.WParam > 1) {
        reason = QStringLiteral("unknown message %1 (%2, %3)").arg(message.Message).arg(message.Data).arg(message.WParam);
        return false;
    }
    if (size % 2 != 0) {
        reason = QStringLiteral("odd text length");
        return false;
    }
    const char *data = bytes.constData() + InstanceHeaderSize;
    const int chars = int(size / 2);
    int n = 0;
    // Counts UTF-16 units up to the first zero. The six bytes 61 00 62 00 00 00 give chars 3 and n
    // 2, the text "ab". With no data at all, n and chars are both 0 and the message is refused as
    // text without end.
    while (n < chars && qFromLittleEndian<quint16>(data + 2 * n) != 0)
        ++n;
    if (n == chars) {
        reason = QStringLiteral("text without end");
        return false;
    }
    message.Text.resize(n);
    for (int i = 0; i < n; ++i)
        message.Text[i] = QChar(qFromLittleEndian<quint16>(data + 2 * i));
    return true;
}

QString instanceFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && ownPrivateFolder(runtime))
        return runtime;
    return hostTempFolder();
}

// One accepted sender. The buffer gathers its bytes until the sender closes its half, as a message
// is decoded only when whole.
struct SingleInstance::Connection
{
    int fd = -1;
    QByteArray buffer;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> deadline;
};

SingleInstance::SingleInstance(const QString &name, const QString &folder, QObject *parent)
    : QObject(parent)
{
    // Without a folder m_base stays empty, which claim() and send() report as failure.
    const QString dir = folder.isEmpty() ? instanceFolder() : folder;
    if (!dir.isEmpty())
        m_base = dir + QLatin1Char('/') + name;
}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::claim()
{
    if (m_lockFd >= 0)
        return true;
    if (m_base.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(lockPath());
    // A first instance that ends removes its lock file: a lock taken on a file that is no longer
    // the one under the name counts for nothing, and the name is tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false; // another process holds it: the first instance runs
        }
        // Say this process opened the file just before its holder unlinked and closed it: the lock
        // succeeds, but on a file without a name, while a third process may lock a new one.
        // Comparing device and inode of descriptor and name finds this out, and the loop opens the
        // name again.
        struct stat held{}, named{};
        if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            m_lockFd = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

bool SingleInstance::listen()
{
    if (m_lockFd < 0 || m_listenFd >= 0)
        return m_listenFd >= 0;
    sockaddr_un addr;
    if (!socketAddress(socketPath(), addr))
        return false;
    // Only the holder of the lock gets here: a socket file still there is left from a killed run.
    ::unlink(addr.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // bind creates the socket file under the umask, so 077 leaves nothing for group and others.
    // The umask belongs to the whole process and is put back at once.
    const mode_t old = ::umask(077);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::umask(old);
    if (!bound || ::listen(fd, 8) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { accept(); });
    return true;
}

void SingleInstance::release()
{
    m_connections.clear();
    // The notifier goes before its descriptor is closed, so it never watches a closed or reused
    // number. The socket file is removed while the lock is still held, so it cannot be one that a
    // new first instance has just bound.
    delete m_notifier;
    m_notifier = nullptr;
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
    if (m_lockFd >= 0) {
        // removed while still held: a start that opened the old file sees it is gone
        ::unlink(QFile::encodeName(lockPath()).constData());
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

void SingleInstance::refuse(const QString &reason)
{
    const QString text = QStringLiteral("Hand-over refused: ") + reason;
    if (Refused) {
        Refused(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void SingleInstance::accept()
{
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    if (peerUid(fd) != long(::geteuid())) {
        ::close(fd);
        refuse(QStringLiteral("a start of another user"));
        return;
    }
    auto c = std::make_unique<Connection>();
    Connection *raw = c.get();
    c->fd = fd;
    c->notifier = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
    connect(c->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { readFrom(raw); });
    c->deadline = std::make_unique<QTimer>();
    c->deadline->setSingleShot(true);
    connect(c->deadline.get(), &QTimer::timeout, this, [this, raw] {
        refuse(QStringLiteral("message incomplete"));
        drop(raw);
    });
    // The deadline runs once from the accept and is not restarted by arriving bytes, so a slow
    // trickle does not extend it.
    c->deadline->start(ReadDeadlineMs);
    m_connections.push_back(std::move(c));
}

void SingleInstance::readFrom(Connection *c)
{
    char chunk[1024];
    for (;;) {
        // The descriptor does not block: the loop takes what is there and returns on EAGAIN, and
        // the notifier calls again for the rest. The size is checked after each chunk, so the
        // buffer cannot grow without limit while the end is awaited.
        const ssize_t n = ::read(c->fd, chunk, sizeof chunk);
        if (n > 0) {
            c->buffer.append(chunk, int(n));
            if (c->buffer.size() > InstanceHeaderSize + MaxInstanceData) {
                refuse(QStringLiteral("message too long"));
                drop(c);
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // more to come
        break; // the end of the message (or a broken connection)
    }
    TInstanceMessage message;
    QString reason;
    // A broken connection also gets here; a message cut short then fails the length checks of the
    // decoder.
    const bool ok = decodeInstanceMessage(c->buffer, message, reason);
    char answer[4];
    qToLittleEndian<quint32>(ok ? 1 : 0, answer);
    (void)::send(c->fd, answer, sizeof answer, MSG_NOSIGNAL);
    // message and reason are local, so they stay usable after the connection is dropped.
    drop(c);
    if (!ok) {
        refuse(reason);
        return;
    }
    // The handler may open windows: it runs from the event loop, after the sender has its answer.
    QTimer::singleShot(0, this, [this, message] {
        if (Received)
            Received(message);
    });
}

void SingleInstance::drop(Connection *c)
{
    // A connection no longer in the list is left alone, so a second drop closes nothing.
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it)
        if (it->get() == c) {
            c->notifier.reset();
            c->deadline.reset();
            ::close(c->fd);
            // freed later: this may run inside one of its own signals
            it->release();
            m_connections.erase(it);
            QTimer::singleShot(0, this, [c] { delete c; });
            return;
        }
}

bool SingleInstance::send(const TInstanceMessage &message, int timeoutMs) const
{
    sockaddr_un addr;
    if (m_base.isEmpty() || !socketAddress(socketPath(), addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    auto fail = [fd] {
        ::close(fd);
        return false;
    };
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return fail();
    // the running instance must be one of this user's
    if (peerUid(fd) != long(::geteuid()))
        return fail();
    // Seconds and microseconds: 2500 ms gives 2 and 500000. The limit holds for each send, and in
    // poll below for each wait, not for the whole exchange.
    const timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    const QByteArray bytes = encodeInstanceMessage(message);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail();
        sent += n;
    }
    ::shutdown(fd, SHUT_WR);
    // The shutdown closes only the sending half: readFrom() sees the end of the message and
    // decodes it, while the answer can still come back.
    char answer[4];
    int got = 0;
    while (got < 4) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return fail();
        const ssize_t n = ::read(fd, answer + got, size_t(4 - got));
        if (n <= 0)
            return fail();
        got += int(n);
    }
    ::close(fd);
    // A 1 says that the message was accepted, not that Received has already run.
    return qFromLittleEndian<quint32>(answer) == 1;
}

} // namespace win

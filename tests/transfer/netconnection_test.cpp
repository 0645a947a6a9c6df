// The shared network connection: line reading, time-outs, peer close, abort, log masking.
#include "transfer/NetConnection.h"
#include "transfer/ProtocolLog.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A one-shot TCP peer on 127.0.0.1 that runs a script on the accepted socket.
class ScriptPeer
{
public:
    // The socket is bound and listening before the thread starts, so a client may connect as soon
    // as the constructor returns; the connection waits in the backlog until accept takes it.
    explicit ScriptPeer(std::function<void(int)> script)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_listen, 1);
        // Port 0 in the zeroed address lets the system choose a free port, and getsockname then
        // tells which one it was.
        socklen_t len = sizeof a;
        getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        // The script is captured by copy because the constructor's parameter is gone by the time
        // the thread runs it.
        m_thread = std::thread([this, script] {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd >= 0) {
                script(fd);
                ::close(fd);
            }
        });
    }
    // The shutdown wakes an accept that no client ever reached; without it the join could wait
    // forever. The socket is closed after the join, so the thread never uses a closed descriptor.
    ~ScriptPeer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    quint16 port() const { return m_port; }

private:
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

// MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE would
// end the whole test process.
void sendText(int fd, const char *text)
{
    ::send(fd, text, strlen(text), MSG_NOSIGNAL);
}

} // namespace

TEST(NetConnection, ReadsLinesAcrossPacketsAndDetectsClose)
{
    ScriptPeer peer([](int fd) {
        // The first packet ends in the middle of the second line. The pause lets the rest arrive
        // separately, so ReadLine has to keep "220 sec" and join "ond" to it.
        sendText(fd, "220-first\r\n220 sec");
        usleep(50000);
        sendText(fd, "ond\r\nraw-bytes");
        usleep(50000);
    });
    TNetConnection c;
    c.SetTimeout(5000);
    c.Connect(QStringLiteral("127.0.0.1"), peer.port(), 5000, false);
    EXPECT_EQ(c.ReadLine(), QByteArray("220-first"));
    EXPECT_EQ(c.ReadLine(), QByteArray("220 second"));
    char buf[64];
    QByteArray rest;
    // The bytes after the last line break may already be buffered by ReadLine, and Read has to
    // hand them out before it reports the end of the stream.
    for (qint64 n; (n = c.Read(buf, sizeof buf)) > 0;)
        rest.append(buf, n);
    EXPECT_EQ(rest, QByteArray("raw-bytes"));
    EXPECT_TRUE(c.PeerClosed());
    try {
        c.ReadLine();
        FAIL() << "no error at end of stream";
    } catch (const ENetError &e) {
        EXPECT_EQ(e.Kind, TNetErrorKind::Closed);
    }
}

TEST(NetConnection, TimeoutAbortAndRefusedConnect)
{
    {
        ScriptPeer peer([](int) { usleep(400000); });
        TNetConnection c;
        // The 150 ms limit runs out while the peer is still silent for 400 ms, so the error cannot
        // come from a close.
        c.SetTimeout(150);
        c.Connect(QStringLiteral("127.0.0.1"), peer.port(), 5000, false);
        EXPECT_FALSE(c.PeerClosed());
        try {
            c.ReadLine();
            FAIL();
        } catch (const ENetError &e) {
            EXPECT_EQ(e.Kind, TNetErrorKind::Timeout);
        }
    }
    {
        ScriptPeer peer([](int) { usleep(400000); });
        TNetConnection c;
        c.SetTimeout(0);
        c.Connect(QStringLiteral("127.0.0.1"), peer.port(), 5000, false);
        // ReadLine blocks this thread, so the abort has to come from another one, 50 ms into the
        // wait.
        std::thread t([&c] { usleep(50000); c.Abort(); });
        try {
            c.ReadLine();
            FAIL();
        } catch (const ENetError &e) {
            EXPECT_EQ(e.Kind, TNetErrorKind::Aborted);
        }
        // The helper thread holds a reference to c, so it is joined before c leaves the scope.
        t.join();
    }
    TNetConnection c;
    try {
        c.Connect(QStringLiteral("127.0.0.1"), orvtest::freePort(), 2000, false);
        FAIL();
    } catch (const ENetError &e) {
        EXPECT_EQ(e.Kind, TNetErrorKind::Socket);
        // 111 is ECONNREFUSED on Linux.
        EXPECT_TRUE(e.Message.contains(QLatin1String("111"))) << e.Message.toStdString();
    }
}

TEST(ProtocolLog, NeverWritesSecrets)
{
    orvtest::TempDir dir;
    TProtocolLog log;
    log.SetFileName(dir.file(QStringLiteral("sub/log.txt")));
    log.SetActive(true);
    ScriptPeer peer([](int fd) {
        char buf[256];
        usleep(100000);
        (void)::recv(fd, buf, sizeof buf, 0);
    });
    TNetConnection c;
    c.SetLog(&log);
    c.Connect(QStringLiteral("127.0.0.1"), peer.port(), 5000, false);
    c.WriteLine("USER alice");
    c.WriteLine("PASS s3cr3t-pw");
    c.WriteLine("pass s3cr3t-pw");
    c.WriteLine("AUTH PLAIN AGFsaWNlAHMzY3IzdC1wdw==");
    // A bare line has no keyword by which the log could recognise a secret, so the caller marks it
    // with the second argument.
    c.WriteLine("czNjcjN0LXB3", true);
    c.Close();
    const QByteArray text = orvtest::readFile(log.FileName());
    EXPECT_TRUE(text.contains("USER alice"));
    EXPECT_TRUE(text.contains("PASS ***"));
    EXPECT_FALSE(text.contains("s3cr3t")) << text.constData();
    EXPECT_FALSE(text.contains("AGFsaWNl"));
    EXPECT_FALSE(text.contains("czNjcjN0"));
    // The file name stays set, so this shows that the active flag alone stops the writing.
    log.SetActive(false);
    log.Status(QStringLiteral("not written"));
    EXPECT_FALSE(orvtest::readFile(log.FileName()).contains("not written"));
}

// The application event log: entries reach the system log socket with the product's name as
// identity and the severity of the event type.
#include "platform/WinError.h"
#include "platform/WinEventLog.h"
#include "support/TestSupport.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A datagram socket standing in for the system log.
class LogSocket
{
public:
    // Binding the socket and pointing the log at its path both happen here, so the test makes its
    // LogSocket before it registers a source. The bind result is only stored; the test asserts
    // bound() itself.
    explicit LogSocket(const QString &path) : m_path(path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = path.toLocal8Bit();
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0;
        win::setEventLogSocket(path);
    }
    ~LogSocket()
    {
        win::setEventLogSocket(QString());
        ::close(m_fd);
    }
    bool bound() const { return m_bound; }
    // The next datagram, or empty after a second.
    QByteArray next()
    {
        // Waits at most 1000 ms, so an entry that never arrives gives an empty array and a failed
        // check instead of a recv that blocks for good.
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) != 1)
            return {};
        char buf[4096];
        const ssize_t n = ::recv(m_fd, buf, sizeof(buf), 0);
        return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
    }

private:
    QString m_path;
    int m_fd = -1;
    bool m_bound = false;
};

} // namespace

TEST(EventLog, EntriesCarryTheSourceAsIdentityAndTheTypeAsSeverity)
{
    orvtest::TempDir dir;
    LogSocket log(dir.file(QStringLiteral("log.sock")));
    ASSERT_TRUE(log.bound());
    EXPECT_TRUE(win::eventLogAvailable());
    win::EventSourceHandle h = win::registerEventSource(QStringLiteral("Orvane"));
    ASSERT_NE(h, nullptr);
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    struct Case
    {
        quint16 type;
        quint32 id;
        QStringList strings;
        QByteArray priority;
        QByteArray text;
    } cases[] = {
        {win::EventLogErrorType, 0, {QStringLiteral("Backup \"Daily\" failed:"), QStringLiteral("disk full\r\nline 2")}, "<11>",
         "Backup \"Daily\" failed: disk full  line 2"},
        {win::EventLogWarningType, 7, {QStringLiteral("Warnung \u00fcber \u20ac")}, "<12>", "[7] Warnung \u00fcber \u20ac"},
        {win::EventLogInformationType, 0, {}, "<14>", ""},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(win::reportEvent(h, c.type, 0, c.id, c.strings));
        const QByteArray got = log.next();
        EXPECT_TRUE(got.startsWith(c.priority)) << got.constData();
        EXPECT_TRUE(got.contains(" Orvane[" + pid + "]: ")) << got.constData();
        // Including "]: " in the expected ending makes the empty text count too: the third entry
        // must stop right after its prefix.
        EXPECT_TRUE(got.endsWith(QByteArray("]: ") + c.text)) << got.constData();
        EXPECT_FALSE(got.contains('\n'));
    }
    EXPECT_TRUE(win::deregisterEventSource(h));
}

TEST(EventLog, NoLogNoSource)
{
    orvtest::TempDir dir;
    // The test binds no socket at this path, so the log counts as unavailable and registering a
    // source gives a null handle.
    win::setEventLogSocket(dir.file(QStringLiteral("none.sock")));
    EXPECT_FALSE(win::eventLogAvailable());
    EXPECT_EQ(win::registerEventSource(QStringLiteral("Orvane")), nullptr);
    win::setEventLogSocket(QString());
    EXPECT_EQ(win::registerEventSource(QString()), nullptr);
    EXPECT_EQ(win::lastError(), win::ErrorInvalidParameter);
}

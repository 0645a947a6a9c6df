// The single-instance mark and channel: the lock is held by one process at a time and taken over
// after its holder ends (also over the socket and lock files a killed run leaves behind), the
// runtime folder must be the user's own, and the channel carries one bounded message: hand-overs
// and calls to the front arrive, a message too long, too short or malformed is refused (and
// logged) without harm to the receiver, which takes the next good message as before.
#include "platform/WinInstance.h"
#include "platform/WinSystem.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

// Data 1 is the kind the decoder takes for a hand-over; the malformed cases below show 7 refused.
// The mode travels in WParam: 0 and 1 pass in these tests, 2 is refused.
win::TInstanceMessage handOver(const QString &text, quint32 mode = 0)
{
    win::TInstanceMessage m;
    m.Message = win::InstanceMsgCopyData;
    m.Data = 1;
    m.WParam = mode;
    m.Text = text;
    return m;
}

// Builds headers by hand, four bytes per word with the low byte first, whatever the host's byte
// order. The words stand in wire order: magic, message, WParam, Data, then the number of data
// bytes that follow.
QByteArray words(std::initializer_list<quint32> values)
{
    QByteArray out;
    for (quint32 v : values) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    }
    return out;
}

TEST(WinInstanceMessage, HandOverRoundTripAndTheNameIsCutTo255)
{
    win::TInstanceMessage back;
    QString reason;
    const QString name = QStringLiteral("C:\\Tasks\\Tägliche Sicherung.buj");
    const QByteArray bytes = win::encodeInstanceMessage(handOver(name, 1));
    // A hand-over takes up the full data area however short its text is, so the encoded size is
    // fixed and does not show the length of the name.
    EXPECT_EQ(bytes.size(), win::InstanceHeaderSize + win::MaxInstanceData);
    ASSERT_TRUE(win::decodeInstanceMessage(bytes, back, reason)) << qPrintable(reason);
    EXPECT_EQ(back.Text, name);
    EXPECT_EQ(back.WParam, 1u);

    // 3 + 300 = 303 characters go in; the 255 that come back are the "C:\" and 252 of the x's. The
    // encoder shortens the name silently instead of failing, and the result still decodes.
    const QString longName = QStringLiteral("C:\\") + QString(300, u'x');
    ASSERT_TRUE(win::decodeInstanceMessage(win::encodeInstanceMessage(handOver(longName)), back, reason));
    EXPECT_EQ(back.Text, longName.left(255));

    win::TInstanceMessage front;
    front.Message = win::InstanceMsgToFront;
    ASSERT_TRUE(win::decodeInstanceMessage(win::encodeInstanceMessage(front), back, reason));
    EXPECT_EQ(back.Message, quint32(win::InstanceMsgToFront));
}

TEST(WinInstanceMessage, MalformedMessagesAreRefused)
{
    const QByteArray good = win::encodeInstanceMessage(handOver(QStringLiteral("C:\\a.buj")));
    QByteArray noEnd = good;
    // Overwrites the low byte of each two-byte character in the data area, so no character is zero
    // any more. Header and size stay valid, which leaves the missing terminator as the one thing
    // to refuse.
    for (int i = win::InstanceHeaderSize; i < noEnd.size(); i += 2)
        noEnd[i] = 'a';
    // Taken from a good message so that the hand-built cases get past the magic check and fail on
    // the field they are meant to test.
    const QByteArray magic = good.left(4);
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"header cut", good.left(12)},
        {"foreign magic", words({0x12345678, 0x4A, 0, 1, 0})},
        {"data announced beyond the bound", magic + words({0x4A, 0, 1, 100000}) + QByteArray(600, 'a')},
        {"more bytes than the bound", good + QByteArray(8, '\0')},
        {"fewer data bytes than announced", good.left(good.size() - 10)},
        {"more data bytes than announced", magic + words({0x4A, 0, 1, 4}) + QByteArray(8, '\0')},
        {"odd data size", magic + words({0x4A, 0, 1, 3}) + QByteArray(3, '\0')},
        {"text without terminating null", noEnd},
        {"unknown message", magic + words({0x99, 0, 1, 0})},
        {"hand-over with an unknown mode", magic + words({0x4A, 2, 1, 2}) + QByteArray(2, '\0')},
        {"hand-over with other data kind", magic + words({0x4A, 0, 7, 2}) + QByteArray(2, '\0')},
        {"call to the front with data", magic + words({3011, 0, 0, 2}) + QByteArray(2, '\0')},
    };
    for (const auto &c : cases) {
        // Message and reason are fresh for each case; a reason left over from the case before
        // would otherwise satisfy the check that a refusal explains itself.
        win::TInstanceMessage m;
        QString reason;
        EXPECT_FALSE(win::decodeInstanceMessage(c.bytes, m, reason)) << c.what;
        EXPECT_FALSE(reason.isEmpty()) << c.what;
    }
}

// Both objects live in this one process and share name and folder, so the lock has to tell holders
// apart by object and not merely by process.
TEST(WinInstanceLock, OneHolderAtATimeAndTheMarksGoWithIt)
{
    orvtest::TempDir dir;
    win::SingleInstance first(QStringLiteral("Orvane-test"), dir.path());
    win::SingleInstance second(QStringLiteral("Orvane-test"), dir.path());
    ASSERT_TRUE(first.claim());
    ASSERT_TRUE(first.listen());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(QFile::exists(first.socketPath()));
    // Releasing removes the socket file as well as the lock file, and the second object, refused a
    // moment ago, can then claim without being built anew.
    first.release();
    EXPECT_FALSE(QFile::exists(first.socketPath()));
    EXPECT_FALSE(QFile::exists(first.lockPath()));
    EXPECT_TRUE(second.claim());
}

// A holder killed with SIGKILL leaves its socket and lock files; the next start takes over.
TEST(WinInstanceLock, MarksOfAKilledHolderNeverBlockTheNextStart)
{
    orvtest::TempDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not leave this branch: it would go on to run the rest of the test and clean
    // up its copy of the temporary folder. It reports through the pipe and sleeps until SIGKILL,
    // which gives the holder's destructor no chance to run.
    if (child == 0) {
        win::SingleInstance holder(QStringLiteral("Orvane-test"), dir.path());
        const char ok = holder.claim() && holder.listen() ? '1' : '0';
        (void)::write(ready[1], &ok, 1);
        for (;;)
            ::pause();
    }
    char ok = 0;
    // Blocks until the child has tried both claim and listen, so the refused claim below meets a
    // holder that is already in place and not one still starting.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    win::SingleInstance next(QStringLiteral("Orvane-test"), dir.path());
    EXPECT_FALSE(next.claim()); // the holder lives
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The child has been reaped by now, so these files belong to no living process. They have to
    // be there, or the takeover below would prove nothing about leftovers.
    EXPECT_TRUE(QFile::exists(next.socketPath()));
    EXPECT_TRUE(QFile::exists(next.lockPath()));
    // Has to come before the claim and listen below, after which the same socket path has a
    // listener again. A leftover socket file alone must not make a send succeed.
    EXPECT_FALSE(next.send(handOver(QStringLiteral("C:\\x.buj")), 500)); // nobody listens
    ASSERT_TRUE(next.claim());
    // A Unix socket cannot be bound to a path that already exists, so the leftover socket file
    // must be gone by the time this binds.
    EXPECT_TRUE(next.listen());
}

// The variable belongs to the whole process and is put back at the end. The checks are EXPECT and
// not ASSERT so that a failure still reaches that last step.
TEST(WinInstanceLock, RuntimeFolderMustBeTheUsersOwn)
{
    orvtest::TempDir dir;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    EXPECT_EQ(win::instanceFolder(), dir.path());
    // open to others: the private temporary folder instead
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ReadOther | QFile::ExeOther
                                          | QFile::WriteOther);
    EXPECT_EQ(win::instanceFolder(), win::hostTempFolder());
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(win::instanceFolder(), win::hostTempFolder());
    // An unset variable reads as empty; in that case it simply stays unset.
    if (!saved.isEmpty())
        qputenv("XDG_RUNTIME_DIR", saved);
}

// The receiver works on the test's own thread, and only while that thread processes events;
// senders run on a second thread because they wait for the receiver. The helpers below join the
// two, and the lists need no lock since the callbacks fill them from the event loop.
class WinInstanceChannel : public ::testing::Test
{
protected:
    orvtest::TempDir dir;
    // Declared after dir because it needs the folder's path when built; being destroyed in reverse
    // order, it also lets go of its files before the folder is removed.
    win::SingleInstance first{QStringLiteral("Orvane-test"), dir.path()};
    QList<win::TInstanceMessage> received;
    QStringList refused;

    void SetUp() override
    {
        ASSERT_TRUE(first.claim());
        ASSERT_TRUE(first.listen());
        first.Received = [this](const win::TInstanceMessage &m) { received << m; };
        first.Refused = [this](const QString &r) { refused << r; };
    }
    // Sends from another thread while this one runs the receiver's events.
    bool send(const win::TInstanceMessage &m)
    {
        win::SingleInstance second(QStringLiteral("Orvane-test"), dir.path());
        bool ok = false;
        // The worker stores ok before it sets done, and this thread reads ok after seeing done or
        // after the join, so ok itself can be a plain bool.
        std::atomic<bool> done{false};
        std::thread t([&] {
            ok = second.send(m, 5000);
            done = true;
        });
        // Reading the count after the thread has started loses nothing: a message is not delivered
        // until the loop below processes events.
        const int before = received.size();
        QDeadlineTimer deadline(10000);
        // The sender's return and the delivery can come in either order, so the loop waits for
        // both. With before at 0 and done already set, it goes on until received holds 1.
        while ((!done || received.size() == before) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // A failed send may never deliver anything, and without this exit the loop would run
            // to its ten-second limit.
            if (done && !ok)
                break;
        }
        t.join();
        return ok;
    }
    // Writes raw bytes (then ends its side) and returns the answer word (-1: none).
    long raw(const QByteArray &bytes)
    {
        long answer = -1;
        std::atomic<bool> done{false};
        const QByteArray path = QFile::encodeName(first.socketPath());
        std::thread t([&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // The zeroed address supplies the terminating null, so the path must be shorter than
            // sun_path.
            std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
            // MSG_NOSIGNAL matters when the receiver closes early on a long message: the write
            // then fails instead of ending the test process with SIGPIPE. Shutting down the write
            // side marks the end of the bytes and keeps the read side open for the answer.
            if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
                (void)::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
                ::shutdown(fd, SHUT_WR);
                char b[4];
                if (::recv(fd, b, 4, MSG_WAITALL) == 4)
                    answer = long(qFromLittleEndian<quint32>(b));
            }
            ::close(fd);
            done = true;
        });
        const int before = refused.size();
        QDeadlineTimer deadline(10000);
        // Waits for a refusal, so this helper is meant for bad bytes: a message that is accepted
        // leaves refused unchanged and holds the loop for the full ten seconds.
        while ((!done || refused.size() == before) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        t.join();
        return answer;
    }
};

TEST_F(WinInstanceChannel, HandOverAndCallToTheFrontArrive)
{
    ASSERT_TRUE(send(handOver(QStringLiteral("C:\\Tasks\\daily.vfj"), 0)));
    win::TInstanceMessage front;
    front.Message = win::InstanceMsgToFront;
    ASSERT_TRUE(send(front));
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].Message, quint32(win::InstanceMsgCopyData));
    EXPECT_EQ(received[0].Text, QStringLiteral("C:\\Tasks\\daily.vfj"));
    EXPECT_EQ(received[0].WParam, 0u);
    EXPECT_EQ(received[1].Message, quint32(win::InstanceMsgToFront));
    EXPECT_TRUE(refused.isEmpty());
}

TEST_F(WinInstanceChannel, TooLongOrMalformedIsRefusedAndTheNextMessageStillArrives)
{
    EXPECT_EQ(raw(QByteArray(64 * 1024, 'x')), -1); // too long: closed without an answer
    // Shorter than a header, yet answered with 0, unlike the overlong message, which gets no
    // answer word.
    EXPECT_EQ(raw(QByteArray("hello")), 0);
    const QByteArray good = win::encodeInstanceMessage(handOver(QStringLiteral("C:\\a.buj")));
    // One byte less than the header announces; the sender's shutdown tells the receiver that the
    // byte is not coming.
    EXPECT_EQ(raw(good.left(good.size() - 1)), 0);
    ASSERT_EQ(refused.size(), 3) << qPrintable(refused.join(u'|'));
    EXPECT_TRUE(refused[0].contains(QStringLiteral("too long"))) << qPrintable(refused[0]);
    EXPECT_TRUE(received.isEmpty());
    ASSERT_TRUE(send(handOver(QStringLiteral("C:\\b.buj"))));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].Text, QStringLiteral("C:\\b.buj"));
}

} // namespace

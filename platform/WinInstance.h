// Single instance per user: the mark of the running interactive program and the channel that
// carries a second start's message to it.
//
// The mark is a lock file "<name>.lock" in the user's runtime folder, opened close-on-exec and
// locked with flock for the life of the process; the kernel drops the lock when the process ends,
// however it ends, so a killed program never blocks the next start. The channel is a named local
// socket "<name>.sock" beside it, bound only by the process that holds the lock (a socket file
// left by a killed program is removed before the next bind). The runtime folder is
// XDG_RUNTIME_DIR when it is the user's own and closed to others, else the user's private
// temporary folder (WinSystem.h); the name carries the user's identity as well, and both ends
// check the peer's user id, so two users never see each other's instance.
//
// One message per connection, bounded: a header of five 32-bit little-endian words (magic
// "ORVI", message, wParam, dwData, cbData) and cbData bytes of data, at most MaxInstanceData.
// A hand-over carries the task file as UTF-16 with a terminating null in a buffer of 256
// characters; a longer name is cut to 255. The receiver answers with one 32-bit word (1 taken,
// 0 refused) once the message is checked; a message too long, too short or malformed is refused
// and logged, and the connection closed.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace win {

enum : quint32 {
    InstanceMsgCopyData = 0x004A, // a task file handed over (wParam: 1 show, 0 open)
    InstanceMsgToFront = 3011,    // bring the program to the front
};
enum : int {
    MaxInstanceChars = 256,                   // characters of the hand-over buffer
    MaxInstanceData = MaxInstanceChars * 2,   // its bytes (cbData)
    InstanceHeaderSize = 20,
};

struct TInstanceMessage
{
    quint32 Message = 0;
    quint32 WParam = 0;
    quint32 Data = 0; // dwData
    QString Text;     // the null-terminated text of a hand-over
};

// The bytes of one message (a hand-over's text cut to 255 characters).
QByteArray encodeInstanceMessage(const TInstanceMessage &message);
// Reads one whole message; false with the reason when the bytes are no valid message (also when
// they are longer or shorter than the message they announce).
bool decodeInstanceMessage(const QByteArray &bytes, TInstanceMessage &message, QString &reason);

// The user's runtime folder for the marks (host path); empty when there is none.
QString instanceFolder();

class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // name: the mark's name ("Orvane-<user id>"); folder: where the marks lie (empty: the
    // runtime folder).
    explicit SingleInstance(const QString &name, const QString &folder = QString(), QObject *parent = nullptr);
    // Removes the marks of a first instance.
    ~SingleInstance() override;

    // Takes the lock: true when this process is the first instance (and keeps the lock).
    bool claim();
    bool isFirst() const { return m_lockFd >= 0; }
    // False when the user has no runtime folder: there are no marks, every start is on its own.
    bool usable() const { return !m_base.isEmpty(); }
    // The first instance listens for messages; false when the socket cannot be bound.
    bool listen();
    // Removes the marks (the socket and the lock file) and gives up the lock.
    void release();

    // A second start: sends one message to the running instance, waiting at most timeoutMs for
    // it to take the message; true when it was taken.
    bool send(const TInstanceMessage &message, int timeoutMs = 5000) const;

    // A checked message of another start of the same user.
    std::function<void(const TInstanceMessage &)> Received;
    // A message refused (the reason); without a handler it goes to standard error.
    std::function<void(const QString &)> Refused;

    QString socketPath() const { return m_base + QStringLiteral(".sock"); }
    QString lockPath() const { return m_base + QStringLiteral(".lock"); }

private:
    struct Connection;
    void accept();
    void readFrom(Connection *c);
    void drop(Connection *c);
    void refuse(const QString &reason);

    QString m_base;
    int m_lockFd = -1;
    int m_listenFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

} // namespace win

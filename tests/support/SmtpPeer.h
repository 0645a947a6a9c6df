// A real SMTP server (python3-aiosmtpd, tests/peers/smtp_server.py) on 127.0.0.1 on a free port,
// plain, without authentication unless a login is required; started by a test and stopped with the object. Each message
// received is kept as <n>.eml with its parsed form <n>.json in the output folder.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace orvtest {

class SmtpPeer
{
public:
    SmtpPeer() = default;
    ~SmtpPeer();

    // Starts the server writing into outDir; recipients beginning with refusePrefix are refused.
    // False when it did not come up.
    bool Start(const QString &outDir, const QString &refusePrefix = {});
    // The login the server asks for (AUTH LOGIN, PLAIN, CRAM-MD5, CRAM-SHA1); set before Start.
    void RequireLogin(const QString &user, const QString &password)
    {
        m_user = user;
        m_password = password;
    }
    void Stop();

    quint16 Port() const { return m_port; }
    // Number of messages received so far.
    int Count() const;
    // The parsed form of message n (1-based); empty when there is none.
    QJsonObject Message(int n) const;
    // The raw message n.
    QByteArray Raw(int n) const;

private:
    bool tryStart(const QString &refusePrefix);

    std::unique_ptr<QProcess> m_proc;
    QString m_out;
    QString m_user, m_password;
    quint16 m_port = 0;
};

} // namespace orvtest

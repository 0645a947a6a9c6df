// Protocol log of a network connection: every line sent and received, status and error lines,
// appended to a text file (a Windows path; a host path is taken as it stands) while the log is
// active. Secrets never reach the file: commands that carry a password are masked, and lines
// the caller marks as secret are replaced.
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

class TProtocolLog
{
public:
    TProtocolLog() = default;

    void SetFileName(const QString &fileName);
    QString FileName() const;
    void SetActive(bool active);
    bool Active() const;

    // A line sent to the peer (without line end). Secret lines are logged as "***".
    void Sent(const QByteArray &line, bool secret = false);
    // A line received from the peer (without line end).
    void Received(const QByteArray &line);
    void Status(const QString &text);
    void Error(const QString &text);

    // The form of a command line that may be logged: the argument of PASS and ACCT, and the
    // credentials of AUTH PLAIN / AUTH LOGIN, are replaced by "***".
    static QByteArray MaskSecret(const QByteArray &line);

private:
    void append(const char *tag, const QByteArray &text);

    mutable QMutex m_mutex;
    QString m_fileName;
    QString m_path;     // the file as a Windows path
    bool m_active = false;
};

/*
 * Runs the SMTP server script and reads back the messages it leaves in the output folder. Start
 * makes up to three attempts through tryStart, each on a newly picked port, and Stop clears away
 * the process in between. Count, Message and Raw look only at the folder, so they keep working
 * after Stop.
 */
#include "SmtpPeer.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace orvtest {

SmtpPeer::~SmtpPeer()
{
    Stop();
}

bool SmtpPeer::Start(const QString &outDir, const QString &refusePrefix)
{
    Stop();
    m_out = outDir;
    QDir().mkpath(m_out);
    // The port was free a moment ago; another test may have taken it since.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (tryStart(refusePrefix))
            return true;
        Stop();
    }
    return false;
}

bool SmtpPeer::tryStart(const QString &refusePrefix)
{
    m_port = freePort();
    QStringList args{sourceDir() + QStringLiteral("/tests/peers/smtp_server.py"), QStringLiteral("--port"),
                     QString::number(m_port), QStringLiteral("--out"), m_out};
    if (!refusePrefix.isEmpty())
        args << QStringLiteral("--refuse") << refusePrefix;
    if (!m_user.isEmpty())
        args << QStringLiteral("--user") << m_user << QStringLiteral("--password") << m_password;
    m_proc = std::make_unique<QProcess>();
    // Errors go straight to the test's own error output, which leaves standard output for the
    // READY line.
    m_proc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_proc->start(peerPython(), args);
    if (!m_proc->waitForStarted(10000))
        return false;
    QByteArray line;
    // Output is collected because READY may arrive in pieces. The loop also ends when the process
    // exits or stays silent for 30 seconds.
    while (!line.contains("READY") && m_proc->state() == QProcess::Running && m_proc->waitForReadyRead(30000))
        line += m_proc->readAllStandardOutput();
    return line.contains("READY");
}

void SmtpPeer::Stop()
{
    if (!m_proc)
        return;
    if (m_proc->state() != QProcess::NotRunning) {
        // Closes the child's standard input and allows it 10 seconds to exit before it is killed.
        m_proc->closeWriteChannel();
        if (!m_proc->waitForFinished(10000)) {
            m_proc->kill();
            m_proc->waitForFinished(5000);
        }
    }
    m_proc.reset();
}

int SmtpPeer::Count() const
{
    // Counts what lies in the folder; Start does not empty it, so files of an earlier run there
    // can count too.
    return int(QDir(m_out).entryList({QStringLiteral("*.json")}, QDir::Files).size());
}

QJsonObject SmtpPeer::Message(int n) const
{
    QFile f(m_out + QStringLiteral("/%1.json").arg(n));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QByteArray SmtpPeer::Raw(int n) const
{
    return readFile(m_out + QStringLiteral("/%1.eml").arg(n));
}

} // namespace orvtest

#include "HttpsPeer.h"

#include "TestSupport.h"

#include <QElapsedTimer>

namespace orvtest {

HttpsPeer::~HttpsPeer()
{
    Stop();
}

QString HttpsPeer::BaseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_port);
}

bool HttpsPeer::Start(const QString &root, const TlsFiles &tls, const QString &logFile)
{
    Stop();
    QStringList args{sourceDir() + QStringLiteral("/tests/peers/https_server.py"), QStringLiteral("--root"), root,
                     QStringLiteral("--cert"), tls.serverCert, QStringLiteral("--key"), tls.serverKey};
    if (!logFile.isEmpty())
        args << QStringLiteral("--log") << logFile;
    m_proc = std::make_unique<QProcess>();
    m_proc->start(peerPython(), args);
    if (!m_proc->waitForStarted(30000)) {
        m_errors = m_proc->errorString();
        return false;
    }
    QElapsedTimer t;
    t.start();
    QByteArray out;
    while (t.elapsed() < 60000) {
        m_proc->waitForReadyRead(200);
        out += m_proc->readAllStandardOutput();
        const qsizetype i = out.indexOf("PORT ");
        const qsizetype nl = out.indexOf('\n', i);
        if (i >= 0 && nl > i) {
            m_port = quint16(out.mid(i + 5, nl - i - 5).trimmed().toUInt());
            return m_port != 0;
        }
        if (m_proc->state() == QProcess::NotRunning)
            break;
    }
    m_errors = QString::fromLocal8Bit(m_proc->readAllStandardError());
    return false;
}

void HttpsPeer::Stop()
{
    if (!m_proc)
        return;
    if (m_proc->state() != QProcess::NotRunning) {
        m_proc->terminate();
        if (!m_proc->waitForFinished(3000)) {
            m_proc->kill();
            m_proc->waitForFinished(3000);
        }
    }
    m_proc.reset();
}

} // namespace orvtest

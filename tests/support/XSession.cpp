#include "XSession.h"
#include "WaitUntil.h"

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

namespace orvtest {

namespace {
// A title as an extended regular expression that matches it literally.
QString literal(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (QStringLiteral(".[]()*+?{}|^$\\").contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}
} // namespace

bool XServer::available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
           && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

XServer::XServer()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return;
    m_process.setProgram(xvfb);
    // -displayfd: the server picks a free display and writes its number to standard output
    m_process.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return;
    QByteArray out;
    waitUntil([&] {
        m_process.waitForReadyRead(100);
        out += m_process.readAllStandardOutput();
        return out.contains('\n') || m_process.state() != QProcess::Running;
    }, 30000);
    bool ok = false;
    const int n = out.trimmed().toInt(&ok);
    if (ok)
        m_display = QStringLiteral(":%1").arg(n);
}

XServer::~XServer()
{
    if (m_process.state() == QProcess::Running) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString XServer::xdotool(const QStringList &args) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

QString XServer::window(const QString &title, bool exact) const
{
    const QString pattern = exact ? QLatin1Char('^') + literal(title) + QLatin1Char('$') : literal(title);
    return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
        .section(QLatin1Char('\n'), 0, 0);
}

QString XServer::waitForWindow(const QString &title, int timeoutMs, bool exact) const
{
    QString w;
    waitUntil([&] {
        w = window(title, exact);
        return !w.isEmpty();
    }, timeoutMs);
    return w;
}

bool XServer::waitForNoWindow(const QString &title, int timeoutMs, bool exact) const
{
    return waitUntil([&] { return window(title, exact).isEmpty(); }, timeoutMs);
}

void XServer::focus(const QString &window) const
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

void XServer::keys(const QStringList &keys) const
{
    for (const QString &k : keys) {
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), k});
        // the program takes each key before the next (a key may open a window)
        QThread::msleep(300);
    }
}

void XServer::type(const QString &text) const
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
    QThread::msleep(200);
}

QStringList XServer::titles() const
{
    QStringList out;
    const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                 QStringLiteral(".")});
    for (const QString &id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << xdotool({QStringLiteral("getwindowname"), id});
    return out;
}

} // namespace orvtest

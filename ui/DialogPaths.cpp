#include "DialogPaths.h"

#include "platform/WinPath.h"

#include <QRegularExpression>

QString DialogResultPath(const QString &hostPath)
{
    if (hostPath.isEmpty())
        return {};
    // the last name of the host path is what was typed into the name box
    const QString typed = hostPath.section(QLatin1Char('/'), -1);
    static const QRegularExpression windowsPath(QStringLiteral(R"(^(?:[A-Za-z]:\\|\\\\[^\\]+\\[^\\]+))"));
    if (windowsPath.match(typed).hasMatch())
        return typed;
    return win::fromHostPath(hostPath);
}

QStringList DialogResultPaths(const QStringList &hostPaths)
{
    QStringList out;
    for (const QString &p : hostPaths)
        out << DialogResultPath(p);
    return out;
}

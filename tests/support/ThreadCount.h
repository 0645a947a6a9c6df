// Threads of a process by name, as ps -L and top -H show them.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace orvtest {

// Threads of the process pid (0: this one) whose name is name.
inline int ThreadsNamed(const char *name, qint64 pid = 0)
{
    const QString base = pid > 0 ? QStringLiteral("/proc/%1/task").arg(pid) : QStringLiteral("/proc/self/task");
    const QByteArray wanted(name);
    int n = 0;
    const QStringList tasks = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &t : tasks) {
        QFile comm(base + QLatin1Char('/') + t + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == wanted)
            ++n;
    }
    return n;
}

} // namespace orvtest

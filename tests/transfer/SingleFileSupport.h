// Helpers of the single-file storage tests: Windows names for files of a temporary folder,
// running a worker like an engine, file times.
#pragma once

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "platform/WinPath.h"
#include "transfer/CopyThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sys/stat.h>
#include <utime.h>

namespace sft {

inline QString winName(const QString &hostPath)
{
    return win::fromHostPath(hostPath);
}

// A private drive "C:" whose files the tests name by host paths.
class Dir
{
public:
    QString path() const { return m_drives.root(QLatin1Char('C')); }
    QString file(const QString &rel) const { return path() + QLatin1Char('/') + rel; }
    QString write(const QString &rel, const QByteArray &data) const
    {
        QString w = QStringLiteral("C:\\") + rel;
        w.replace(QLatin1Char('/'), QLatin1Char('\\'));
        return m_drives.write(w, data);
    }

private:
    orvtest::TempDrives m_drives;
};

// Starts the worker and polls it like an engine; false when it did not finish in time.
inline bool run(TCopyThread &w, int limitMs = 60000)
{
    w.Start();
    QElapsedTimer t;
    t.start();
    while (!w.Done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return w.Done();
}

inline QByteArray randomBytes(int n, quint32 seed = 7)
{
    QByteArray d(n, Qt::Uninitialized);
    QRandomGenerator g(seed);
    for (char &c : d)
        c = char(g.bounded(256));
    return d;
}

inline QByteArray textBytes(int n)
{
    QByteArray d;
    d.reserve(n);
    int i = 0;
    while (d.size() < n)
        d += "line " + QByteArray::number(i++) + " of a file that compresses well\n";
    d.resize(n);
    return d;
}

inline void setMTime(const QString &hostPath, qint64 unixSeconds)
{
    struct utimbuf t;
    t.actime = t.modtime = time_t(unixSeconds);
    ::utime(QFile::encodeName(hostPath).constData(), &t);
}

inline qint64 mtime(const QString &hostPath)
{
    struct stat st;
    if (::stat(QFile::encodeName(hostPath).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtime);
}

} // namespace sft

#include "foundation/NetGetVolThread.h"

#include "foundation/DriveUtils.h"

TNetGetVolThread::TNetGetVolThread(const QString &ANetPath, TNotifyEvent AOnTerminate)
    : fPath(ANetPath), fOnTerminate(std::move(AOnTerminate))
{
    // The callback runs on the thread that created this object (it owns its event loop).
    connect(this, &QThread::finished, this, [this]() {
        if (fOnTerminate)
            fOnTerminate(this);
    }, Qt::QueuedConnection);
    start(QThread::NormalPriority);
}

TNetGetVolThread::~TNetGetVolThread()
{
    wait();
}

void TNetGetVolThread::run()
{
    // Let the caller finish its own updates first.
    QThread::msleep(200);
    QString path = fPath;
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    qint64 freeBytes = 0, totalBytes = 0;
    fSuccess = QueryDiskSpace(path, freeBytes, totalBytes);
    nFree = freeBytes;
    nTotal = totalBytes;
}

#include "foundation/NetGetVolThread.h"

#include "foundation/DriveUtils.h"

TNetGetVolThread::TNetGetVolThread(const QString &ANetPath, TNotifyEvent AOnTerminate)
    : fPath(ANetPath), fOnTerminate(std::move(AOnTerminate)), fRelay(new QObject)
{
    // The callback runs on the thread that created this object. It may delete the thread: the
    // relay that delivers it goes only later, and nothing here is touched after the call.
    connect(this, &QThread::finished, fRelay, [this]() {
        const TNotifyEvent callback = fOnTerminate;
        if (callback)
            callback(this);
    }, Qt::QueuedConnection);
    start(QThread::NormalPriority);
}

TNetGetVolThread::~TNetGetVolThread()
{
    wait();
    fRelay->deleteLater();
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

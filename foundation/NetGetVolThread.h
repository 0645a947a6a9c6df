// Asks for the free and total space of a (network) path in a thread of its own, so that a slow
// server never blocks the window. The thread starts when it is created; the owner reads the
// results in its termination callback (called on the owner's thread) and deletes the thread,
// also from within that callback.
#pragma once

#include <QString>
#include <QThread>

#include <functional>

class TNetGetVolThread : public QThread
{
public:
    using TNotifyEvent = std::function<void(TNetGetVolThread *)>;

    TNetGetVolThread(const QString &ANetPath, TNotifyEvent AOnTerminate);
    ~TNetGetVolThread() override;

    bool Success() const { return fSuccess; }
    qint64 FreeSpace() const { return nFree; }
    qint64 TotalSpace() const { return nTotal; }
    QString Path() const { return fPath; }

protected:
    void run() override; // Execute

private:
    qint64 nFree = 0;
    qint64 nTotal = 0;
    QString fPath;
    bool fSuccess = false;
    TNotifyEvent fOnTerminate;
    QObject *fRelay;
};

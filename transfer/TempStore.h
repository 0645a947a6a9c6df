// Scratch data of a worker: kept in memory below a size threshold, else in a temporary file of
// the worker's temporary folder, which is deleted when the store is closed.
#pragma once

#include <QIODevice>
#include <QString>
#include <memory>

class TTempStore
{
public:
    TTempStore() = default;
    ~TTempStore() { Close(); }
    TTempStore(const TTempStore &) = delete;
    TTempStore &operator=(const TTempStore &) = delete;

    // Opens a memory store (fileName empty) or creates the file (a new, unique Windows path) for
    // reading and writing. 0, or 0x101 with the system's text in message.
    quint32 Create(const QString &fileName, QString &message);
    QIODevice *Device() const { return FDevice.get(); }
    bool IsFile() const { return !FFileName.isEmpty(); }
    // Closes the store and deletes its file.
    void Close();

private:
    std::unique_ptr<QIODevice> FDevice;
    QString FFileName;
};

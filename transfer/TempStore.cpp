#include "TempStore.h"

#include "foundation/LongPathUtils.h"
#include "platform/WinFile.h"
#include "platform/WinError.h"
#include "transfer/FileErrors.h"
#include "transfer/WriteFileStream.h"

#include <QBuffer>

quint32 TTempStore::Create(const QString &fileName, QString &message)
{
    Close();
    if (fileName.isEmpty()) {
        auto *b = new QBuffer;
        b->open(QIODevice::ReadWrite);
        FDevice.reset(b);
        return 0;
    }
    const QString path = LongPath(fileName);
    const win::Handle h = win::createFile(path, win::GenericRead | win::GenericWrite, win::ShareNone, win::CreateNew,
                                          win::FlagSequentialScan | 0x80);
    if (h == win::InvalidHandle) {
        message = SysErrorText(win::lastError());
        return ceSevError | ceCreate;
    }
    FDevice = std::make_unique<THandleStream>(h, QIODevice::ReadWrite);
    FFileName = path;
    return 0;
}

void TTempStore::Close()
{
    FDevice.reset();
    if (!FFileName.isEmpty()) {
        win::deleteFile(FFileName);
        FFileName.clear();
    }
}

#include "TempStore.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinSystem.h"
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
    // Never a file of the current folder: without a temporary folder there is no store.
    if (!IsAbsolutePath(fileName)) {
        message = SysErrorText(win::ErrorPathNotFound);
        return ceSevError | ceCreate;
    }
    const QString path = LongPath(fileName);
    // scratch copies may hold decrypted data: only the user may read them
    const win::Handle h = win::createFile(path, win::GenericRead | win::GenericWrite, win::ShareNone, win::CreateNew,
                                          win::FlagSequentialScan | win::FlagOwnerOnly | 0x80);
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

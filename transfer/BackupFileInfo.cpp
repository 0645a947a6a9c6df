/*
 * Opens a backup file with full sharing, so that other programs can keep using it, and lets the
 * gzip or encrypted-copy reader take the details from its header.
 */
#include "BackupFileInfo.h"

#include "foundation/FileUtils.h"
#include "platform/WinAttributes.h"
#include "transfer/EncFile.h"
#include "transfer/WriteFileStream.h"

#include <memory>

namespace {
std::unique_ptr<THandleStream> openShared(const QString &name, quint32 *error)
{
    quint32 e = 0;
    std::unique_ptr<THandleStream> s(THandleStream::OpenRead(LongPath(name), &e, win::ShareAll));
    // Set to 0 on success, so false with error 0 means that the header was not accepted.
    if (error)
        *error = s ? 0 : e;
    return s;
}
} // namespace

bool GetGzFileInfo(const QString &FileName, TGzFileInfo &info, quint32 *error)
{
    const auto s = openShared(FileName, error);
    if (!s)
        return false;
    if (!ReadGzFileInfo(s.get(), info))
        return false;
    const quint32 a = win::getFileAttributes(LongPath(FileName));
    // If the query fails, Attr stays as it was.
    if (a != win::InvalidFileAttributes)
        info.Attr = quint16(a & 0xFFFF);
    return true;
}

bool GetEncFileInfo(const QString &FileName, TGzFileInfo &info, quint32 *error)
{
    const auto s = openShared(FileName, error);
    return s && ReadEncFileInfo(s.get(), info);
}

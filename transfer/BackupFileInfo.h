// Information about single-file backups read from their headers without unpacking them.
#pragma once

#include "transfer/GzFormat.h"

#include <QString>

// A gzip copy: ReadGzFileInfo, and Attr the file's own attributes. False when the file cannot be
// opened (error: its Windows code) or is no gzip file.
bool GetGzFileInfo(const QString &FileName, TGzFileInfo &info, quint32 *error = nullptr);
// An encrypted copy: UnixTime, Attr and USize from its header, other fields unchanged. False
// without the signature, or when the file cannot be opened (error: its Windows code).
bool GetEncFileInfo(const QString &FileName, TGzFileInfo &info, quint32 *error = nullptr);

// Whole files by Windows path through the platform's file layer: read at once, or added to at
// their end. For small files a program reads or logs in one go (link information, logs).
#pragma once

#include <QByteArray>
#include <QString>

// Adds the bytes at the end of the file, which is made when it is missing (its folder is not);
// 0 or the Windows error code. Nothing is added when it fails.
int AppendToFile(const QString &path, const QByteArray &data);
// The whole content of a file; 0 or the Windows error code (data then empty).
int ReadWholeFile(const QString &path, QByteArray &data);
// The bytes as the whole new content of the file, which is made when it is missing (its folder
// is not); 0 or the Windows error code.
int WriteWholeFile(const QString &path, const QByteArray &data);

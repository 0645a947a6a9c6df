// The extensions by which the engines tell the storage kinds of backup files apart. Each test
// looks only at the last extension and ignores case.
#pragma once

#include <QString>

bool HasGzExt(const QString &FileName);  // ".gz"
bool HasGzeExt(const QString &FileName); // ".gze", encrypted gzip copy
bool HasEncExt(const QString &FileName); // ".enc", encrypted copy
bool HasZipExt(const QString &FileName); // ".zip"

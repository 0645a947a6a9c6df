/*
 * Compares the lower-cased last extension of a file name with a fixed one, without touching the
 * disk.
 */
#include "BackupFileExt.h"

namespace {
// The extension of the last name part, with its dot, lower-cased.
QString lastExt(const QString &name)
{
    const int slash = int(qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char(':'))));
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    // A dot before the last separator belongs to a folder: in "C:\a.b\file" the dot is at 4, the
    // backslash at 6.
    if (dot < 0 || dot < slash)
        return {};
    return name.mid(dot).toLower();
}
} // namespace

bool HasGzExt(const QString &FileName) { return lastExt(FileName) == QLatin1String(".gz"); }
bool HasGzeExt(const QString &FileName) { return lastExt(FileName) == QLatin1String(".gze"); }
bool HasEncExt(const QString &FileName) { return lastExt(FileName) == QLatin1String(".enc"); }
bool HasZipExt(const QString &FileName) { return lastExt(FileName) == QLatin1String(".zip"); }

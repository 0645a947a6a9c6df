/*
 * Converts file names between their Windows and host forms, taking a leading "/" as the mark of a
 * host path.
 */
#include "transfer/LocalFile.h"

#include "platform/WinPath.h"

QString LocalFileName(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.isEmpty())
        return name;
    const QString host = win::toHostPath(name);
    if (!host.isEmpty())
        return host;
    return name;
}

QString WindowsFileName(const QString &name)
{
    return name.startsWith(QLatin1Char('/')) ? win::fromHostPath(name) : name;
}

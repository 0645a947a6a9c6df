#include "transfer/LocalFile.h"

#if __has_include("platform/WinPath.h")
#include "platform/WinPath.h"
#define ORV_HAVE_WINPATH 1
#endif

QString LocalFileName(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')) || name.isEmpty())
        return name;
#ifdef ORV_HAVE_WINPATH
    const QString host = win::toHostPath(name);
    if (!host.isEmpty())
        return host;
#endif
    return name;
}

#include "WinDiskPlace.h"

#include "WinPath.h"

#include <QDir>
#include <QFileInfo>

namespace win {

namespace {

// Where a path lies on the disk: the host path of its nearest part that exists, with links
// resolved, followed by the rest of the path. Empty when not even its drive can be resolved.
QString diskPlace(const QString &path)
{
    QString host = toHostPath(path);
    if (host.isEmpty())
        return QString();
    host = QDir::cleanPath(host);
    QString rest;
    for (;;) {
        const QString real = QFileInfo(host).canonicalFilePath();
        if (!real.isEmpty())
            return rest.isEmpty() ? real : QDir::cleanPath(real + u'/' + rest);
        const qsizetype cut = host.lastIndexOf(u'/');
        if (cut <= 0)
            return QString();
        rest = rest.isEmpty() ? host.mid(cut + 1) : host.mid(cut + 1) + u'/' + rest;
        host = host.left(cut);
    }
}

} // namespace

bool pathsOverlapOnDisk(const QString &a, const QString &b)
{
    const QString x = diskPlace(a);
    const QString y = diskPlace(b);
    if (x.isEmpty() || y.isEmpty())
        return false;
    auto inside = [](const QString &dir, const QString &path) {
        return path == dir || path.startsWith(dir.endsWith(u'/') ? dir : dir + u'/');
    };
    return inside(x, y) || inside(y, x);
}

} // namespace win

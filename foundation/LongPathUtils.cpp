#include "foundation/LongPathUtils.h"

QString LongPath(const QString &path)
{
    static const QString ExtendedPrefix = QStringLiteral("\\\\?\\");
    if (path.startsWith(QLatin1String("\\\\"))) {
        if (path.mid(2, 2) == QLatin1String("?\\"))
            return path;
        return QStringLiteral("\\\\?\\UNC\\") + path.mid(2);
    }
    if (path.length() > 1 && path.at(1) != QLatin1Char(':'))
        return path;
    if (path.length() >= 248)
        return ExtendedPrefix + path;
    return path;
}

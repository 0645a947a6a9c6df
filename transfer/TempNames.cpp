#include "TempNames.h"

#include "platform/WinPath.h"

#include <QCryptographicHash>

int HostNameBytes(const QString &Name)
{
    return int(win::windowsNameToHost(Name).toUtf8().size());
}

namespace {

QString candidateSuffix(int i)
{
    if (i == 0)
        return QStringLiteral(".tmp");
    if (i == 1)
        return QStringLiteral(".~tmp");
    return QStringLiteral(".~tmp") + QString::number(i);
}

} // namespace

// StoredName + Suffix, shortened to fit: the start of the name, "~" and eight digits of a digest
// of the whole name keep two long names that share their start apart.
QString FittingName(const QString &StoredName, const QString &Suffix)
{
    const QString whole = StoredName + Suffix;
    // A UTF-16 unit never takes more than three bytes on the host (a pair of them four): a short
    // name fits without being encoded.
    if (whole.size() * 3 <= MaxHostNameBytes || HostNameBytes(whole) <= MaxHostNameBytes)
        return whole;
    const QString tag = QLatin1Char('~')
                        + QString::fromLatin1(
                              QCryptographicHash::hash(StoredName.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    const int room = MaxHostNameBytes - HostNameBytes(tag + Suffix);
    int n = 0, bytes = 0;
    while (n < StoredName.size()) {
        const int step = StoredName.at(n).isHighSurrogate() && n + 1 < StoredName.size() ? 2 : 1;
        const int b = HostNameBytes(StoredName.mid(n, step));
        if (bytes + b > room)
            break;
        bytes += b;
        n += step;
    }
    return StoredName.left(n) + tag + Suffix;
}

QString TemporaryNameFor(const QString &StoredName, const std::function<bool(const QString &)> &Taken)
{
    for (int i = 0;; ++i) {
        const QString name = FittingName(StoredName, candidateSuffix(i));
        if (!Taken || !Taken(name))
            return name;
    }
}

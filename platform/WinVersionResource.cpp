/*
 * Stores version strings as a marked text block and finds such a block anywhere in a file.
 * versionResourceBlock writes the marker, name=value lines and a closing NUL; readVersionResource
 * searches for the first marker and passes the text behind it to parseVersionResource. Both sides
 * build keys as translation, backslash, name, which is also what value() looks up.
 */
#include "WinVersionResource.h"

#include "WinError.h"
#include "WinPath.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

namespace win {

namespace {

constexpr quint32 ErrorResourceTypeNotFound = 1813;
// Limits the text taken when no closing NUL is found.
constexpr qsizetype MaxBlock = 64 * 1024;

// The marker is kept reversed here, so that this code itself never holds it and a file
// that merely contains this library is not taken for one with a version resource.
QByteArray marker()
{
    // The length is given because the literal begins with a NUL, which would otherwise end it at
    // once.
    QByteArray m("\x00" "OFNINOISREV-VRO" "\x7f", 17);
    std::reverse(m.begin(), m.end());
    return m;
}

} // namespace

QString VersionResource::value(const QString &translation, const QString &name) const
{
    const QString key = translation + u'\\' + name;
    // Ignores case, and the first of several equal keys wins.
    for (const auto &s : strings)
        if (s.first.compare(key, Qt::CaseInsensitive) == 0)
            return s.second;
    return {};
}

VersionResource parseVersionResource(const QByteArray &text)
{
    VersionResource r;
    const QList<QByteArray> lines = text.split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf('=');
        // Skips lines without a name. Only the first equals sign splits, so a=b=c gives the value
        // b=c.
        if (eq <= 0)
            continue;
        const QString name = QString::fromUtf8(line.left(eq)).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (name.compare(QLatin1String("Translation"), Qt::CaseInsensitive) == 0)
            r.translations = value.toUpper().split(u' ', Qt::SkipEmptyParts);
        else
            r.strings.append({name, value});
    }
    return r;
}

QByteArray versionResourceBlock(const QString &translation, const QList<QPair<QString, QString>> &strings)
{
    QByteArray b = marker();
    b += "Translation=" + translation.toUtf8() + '\n';
    for (const auto &s : strings) {
        QString v = s.second;
        // A line break would end the entry early and a NUL the whole block, so they become spaces.
        v.replace(u'\n', u' ').replace(u'\r', u' ').replace(QChar(0), u' ');
        b += (translation + u'\\' + s.first + u'=' + v).toUtf8() + '\n';
    }
    b += '\0';
    return b;
}

bool readVersionResource(const QString &path, VersionResource *resource)
{
    *resource = VersionResource();
    const QString host = toHostPath(path);
    if (host.isEmpty())
        return false;
    QFile f(host);
    if (!f.open(QIODevice::ReadOnly)) {
        setLastError(f.exists() ? ErrorAccessDenied : errorForPath(ENOENT, host));
        return false;
    }
    const QByteArray m = marker();
    constexpr qint64 Chunk = 1 << 20;
    QByteArray window;
    while (true) {
        const QByteArray more = f.read(Chunk);
        if (more.isEmpty())
            break;
        window += more;
        const qsizetype at = window.indexOf(m);
        if (at >= 0) {
            QByteArray block = window.mid(at + m.size());
            // The marker may lie near the end of a chunk, with its text still unread.
            while (!block.contains('\0') && block.size() < MaxBlock) {
                const QByteArray rest = f.read(Chunk);
                if (rest.isEmpty())
                    break;
                block += rest;
            }
            const qsizetype end = block.indexOf('\0');
            block.truncate(end >= 0 ? end : std::min(block.size(), MaxBlock));
            *resource = parseVersionResource(block);
            setLastError(0);
            return true;
        }
        // Keep the tail that may hold the start of a marker.
        const qsizetype keep = std::min<qsizetype>(window.size(), m.size() - 1);
        // Keeps 16 bytes, one less than the marker, so a marker split between two chunks is found
        // and memory use stays bounded.
        window = window.right(keep);
    }
    setLastError(ErrorResourceTypeNotFound);
    return false;
}

} // namespace win

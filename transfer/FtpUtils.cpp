/*
 * String-only helpers that join, split and normalise remote paths; none of them checks a path
 * against a server.
 */
#include "transfer/FtpUtils.h"

QString IncludeTrailingSlash(const QString &path)
{
    // An empty path stays empty, because a slash here would turn "no folder" into the root.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString IncludeLeadingSlash(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("/");
    if (path.startsWith(QLatin1Char('/')))
        return path;
    return QLatin1Char('/') + path;
}

QString ExcludeTrailingSlash(const QString &path)
{
    // One slash goes, not a run of them: "/a//" gives "/a/", and the root "/" becomes empty.
    if (path.endsWith(QLatin1Char('/')))
        return path.left(path.size() - 1);
    return path;
}

bool IsAbsoluteFtpPath(const QString &path)
{
    return path.startsWith(QLatin1Char('/'));
}

QString DosPathToFtpPath(const QString &path)
{
    QString s = path;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

QString ExtractLastPathPart(const QString &delimiters, const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (delimiters.contains(path.at(i)))
            return path.mid(i + 1);
    // Without a delimiter the whole path counts as the last part.
    return path;
}

QString ExtractFtpFilePath(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (path.at(i) == QLatin1Char('/') || path.at(i) == QLatin1Char('\\'))
            return path.left(i + 1);
    return QString();
}

QString AddFtpPath(const QString &name, const QString &dir)
{
    if (name.isEmpty())
        return dir;
    return dir + QLatin1Char('/') + name;
}

QString ExtractRelativeFtpPath(const QString &base, const QString &path)
{
    // The match is by characters, not folders, so base should end in "/": "/Home/" and
    // "/home/a.txt" give "a.txt". Equal strings also give an empty result.
    if (path.startsWith(base, Qt::CaseInsensitive))
        return path.mid(base.size());
    return QString();
}

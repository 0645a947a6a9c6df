// Helpers for remote FTP paths ("/" separators).
#pragma once

#include <QString>

// Adds "/" unless the path is empty or ends with it.
QString IncludeTrailingSlash(const QString &path);
// Adds a leading "/"; an empty path becomes "/".
QString IncludeLeadingSlash(const QString &path);
// Removes one trailing "/".
QString ExcludeTrailingSlash(const QString &path);
// The path begins with "/".
bool IsAbsoluteFtpPath(const QString &path);
// Every "\" becomes "/".
QString DosPathToFtpPath(const QString &path);
// The part after the last of the delimiters.
QString ExtractLastPathPart(const QString &delimiters, const QString &path);
// The part up to the last "\" or "/".
QString ExtractFtpFilePath(const QString &path);
// Dir + "/" + Name, or Dir when Name is empty.
QString AddFtpPath(const QString &name, const QString &dir);
// Path without the leading Base (case ignored); empty when Path does not begin with Base.
QString ExtractRelativeFtpPath(const QString &base, const QString &path);

// Temporary names of copies in the making: the name a worker writes before the finished copy
// takes its stored name. A temporary name is a function of the stored name alone, so that the
// next run finds the leftover of a broken-off one under the same name; it never equals a name
// that a source file of the folder is stored under, and it always fits the host's limit of
// 255 bytes for one name.
#pragma once

#include <QString>

#include <functional>

// Bytes that a name takes on the host (the characters mapped from forbidden ones count as one).
int HostNameBytes(const QString &Name);

inline constexpr int MaxHostNameBytes = 255;

// The temporary name for the stored name StoredName (a file name without folder): StoredName +
// ".tmp", else + ".~tmp", + ".~tmp2", ... the first one for which Taken says no. A name that would
// not fit keeps a shortened start of StoredName followed by "~" and a digest of the whole name.
QString TemporaryNameFor(const QString &StoredName, const std::function<bool(const QString &)> &Taken);

// Name + Suffix where it fits the host's limit for one name; else a shortened start of Name, "~",
// a digest of the whole name and Suffix (the same Name always gives the same result).
QString FittingName(const QString &Name, const QString &Suffix);

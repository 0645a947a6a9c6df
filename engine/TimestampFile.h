// The time-stamp file of a destination folder ("$TimeStamp.orvu"): the start of the last run
// that stored into the folder, as 8 bytes and as the file's last-write time.
#pragma once

#include "foundation/DateTimeUtils.h"

#include <QString>

inline const QString TimeStampFileName = QStringLiteral("$TimeStamp.orvu");
// Writes the 8 bytes of Stamp and sets the file's last-write time to it. False when the old file
// cannot be removed; a file that cannot be written gives false and the Windows error in Error.
bool WriteTimestampFile(const QString &Dir, TDateTime Stamp, int *Error = nullptr);
TDateTime ReadTimestampFile(const QString &Dir);
// True when the folder holds nothing but "." / ".." / the time-stamp file, or is not there; false
// for a folder that cannot be read.
bool IsDestinationEmpty(const QString &Dir);

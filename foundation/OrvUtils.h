// The program's own services: lock file of a running backup, the program's folders, and the small
// texts that windows, logs and mails share.
#pragma once

#include <QString>

// The size with units, decimal or binary as the log settings ask.
QString SizeText(qint64 size);
// The log folder of the program settings, else the settings folder, else the user's roaming
// application-data folder; with trailing "\".
QString GetLogFolder();
// "no ", "1st ", "2nd ", "3rd ", else the number followed by "th ".
QString OrdinalText(int n);
// " ; " + "yyyy-mm-dd" for positive values, else empty.
QString DateSuffixText(double dateTime);

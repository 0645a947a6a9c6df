// Parsers of FTP directory listings: MLSD facts, and LIST output in the Unix and the Windows
// (DOS) style. Lines that cannot be read are skipped.
#pragma once

#include "foundation/DateTimeUtils.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TFtpListEntry {
    QString Name;
    qint64 Size = 0;
    bool IsDir = false;
    bool IsLink = false;
    TDateTime Modified = 0;     // local time (for LIST: as the server wrote it)
    TDateTime ModifiedGMT = 0;  // UTC
    bool HasGMT = false;        // the server gave the time in UTC (MLSD)
};

// One MLSD line: "fact=value;fact=value; name". Entries of the types "cdir" and "pdir" are
// skipped (false).
bool ParseMlsdLine(const QString &line, TFtpListEntry &entry);
// One Unix "ls -l" style line. Dates without a year lie in the twelve months before
// nowLocal (plus one day).
bool ParseUnixListLine(const QString &line, TDateTime nowLocal, TFtpListEntry &entry);
// One Windows style line: "12-14-26  05:29AM  <DIR>  name" or "... 1234 name".
bool ParseWindowsListLine(const QString &line, TFtpListEntry &entry);

// Splits the bytes of a listing into lines (LF or CR LF).
QStringList SplitListingLines(const QString &text);
// Parses a whole listing. mlsd: the lines are MLSD facts; otherwise every line is tried as a
// Unix line, then as a Windows line ("total" lines and other noise are skipped).
QList<TFtpListEntry> ParseFtpListing(const QStringList &lines, bool mlsd, TDateTime nowLocal);

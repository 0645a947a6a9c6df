// Whether a file passes the filters of a source entry. Pure tests over one directory entry, the
// entry's settings and the times of the scan or run; they change nothing and report nothing.
//
// Two entry points, which callers combine: IsFileSelected (name filter, attributes, size, time)
// and MatchesExtension (file type). A scan calls only IsFileSelected and sorts the types itself;
// the preview, the copy decision and the synchronisation call both, MatchesExtension first.
#pragma once

#include "foundation/FileUtils.h"
#include "tasks/ExtensionList.h"
#include "tasks/TimePeriod.h"

#include <QString>

// The literal type of files without an extension.
inline const QString NoExtType = QStringLiteral("<ohne>");

// The times that the time tests compare with, set by the scan or run before it starts.
struct TSelectionTimes
{
    TDateTime TodayStart = 0;          // today at midnight, taken when the scan or run starts
    TDateTime LastBackupTime = 0; // when the task last ran
    TTimePeriod CmdTmPeriod{TTimeMode::Off, TTimeRef::Modify, 1, 0, 0, 0}; // period for every entry; TTimeMode::Off: none
};

// Every mark "Only" must be set, no mark "Not" may be set (archive 0x20, read-only 0x01,
// hidden 0x02, system 0x04).
bool MatchesAttributes(const TAttributes &A, quint32 Attr);
bool MatchesSizeLimits(const TSizeLimits &L, qint64 Size);
bool MatchesTimeStamp(const TTimePeriod &P, TDateTime T, const TSelectionTimes &Times);
// By the period's time reference: last-write, creation, or either.
bool MatchesTimePeriod(const TTimePeriod &P, const TFileInfo &Info, const TSelectionTimes &Times);
// Name filter, attributes, size and time in this order; the first failing test ends it.
bool MatchesFileFilters(const QString &Name, const TFileInfo &Info, const TExtensionList &Entry,
                        const TSelectionTimes &Times);
bool IsFileSelected(const TFileInfo &Info, const TExtensionList &Entry, const TSelectionTimes &Times);
// The file filters of the entry look at a file's attributes or its creation time (which a listing
// without attributes gives as the host keeps it, not as it was set): false when names, sizes and
// write times answer them all.
bool FiltersReadAttributes(const TExtensionList &Entry, const TSelectionTimes &Times);
// The file filters of the entry compare a file's write or creation time with a period (the
// entry's, or the command line's, which takes its place): false when every file passes whatever
// its times.
bool FiltersReadTimes(const TExtensionList &Entry, const TSelectionTimes &Times);

// The type of a file as the type lists hold it: the extension without its dot, upper-cased,
// or "<ohne>" for a name without one (or ending in a period).
QString FileTypeOf(const QString &FileName);
// Whether the file's type is selected by the entry's type lists; Ext receives the type.
bool MatchesExtension(const QString &FileName, const TExtensionList &Entry, QString &Ext);
// The same without the type: it is worked out only where the list that decides holds types (a
// walk asks for every file, mostly of an entry that leaves out no type).
bool MatchesExtension(const QString &FileName, const TExtensionList &Entry);

/*
 * Decides whether one file passes an entry's filters. MatchesFileFilters runs the name, attribute,
 * size and time tests and stops at the first that fails; MatchesExtension judges the type
 * separately, using FileTypeOf. The two FiltersRead functions tell a caller beforehand which file
 * data those tests depend on, so they must follow any change to the tests. Everything is computed
 * from the arguments, with no shared state.
 */
#include "tasks/SelectionUtils.h"

#include <algorithm>
#include <cmath>

bool MatchesAttributes(const TAttributes &A, quint32 Attr)
{
    bool inc = true;
    bool exc = false;
    // Include marks are joined by "and", Exclude marks by "or". Ignore changes neither, so with
    // all four ignored the result is true.
    auto test = [&](TAttrMode mode, quint32 bit) {
        if (mode == TAttrMode::Include)
            inc = inc && (Attr & bit) != 0;
        else if (mode == TAttrMode::Exclude)
            exc = exc || (Attr & bit) != 0;
    };
    test(A.Archive, faArchive);
    test(A.ReadOnly, faReadOnly);
    test(A.Hidden, faHidden);
    test(A.System, faSysFile);
    return inc && !exc;
}

bool MatchesSizeLimits(const TSizeLimits &L, qint64 Size)
{
    switch (L.Mode) {
    case TSizeMode::Smaller:
        // Smaller and Larger leave out the limit itself, while Between includes both ends: a file
        // of exactly 1000 bytes fails "smaller than 1000" but passes 500 to 1000.
        return Size < L.MaxSize;
    case TSizeMode::Larger:
        return Size > L.MinSize;
    case TSizeMode::Between:
        return L.MinSize <= Size && Size <= L.MaxSize;
    default:
        return true;
    }
}

bool MatchesTimeStamp(const TTimePeriod &P, TDateTime T, const TSelectionTimes &Times)
{
    switch (P.Mode) {
    case TTimeMode::All:
        return true;
    case TTimeMode::Newer:
        return T >= P.Dat1;
    case TTimeMode::Older:
        return T < P.Dat2;
    case TTimeMode::Span:
        // Dates count in days, so adding 1 takes in the whole last day: with Dat2 = 45000 a file
        // of 45000.75 still passes. Older, in contrast, ends where Dat2 begins.
        return P.Dat1 <= T && T < P.Dat2 + 1;
    case TTimeMode::Today:
        return T >= Times.TodayStart + P.DayTime;
    case TTimeMode::LastDays:
        // Compares whole days, so the time of day plays no part. With TodayStart 45000 and 30
        // days, a file of 44970.9 counts as 44970 and passes; PrevDays is the exact opposite and
        // starts at 44969 and before.
        return std::trunc(T) >= Times.TodayStart - P.Days;
    case TTimeMode::PrevDays:
        return std::trunc(T) < Times.TodayStart - P.Days;
    case TTimeMode::Update:
        return T > Times.LastBackupTime;
    // Off and Error land here and match no file, so Off must be resolved before this call, as
    // MatchesFileFilters does.
    default:
        return false;
    }
}

bool MatchesTimePeriod(const TTimePeriod &P, const TFileInfo &Info, const TSelectionTimes &Times)
{
    switch (P.TmRef) {
    case TTimeRef::Create:
        return MatchesTimeStamp(P, Info.CreationTime, Times);
    case TTimeRef::Both:
        return MatchesTimeStamp(P, Info.DateTime, Times) || MatchesTimeStamp(P, Info.CreationTime, Times);
    default:
        return MatchesTimeStamp(P, Info.DateTime, Times);
    }
}

bool MatchesFileFilters(const QString &Name, const TFileInfo &Info, const TExtensionList &Entry,
                        const TSelectionTimes &Times)
{
    if (!Entry.FFilter.MatchesFilter(Name))
        return false;
    if (!MatchesAttributes(Entry.Attributes, Info.Attr))
        return false;
    if (!MatchesSizeLimits(Entry.SizeLimits, Info.Size))
        return false;
    // A command line period replaces the entry's completely, its time reference included; the two
    // are not combined. Error rejects every file, so a bad period selects nothing rather than
    // falling back to the entry's.
    switch (Times.CmdTmPeriod.Mode) {
    case TTimeMode::Off:
        return MatchesTimePeriod(Entry.TmPeriod, Info, Times);
    case TTimeMode::Error:
        return false;
    default:
        return MatchesTimePeriod(Times.CmdTmPeriod, Info, Times);
    }
}

bool IsFileSelected(const TFileInfo &Info, const TExtensionList &Entry, const TSelectionTimes &Times)
{
    return MatchesFileFilters(Info.Name, Info, Entry, Times);
}

bool FiltersReadAttributes(const TExtensionList &Entry, const TSelectionTimes &Times)
{
    if (!Entry.Attributes.AllIgnored())
        return true;
    const TTimePeriod &p = Times.CmdTmPeriod.Mode == TTimeMode::Off ? Entry.TmPeriod : Times.CmdTmPeriod;
    // The creation time counts as attribute data here, so any time reference but Modify gives true
    // unless the mode is All, which compares no time.
    return p.Mode != TTimeMode::All && p.TmRef != TTimeRef::Modify;
}

bool FiltersReadTimes(const TExtensionList &Entry, const TSelectionTimes &Times)
{
    const TTimePeriod &p = Times.CmdTmPeriod.Mode == TTimeMode::Off ? Entry.TmPeriod : Times.CmdTmPeriod;
    return p.Mode != TTimeMode::All;
}

QString FileTypeOf(const QString &FileName)
{
    // The extension starts at the last period unless a path delimiter or drive colon follows it.
    for (int i = FileName.size() - 1; i >= 0; --i) {
        const QChar c = FileName.at(i);
        if (c == u'.') {
            // A period at the very end leaves no extension, so "name." has the same type as
            // "name". A leading period does count: ".abc" has the type "ABC".
            if (i + 1 == FileName.size())
                return NoExtType;
            // (asked for every file of a walk: an extension of ASCII letters is raised in one
            // copy, without the character tables; any other goes through them)
            const QChar *from = FileName.constData() + i + 1;
            const qsizetype n = FileName.size() - i - 1;
            if (std::all_of(from, from + n, [](QChar x) { return x.unicode() < 0x80; })) {
                // The buffer starts without defined content, so the loop must write all n
                // characters.
                QString type(n, Qt::Uninitialized);
                QChar *to = type.data();
                for (qsizetype k = 0; k < n; ++k) {
                    const char16_t x = from[k].unicode();
                    to[k] = QChar(x >= u'a' && x <= u'z' ? char16_t(x - (u'a' - u'A')) : x);
                }
                return type;
            }
            return FileName.mid(i + 1).toUpper();
        }
        // A period further left belongs to a folder name: "a.b\file" has no extension.
        if (c == u'\\' || c == u':')
            break;
    }
    return NoExtType;
}

bool MatchesExtension(const QString &FileName, const TExtensionList &Entry)
{
    const bool include = Entry.InclMode == TIncludeMode::Include;
    const TTypeList &types = include ? Entry.Include : Entry.Exclude;
    // The count is tested first to spare FileTypeOf for an empty list. The answer stays the same:
    // an empty Include list selects nothing, an empty Exclude list everything.
    const bool listed = types.Count() > 0 && types.Contains(FileTypeOf(FileName));
    return include ? listed : !listed;
}

bool MatchesExtension(const QString &FileName, const TExtensionList &Entry, QString &Ext)
{
    Ext = FileTypeOf(FileName);
    if (Entry.InclMode == TIncludeMode::Include)
        return Entry.Include.Contains(Ext);
    return !Entry.Exclude.Contains(Ext);
}

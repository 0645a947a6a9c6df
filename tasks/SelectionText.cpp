/*
 * Builds the texts that describe an entry's selection. SelectionText joins the subfolder mark, the
 * bracketed time, name, attribute and size filters, and the file type mark; EntryDisplayText puts
 * the path in front and can add a line with the counts. Sizes, text widths and path changes go
 * through the caller's functions, and most of these have a default, so the same code serves a
 * window list and plain text. FileFilterDescription works from a name filter alone.
 */
#include "tasks/SelectionText.h"

#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/StringUtils.h"
#include "tasks/SelectionConsts.h"

using namespace SelectionConsts;

QString DefaultSizeText(qint64 Size)
{
    return SizeText(Size);
}

namespace {

QString timePart(const TExtensionList &Entry)
{
    const TTimePeriod &p = Entry.TmPeriod;
    // The word for "all" appears only when there is no name filter either. With a filter and mode
    // All the text starts empty, and the filter's own wording follows the bracket directly.
    if (Entry.FFilter.Mode() == TFilterMode::Off && p.Mode == TTimeMode::All)
        return rsAll();
    QString s;
    switch (p.Mode) {
    case TTimeMode::All:
        break;
    case TTimeMode::Newer:
        s = SafeFormat(rsFromDate(), DateToStr(p.Dat1));
        break;
    case TTimeMode::Older:
        s = SafeFormat(rsToDate(), DateToStr(p.Dat2));
        break;
    case TTimeMode::Span:
        s = SafeFormat(rsFromToDate(), DateToStr(p.Dat1), DateToStr(p.Dat2));
        break;
    case TTimeMode::Today:
        s = SafeFormat(rsTodayFrom(), TimeToStr(p.DayTime));
        break;
    case TTimeMode::LastDays:
        s = SafeFormat(rsNotOlderThan(), CountWithNoun(rsDay(), rsDays(), p.Days, true));
        break;
    case TTimeMode::PrevDays:
        s = SafeFormat(rsOlderThan(), CountWithNoun(rsDay(), rsDays(), p.Days, true));
        break;
    case TTimeMode::Update:
        s = rsSinceUpdate();
        break;
    default:
        break;
    }
    if (p.TmRef == TTimeRef::Create)
        s += rsCreationMark();
    else if (p.TmRef == TTimeRef::Both)
        s += rsBothMark();
    return s;
}

QString attrMark(TAttrMode mode, QChar letter)
{
    if (mode == TAttrMode::Include)
        return QStringLiteral("+") + letter;
    if (mode == TAttrMode::Exclude)
        return QStringLiteral("-") + letter;
    return QString();
}

} // namespace

QString SelectionText(const TExtensionList &Entry, bool Short, const TSizeTextFunc &SizeText)
{
    // The parameter hides the program's SizeText function here, so the default is reached through
    // DefaultSizeText. Calling an empty std::function would throw.
    const TSizeTextFunc sizeText = SizeText ? SizeText : TSizeTextFunc(DefaultSizeText);

    QString result = QStringLiteral(" [") + timePart(Entry);

    if (Entry.FFilter.Mode() != TFilterMode::Off) {
        // The opening blank and bracket are two characters, so a longer result means that timePart
        // wrote something that needs a separator.
        if (result.size() > 2)
            result += QStringLiteral(", ");
        QString f = Entry.FFilter.Filter();
        if (Short) {
            // Names of up to 27 characters stay whole, since the cut form is itself 27 long: 25
            // characters and two periods. A filter of 28 characters thus loses its last three.
            if (f.size() > 27)
                f = f.left(25) + QStringLiteral("..");
        } else if (Entry.SubDirMode == TSubDirMode::Files) {
            f = f.left(75) + QStringLiteral("..");
        }
        // Added after the cut, so the mark does not count towards the length and cannot be cut
        // off.
        if (Entry.FFilter.Regular())
            f = QStringLiteral("R:") + f;
        result += SafeFormat(Entry.FFilter.Mode() == TFilterMode::Include ? rsOnlyFilter() : rsAllExcept(), f);
    }

    QString t;
    const TAttributes &a = Entry.Attributes;
    // The blank after the bracket separates the marks from a size that may follow; trimmed() below
    // removes it when none does. Hidden excluded and larger than 1 MiB gives "[-h] >1 MiB", hidden
    // excluded alone "[-h]".
    if (!a.AllIgnored())
        t = QStringLiteral("[") + attrMark(a.Archive, u'a') + attrMark(a.ReadOnly, u'r')
          + attrMark(a.Hidden, u'h') + attrMark(a.System, u's') + QStringLiteral("] ");
    const TSizeLimits &l = Entry.SizeLimits;
    switch (l.Mode) {
    case TSizeMode::Smaller:
        t += QStringLiteral("<") + sizeText(l.MaxSize);
        break;
    case TSizeMode::Larger:
        t += QStringLiteral(">") + sizeText(l.MinSize);
        break;
    case TSizeMode::Between:
        t += sizeText(l.MinSize) + QStringLiteral("..") + sizeText(l.MaxSize);
        break;
    default:
        break;
    }
    if (!t.isEmpty())
        result += u' ' + t.trimmed();
    result += u']';

    // The first matching case wins, so a subfolder list is not mentioned for the Files and
    // Portable modes. Three listed folders give [+3] or [-3] by IncludeDirs. An empty list is
    // worth a mark only when it includes, as [+0]; an empty excluding list leaves nothing out and
    // gets no mark.
    QString dirMark;
    if (Entry.SubDirMode == TSubDirMode::Files)
        dirMark = QStringLiteral(" [F]");
    else if (Entry.SubDirMode == TSubDirMode::Portable)
        dirMark = QStringLiteral(" [P]");
    else if (!Entry.SubDirList.IsEmpty())
        dirMark = (Entry.IncludeDirs ? QStringLiteral(" [+") : QStringLiteral(" [-"))
                + QString::number(Entry.SubDirList.Count()) + u']';
    else if (Entry.IncludeDirs)
        dirMark = QStringLiteral(" [+0]");
    result.prepend(dirMark);

    // Include mode is marked even when its type list is empty, because it then selects no file at
    // all. An empty exclude list has no effect and stays unmarked.
    if (Entry.InclMode == TIncludeMode::Include)
        result += QStringLiteral(" [I]");
    else if (!Entry.Exclude.IsEmpty())
        result += QStringLiteral(" [E]");
    return result;
}

QString EntryDisplayText(const TExtensionList &Entry, bool Fit, bool WithCounts, const TEntryDisplayContext &Ctx)
{
    if (!Ctx.WindowVisible)
        return Entry.VPath;
    const TSizeTextFunc sizeText = Ctx.SizeText ? Ctx.SizeText : TSizeTextFunc(DefaultSizeText);

    const QString sel = Entry.IsAvailable ? SelectionText(Entry, Fit, sizeText)
                                          : QStringLiteral(" (") + rsNotAvailable() + u')';
    QString path = Entry.VPath;
    // Runs before the fitting below, because the replacement can change the length of the path and
    // the width must be measured on the final form.
    if (!Ctx.NoVolCheck)
        path = Ctx.ReplaceDriveByLabel ? Ctx.ReplaceDriveByLabel(Entry.VPath, Entry.VName)
                                       : ReplaceDriveByLabel(Entry.VPath, Entry.VName);

    if (Fit) {
        if (Ctx.TextWidth) {
            // Ends when the path cannot get shorter; the shortest path is shown then.
            while (Ctx.TextWidth(path + sel) > Ctx.ListWidth) {
                // Each pass asks for two characters fewer than the current path, and only the path
                // is shortened, so the summary stays complete. A result that is no shorter ends
                // the loop, which would otherwise run forever in a list too narrow for the
                // summary.
                const QString shorter = Ctx.ShortenPath ? Ctx.ShortenPath(path, int(path.size()) - 2)
                                                        : ShortenPath(path, int(path.size()) - 2);
                if (shorter.size() >= path.size())
                    break;
                path = shorter;
            }
        }
    } else {
        path = ReplacePathPlaceholders(path);
    }

    QString result = path + sel;
    // SourceListTooltip splits its text at this same line break to separate the path from the
    // counts.
    if (WithCounts)
        result += QStringLiteral("\r\n") + Spaces(3)
                + CountTextArg(rsNoFiles(), rsOneFileTotal(), rsFilesTotal(), Entry.ICount,
                               sizeText(Entry.IBytes), true);
    return result;
}

TFileFilterDescription FileFilterDescription(const TTextFilter &Filter)
{
    TFileFilterDescription d;
    d.Regular = Filter.Regular();
    const QString text = Filter.Filter();
    switch (Filter.Mode()) {
    case TFilterMode::Include:
        d.Caption = SafeFormat(rsOnlyFilter(), text);
        break;
    case TFilterMode::Exclude:
        d.Caption = SafeFormat(rsAllExcept(), text);
        break;
    default:
        d.Caption = rsAllFiles();
        break;
    }
    // Works on a copy, as replace() changes the string it is called on. "*.doc|*.xls" becomes two
    // lines.
    d.Hint = QString(text).replace(u'|', u'\n');
    return d;
}

/*
 * Supplies the logic behind the source list's menu and tool tip without touching a window. The
 * menu functions look at each entry's IsAvailable flag, and RemoveUnavailableEntries also adjusts
 * the selected row. A tool tip takes two steps: SourceListTooltip picks the lines, then
 * SourceTooltipRect sizes and places them with the caller's measuring and scaling functions.
 */
#include "SourceListMenu.h"

#include "foundation/DriveUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"

#include <algorithm>

TSourceMenuState SourceMenuState(const TSourceList &List)
{
    TSourceMenuState s;
    for (int i = 0; i < List.Count(); ++i) {
        if (List[i].IsAvailable)
            s.Replace = true;
        else
            s.ReplaceUnavailable = s.RemoveUnavailable = true;
    }
    return s;
}

QList<int> UnavailableEntries(const TSourceList &List)
{
    QList<int> out;
    for (int i = 0; i < List.Count(); ++i)
        if (!List[i].IsAvailable)
            out << i;
    return out;
}

int RemoveUnavailableEntries(TSourceList &List, int &Selected)
{
    int removed = 0;
    // Runs from the end because Delete moves the later entries down; counting upwards would skip
    // the entry after each removed one.
    for (int i = List.Count() - 1; i >= 0; --i)
        if (!List[i].IsAvailable) {
            List.Delete(i);
            ++removed;
        }
    if (removed == 0)
        return 0;
    // A row out of range moves to the last entry, or to -1 when the list is now empty.
    if (Selected < 0 || Selected >= List.Count())
        Selected = List.Count() - 1;
    return removed;
}

QString ExistingParentFolder(const QString &Path, const QString &DocsDir)
{
    // An empty result means that the volume is missing, while DocsDir means that the volume is
    // there but no folder of the path exists.
    if (!IsVolumeAvailable(Path))
        return QString();
    QString p = RemovePathDelimiter(Path);
    while (!p.isEmpty()) {
        if (DirectoryExists(p))
            return p;
        const QString parent = RemovePathDelimiter(ExtractFilePath(p));
        // Going up must shorten the path; at the root it no longer does, and the loop would not
        // end.
        if (parent == p || parent.size() >= p.size())
            break;
        p = parent;
    }
    return DocsDir;
}

TSourceTooltip SourceListTooltip(const QString &Full, const QString &Shown, bool Available)
{
    TSourceTooltip t;
    const QString text = Available ? Full : SourceListMenuConsts::rsNotAvailable();
    t.Lines = text.split(QStringLiteral("\r\n"));
    // a line that shows the whole path already: only the counts below it
    if (!Shown.contains(QStringLiteral("...")) && !Shown.contains(QLatin1Char('%'))) {
        t.CountsOnly = true;
        // Drops the path, which the list shows in full. A single line stays, so the tip is not
        // left empty.
        if (t.Lines.size() > 1)
            t.Lines.removeFirst();
    }
    return t;
}

QRect SourceTooltipRect(const TSourceTooltip &Tip, int Row, int TopRow, int ItemHeight, int FontHeight,
                        const std::function<int(const QString &)> &TextWidth, const std::function<int(int)> &Scale)
{
    const int line = Scale(3) + FontHeight;
    int width = 0;
    for (const QString &l : Tip.Lines)
        width = std::max(width, TextWidth(l));
    // A tip with the counts alone sits one row lower, leaving the entry's own line visible. With
    // row 5, top row 3 and height 16 the top is 30, or 46 for the counts.
    const int top = (Row - TopRow + (Tip.CountsOnly ? 1 : 0)) * ItemHeight - 2;
    return QRect(20, top, width + Scale(10), line * int(Tip.Lines.size()));
}

namespace SourceListMenuConsts {
QString rsReplaceSelected() { return gtx("Replace selected directory ..."); }
QString rsReplaceUnavailable() { return gtx("Replace directories no longer available ..."); }
QString rsRemoveUnavailable() { return gtx("Remove all directories no longer available"); }
QString rsReplacementFor() { return gtx("Replacement for %s"); }
QString rsReplaceTitle() { return gtx("Replace selected directories"); }
QString rsReplaceText() { return gtx("Select which directories no longer available you want to replace"); }
QString rsNotAvailable() { return gtx("not available"); }
} // namespace SourceListMenuConsts

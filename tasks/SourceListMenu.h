// The source list's context menu and its tooltip, without widgets: which commands the menu
// offers, the removal of the entries whose folders are gone, the start folder of a replacement,
// and the text and place of the tooltip over a list line.
#pragma once

#include "tasks/SourceList.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

// "Replace selected directory ..." needs an available entry; "Replace directories no longer
// available ..." and "Remove all directories no longer available" an unavailable one.
struct TSourceMenuState
{
    bool Replace = false;
    bool ReplaceUnavailable = false;
    bool RemoveUnavailable = false;
};
TSourceMenuState SourceMenuState(const TSourceList &List);

// The indexes of the unavailable entries, in list order.
QList<int> UnavailableEntries(const TSourceList &List);

// Frees every unavailable entry, from the last to the first. Selected (-1 for none) keeps its
// index while that is still valid, else the last entry is selected (-1 when the list is empty).
// Returns the number removed; nothing changes when it is 0.
int RemoveUnavailableEntries(TSourceList &List, int &Selected);

// The folder a replacement dialog starts in: on an available volume the nearest existing folder
// of Path (Path itself, else its parents), DocsDir when none exists; empty when the
// volume is not there.
QString ExistingParentFolder(const QString &Path, const QString &DocsDir);

// The tooltip of a list line. Full: the entry's text with its whole path (placeholders
// expanded), the selection and a second line with the counts; "not available" for an
// unavailable entry. Shown: the line's text in the list.
struct TSourceTooltip
{
    QStringList Lines;
    // Only the counts line, one line below the item (the list shows the whole path already).
    bool CountsOnly = false;
};
TSourceTooltip SourceListTooltip(const QString &Full, const QString &Shown, bool Available);

// The tooltip's rectangle in the list's client coordinates: left 20, top (Row - TopRow [+ 1
// for the counts-only form]) x ItemHeight - 2, one line of Scale(3) + FontHeight per text line,
// the widest line plus Scale(10) wide.
QRect SourceTooltipRect(const TSourceTooltip &Tip, int Row, int TopRow, int ItemHeight, int FontHeight,
                        const std::function<int(const QString &)> &TextWidth, const std::function<int(int)> &Scale);

namespace SourceListMenuConsts {
QString rsReplaceSelected();    // "Replace selected directory ..."
QString rsReplaceUnavailable(); // "Replace directories no longer available ..."
QString rsRemoveUnavailable();  // "Remove all directories no longer available"
QString rsReplacementFor();     // "Replacement for %s"
QString rsReplaceTitle();       // "Replace selected directories"
QString rsReplaceText();        // "Select which directories no longer available you want to replace"
QString rsNotAvailable();       // "not available"
} // namespace SourceListMenuConsts

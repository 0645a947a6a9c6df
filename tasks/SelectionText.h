// Texts that describe how a source entry selects its files: the compact summary shown in the
// source list and written to the run log, the text of an entry in the source list and its tool
// tip, and the description of a name filter.
#pragma once

#include "foundation/TextFilter.h"
#include "tasks/ExtensionList.h"

#include <QString>

#include <functional>

using TSizeTextFunc = std::function<QString(qint64)>;

// The size text used when the caller gives none: the program's size text.
QString DefaultSizeText(qint64 Size);

// The filter summary of an entry, beginning with a blank, for example " [-3] [not older than
// 30 days[B], only *.doc|*.xls [-h] >1 MiB] [E]". Short is the form of the source list (long
// name filters cut to 25 characters and ".."); the long form is for the log and tool tips.
QString SelectionText(const TExtensionList &Entry, bool Short, const TSizeTextFunc &SizeText = {});

// What the text of a source list item depends on besides the entry.
struct TEntryDisplayContext
{
    bool WindowVisible = true; // when the window is hidden the text is the stored path alone
    bool NoVolCheck = false;   // the task option: show the path as stored, without volume label
    int ListWidth = 0;         // width available to a line: the list's width minus its item height
    std::function<int(const QString &)> TextWidth;       // width of a text in the list's font
    TSizeTextFunc SizeText;                               // default: DefaultSizeText
    // The path with its drive replaced by the volume-label form; default: the program's.
    std::function<QString(const QString &Path, const QString &Label)> ReplaceDriveByLabel;
    // The path shortened to about N characters by replacing middle folders with "...";
    // default: ShortenPath of the path helpers.
    std::function<QString(const QString &Path, int N)> ShortenPath;
};

// The text of an entry in the source list: its path (fitted to the list's width when Fit is
// set, else with folder placeholders expanded) and the selection summary, or " (not
// available)"; WithCounts adds a second line with the entry's counts.
QString EntryDisplayText(const TExtensionList &Entry, bool Fit, bool WithCounts, const TEntryDisplayContext &Ctx);

// The description of a name filter on the Files page.
struct TFileFilterDescription
{
    QString Caption;     // "only %s", "all except %s" or "All files"
    QString Hint;        // the filter text, one mask per line
    bool Regular = false; // show the mark "As regular expression"
};
TFileFilterDescription FileFilterDescription(const TTextFilter &Filter);

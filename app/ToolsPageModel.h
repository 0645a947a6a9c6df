// The rules of the tools page of the main window (restore, verify and clean-up tasks) without
// widgets: what differs between the three sub-pages, the summaries read from a task file, the
// list of recent task files, and the desktop shortcut of a tool task.
#pragma once

#include "app/ToolTaskRuns.h"
#include "app/MainConfig.h"
#include "platform/WinShellLink.h"

#include <QString>

struct TProgramContext;
struct TToolFilter;

// What differs between the three sub-pages.
struct TToolPageTraits
{
    TToolKind Kind;
    QString Ext;           // "rsj", "vfj", "cuj"
    QString Title;         // page title (translated)
    int HelpNumber;
    QString OpenTitle;     // title of the open dialog (translated)
    QString OpenFilter;    // filter of the open dialog with the extension, "|all|*.*" appended
    QString Section;       // summary section of the task file
    QChar ScheduleKind;    // 'R', 'V', 'C'
    QString LinkPrefix;    // "Orv-Rest-" ...
    QString LinkTitle;     // question title (translated)
    QString LinkDescPrefix; // "Restore: " ... (translated)
    QString LinkArgs;      // " /r /h" ...
    int PageNumber;        // 1, 2, 3
};
// (built on each call: the texts follow the language in force)
TToolPageTraits ToolPageTraits(TToolKind kind);

// The summary of one task file, as the page shows it.
struct TToolSummary
{
    bool Found = false;
    QString Task;     // file name without extension
    QString TaskHint; // the full path
    QString From;     // restore, verify: source; clean-up: the directory
    QString To;       // restore: destination; verify: what is compared to
    QString ModeText; // restore and verify
    QString Info;     // the information label
    QString LogHint;  // hint of the "Show log" button
};

// The texts of the restore and verify modes (mode 0 = separated files).
QString RestoreModeText(int mode);
QString VerifyModeText(int mode);
// The empty summary (mode text of mode 0 for restore and verify).
TToolSummary EmptyToolSummary(TToolKind kind);
// Reads the summary of an existing task file (full path).
TToolSummary ReadToolSummary(const TProgramContext &program, TToolKind kind, const QString &file);

// The pieces of the summary (today: the reference day of a date that cannot be read).
QString ToolFilterText(const TToolFilter &filter);
QString ToolAgeText(TToolKind kind, int mode, int count, const QString &dateText, TDateTime today);

// ---- the list of recent task files ------------------------------------------------------------

constexpr int MaxToolHistory = 25;

// The history list rebuilt from the entries of the list box (same order, at most 25, each once).
TTaskList ToolListFromEntries(const QStringList &entries);
QStringList ToolListEntries(const TTaskList &list);
// The entry that stands for a full task path (relative to the task folder when inside it).
// taskFolder: the program's task folder, here and below.
QString ToolEntryOf(const QString &taskFolder, const QString &file);
// An entry resolved to a full path with the tool's extension.
QString ToolEntryPath(const QString &taskFolder, const QString &entry, const QString &ext);
// The row of the entry that stands for the current task (-1 when not listed).
int ToolEntryRow(const QString &taskFolder, const QStringList &entries, const QString &current, const QString &ext);
// Puts a task at the top of the entries (moved there when listed).
void ToolEntryToTop(const QString &taskFolder, QStringList &entries, const QString &file);
// Inserts the files of an open dialog: one at the focused row (the top for -1; unchanged when
// listed), several at the top from the last to the first. The row focused afterwards.
int ToolEntriesInsert(const QString &taskFolder, QStringList &entries, int focused, const QStringList &files);

// ---- desktop shortcuts of tool tasks ----------------------------------------------------------

struct TToolShortcut
{
    QString LinkFile; // desktop folder + prefix + task name + ".lnk"
    QString Name;     // prefix + task name
    QString TaskName;
    win::ShellLinkData Data;
};
// programFile: the program (Windows path); its folder holds the icon library.
TToolShortcut ToolShortcutFor(TToolKind kind, const QString &taskFile, const QString &desktopFolder,
                              const QString &programFile, const QString &taskFolder);
// A shortcut file of that name exists (the link file as the platform keeps it).
bool ToolShortcutExists(const QString &linkFile);
// The question asked before the shortcut is written (title, CRLF, question).
QString ToolShortcutQuestion(TToolKind kind, const TToolShortcut &link, bool exists);

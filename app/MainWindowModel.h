// What the main window shows and decides, without widgets: the information pane of a backup
// task file, the edits of the task list (sorting by groups, moving, removing), the key table,
// the deletion of old log files, the texts of the notification icon and the command lines of
// runs started as child processes. The form binds its controls to these functions.
#pragma once

#include "MainConfig.h"

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "ui/Graphics.h"

#include <QFontMetrics>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TAutoTask;
struct TProgramContext;

// The information pane of one backup task.
struct TTaskInfo
{
    bool Shown = false;      // the task file exists and was read
    bool ReadError = false;  // the file exists but could not be read
    QString File;            // resolved path (empty when no task)
    QString Name;            // file name without extension
    QString Note;            // description as stored (comma text, "#" turned into double quotes)
    QStringList Description; // one line per item of the note (at least one)
    int ModeImage = -1;      // 0 encrypt, 1 compress, 2 both, -1 none
    QString ModeHint;
    bool HasUser = false, HasExec = false, HasMail = false, HasSec = false;
    bool Ftp = false;
    QString Destination;     // text of the destination field
    int DestTag = 0;         // 0 local folder, 1 with a zip name, 2 FTP URL
    int DestStatus = 0;      // 0 local drive, 1 server or FTP, 2 not available
    QString StatusText;      // destination status line
    QString DestHint;        // "Directories to be backed up:" + summary
    QString MethodText;      // "Method: " + storage mode
    QString LogText;         // "Log: " + log mode
    QString SyncText;
    QString LastBackupText;  // "Last backed up: ..." or empty
    QString LogHint;         // hint of the "Show log" button
    QString LogFile;         // the task's log
    int LogMode = -1;
};

// The entry of the task list as a task file: placeholders, made absolute against the task
// folder, extension "buj".
QString ResolveTaskEntry(const QString &taskFolder, const QString &entry);
// Reads the pane of a task entry (empty: no task) with the program's task folder and log names.
TTaskInfo ReadTaskInfo(const TProgramContext &program, const QString &entry);
// The note of a task file as its description lines and back ("#" stands for a double quote).
QStringList NoteLines(const QString &note);
QString LinesToNote(const QStringList &lines);

// Colour of the destination status line (Windows colour value) by status and style.
TColor DestStatusColor(int status, bool dark);

// Lines of the schedules list of a task: "n: kind (entry)"; empty when no automatic backup
// uses the task. entries receives the 1-based automatic-backup numbers.
// The start kind of an automatic backup as the lists of schedules show it.
QString AutoKindText(const TAutoTask &t);
QStringList ScheduleLines(const std::vector<std::unique_ptr<TAutoTask>> &autoTasks, const QString &taskFile,
                          QList<int> *entries = nullptr);

// ---- edits of the task list (comment lines are Marked entries) ------------------------------
// Sorts each run of task entries between comment lines by itself (case-insensitive, locale
// order); comments keep their places.
void SortTaskGroups(TTaskList &list);
// Moves the selected entries one place up / down; a block at the edge stays together. Returns
// the selected indices afterwards.
QList<int> MoveEntriesUp(TTaskList &list, QList<int> selected);
QList<int> MoveEntriesDown(TTaskList &list, QList<int> selected);
// Deletes the selected entries; returns the index of the entry that takes the first deleted
// place (the last entry when the list got shorter), -1 for an empty list.
int RemoveEntries(TTaskList &list, QList<int> selected);
// Index of a task file in the list (names compare relative to the task folder, ignoring case).
int IndexOfTask(const QString &taskFolder, const TTaskList &list, const QString &taskFile);
// Puts a task file at the index (the top when negative) unless it is listed; a listed file
// moves to the top when the index is negative. Returns its index.
int InsertTask(const QString &taskFolder, TTaskList &list, const QString &taskFile, int index);

// ---- deleting task files -------------------------------------------------------------------
enum class TTaskFileKind { Backup, Restore, Cleanup, Verify, Other };
// The kind of a task file by its extension ("buj", "rsj", "cuj", "vfj", ignoring case).
TTaskFileKind TaskFileKindOf(const QString &file);
QString TaskFileKindText(TTaskFileKind kind);
// Takes the backup task files that an automatic backup runs out of files (looked at from the
// last to the first) and returns them in that order.
QStringList TakeScheduledTasks(QStringList &files, const std::vector<std::unique_ptr<TAutoTask>> &autoTasks);
// The configuration's open task of a file's kind (empty for other files).
QString CurrentTaskOfKind(const TMainConfig &config, TTaskFileKind kind);
// The question before a file is deleted (current: it is the open task of its kind).
QString DeleteTaskQuestion(const QString &file, bool current);
// After a task file was deleted: its name leaves the list of its kind and, for a backup task,
// the task window's recent tasks; the open task of its kind is cleared when it was that file.
void ForgetDeletedTask(TMainConfig &config, const QString &file);

// ---- keys ------------------------------------------------------------------------------------
enum class TMainKey {
    None,
    ShowAutoBackup,  // Arg: automatic backup 0 .. 15
    MoveDown,
    MoveUp,
    StartSelected,
    ShowTaskLog,
    AutoPage,
    BackupPage,
    SchedulerPage,
    ToolsPage,       // Arg: 0 restore, 1 verify, 2 clean-up
    EditTask,
    OpenMenu,
    HelpOverview,
    HelpContext,
    CloseWindow,
};
struct TMainKeyAction
{
    TMainKey Kind = TMainKey::None;
    int Arg = 0;
};
// The action of a key on the main window. keypad: the key came from the numeric keypad;
// backupPage: the backup page is shown; logPanelFocused: the task log panel has the focus.
TMainKeyAction MainKeyAction(int key, Qt::KeyboardModifiers modifiers, bool backupPage, bool logPanelFocused);

// ---- old logs --------------------------------------------------------------------------------
// The date a selection means: mode 1 days, 2 weeks, 3 months, 4 years back from now; else Date.
TDateTime LogDeleteDate(const TDateSelection &selection, TDateTime now);
// The selection the date dialog starts with: its Date preset from the mode.
TDateSelection PresetLogDeleteSelection(TDateSelection selection, TDateTime now);
// Deletes the program's log files ("*.log") of the folder older than the selection's date;
// other files and subfolders stay. Returns the number deleted.
int DeleteOldLogs(const QString &folder, const TDateSelection &selection, TDateTime now);
// The report of a deletion: folder, line break, count text.
QString DeletedLogsText(const QString &folder, int count);

// ---- notification icon -----------------------------------------------------------------------
// Balloon text of a command-line run: title, kind and the tasks, kept below 245 characters.
QString MakeTrayTip(const QString &title, const QString &kindText, const QString &tasks);
// The run text of the animated tooltip.
QString ProgressInfoText(const QString &action, const QString &name, int percent);
// The "Start backups" submenu: item numbers (0 = all) with their captions; empty when no
// automatic backup has a task.
struct TTaskMenuItem
{
    int Number = 0;
    QString Caption;
};
QList<TTaskMenuItem> TaskMenuItems(const std::vector<std::unique_ptr<TAutoTask>> &autoTasks);
// The task list of a menu number: "#0" for 0, "#" + n for an automatic backup; empty otherwise.
QString TaskMenuList(int number, int autoTaskCount);

// ---- runs as child processes -----------------------------------------------------------------
// The start of the command line of a child: the program (quoted when it holds a blank),
// "force", "noaction", "prompt" with the value, "ini" with the configuration and "hide".
QString ChildCommandPrefix(const QString &program, const QString &prompt, const QString &iniName);
// The task files of a run in sequence: each preceded by a blank, quoted when it holds one.
QString SequenceArguments(const QStringList &files);

// A caption broken at blanks into lines no wider than width (a single word stays whole).
QString WrapCaption(const QString &text, const QFontMetrics &metrics, int width);

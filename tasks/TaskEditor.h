// The open task of the task window and what the window does with it, without widgets: adding,
// replacing, moving and sorting source entries, their availability, the edit status, the window
// caption, opening, saving and exporting task files, and the window's keyboard table. The window
// binds its controls to this object; every rule here is tested without a window.
#pragma once

#include "tasks/SourceScan.h"
#include "tasks/TaskChecks.h"
#include "tasks/TaskFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The label and the hint of the task window's header.
struct TTaskCaption
{
    QString Label;
    QString Hint;
};
// Sync: synchronisation is on (" (S)" is appended). Note: the task description (comma text).
TTaskCaption TaskCaptionText(TACaptionType Type, const QString &TaskFile, const QString &Note, bool Sync);

// Dropped or chosen files grouped by their folder, in the order the folders first appear; each
// group holds full paths. Files of several folders become several file entries.
QList<QStringList> GroupFilesByFolder(const QStringList &Files);

// The comma text of file names: names with a blank (or a quote) are enclosed in double quotes,
// quotes inside doubled; and its reading back.
QString FileListCommaText(const QStringList &Files);
QStringList SplitFileListCommaText(const QString &Text);

// Keys of the task window (F-keys without Ctrl, letters with Ctrl or Ctrl+Shift).
enum class TTaskKey {
    NoKey,
    HelpOverview,   // F2
    Refresh,        // F5
    MainMenu,       // F10
    ShowHint,       // F11
    HelperMenu,     // F12
    DriveIdClick,   // Enter on the drive identifier panel
    SourceList,     // Ctrl+B
    AddFolderDialog,// Ctrl+D
    FileSelection,  // Ctrl+F
    Options,        // Ctrl+O
    Settings,       // Ctrl+S
    SelectDest,     // Ctrl+T
    SubDirMode,     // Ctrl+U
    Types,          // Ctrl+Y
    ApplyDirMasks,  // Ctrl+Shift+A
    BackupPreview,  // Ctrl+Shift+B
    EditDirMasks,   // Ctrl+Shift+D
    EditNameFilter, // Ctrl+Shift+F
    EditTypeFilter, // Ctrl+Shift+Y
};
// Key is a Qt key code; Ctrl, Shift as held. OnDriveId: the focus is on the drive identifier panel.
TTaskKey TaskWindowKey(int Key, bool Ctrl, bool Shift, bool Alt, bool OnDriveId);

// The save question on closing or replacing a changed task: 0 go on, 1 go on (new task not saved),
// 2 cancel.
enum : int { qsContinue = 0, qsNotSaved = 1, qsCancel = 2 };

class TTaskEditor
{
public:
    // The prompter answers the questions of the checks; the scan host shows the scan status.
    // Program: the program's state the task and its checks read (settings, folders); it outlives
    // the editor.
    explicit TTaskEditor(const TProgramContext &Program, ITaskCheckPrompter *Prompter = nullptr,
                         IScanHost *ScanHost = nullptr, ITaskFileHost *FileHost = nullptr);
    TTaskEditor(const TTaskEditor &) = delete;
    TTaskEditor &operator=(const TTaskEditor &) = delete;

    TTaskFile Task;
    TTaskChecks Checks;
    TSourceScanner Scanner;
    TACaptionType CaptType = TACaptionType::New;
    int Selected = -1;          // the selected source entry, -1 for none
    bool SortDirs = false;      // the list is kept sorted by its text (lives with the open task)
    // Called whenever the edit status changes (the window enables its save commands).
    std::function<void(TEditStatus)> OnEditStatus;
    // The display text of an entry as the list shows it (for sorting); default: its VPath.
    std::function<QString(const TExtensionList &)> EntryText;

    TTaskSettings &Settings() { return Task.Settings; }
    TSourceList &Sources() { return Task.Sources; }
    TEditStatus EditStatus() const { return Task.EditStatus; }
    void SetEditStatus(TEditStatus Status);
    void Changed() { SetEditStatus(TEditStatus::Changed); }
    TTaskCaption Caption() const;

    // A new empty task with the program's defaults (TEditStatus::New, no name).
    void ClearTask();
    // Loads a task file (all settings); false when it cannot be read, then the list stays empty.
    bool OpenTask(const QString &FileName);
    // The task of the window when it is shown: the named file when it exists, else a new task
    // that keeps the name (the caption says "New task: ...").
    bool InitTask(const QString &FileName);
    // Writes the whole task under a name. On success: the name becomes the task's, the version
    // counter starts at 1 when the name is new, status TEditStatus::Saved. On failure the window keeps the
    // task and its changes (status unchanged); the old file stays as it was.
    bool SaveTaskUnderName(const QString &FileName);
    bool SaveCurrentTask() { return SaveTaskUnderName(Task.ActTaskName); }
    // Writes the entries at Indexes as a new task file. Never over the open task's own file:
    // false with ExportSameFile set.
    bool ExportTask(const QString &FileName, const QList<int> &Indexes);
    bool ExportSameFile = false;
    // Adds the source entries of another task file (the settings stay); status TEditStatus::Changed.
    bool ImportTask(const QString &FileName);

    // Adds a folder (or, with FilesMode, the folder of a file entry) behind the selected entry
    // after the method and overlap checks; the index of the new entry, or -1. A folder on a drive
    // that is not there is added unscanned and unavailable.
    int AddSourceFolder(const QString &Dir, bool FilesMode);
    // Adds single files of one folder as one file entry (the folder of the first file); -1 when
    // nothing was added.
    int AddSourceFiles(const QStringList &Files);
    // Dropped paths: each folder an entry, the files one file entry per folder they come from.
    // Paths that are neither are ignored. Returns the number of entries added.
    int AddDroppedPaths(const QStringList &Paths);
    // Points entry Index at another folder after the checks; false (entry as it was, apart from
    // its cleared type lists) when the folder cannot be scanned.
    bool ReplaceSourceFolder(int Index, const QString &Dir);
    // Removes entry Index.
    void RemoveSource(int Index);

    // Moves the selected entry one up / down; switches sorting off. True when it moved.
    bool MoveSelected(int Step);
    // Switches sorting on (sorting the entries by their text) or off; the selected entry stays
    // selected. True for on.
    bool SetSortDirs(bool On);
    // Checks volume and folder of every entry: IsAvailable follows. True when one changed.
    bool UpdateSourceStates();
    // A check mark changed.
    void SetEntrySelected(int Index, bool On);

    // The error of a folder that could not be scanned ("Directory "%s" not found!").
    std::function<void(const QString &)> OnError;

private:
    int insertEntry(std::unique_ptr<TExtensionList> Entry);
};

// The question before automatic backups that ran a task file move to its new name (paths shown
// relative to the task folder, the 1-based numbers joined by ",").
QString AutoTaskReplaceQuestion(const QString &taskFolder, const QString &oldName, const QList<int> &numbers,
                                const QString &newName);

namespace TaskEditorConsts {
QString rsNewBackupTask();     // "New backup task"
QString rsNewTask();           // "New task: "
QString rsBackupTask();        // "Backup task"
QString rsDirNotFound();       // "Directory "%s" not found!"
QString rsSaveChangedTask();   // "Save changed task to "%s"?"
QString rsSaveNewTask();       // "Save new backup task?"
QString rsExportOverOwnFile(); // the export target is the open task's own file
QString rsSaveFailedKept();    // a failed save keeps the window's changes
} // namespace TaskEditorConsts

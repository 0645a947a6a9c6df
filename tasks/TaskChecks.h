// Consistency checks of the open backup task, run before it is saved or started and when sources
// or the storage method change: there are sources, the destination is set and does not overlap a
// source, the storage method fits the sources, and the options that destroy data are confirmed.
// The checks are functions of the task record (settings and source list) and of a prompter that
// asks the questions; they never include a window header.
#pragma once

#include "tasks/SourceList.h"
#include "tasks/TaskSettings.h"

#include <QString>

#include <functional>

struct TProgramContext;

// The questions of the checks. The task window implements them with its message boxes (placed
// at the group of the processing options); without one the unattended form is used: errors go to
// the registered user prompter and every question is answered No / Cancel.
class ITaskCheckPrompter
{
public:
    virtual ~ITaskCheckPrompter() = default;
    // An error box.
    virtual void ErrorBox(const QString &Text) = 0;
    // An error box with "&Yes" and "Cancel", Cancel the default; true for Yes.
    virtual bool ErrorConfirm(const QString &Text) = 0;
    // A confirmation box with Yes and No, Yes the default; true for Yes.
    virtual bool Confirm(const QString &Text) = 0;
    // The FTP settings dialog; true when confirmed.
    virtual bool EditFtpSettings(TFtpParams &Params) = 0;
    // The folder picker; true with a chosen folder.
    virtual bool SelectFolder(const QString &Title, const QString &StartDir, QString &Folder) = 0;
};

ITaskCheckPrompter &UnattendedTaskCheckPrompter();

class TTaskChecks
{
public:
    // Program: the program's folders (where the destination picker starts).
    TTaskChecks(const TProgramContext &Program, TTaskSettings &Settings, TSourceList &Sources,
                ITaskCheckPrompter *Prompter = nullptr);

    ITaskCheckPrompter &Prompter() const;

    // The source list has a selected item.
    bool SourceItemSelected = true;
    // File system kind of the first source, set by SourcesOnOneDrive.
    TFileSystem SourceType = TFileSystem::NotAvailable;
    // The task was changed by a repair (new FTP settings, a chosen destination).
    std::function<void()> OnChanged;
    // A destination chosen in the folder picker (the window puts it on top of its history).
    std::function<void(const QString &)> OnDestinationChosen;

    // Sources, destination and overlap; boxes on failure.
    bool CheckTaskSettings();
    // Whether the storage method fits the sources (with a new or replacing source folder when
    // NewPath is given); an error box on failure.
    bool CheckSourcesForMethod(const QString &NewPath, const QString &NewVolume, int SkipIndex);
    bool HasDuplicateLastDirNames() const;
    bool SourcesOnOneDrive();
    bool DestIsSourceDriveRoot() const;
    // Confirms "delete source files" and the backup modes that empty the destination (the mode
    // the task's settings give, as the window shows it and the run takes it).
    bool ConfirmRiskyOptions(const QString &Suffix);
    int FindOverlappingSource(const QString &Path, bool BothWays, int SkipIndex) const;
    int FindOverlappingSourceBoth(const QString &Path, int SkipIndex) const
    {
        return FindOverlappingSource(Path, true, SkipIndex);
    }
    // The whole check before saving or starting the task; Suffix ends the confirmation
    // questions ("Do you really want to save this task?" or "... execute ...").
    bool CheckTask(const QString &Suffix);

    // Adding a folder (or a list of files): the method check with the new path and the overlap
    // question. True when the source may be added.
    bool CheckNewSource(const QString &Path, const QString &Volume, bool IsFolder);
    // Replacing the folder of entry Index.
    bool CheckReplacedSource(const QString &Path, const QString &Volume, int Index);
    // After the storage method changed: the method that stays (the fallback of its page when
    // the sources do not fit).
    TStorageMode CheckChangedMethod();

private:
    bool confirmOverlap(const QString &Path, int Found);

    const TProgramContext &m_program;
    TTaskSettings &m_settings;
    TSourceList &m_sources;
    ITaskCheckPrompter *m_prompter;
};

// The destination cleaned: trailing blanks of every component after the first removed, empty
// components named "NewDir", a trailing delimiter dropped except after a bare drive.
QString NormalizeDestPath(const QString &Path);

namespace TaskCheckConsts {
QString rsNoSourceDir();         // "You must select at least one directory for backup!"
QString rsNoFtpServer();         // "Please specify FTP server and username"
QString rsNoDestDir();           // "Please select a destination directory for your backup!"
QString rsSelectDestDir();       // "Select destination directory"
QString rsOverlapDirs();         // "Overlapping of source and destination directories is not allowed!"
QString rsUniqueLastDir();       // "The selected method "%s" requires\r\nunique names of ..."
QString rsOneSourceDrive();      // "If a task contains more than one source drive, you must use\r\n..."
QString rsDeleteSourceWarning(); // "You selected the option "Delete source files after backup"!\r\n..."
QString rsBackupModeWarning();   // "You selected one of the backup modes ..."
QString rsIllegalDestChar();     // "Illegal character in destination directory!"
QString rsDestIsDriveRoot();     // "Your destination is the root directory of the source drive!\r\n..."
QString rsOverlappingEntry();    // "Overlapping directories:\r\n%s\r\noverlaps existing entry %u:\r\n%s\r\n=> Add directory anyway?"
QString rsSaveQuestion();        // "Do you really want to save this task?"
QString rsExecuteQuestion();     // "Do you really want to execute this task?"
} // namespace TaskCheckConsts

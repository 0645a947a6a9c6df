// Removing a source entry from a task together with the files already backed up from it: where
// that backup lies (a folder of its own below a local or FTP destination), whether deleting it
// can be offered at all, the deletion itself and the message that reports it. No widgets: the
// task window asks the questions and shows the messages.
#pragma once

#include "tasks/TaskSettings.h"

#include <QString>

#include <functional>

struct TProgramContext;

class TSourceList;

// Where the backup of a source entry lies.
struct TEntryBackupPlace
{
    // The confirmation offers to delete the backup (else a plain Yes/No question).
    bool Offer = false;
    bool Ftp = false;
    // The destination folder: local with placeholders expanded and a volume label resolved; the
    // remote folder for FTP.
    QString Dest;
    // The folder holding the entry's backup ("/" separators for FTP).
    QString BackupDir;
};

// The backup place of entry Index. Deleting is offered only for the single-file methods that
// give each entry a folder of its own: not for the zip methods, not when the destination is
// emptied before every run, not for "One directory without full path" (every entry's files lie
// directly in the destination, so the folder would hold the backups of all entries), and not
// when the source folder lies inside the destination, nor when the entry's folder would be the
// destination itself (a drive root as source with a layout without drive folders). PromptMedium: a missing labelled volume
// is asked for.
TEntryBackupPlace EntryBackupPlace(const TTaskSettings &Settings, const TSourceList &Sources, int Index,
                                   bool PromptMedium);

enum class TBackupDeletion {
    Deleted,       // the folder is gone; Count files were deleted
    DeleteFailed,  // the folder or some of its files could not be deleted
    NotEntered,    // FTP: the destination or the backup folder could not be entered
    ConnectFailed, // FTP: no connection (or the password was not given)
    DestNotFound,  // local: the destination could not be reached
};

struct TBackupDeletionResult
{
    TBackupDeletion Outcome = TBackupDeletion::DeleteFailed;
    QString Folder; // the backup folder (the destination for DestNotFound)
    int Count = 0;
};

// The message of an outcome and whether it is an error.
QString BackupDeletionMessage(const TBackupDeletionResult &Result);
inline bool IsDeletionError(const TBackupDeletionResult &Result)
{
    return Result.Outcome != TBackupDeletion::Deleted;
}

// Deletes the local backup folder of the place, once the destination is reachable (a labelled
// volume, a network share connected with the task's account, a removable medium present).
// Caption titles the password question of a network destination.
TBackupDeletionResult DeleteLocalEntryBackup(const TTaskSettings &Settings, const TEntryBackupPlace &Place,
                                             const QString &Caption);

// Asks for a password: the text of the question; false when cancelled.
using TAskFtpPassword = std::function<bool(const QString &Text, QString &Password)>;

// Deletes the FTP backup folder of the entry whose folder is SourcePath. The connection takes a
// copy of the task's FTP settings: passwords typed here serve this connection only and never
// reach the task. Program: the program's folders (temporary files, the FTP log).
TBackupDeletionResult DeleteFtpEntryBackup(const TProgramContext &Program, const TTaskSettings &Settings, const QString &SourcePath,
                                           const TEntryBackupPlace &Place, const TAskFtpPassword &AskPassword);

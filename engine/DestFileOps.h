// The changes a run makes at its destination: renaming (a temporary copy to its final name, a
// replaced file to its security copy), deleting single files and old security copies, creating
// folders, setting attributes, and deleting whole folder trees. Each operation retries where a
// file may be busy for a moment, writes its own success line or error entry to the run's log and
// reports the outcome in its result; none raises. GUI thread; the pauses between retries block.
#pragma once

#include "foundation/DateTimeUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/ProgramSettings.h"
#include "foundation/FileUtils.h"

#include <QString>

#include <functional>

class TLogService;
class TRunDisplay;

class TDestFileOps
{
public:
    TDestFileOps(TLogService &Log, TRunDisplay &Display);

    // Settings the operations follow (the task's and the program's).
    int MaxWaitTime = 5;          // seconds; a fifth of it is the pause between retries
    bool NoAttributes = false;    // "Do not copy file attributes"
    TTextChange FnMode = TTextChange::None;  // file-name case of new folders
    TFileSystem TargetType = TFileSystem::NotAvailable;
    // The pause between attempts (tests replace it).
    std::function<void(int Milliseconds)> Sleep;

    int WaitMs() const { return MaxWaitTime * 1000 / 5; }

    // 0 renamed; > 0 the Windows error of the rename; < 0 renamed but the attributes could not
    // be set. Attributes -1: none are set. The rename never replaces an existing target.
    int RenameWithLog(const QString &BaseDir, const QString &OldName, const QString &NewName, QString &ErrorText,
                      int Level, qint64 Attributes);
    // One attempt of RenameWithLog without attributes: 0 renamed, with the same log line; else the
    // Windows error and nothing logged (the caller goes on as if it had not tried). Never replaces.
    int TryRenameWithLog(const QString &BaseDir, const QString &OldName, const QString &NewName);
    // The log line of a rename that was made elsewhere (a copy's worker gave it its name).
    void LogRenamed(const QString &BaseDir, const QString &OldName, const QString &NewName);
    int FileRename(const QString &BaseDir, const QString &OldName, const QString &NewName, int &RenameErrors,
                   int &AttrWarnings);
    int FileRename(const QString &OldName, const QString &NewName, int &RenameErrors, int &AttrWarnings);
    // Puts a complete new copy in place of the stored one in one replacing rename, so that the
    // stored name holds the old copy or the new one at every moment. A read-only stored copy
    // loses that attribute first (as for a deletion). 0: replaced, logged as the deletion of the
    // old copy and the rename of the new one. Else the Windows error, nothing logged, and both
    // files as they were.
    int ReplaceWithLog(const QString &BaseDir, const QString &TempName, const QString &StoredName);
    // True when the file is gone (also when it was missing).
    bool FileDelete(const QString &BaseDir, const QString &FileName);
    bool FileDelete(const QString &FileName);
    // True when the folder exists afterwards. Made: whether this call made it (only where it was
    // made at the first try of a folder said to be Missing; false may also mean not known).
    // Missing: the caller found the folder missing a moment ago, so it is made without a look
    // first (one that is there after all is taken as it is).
    bool CreateDirWithLog(const QString &Folder, const QString &Kind, bool SubDir, bool *Made = nullptr,
                          bool Missing = false);
    bool CreateBackupDir(const QString &Folder, bool SubDir) { return CreateDirWithLog(Folder, QStringLiteral("B"), SubDir); }
    // 0 set or nothing to do; 2 missing; else the Windows error. Current: the attributes the file
    // has now when the caller knows them (read through its handle), else faInvalid: read here.
    int SetAttributesWithLog(const QString &Path, quint32 Attributes, bool Force, const QString &Kind,
                             quint32 Current = faInvalid);
    // Deletes the files of the mask in the folder last written before the cut-off (local time),
    // but none that Keep (when given) keeps.
    void DeleteOldFiles(const QString &Folder, const QString &Mask, TDateTime CutOff,
                        const std::function<bool(const QString &Name)> &Keep = {});

    // Deletes a folder tree depth first. Links inside the tree are removed as links; what they
    // point to is never touched. True when everything that was to go is gone.
    bool DeleteDirTree(const QString &Root, const QString &SubPath, const QString &Kind, bool DelRoot, bool Log,
                       int Total, int Offset, int &Deleted, int &Errors);
    bool DeleteDestDir(const QString &Root, const QString &Kind, bool DelRoot, bool Log, int &Deleted);

private:
    void pause(int ms);

    TLogService &m_log;
    TRunDisplay &m_display;
};

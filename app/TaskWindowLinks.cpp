/*
 * Connects the commands of the task window to the verify window and the scheduled-task wizard by
 * storing a lambda in each link; nothing is opened until a link is called.
 */
#include "foundation/ProgramContext.h"
#include "app/TaskWindowLinks.h"
#include "app/TaskSchedCmds.h"

#include "engine/VssApi.h"
#include "foundation/ProgramSettings.h"
#include "tasks/ui/BackupForm.h"
#include "tools/ui/ToolWindows.h"
#include "tools/ui/VerifyDlg.h"

void SetTaskCommandLinks(TMainWindowLinks &Links, const TProgramContext &Program, const TToolWindowHooks &Hooks)
{
    Links.VerifyForDir = [&Program, &Hooks](const QString &taskFile, const QString &backupPath, const QString &destFolder,
                            const QString &sourceRoot, const QString &driveId, TStorageMode destMode,
                            bool compressed) {
        // The hooks are applied before each opening, so the window has them, as they stand at that
        // moment, when it gets the backup to verify.
        Hooks.Apply(*VerifyWindow(), Program);
        OpenVerifyForDir(taskFile, backupPath, destFolder, sourceRoot, driveId, destMode, compressed);
    };
    Links.VerifyForFtp = [&Program, &Hooks](const TFtpParams &ftp, const QString &taskFile, const QString &sourceRoot,
                            const QString &driveId) {
        Hooks.Apply(*VerifyWindow(), Program);
        OpenVerifyForFtp(ftp, taskFile, sourceRoot, driveId);
    };
    // Asked anew at each call, not once while the links are filled.
    Links.ShadowCopiesAvailable = [] { return IsVssAvailable(); };
    // the wizard runs again while it asks for another round (inside NewScheduledTask)
    Links.EditScheduledTask = [&Program](const QString &taskFile) { NewScheduledTask(Program.TaskFolder, {taskFile}); };
}

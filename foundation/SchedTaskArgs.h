// Names and command lines of the scheduled tasks the programs make: the kinds of task, the name
// and first arguments of a new task, the option text of the wizard's program page, the reading of
// an existing task's arguments back into those values, and the arguments written on saving.
// Plain text work; the wizard binds its controls to TSchedProgramPage.
#pragma once

#include <QString>

enum class TOrvAction { Backup, Restore, Cleanup, Schedule, Verify, Starter, MailSaver };

// "Backup", "Restore", ... and ".buj", ".rsj", ... (empty for schedules and the starter).
QString OrvActionWord(TOrvAction kind);
QString OrvActionExt(TOrvAction kind);
// "Backup-", ..., "Thunderbird Backup-" for the mail saver.
QString OrvTaskPrefix(TOrvAction kind);
// The definition data that finds a task again: the word, with "-" + the task text for schedules,
// the starter and the mail saver.
QString OrvUserData(TOrvAction kind, const QString &taskText);

// The values of the program page.
struct TSchedProgramPage
{
    TOrvAction OrvAction = TOrvAction::Backup;
    QString Tasks;            // comma list of task files (relative to the task folder) or the schedule name
    bool NoSplash = true;     // "hide"
    bool Parallel = false;    // "parallel"
    int Status = 1;           // 0 wait, 1 delay, 2 quiet, 3 error, 4 silent
    bool WaitEnabled = true;  // the wait field is usable (status 1 and 3)
    int WaitSeconds = 3;      // 1 to 99
    int ErrActions = 0;       // error-action mask
    int Priority = 0;         // 0 normal, 1 low, 2 high
    QString IniFile;
    int LogMode = 0;          // 0 as in task, 1 short, 2 long, 3 verbose
    int EndAction = 0;        // 0 none, 1 standby, 2 hibernate, 3 logoff, 4 shutdown, 5 restart
    QString UserOptions;
};

// Name and first arguments of a new task (the options are the text AOptions).
void NewTaskNameAndArguments(TOrvAction kind, const QString &taskText, const QString &options,
                             const QString &taskFolder, QString &taskName, QString &arguments);
// The option text of the page's values.
QString GetArguments(const TSchedProgramPage &page, bool withIni);
// Fills the page from an existing program action's arguments.
void SetArguments(TSchedProgramPage &page, const QString &arguments, const QString &taskFolder);
// Reads one item of the arguments into the page, the task list and the user options.
void ReadTaskOption(TSchedProgramPage &page, const QString &item, const QString &taskFolder, QString &taskList,
                    QString &userOptions);
// The arguments the wizard writes on saving (keptArguments: those of the task being edited, or
// the new task's first arguments).
QString SavedArguments(const TSchedProgramPage &page, const QString &keptArguments, const QString &taskFolder);

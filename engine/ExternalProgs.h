// The programs a backup task runs before and after the backup: the placeholders of their
// command lines, how a command is started (directly, through a script interpreter or the shell,
// elevated when asked), the wait with its time-out, and the judgement of the exit code against
// the task's limit. Every outcome is logged with "  ### "; message boxes only for interactive
// runs. The caller acts on the result (abort before the backup, mail lines, exit code).
//
// A password typed for "%password%" reaches the started program only: every text that is
// shown, logged or mailed carries "<password prompt>" in its place.
// GUI thread only.
#pragma once

#include "BackupHost.h"

#include "foundation/ProgramSettings.h"
#include "tasks/ExternalProg.h"

#include <QString>

class TLogService;
struct TProgramContext;

// Outcome of RunExternalProgram.
enum : quint8 {
    epNotRun = 0,    // no command, or the program is switched off
    epSuccess = 1,   // ran; the error level (Value) was 0 or accepted
    epNotRunOk = 2,  // not executed: password prompt cancelled, start failed, time-out or stopped wait
    epBadLevel = 3,  // returned an error level that is not accepted
    epNotFound = 4,  // the program file was not found
};

struct TExtProgResult
{
    quint8 Kind = epNotRun;
    int Value = 0; // the error level (kinds 1 and 3) or the Windows error (kind 2; 258 time-out)
};

// What the command lines and the start need of the run.
struct TExtProgContext
{
    TLogService &Log;
    TBackupHost &Host;
    const TProgramContext &Program; // the task folder ("%taskdir%", the working folder), the account
    QString TaskName;      // "%taskname%": the path of the running task file
    QString BaseDest;      // "%dest%": the run's destination
    QString ZipName;       // "%zipname%": the archive name of the zip methods, else empty
    bool HiddenCommands = false; // the task stores its command lines enciphered
    int Counter = 0;       // the counter of the numbered cycle placeholders
};

// The command with its placeholders, date and time placeholders and environment variables
// expanded; "%password%" becomes "<password prompt>".
QString ExpandProgramPlaceholders(const QString &Cmd, const QString &StatusText, const TExtProgContext &Context);
// The text that stands for a command in the window, the log and the mail: "Hidden command
// line" for enciphered command lines; the command as stored for N = -2; else the command
// expanded with N as "%status%" (empty for N < 0).
QString ProgramCommandText(const QString &Command, int N, const TExtProgContext &Context);

// Kind of the program a command starts: 0 program, 1 ".bat"/".cmd", 2 ".vbs", 3 ".ps1",
// 4 ".lnk". True when the program was found (".exe" beside this program or in the system
// folder, the system's "cmd.exe" and "cscript.exe", any other file relative to the task
// folder TaskFolder).
bool GetProgramKind(const QString &Cmd, const QString &TaskFolder, bool &IsConsole, quint8 &Kind);

// Runs Prog and waits for it as its settings say. Status is -1 for the program before the
// backup, else the outcome code of the run (its "%status%").
TExtProgResult RunExternalProgram(const TExternalProg &Prog, TInteraction Interaction, int Status,
                                  TExtProgContext &Context);

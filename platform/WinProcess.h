// Processes in the Windows manner over the host's posix_spawn: a command line is one text that
// the Windows rules split into arguments, a process is waited for through its handle, and its
// end is read as a 32-bit exit code.
//
// - Programs are found as Windows finds them: a Windows path ("C:\Tools\x.exe") or a host path,
//   or a bare name searched in the current folder and the PATH; a system program named with
//   ".exe" ("ping.exe") resolves to the host's executable of that name.
// - Nothing goes through a shell, except a script without "#!" line that the user named with the
//   extension ".sh", which runs under /bin/sh.
// - A program killed by a signal ends with a crash status (0xC0000005 for SIGSEGV and SIGBUS,
//   0xC000001D SIGILL, 0xC0000094 SIGFPE, 0xC0000409 SIGABRT, 0xC000013A other signals),
//   never with 0.
// - Captured output is read while the program runs, so a program never blocks on a full pipe.
// - Every child starts with the default signal dispositions, in a process group of its own, and
//   gets no descriptors of this process except its standard handles.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace win {

struct StartupInfo;
struct Process;
// A process handle. Copies refer to the same process; the handle is closed with CloseProcess
// or when the last copy goes.
using ProcessHandle = std::shared_ptr<Process>;

enum : quint32 {
    StillActive = 259,          // exit code of a running process
    WaitObject0 = 0,
    WaitTimeoutResult = 258,
    Infinite = 0xFFFFFFFFu,
    StatusAccessViolation = 0xC0000005u,
    StatusIllegalInstruction = 0xC000001Du,
    StatusIntegerDivideByZero = 0xC0000094u,
    StatusStackBufferOverrun = 0xC0000409u,
    StatusControlCExit = 0xC000013Au,
};

// Error codes of process starts that the file layer does not name.
enum : quint32 {
    ErrorBadExeFormat = 193,
    ErrorDirectoryName = 267,
    ErrorPipeConnected = 535,    // reported when the output pipe cannot be created
    ErrorAccountRestriction = 1327,
    ErrorNoAssociation = 1155,
};

// An anonymous pipe that collects what a child writes to its standard output (and error).
// A thread of this process drains the pipe while the child runs.
class OutputPipe
{
public:
    ~OutputPipe();
    // What the child wrote up to now and whatever is still in the pipe; stops the draining.
    // Writers that outlive the child (its own children) do not make this wait.
    QByteArray ReadAll();
    // Bytes dropped because the output exceeded the limit (64 MiB).
    qint64 DroppedBytes() const;

private:
    friend quint32 CreateOutputPipe(std::shared_ptr<OutputPipe> &pipe);
    friend quint32 CreateProcess(const StartupInfo &si, ProcessHandle &process);
    OutputPipe() = default;
    struct Private;
    std::unique_ptr<Private> d;
};

// Creates the pipe; 0 or a Windows error.
quint32 CreateOutputPipe(std::shared_ptr<OutputPipe> &pipe);

struct StartupInfo
{
    QString ApplicationName;   // the program; empty: the first argument of the command line
    QString CommandLine;       // the whole command line, program first
    QString CurrentDirectory;  // Windows or host path; empty: the current folder
    // Standard output (and error) go into the pipe; standard input reads nothing.
    std::shared_ptr<OutputPipe> StdOutput;
    bool StdErrorToOutput = false;
    // No standard handles at all (as a windowless program started without them): all three
    // are the null device. Otherwise, without a pipe, the child shares this process's handles.
    bool NullStdHandles = false;
};

// Starts a program; 0 and the handle, or a Windows error code (2 program not found, 5 not
// executable, 193 no program, 267 the folder does not exist).
quint32 CreateProcess(const StartupInfo &si, ProcessHandle &process);

// Starts a program as another user with that user's profile (home, user name, shell in the
// environment). Needs the rights to switch users: without them 1314; an unknown user or a wrong
// password gives 1326.
quint32 CreateProcessWithLogon(const QString &user, const QString &domain, const QString &password,
                               const StartupInfo &si, ProcessHandle &process);

// Waits until the process ends: 0 (ended), 258 (time-out), or 0xFFFFFFFF (failed).
quint32 WaitForSingleObject(const ProcessHandle &process, quint32 milliseconds);
// The exit code, 259 while the process runs. 0 or a Windows error.
quint32 GetExitCodeProcess(const ProcessHandle &process, quint32 &exitCode);
// The id of the calling process.
qint64 GetCurrentProcessId();
// Ends the process (and the processes of its group) at once; its exit code becomes exitCode.
// 0, or 5 when the process has ended already.
quint32 TerminateProcess(const ProcessHandle &process, quint32 exitCode);
// Releases the handle; a process that still runs goes on running.
void CloseProcess(ProcessHandle &process);
qint64 ProcessId(const ProcessHandle &process);

// Starts a file through the shell: a program runs with the parameters, any other file or a
// folder opens with its associated program. The verb "runas" starts the program with
// administrator rights (directly when this process has them).
quint32 ShellExecute(const QString &verb, const QString &file, const QString &parameters,
                     const QString &directory, ProcessHandle &process);

// The Windows rules for command lines.
// Splits a command line as the C run-time of a Windows program does. The first argument (the
// program) ends at the first blank outside quotes and keeps backslashes as they are.
QStringList CommandLineToArgv(const QString &commandLine);
// Quotes one argument so that CommandLineToArgv gives it back unchanged.
QString QuoteArgument(const QString &argument);
QString ArgvToCommandLine(const QStringList &arguments);

// The host path of the program a command line or application name names; empty when none.
QString FindProgram(const QString &program, const QString &hostCurrentDir);

// A file (named by its Windows path) that this user may start as a program: it has the execute
// permission for the user.
bool IsExecutableFile(const QString &windowsPath);

} // namespace win

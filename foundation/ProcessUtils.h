// Starting other programs and waiting for them: the external programs before and after a
// backup (console programs whose output goes to the log, or starts through the shell), the
// child processes of parallel runs, starts under another account, and elevated restarts.
//
// Results of a start-and-wait (ExecuteAndCapture, WaitForProcess, ShellExecuteAndWait):
//   0                         the program ended with exit code 0
//   258                       the wait ended by time-out or by cancelling
//   0x20000000 | exit code    the program ended with another exit code (a crash status
//                             such as 0xC0000005 included)
//   any other value           the Windows error of the start or of the wait
#pragma once

#include "Exceptions.h"

#include "platform/WinProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// A program could not be started (StartProcess, StartProcessWithLogon).
class EProcessError : public Exception
{
public:
    using Exception::Exception;
};

// Flags of ExecuteAndCapture.
enum : quint8 {
    ecConsole = 0x01,     // no window; standard output goes into the capture pipe
    ecStdErr = 0x02,      // with ecConsole: standard error as well
    ecOwnConsole = 0x04,  // with ecConsole: no capture; the program is ended after the wait
    ecShowOutput = 0x08,  // with ecConsole: without output list, show the text in the text window
    ecShowErrors = 0x10,  // show a message when the capture pipe fails
};

// Bit that sets exit codes apart from Windows error codes.
constexpr quint32 ExitCodeFlag = 0x20000000u;

// What the windows of the program show for this module: the captured text of a program
// (title, text) and a message on pipe failures (caption, text). Set by the user interface.
using TShowProcessTextFunc = std::function<void(const QString &title, const QString &text)>;
void SetProcessTextViewer(TShowProcessTextFunc showText);
void SetProcessErrorMessage(TShowProcessTextFunc showMessage);

// Starts a program and waits for it; see the results above. TimeoutMs 0 waits, processing
// events every 100 ms, until the program ends or CancelExecution is called; otherwise the wait
// blocks for |TimeoutMs|. A program still running when the wait ends by time-out or cancel is
// ended. Captured output is decoded from CodePage and put into Output (one line per entry).
quint32 ExecuteAndCapture(const QString &AppName, const QString &CmdLine, const QString &Dir, quint8 Flags,
                          int TimeoutMs, bool ReadExitCodeAnyway, QStringList *Output, int CodePage);
// ExecuteAndCapture without application name, for console output in code page 850 (or UTF-8,
// which the programs of this system write).
quint32 ExecuteConsole(const QString &CmdLine, const QString &Dir, quint8 Flags, int TimeoutMs,
                       bool ReadExitCodeAnyway, QStringList *Output);
// Ends the wait of a running ExecuteAndCapture without time-out with result 258.
void CancelExecution();

// Starts a program without waiting; raises EProcessError on failure.
win::ProcessHandle StartProcess(const QString &CmdLine, const QString &Dir);
// Starts a program as another user with that user's profile; raises EProcessError with the
// system's message and " (0x" + the error in eight hexadecimal digits + ")".
win::ProcessHandle StartProcessWithLogon(const QString &User, const QString &Domain, const QString &Password,
                                         const QString &CmdLine, const QString &Dir);
// Waits for a process (TimeoutMs 0: endless, processing events every 100 ms) and closes its
// handle, except when the result is 258 and the exit code was not asked for.
quint32 WaitForProcess(win::ProcessHandle &Process, int TimeoutMs, bool ReadExitCodeAnyway);
// Starts a file through the shell ("runas" when Elevate, else "open") and waits as
// WaitForProcess; a failed start gives its Windows error.
quint32 ShellExecuteAndWait(const QString &FileName, const QString &Params, const QString &Dir,
                            bool ReadExitCodeAnyway, int TimeoutMs, bool Elevate);
// Starts the file with administrator rights when this process has none; true when started.
bool RunElevated(const QString &FileName, const QString &Params, const QString &Dir);
bool RunElevatedHere(const QString &FileName, const QString &Params);

// Bytes of a console program decoded from a Windows code page (0 and 65001 UTF-8, 1200 and
// 1201 UTF-16, 437, 850, 1252, ... through iconv).
QString ConsoleBytesToString(const QByteArray &Bytes, int CodePage);

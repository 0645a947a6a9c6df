// A program run before or after a backup: its command line, its packed waiting settings and
// switches, and the error level (before the backup) or the conditions that keep it from running
// (after the backup). The task file stores two of these records.
#pragma once

#include <QString>

// Bits of TExternalProg::Wait.
enum : int {
    epWaitMask = 0x0FFF,     // 0 wait until the program ends, 1..3600 wait at most so many seconds
    epShowConsole = 0x1000,  // show the program's console output when there is one
    epEnabled = 0x2000,      // the program is switched on
    epIgnoreTimeout = 0x4000, // reaching the waiting limit is no error
    epRunAsAdmin = 0x8000,   // ask to run the program as administrator
};

// Bits of TExternalProg::ErrorLevel of the program after the backup: it does not run when ...
enum : int {
    epcCanceled = 1,      // the backup was cancelled by the user
    epcErrors = 2,        // the backup had errors
    epcIdle = 4,          // no files had to be backed up
    epcIgnoreExitCode = 8, // its exit code is not treated as an error
};

// The longest waiting limit the dialog offers (seconds); it fits the twelve bits of Wait.
constexpr int MaxExternalProgWait = 3600;

struct TExternalProg
{
    QString Command;
    int ErrorLevel = 1;
    int Wait = 0;

    bool Enabled() const { return (Wait & epEnabled) != 0; }
    int WaitSeconds() const { return Wait & epWaitMask; }
};

inline bool operator==(const TExternalProg &a, const TExternalProg &b)
{
    return a.Command == b.Command && a.ErrorLevel == b.ErrorLevel && a.Wait == b.Wait;
}

// No command, switched off, waiting until it ends, the given error level.
void InitExternalProg(int ErrorLevel, TExternalProg &Prog);

// Stored form of a command line in a task file: enciphered (hexadecimal form, padded to 32
// characters, under the password key KeyText) when Encrypted, else with every quotation mark
// written as "#".
QString StoredCommandText(const QString &KeyText, const QString &Command, bool Encrypted);
// The command line of a stored value (deciphered, or "#" read back as a quotation mark).
QString CommandFromStored(const QString &KeyText, const QString &Stored, bool Encrypted);

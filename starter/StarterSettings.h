// How the starter starts: its command line, where its settings and run log live, where it finds
// the backup program, and its settings file (window, mail, groups).
#pragma once

#include "TaskProperties.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// End actions after an unattended run.
enum class TStarterDownMode { Nothing = 0, PowerOff = 1, Shutdown = 2, LogOff = 3, Restart = 4 };
enum class TStarterSuspendMode { Nothing = 0, Standby = 1, Hibernate = 2 };

// The command line.
struct TStarterOptions
{
    bool Force = false;         // run the named groups unattended and end
    bool TermProgs = false;
    bool WriteLog = false;      // "logmode" with a value other than 0
    bool ActPrompt = false;
    bool LockScreen = false;
    bool UseDarkMode = false;
    TStarterDownMode LogOffMode = TStarterDownMode::Nothing;
    TStarterSuspendMode SuspendMode = TStarterSuspendMode::Nothing;
    bool HasIni = false;
    QString IniValue;           // the value of "ini" as given (a typed host path made a Windows path)
    QString LastTask;           // the first group named
    QStringList ConfigList;     // every group named, in order
};

// Reads the arguments (without the program itself).
TStarterOptions ParseStarterCommandLine(const QStringList &arguments);

// The starter's folders and files.
struct TStarterPaths
{
    QString AppPath;            // per-user data folder (application data + "orvane6\")
    QString UserPath;           // documents
    QString ProgPath;           // programs folder
    QString JobDir;             // UserPath + "orvane\"
    QString OrvPath;            // the backup program, empty when not found
    QString SettingsFolder;     // with trailing "\"
    QString IniName;            // the settings file
    QString AIniPath;           // folder given with "ini" (trailing "\"), else empty
    QString OrvSettingsFile;    // orvane's settings file
    QString LogName;            // the run log
};

// The backup program beside the starter's own folder (its settings' folder), else the one the
// machine's registry names; never one of the current folder. Empty when none exists.
// ownHostFolder: the same folder as a host path, for a program folder that no drive maps (the
// result is then the program's host path).
QString FindBackupProgram(const QString &ownFolder, const QString &ownHostFolder = QString());
// Copies a missing settings file from the per-user data folder when it lies there.
bool CopyMissingSettingsFile(const QString &appPath, const QString &fileName);
// The folders and files for the options: the settings folder (the registry's override or the
// data folder, created when missing), the settings file, the run log. ownFolder: the starter's
// own folder (Windows path; empty when no drive maps it) and ownHostFolder the same as a host path.
TStarterPaths SetupStarterPaths(const TStarterOptions &options, const QString &ownFolder,
                                const QString &ownHostFolder = QString());

// The starter's error-mail settings.
struct TStarterMailData
{
    QString SMTP, Username, Password, Sender, ReplyTo, Recipients, Subject;
    int Port = 25;
    int SecureMode = 0;         // none, explicit, required, implicit
    bool WriteLog = false;      // not stored
    bool Enabled = false;
};

// Everything the settings file holds.
struct TStarterSettings
{
    int Top = -1, Left = -1, Height = 0, Width = 0;
    QString LastTask, LastDir;
    TStarterMailData Mail;
    std::vector<std::unique_ptr<TTaskProperties>> Groups;

    // Index of a group by name, without regard to case; -1 when there is none.
    int IndexOfGroup(const QString &name) const;
};

// Reads the settings file; lastTaskFromCommandLine wins over the stored one when not empty. The
// stored passwords are enciphered under passwordKey (the program's TProgramContext::PasswordKey,
// the same setting the backup program reads).
void ReadStarterSettings(const QString &passwordKey, const QString &iniName, const QString &lastTaskFromCommandLine, TStarterSettings &settings);
// Writes it (keeping unknown sections, erasing "Global"); raises EWriteError on failure.
void SaveStarterSettings(const QString &passwordKey, const QString &iniName, const TStarterSettings &settings);

// The rules of the program preferences without widgets: how the dialog's pages show and store the
// fields of the settings record, the comment colours' custom-colour list, the registry values of
// the settings folder ("IniPath") and of the folder context-menu entry, and the move of the
// configuration and language files into a new settings folder.
#pragma once

#include "foundation/ProgramSettings.h"

#include <QString>
#include <QStringList>

struct TProgramContext;

// ---- copy page ---------------------------------------------------------------------------------

// Copy buffers are shown in KiB (rounded toward zero) and stored in bytes.
constexpr int BufferKiB(int bytes) { return bytes / 1024; }
constexpr int BufferBytes(int kib) { return kib * 1024; }
// The compression choice of a mode (0 none, 2 gzip, any other zip) and back.
int CompChoiceOf(int compMode);

// The file types list: the comma text split into entries, and an added entry as typed.
QStringList NoCompressEntries(const QString &commaText);
QString NoCompressText(QStringList entries);
// The entry an added text becomes (a leading dot removed; empty or "." is "<ohne>").
QString AddedFileType(const QString &typed);
// After removing row `removed` of a list that now has `count` entries: the row to select (-1 none).
int RowAfterRemoval(int removed, int count);

// ---- shutdown page -----------------------------------------------------------------------------

enum class TShutdownChoice : quint8 { PowerOff, Restart, Hybrid };
TShutdownChoice ShutdownChoiceOf(TDownMode mode, bool hybridShown);
TDownMode DownModeOf(TShutdownChoice choice);

// ---- security copies and other page ------------------------------------------------------------

// An empty field is stored as its default.
QString TextOrDefault(const QString &text, const QString &def);
// A drive identifier without "?" gets "?" appended.
QString StoredDriveId(const QString &text);

// ---- log page ----------------------------------------------------------------------------------

// What the log page shows for a level (0 off, 1 short, 2 long, 3 verbose).
struct TLogPageView
{
    bool WarningShown = false;
    QString WarningCaption; // untranslated caption of the level-dependent option
    bool PrintShown = false;
    bool LogFileShown = false; // the panel with the default/task-specific choice
    bool DelLogShown = false;
};
TLogPageView LogPageViewOf(int level);

// The controls of the log page as they stand on OK.
struct TLogPageState
{
    int Level = 0;
    bool Warning = false, Verify = false, Restore = false, Cleanup = false, Print = false;
    bool TaskLog = false, DelLog = false;
};
TLogPageState LogPageStateOf(int logMode);
// LogMode rebuilt from the controls: only what is shown is kept.
int LogModeOf(const TLogPageState &state);

// ---- view page ---------------------------------------------------------------------------------

// Enters a colour (0x00BBGGRR) into the custom colours of the colour dialog ("ColorA=..."
// comma text, at most 16 entries): nothing when present, a free "FFFFFFFF" slot taken, else
// appended, else the entry at `slot` replaced.
QString AddCustomColor(const QString &customCols, int colour, int slot);

// ---- program start page ------------------------------------------------------------------------

struct TProxyEdits
{
    bool CheckUpdates = false, UseProxy = false;
    QString Server, Username, Password;
    int Port = 0;
    bool ServerModified = false, UserModified = false;
};
// Whether the update settings changed (the caller then saves them).
bool UpdateSettingsChanged(const TOrvStartSettings &old, const TProxyEdits &edits);

// ---- registry: settings folder and folder context-menu entry -----------------------------------

extern const QString IniPathKey;    // "Software\Orvane6"
extern const QString FolderVerbKey; // "Software\Classes\Folder\shell\Orvane"
// The id of the file manager's action file of the same entry.
extern const QString FolderActionId;

bool FolderVerbExists();
bool FolderVerbExistsForAllUsers();
// The command of the entry for a program (Windows path): quoted program, " /hide ", "/dir:%1" quoted.
QString FolderVerbCommand(const QString &program);
// Removes the entry, or writes it (menu text translated, icon, command) for the program (the
// running one's folder and name).
// The file manager's action file follows the registry entry.
void RegisterFolderVerb(bool remove, const QString &program);
QString ReadIniPathSetting();
// Writes "IniPath" (non-empty path; the program's IniDir := path) or deletes the key (IniDir :=
// defaultDir); IniName := IniDir + programName + ".ini" in both cases.
void WriteIniPathSetting(TProgramContext &program, const QString &path, const QString &defaultDir, const QString &programName);

// ---- moving the settings files -----------------------------------------------------------------

// Copies the language configuration file (when it exists; as the new configuration file's name
// with "cfg") and the configuration file (when it exists) from the old place into the new one.
// Nothing happens when both lie in one folder. Each copy is written under a temporary name and
// then replaces its target, so a file of the same name in the new folder is replaced only by a
// complete copy. On a failure the temporary copies are removed, the old files stay as they were,
// and error says what failed.
// newCfg gets the language file's new name (empty when there was none).
bool MoveSettingsFiles(const QString &oldIni, const QString &newIni, const QString &oldCfg, QString &newCfg,
                       QString &error);
// The message of a failed move.
QString SettingsMoveFailedText(const QString &newFolder, const QString &oldFolder, const QString &error);

// ---- after the dialog --------------------------------------------------------------------------

// What was in force before the preferences dialog ran.
struct TSettingsPlace
{
    QString IniName;      // the configuration file
    QString IniDir;       // its folder
    QString IniPath;      // the registry value "IniPath" (empty when none)
    TIniLoc IniLoc = TIniLoc::Normal;
};
TSettingsPlace CurrentSettingsPlace(const TProgramContext &program);
// After OK: when the program's configuration file now lies in another folder, the language and
// configuration files are copied there (CfgFileName follows). When that fails, the old place is
// put back completely (registry value, IniDir, IniName, IniLoc of the settings) and false
// returns with the message to show.
bool MoveSettingsFolder(TProgramContext &program, const TSettingsPlace &old, QString &message);
// The program's default log file moves into the log folder of its settings, the temporary folder
// follows the settings' temporary directory, and TaskFolder := the task directory, or defTaskDir
// when that is empty (created).
void ApplyFolderSettings(TProgramContext &program, const QString &defTaskDir);

// The main configuration file of orvane: program settings (the program context's Settings), window geometry, the
// 16 automatic backups, the task lists and the last errors, kept in one UTF-16 settings file.
// No widgets: the main window binds its controls to this record.
#pragma once

#include "AppList.h"
#include "foundation/ProgramSettings.h"
#include "tasks/TaskWindowSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TAutoTask;
struct TProgramContext;
class TRunControl;
class TUnicodeIniFile;

constexpr int MaxAutoTasks = 16;

// One entry of a task list; a marked entry is stored with "&" in front.
struct TTaskListEntry
{
    QString Name;
    bool Marked = false;
    bool operator==(const TTaskListEntry &) const = default;
};
using TTaskList = QList<TTaskListEntry>;

// What the window contributes to the defaults of the geometry keys.
struct TMainWindowMetrics
{
    int Left = 0, Top = 0;
    int DefWidth = 800, DefHeight = 600;
    int MinWidth = 720, MinHeight = 540;
    int MonitorDpi = 96;
};

class TMainConfig
{
public:
    // Program: the context whose settings and folders the file fills and is written from.
    explicit TMainConfig(TProgramContext &Program);
    ~TMainConfig();

    TProgramContext &Program;
    TMainWindowMetrics Metrics;
    TFormPos FormPos;
    QString LastExpDir;
    QString DefTaskDir;     // documents folder + "orvane\"
    bool SysTray = false;   // keep the program in the notification area
    int OldIcon = 0;        // 1 yellow, 2 old, other white
    QString CurrentTask, CurrentRest, CurrentVerify, CurrentClean;
    TTaskList BackupList, RestoreList, VerifyList, CleanupList;
    std::vector<std::unique_ptr<TAutoTask>> AutoTasks; // always MaxAutoTasks entries
    TTaskWindowSettings TaskWindow;
    TAppList AppList;       // utility programs of the utilities menu (section "Utilities")
    bool ResetTaskWindow = false;
    int StoredWaitTime = 5; // the settings' wait time as read (the command line may replace it)

    // Reads the file (or the template beside the program, see below); true when the file read
    // exists. Missing keys give the defaults. IniName, ProgramIniName and the folder globals are set.
    bool LoadFromIni(const QString &fileName, TRunControl &control);
    // Writes everything but the printer settings; false with the message in error (the file on
    // disk then stays as it was).
    bool SaveToIni(const TRunControl &control, QString &error);
    bool SaveLastError(const TRunControl &control, QString &error);
    bool SaveDefaultTask(QString &error);
    // The run state of one automatic backup after a run.
    bool SaveAutoTask(int index, int resultCode, bool succeeded, QString &error);

    // Program folder + program name + ".ini": a configuration there serves as template.
    QString ProgramIniName;

    // The file read was incomplete or damaged (IsDamagedConfigIni). LoadFromIni keeps it aside
    // as DamagedCopy before anything can be saved over it; when that fails, nothing is saved
    // over it (the writers return the message).
    bool Damaged = false;
    QString DamagedCopy;
    // The message that says so (empty when the file was sound).
    QString DamageReport() const;

private:
    bool saveToIni(const TRunControl &control, QString &error);
    bool mayWrite(QString &error) const;
    void keepDamagedAside(const QString &fileName);
    QString m_keepAsideError;
    void loadAutoTasks(const TUnicodeIniFile &ini, TRunControl &control);
    // LoadFromIni's steps, in their order.
    void readWindowAndRunState(const TUnicodeIniFile &ini, TRunControl &rc);
    void readCopyAndViewSettings(const TUnicodeIniFile &ini);
    void readStartLogAndOtherSettings(const TUnicodeIniFile &ini);
    void setUpTaskFolder(const TUnicodeIniFile &ini, const TRunControl &rc);
    void setUpLogAndTempFolders(const TUnicodeIniFile &ini, TRunControl &rc);
    void readLists(const TUnicodeIniFile &ini);
    void resetWindowPlaces();
    QStringList m_eraseSections;
};

// Reads and writes a task list section ("Count", "Task0" ...). Unmarked entries are kept only
// when their file exists (placeholders expanded, the task folder as default folder).
void ReadTaskList(const TUnicodeIniFile &ini, const QString &section, const QString &taskFolder, TTaskList &list);
void WriteTaskList(TUnicodeIniFile &ini, const QString &section, const TTaskList &list);

// A main configuration file cut short, or one that holds fewer of the 16 automatic backups than
// the count that every save writes (16) names.
bool IsDamagedConfigIni(const TUnicodeIniFile &ini);

// "ProtocolDelete" value <-> the deletion settings of old logs.
TDateSelection LogDeleteFromValue(qint64 value);
qint64 LogDeleteToValue(const TDateSelection &selection);
// The stored extension list merged with the built-in list, sorted, each once.
QString MergeNoCompress(const QString &stored);
// "$" and at least four upper-case hexadecimal digits.
QString HexValueText(qint64 value);

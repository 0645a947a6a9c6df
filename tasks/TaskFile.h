// The backup task file ("buj"): a UTF-16LE settings file with the sections "Unicode", "Global",
// "Ftp", "Proxy", "Mail", "User", "DirFilter" and one section "DirNNN" per source entry.
// TTaskFile holds the open task (its settings and source entries) and reads it from a file,
// writes it as a complete new file, and writes the run counters back after a run. GUI thread.
#pragma once

#include "foundation/ProgramSettings.h"
#include "tasks/SourceList.h"
#include "tasks/TaskSettings.h"

#include <QList>
#include <QString>

#include <functional>

class TMemIniFile;
struct TProgramContext;
class TUnicodeIniFile;

// What loading and updating a task file need of the window and the engine that hold the task.
// Every default is the unattended form: it never asks and never blocks.
class ITaskFileHost
{
public:
    virtual ~ITaskFileHost() = default;
    // Makes sure the volume of a source folder is present; Resolved receives the folder to use.
    // 0 present, 1223 cancelled by the user, 1246 the load stops, any other value an error.
    // Prompt tells whether the user may be asked. The default checks without asking.
    virtual int CheckVolume(const QString &Path, const QString &Volume, QString &Resolved, bool Prompt);
    // A line for the open run log.
    virtual void WriteToLog(const QString &Text) { Q_UNUSED(Text); }
    // An error box (task file not readable, not writable).
    virtual void ShowError(const QString &Text) { Q_UNUSED(Text); }
    // The status window while folder masks are applied after loading.
    virtual void ShowStatus(const QString &Caption, const QString &Text) { Q_UNUSED(Caption); Q_UNUSED(Text); }
    virtual void HideStatus() {}
    // Applies the task's folder masks to the subfolder list of a selected entry (by default
    // without a window: the folders that match are marked).
    virtual void ApplyDirMasks(TExtensionList &Entry);
};

// The unattended host: CheckVolume without prompt, everything else silent.
ITaskFileHost &UnattendedTaskFileHost();

// The version text written into the header of task and type-list files. The program sets the
// source at start-up; the default is the version the program was built as.
void SetTaskFileVersionSource(std::function<QString()> Source);
QString TaskFileVersionText();
// Writes "Program" and "Version" into the section "Unicode".
void WriteProgramHeader(TUnicodeIniFile &Ini);

// A task file cut short: it ends inside a line, or before the entries its "DirCount" declares.
bool IsDamagedTaskIni(const TMemIniFile &Ini);

class TTaskFile
{
public:
    // Program: the program's settings (defaults of new tasks and of missing keys), the log folder
    // and the default log file; it outlives the task file.
    explicit TTaskFile(const TProgramContext &Program, ITaskFileHost *Host = nullptr);
    TTaskFile(const TTaskFile &) = delete;
    TTaskFile &operator=(const TTaskFile &) = delete;

    void SetHost(ITaskFileHost *Host) { m_host = Host; }
    ITaskFileHost &Host() const { return m_host ? *m_host : UnattendedTaskFileHost(); }
    const TProgramContext &Program() const { return m_program; }

    // All settings to their defaults, edit status TEditStatus::New (the source list stays).
    void ResetTask();

    // Reads the file. FullLoad: every setting (after a reset) and the sources; else only the
    // sources, appended to the list. False when it is no task file or cannot be read (LoadError
    // says why). A damaged file (IsDamagedTaskIni) loads what is left and sets Damaged.
    bool LoadTaskFile(const QString &FileName, bool FullLoad, TInteraction Interaction);
    // The same from a settings file already read (FileName names the task for the log file).
    bool LoadTaskIni(const TUnicodeIniFile &Ini, const QString &FileName, bool FullLoad, TInteraction Interaction);
    // Reads every setting of the file (after a reset) as a full load does, without the source
    // entries: the backup mode is normalised for the number of entries the file declares.
    void ReadTaskSettings(const TUnicodeIniFile &Ini);
    // Writes the whole task as a new file. Order: the positions of the entries to write (all
    // in list order when null). A failure is shown as "Error saving task ..." and false. A task
    // loaded from a damaged file is saved over that file only with OverDamaged (the user's word).
    bool SaveTaskFile(const QString &FileName, const QList<int> *Order = nullptr, bool OverDamaged = false);
    // Writes the task into a settings file object (what SaveTaskFile saves).
    void WriteTaskIni(TUnicodeIniFile &Ini, const QList<int> *Order = nullptr);
    // After a run: the counters, the run count, the last backup time and "ChangedEnc"; every
    // other key of the file stays. A read-only file is updated and stays read-only. A failure,
    // and a file that is damaged by now, leave the file as it was and give a log line.
    void UpdateTaskFile(const QString &FileName);
    // Before a run / after a run that did not take place.
    void SaveCounters() { Sources.SaveCounters(); }
    void RestoreCounters() { Sources.RestoreCounters(); }

    // The log file the viewer offers for the loaded task.
    QString TaskLogFile() const;

    TTaskSettings Settings;
    TSourceList Sources;
    TTimePeriod NewPeriod;     // template period of new source entries
    QString LoadedTaskName;    // the file most recently loaded or saved
    QString ActTaskName;       // the task open in the window
    TEditStatus EditStatus = TEditStatus::New;
    QString ReplSourceDir;     // replacement source folder from the command line
    QString CmdAltUser;        // account from the command line
    QString CmdAltPwd;
    QString LastLogFile;       // the log file offered by the viewer after loading
    TDateTime StartTime = 0;   // start of the run (written as "LastBackup" after it)
    bool LoadAborted = false;  // the last load was stopped at a volume prompt
    bool Damaged = false;      // the last load read a damaged file (a run refuses it)
    QString LoadError;         // why the last load failed or found the file damaged
    // Values of the last full load that were not taken as the file holds them (each a line
    // for the run's log; the window shows the same text when such a value is typed).
    QStringList LoadNotes;

private:
    void readGlobal(const TUnicodeIniFile &Ini);
    // readGlobal's parts, one per kind of key of the global section, in the order they are read.
    void readDestinationAndMail(const TUnicodeIniFile &Ini);
    void readCompressionAndEncryption(const TUnicodeIniFile &Ini);
    void readCopyControls(const TUnicodeIniFile &Ini);
    void readStorageMode(const TUnicodeIniFile &Ini);
    void readSyncAndSecurityCopies(const TUnicodeIniFile &Ini);
    void readCopyExtrasAndCommands(const TUnicodeIniFile &Ini);
    void readArchiveAndLastRun(const TUnicodeIniFile &Ini);
    void readUser(const TMemIniFile &Ini);
    void readDirFilter(const TMemIniFile &Ini);
    // False when the load is to stop (the entry is added all the same).
    bool readEntry(const TMemIniFile &Ini, const QString &Section, TInteraction Interaction, bool &Added);
    void writeGlobal(TUnicodeIniFile &Ini, int DirCount);
    void writeShortGlobal(TMemIniFile &Ini);
    void writeEntry(TMemIniFile &Ini, const QString &Section, const TExtensionList &Entry) const;

    const TProgramContext &m_program;
    ITaskFileHost *m_host = nullptr;
    QString m_damagedFile; // the damaged file loaded last, not to be saved over untold
};

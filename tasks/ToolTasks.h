// The task files of the restore ("rsj"), verify ("vfj") and clean-up ("cuj") tools as plain
// settings records, their sections of the main configuration file, and the settings a new tool
// task takes over from a backup task file ("buj"). The tool windows bind their controls to these
// records; the unattended runs read them directly.
//
// Dates are written in ISO form ("yyyy-mm-dd") and read in ISO form or in the locale's short date
// form. A date that cannot be read is kept as an error (DateError), never taken as today: a run
// whose age selection needs the date refuses to start.
#pragma once

#include "foundation/ProgramSettings.h"
#include "foundation/FormatSettings.h"
#include "foundation/TextFilter.h"
#include "tasks/MailData.h"
#include "tasks/ToolAges.h"
#include "transfer/FtpParams.h"

#include <QString>
#include <QStringList>

class TMemIniFile;
struct TProgramContext;

// ---- Shared pieces ---------------------------------------------------------------------------

// The name filter of a tool as stored: regular-expression flag, mode, text.
struct TToolFilter
{
    bool Regular = false;
    TFilterMode Mode = TFilterMode::Off;
    QString Text = QStringLiteral("*");
    // Copies the settings into a filter (a text the filter rejects leaves its match-all text).
    void ApplyTo(TTextFilter &Filter) const;
};

// Reads "Regular", "FilterMode", "Filter"; a text that the filter rejects keeps Previous.
void ReadToolFilter(const TMemIniFile &Ini, const QString &Section, TToolFilter &Filter);
void WriteToolFilter(TMemIniFile &Ini, const QString &Section, const TToolFilter &Filter);

// "yyyy-mm-dd".
QString TaskDateText(TDateTime Date);
// ISO form, else the locale's short date form; false for anything else (Date unchanged).
bool ReadTaskDate(const QString &Text, TDateTime &Date);

// Account of a network location: section "User".
struct TToolAccount
{
    QString UserName;
    QString Password; // clear text in memory only
};
void ReadToolAccount(const QString &PasswordKey, const TMemIniFile &Ini, TToolAccount &Account);
void WriteToolAccount(const QString &PasswordKey, TMemIniFile &Ini, const TToolAccount &Account);


// ---- Restore ---------------------------------------------------------------------------------

struct TRestoreSettings
{
    QString Source;        // backup folder, or the zip archive (zip modes)
    QString DestDir;       // destination for "selected directory"
    bool Origin = false;   // restore to the folders the files came from
    int Overwrite = 2;     // 0 all, 1 when older, 2 none
    int AgeMode = 0;
    int TimeCount = 1;
    TDateTime Date = 0;
    bool DateError = false;
    bool Damaged = false; // the task file was cut short: no run takes it
    int RestoreMode = 0;   // 0 separated files, 1 zip per folder, 2 single zip
    int LogMode = 0;
    QString LogName;
    bool CreationTime = true;
    bool CopyPermissions = false;
    bool AllowJunctions = false;
    bool CopySummary = false;
    bool CopyAltStreams = false;
    bool EmptyDirs = false;
    bool ArchBit = false;  // reset the archive bit
    bool SyncMode = false; // synchronise the destination
    int UnCompress = 1;    // 1 gzip, 2 single-file zip copies
    bool NoDecrypt = false;
    QString Password;      // fixed password
    bool SecurityCopies = false;
    TSecSettings BakSec, SyncSec;
    TToolFilter Filter;
    QString DriveId;
    int Timespan = 2;
    bool IgnoreDst = false;
    bool FtpBackup = false;
    TFtpParams FtpParams;
    TMailMode MailMode = TMailMode::Off;
    TMailData MailData;
    TToolAccount Account;
    bool ClearDest = false; // read from task files only, never written
};

// The state of a new restore window.
void InitRestoreSettings(TRestoreSettings &S);
// Reads a task file into S. Keys that are missing take the defaults of the file format; the log
// mode's default is S's log mode masked with 7, the drive identifier's S's. False when the file
// does not exist (S then holds the defaults).
bool LoadRestoreTask(const QString &PasswordKey, const QString &FileName, TRestoreSettings &S);
// Writes the task file; false with the error text when it could not be written, or when the
// file there was cut short and OverDamaged (the user's word) is not given.
bool SaveRestoreTask(const QString &PasswordKey, const QString &FileName, const TRestoreSettings &S, QString *Error = nullptr, bool OverDamaged = false);
// Section "Restore" of the main configuration file with the histories "RSource" and
// "RDestination". Reading starts with overwrite rule 1, age mode 0 and the program's drive
// identifier, and leaves the eight restore options off.
void ReadRestoreConfig(const QString &PasswordKey, const TMemIniFile &Ini, TRestoreSettings &S, QStringList &SourceHistory,
                       QStringList &DestHistory);
void WriteRestoreConfig(const QString &PasswordKey, TMemIniFile &Ini, const TRestoreSettings &S, const QStringList &SourceHistory,
                        const QStringList &DestHistory);
// A new restore task from a backup task file, read as the backup reads it (tasks/TaskFile.h; the
// file may be missing: the defaults then). The backup's storage method decides where the restore
// looks and what it restores to.
void PrefillRestoreFromBackupTask(const TProgramContext &Program, const QString &BackupTaskFile, TRestoreSettings &S);

// ---- Verify ----------------------------------------------------------------------------------

struct TVerifySettings
{
    QString Source;      // backup folder, or the zip archive (zip modes)
    QString ZipBase;     // zip base folder (verify mode 1)
    QString DestDir;     // reference folder for "selected directory"
    bool Origin = true;  // compare to the source directory
    int AgeMode = 0;
    int TimeCount = 1;
    TDateTime Date = 0;
    bool DateError = false;
    bool Damaged = false; // the task file was cut short: no run takes it
    int VerifyMode = 0;  // 0 separated files, 1 zip per folder, 2 single zip
    int LogMode = 0;
    QString LogName;
    bool UnCompress = true;
    bool NoDecrypt = false;
    QString Password;    // fixed password
    TSecSettings BakSec, SyncSec;
    TToolFilter Filter;
    QString DriveId;
    bool FtpBackup = false;
    TFtpParams FtpParams;
    TMailMode MailMode = TMailMode::Off;
    TMailData MailData;
    TToolAccount Account;
};

void InitVerifySettings(TVerifySettings &S);
bool LoadVerifyTask(const QString &PasswordKey, const QString &FileName, TVerifySettings &S);
bool SaveVerifyTask(const QString &PasswordKey, const QString &FileName, const TVerifySettings &S, QString *Error = nullptr, bool OverDamaged = false);
void ReadVerifyConfig(const QString &PasswordKey, const TMemIniFile &Ini, TVerifySettings &S, QStringList &SourceHistory,
                      QStringList &DestHistory);
void WriteVerifyConfig(const QString &PasswordKey, TMemIniFile &Ini, const TVerifySettings &S, const QStringList &SourceHistory,
                       const QStringList &DestHistory);
// A zip name as a mask: cut before its first "%" with "*" appended.
QString ZipNameToMask(const QString &ZipName);
void PrefillVerifyFromBackupTask(const TProgramContext &Program, const QString &BackupTaskFile, TVerifySettings &S);

// ---- Clean-up --------------------------------------------------------------------------------

constexpr qint64 DefaultCleanupSpace = 104857600; // 100 MiB

struct TCleanupSettings
{
    QString Directory;
    bool FtpBackup = false;
    TFtpParams FtpParams;
    int Subject = 0;       // 0 files, 1 root directories, 2 only security backups
    int AgeMode = 2;       // 0 all, 1..4 older than N days/weeks/months/years, 5 before, 6 since
    int TimeCount = 4;
    TDateTime Date = 0;
    bool DateError = false;
    bool Damaged = false; // the task file was cut short: no run takes it
    int TypesMode = 0;     // 0 all, 1 only these, 2 all except
    QString TypeList;
    bool Compressed = true;  // examine compressed single files
    bool ConsiderEnc = true; // "IgnoreEnc": consider "enc" files
    TToolFilter Filter;
    int SyncMode = 0;      // 0 off, 1 with the source directory, 2 with SyncDir
    QString SyncDir;
    QString DriveId;
    bool FreeSpace = false;
    qint64 SpaceSize = DefaultCleanupSpace;
    bool SpaceValid = true; // false when the stored space value is no size
    bool UseRecycler = false;
    bool RetainEmptyDirs = false;
    bool RetainEmptyRoot = false;
    TSecSettings BakSec, SyncSec;
    int SecOptions = 4102; // count | unit << 12 | on << 16
    int LogMode = 0;
    QString LogName;
    TMailMode MailMode = TMailMode::Off;
    TMailData MailData;
    TToolAccount Account;
};

void InitCleanupSettings(TCleanupSettings &S);
bool LoadCleanupTask(const QString &PasswordKey, const QString &FileName, TCleanupSettings &S);
bool SaveCleanupTask(const QString &PasswordKey, const QString &FileName, const TCleanupSettings &S, QString *Error = nullptr, bool OverDamaged = false);
void ReadCleanupConfig(const QString &PasswordKey, const TMemIniFile &Ini, TCleanupSettings &S, QStringList &DirHistory,
                       QStringList &SyncHistory);
void WriteCleanupConfig(const QString &PasswordKey, TMemIniFile &Ini, const TCleanupSettings &S, const QStringList &DirHistory,
                        const QStringList &SyncHistory);
void PrefillCleanupFromBackupTask(const TProgramContext &Program, const QString &BackupTaskFile, TCleanupSettings &S);

// The security-copy age option: count (1..999), unit (0 weeks, 1 months, 2 years), on.
struct TSecAgeOption
{
    int Count = 6;
    int Unit = 1;
    bool On = false;
};
int EncodeSecOptions(const TSecAgeOption &Option);
TSecAgeOption DecodeSecOptions(int Value);

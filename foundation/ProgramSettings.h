// The program's settings and the vocabulary its parts share: enumerations of run results,
// interaction modes, end actions, start kinds and file systems; the settings records with the one
// program-settings record TOrvSettings and its defaults; the security-copy naming record; the
// alternating schedule; the fixed system facts; placeholder tables and the date and time formats
// that follow the user's locale.
// Enumerations are stored as ordinals: their order never changes.
#pragma once

#include "EnumSet.h"
#include "FontStyles.h"
#include "FormatSettings.h"
#include "Ordinals.h"

#include <QMargins>
#include <QString>
#include <QStringList>

// ---- Enumerations ------------------------------------------------------------------------------

enum class TSecDirMode : quint8 { None = 0, SubDir = 1, SepDir = 2, RootDir = 3, RootDate = 4, RootDrive = 5 };
enum class TSecSelection : quint8 { Dirs = 0, Files = 1 };
enum class TAction : quint8 { Restore = 0, Verify = 1, Cleanup = 2 };
enum class TDownMode : quint8 { None = 0, PowerOff = 1, Shutdown = 2, LogOff = 3, Restart = 4, IdleOff = 5, Hybrid = 6 };
enum class TSuspendMode : quint8 { None = 0, Standby = 1, Hibernate = 2 };
enum class TInteraction : quint8 { Prompt = 0, Delay = 1, Quiet = 2, ErrorPrompt = 3, QuietError = 4, None = 5 };
enum class TStatusStyle : quint8 { Default = 0, Normal = 1, OnTop = 2, Behind = 3 };
enum class TIncludeMode : quint8 { Include = 0, Exclude = 1 };
enum class TACaptionType : quint8 { New = 0, NewTask = 1, BuTask = 2 };
enum class TEditStatus : quint8 { New = 0, Changed = 1, Saved = 2 };
enum class TSizeMode : quint8 { All = 0, Smaller = 1, Larger = 2, Between = 3 };
enum class TAutoStart : quint8 { None = 0, Logon = 1, Daily = 2, DailyAt = 3, Logoff = 4, Weekly = 5, WeekDay = 6, ByRequest = 7 };
enum class TBuStatus : quint8 { OK = 0, Canceled = 1, CancelAll = 2, Full = 3, Broken = 4 };
enum class TBuResult : quint8 { OK = 0, Shutdown = 1, LogOff = 2, Standby = 3, Hibernate = 4, Error = 5, Wait = 6, Repeat = 7 };
enum class TCharRepl : quint8 { None = 0, Simple = 1 };
enum class TIniLoc : quint8 { Normal = 0, Registry = 1, Command = 2 };
enum class TFileSystem : quint8 { NotAvailable = 0, Ntfs = 1, ExtFat = 2, Ltfs = 3, Remote = 4, ReFS = 5, BTRFS = 6, Cryptomat = 7, Ext4 = 8, Fat = 9 };
enum class TSchedMode : quint8 { Normal = 0, Diff = 1, Incr = 2, Diff2 = 3, Incr2 = 4 };
enum class TWindowAction : quint8 { DefPos = 0, ChangeSize = 1, ToolTips = 2 };

using TSecSelections = TEnumSet<TSecSelection>;
using TWindowActions = TEnumSet<TWindowAction>;

// ---- Records -----------------------------------------------------------------------------------

// The alternating full/differential/incremental cycle of an automatic backup.
struct TSchedule
{
    int StepMode = 0; // 0 none, 1 daily change, 2 daily with weekly change, 3 weekly change
    int LastCycleStep = 0;  // position in the cycle of the last run
    int CycleStep = 0;   // current step within the cycle
    int CycleWeek = 0;  // current week within the cycle
    int CycleLength = 0;   // length of the cycle (days, or weeks for the weekly kinds)
    int FullBackupDay = 0;  // weekday of the full backup (0 = Monday), daily kind only
    TSchedMode SchedMode = TSchedMode::Normal;
};

// Naming and retention of security copies.
struct TSecSettings
{
    TSecDirMode DirMode = TSecDirMode::None;
    QString DirPrefix;
    QString DirSuffix;
    QString FileSuffix;  // may hold "%fdate%", "%bdate%", "%btime%"; "#" is the copy number
    int MaxHist = 0;     // numbered history copies kept (1..99)
    int MinHist = 0;     // copies kept even beyond the age limit (1..99)
    int AgeInWeeks = 0;  // 0 keeps all
    TSecSelections Selection;
    QChar BDateSeparator; // derived from FileSuffix, never stored; 0 when none

    // Sets BDateSeparator: the character right after "%bdate%" in FileSuffix when at least one
    // more character follows it, else 0.
    void GetBDateSeparator();
};

// Stored placement of a main window.
struct TFormPos
{
    int xprim = 0;
    int xmult = 0;
    int yprim = 0;
    int ymult = 0;
    int w = 0;
    int h = 0;
    int wdiff = 0;
    int dpi = 0;
};

// A date limit (deleting old log files).
struct TDateSelection
{
    int Mode = 0;  // 0 fixed date; 1 days, 2 weeks, 3 months, 4 years before now
    int Count = 0;
    int Auto = 0;  // 1 on demand, 2 automatically at program start
    TDateTime Date = 0;
};

// HTTP proxy of the update check.
struct TProxyParams
{
    bool UseProxy = false;
    QString Server;
    QString Username;
    QString Password; // plain text in memory only
    int Port = 0;
};

struct TOrvCopySettings
{
    QString NoCompress;
    int CompMode = 0;
    int BufferSize = 0;
    int FTPBufferSize = 0;
};

struct TOrvSecCopySettings
{
    QString BakPrefix;
    QString SyncPrefix;
    QString BakSuffix;
    QString SyncSuffix;
};

struct TOrvViewSettings
{
    TWindowActions WindowActions;
    bool SizeProgress = false;
    bool InstantShowTask = false;
    bool StatusOnTop = false;
    bool PlaySound = false;
    bool ShowNotifications = false;
    bool ShowToolTips = false;
    bool DarkMode = false;
    int AutoWaitTime = 0;
    int ComBgCol = 0; // colour as 0x00BBGGRR
    int ComFgCol = 0;
    QString CustomCols;
};

struct TOrvStartSettings
{
    bool NoSplashScreen = false;
    bool FailNotification = false;
    bool ScanOnStart = false;
    bool UpdateChg = false;
    bool CheckUpdates = false;
    TProxyParams ProxySettings;
    int StartupDelay = 0;
};

struct TOrvShutdownSettings
{
    TDownMode DownMode = TDownMode::None;
    bool LockComputer = false;
    int ShutdownDelay = 0;
};

enum class TPrinterOrientation : quint8 { Portrait = 0, Landscape = 1 };

// Print settings of the text viewer.
struct TPrinterSettings
{
    QString PrtName;
    QMargins Margins; // in 0.1 mm
    int Feed = 0;
    QString FontName;
    int FontSize = 0;
    TFontStyles FontStyle;
    TPrinterOrientation Orientation = TPrinterOrientation::Portrait;
};

struct TOrvLogSettings
{
    int LogMode = 0; // bit mask, see the log mode bits
    int LogSize = 0; // kB
    bool DecimalSizes = false;
    QString MailLogPrefix;
    TDateSelection LogDelSettings;
};

struct TOrvOtherSettings
{
    QString DefaultTask;
    QString DefDriveId;
    int MinPwdLength = 0;
    int MaxWaitTime = 0;
    bool ContextMenu = false;
    bool UseWizard = false;
    bool VssLog = false;
    bool SMTPLog = false;
};

struct TOrvDirectories
{
    QString TaskDir;
    QString LogDir;
    QString TempDir;
    TIniLoc IniLoc = TIniLoc::Normal;
    bool UseTaskDir = false;
    bool UseLogDir = false;
    bool UseTempDir = false;
};

// The program settings.
struct TOrvSettings
{
    TOrvCopySettings CopySettings;
    TOrvSecCopySettings SecCopySettings;
    TOrvViewSettings ViewSettings;
    TOrvStartSettings StartSettings;
    TOrvShutdownSettings ShutdownSettings;
    TPrinterSettings PrinterSettings;
    TOrvLogSettings LogSettings;
    TOrvOtherSettings OtherSettings;
    TOrvDirectories Directories;
};

// Log mode bits.
enum : int {
    lmLevelMask = 0x03,     // 0 off, 1 short, 2 long, 3 verbose
    lmDetails = 0x04,       // warnings and details (long) / skipped files (short)
    lmVerifyLog = 0x08,
    lmRestoreLog = 0x10,
    lmCleanupLog = 0x20,
    lmPrint = 0x40,
    lmErrorSummary = 0x80,
    lmDeletePrevious = 0x100,
    lmTaskLog = 0x200,
};

// The default list of extensions stored without compression.
extern const QString DefaultNoCompress;

// Fills the settings with the program's defaults, field by field. LogDelSettings and the
// printer's Feed stay zero; TaskDir and DefDriveId are given by the caller (the main window's
// default task folder and the drive-folder name pattern).
void SetDefaultSettings(TOrvSettings &settings, const QString &defTaskDir, const QString &defDriveId);

// ---- System facts ------------------------------------------------------------------------------

// The program runs as on 64-bit Windows 10.
inline constexpr bool IsX64Windows = true;
inline constexpr bool IsNative64Process = sizeof(void *) == 8;
inline constexpr bool IsWin2000Up = true;
inline constexpr bool IsVistaUp = true;
inline constexpr bool IsWin8Up = true;
inline constexpr bool IsWin10Up = true;

// "2020-<current year> " for the copyright notice.
QString CopyrightYears();

// ---- Tables ------------------------------------------------------------------------------------

// Tags of StartSource 0..5 for the progress window's title (empty: no tag).
QString StartSourceTag(int startSource);
extern const QStringList StartSourceTags;
extern const QStringList ProgramPlaceholderNames;
extern const QStringList LogNamePlaceholderNames;

// Display formats in the classic date syntax, picker formats in the picker syntax ("MM" month,
// "mm" minutes, "HH" 24-hour, "tt" AM/PM), all following the clock and short-date order of the
// format settings. Displayed date and time are written as DispDateFormat + " " +
// DispShortTimeFormat.
QString DispDateFormat(const TFormatSettings &fs = FormatSettings());
QString DispShortTimeFormat(const TFormatSettings &fs = FormatSettings());
QString PickerDateFormat(const TFormatSettings &fs = FormatSettings());
QString PickerTimeFormat(const TFormatSettings &fs = FormatSettings());

// ISO day 1 (Monday) .. 7 (Sunday) to the locale's day-name index 1 (Sunday) .. 7.
constexpr int IsoDayToLocaleDay[8] = {0, 2, 3, 4, 5, 6, 7, 1};
// Day names in the program's language for ISO days 1..7; empty for anything else.
QString GetLongDayName(int isoDay);
QString GetShortDayName(int isoDay);

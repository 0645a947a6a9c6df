/*
 * Fills a settings object with the program's defaults and supplies small fixed tables and texts,
 * from start-source tags and placeholder names to date formats and day names. SetDefaultSettings
 * writes only to the object it is given; the task folder and drive id come from the caller. The
 * format functions pick a pattern from TFormatSettings, and picker and display dates share one
 * choice. No state is kept between calls.
 */
#include "ProgramSettings.h"

#include "GetText.h"
#include "StringUtils.h"

#include <QDate>

const QString DefaultNoCompress = QStringLiteral(
    "7z,ace,arc,arj,bz2,cab,docx,epub,gif,gz,gze,jpeg,jpg,lha,lzh,mp3,mp4,mpg,odg,odp,ods,odt,otp,ots,ott,"
    "pdf,png,pptx,rar,webm,webp,xlsm,xlsx,xpi,zip,zipx");

// Takes the character right after "%bdate%" in FileSuffix. For "_%bdate%-x" p is 2 and the size 10
// is above 9, so index 8, the "-", is stored. For "_%bdate%-" the size is only 9 and the null
// character is stored, as when the placeholder is missing.
void TSecSettings::GetBDateSeparator()
{
    const int p = TextPos(QStringLiteral("%bdate%"), FileSuffix);
    // p is 1-based; the separator at p + 7 counts when one more character follows it
    if (p > 0 && FileSuffix.size() > p + 7)
        BDateSeparator = FileSuffix[p + 6];
    else
        BDateSeparator = QChar(0);
}

// Assigns field by field over whatever s held. A field not listed here keeps its value, so a new
// setting needs a line of its own.
void SetDefaultSettings(TOrvSettings &s, const QString &defTaskDir, const QString &defDriveId)
{
    s.CopySettings.NoCompress = DefaultNoCompress;
    s.CopySettings.CompMode = 1;
    // 4 * 1024 * 1024; the FTP value below is 256 * 1024.
    s.CopySettings.BufferSize = 4194304;
    s.CopySettings.FTPBufferSize = 262144;

    s.SecCopySettings.BakPrefix = QStringLiteral("~");
    s.SecCopySettings.SyncPrefix = QStringLiteral("_");
    s.SecCopySettings.BakSuffix = QStringLiteral("bak");
    s.SecCopySettings.SyncSuffix = QStringLiteral("sync");

    s.ViewSettings.WindowActions = TWindowActions();
    s.ViewSettings.SizeProgress = false;
    s.ViewSettings.InstantShowTask = false;
    s.ViewSettings.StatusOnTop = false;
    s.ViewSettings.PlaySound = true;
    s.ViewSettings.ShowNotifications = true;
    s.ViewSettings.ShowToolTips = true;
    s.ViewSettings.DarkMode = false;
    s.ViewSettings.AutoWaitTime = 5;
    s.ViewSettings.ComBgCol = 0xA0FFFF;
    s.ViewSettings.ComFgCol = 0x0000FF;
    s.ViewSettings.CustomCols.clear();

    s.StartSettings.NoSplashScreen = false;
    s.StartSettings.FailNotification = true;
    s.StartSettings.ScanOnStart = true;
    s.StartSettings.UpdateChg = false;
    s.StartSettings.CheckUpdates = true;
    // Replaces the whole proxy record, so the port must be set after this line or it would be
    // lost.
    s.StartSettings.ProxySettings = TProxyParams();
    s.StartSettings.ProxySettings.Port = 80;
    s.StartSettings.StartupDelay = 10;

    s.ShutdownSettings.DownMode = TDownMode::Shutdown;
    s.ShutdownSettings.LockComputer = false;
    s.ShutdownSettings.ShutdownDelay = 0;

    s.PrinterSettings.PrtName.clear();
    // QMargins takes left, top, right, bottom.
    s.PrinterSettings.Margins = QMargins(200, 150, 100, 150);
    s.PrinterSettings.FontName = QStringLiteral("Courier New");
    s.PrinterSettings.FontSize = 10;
    s.PrinterSettings.FontStyle = TFontStyles();
    s.PrinterSettings.Orientation = TPrinterOrientation::Portrait;

    s.LogSettings.LogMode = 57;
    s.LogSettings.LogSize = 1000;
    s.LogSettings.DecimalSizes = false;
    s.LogSettings.MailLogPrefix = QStringLiteral("ORV");

    s.OtherSettings.DefaultTask.clear();
    s.OtherSettings.DefDriveId = defDriveId;
    s.OtherSettings.MinPwdLength = 8;
    s.OtherSettings.MaxWaitTime = 2;
    s.OtherSettings.ContextMenu = false;
    s.OtherSettings.UseWizard = true;
    s.OtherSettings.VssLog = false;
    s.OtherSettings.SMTPLog = false;

    s.Directories.TaskDir = defTaskDir;
    s.Directories.LogDir.clear();
    s.Directories.TempDir.clear();
    s.Directories.IniLoc = TIniLoc::Normal;
    s.Directories.UseTaskDir = true;
    s.Directories.UseLogDir = true;
    s.Directories.UseTempDir = true;
}

// ---- System facts ------------------------------------------------------------------------------

namespace {

// The first year of the copyright notice.
constexpr int kFirstYear = 2020;

} // namespace

// Reads the clock on each call. The text ends in a blank, so more can follow directly; within the
// first year it is "2020-2020 ".
QString CopyrightYears() { return QStringLiteral("%1-%2 ").arg(kFirstYear).arg(QDate::currentDate().year()); }

// ---- Tables ------------------------------------------------------------------------------------

const QStringList StartSourceTags = {QString(), QStringLiteral("WS"), QStringLiteral("MS"), QStringLiteral("OS"),
                                     QStringLiteral("OA")};

// value() gives an empty string for an index outside the list, so no range check is needed here.
QString StartSourceTag(int startSource) { return StartSourceTags.value(startSource); }

const QStringList ProgramPlaceholderNames = {
    QStringLiteral("%taskname%"), QStringLiteral("%dest%"),     QStringLiteral("%zipname%"),
    QStringLiteral("%sysdir%"),   QStringLiteral("%taskdir%"),  QStringLiteral("%progpath%"),
    QStringLiteral("%username%"), QStringLiteral("%password%"), QStringLiteral("%logfile%"),
    QStringLiteral("%status%")};

const QStringList LogNamePlaceholderNames = {
    QStringLiteral("%date%"),     QStringLiteral("%time%"),         QStringLiteral("%yaw%"),
    QStringLiteral("%yam%"),      QStringLiteral("%year%"),         QStringLiteral("%username%"),
    QStringLiteral("%computername%"), QStringLiteral("%dest%"),     QStringLiteral("%drive%"),
    QStringLiteral("%volume%")};

// 5 March starts as 03/05 with order 0 and as 05.03 with order 1; any other order puts the year
// first.
QString PickerDateFormat(const TFormatSettings &fs)
{
    switch (fs.DateOrder) {
    case 0:
        return QStringLiteral("MM/dd/yyyy");
    case 1:
        return QStringLiteral("dd.MM.yyyy");
    default:
        return QStringLiteral("yyyy-MM-dd");
    }
}

QString PickerTimeFormat(const TFormatSettings &fs)
{
    return fs.TimeFlag == 0 ? QStringLiteral("hh:mm tt") : QStringLiteral("HH:mm");
}

QString DispDateFormat(const TFormatSettings &fs) { return PickerDateFormat(fs); }

// Minutes are "nn" here but "mm" in PickerTimeFormat, so the two patterns cannot be exchanged.
QString DispShortTimeFormat(const TFormatSettings &fs)
{
    return fs.TimeFlag == 0 ? QStringLiteral("hh:nn am/pm") : QStringLiteral("hh:nn");
}

// Day names come from the program's catalogue, not from the system's locale: a schedule text
// reads in the language the program speaks, whatever the desktop is set to.
QString GetLongDayName(int isoDay)
{
    static const char *const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // Day 1 reads entry 0 and day 7 entry 6. The check keeps other values, such as the 0 that
    // QDate gives for an invalid date, from reading outside the array.
    if (isoDay < 1 || isoDay > 7)
        return QString();
    return gtx(names[isoDay - 1]);
}

QString GetShortDayName(int isoDay)
{
    // Separate catalogue texts, not cut from the long names, so each language can have its own
    // short forms.
    static const char *const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    if (isoDay < 1 || isoDay > 7)
        return QString();
    return gtx(names[isoDay - 1]);
}

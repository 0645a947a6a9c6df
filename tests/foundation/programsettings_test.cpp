// Shared settings types: defaults of the program settings, the "%bdate%" separator, the date and
// time formats that follow the locale, day names and tables.
#include "foundation/ProgramSettings.h"

#include <gtest/gtest.h>

// A value inserted before one of the tested ones would shift its number, and files already written
// would then be read as a different setting. New values must not change these numbers.
TEST(ProgramSettings, EnumerationOrdinalsAreStable)
{
    // stored as ordinals in settings and task files
    EXPECT_EQ(int(TSecDirMode::RootDrive), 5);
    EXPECT_EQ(int(TDownMode::Hybrid), 6);
    EXPECT_EQ(int(TInteraction::None), 5);
    EXPECT_EQ(int(TAutoStart::ByRequest), 7);
    EXPECT_EQ(int(TBuResult::Repeat), 7);
    EXPECT_EQ(int(TFileSystem::Fat), 9);
    EXPECT_EQ(int(TSchedMode::Incr2), 4);
    EXPECT_EQ(int(TIniLoc::Command), 2);
    // A set is stored as one bit for each ordinal: Dirs is bit 0 and Files bit 1, so both together
    // give 1 + 2 = 3. ToolTips has ordinal 2 and gives 4. Reading 2 back must yield Files alone.
    EXPECT_EQ(TSecSelections({TSecSelection::Dirs, TSecSelection::Files}).toInt(), 3u);
    EXPECT_EQ(TWindowActions({TWindowAction::ToolTips}).toInt(), 4u);
    EXPECT_TRUE(TSecSelections::fromInt(2).contains(TSecSelection::Files));
    EXPECT_FALSE(TSecSelections::fromInt(2).contains(TSecSelection::Dirs));
}

TEST(ProgramSettings, DefaultSettingsFieldByField)
{
    TOrvSettings s;
    s.LogSettings.LogDelSettings.Count = 99; // left alone by the defaults
    s.PrinterSettings.Feed = 7;
    // The second argument becomes the task folder and the third the default drive id. The two
    // values set before the call must survive it, so a caller can't rely on this function to reset
    // a used structure completely.
    SetDefaultSettings(s, "C:\\Users\\me\\Documents\\Orvane\\", "Drv?");

    EXPECT_EQ(s.CopySettings.NoCompress,
              QString("7z,ace,arc,arj,bz2,cab,docx,epub,gif,gz,gze,jpeg,jpg,lha,lzh,mp3,mp4,mpg,odg,odp,ods,odt,otp,ots,"
                      "ott,pdf,png,pptx,rar,webm,webp,xlsm,xlsx,xpi,zip,zipx"));
    EXPECT_EQ(s.CopySettings.CompMode, 1);
    // 4 MiB for copying and, on the next line, 256 KiB for FTP.
    EXPECT_EQ(s.CopySettings.BufferSize, 4194304);
    EXPECT_EQ(s.CopySettings.FTPBufferSize, 262144);

    EXPECT_EQ(s.SecCopySettings.BakPrefix, QString("~"));
    EXPECT_EQ(s.SecCopySettings.SyncPrefix, QString("_"));
    EXPECT_EQ(s.SecCopySettings.BakSuffix, QString("bak"));
    EXPECT_EQ(s.SecCopySettings.SyncSuffix, QString("sync"));

    const TOrvViewSettings &v = s.ViewSettings;
    EXPECT_TRUE(v.WindowActions.isEmpty());
    EXPECT_FALSE(v.SizeProgress);
    EXPECT_FALSE(v.InstantShowTask);
    EXPECT_FALSE(v.StatusOnTop);
    EXPECT_TRUE(v.PlaySound);
    EXPECT_TRUE(v.ShowNotifications);
    EXPECT_TRUE(v.ShowToolTips);
    EXPECT_FALSE(v.DarkMode);
    EXPECT_EQ(v.AutoWaitTime, 5);
    EXPECT_EQ(v.ComBgCol, 0xA0FFFF);
    EXPECT_EQ(v.ComFgCol, 0x0000FF);
    EXPECT_TRUE(v.CustomCols.isEmpty());

    const TOrvStartSettings &st = s.StartSettings;
    EXPECT_FALSE(st.NoSplashScreen);
    EXPECT_TRUE(st.FailNotification);
    EXPECT_TRUE(st.ScanOnStart);
    EXPECT_FALSE(st.UpdateChg);
    EXPECT_TRUE(st.CheckUpdates);
    EXPECT_FALSE(st.ProxySettings.UseProxy);
    EXPECT_TRUE(st.ProxySettings.Server.isEmpty() && st.ProxySettings.Username.isEmpty() &&
                st.ProxySettings.Password.isEmpty());
    EXPECT_EQ(st.ProxySettings.Port, 80);
    EXPECT_EQ(st.StartupDelay, 10);

    EXPECT_EQ(s.ShutdownSettings.DownMode, TDownMode::Shutdown);
    EXPECT_FALSE(s.ShutdownSettings.LockComputer);
    EXPECT_EQ(s.ShutdownSettings.ShutdownDelay, 0);

    const TPrinterSettings &p = s.PrinterSettings;
    EXPECT_TRUE(p.PrtName.isEmpty());
    // QMargins takes left, top, right and bottom, so the left margin is 200 and the right one 100.
    EXPECT_EQ(p.Margins, QMargins(200, 150, 100, 150));
    EXPECT_EQ(p.Feed, 7);
    EXPECT_EQ(p.FontName, QString("Courier New"));
    EXPECT_EQ(p.FontSize, 10);
    EXPECT_TRUE(p.FontStyle.isEmpty());
    EXPECT_EQ(p.Orientation, TPrinterOrientation::Portrait);

    // 57 is 32 + 16 + 8 + 1. The plain number pins what is stored, and the next line ties it to
    // the flags, so changing the value of a flag is noticed as well.
    EXPECT_EQ(s.LogSettings.LogMode, 57);
    EXPECT_EQ(s.LogSettings.LogMode, 1 | lmVerifyLog | lmRestoreLog | lmCleanupLog);
    EXPECT_EQ(s.LogSettings.LogSize, 1000);
    EXPECT_FALSE(s.LogSettings.DecimalSizes);
    EXPECT_EQ(s.LogSettings.MailLogPrefix, QString("ORV"));
    EXPECT_EQ(s.LogSettings.LogDelSettings.Count, 99);

    const TOrvOtherSettings &o = s.OtherSettings;
    EXPECT_TRUE(o.DefaultTask.isEmpty());
    EXPECT_EQ(o.DefDriveId, QString("Drv?"));
    EXPECT_EQ(o.MinPwdLength, 8);
    EXPECT_EQ(o.MaxWaitTime, 2);
    EXPECT_FALSE(o.ContextMenu);
    EXPECT_TRUE(o.UseWizard);
    EXPECT_FALSE(o.VssLog);
    EXPECT_FALSE(o.SMTPLog);

    const TOrvDirectories &d = s.Directories;
    // The folder is taken over with its trailing backslash.
    EXPECT_EQ(d.TaskDir, QString("C:\\Users\\me\\Documents\\Orvane\\"));
    EXPECT_TRUE(d.LogDir.isEmpty());
    EXPECT_TRUE(d.TempDir.isEmpty());
    EXPECT_EQ(d.IniLoc, TIniLoc::Normal);
    // The switches are on although the log and temp folders are empty.
    EXPECT_TRUE(d.UseTaskDir && d.UseLogDir && d.UseTempDir);
}

TEST(ProgramSettings, BDateSeparator)
{
    struct Case {
        const char *suffix;
        // 0 stands for no separator. It is the character right after %bdate%, in any case of
        // letters, but only if more text follows it: "%bdate%_" gives none, while "x%bdate%.y"
        // gives the dot even without %btime%.
        char16_t sep;
    } cases[] = {
        {"%BDATE%-%btime%", u'-'}, {"%bdate%_%btime%", u'_'}, {"%bdate%", 0},
        {"%bdate%_", 0},           {"bak", 0},                {"x%bdate%.y", u'.'},
    };
    for (const Case &c : cases) {
        TSecSettings s;
        s.FileSuffix = c.suffix;
        // Set to a character that no row expects, so a call that leaves the field untouched fails
        // also in the rows without a separator.
        s.BDateSeparator = u'?';
        s.GetBDateSeparator();
        EXPECT_EQ(s.BDateSeparator, QChar(c.sep)) << c.suffix;
    }
}

TEST(ProgramSettings, DateTimeFormatsFollowTheLocale)
{
    struct Case {
        // Orders 0, 1 and 2 put month, day or year first. An unknown order such as 7 is treated
        // like 2.
        int dateOrder, timeFlag;
        const char *pickerDate, *pickerTime, *dispTime;
    } cases[] = {
        {0, 0, "MM/dd/yyyy", "hh:mm tt", "hh:nn am/pm"},
        {1, 1, "dd.MM.yyyy", "HH:mm", "hh:nn"},
        {2, 1, "yyyy-MM-dd", "HH:mm", "hh:nn"},
        {7, 1, "yyyy-MM-dd", "HH:mm", "hh:nn"},
    };
    for (const Case &c : cases) {
        TFormatSettings fs = TFormatSettings::Fixed();
        fs.DateOrder = c.dateOrder;
        fs.TimeFlag = c.timeFlag;
        EXPECT_EQ(PickerDateFormat(fs), QString(c.pickerDate));
        // The display date uses the same pattern as the picker, but the time patterns differ: the
        // picker writes minutes as "mm" and the half of the day as "tt", the formatter wants "nn"
        // and "am/pm".
        EXPECT_EQ(DispDateFormat(fs), QString(c.pickerDate));
        EXPECT_EQ(PickerTimeFormat(fs), QString(c.pickerTime));
        EXPECT_EQ(DispShortTimeFormat(fs), QString(c.dispTime));
    }
    // the display format is usable by the date formatter
    TFormatSettings de = TFormatSettings::Fixed();
    de.DateOrder = 1;
    TDateTime v = 0;
    // The test stops here if the date can't be encoded, as the text below would mean nothing.
    // March and minute 7 differ, so mixing up "MM" and "nn" would show in "05.03.2024 09:07".
    ASSERT_TRUE(TryEncodeDateTimeParts(2024, 3, 5, 9, 7, 0, 0, v));
    EXPECT_EQ(FormatDateTime(DispDateFormat(de) + " " + DispShortTimeFormat(de), v, de), QString("05.03.2024 09:07"));
}

TEST(ProgramSettings, DayNamesAndTables)
{
    // Fixed settings make the English names independent of the machine's locale.
    TFormatSettingsScope scope(TFormatSettings::Fixed());
    // Days run from 1 for Monday to 7 for Sunday. The numbers just outside, 0 and 8, give an empty
    // text and no error.
    EXPECT_EQ(GetShortDayName(0), QString());
    EXPECT_EQ(GetShortDayName(1), QString("Mon"));
    EXPECT_EQ(GetLongDayName(7), QString("Sunday"));
    EXPECT_EQ(GetLongDayName(8), QString());
    // A start source without a tag gives an empty text; 0 and 5 are such values, 1 is not.
    EXPECT_TRUE(StartSourceTag(5).isEmpty());
    EXPECT_TRUE(StartSourceTag(0).isEmpty());
    EXPECT_EQ(StartSourceTag(1), QString("WS"));
    EXPECT_EQ(ProgramPlaceholderNames.size(), 10);
    EXPECT_EQ(LogNamePlaceholderNames.size(), 10);
    // Adding or moving a name breaks the counts above or this line, which is a reminder that the
    // order matters as well as the number.
    EXPECT_EQ(LogNamePlaceholderNames.last(), QString("%volume%"));
    EXPECT_TRUE(CopyrightYears().endsWith(' '));
}

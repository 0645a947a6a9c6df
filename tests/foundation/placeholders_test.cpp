/*
 * Checks how placeholders such as %date%, %v#3% and %profile% turn into text in destination names
 * and folder paths, and how environment variables are filled in. Most tests build a set of source
 * functions for clock, names, folders and variables, install it through a scope object, and then
 * call the replacing functions, which read whatever set is installed. The scope therefore has to
 * exist before the call and live until after it. Later tests use the system sources instead, first
 * with replaced format settings or a temporary drive table and HOME folder, then as they are.
 */
#include "foundation/FormatSettings.h"
#include "foundation/Placeholders.h"
#include "support/TempDrives.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

namespace {

// Sources with a fixed clock, English names, and fixed user, machine, folders and environment.
TPlaceholderSources fixedSources(const QDateTime &now)
{
    TPlaceholderSources s;
    // The time is captured by value, so every call in a test sees the same moment and the results
    // don't depend on when the test runs.
    s.Now = [now] { return now; };
    // Some names end in a dot on purpose: the table expects "Thu" and "Sept", so the expansion has
    // to strip it before the name goes into a folder or file name.
    static const QStringList shortDays = {"Mon.", "Tue.", "Wed.", "Thu.", "Fri.", "Sat.", "Sun."};
    static const QStringList longDays = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    static const QStringList months = {"January", "February", "March", "April", "May", "June", "July",
                                       "August", "Sept.", "October", "November", "December"};
    // Days count from 1 for Monday to 7 for Sunday and months from 1, hence the minus one. A
    // number outside the list gives an empty string, because QStringList::value doesn't fail on a
    // bad index.
    s.ShortDayName = [](int d) { return shortDays.value(d - 1); };
    s.LongDayName = [](int d) { return longDays.value(d - 1); };
    s.LongMonthName = [](int m) { return months.value(m - 1); };
    s.UserName = [] { return QStringLiteral("anna"); };
    s.ComputerName = [] { return QStringLiteral("PC7"); };
    s.Folder = [](TPlaceholderFolder f) -> QString {
        switch (f) {
        case TPlaceholderFolder::Documents: return "C:\\Users\\anna\\Documents";
        case TPlaceholderFolder::AppData: return "C:\\Users\\anna\\AppData\\Roaming";
        case TPlaceholderFolder::LocalAppData: return "C:\\Users\\anna\\AppData\\Local";
        case TPlaceholderFolder::Profile: return "C:\\Users\\anna";
        case TPlaceholderFolder::Desktop: return "C:\\Users\\anna\\Desktop";
        case TPlaceholderFolder::Favorites: return "C:\\Users\\anna\\Favorites";
        case TPlaceholderFolder::ProgramPath: return "C:\\Program Files\\Orvane";
        case TPlaceholderFolder::AllUsersProfile: return "C:\\ProgramData";
        case TPlaceholderFolder::Public: return "C:\\Users\\Public";
        }
        return {};
    };
    // Every kind has its own path, so a placeholder that asks for the wrong kind shows up in the
    // compared text. An unexpected kind gives "?", which no expected result contains.
    s.ProgramFilesFolder = [](int kind) -> QString {
        switch (kind) {
        case 0: return "C:\\Program Files (x86)";
        case 2: return "C:\\PF86";
        case 3: return "C:\\CPF86";
        case 4: return "C:\\PF64";
        case 5: return "C:\\CPF64";
        }
        return "?";
    };
    // The keys are in upper case and the name is raised to match, so "temp" and "TEMP" find the
    // same value. An unknown name gives an empty string, and the tests below expect its token to
    // stay in the text.
    s.EnvVar = [](const QString &name) -> QString {
        static const QHash<QString, QString> env = {{"TEMP", "C:\\Temp"}, {"DRIVE", "E:"}};
        return env.value(name.toUpper());
    };
    return s;
}

// The default time has a single digit in each part, so %time% must come out as "090507" with
// leading zeros.
QDateTime at(int y, int m, int d, int hh = 9, int mm = 5, int ss = 7)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

// One row of the table: the moment of the clock, the text to expand, the counter for %v#n% and the
// result. A counter of 0 means there is no number to fill in, so "%v#3%" then stays as it is.
struct DateCase
{
    QDateTime now;
    const char *text;
    int counter;
    const char *expected;
};

class DatePlaceholderTable : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(DatePlaceholderTable, Expands)
{
    const DateCase &c = GetParam();
    // The sources are installed anew for each row, since each row brings its own date.
    TPlaceholderSourcesScope scope(fixedSources(c.now));
    EXPECT_EQ(ReplaceDatePlaceholders(QString::fromUtf8(c.text), c.counter), QString::fromUtf8(c.expected))
        << c.text << " at " << c.now.toString(Qt::ISODate).toStdString();
}

// 2025-09-04 is a Thursday, day 247, ISO week 36.
const DateCase kDateCases[] = {
    {at(2025, 9, 4), "%date%", 0, "2025-09-04"},
    {at(2025, 9, 4), "%DATE%_%Date%", 0, "2025-09-04_2025-09-04"},
    {at(2025, 9, 4), "%yaw%", 0, "2025-36"},
    {at(2025, 9, 4), "%dow%/%ldow%/%dnw%", 0, "Thu/Thursday/4"},
    {at(2025, 9, 4), "%day%|%week%|%dom%|%month%|%year%", 0, "247|36|04|09|2025"},
    {at(2025, 9, 4), "%lmonth%", 0, "Sept"},
    {at(2025, 9, 4), "%user%@%computer%", 0, "anna@PC7"},
    {at(2025, 9, 4), "%username%@%computername%", 0, "anna@PC7"},
    {at(2025, 9, 4), "%time%-%hour%-%minute%", 0, "090507-09-05"},
    {at(2025, 9, 4), "a%volume%b%mode%c", 0, "abc"},
    {at(2025, 9, 4), "%unknown%", 0, "%unknown%"},
    // Week of the month: the week belongs to the month that holds its Thursday.
    {at(2025, 9, 4), "%wom%", 0, "1"},
    {at(2025, 6, 1), "%wom%", 0, "5"},  // Sunday; its Thursday is May 29
    {at(2025, 9, 29), "%wom%", 0, "1"}, // Monday; its Thursday is October 2
    {at(2025, 9, 28), "%wom%", 0, "4"},
    // Sunday and Monday at the ends of the week.
    {at(2025, 9, 7), "%dnw%", 0, "7"},
    {at(2025, 9, 8), "%dnw%", 0, "1"},
    // Week numbers at the turn of the year.
    {at(2025, 1, 2), "%yaw% %week% %year%", 0, "2025-01 01 2025"},
    {at(2021, 1, 1), "%yaw% %week% %year%", 0, "2020-53 53 2021"},
    {at(2024, 12, 30), "%yaw% %week% %year%", 0, "2025-01 01 2024"},
    {at(2020, 12, 31), "%yaw% %week%", 0, "2020-53 53"},
    {at(2027, 1, 3), "%yaw%", 0, "2026-53"},
    {at(2024, 12, 31), "%day%", 0, "366"},
    // Numbered cycles.
    {at(2025, 9, 4), "%v#3%", 5, "2"},
    {at(2025, 9, 4), "%v#12%", 5, "05"},
    {at(2025, 9, 4), "%v#120%", 5, "005"},
    {at(2025, 9, 4), "%V#3%-%v#3%", 5, "2-2"},
    {at(2025, 9, 4), "%v#3%", 0, "%v#3%"},
    {at(2025, 9, 4), "x%v#?%y", 0, "xy"},
    {at(2025, 9, 4), "x%v#?%y", 3, "xy"},
    {at(2025, 9, 4), "%d#7%", 1, "2"},   // (247 - 1) mod 7 + 1
    {at(2025, 9, 4), "%w#4%", 1, "4"},   // (36 - 1) mod 4 + 1
    {at(2025, 9, 4), "%m#10%", 1, "09"}, // (9 - 1) mod 10 + 1
    {at(2025, 9, 4), "%v#x%", 1, ""},
    {at(2025, 9, 4), "%v#0%", 1, ""},
    {at(2025, 9, 4), "%v#-3%", 1, ""},
    {at(2025, 9, 4), "%d#2%_%w#2%_%m#2%_%v#2%", 2, "1_2_1_2"},
};

// Two rules of the table, worked through. A cycle is (value - 1) mod n + 1, padded to the digits
// of n: counter 5 with n = 3 gives 4 mod 3 + 1 = 2, and with n = 120 it gives "005". The week of
// the month comes from the date of its Thursday: for 2025-09-28 that is the 25th, and (25 - 1) / 7
// + 1 = 4.
INSTANTIATE_TEST_SUITE_P(Cases, DatePlaceholderTable, ::testing::ValuesIn(kDateCases));

TEST(Placeholders, PathPlaceholders)
{
    TPlaceholderSourcesScope scope(fixedSources(at(2025, 9, 4)));
    // In paths %username% and %computername% are filled in, but the short forms %user% and
    // %computer% vanish, so "D:\\B%user%%computer%\\x" becomes "D:\\B\\x". Date placeholders are
    // not touched here and stay for ReplaceDatePlaceholders.
    const struct
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"", ""},
        {"%orvapath%\\x", "C:\\Users\\anna\\Documents\\x"},
        {"%APPPATH%|%appdata%", "C:\\Users\\anna\\AppData\\Roaming|C:\\Users\\anna\\AppData\\Roaming"},
        {"%profile%|%userprofile%", "C:\\Users\\anna|C:\\Users\\anna"},
        {"%desktop%|%favorites%", "C:\\Users\\anna\\Desktop|C:\\Users\\anna\\Favorites"},
        {"%progfiles%|%progpath%", "C:\\Program Files (x86)|C:\\Program Files\\Orvane"},
        {"D:\\%username%\\%computername%", "D:\\anna\\PC7"},
        {"D:\\B%user%%computer%\\x", "D:\\B\\x"},
        {"%localappdata%", "C:\\Users\\anna\\AppData\\Local"},
        {"%allusersprofile%|%programdata%|%public%", "C:\\ProgramData|C:\\ProgramData|C:\\Users\\Public"},
        {"%programfiles%|%commonprogramfiles%", "C:\\PF64|C:\\CPF64"},
        {"%programfiles(x86)%|%commonprogramfiles(x86)%", "C:\\PF86|C:\\CPF86"},
        {"%date%", "%date%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplacePathPlaceholders(c.text), QString(c.expected)) << c.text;
}

TEST(Placeholders, UserInDestinationNameButNotInFolderPath)
{
    TPlaceholderSourcesScope scope(fixedSources(at(2025, 9, 4)));
    // The same text goes through both functions to pin the difference: the path version drops
    // %user%, the date version puts in the name.
    EXPECT_EQ(ReplacePathPlaceholders("E:\\%user%x"), "E:\\x");
    EXPECT_EQ(ReplaceDatePlaceholders("E:\\%user%x", 0), "E:\\annax");
}

TEST(Placeholders, HasDatePlaceholder)
{
    // User, computer, volume and mode count as date placeholders too. For the numbered kinds the
    // letter and "#" are enough: "%w#" is accepted without a number or a closing percent sign.
    for (const char *yes : {"%date%", "a%YAW%", "%computer%", "%time%", "%Minute%", "%volume%", "%mode%",
                            "%d#3%", "%w#", "%M#?%", "%v#12%", "%username%"})
        EXPECT_TRUE(HasDatePlaceholder(yes)) << yes;
    // Folder placeholders and %dest% don't count, nor does a single percent sign. "%d3%" lacks the
    // "#" that marks a cycle.
    for (const char *no : {"", "plain", "%dest%", "%orvapath%", "100%", "%d3%"})
        EXPECT_FALSE(HasDatePlaceholder(no)) << no;
}

TEST(Placeholders, PathBeforePlaceholder)
{
    // The cut is made after the last backslash before the first placeholder, so the result is a
    // whole folder and never half a name: in "b%date%" the "b" is dropped as well. %dest% ends the
    // path here although HasDatePlaceholder ignores it.
    EXPECT_EQ(PathBeforePlaceholder("D:\\Backup\\%date%\\x"), "D:\\Backup\\");
    EXPECT_EQ(PathBeforePlaceholder("%dest%\\x"), "");
    // Without a placeholder the whole text comes back, last name included.
    EXPECT_EQ(PathBeforePlaceholder("D:\\Backup\\x"), "D:\\Backup\\x");
    EXPECT_EQ(PathBeforePlaceholder("D:\\Backup\\b%date%"), "D:\\Backup\\");
    EXPECT_EQ(PathBeforePlaceholder("\\\\srv\\share\\%user%\\y"), "\\\\srv\\share\\");
}

TEST(Placeholders, EnvironmentVariables)
{
    TPlaceholderSourcesScope scope(fixedSources(at(2025, 9, 4)));
    // Percent signs are paired from the left. In "50% and %TEMP%" the first pair encloses " and ",
    // which has no value and stays, and TEMP is then left without an opening sign, so nothing
    // changes.
    const struct
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"100%", "100%"},
        {"%TEMP%\\x", "C:\\Temp\\x"},
        {"%temp%\\x", "C:\\Temp\\x"},
        {"%NOPE%\\x", "%NOPE%\\x"},
        {"a%TEMP%b%NOPE%c%TEMP", "aC:\\Tempb%NOPE%c%TEMP"},
        {"%%", "%%"},
        {"50% and %TEMP%", "50% and %TEMP%"}, // the name " and " has no value
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandEnvironmentVars(c.text), QString(c.expected)) << c.text;
    // The name is taken from between the parentheses. If they are missing or not closed, the
    // result is empty.
    EXPECT_EQ(GetEnvVarInParens("%evar(temp)%"), "C:\\Temp");
    EXPECT_EQ(GetEnvVarInParens("%evar%"), "");
    EXPECT_EQ(GetEnvVarInParens("%evar(temp%"), "");
}

TEST(Placeholders, ExpandNamePlaceholders)
{
    TPlaceholderSourcesScope scope(fixedSources(at(2025, 9, 4)));
    // The second argument fills %volume% and the third is the counter for %v#n%. Date, volume and
    // %evar(...)% placeholders are all handled in this one call.
    EXPECT_EQ(ExpandNamePlaceholders("%volume%\\%date%", "BACKUP", 0), "BACKUP\\2025-09-04");
    // Counter 3 in a cycle of 2 gives (3 - 1) mod 2 + 1 = 1, hence "B1".
    EXPECT_EQ(ExpandNamePlaceholders("%EVAR(drive)%\\B%v#2%", "", 3), "E:\\B1");
    EXPECT_EQ(ExpandNamePlaceholders("%evar(drive)%-%evar(DRIVE)%", "", 0), "E:-E:");
    // A variable without value leaves its token in place.
    EXPECT_EQ(ExpandNamePlaceholders("%evar(nothing)%\\x", "", 0), "%evar(nothing)%\\x");
    EXPECT_EQ(ExpandNamePlaceholders("%user%_%date%%evar(temp)%", "", 0), "anna_2025-09-04C:\\Temp");
}

TEST(Placeholders, NumbersAndDots)
{
    // The first argument is the least number of digits, the second the number. A longer number is
    // not cut: 42 with one digit stays "42".
    EXPECT_EQ(ReplaceNumberPlaceholder(3, 7), "007");
    EXPECT_EQ(ReplaceNumberPlaceholder(1, 42), "42");
    // Dots are removed everywhere, not just at the end.
    EXPECT_EQ(RemoveDots("a.b.c."), "abc");
}

TEST(Placeholders, NamesFollowTheFormatSettings)
{
    TFormatSettings fs = TFormatSettings::Fixed();
    // The short names of the format settings start with Sunday, while the placeholder sources
    // count Monday as 1 and Sunday as 7. The dates below are a Sunday and the Monday after it,
    // where a mistake in converting between the two would show.
    fs.ShortDayNames = QStringList{"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."};
    fs.LongDayNames[0] = "Sonntag";
    fs.LongMonthNames[8] = "Sept.";
    TFormatSettingsScope fsScope(fs);
    TPlaceholderSources s = TPlaceholderSources::System();
    // Just the clock is replaced; the names still come from the system sources and through them
    // from the format settings installed above.
    s.Now = [] { return at(2025, 9, 7); }; // a Sunday
    TPlaceholderSourcesScope scope(s);
    EXPECT_EQ(ReplaceDatePlaceholders("%dow% %ldow% %lmonth%", 0), "So Sonntag Sept");
    // The changed sources get a scope of their own, nested in the first one. Both end with the
    // test, the inner one first.
    s.Now = [] { return at(2025, 9, 8); };
    TPlaceholderSourcesScope monday(s);
    EXPECT_EQ(ReplaceDatePlaceholders("%dow%", 0), "Mo");
}

// The user's folders and the program's folder take part in paths as Windows paths, through the
// drive table; a folder no drive holds gives nothing, never a host path.
TEST(Placeholders, SystemFoldersAreWindowsPaths)
{
    orvtest::TempDrives drives({QStringLiteral("C")});
    // HOME belongs to the whole process, so the old value is kept and put back at the end for the
    // tests that follow.
    const QByteArray oldHome = qgetenv("HOME");
    const QString home = drives.host(QStringLiteral("C:\\Users\\me"));
    QDir().mkpath(home + QStringLiteral("/Documents"));
    // HOME points at the host folder behind C:\\Users\\me. The expansion has to find its way back
    // through the drive table to give the Windows path.
    qputenv("HOME", QFile::encodeName(home));
    TPlaceholderSourcesScope scope(TPlaceholderSources::System());
    EXPECT_EQ(ReplacePathPlaceholders(QStringLiteral("%profile%\\x")), QStringLiteral("C:\\Users\\me\\x"));
    EXPECT_EQ(ReplacePathPlaceholders(QStringLiteral("%userprofile%")), QStringLiteral("C:\\Users\\me"));
    EXPECT_EQ(ReplacePathPlaceholders(QStringLiteral("%orvapath%\\Backups")),
              QStringLiteral("C:\\Users\\me\\Documents\\Backups"));
    // the Windows variables of the environment are the same folders
    EXPECT_EQ(ExpandEnvironmentVars(QStringLiteral("%USERPROFILE%\\bk|%HomeDrive%|%nosuchvar%")),
              QStringLiteral("C:\\Users\\me\\bk|C:|%nosuchvar%"));
    // the program's folder: through the drive that holds it
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    // No drive holds the program's folder yet, so %progpath% becomes empty and just "\\logs" is
    // left.
    EXPECT_EQ(ReplacePathPlaceholders(QStringLiteral("%progpath%\\logs")), QStringLiteral("\\logs"));
    // Once P: stands for that very folder, the same text gives "P:" followed by "\\logs", with a
    // single backslash between them.
    drives.addDrive('P', QCoreApplication::applicationDirPath());
    EXPECT_EQ(ReplacePathPlaceholders(QStringLiteral("%progpath%\\logs")), QStringLiteral("P:\\logs"));
    qputenv("HOME", oldHome);
}

TEST(Placeholders, SystemSourcesGiveValues)
{
    // The system sources name a user and read the clock.
    EXPECT_FALSE(ReplaceDatePlaceholders("%username%", 0).isEmpty());
    // The real clock is read here, so the length of the year is compared and not its value.
    EXPECT_EQ(ReplaceDatePlaceholders("%year%", 0).size(), 4);
    // Set in upper case and asked for in lower case: the system source must ignore case, although
    // the environment of this platform does not.
    qputenv("ORV_PH_TEST_VAR", "v1");
    EXPECT_EQ(ExpandEnvironmentVars("%orv_ph_test_var%"), "v1");
}

} // namespace

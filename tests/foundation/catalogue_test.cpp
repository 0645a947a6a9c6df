// The German catalogues the build ships below bin/locale.
#include "foundation/AutoTask.h"
#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "foundation/LangUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/UnitConsts.h"
#include "foundation/WinTask.h"
#include "foundation/LanguageList.h"
#include "platform/WinPath.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QFile>
#include "OrvTestPaths.h"

namespace {

// Runs the translation functions against the German catalogues in the build's bin folder. The
// fixture points the lookup at that folder and adds the units' text domain before each test. The
// tests then switch language with UseLanguage and compare messages, language names and day names
// with literal texts. Language and folder are set through free functions and outlast a test
// object, so TearDown has to reset both.
class ShippedCatalogue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCatalogueFolder(QStringLiteral(ORV_BINARY_DIR "/bin"));
        AddDomainForResourceString(QLatin1String(UnitsTextDomain));
    }
    void TearDown() override
    {
        // gtest runs TearDown even after a fatal assertion, so a test that stops early does not
        // leave German to the next one.
        UseLanguage(QString());
        SetCatalogueFolder(QString());
    }
};

TEST_F(ShippedCatalogue, GermanTextsOfAllDomains)
{
    // Fatal, so that a build without the compiled catalogue stops here and names the file instead
    // of reporting a run of text mismatches.
    ASSERT_TRUE(QFile::exists(ORV_BINARY_DIR "/bin/locale/de/LC_MESSAGES/dialogs.mo"));
    UseLanguage("de");
    EXPECT_EQ(dgtx("dialogs", "Cancel"), "Abbrechen");
    EXPECT_EQ(dgtx("dialogs", "&Yes"), "&Ja");
    // The text comes back unformatted, so the translation must keep the %s.
    EXPECT_EQ(UnitConsts::rsWriteError(), QString::fromUtf8("Fehler beim Schreiben in \"%s\""));
    EXPECT_EQ(BackupResultText(4), QString::fromUtf8("Fehler bei der Sicherung!"));
    EXPECT_EQ(OrdinalText(11), "11. ");
    EXPECT_EQ(gtx("Terminated by user"), "Vom Benutzer abgebrochen");
    UseLanguage("en");
    // The same call gave German above, so the text must follow the current language and not stay
    // as first looked up.
    EXPECT_EQ(BackupResultText(4), "Errors during backup!");
    // a code in capitals finds the same catalogue
    UseLanguage("DE");
    EXPECT_EQ(dgtx("dialogs", "Cancel"), "Abbrechen");
}

TEST_F(ShippedCatalogue, LanguageListWithGermanNames)
{
    UseLanguage("de");
    TLanguageList list(win::fromHostPath(QStringLiteral(ORV_BINARY_DIR "/bin")), QStringLiteral("Language.cfg"));
    // System default, German and English make three entries. The check is fatal because Name(0) is
    // read below.
    ASSERT_GE(list.Count(), 3);
    list.LoadLanguageNames("de");
    EXPECT_EQ(list.Name(0), "&Systemstandard");
    EXPECT_EQ(list.CurrentLanguage(), "Deutsch");
    // Apart from entry 0 the order is left open, so English is searched for among all the names.
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.Name(i);
    EXPECT_TRUE(names.contains("Englisch"));
}

// Schedule texts name the days in the program's language, whatever the system's locale says (here
// French): a German program says "Montag", an English one "Monday".
TEST_F(ShippedCatalogue, DayNamesFollowTheProgramLanguageNotTheLocale)
{
    TFormatSettingsScope french(TFormatSettings::FromLocale(QLocale(QLocale::French, QLocale::France)));
    // Shows that the French names are really in force, with Monday at index 1. Without this the
    // loop could pass without testing anything against the locale.
    ASSERT_EQ(FormatSettings().LongDayNames.value(1), QString::fromUtf8("lundi"));
    struct Case
    {
        const char *lang;
        // 1 is Monday and 7 is Sunday, as QDate::dayOfWeek counts.
        int isoDay;
        const char *longName, *shortName;
    } const cases[] = {
        {"de", 1, "Montag", "Mo"},    {"de", 2, "Dienstag", "Di"}, {"de", 3, "Mittwoch", "Mi"},
        {"de", 4, "Donnerstag", "Do"}, {"de", 5, "Freitag", "Fr"}, {"de", 6, "Samstag", "Sa"},
        {"de", 7, "Sonntag", "So"},   {"en", 1, "Monday", "Mon"}, {"en", 2, "Tuesday", "Tue"},
        {"en", 3, "Wednesday", "Wed"}, {"en", 4, "Thursday", "Thu"}, {"en", 5, "Friday", "Fri"},
        {"en", 6, "Saturday", "Sat"}, {"en", 7, "Sunday", "Sun"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " day " + std::to_string(c.isoDay));
        UseLanguage(QLatin1String(c.lang));
        EXPECT_EQ(GetLongDayName(c.isoDay), QString::fromUtf8(c.longName));
        EXPECT_EQ(GetShortDayName(c.isoDay), QString::fromUtf8(c.shortName));
        // the main window's list of days (bit 0 Monday) and the Task Scheduler's (bit 0 Sunday)
        EXPECT_EQ(WeekdaySetText(1u << (c.isoDay - 1)), QString::fromUtf8(c.shortName));
        // Sunday gives 7 % 7 = 0 and so bit 0, Monday bit 1. In the list above Sunday is bit 6.
        EXPECT_EQ(DaysOfWeekText(1 << (c.isoDay % 7)), QString::fromUtf8(c.longName));

        // a schedule's alternating cycle: the full backup's day and the current step's day
        TAutoTask t(QStringLiteral("x.buj"));
        // The day goes in twice, counted from 1 and from 0: Wednesday is 3 and 2. Both must come
        // out as the same weekday.
        t.SchedProps = {1, 1000, c.isoDay, 0, 7, c.isoDay - 1, TSchedMode::Diff};
        const QString info = t.GetScheduleInfo();
        EXPECT_TRUE(info.contains(QString::fromUtf8(c.longName))) << info.toStdString();
        EXPECT_TRUE(info.endsWith(QString::fromUtf8(c.shortName))) << info.toStdString();

        // the next start on another day of the week names that day
        t.TaskPath = QStringLiteral("x.buj");
        t.BuProcess = TAutoStart::Weekly;
        // With today a Friday (5) and the case Tuesday (2), this is (2 - 5 + 7) % 7 = 4 days.
        const int ahead = (c.isoDay - QDate::currentDate().dayOfWeek() + 7) % 7;
        // If the day is today's weekday, the start moves a full week on, so it is never today. The
        // fraction 0.75 is 18:00.
        t.NextTime = Today() + (ahead == 0 ? 7 : ahead) + 0.75;
        const QString desc = t.GetScheduleDesc();
        EXPECT_TRUE(desc.endsWith(QString::fromUtf8(c.longName))) << desc.toStdString();
    }
    UseLanguage("de");
    // 0x41 sets bits 0 and 6: Monday and Sunday in this list, Sunday and Saturday in the Task
    // Scheduler's.
    EXPECT_EQ(WeekdaySetText(0x41), QStringLiteral("Mo,So"));
    EXPECT_EQ(DaysOfWeekText(0x41), QStringLiteral("Sonntag, Samstag"));
}

} // namespace

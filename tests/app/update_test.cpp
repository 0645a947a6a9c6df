// The rules of the update check without a server: version comparison, the weekly check day with
// a fixed "today", the texts of the update folder, the settings in the language configuration
// file and the messages.
#include "app/UpdateRules.h"
#include "foundation/PasswordCipher.h"

#include "foundation/UnicodeIniFile.h"
#include "foundation/GetText.h"
#include "support/ShippedLanguage.h"
#include "support/TempDrives.h"

#include <QDate>
#include <gtest/gtest.h>
#include "OrvTestPaths.h"

namespace {

// Day numbers count from 30 December 1899, so 1900-01-01 is 2 and 2026-12-15 is 46371, the number
// the LastCheck texts below expect. QDate::daysTo gives 0 for an invalid date, so a mistyped date
// would turn into day 0 without an error.
int dayOf(int y, int m, int d)
{
    return int(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

TEST(UpdateRules, VersionComparison)
{
    struct Case {
        const char *a, *b;
        int parts;
        bool newer;
    } cases[] = {
        {"6.3", "6.3.0.1", 4, true},
        {"6.3.34.0", "6.3.34", 4, false},   // both pad to the same number
        {"6.3.34", "6.3.34.2", 4, true},
        {"6.3.34.2", "6.3.34", 4, false},
        {"6.3.x", "6.3.0", 4, false},       // a part that is no number counts 0
        {"6.3.x", "6.3.1", 4, true},
        {"", "0.0.0.1", 4, true},
        {"6.4", "6.3.99.99", 4, false},
        {"6.3.100", "6.4", 4, false},       // 100 runs into the next position: equal
        {"7", "6.9.9.9", 4, false},
        {"6.3.34.9", "6.3.35", 3, true},    // only three parts compared
        {"6.3.34.9", "6.3.34.10", 3, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsNewerVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b), c.parts), c.newer)
            << c.a << " vs " << c.b;
    // the weekly check compares with a declined version unless it is older than the program
    EXPECT_EQ(WeeklyCompareVersion(QStringLiteral("6.3.1"), QString()), QStringLiteral("6.3.1"));
    // The declined 6.3.5 becomes the version to beat, so the same 6.3.5 on the server no longer
    // counts as newer.
    EXPECT_EQ(WeeklyCompareVersion(QStringLiteral("6.3.1"), QStringLiteral("6.3.5")), QStringLiteral("6.3.5"));
    // Equal versions yield the declined one; the different spelling shows which argument came
    // back.
    EXPECT_EQ(WeeklyCompareVersion(QStringLiteral("6.3.1"), QStringLiteral("6.3.1.0")), QStringLiteral("6.3.1.0"));
    // Comparing with the older 6.2.9 would make 6.3.0 look newer to a program that is already
    // 6.3.1.
    EXPECT_EQ(WeeklyCompareVersion(QStringLiteral("6.3.1"), QStringLiteral("6.2.9")), QStringLiteral("6.3.1"));
}

TEST(UpdateRules, WeeklyCheckDay)
{
    // Weekdays run from 1 for Monday to 7 for Sunday, the same numbering as the chosen day in the
    // rows below.
    EXPECT_EQ(UpdateWeekday(dayOf(2026, 12, 14)), 1);   // a Monday
    EXPECT_EQ(UpdateWeekday(dayOf(2026, 12, 20)), 7);
    EXPECT_EQ(UpdateWeekday(dayOf(1900, 1, 1)), 1);
    const int monday = dayOf(2026, 12, 14), wednesdayBefore = dayOf(2026, 12, 9);
    // In every row the new last check is the latest chosen weekday that is not after today,
    // whatever the old date was and whether or not a check is due. For Monday 14 December and
    // chosen day 3, that is five days back, 9 December; for day 7 it is the Sunday before.
    struct Case {
        int today, updateDay, lastCheck;
        // Exactly seven days are enough only on the chosen weekday; on other days it takes eight.
        bool due;
        int newLast;
    } cases[] = {
        // nine days since a Monday check, chosen day Wednesday: runs now, records the Wednesday before
        {monday, 3, monday - 9, true, wednesdayBefore},
        {monday, 1, monday - 7, true, monday},          // the chosen day, a week passed
        {monday, 1, monday - 6, false, monday},         // the chosen day, less than a week
        {monday, 3, monday - 7, false, wednesdayBefore},// a week but not the chosen day
        {monday, 3, monday - 8, true, wednesdayBefore}, // more than a week: any day
        {monday + 2, 3, wednesdayBefore, true, monday + 2},
        {monday, 7, monday - 1, false, monday - 1},
    };
    for (const Case &c : cases) {
        // Today is an argument, so the result does not depend on the clock of the machine that
        // runs the test.
        const TWeeklyCheck r = WeeklyUpdateCheck(c.today, c.updateDay, c.lastCheck);
        EXPECT_EQ(r.Due, c.due) << c.today << " " << c.updateDay << " " << c.lastCheck;
        EXPECT_EQ(r.NewLastCheck, c.newLast) << c.today << " " << c.updateDay << " " << c.lastCheck;
    }
    // The stored text is the day number followed by the same day as a readable date.
    EXPECT_EQ(FormatLastCheck(dayOf(2026, 12, 15)), QStringLiteral("46371 ; 2026-12-15"));
    // Only the leading number counts, with or without the date behind it. The 50000 stands for
    // today and differs from the number in the text, so 46371 can only have been read from there.
    EXPECT_EQ(ParseLastCheck(QStringLiteral("46371 ; 2026-12-15"), 50000), 46371);
    EXPECT_EQ(ParseLastCheck(QStringLiteral("46371"), 50000), 46371);
    // Empty, zero, negative and non-numeric texts all fall back to the day before the given today,
    // 50000 - 1.
    for (const char *bad : {"", "0 ; 1899-12-30", "-5", "abc ; 2026-01-01"})
        EXPECT_EQ(ParseLastCheck(QString::fromLatin1(bad), 50000), 49999) << bad;   // yesterday
}

TEST(UpdateRules, TextsOfTheUpdateFolder)
{
    const QString base = QStringLiteral("https://h.example/orvane/download/");
    // The version ends at the first line break or bar; whatever follows is ignored.
    EXPECT_EQ(VersionFromText("6.3.40\r\nnotes"), QStringLiteral("6.3.40"));
    EXPECT_EQ(VersionFromText("6.3.40|x"), QStringLiteral("6.3.40"));
    EXPECT_EQ(VersionFromText(""), QString());
    // The location file shares the version file's name, with the ending replaced by .loc. A full
    // address as third argument replaces both the base and the name, and its own ending is
    // exchanged: list.txt becomes list.loc.
    EXPECT_EQ(LocationFileUrl(base, UpdateVersionFileName()), base + QStringLiteral("orv-setup-63.loc"));
    EXPECT_EQ(LocationFileUrl(base, UpdateVersionFileName(), QStringLiteral("https://m.example/x/list.txt")),
              QStringLiteral("https://m.example/x/list.loc"));

    // One field is a file name below the base address; two fields, split by a bar or a line break,
    // are a folder address and a file name. The url and file columns are checked for refused texts
    // too, because the outputs are filled even then: an empty text leaves the base address and no
    // name.
    struct Case {
        const char *text;
        bool ok;
        const char *url, *file;
    } cases[] = {
        {"orv-setup-6340.exe\r\n", true, "https://h.example/orvane/download/orv-setup-6340.exe", "orv-setup-6340.exe"},
        {"https://mirror.example/files/|orv-setup-6340.exe", true, "https://mirror.example/files/orv-setup-6340.exe",
         "orv-setup-6340.exe"},
        {"https://mirror.example/files/\norv-setup-6340.exe\n", true, "https://mirror.example/files/orv-setup-6340.exe",
         "orv-setup-6340.exe"},
        {"", false, "https://h.example/orvane/download/", ""},
        {"\r\n", false, "https://h.example/orvane/download/", ""},
        // the saved name never holds a folder of the server's choosing
        {"sub/../../evil.exe", true, "https://h.example/orvane/download/sub/../../evil.exe", "evil.exe"},
        {"file:///etc/|passwd", false, "file:///etc/passwd", "passwd"},
    };
    for (const Case &c : cases) {
        // Declared anew for each row, so a value left from the row before cannot satisfy the
        // check.
        QString url, file;
        EXPECT_EQ(DownloadInfoFromText(QByteArray(c.text), base, url, file), c.ok) << c.text;
        EXPECT_EQ(url, QString::fromLatin1(c.url)) << c.text;
        EXPECT_EQ(file, QString::fromLatin1(c.file)) << c.text;
    }

    // Mode 1 asks for .md5 and mode 2 for .sha256, in place of the installer's ending.
    EXPECT_EQ(HashFileUrl(QStringLiteral("https://h.example/d/orv-setup.exe"), 1), QStringLiteral("https://h.example/d/orv-setup.md5"));
    // The dot in the folder d.x is not an ending; setup has none, so the new one is appended.
    EXPECT_EQ(HashFileUrl(QStringLiteral("https://h.example/d.x/setup"), 2), QStringLiteral("https://h.example/d.x/setup.sha256"));
    const QString digest = QStringLiteral("9e107d9d372bb6826bd81d3542a419d6");
    // Letter case and surrounding white space do not matter, but a file name behind the digest
    // makes the text a mismatch.
    EXPECT_TRUE(HashTextMatches("9E107D9D372BB6826BD81D3542A419D6\r\n", digest));
    EXPECT_TRUE(HashTextMatches("  9e107d9d372bb6826bd81d3542a419d6 ", digest));
    EXPECT_FALSE(HashTextMatches("9e107d9d372bb6826bd81d3542a419d6  setup.exe", digest));
    EXPECT_FALSE(HashTextMatches("9e107d9d372bb6826bd81d3542a419d7", digest));
    // Two empty strings are equal, yet an empty hash text must not pass as a match.
    EXPECT_FALSE(HashTextMatches("", QString()));

    // Only http and https addresses count; a bare file name has no scheme and is turned down.
    EXPECT_TRUE(IsUpdateUrl(base));
    EXPECT_TRUE(IsUpdateUrl(QStringLiteral("http://127.0.0.1:8080/x/")));
    EXPECT_FALSE(IsUpdateUrl(QStringLiteral("ftp://h.example/x/")));
    EXPECT_FALSE(IsUpdateUrl(QStringLiteral("file:///etc/")));
    EXPECT_FALSE(IsUpdateUrl(QStringLiteral("orv-setup-63.ver")));
}

TEST(UpdateRules, Messages)
{
    EXPECT_EQ(UpdateAvailableText(QStringLiteral("6.3.40")), QStringLiteral("There is an update available to\nOrvane Version 6.3.40"));
    EXPECT_EQ(NoUpdateText(), QStringLiteral("There is no new update available!"));
    EXPECT_EQ(NoServerText(QStringLiteral("HTTP/1.1 404")), QStringLiteral("Update server is not available!\nHTTP/1.1 404"));
    EXPECT_EQ(InvalidAddressText(), QStringLiteral("Invalid IP Address"));
    EXPECT_EQ(UnknownErrorText(), QStringLiteral("Unknown error"));
    EXPECT_EQ(HashNotFoundText(1), QStringLiteral("MD5 hash file not found!"));
    EXPECT_EQ(HashNotFoundText(2), QStringLiteral("SHA256 hash file not found!"));
    EXPECT_EQ(HashFailedText(1), QStringLiteral("MD5 verification failed!"));
    EXPECT_EQ(HashFailedText(2), QStringLiteral("SHA256 verification failed!"));
    EXPECT_EQ(DownloadErrorText(QStringLiteral("SHA256 verification failed!"), QStringLiteral("https://h/x.exe"),
                                QStringLiteral("C:\\D\\x.exe")),
              QStringLiteral("Error on downloading update (SHA256 verification failed!)\nfrom \"https://h/x.exe\"\nto \"C:\\D\\x.exe\""));
    EXPECT_EQ(DownloadTitle(QStringLiteral("6.3.40")), QStringLiteral("Download Orvane Version 6.3.40"));
    // in German the box says where from and where to, not a range of dates
    orvtest::useShippedLanguage(QStringLiteral("de"));
    // The German text is kept in a variable so that the language can be reset before the English
    // expectations further down.
    const QString de = DownloadErrorText(QStringLiteral("x"), QStringLiteral("https://h/x.exe"), QStringLiteral("C:\\x.exe"));
    // Language and catalogue folder outlive this test; left on German, they would break later
    // tests that compare English texts.
    UseLanguage(QString());
    SetCatalogueFolder(QString());
    EXPECT_EQ(de, QStringLiteral("Fehler beim Herunterladen des Updates (x)\nvon \"https://h/x.exe\"\nnach \"C:\\x.exe\""));
    EXPECT_TRUE(DownloadDoneText(QStringLiteral("C:\\D\\x.exe")).startsWith(QStringLiteral("Download was successful!\n")));
    EXPECT_TRUE(DownloadDoneText(QStringLiteral("C:\\D\\x.exe")).contains(QStringLiteral("\"C:\\D\\x.exe\"")));
}

TEST(UpdateRules, SettingsInTheLanguageConfigurationFile)
{
    orvtest::TempDrives drives;
    const QString cfg = QStringLiteral("C:\\orvane.cfg");
    TUpdateSettings us;
    TOrvStartSettings ss;
    // Set to true so that the load without a file has something to keep and AutoUpdate=0 below has
    // something to change.
    ss.CheckUpdates = true;
    // no file: everything keeps its value
    LoadUpdateSettings(cfg, DefaultPasswordKeyText(), 1000, us, ss);
    EXPECT_EQ(us.CheckHash, 2);
    EXPECT_TRUE(us.CleanUpDl);
    EXPECT_TRUE(ss.CheckUpdates);

    // Each value exercises a rule: only the older hash key is present, the weekday is out of
    // range, the last check is 0 and the address lacks its final slash.
    drives.write(cfg, "[Updates]\r\nUseMd5Checksum=1\r\nWeekDay=9\r\nLastCheck=0\r\nUrl=https://127.0.0.1:9/u\r\n"
                      "AutoUpdate=0\r\n[Proxy]\r\nUseProxy=1\r\nServer=proxy.lan\r\nPort=3128\r\n");
    LoadUpdateSettings(cfg, DefaultPasswordKeyText(), 1000, us, ss);
    EXPECT_EQ(us.CheckHash, 1);          // the older key when the new one is missing
    EXPECT_EQ(us.UpdateDay, 0);          // above 7 reads as 0
    EXPECT_EQ(us.LastUpdateCheck, 999);  // yesterday
    // The missing slash is added, since file names are appended directly to this address.
    EXPECT_EQ(us.Url, QStringLiteral("https://127.0.0.1:9/u/"));
    EXPECT_FALSE(ss.CheckUpdates);
    EXPECT_TRUE(ss.ProxySettings.UseProxy);
    EXPECT_EQ(ss.ProxySettings.Port, 3128);

    us.DownloadDir = QStringLiteral("C:\\Setup\\");
    // Neither the default 2 nor the 1 loaded above, so reading 0 back proves that it was stored.
    us.CheckHash = 0;
    us.CleanUpDl = false;
    // Four separate saves go to the same file; the load below finds the values of all of them, so
    // none may drop what another wrote.
    SaveDownloadSettings(cfg, us, QStringLiteral("6.3.40"));
    SaveUpdateDay(cfg, 3);
    SaveLastCheck(cfg, 46371);
    ss.ProxySettings.Password = QStringLiteral("pr0xy-secret");
    SaveUpdateSettings(cfg, DefaultPasswordKeyText(), ss);
    // The saved file is read as UTF-16, two bytes per character, hence the halved size.
    const QByteArray raw = drives.read(cfg);
    EXPECT_FALSE(QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2)
                     .contains(QStringLiteral("pr0xy-secret")));   // the proxy password is stored enciphered

    // New objects hold only defaults, so the values expected below must come from the file.
    TUpdateSettings back;
    TOrvStartSettings ss2;
    LoadUpdateSettings(cfg, DefaultPasswordKeyText(), 50000, back, ss2);
    EXPECT_EQ(back.DownloadDir, QStringLiteral("C:\\Setup\\"));
    EXPECT_EQ(back.LastCheckedVersion, QStringLiteral("6.3.40"));
    EXPECT_EQ(back.CheckHash, 0);
    EXPECT_FALSE(back.CleanUpDl);
    EXPECT_EQ(back.UpdateDay, 3);
    EXPECT_EQ(back.LastUpdateCheck, 46371);
    // The password comes back in clear only because saving and loading use the same key text.
    EXPECT_EQ(ss2.ProxySettings.Password, QStringLiteral("pr0xy-secret"));
    EXPECT_EQ(ss2.ProxySettings.Server, QStringLiteral("proxy.lan"));
    TUnicodeIniFile ini(cfg, TUnicodeIniFile::TOpenMode::Read);
    // SaveLastCheck was given just the number; the date behind it is added on writing.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Updates"), QStringLiteral("LastCheck"), QString()), QStringLiteral("46371 ; 2026-12-15"));
}

} // namespace

// Captions, notice lines and the settings-folder override.
#include "foundation/ProgramSettings.h"
#include "foundation/InitProg.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/OrvUtils.h"
#include "platform/WinRegistry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(IdentityTexts, CaptionsAndNotice)
{
    SetProgramTitleSource([] { return QStringLiteral("Orvane"); });
    EXPECT_EQ(FormCaptionText(QString()), "Orvane");
    EXPECT_EQ(FormCaptionText("Restore"), "Restore - Orvane");
    EXPECT_EQ(FormCaptionText("Restore", "C:\\Tasks\\Daily.rsj"), "Restore - Orvane [Daily.rsj]");
    EXPECT_EQ(FormCaptionText(QString(), "Daily.buj"), "Orvane [Daily.buj]");

    EXPECT_EQ(NoticeText(), QString::fromUtf8("\xc2\xa9 ") + CopyrightYears().trimmed() + " " + MakerName);
    EXPECT_FALSE(NoticeText().contains("  "));
    const QStringList lines = NoticeAddressText().split("\r\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], NoticeText());
    EXPECT_FALSE(lines[1].isEmpty());
    SetProgramTitleSource({});
}

TEST(IdentityTexts, VersionFromTheExecutable)
{
    // This test program carries version facts ("IdentityProbe", 6.2.3.45).
    QString title, buildDate;
    InitVersionInfo("Orvane", "9.9.9", "notice", 3, title, buildDate);
    EXPECT_EQ(ProgVersionInfo.InternalName, "IdentityProbe");
    EXPECT_EQ(ProgVersionInfo.Version, "6.2.3.45");
    EXPECT_EQ(ProgVersionInfo.Comments, "Version 6.2.3");
    EXPECT_EQ(title, "IdentityProbe (Version 6.2.3)");
    EXPECT_FALSE(buildDate.isEmpty());
    EXPECT_EQ(GetProgVersion(2, "x"), "Version 6.2");
    // Without a version in the record: the executable's file version without its last part.
    ProgVersionInfo.Version.clear();
    EXPECT_EQ(GetProgVersion(4, "x"), "Version 6.2.3");

    SetProgramTitleSource([] { return QStringLiteral("Orvane"); });
    ProgVersionInfo.Version = "6.0.1.7";
    EXPECT_EQ(ProgramVersionText(0), "Orvane" + BitnessSuffix());
    EXPECT_EQ(ProgramVersionText(3), "Orvane" + BitnessSuffix() + " (Version 6.0.1)");
    SetProgramTitleSource({});
}

TEST(IdentityTexts, BuildDateFromTheCompilersDate)
{
    struct Case {
        const char *text;
        int year, month, day; // 0: no date
    };
    const Case cases[] = {
        {"Dec 17 2026", 2026, 12, 17}, {"Jan  5 2027", 2027, 1, 5}, {"Feb 29 2028", 2028, 2, 29},
        {"Feb 29 2027", 0, 0, 0},      {"Foo 12 2026", 0, 0, 0},    {"Dec 2026", 0, 0, 0},
        {"", 0, 0, 0},                 {"Dec xx 2026", 0, 0, 0},
    };
    for (const Case &c : cases) {
        const TDateTime expected = c.year ? EncodeDate(c.year, c.month, c.day) : 0;
        EXPECT_EQ(CompilerDateToDate(QString::fromLatin1(c.text)), expected) << c.text;
    }
    // The program's own date is the day this build compiled it: neither missing nor in the future,
    // and the version facts give it in the short date format.
    const TDateTime built = ProgramBuildDate();
    ASSERT_GT(built, EncodeDate(2020, 1, 1));
    EXPECT_LE(built, Now());
    QString title, buildDate;
    InitVersionInfo("Orvane", "9.9.9", "notice", 3, title, buildDate);
    EXPECT_EQ(buildDate, FormatDateTime(FormatSettings().ShortDateFormat, built));
}

TEST(IdentityTexts, SettingsFolderOverrideFromTheRegistry)
{
    orvtest::TempDir dir;
    win::setRegistryFolder(dir.path());
    EXPECT_EQ(GetIniPathOverride("orvane6\\"), "orvane6\\");
    ASSERT_EQ(win::regCreateKey(win::HkeyCurrentUser, "Software\\Orvane6"), 0u);
    EXPECT_EQ(GetIniPathOverride("orvane6\\"), "orvane6\\"); // no value
    ASSERT_EQ(win::regSetValue(win::HkeyCurrentUser, "Software\\Orvane6", "IniPath", win::RegValue::string("")), 0u);
    EXPECT_EQ(GetIniPathOverride("orvane6\\"), "orvane6\\"); // empty value
    ASSERT_EQ(win::regSetValue(win::HkeyCurrentUser, "Software\\Orvane6", "IniPath",
                               win::RegValue::string("D:\\Settings\\Orvane\\")),
              0u);
    EXPECT_EQ(GetIniPathOverride("orvane6\\"), "D:\\Settings\\Orvane\\");
    win::setRegistryFolder(QString());
}

} // namespace

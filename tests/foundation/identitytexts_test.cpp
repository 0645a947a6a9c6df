// Captions, notice lines and the settings-folder override.
#include "foundation/BuConsts.h"
#include "foundation/OrvUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(IdentityTexts, CaptionsAndNotice)
{
    SetProgramTitleSource([] { return QStringLiteral("Orvane"); });
    EXPECT_EQ(FormCaptionText(QString()), "Orvane");
    EXPECT_EQ(FormCaptionText("Restore"), "Restore - Orvane");
    EXPECT_EQ(FormCaptionText("Restore", "C:\\Tasks\\Daily.rsj"), "Restore - Orvane [Daily.rsj]");
    EXPECT_EQ(FormCaptionText(QString(), "Daily.buj"), "Orvane [Daily.buj]");

    EXPECT_EQ(NoticeText(), QString::fromUtf8("\xc2\xa9 ") + CopyrightYears.trimmed() + " " + MakerName);
    EXPECT_FALSE(NoticeText().contains("  "));
    const QStringList lines = NoticeAddressText().split("\r\n");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], NoticeText());
    EXPECT_FALSE(lines[1].isEmpty());
    SetProgramTitleSource({});
}

} // namespace

// Captions, notice lines and the settings-folder override.
#include "foundation/ProgramSettings.h"
#include "foundation/InitProg.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/OrvUtils.h"
#include "foundation/ProgramContext.h"
#include "platform/WinRegistry.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Checks the texts by which a program presents itself, from captions and notice lines to version
// and build date, and the registry value that can replace its settings folder. The caption tests
// install a title source that outlives the call, so they clear it at the end. The version tests
// start from the identity read from the running executable and let InitVersionInfo put a completed
// one into the program context. The build date and registry tests change outside state for a
// moment and put it back.
TEST(IdentityTexts, CaptionsAndNotice)
{
    SetProgramTitleSource([] { return QStringLiteral("Orvane"); });
    EXPECT_EQ(FormCaptionText(QString()), "Orvane");
    EXPECT_EQ(FormCaptionText("Restore"), "Restore - Orvane");
    // Of a full path only the file name goes into the brackets.
    EXPECT_EQ(FormCaptionText("Restore", "C:\\Tasks\\Daily.rsj"), "Restore - Orvane [Daily.rsj]");
    EXPECT_EQ(FormCaptionText(QString(), "Daily.buj"), "Orvane [Daily.buj]");

    EXPECT_EQ(NoticeText(), QString::fromUtf8("\xc2\xa9 ") + CopyrightYears().trimmed() + " " + MakerName);
    EXPECT_FALSE(NoticeText().contains("  "));
    const QStringList lines = NoticeAddressText().split("\r\n");
    // This stops the test before the list is indexed with too few lines.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], NoticeText());
    EXPECT_FALSE(lines[1].isEmpty());
    SetProgramTitleSource({});
}

TEST(IdentityTexts, VersionFromTheExecutable)
{
    // This test program carries version facts ("IdentityProbe", 6.2.3.45).
    TProgramContext program;
    // Holding the shared pointer keeps the first identity alive, so it can be compared after
    // InitVersionInfo has put another in its place.
    const std::shared_ptr<const TProgramIdentity> executable = program.Identity;
    EXPECT_TRUE(executable->VersionInfo.Version.isEmpty());
    QString title, buildDate;
    InitVersionInfo(program, "Orvane", "9.9.9", "notice", 3, title, buildDate);
    const TProgramIdentity &identity = *program.Identity;
    EXPECT_EQ(identity.VersionInfo.InternalName, "IdentityProbe");
    EXPECT_EQ(identity.VersionInfo.Version, "6.2.3.45");
    EXPECT_EQ(identity.VersionInfo.Comments, "Version 6.2.3");
    EXPECT_EQ(title, "IdentityProbe (Version 6.2.3)");
    EXPECT_FALSE(buildDate.isEmpty());
    EXPECT_EQ(GetProgVersion(identity, 2, "x"), "Version 6.2");
    // The program's identity is completed, the executable's as it was; another program has
    // none of these facts.
    EXPECT_EQ(identity.File, executable->File);
    EXPECT_EQ(identity.HostFile, executable->HostFile);
    EXPECT_TRUE(executable->VersionInfo.Version.isEmpty());
    EXPECT_TRUE(TProgramContext().Identity->VersionInfo.InternalName.isEmpty());
    // Without a version in the record: the executable's file version without its last part.
    EXPECT_EQ(GetProgVersion(*executable, 4, "x"), "Version 6.2.3");

    // The captions show the version of the running program.
    SetProgramTitleSource([] { return QStringLiteral("Orvane"); });
    TProgramIdentity other = identity;
    other.VersionInfo.Version = "6.0.1.7";
    // This can free the object that the reference identity points to, so identity must not be used
    // from here on.
    program.Identity = std::make_shared<const TProgramIdentity>(other);
    {
        // ProgramVersionText takes no program and reads the running one, which is this program
        // until the scope ends.
        TProgramContextScope running(program);
        // With zero parts the whole bracket with the version is left out.
        EXPECT_EQ(ProgramVersionText(0), "Orvane" + BitnessSuffix());
        EXPECT_EQ(ProgramVersionText(3), "Orvane" + BitnessSuffix() + " (Version 6.0.1)");
    }
    SetProgramTitleSource({});
}

// The build date of the version texts is the program file's date: this test program's own file is
// given another date for a moment.
TEST(IdentityTexts, BuildDateIsTheProgramFilesDate)
{
    TProgramContext program;
    const QByteArray self = QFile::encodeName(program.Identity->HostFile);
    struct stat kept {};
    ASSERT_EQ(::stat(self.constData(), &kept), 0);
    const auto setTime = [&](const timespec &t) {
        // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
        // modification time.
        const timespec times[2] = {{0, UTIME_OMIT}, t};
        return ::utimensat(AT_FDCWD, self.constData(), times, 0) == 0;
    };
    // Noon keeps the date at 3 February even if the time is read some hours off.
    ASSERT_TRUE(setTime({QDateTime(QDate(2001, 2, 3), QTime(12, 0)).toSecsSinceEpoch(), 0}));
    const TDateTime built = ProgramBuildDate(*program.Identity);
    QString title, buildDate;
    InitVersionInfo(program, "Orvane", "9.9.9", "notice", 3, title, buildDate);
    // The old time is put back before anything is checked, and no fatal assertion stands between
    // the change and this line that could skip it.
    setTime(kept.st_mtim);
    EXPECT_EQ(DateToStr(built), DateToStr(EncodeDate(2001, 2, 3)));
    EXPECT_EQ(buildDate, FormatDateTime(FormatSettings().ShortDateFormat, built));
}

TEST(IdentityTexts, SettingsFolderOverrideFromTheRegistry)
{
    orvtest::TempDir dir;
    // Registry calls now work in the temporary folder, until the empty path at the end of the test
    // undoes this.
    win::setRegistryFolder(dir.path());
    // The argument is the default. It comes back unchanged for a missing key, a missing value and
    // an empty value, and only a filled IniPath replaces it.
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

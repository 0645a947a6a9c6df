// The Windows version line from the facts a system reports.
#include "foundation/SystemInfo.h"

#include <gtest/gtest.h>

namespace {

using win::RegValue;

// A Windows 10/11 system as programs without a newer declaration see it: 6.2, the true
// version in the registry.
TVersionFacts modernFacts(int build, const QString &display, quint32 productInfo = 48, quint8 kind = 1)
{
    TVersionFacts f;
    f.Major = 6;
    f.Minor = 2;
    f.Build = 9200;
    f.ProductKind = kind;
    f.ProductInfo = productInfo;
    f.Registry = {
        {QStringLiteral("CurrentMajorVersionNumber"), RegValue::dword(10)},
        {QStringLiteral("CurrentMinorVersionNumber"), RegValue::dword(0)},
        {QStringLiteral("CurrentBuildNumber"), RegValue::string(QString::number(build))},
        {QStringLiteral("DisplayVersion"), RegValue::string(display)},
        {QStringLiteral("ReleaseId"), RegValue::string(QStringLiteral("2009"))},
    };
    return f;
}

TVersionFacts oldFacts(int major, int minor, int build, int sp, quint8 kind = 1, quint16 arch = 0)
{
    TVersionFacts f;
    f.Major = major;
    f.Minor = minor;
    f.Build = build;
    f.ServicePackMajor = sp;
    f.ProductKind = kind;
    f.NativeArchitecture = arch;
    f.RegistryOpens = false;
    return f;
}

} // namespace

TEST(SystemInfo, VersionLines)
{
    struct Case
    {
        TVersionFacts facts;
        QString text;
    } cases[] = {
        {modernFacts(19045, QStringLiteral("22H2")),
         QStringLiteral("Windows 10 Professional (Version 22H2, Build 19045, 64-bit Edition)")},
        {modernFacts(22631, QStringLiteral("23H2")),
         QStringLiteral("Windows 11 Professional (Version 23H2, Build 22631, 64-bit Edition)")},
        // A server below build 22000 is still "Windows 10"; an unnamed product type adds nothing.
        {modernFacts(20348, QStringLiteral("21H2"), 7, 3),
         QStringLiteral("Windows 10 Server Standard Edition (full) (Version 21H2, Build 20348, 64-bit Edition)")},
        {modernFacts(19045, QStringLiteral("22H2"), 101),
         QStringLiteral("Windows 10 (Version 22H2, Build 19045, 64-bit Edition)")},
        // An empty display version gives the release id.
        {modernFacts(19042, QString(), 4), QStringLiteral("Windows 10 Enterprise (Version 2009, Build 19042, 64-bit Edition)")},
        {oldFacts(6, 1, 7601, 1, 1, 9), QStringLiteral("Windows 7 - Service Pack 1 (Version 6.1, Build 7601, 64-bit Edition)")},
        {oldFacts(6, 0, 6002, 0, 3), QStringLiteral("Windows Server 2008 (Version 6.0, Build 6002, 32-bit Edition)")},
        {oldFacts(5, 1, 2600, 3), QStringLiteral("Windows XP - Service Pack 3 (Version 5.1, Build 2600, 32-bit Edition)")},
        {oldFacts(5, 2, 3790, 2, 1, 9), QStringLiteral("Windows XP - Service Pack 2 (Version 5.2, Build 3790, 64-bit Edition)")},
        {oldFacts(5, 2, 3790, 0, 3), QStringLiteral("Windows Server 2003 (Version 5.2, Build 3790, 32-bit Edition)")},
        {oldFacts(4, 0, 1381, 6), QStringLiteral("Windows - Service Pack 6 (Version 4.0, Build 1381, 32-bit Edition)")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowsVersionTextFrom(c.facts), c.text);
    // Windows 2000 has no product info: no edition, even when the facts name one.
    TVersionFacts w2k = oldFacts(5, 0, 2195, 4);
    w2k.ProductInfo = 48;
    EXPECT_EQ(WindowsVersionTextFrom(w2k), QStringLiteral("Windows 2000 - Service Pack 4 (Version 5.0, Build 2195, 32-bit Edition)"));
}

TEST(SystemInfo, RegistryAndFallbacks)
{
    // 8.1 reports itself as 6.2; the registry's "CurrentVersion" gives 6.3 when there are no
    // version numbers; a server with it is 2012 R2.
    TVersionFacts f = modernFacts(9600, QString());
    f.Registry = {{QStringLiteral("CurrentVersion"), RegValue::string(QStringLiteral("6.3"))},
                  {QStringLiteral("CurrentBuildNumber"), RegValue::string(QStringLiteral("9600"))}};
    TSysVersionInfo info;
    ASSERT_TRUE(SysVersionInfoFrom(f, info));
    EXPECT_EQ(info.SystemName, QStringLiteral("Windows 8.1"));
    EXPECT_EQ(info.Build, 9600);
    EXPECT_TRUE(info.SubVersion.isEmpty());
    f.ProductKind = 3;
    ASSERT_TRUE(SysVersionInfoFrom(f, info));
    EXPECT_EQ(info.SystemName, QStringLiteral("Windows Server 2012 R2"));

    // Texts that are no numbers are not taken.
    f.Registry = {{QStringLiteral("CurrentVersion"), RegValue::string(QStringLiteral("x.3"))},
                  {QStringLiteral("CurrentBuildNumber"), RegValue::string(QStringLiteral("96a"))}};
    ASSERT_TRUE(SysVersionInfoFrom(f, info));
    EXPECT_EQ(info.MajorVersion, 6);
    EXPECT_EQ(info.MinorVersion, 3);
    EXPECT_EQ(info.Build, 9200);

    // Without the registry key: the version of kernel32.
    f.RegistryOpens = false;
    f.Kernel32VersionRead = true;
    f.Kernel32Major = 10;
    f.Kernel32Minor = 0;
    f.Kernel32Build = 22000;
    ASSERT_TRUE(SysVersionInfoFrom(f, info));
    EXPECT_EQ(info.SystemName, QStringLiteral("Windows 11"));
    EXPECT_TRUE(info.SubVersion.isEmpty());

    // No native system information: not x64. No version at all: no text.
    f.NativeInfoAvailable = false;
    ASSERT_TRUE(SysVersionInfoFrom(f, info));
    EXPECT_FALSE(info.IsX64);
    f.VersionRead = false;
    EXPECT_FALSE(SysVersionInfoFrom(f, info));
    EXPECT_TRUE(WindowsVersionTextFrom(f).isEmpty());
    // ARM64 counts as not x64.
    TVersionFacts arm = modernFacts(22631, QStringLiteral("23H2"));
    arm.NativeArchitecture = 12;
    EXPECT_TRUE(WindowsVersionTextFrom(arm).endsWith(QStringLiteral("32-bit Edition)")));
}

TEST(SystemInfo, ThisSystem)
{
    TSysVersionInfo info;
    ASSERT_TRUE(GetSysVersionInfo(info));
    EXPECT_EQ(info.MajorVersion, 10);
    EXPECT_EQ(info.SystemName, QStringLiteral("Windows 10"));
    EXPECT_FALSE(info.SubVersion.isEmpty());
    EXPECT_EQ(info.SubVersion, GetDisplayVersion());
    EXPECT_TRUE(GetWindowsVersionText().startsWith(QStringLiteral("Windows 10 (Version ")));
    EXPECT_EQ(GetEditionName(48), QStringLiteral(" Professional"));
    EXPECT_EQ(GetEditionName(0xABCDABCD), QStringLiteral(" Unlicensed product"));
    EXPECT_TRUE(GetEditionName(101).isEmpty());
}

// System services: version resources of files.
#include "foundation/WinApiUtils.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"
#include "platform/WinVersionResource.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

QString windowsPath(const QString &host)
{
    return win::fromHostPath(host);
}

} // namespace

TEST(FileVersionInfo, TheProgramReadsItsOwnVersionFacts)
{
    // This test program carries version facts of its own (tests/foundation/CMakeLists.txt).
    TFileVersionInfo info;
    info.Comments = QStringLiteral("stale");
    ASSERT_TRUE(ReadFileVersionInfo(windowsPath(QCoreApplication::applicationFilePath()), info));
    EXPECT_EQ(info.InternalName, QStringLiteral("VersionProbe"));
    EXPECT_EQ(info.Version, QStringLiteral("6.1.2.345"));
    EXPECT_EQ(info.Description, QStringLiteral("Probe \"quoted\" \\ path"));  // trimmed at the right
    EXPECT_EQ(info.Company, QString());
    EXPECT_EQ(info.Comments, QString());
    EXPECT_EQ(GetShortFileVersion(windowsPath(QCoreApplication::applicationFilePath()), QStringLiteral("x")),
              QStringLiteral("6.1.2"));
}

TEST(FileVersionInfo, FilesWithoutResourceGiveTheDefault)
{
    orvtest::TempDir dir;
    const QString text = dir.write(QStringLiteral("notes.txt"), "just text\n");
    TFileVersionInfo info;
    info.Version = QStringLiteral("stale");
    EXPECT_FALSE(ReadFileVersionInfo(windowsPath(text), info));
    EXPECT_TRUE(info.Version.isEmpty());
    EXPECT_EQ(GetShortFileVersion(windowsPath(text), QStringLiteral("0.0.0")), QStringLiteral("0.0.0"));
    EXPECT_EQ(GetShortFileVersion(windowsPath(dir.file(QStringLiteral("missing.exe"))), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(win::lastError(), win::ErrorFileNotFound);
    // The library that holds the reader is no program with version facts.
    EXPECT_FALSE(ReadFileVersionInfo(windowsPath(QStringLiteral(ORV_BINARY_DIR "/platform/liborv_platform.a")), info));
}

TEST(FileVersionInfo, FirstTranslationAcrossABufferBoundary)
{
    // A resource with two tables, placed where the reader's 1 MiB buffers meet, after a
    // false start of the marker.
    QByteArray block = win::versionResourceBlock(QStringLiteral("040704B0"),
                                                 {{QStringLiteral("FileVersion"), QStringLiteral("2.5.0.7  ")},
                                                  {QStringLiteral("CompanyName"), QStringLiteral("Firma \u00c4 ")},
                                                  {QStringLiteral("InternalName"), QStringLiteral("Deutsch")}});
    block.replace("Translation=040704B0", "Translation=040704b0 040904B0");
    block.insert(block.size() - 1, "040904B0\\InternalName=English\n");
    QByteArray file(1024 * 1024 - 7, 'x');
    file.replace(100, 5, QByteArray("\x7fORV-"));
    file += block + QByteArray(100, 'y');
    orvtest::TempDir dir;
    const QString path = windowsPath(dir.write(QStringLiteral("tool.exe"), file));
    TFileVersionInfo info;
    ASSERT_TRUE(ReadFileVersionInfo(path, info));
    EXPECT_EQ(info.InternalName, QStringLiteral("Deutsch"));
    EXPECT_EQ(info.Version, QStringLiteral("2.5.0.7"));
    EXPECT_EQ(info.Company, QStringLiteral("Firma \u00c4"));
    EXPECT_EQ(GetShortFileVersion(path, QString()), QStringLiteral("2.5.0"));
    // A resource without translation table reads as an empty record.
    QByteArray bareBlock = win::versionResourceBlock(QStringLiteral("040904B0"),
                                                     {{QStringLiteral("FileVersion"), QStringLiteral("1.0")}});
    bareBlock.replace("Translation=040904B0\n", "");
    const QString bare = windowsPath(dir.write(QStringLiteral("bare.exe"), bareBlock));
    ASSERT_TRUE(ReadFileVersionInfo(bare, info));
    EXPECT_TRUE(info.Version.isEmpty());
}

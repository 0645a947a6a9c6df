/*
 * Pins two rules of a storage mode: the number 0 to 7 under which a pair of layout and archive
 * form is stored, and the folder a source entry gets below the destination. The number tests go
 * both ways, from number to pair and back, and cover the fallback for numbers outside the range.
 * The folder tests put a drive and a relative path through every layout, and the last test shows
 * how a full source path is split into just those two parts.
 */
#include "tasks/StorageMode.h"

#include <gtest/gtest.h>

namespace {

// The stored numbers and the typed values they stand for: the task file's "DestMode" must keep
// exactly these numbers.
TEST(StorageMode, NumbersMatchTheTaskFile)
{
    struct Case {
        int Number;
        TDestLayout Layout;
        TArchiveMode Archive;
    };
    const Case cases[] = {
        {0, TDestLayout::Drives, TArchiveMode::SeparateFiles},
        {1, TDestLayout::Origin, TArchiveMode::SeparateFiles},
        {2, TDestLayout::OneFolder, TArchiveMode::SeparateFiles},
        {3, TDestLayout::RootFolder, TArchiveMode::SeparateFiles},
        {4, TDestLayout::OneFolder, TArchiveMode::ZipArchives},
        {5, TDestLayout::RootFolder, TArchiveMode::ZipArchives},
        {6, TDestLayout::Drives, TArchiveMode::ZipArchives},
        {7, TDestLayout::Origin, TArchiveMode::ZipArchives},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Number);
        const TStorageMode m = StorageModeFromNumber(c.Number);
        EXPECT_EQ(m.Layout, c.Layout);
        EXPECT_EQ(m.Archive, c.Archive);
        // The zip modes are the upper half, but their layouts do not follow the order of the lower
        // half: 0 is Drives while 4 is OneFolder, and Drives comes back at 6. So the layout cannot
        // be had from the number by a remainder or a fixed offset.
        EXPECT_EQ(m.IsZip(), c.Number >= 4);
        EXPECT_EQ(DestModeNumber(m), c.Number);
        EXPECT_EQ(DestModeNumber(TStorageMode{c.Layout, c.Archive}), c.Number);
        EXPECT_TRUE(IsDestModeNumber(c.Number));
    }
}

TEST(StorageMode, NamedModesAndOutOfRangeNumbers)
{
    EXPECT_EQ(DestModeNumber(StorageModes::Drives), 0);
    EXPECT_EQ(DestModeNumber(StorageModes::Origin), 1);
    EXPECT_EQ(DestModeNumber(StorageModes::OneDir), 2);
    EXPECT_EQ(DestModeNumber(StorageModes::Root), 3);
    EXPECT_EQ(DestModeNumber(StorageModes::OneZip), 4);
    EXPECT_EQ(DestModeNumber(StorageModes::ZipRoot), 5);
    EXPECT_EQ(DestModeNumber(StorageModes::ZipDir), 6);
    EXPECT_EQ(DestModeNumber(StorageModes::ZipOrg), 7);
    // -1 and 8 are the nearest values outside 0 to 7. Without a second argument the result is
    // Drives; with one, the caller's own fallback comes back.
    for (int n : {-1, 8, 100}) {
        EXPECT_FALSE(IsDestModeNumber(n));
        EXPECT_EQ(StorageModeFromNumber(n), StorageModes::Drives);
        EXPECT_EQ(StorageModeFromNumber(n, StorageModes::OneZip), StorageModes::OneZip);
    }
    EXPECT_EQ(DestKindFromFlag(true), TDestKind::Ftp);
    EXPECT_EQ(DestKindFromFlag(false), TDestKind::Local);
    EXPECT_TRUE(DestKindFlag(TDestKind::Ftp));
    EXPECT_FALSE(DestKindFlag(TDestKind::Local));
}

} // namespace

namespace {

// The folder of an entry below the destination, for every layout and every form of drive: a drive
// letter, a share, the volume name of an entry addressed by its label, and a drive root.
TEST(StorageMode, EntryTargetFolderOfEveryLayout)
{
    struct Case {
        TDestLayout Layout;
        const char *Drive;
        const char *Rel;
        const char *Folder;
    };
    const Case cases[] = {
        {TDestLayout::Drives, "C:", "Data\\Mail", "E:\\Bak\\Drive_C\\Data\\Mail"},
        {TDestLayout::Drives, "c:", "", "E:\\Bak\\Drive_C"},
        {TDestLayout::Drives, "\\\\srv\\share", "Docs", "E:\\Bak\\srv\\share\\Docs"},
        {TDestLayout::Drives, "USBSTICK", "Photos", "E:\\Bak\\USBSTICK\\Photos"},
        {TDestLayout::Origin, "C:", "Data\\Mail", "E:\\Bak\\Data\\Mail"},
        {TDestLayout::Origin, "C:", "", "E:\\Bak"},
        {TDestLayout::OneFolder, "C:", "Data\\Mail", "E:\\Bak"},
        {TDestLayout::RootFolder, "C:", "Data\\Mail", "E:\\Bak\\Mail"},
        {TDestLayout::RootFolder, "\\\\srv\\share", "Docs", "E:\\Bak\\Docs"},
        {TDestLayout::RootFolder, "C:", "", "E:\\Bak"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Drive) + " " + c.Rel);
        const QString drive = QString::fromUtf8(c.Drive), rel = QString::fromUtf8(c.Rel);
        // The question mark of the drive pattern takes the letter in upper case, so "c:" gives
        // Drive_C. A share loses its two leading backslashes and adds two levels, srv\share, and a
        // volume name is used as it is, without the pattern.
        EXPECT_EQ(EntryTargetFolder(c.Layout, QStringLiteral("Drive_?"), QStringLiteral("E:\\Bak"), drive, rel),
                  QString::fromUtf8(c.Folder));
    }
    // the sub path alone, as an FTP destination takes it
    EXPECT_EQ(EntryTargetSubPath(TDestLayout::Drives, QStringLiteral("Drv?"), QStringLiteral("D:"), QStringLiteral("a\\b")),
              QStringLiteral("DrvD\\a\\b"));
    EXPECT_EQ(EntryTargetSubPath(TDestLayout::OneFolder, QStringLiteral("Drv?"), QStringLiteral("D:"), QStringLiteral("a")),
              QString());
}

TEST(StorageMode, SplitSourceFolder)
{
    QString drive, rel;
    SplitSourceFolder(QStringLiteral("C:\\Data\\Mail\\"), drive, rel);
    EXPECT_EQ(drive, QStringLiteral("C:"));
    EXPECT_EQ(rel, QStringLiteral("Data\\Mail"));
    SplitSourceFolder(QStringLiteral("\\\\srv\\share\\Docs"), drive, rel);
    EXPECT_EQ(drive, QStringLiteral("\\\\srv\\share"));
    EXPECT_EQ(rel, QStringLiteral("Docs"));
    // Both variables still hold the parts of the share from the call before, so a drive root has
    // to overwrite rel with an empty text rather than leave it alone.
    SplitSourceFolder(QStringLiteral("D:\\"), drive, rel);
    EXPECT_EQ(drive, QStringLiteral("D:"));
    EXPECT_TRUE(rel.isEmpty());
}

} // namespace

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

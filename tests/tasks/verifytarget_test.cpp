// The "Verify backup" command's rule: backup path, the folder compared with and the archives'
// base folder for each storage method, without sources and with placeholders in the zip name.
#include "tasks/VerifyTarget.h"

#include <gtest/gtest.h>

namespace {

TVerifyTargetInput input(int mode, const QString &first = QStringLiteral("C:\\Data\\Work"))
{
    TVerifyTargetInput in;
    in.DestMode = StorageModeFromNumber(mode);
    in.FirstFolder = first;
    in.Destination = QStringLiteral("E:\\Backup");
    in.ZipName = QStringLiteral("Save-%volume%");
    in.FirstVolume = QStringLiteral("DISK");
    in.BackupCount = 3;
    in.DriveId = QStringLiteral("Drv?");
    in.DocsDir = QStringLiteral("C:\\Users\\me\\Documents");
    return in;
}

} // namespace

TEST(VerifyTarget, EachStorageMethod)
{
    struct Row
    {
        int mode;
        const char *path, *root, *base;
    };
    const Row rows[] = {
        {0, "E:\\Backup", "", ""},
        {1, "E:\\Backup", "C:\\", ""},
        {2, "E:\\Backup", "C:\\Data\\Work", ""},
        {3, "E:\\Backup", "C:\\Data", ""},
        {4, "E:\\Backup\\Save-DISK.zip", "C:\\", ""},
        {5, "E:\\Backup\\Work-DISK.zip", "C:\\Data\\Work", ""},
        {6, "E:\\Backup\\DrvC\\Data\\Work\\Save-DISK.zip", "", "E:\\Backup"},
        {7, "E:\\Backup\\Data\\Work\\Save-DISK.zip", "C:\\", "E:\\Backup"},
    };
    for (const Row &r : rows) {
        for (const QString dest : {QStringLiteral("E:\\Backup"), QStringLiteral("E:\\Backup\\")}) {
            TVerifyTargetInput in = input(r.mode);
            in.Destination = dest;
            const TVerifyTarget t = VerifyTargetOf(in);
            // the separate-file methods take the destination text as it is
            EXPECT_EQ(t.BackupPath, r.mode < 4 ? dest : QLatin1String(r.path)) << r.mode << " " << dest.toStdString();
            EXPECT_EQ(t.SourceRoot, QLatin1String(r.root)) << r.mode;
            // the base folder is the destination text as it is
            EXPECT_EQ(t.DestFolder, *r.base ? dest : QString()) << r.mode;
        }
    }
}

// Without source entries every method, the first included, compares with the documents folder.
TEST(VerifyTarget, NoSourcesComparesWithTheDocumentsFolder)
{
    for (int mode = 0; mode < 8; ++mode) {
        const TVerifyTarget t = VerifyTargetOf(input(mode, QString()));
        EXPECT_EQ(t.SourceRoot, QStringLiteral("C:\\Users\\me\\Documents")) << mode;
    }
    EXPECT_EQ(VerifyTargetOf(input(0, QString())).BackupPath, QStringLiteral("E:\\Backup"));
}

// An archive per root folder takes the zip name from its first "-" on; a name that ends in ".ZIP"
// gets no second extension; a drive root as the first folder has no folder path in the archive's.
TEST(VerifyTarget, ArchiveNames)
{
    TVerifyTargetInput in = input(5);
    in.ZipName = QStringLiteral("Plain");
    EXPECT_EQ(VerifyTargetOf(in).BackupPath, QStringLiteral("E:\\Backup\\Work.zip"));
    in.ZipName = QStringLiteral("x-Full.ZIP");
    EXPECT_EQ(VerifyTargetOf(in).BackupPath, QStringLiteral("E:\\Backup\\Work-Full.ZIP"));
    in = input(4);
    in.ZipName = QStringLiteral("All.zip");
    EXPECT_EQ(VerifyTargetOf(in).BackupPath, QStringLiteral("E:\\Backup\\All.zip"));
    EXPECT_EQ(VerifyTargetOf(input(7, QStringLiteral("C:\\"))).BackupPath, QStringLiteral("E:\\Backup\\Save-DISK.zip"));
    EXPECT_EQ(VerifyTargetOf(input(6, QStringLiteral("C:\\"))).BackupPath,
              QStringLiteral("E:\\Backup\\DrvC\\Save-DISK.zip"));
}

// Counting an entry on a thread of its own: the counts arrive on the event loop, a newer scan
// supersedes an older one (only the newer settings' counts are taken over, once), a cancelled
// scan and the scan of an entry that was removed meanwhile take nothing over, and the entry's
// settings changed meanwhile are kept.
#include "tasks/BackgroundScan.h"

#include "support/TempDrives.h"

#include <gtest/gtest.h>

namespace {

class BackgroundScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 40; ++i)
            drives.write(QStringLiteral("C:\\data\\sub%1\\f%2.%3").arg(i % 4).arg(i).arg(i % 2 ? "txt" : "doc"),
                         QByteArray(i + 1, 'x'));
        entry.SPath = QStringLiteral("C:\\data");
        scan.IsCurrent = [this](const TExtensionList *e) { return present && e == &entry; };
        scan.OnDone = [this](TExtensionList &) { ++done; };
    }

    orvtest::TempDrives drives;
    TExtensionList entry{TTimePeriod(), TSubDirMode::Normal};
    TSourceScanner scanner;
    TBackgroundScan scan;
    bool present = true;
    int done = 0;
};

} // namespace

TEST_F(BackgroundScan, NewerScanSupersedesTheOlder)
{
    scan.Start(entry, scanner);
    // the second scan leaves the folder sub0 out
    entry.SubDirList.Add(QStringLiteral("C:\\data\\sub0\\"));
    scan.Start(entry, scanner);
    EXPECT_TRUE(scan.Busy());
    EXPECT_EQ(entry.ICount, 0); // nothing arrives before the event loop turns
    scan.Wait();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(entry.ICount, 30);
    EXPECT_EQ(entry.TCount, 30);
    EXPECT_EQ(entry.Include.Count() + entry.Exclude.Count(), 2); // DOC and TXT
    EXPECT_EQ(entry.SubDirList.Count(), 1);
}

TEST_F(BackgroundScan, CancelledOrRemovedTakesNothingOver)
{
    scan.Start(entry, scanner);
    scan.Cancel();
    scan.Wait();
    EXPECT_EQ(done, 0);
    EXPECT_EQ(entry.ICount, 0);

    scan.Start(entry, scanner);
    present = false;
    scan.Wait();
    EXPECT_EQ(done, 0);
    EXPECT_EQ(entry.ICount, 0);

    // settings changed while the walk runs stay as they are; only the counts are taken over
    present = true;
    scan.Start(entry, scanner);
    entry.Attributes.Hidden = TAttrMode::Exclude;
    scan.Wait();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(entry.ICount, 40);
    EXPECT_EQ(entry.Attributes.Hidden, TAttrMode::Exclude);
}

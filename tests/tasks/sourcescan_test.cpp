#include "tasks/SourceScan.h"

#include "foundation/FileUtils.h"
#include "platform/WinAttributes.h"
#include "tasks/SourceList.h"
#include "support/TempDrives.h"

#include <gtest/gtest.h>

namespace {

// C:\Data with files in three levels and a folder Temp:
//   a.txt 10, b.TXT 20, c.jpg 30, Makefile 5
//   Sub\d.txt 40, Sub\e.doc 50, Sub\Deep\f.txt 60
//   Temp\g.tmp 70
class SourceScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        put("C:\\Data\\a.txt", 10);
        put("C:\\Data\\b.TXT", 20);
        put("C:\\Data\\c.jpg", 30);
        put("C:\\Data\\Makefile", 5);
        put("C:\\Data\\Sub\\d.txt", 40);
        put("C:\\Data\\Sub\\e.doc", 50);
        put("C:\\Data\\Sub\\Deep\\f.txt", 60);
        put("C:\\Data\\Temp\\g.tmp", 70);
        scanner.Today = [] { return EncodeDate(2026, 5, 10); };
    }

    void put(const QString &path, int size) { drives.write(path, QByteArray(size, 'x')); }

    std::unique_ptr<TExtensionList> entry(const QString &path = QStringLiteral("C:\\Data"),
                                          TSubDirMode mode = TSubDirMode::Normal)
    {
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), mode);
        e->SPath = path;
        return e;
    }

    static QString types(const TTypeList &l)
    {
        QStringList out;
        for (int i = 0; i < l.Count(); ++i)
            out << QStringLiteral("%1:%2:%3").arg(l.Name(i)).arg(l.Data(i)->FileCount).arg(l.Data(i)->SizeCount);
        out.sort();
        return out.join(u' ');
    }

    orvtest::TempDrives drives;
    TSourceScanner scanner;
};

class CancelAfter : public IScanHost
{
public:
    explicit CancelAfter(int n) : left(n) {}
    bool CancelPressed() override { return left-- <= 0; }
    void SetStatusLine(int line, const QString &text) override { lines[line] = text; }
    int left;
    QString lines[2];
};

} // namespace

TEST_F(SourceScan, CountsFilesAndTypesOfTheWholeTree)
{
    auto e = entry();
    ASSERT_TRUE(scanner.ScanSourceEntry(*e, false));
    EXPECT_EQ(e->TCount, 8);
    EXPECT_EQ(e->ICount, 8);
    EXPECT_EQ(e->IBytes, 285);
    EXPECT_EQ(e->ECount, 0);
    EXPECT_EQ(types(e->Include), QStringLiteral("<ohne>:1:5 DOC:1:50 JPG:1:30 TMP:1:70 TXT:4:130"));
    EXPECT_TRUE(e->Exclude.IsEmpty());
    // each new type carries the position it was appended at
    for (int i = 0; i < e->Include.Count(); ++i)
        EXPECT_EQ(e->Include.Data(i)->Index, i);
}

TEST_F(SourceScan, SortsByTypeListsAndFilters)
{
    // "Only these" with TXT: a new type of a selected file goes to the excluded side
    auto inc = entry();
    inc->InclMode = TIncludeMode::Include;
    inc->Include.AddType(QStringLiteral("TXT"), 99, 999);
    ASSERT_TRUE(scanner.ScanSourceEntry(*inc, false));
    EXPECT_EQ(types(inc->Include), QStringLiteral("TXT:4:130"));
    EXPECT_EQ(types(inc->Exclude), QStringLiteral("<ohne>:1:5 DOC:1:50 JPG:1:30 TMP:1:70"));
    EXPECT_EQ(inc->ICount, 4);
    EXPECT_EQ(inc->IBytes, 130);
    EXPECT_EQ(inc->ECount, 4);
    EXPECT_EQ(inc->EBytes, 155);

    // a name filter that rejects files: their types are still listed, with no counts
    auto named = entry();
    named->FFilter.SetMode(TFilterMode::Include);
    named->FFilter.SetFilter(QStringLiteral("*.txt"));
    ASSERT_TRUE(scanner.ScanSourceEntry(*named, false));
    EXPECT_EQ(named->TCount, 8);
    EXPECT_EQ(types(named->Include), QStringLiteral("<ohne>:0:0 DOC:0:0 JPG:0:0 TMP:0:0 TXT:4:130"));
    EXPECT_EQ(named->ICount, 4);

    // the type filter rebuilds both lists from scratch and leaves the mode at "All except"
    auto filtered = entry();
    filtered->InclMode = TIncludeMode::Include;
    filtered->Include.AddType(QStringLiteral("OLD"), 1, 1);
    filtered->EFilter.SetMode(TFilterMode::Include);
    filtered->EFilter.SetFilter(QStringLiteral("TXT|DOC"));
    ASSERT_TRUE(scanner.ScanSourceEntry(*filtered, false));
    EXPECT_EQ(filtered->InclMode, TIncludeMode::Exclude);
    EXPECT_EQ(types(filtered->Include), QStringLiteral("DOC:1:50 TXT:4:130"));
    EXPECT_EQ(types(filtered->Exclude), QStringLiteral("<ohne>:1:5 JPG:1:30 TMP:1:70"));
    EXPECT_EQ(filtered->IBytes, 180);
    EXPECT_EQ(filtered->EBytes, 105);
}

TEST_F(SourceScan, HiddenAttributeComesFromTheDosAttributes)
{
    ASSERT_EQ(FileSetAttr(QStringLiteral("C:\\Data\\c.jpg"), faHidden, false), 0);
    auto e = entry();
    e->Attributes.Hidden = TAttrMode::Exclude;
    ASSERT_TRUE(scanner.ScanSourceEntry(*e, false));
    EXPECT_EQ(e->TCount, 8);
    EXPECT_EQ(e->ICount, 7);
    EXPECT_EQ(e->IBytes, 255);
}

// A period by write time counts the files written in it (the scan works out their local times);
// without a period every file counts whatever its time.
TEST_F(SourceScan, WriteTimePeriodCountsTheFilesWrittenInIt)
{
    // two files written long before the scan's day, the others on it
    for (const char *name : {"C:\\Data\\c.jpg", "C:\\Data\\Sub\\e.doc"}) {
        const quint64 old = FileTimeToU64(LocalDateTimeToFileTime(EncodeDate(2026, 1, 15) + 0.5));
        ASSERT_TRUE(win::setFileTimes(QString::fromLatin1(name), nullptr, nullptr, &old)) << name;
    }
    for (const char *name : {"C:\\Data\\a.txt", "C:\\Data\\b.TXT", "C:\\Data\\Makefile", "C:\\Data\\Sub\\d.txt",
                             "C:\\Data\\Sub\\Deep\\f.txt", "C:\\Data\\Temp\\g.tmp"}) {
        const quint64 recent = FileTimeToU64(LocalDateTimeToFileTime(EncodeDate(2026, 5, 10) + 0.25));
        ASSERT_TRUE(win::setFileTimes(QString::fromLatin1(name), nullptr, nullptr, &recent)) << name;
    }
    auto e = entry();
    e->TmPeriod.Mode = TTimeMode::LastDays;
    e->TmPeriod.TmRef = TTimeRef::Modify;
    e->TmPeriod.Days = 7;
    ASSERT_TRUE(scanner.ScanSourceEntry(*e, false));
    EXPECT_EQ(e->TCount, 8);
    EXPECT_EQ(e->ICount, 6);
    EXPECT_EQ(e->IBytes, 205);
    EXPECT_EQ(types(e->Include), QStringLiteral("<ohne>:1:5 DOC:0:0 JPG:0:0 TMP:1:70 TXT:4:130"));

    auto all = entry();
    ASSERT_TRUE(scanner.ScanSourceEntry(*all, false));
    EXPECT_EQ(all->ICount, 8);
    EXPECT_EQ(all->IBytes, 285);
}

TEST_F(SourceScan, SubfolderSelection)
{
    struct Row
    {
        const char *name;
        bool includeDirs;
        QStringList tagged;
        TSubDirMode mode;
        int tcount;
        qint64 bytes;
    } rows[] = {
        // "Tagged only" without a tag walks everything and counts nothing
        {"tagged only, none", true, {}, TSubDirMode::Normal, 0, 0},
        // a tagged folder includes its subtree
        {"tagged only, Sub", true, {"C:\\Data\\Sub\\"}, TSubDirMode::Normal, 3, 150},
        // a tag below an untagged folder is reached
        {"tagged only, Deep", true, {"C:\\Data\\Sub\\Deep\\"}, TSubDirMode::Normal, 1, 60},
        // "All except tagged": Sub and everything below it stay out
        {"all except Sub", false, {"C:\\Data\\Sub\\"}, TSubDirMode::Normal, 5, 135},
        // a list of files never descends
        {"file entry", false, {}, TSubDirMode::Files, 4, 65},
    };
    for (const Row &r : rows) {
        auto e = entry(QStringLiteral("C:\\Data"), r.mode);
        e->IncludeDirs = r.includeDirs;
        for (const QString &t : r.tagged)
            e->SubDirList.Add(t);
        ASSERT_TRUE(scanner.ScanSourceEntry(*e, false)) << r.name;
        EXPECT_EQ(e->TCount, r.tcount) << r.name;
        EXPECT_EQ(e->IBytes, r.bytes) << r.name;
    }
}

TEST_F(SourceScan, LinksAreFollowedOnlyWhenAllowedAndNeverIntoALoop)
{
    put("C:\\Other\\h.txt", 100);
    ASSERT_EQ(CreateJunction(QStringLiteral("C:\\Data\\Sub\\Out"), QStringLiteral("C:\\Other")), 0);
    ASSERT_EQ(CreateJunction(QStringLiteral("C:\\Data\\Sub\\Loop"), QStringLiteral("C:\\Data")), 0);

    auto off = entry();
    ASSERT_TRUE(scanner.ScanSourceEntry(*off, false));
    EXPECT_EQ(off->TCount, 8);

    scanner.UseJunctions = true;
    auto on = entry();
    ASSERT_TRUE(scanner.ScanSourceEntry(*on, false));
    EXPECT_EQ(on->TCount, 9); // h.txt through Out; Loop leads back and is left alone
    EXPECT_EQ(on->IBytes, 385);

    // the entry's own folder is never treated as a link
    ASSERT_EQ(CreateJunction(QStringLiteral("C:\\Alias"), QStringLiteral("C:\\Data")), 0);
    scanner.UseJunctions = false;
    auto alias = entry(QStringLiteral("C:\\Alias"));
    ASSERT_TRUE(scanner.ScanSourceEntry(*alias, false));
    EXPECT_EQ(alias->TCount, 8);
}

TEST_F(SourceScan, FailedOrCancelledScanLeavesTheEntryAsItWas)
{
    auto e = entry();
    ASSERT_TRUE(scanner.ScanSourceEntry(*e, false));
    ASSERT_EQ(e->ICount, 8);
    put("C:\\Data\\new.bin", 1000);

    CancelAfter cancel(3);
    scanner.SetHost(&cancel);
    EXPECT_FALSE(scanner.ScanSourceEntry(*e, true));
    EXPECT_EQ(e->ICount, 8);
    EXPECT_EQ(e->IBytes, 285);
    EXPECT_EQ(types(e->Include), QStringLiteral("<ohne>:1:5 DOC:1:50 JPG:1:30 TMP:1:70 TXT:4:130"));
    EXPECT_TRUE(cancel.lines[0].startsWith(QStringLiteral("C:\\Data\\")));
    EXPECT_TRUE(cancel.lines[1].startsWith(QStringLiteral("Found: ")));

    scanner.SetHost(nullptr);
    e->SPath = QStringLiteral("C:\\Missing");
    EXPECT_FALSE(scanner.ScanSourceEntry(*e, false));
    EXPECT_EQ(e->ICount, 8);
}

TEST_F(SourceScan, RescanStopsAtTheFirstFailure)
{
    TSourceList list;
    auto a = entry();
    a->DoUpdate = true;
    a->SyncCount = 4;
    auto missing = entry(QStringLiteral("C:\\Missing"));
    missing->DoUpdate = true;
    auto later = entry(QStringLiteral("C:\\Data\\Sub"));
    later->DoUpdate = true;
    list.Add(std::move(a));
    list.Add(std::move(missing));
    list.Add(std::move(later));
    EXPECT_FALSE(scanner.RescanSourceEntries(list, false, false));
    EXPECT_EQ(list[0].ICount, 8);
    EXPECT_FALSE(list[0].DoUpdate);
    EXPECT_EQ(list[0].SyncCount, 0u);
    EXPECT_TRUE(list[1].DoUpdate);
    EXPECT_TRUE(list[2].DoUpdate);
    EXPECT_EQ(list[2].ICount, 0);

    // "all" rescans every checked entry; unchecked ones only when marked
    list.Delete(1);
    list[1].DoUpdate = false;
    list[1].Selected = false;
    EXPECT_TRUE(scanner.RescanSourceEntries(list, true, false));
    EXPECT_EQ(list[1].ICount, 0);
    list[1].Selected = true;
    EXPECT_TRUE(scanner.RescanSourceEntries(list, true, false));
    EXPECT_EQ(list[1].ICount, 3);

    const TSourceTotals t = CheckedTotals(list);
    EXPECT_EQ(t.Files, 11);
    EXPECT_EQ(t.Bytes, 435);
    // an entry whose counts are missing (read from a task file without them, rescan pending)
    // adds nothing: the totals never go negative
    list[1].ICount = -1;
    list[1].IBytes = -1;
    const TSourceTotals pending = CheckedTotals(list);
    EXPECT_EQ(pending.Files, 11 - 3);
    EXPECT_GE(pending.Bytes, 0);
    EXPECT_FALSE(CountsPhrase(pending.Files, pending.Bytes).contains(QLatin1Char('-')));
}

TEST(SourceScanTexts, CountsPhraseAndUpdateLimit)
{
    EXPECT_EQ(CountsPhrase(0, 0), QStringLiteral("No files"));
    EXPECT_TRUE(CountsPhrase(1, 10).startsWith(QStringLiteral("1 file totaling ")));
    EXPECT_TRUE(CountsPhrase(3, 10).startsWith(QStringLiteral("3 files totaling ")));
    EXPECT_FALSE(NeedsManualUpdate(5000));
    EXPECT_TRUE(NeedsManualUpdate(5001));
}

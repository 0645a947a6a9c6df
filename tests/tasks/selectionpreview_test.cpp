/*
 * Checks the preview of the files a source entry selects, against a small folder tree on temporary
 * drives. The fixture's collect() runs CollectSelectedFiles and turns its lines into plain text,
 * leaving the totals in count and bytes for the test to compare. Folder lines begin with "*" when
 * the folder is selected and with "#" when it is not; file lines begin with a space. The tests
 * change the entry or the context between calls, so within a test the order of steps matters.
 */
#include "tasks/SelectionPreview.h"

#include "foundation/FileUtils.h"
#include "tasks/SourceScan.h"
#include "support/TempDrives.h"

#include <gtest/gtest.h>

namespace {

class SelectionPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        put("C:\\Data\\a.txt", 10);
        put("C:\\Data\\b.jpg", 20);
        put("C:\\Data\\Sub\\c.txt", 30);
        put("C:\\Data\\Temp\\d.txt", 40);
        put("C:\\Data\\Temp\\Inner\\e.txt", 50);
        // Sizes come out as bare byte counts, so the expected lines need no unit or rounding.
        ctx.SizeText = [](qint64 s) { return QString::number(s); };
    }

    void put(const QString &path, int size) { drives.write(path, QByteArray(size, 'x')); }

    std::unique_ptr<TExtensionList> entry()
    {
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = QStringLiteral("C:\\Data");
        return e;
    }

    // The lines with the time field cut out, so that they compare as text.
    QStringList collect(const TExtensionList &e, bool inverse, bool fullPaths = false, bool archive = false)
    {
        TPreviewList list;
        // The totals are passed by reference and kept in the fixture, so they are cleared to keep
        // an earlier call in the same test out of the result.
        count = 0;
        bytes = 0;
        CollectSelectedFiles(e.SPath, QString(), QString(), false, inverse, fullPaths, archive, count, bytes, list, e, ctx);
        QStringList out;
        for (const TPreviewLine &l : list) {
            QStringList f = l.Text.split(u'|');
            // A file line has three fields, name, time and size, and the middle one is dropped.
            // Folder lines have fewer; those with "*" get their file count appended, so "*.\Sub"
            // with one file becomes "*.\Sub (1)".
            if (f.size() == 3)
                out << f[0] + u'|' + f[2];
            else
                out << l.Text + (l.Text.startsWith(u'*') ? QStringLiteral(" (%1)").arg(l.Count) : QString());
        }
        return out;
    }

    orvtest::TempDrives drives;
    TPreviewContext ctx;
    int count = 0;
    qint64 bytes = 0;
};

} // namespace

TEST_F(SelectionPreview, PlainWalkMatchesTheScan)
{
    auto e = entry();
    // The number behind a folder counts only the files directly in it, and those files come before
    // its subfolders.
    EXPECT_EQ(collect(*e, false),
              (QStringList{"*.\\ (2)", " a.txt|10", " b.jpg|20", "*.\\Sub (1)", " c.txt|30", "*.\\Temp (1)", " d.txt|40",
                           "*.\\Temp\\Inner (1)", " e.txt|50"}));
    TSourceScanner scanner;
    ASSERT_TRUE(scanner.ScanSourceEntry(*e, false));
    // The scan leaves its totals in the entry, while count and bytes still hold those of the
    // collect() call above: 5 files and 10+20+30+40+50 = 150 bytes. Another collect() in between
    // would replace them.
    EXPECT_EQ(count, e->ICount);
    EXPECT_EQ(bytes, e->IBytes);

    // full paths, and the time field in the locale's "c" form
    TPreviewList list;
    int n = 0;
    qint64 b = 0;
    CollectSelectedFiles(e->SPath, QString(), QString(), false, false, true, false, n, b, list, *e, ctx);
    // Index 0 is the root folder, 1 and 2 are its two files, so 3 is the next folder.
    EXPECT_EQ(list[0].Text, QStringLiteral("*C:\\Data"));
    EXPECT_EQ(list[3].Text, QStringLiteral("*C:\\Data\\Sub"));
    EXPECT_EQ(list[1].Text.split(u'|').size(), 3);
}

TEST_F(SelectionPreview, TaggedFoldersAndInverse)
{
    auto e = entry();
    e->SubDirList.Add(QStringLiteral("C:\\Data\\Temp\\"));
    // A tagged folder gets a single "#" line and is not entered, so Temp\Inner does not appear.
    EXPECT_EQ(collect(*e, false),
              (QStringList{"*.\\ (2)", " a.txt|10", " b.jpg|20", "*.\\Sub (1)", " c.txt|30", "#.\\Temp"}));

    // inverse lists what the filters reject and still marks Temp as not selected
    e->FFilter.SetMode(TFilterMode::Include);
    e->FFilter.SetFilter(QStringLiteral("*.txt"));
    // Sub holds only c.txt, which passes the filter, hence its 0. Unlike the normal listing above,
    // this one does go below Temp and gives Inner a line too.
    EXPECT_EQ(collect(*e, true), (QStringList{"*.\\ (1)", " b.jpg|20", "*.\\Sub (0)", "#.\\Temp", "#.\\Temp\\Inner"}));

    // "Tagged only" with inverse: the tagged folder comes out as "#", the others are listed
    e->IncludeDirs = true;
    e->FFilter.SetMode(TFilterMode::Off);
    EXPECT_EQ(collect(*e, true), (QStringList{"*.\\ (0)", "*.\\Sub (0)", "#.\\Temp"}));
    // With IncludeDirs the tag selects instead of excluding. The root and Sub are walked although
    // unselected, because Temp could not be reached otherwise, and Temp's selection extends to
    // Inner.
    EXPECT_EQ(collect(*e, false),
              (QStringList{"#.\\", "#.\\Sub", "*.\\Temp (1)", " d.txt|40", "*.\\Temp\\Inner (1)", " e.txt|50"}));
}

TEST_F(SelectionPreview, LockFileAndArchiveBit)
{
    put("C:\\Data\\ORVANE.LOCK", 1);
    // Both attributes are set explicitly so that a.txt surely has the archive bit and b.jpg surely
    // lacks it. FileSetAttr returns 0 on success.
    ASSERT_EQ(FileSetAttr(QStringLiteral("C:\\Data\\a.txt"), faArchive, false), 0);
    ASSERT_EQ(FileSetAttr(QStringLiteral("C:\\Data\\b.jpg"), 0, false), 0);
    auto e = entry();
    e->DirMask.clear();
    ctx.UseArchive = true;
    ctx.ArchiveOnly = true;
    const QStringList normal = collect(*e, false, false, true);
    EXPECT_TRUE(normal.contains(QStringLiteral(" a.txt|10")));
    EXPECT_FALSE(normal.contains(QStringLiteral(" b.jpg|20")));
    EXPECT_FALSE(normal.join(u' ').contains(QStringLiteral("LOCK"), Qt::CaseInsensitive));
    const QStringList inverse = collect(*e, true, false, true);
    EXPECT_TRUE(inverse.contains(QStringLiteral(" b.jpg|20")));
    EXPECT_FALSE(inverse.contains(QStringLiteral(" a.txt|10")));

    // without the archive-bit method the bit does not matter
    ctx.ArchiveOnly = false;
    // The archive argument is still true here; only ArchiveOnly in the context has changed, and
    // that alone lets b.jpg back in.
    EXPECT_TRUE(collect(*e, false, false, true).contains(QStringLiteral(" b.jpg|20")));
}

TEST_F(SelectionPreview, LinkOutsideIsFollowedOnlyWhenAllowed)
{
    put("C:\\Other\\z.txt", 7);
    // The target lies outside the entry's folder. This must be an ASSERT, because without the link
    // the first expectation below would pass for the wrong reason.
    ASSERT_EQ(CreateJunction(QStringLiteral("C:\\Data\\Link"), QStringLiteral("C:\\Other")), 0);
    auto e = entry();
    EXPECT_FALSE(collect(*e, false).contains(QStringLiteral(" z.txt|7")));
    ctx.UseJunctions = true;
    EXPECT_TRUE(collect(*e, false).contains(QStringLiteral(" z.txt|7")));
}

// The rules of the named type lists: "New" with a known name updates that list, removing makes
// the list before it current (none after the first, the new last after the last), applying a
// list resets the entry's counts and asks for a rescan, a file's list is added or, with the
// user's word, overwrites a list of the same name in another letter case, and a damaged
// type-list file is refused with a clear error.
#include "tasks/NamedTypeLists.h"

#include "support/TempDrives.h"

#include <gtest/gtest.h>

namespace {

TTimePeriod period;

std::unique_ptr<TExtensionList> entryWith(TIncludeMode mode, const QStringList &types)
{
    auto e = std::make_unique<TExtensionList>(period, TSubDirMode::Normal);
    e->InclMode = mode;
    for (const QString &t : types)
        e->ActiveList().AddType(t, 3, 300);
    return e;
}

TNamedTypeLists threeLists()
{
    TNamedTypeLists lists;
    for (const char *n : {"One", "Two", "Three"})
        NewNamedTypeList(lists, QLatin1String(n), *entryWith(TIncludeMode::Exclude, {QLatin1String(n)}), period);
    return lists;
}

} // namespace

TEST(NamedTypeLists, NewWithAKnownNameUpdatesThatList)
{
    TNamedTypeLists lists = threeLists();
    const auto e = entryWith(TIncludeMode::Include, {QStringLiteral("JPG"), QStringLiteral("<ohne>")});
    EXPECT_EQ(NewNamedTypeList(lists, QStringLiteral("two"), *e, period), 1);
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[1].Name, QStringLiteral("Two"));
    EXPECT_EQ(lists[1].List->InclMode, TIncludeMode::Include);
    EXPECT_EQ(lists[1].List->Include.Names(), (QStringList{QStringLiteral("JPG"), QStringLiteral("<ohne>")}));
    // the statistics of the entry are not taken along
    EXPECT_EQ(lists[1].List->Include.Data(0)->FileCount, 0);
    EXPECT_EQ(NewNamedTypeList(lists, QStringLiteral("Four"), *e, period), 3);
}

TEST(NamedTypeLists, CurrentListAfterRemoving)
{
    struct Row
    {
        int removed, current;
    } rows[] = {{0, -1}, {1, 0}, {2, 1}};
    for (const Row &r : rows) {
        TNamedTypeLists lists = threeLists();
        EXPECT_EQ(DeleteNamedTypeList(lists, r.removed), r.current) << r.removed;
        EXPECT_EQ(lists.size(), 2u);
    }
    TNamedTypeLists one;
    NewNamedTypeList(one, QStringLiteral("Only"), *entryWith(TIncludeMode::Exclude, {}), period);
    EXPECT_EQ(DeleteNamedTypeList(one, 0), -1);
}

TEST(NamedTypeLists, ApplyingResetsTheEntryAndAsksForARescan)
{
    TNamedTypeLists lists = threeLists();
    NewNamedTypeList(lists, QStringLiteral("Pictures"), *entryWith(TIncludeMode::Include, {QStringLiteral("JPG")}), period);
    auto e = entryWith(TIncludeMode::Exclude, {QStringLiteral("TMP")});
    e->ICount = 9;
    ApplyNamedTypeList(lists[3], *e);
    EXPECT_EQ(e->InclMode, TIncludeMode::Include);
    EXPECT_EQ(e->Include.Names(), QStringList{QStringLiteral("JPG")});
    EXPECT_TRUE(e->Exclude.IsEmpty());
    EXPECT_EQ(e->ICount, 0);
    EXPECT_TRUE(e->DoUpdate);
}

TEST(NamedTypeLists, FileListsAddedOrOverwrittenWithTheUsersWord)
{
    TNamedTypeLists lists = threeLists();
    TTypeListFileData data;
    data.Name = QStringLiteral("Pictures");
    data.Mode = Ord(TIncludeMode::Include);
    data.Include = QStringLiteral("JPG,PNG");
    int asked = 0;
    EXPECT_EQ(TakeTypeListFile(lists, 1, data, period, [&] { return ++asked, true; }), 3);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(lists[3].List->Include.Names(), (QStringList{QStringLiteral("JPG"), QStringLiteral("PNG")}));

    // the same name in another case: asked; No keeps the list, Yes replaces that mode's types
    data.Name = QStringLiteral("ONE");
    EXPECT_EQ(TakeTypeListFile(lists, 2, data, period, [&] { return ++asked, false; }), 2);
    EXPECT_EQ(lists[0].List->InclMode, TIncludeMode::Exclude);
    EXPECT_EQ(TakeTypeListFile(lists, 2, data, period, [&] { return ++asked, true; }), 2);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists[0].List->InclMode, TIncludeMode::Include);
    EXPECT_EQ(lists[0].List->Include.Names(), (QStringList{QStringLiteral("JPG"), QStringLiteral("PNG")}));
    EXPECT_EQ(lists[0].List->Exclude.Names(), QStringList{QStringLiteral("One")}); // the other list stays
}

TEST(NamedTypeLists, DamagedFileRefusedWithAClearError)
{
    orvtest::TempDrives drives;
    struct Row
    {
        const char *name;
        QByteArray content;
    } rows[] = {
        {"C:\\garbage.but", QByteArray("\x00\x01\xff\xfe garbage", 12)},
        {"C:\\task.but", QByteArray("[Global]\r\nDirCount=1\r\n")},
        {"C:\\empty.but", QByteArray()},
    };
    for (const Row &r : rows) {
        drives.write(QLatin1String(r.name), r.content);
        TTypeListFileData data;
        QString error;
        EXPECT_FALSE(LoadTypeListFile(QLatin1String(r.name), data, error)) << r.name;
        EXPECT_TRUE(error.contains(QLatin1String(r.name))) << error.toStdString();
    }
    TTypeListFileData data;
    QString error;
    EXPECT_FALSE(LoadTypeListFile(QStringLiteral("C:\\missing.but"), data, error));
    EXPECT_FALSE(error.isEmpty());
}

// History lists: captions and their numbers, order of entries, the stored keys, menus and
// the further string list.
#include "foundation/MemIniFile.h"
#include "support/TempDrives.h"
#include "ui/HistoryList.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {
// Separators become "-", so a position in the result is also the position of the action in the
// menu.
QStringList captionsOf(const QMenu &menu)
{
    QStringList c;
    for (const QAction *a : menu.actions())
        c << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return c;
}
} // namespace

TEST(HistoryListRules, CaptionsAndTheirNumbers)
{
    // The number in a caption is the index plus one in hexadecimal: index 9 gives A, 15 gives 10
    // and 99 gives 64. A menu takes a single & as the mark of a shortcut letter, so without hot
    // keys the & is doubled to show as itself; with them the text is left alone.
    struct Case
    {
        int index;
        const char *text;
        bool hotKeys;
        const char *caption;
    } cases[] = {
        {0, "C:\\Data", true, "1 C:\\Data"},
        {9, "x", true, "A x"},
        {14, "x", true, "F x"},
        {15, "x", true, "10 x"},
        {99, "x", true, "64 x"},
        {0, "a&b", false, "1 a&&b"},
        {0, "a&b", true, "1 a&b"},
    };
    for (const Case &c : cases) {
        const QString caption = HistoryMenuCaption(c.index, QString::fromLatin1(c.text), c.hotKeys);
        EXPECT_EQ(caption, QString::fromLatin1(c.caption));
        // The way back from the caption must give the same index, whatever the text and the
        // hot-key setting.
        EXPECT_EQ(HistoryIndexOfCaption(caption), c.index) << c.caption;
    }
    // A leading & is skipped, then 1A is read as 26, less one is 25.
    EXPECT_EQ(HistoryIndexOfCaption(QStringLiteral("&1A x")), 25);
    EXPECT_EQ(HistoryIndexOfCaption(QStringLiteral("Open")), -1);
    // Numbers start at 1, so 0 stands for no entry and gives -1, just like a caption that does not
    // begin with a number.
    EXPECT_EQ(HistoryIndexOfCaption(QStringLiteral("0 x")), -1);

    EXPECT_EQ(HistoryValueToIni(QStringLiteral(" ")), QStringLiteral("?"));
    EXPECT_EQ(HistoryValueToIni(QStringLiteral("  ")), QStringLiteral("  "));
    EXPECT_EQ(HistoryValueFromIni(QStringLiteral("?")), QStringLiteral(" "));
    EXPECT_EQ(HistoryValueFromIni(QStringLiteral("??")), QStringLiteral("??"));
}

TEST(HistoryListRules, SavedKeysAndStaleOnes)
{
    orvtest::TempDrives drives;
    const QString file = QStringLiteral("C:\\h.ini");
    // History07 and Note are there to see what a save leaves alone: neither has the form of key
    // that the list writes.
    drives.write(file, "[Other]\nA=1\n[Hist]\nHistory0=old0\nHistory1=old1\nHistory2=old2\n"
                       "History07=odd\nNote=keep\n");
    TMemIniFile ini(file);
    // an entry removed from the list does not come back from the older keys
    SaveHistoryEntries(ini, QStringLiteral("Hist"), {QStringLiteral("new"), QStringLiteral(" ")}, false);
    // Two entries were saved, so the old History2 is removed. History07 has a leading zero and
    // does not count as the key of entry 7, so it stays, as does Note.
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("Hist")),
              QStringList({"History0=new", "History1=?", "History07=odd", "Note=keep"}));
    // Section names are found without regard to case, and the stored "?" comes back as a space.
    EXPECT_EQ(LoadHistoryEntries(ini, QStringLiteral("hist"), 15), QStringList({"new", " "}));
    // A save without erasing leaves the section in its place; compare the erasing save below.
    EXPECT_EQ(ini.ReadSections(), QStringList({"Other", "Hist"}));

    SaveHistoryEntries(ini, QStringLiteral("Other"), {QStringLiteral("x")}, true); // erased, moves to the end
    EXPECT_EQ(ini.ReadSections(), QStringList({"Hist", "Other"}));
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("Other")), QStringList({"History0=x"}));

    ini.WriteString(QStringLiteral("Gaps"), QStringLiteral("History0"), QStringLiteral("a"));
    ini.WriteString(QStringLiteral("Gaps"), QStringLiteral("History2"), QStringLiteral("c"));
    ini.WriteString(QStringLiteral("Gaps"), QStringLiteral("History3"), QStringLiteral("d"));
    // The limit counts keys, not entries found: 3 means History0 to History2. The missing History1
    // is skipped, and History3 is not read to make up for it.
    EXPECT_EQ(LoadHistoryEntries(ini, QStringLiteral("Gaps"), 3), QStringList({"a", "c"}));
}

TEST(HistoryList, OrderLimitAndCase)
{
    THistoryList list;
    EXPECT_EQ(list.MaxLen(), 15);
    list.AssignList({"a", "b", "C:\\data", "d"});
    // The same text in another case counts as a duplicate: the old entry leaves its place and the
    // new spelling goes to the front, so the count stays at four.
    list.AddString(QStringLiteral("c:\\Data"));
    EXPECT_EQ(list.Strings(), QStringList({"c:\\Data", "a", "b", "d"}));
    // An empty string is ignored.
    list.AddString(QString());
    EXPECT_EQ(list.Count(), 4);

    list.SetMaxLen(4);
    // The list is already at its limit of 4, so the new entry at the front pushes out the last
    // one, "d".
    list.AddString(QStringLiteral("e"));
    EXPECT_EQ(list.Strings(), QStringList({"e", "c:\\Data", "a", "b"}));
    // Values out of range are ignored, not moved to the nearest limit: the length stays at 4.
    for (int bad : {0, 101, -1}) {
        list.SetMaxLen(bad);
        EXPECT_EQ(list.MaxLen(), 4);
    }
    // A shorter limit cuts the list at once, from the end, where the oldest entries are.
    list.SetMaxLen(2);
    EXPECT_EQ(list.Strings(), QStringList({"e", "c:\\Data"}));
    list.RemString(QStringLiteral("E"));
    EXPECT_EQ(list.Strings(), QStringList({"c:\\Data"}));

    QObject *obj = new QObject;
    list.AddStringObject(QStringLiteral("o"), obj);
    EXPECT_EQ(list.Objects(0), obj);
    // The entry stays and only its object goes. The list reports null afterwards, so no later call
    // meets the old pointer.
    FreeListObjects(list);
    EXPECT_EQ(list.Objects(0), nullptr);
    EXPECT_EQ(list.Count(), 2);
}

TEST(HistoryList, MenuItemsClicksAndRadio)
{
    QMenu menu;
    // An item of the menu's owner; the history must come after it and must never remove it.
    menu.addAction(QStringLiteral("Open ..."));
    QMenu menu2;
    QStringList extra = {QStringLiteral("own")};
    THistoryList list;
    // Makes room for all 20 entries, since the default limit is 15.
    list.SetMaxLen(20);
    QStringList entries;
    // Counts down so that file20 comes first: the entry at index i is file(20 - i).
    for (int i = 20; i >= 1; --i)
        entries << QStringLiteral("file%1").arg(i);
    // This is why the menus and the string list are attached only afterwards: each is filled as it
    // is set.
    list.AssignList(entries); // menus are not rebuilt by this
    list.SetMenu(&menu);
    list.SetMenu2(&menu2);
    list.SetStrList(&extra);
    EXPECT_EQ(list.MenuSizeBefore(), 1);
    EXPECT_EQ(list.SeparatorCount(), 1);
    QStringList captions = captionsOf(menu);
    // One own item, one separator and 20 entries. Entry i therefore stands at position i + 2:
    // position 11 is index 9, shown as A, and position 17 is index 15, shown as 10.
    ASSERT_EQ(captions.size(), 22);
    EXPECT_EQ(captions[1], QStringLiteral("-"));
    EXPECT_EQ(captions[11], QStringLiteral("A file11"));
    EXPECT_EQ(captions[17], QStringLiteral("10 file5"));
    // The string list keeps its own first string and gets the 20 entries behind it, without a
    // separator.
    EXPECT_EQ(extra.size(), 21);

    QObject *sender = nullptr;
    int clicked = -1;
    // The handler receives the index in the list, not the position in the menu, and the menu
    // itself as the sender, not the action that was clicked.
    list.SetOnAutoItemClickIndex([&](QObject *s, int index) {
        sender = s;
        clicked = index;
    });
    menu.actions()[17]->trigger();
    EXPECT_EQ(clicked, 15);
    EXPECT_EQ(sender, &menu);
    QString text;
    // This handler gets the entry's own text, without the number of the caption.
    list.SetOnAutoItemClick([&](QObject *, const QString &t) { text = t; });
    menu.actions()[2]->trigger();
    EXPECT_EQ(text, QStringLiteral("file20"));

    list.SetRadioMenu(true);
    list.SetShowHotKeys(false);
    // Finds the entry by its text without regard to case and checks it.
    EXPECT_TRUE(list.SelectMenuItem(QStringLiteral("FILE5")));
    // The list is full at 20, so file1 drops off the end, and this time the menus and the string
    // list are rebuilt.
    list.AddString(QStringLiteral("new&one"));
    captions = captionsOf(menu);
    EXPECT_EQ(captions[2], QStringLiteral("1 new&&one"));
    // the checked entry is still checked, at its new place
    const int pos = list.Strings().indexOf(QStringLiteral("file5")) + 2;
    // The actions are fetched again because the menu was rebuilt. The new entry moved file5 from
    // index 15 to 16, so it is now at position 18, and the check mark must follow the text, not
    // the position.
    EXPECT_TRUE(menu.actions()[pos]->isChecked());
    EXPECT_EQ(menu2.actions().size(), 21); // separator and 20 entries
    EXPECT_TRUE(menu2.actions()[0]->isSeparator());
    EXPECT_EQ(menu2.actions()[1]->text(), QStringLiteral("1 new&&one"));
    EXPECT_EQ(extra.first(), QStringLiteral("own"));
    EXPECT_EQ(extra[1], QStringLiteral("new&one"));
    // Still 21: the rebuild replaces the earlier entries behind "own" instead of adding another
    // set.
    EXPECT_EQ(extra.size(), 21);

    // Clearing takes away what the list added, separators included, and leaves the owner's menu
    // item and string.
    list.ClearAll();
    EXPECT_EQ(captionsOf(menu), QStringList({"Open ..."}));
    EXPECT_EQ(extra, QStringList({"own"}));
    EXPECT_TRUE(menu2.actions().isEmpty());
}

TEST(HistoryList, SavesAndLoadsThroughAFile)
{
    orvtest::TempDrives drives;
    const QString file = QStringLiteral("C:\\cfg.ini");
    THistoryList list;
    list.AssignList({"one", " ", "three"});
    list.SaveToIni(file, QStringLiteral("Recent"), false);
    list.RemString(QStringLiteral("three"));
    // The second save is shorter and does not erase the section. If it left History2 behind,
    // "three" would come back in the load below.
    list.SaveToIni(file, QStringLiteral("Recent"), false);
    THistoryList back;
    back.LoadFromIni(file, QStringLiteral("Recent"));
    EXPECT_EQ(back.Strings(), QStringList({"one", " "}));
    const TMemIniFile ini(file);
    // The space is stored as "?", while the list loaded above already has it as a space again.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Recent"), QStringLiteral("History1"), QString()), QStringLiteral("?"));
}

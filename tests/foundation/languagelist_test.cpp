// The language list: reading, sorting, names in the shown language and the menu items.
#include "foundation/LanguageList.h"

#include "support/TempDrives.h"

#include <gtest/gtest.h>

namespace {

// A parent menu that records its items.
class FakeMenu : public TLanguageMenuItems
{
public:
    struct Item
    {
        QString caption; // "-" for a separator
        int group = 0;
        int tag = 0;
        bool checked = false;
    };
    QList<Item> items;
    int detached = 0;

    int ItemCount() const override { return int(items.size()); }
    void AddSeparator() override { items.append({"-"}); }
    void AddRadioItem(const QString &caption, int groupIndex, int tag, bool checked) override
    {
        items.append({caption, groupIndex, tag, checked});
    }
    void DeleteLastItem() override { items.removeLast(); }
    void CheckItem(int position) override
    {
        for (Item &i : items)
            if (i.group == items[position].group)
                i.checked = false;
        items[position].checked = true;
    }
    void Detached() override { ++detached; }

    QStringList captions() const
    {
        QStringList l;
        for (const Item &i : items)
            l << i.caption;
        return l;
    }
    QStringList checkedCaptions() const
    {
        QStringList l;
        for (const Item &i : items)
            if (i.checked)
                l << i.caption;
        return l;
    }
};

const QByteArray ListFile = "# languages offered\n"
                            "\n"
                            "  fr = Fran\xc3\xa7" "ais   \n"
                            "de=Deutsch # German\n"
                            "#it=Italiano\n"
                            "nl=\n"
                            "=Nameless\n"
                            "english\n"
                            "eng=english\n"
                            "s=Single letter\n";

TEST(LanguageList, ReadsSkipsAndSortsEntries)
{
    orvtest::TempDrives drives;
    drives.write("C:\\Prog\\Language.cfg", ListFile);
    TLanguageList list("C:\\Prog", "Language.cfg");
    ASSERT_EQ(list.Count(), 5);
    QStringList names, codes;
    for (int i = 0; i < list.Count(); ++i) {
        names << list.Name(i);
        codes << list.GetLangCode(i);
    }
    EXPECT_EQ(names, QStringList({"&System default", "Deutsch", "english", QString::fromUtf8("Fran\xc3\xa7" "ais"),
                                  "Single letter"}));
    EXPECT_EQ(codes, QStringList({"", "de", "en", "fr", ""}));
    EXPECT_EQ(list.PackedCode(1), 'd' | 'e' << 8);
    EXPECT_EQ(TLanguageList::PackLangCode("d"), 0);
    EXPECT_EQ(TLanguageList::PackLangCode("DE"), TLanguageList::PackLangCode("de"));

    // Without the file nothing is listed and no item appears.
    TLanguageList none("C:\\Elsewhere", "Language.cfg");
    EXPECT_EQ(none.Count(), 0);
    FakeMenu menu;
    none.SetMenu(&menu);
    EXPECT_TRUE(menu.items.isEmpty());
}

TEST(LanguageList, MenuItemsFollowExistingItemsAndTheSelection)
{
    orvtest::TempDrives drives;
    drives.write("C:\\Prog\\Language.cfg", "de=Deutsch\nen=English\nfr=Francais\n");
    drives.write("C:\\Prog\\locale\\de\\LC_MESSAGES\\Language.cfg", "de=Deutsch\nen=Englisch\nfr=Franz\xc3\xb6sisch\n");
    FakeMenu menu, other; // the menus outlive the list
    TLanguageList list("C:\\Prog\\", "Language.cfg");
    menu.items = {{"Options"}, {"Style"}};
    list.SetMenu(&menu);
    EXPECT_EQ(list.MenuSizeBefore(), 2);
    EXPECT_EQ(menu.captions(),
              QStringList({"Options", "Style", "-", "&System default", "Deutsch", "English", "Francais"}));
    for (int i = 3; i < menu.items.size(); ++i) {
        EXPECT_EQ(menu.items[i].group, TLanguageList::LanguageGroupIndex);
        EXPECT_EQ(menu.items[i].tag, i - 2);
    }

    // Names in the shown language, sorted again, and exactly the selected item checked.
    EXPECT_TRUE(list.LoadLanguageNames("de"));
    EXPECT_EQ(menu.captions(), QStringList({"Options", "Style", "-", "&System default", "Deutsch", "Englisch",
                                            QString::fromUtf8("Franz\xc3\xb6sisch")}));
    EXPECT_EQ(menu.checkedCaptions(), QStringList({"Deutsch"}));
    EXPECT_EQ(list.LangCode(), "de");
    EXPECT_EQ(list.CurrentLanguage(), "Deutsch");

    // A language without a names file keeps the names of the list; an unknown code selects nothing.
    EXPECT_FALSE(list.LoadLanguageNames("fr"));
    EXPECT_EQ(menu.checkedCaptions(), QStringList({"Francais"}));
    list.LoadLanguageNames("xx");
    EXPECT_EQ(list.LangCode(), "fr");
    EXPECT_EQ(menu.checkedCaptions(), QStringList({"Francais"}));
    EXPECT_FALSE(list.LoadLanguageNames(""));

    // Moving to another menu takes the items away from the first one.
    list.SetMenu(&other);
    EXPECT_EQ(menu.captions(), QStringList({"Options", "Style"}));
    EXPECT_EQ(menu.detached, 1);
    EXPECT_EQ(other.items.size(), 4); // no separator in an empty menu
    EXPECT_EQ(other.items[0].caption, "&System default");
}

TEST(LanguageList, ClickReportsTheCodeOfTheItem)
{
    orvtest::TempDrives drives;
    drives.write("C:\\Prog\\Language.cfg", "de=Deutsch\nen=English\n");
    FakeMenu menu;
    QList<std::pair<TLanguageMenuItems *, QString>> clicks;
    {
        TLanguageList list("C:\\Prog", "Language.cfg");
        list.SetMenu(&menu);
        // No language selected yet: the empty code is the system default.
        EXPECT_EQ(menu.checkedCaptions(), QStringList({"&System default"}));
        list.LangItemClick(2); // no handler: nothing, not even the check
        EXPECT_EQ(menu.checkedCaptions(), QStringList({"&System default"}));
        list.SetOnLanguageItemClick([&](TLanguageMenuItems *sender, const TLangCodeString &code) {
            clicks.append({sender, code});
        });
        list.LangItemClick(2);
        EXPECT_EQ(menu.checkedCaptions(), QStringList({"Deutsch"}));
        list.LangItemClick(1);
        EXPECT_EQ(menu.checkedCaptions(), QStringList({"&System default"}));
    }
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks[0].first, &menu);
    EXPECT_EQ(clicks[0].second, "de");
    EXPECT_EQ(clicks[1].second, "");
    // The list took its items with it.
    EXPECT_TRUE(menu.items.isEmpty());
    EXPECT_EQ(menu.detached, 1);
}

} // namespace

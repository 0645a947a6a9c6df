// Most-recently-used lists in ini sections.
#include "foundation/HistoryLists.h"
#include "foundation/UnicodeIniFile.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "platform/WinAttributes.h"

#include <gtest/gtest.h>

namespace {

// Drive C: of a private drive table; files are named by Windows paths.
class TestDrive
{
public:
    QString file(const QString &name) const { return QStringLiteral("C:\\") + name; }
    QString write(const QString &name, const QByteArray &data) const
    {
        // The Windows path is returned so that callers can pass it straight to the ini classes.
        drives.write(file(name), data);
        return file(name);
    }
    QByteArray read(const QString &windowsPath) const { return drives.read(windowsPath); }
    QString path() const { return drives.root(u'C'); }

    orvtest::TempDrives drives;
};

} // namespace


TEST(HistoryLists, ReadSkipsGapsAndKeepsListForMissingSection)
{
    TestDrive dir;
    // The sample has no History1, an empty History3 and an entry under another prefix, and none of
    // these may reach the list.
    const QString name = dir.write("h.ini", "[Hist]\nHistory0=first\nHistory2=th#ird\nHistory3=\nItem0=other\n");
    TMemIniFile ini(name);
    QStringList list = {"kept"};
    LoadHistory(ini, "Missing", "", list, true);
    EXPECT_EQ(list, QStringList({"kept"}));
    // The section is found regardless of case, and an empty prefix means "History". The final true
    // turns "#" back into a quotation mark.
    LoadHistory(ini, "hist", "", list, true);
    EXPECT_EQ(list, QStringList({"first", "th\"ird"}));
    // The limit counts index numbers, not entries found: 2 covers History0 and the absent
    // History1, so History2 is not reached.
    ReadHistoryList(ini, "Hist", "History", list, 2, false);
    EXPECT_EQ(list, QStringList({"first"}));
    ReadHistoryList(ini, "Hist", "Item", list, 50, false);
    EXPECT_EQ(list, QStringList({"other"}));
}

TEST(HistoryLists, WriteWithAndWithoutErase)
{
    TestDrive dir;
    const QString name = dir.write("w.ini", "[H]\nHistory0=a\nHistory1=b\nHistory2=c\nHistory3=d\nHistory4=e\n");
    {
        TMemIniFile ini(name);
        // Without erasing, only the first three keys are overwritten, and the old History3 and
        // History4 stay behind.
        WriteHistoryList(ini, "H", "", false, {"x", "y\"q", "z"}, 50, true);
        EXPECT_EQ(ini.ReadSectionValues("H"),
                  QStringList({"History0=x", "History1=y#q", "History2=z", "History3=d", "History4=e"}));
        // Erasing first removes those leftovers, so the section holds just the new items.
        SaveHistory(ini, "H", "", true, {"1", "2", "3"}, false);
        EXPECT_EQ(ini.ReadSection("H"), QStringList({"History0", "History1", "History2"}));
        WriteHistoryList(ini, "H", "", true, {"1", "2", "3"}, 2, false);
        EXPECT_EQ(ini.ReadSection("H"), QStringList({"History0", "History1"}));
    }
    // through the settings file; "#" written without coding comes back as a quotation mark
    SaveHistoryToFile(name, "Files", "F", true, {"a#b", "c"}, false);
    QStringList back;
    LoadHistoryFromFile(name, "Files", "F", back, true);
    EXPECT_EQ(back, QStringList({"a\"b", "c"}));
    EXPECT_EQ(TMemIniFile(name).Encoding(), TIniEncoding::Utf16LE);
}

TEST(HistoryLists, AddAndRemove)
{
    QStringList list = {"A", "b", "c"};
    // The match ignores case: "A" is taken out and the new spelling goes to the front, so the
    // length stays at three.
    AddToHistory(list, "a", 50);
    EXPECT_EQ(list, QStringList({"a", "b", "c"}));
    AddToHistory(list, "C", 50);
    EXPECT_EQ(list, QStringList({"C", "a", "b"}));
    AddToHistory(list, "", 50);
    EXPECT_EQ(list.size(), 3);
    // The new item goes in front and the list is cut to three, which drops "b".
    AddToHistory(list, "new", 3);
    EXPECT_EQ(list, QStringList({"new", "C", "a"}));

    QStringList full;
    for (int i = 0; i < 50; ++i)
        full << QString::number(i);
    // No limit is passed here; the list still stays at 50 and loses its oldest item, "49".
    AddHistoryItem(full, "fresh");
    EXPECT_EQ(full.size(), 50);
    EXPECT_EQ(full.first(), QString("fresh"));
    EXPECT_EQ(full.last(), QString("48"));

    RemoveHistoryItem(list, "c");
    EXPECT_EQ(list, QStringList({"new", "a"}));
    // An empty text removes nothing.
    RemoveHistoryItem(list, "");
    EXPECT_EQ(list.size(), 2);
}

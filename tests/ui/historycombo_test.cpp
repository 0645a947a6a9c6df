// History combo boxes and the combo-history functions: look by content, leaving the box,
// what lands in the settings file.
#include "foundation/MemIniFile.h"
#include "support/TempDrives.h"
#include "ui/Application.h"
#include "ui/ComboHistory.h"
#include "ui/HistoryCombo.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// A failed save shows the error box; here it fails the test instead of waiting for a click.
struct NoErrorBoxes
{
    // The handler sits on the object that Application() returns, not in this struct, so it stays
    // in force until the destructor takes it off. Tests declare the guard as their first local: it
    // is then destroyed last, after the combos whose destructors save.
    NoErrorBoxes()
    {
        Application().SetOnException([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    }
    // Sets no handler at all instead of putting an earlier one back, so these guards cannot be
    // nested.
    ~NoErrorBoxes() { Application().SetOnException(nullptr); }
};

// Takes the list entries in order, so one comparison checks content, order and count. The text in
// the edit field is not part of it.
QStringList itemsOf(const QComboBox &c)
{
    QStringList items;
    for (int i = 0; i < c.count(); ++i)
        items << c.itemText(i);
    return items;
}
} // namespace

TEST(HistoryCombo, LookFollowsContentAndReadOnly)
{
    THistoryCombo combo;
    combo.SetMaxItems(15);
    // With an empty list the box looks like a plain edit field; the first item added below turns
    // it into a drop-down.
    combo.UpdateList();
    EXPECT_EQ(ComboBoxStyle(&combo), TComboBoxStyle::Simple);
    combo.AddItem(QStringLiteral("ftp.example.org"));
    EXPECT_EQ(ComboBoxStyle(&combo), TComboBoxStyle::DropDown);
    EXPECT_EQ(itemsOf(combo), QStringList({"ftp.example.org"}));
    // Read-only wins over content: the box still has its one item but loses the drop-down look
    // until read-only is taken back.
    combo.SetReadOnly(true);
    EXPECT_EQ(ComboBoxStyle(&combo), TComboBoxStyle::Simple);
    EXPECT_TRUE(combo.lineEdit()->isReadOnly());
    combo.SetReadOnly(false);
    EXPECT_EQ(ComboBoxStyle(&combo), TComboBoxStyle::DropDown);

    // Replaces the earlier item. FindItem matches the start of an entry and ignores case: "SERVER"
    // fits entries 0 and 1 and gives the first, while "server.t" differs from "Server.one" in its
    // last letter and so gives 1.
    combo.AssignList({"Server.one", "server.two", "other"});
    EXPECT_EQ(combo.FindItem(QStringLiteral("SERVER")), 0);
    EXPECT_EQ(combo.FindItem(QStringLiteral("server.t")), 1);
    EXPECT_EQ(combo.FindItem(QStringLiteral("none")), -1);
    combo.DeleteItem(QStringLiteral("SERVER.ONE"));
    EXPECT_EQ(itemsOf(combo), QStringList({"server.two", "other"}));
}

TEST(HistoryCombo, LeavingSetsModifiedAndAddsTheText)
{
    QWidget w;
    auto *combo = new THistoryCombo(&w);
    combo->setGeometry(10, 10, 200, 22);
    auto *other = new QLineEdit(&w);
    other->setGeometry(10, 50, 100, 22);
    w.show();
    // Qt gives keyboard focus only inside the active window. Without this wait the setFocus calls
    // below might send no focus events, so the test stops here if the window does not become
    // active.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    other->setFocus(Qt::TabFocusReason);
    // Set while the other field has the focus, so "Backup" is the text the combo holds on entry
    // and the one its text is compared with on leaving.
    combo->SetText(QStringLiteral("Backup"));
    combo->setFocus(Qt::TabFocusReason);
    combo->SetText(QStringLiteral("BACKUP")); // only the case changed
    other->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(combo->Modified());
    // The new spelling reaches the list although Modified() is false, so adding the text on exit
    // does not depend on that flag.
    EXPECT_EQ(itemsOf(*combo), QStringList({"BACKUP"}));

    int exits = 0;
    combo->SetOnExit([&](THistoryCombo *) { ++exits; });
    combo->setFocus(Qt::TabFocusReason);
    combo->SetText(QStringLiteral("Weekly"));
    // the list or another window taking the focus is no exit
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    // sendEvent delivers the event before it returns, so the count can be checked at once. The
    // real focus stays on the combo, which lets the next setFocus cause a genuine exit.
    QApplication::sendEvent(combo, &popup);
    EXPECT_EQ(exits, 0);
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(combo->Modified());
    EXPECT_EQ(combo->Text(), QStringLiteral("Weekly"));
    // The text just left goes in front of the older entry.
    EXPECT_EQ(itemsOf(*combo), QStringList({"Weekly", "BACKUP"}));
    EXPECT_EQ(ComboBoxStyle(combo), TComboBoxStyle::DropDown);
}

TEST(HistoryCombo, SavesWhenDestroyedAndRemovedEntriesStayRemoved)
{
    NoErrorBoxes guard;
    orvtest::TempDrives drives;
    const QString file = QStringLiteral("C:\\orvane.ini");
    drives.write(file, "[FtpServer]\r\nHistory0=a\r\nHistory1=b\r\nHistory2=c\r\n");
    {
        // The inner block matters: the combo writes its list when it is destroyed at the closing
        // brace, and only then can the file be read back.
        THistoryCombo combo;
        combo.LoadFromIni(file, QStringLiteral("FtpServer"));
        EXPECT_EQ(itemsOf(combo), QStringList({"a", "b", "c"}));
        // From a, b, c the deletion leaves a, b; adding the existing "b" moves it to the front
        // instead of doubling it, giving b, a. The file must then hold two keys, with no History2
        // left over to bring "c" back.
        combo.DeleteItem(QStringLiteral("c"));
        combo.AddItem(QStringLiteral("b"));
    }
    {
        const TMemIniFile ini(file);
        EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("FtpServer")), QStringList({"History0=b", "History1=a"}));
    }
    {
        THistoryCombo combo;
        // The second way to load: file and section are set first, then Loaded() reads the entries.
        // Called before them it would have no place to read from.
        combo.SetIniFileName(file);
        combo.SetIniSection(QStringLiteral("FtpServer"));
        combo.Loaded();
        EXPECT_EQ(itemsOf(combo), QStringList({"b", "a"}));
        // An empty file name switches off the save in the destructor. Otherwise "z" would be
        // written as History0, which the read after the block would show.
        combo.SetIniFileName(QString()); // not saved
        combo.AddItem(QStringLiteral("z"));
    }
    const TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString(QStringLiteral("FtpServer"), QStringLiteral("History0"), QString()), QStringLiteral("b"));

    THistoryCombo missing;
    // A file that does not exist gives an empty list and no error, but its name is kept as the
    // place to save to. That is why the name is cleared again before this combo is destroyed.
    missing.LoadFromIni(QStringLiteral("C:\\none.ini"), QStringLiteral("FtpServer"));
    EXPECT_EQ(missing.count(), 0);
    EXPECT_EQ(missing.IniFileName(), QStringLiteral("C:\\none.ini"));
    missing.SetIniFileName(QString());
}

TEST(ComboHistory, LoadAddSaveAndSelection)
{
    NoErrorBoxes guard;
    orvtest::TempDrives drives;
    const QString file = QStringLiteral("C:\\h.ini");
    drives.write(file, "[Subjects]\r\nHistory0=Report #1#\r\nHistory2=Weekly\r\nHistory3=Monthly\r\n");
    QComboBox combo;
    // The drop-down count doubles as the length of the history: it limits both the keys that are
    // read and the entries that are kept.
    combo.setMaxVisibleItems(3);
    combo.addItem(QStringLiteral("kept"));
    // A section that is not there leaves the list and the selected text alone, yet the box ends up
    // as Simple although it holds an item.
    LoadComboHistory(file, QStringLiteral("Missing"), &combo, -1, true);
    EXPECT_EQ(itemsOf(combo), QStringList({"kept"}));
    EXPECT_EQ(ComboBoxStyle(&combo), TComboBoxStyle::Simple);
    EXPECT_EQ(SelectedComboText(&combo), QStringLiteral("kept"));

    LoadComboHistory(file, QStringLiteral("Subjects"), &combo, -1, true); // drop-down count 3: keys 0 to 2
    // "kept" is replaced, a stored # comes back as a double quote, the gap at History1 is skipped,
    // and History3 lies beyond the three keys read.
    EXPECT_EQ(itemsOf(combo), QStringList({"Report \"1\"", "Weekly"}));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(ComboBoxStyle(&combo), TComboBoxStyle::DropDown);

    // Found without regard to case: the old "Weekly" goes and the new spelling takes the front
    // place.
    AddComboHistoryItem(&combo, QStringLiteral("WEEKLY"));
    EXPECT_EQ(itemsOf(combo), QStringList({"WEEKLY", "Report \"1\""}));
    AddComboHistoryItem(&combo, QStringLiteral("a"));
    AddComboHistoryItem(&combo, QStringLiteral("b")); // full at 3: the oldest goes
    EXPECT_EQ(itemsOf(combo), QStringList({"b", "a", "WEEKLY"}));
    EXPECT_EQ(SelectedComboText(&combo), QStringLiteral("b"));

    // The limit of 2 writes only the first two of the three items, and the old History2 and
    // History3 must be gone from the section as well.
    SaveComboHistory(file, QStringLiteral("Subjects"), true, &combo, 2, true);
    {
        const TMemIniFile ini(file);
        EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("Subjects")), QStringList({"History0=b", "History1=a"}));
    }
    combo.setItemText(0, QStringLiteral("say \"hi\""));
    // With -1 all three items are written. The quotes of the changed item are stored as #, the
    // reverse of what loading does.
    SaveComboHistory(file, QStringLiteral("Subjects"), false, &combo, -1, true);
    const TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("Subjects")),
              QStringList({"History0=say #hi#", "History1=a", "History2=WEEKLY"}));

    // With nothing selected the result is an empty string, not the text of the first item.
    combo.setCurrentIndex(-1);
    EXPECT_EQ(SelectedComboText(&combo), QString());

    // The object has no parent, so only FreeListObjects can delete it. The destroyed signal proves
    // the deletion, and because no event loop runs before the check, it has to happen within the
    // call.
    QObject *attached = new QObject;
    bool gone = false;
    QObject::connect(attached, &QObject::destroyed, [&] { gone = true; });
    combo.setItemData(1, QVariant::fromValue(attached));
    FreeListObjects(&combo);
    EXPECT_TRUE(gone);
    // The item data must be cleared too, or it would still hold a pointer to the deleted object.
    // The items themselves stay.
    EXPECT_FALSE(combo.itemData(1).isValid());
    EXPECT_EQ(combo.count(), 3);
}

// Window services of the program: hints, style values, help, edits, combo-box histories.
#include "support/gui/ModalDriver.h"
#include "ui/Form.h"
#include "ui/OrvFormUtils.h"
#include "ui/StyleUtils.h"

#include <QHelpEvent>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using orvtest::ModalDriver;

TEST(WindowServices, HintsStyleValuesAndEdits)
{
    QWidget parent;
    // The label sits two levels below the window, so the call has to reach nested children as
    // well.
    auto *box = new QWidget(&parent);
    auto *label = new QLabel(QStringLiteral("x"), box);
    label->setToolTip(QStringLiteral("tip"));
    SetShowHintAll(&parent, false);
    EXPECT_FALSE(label->property("ShowHint").toBool());
    QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    // A result of true means that the event was handled and goes no further, so no tip appears.
    EXPECT_TRUE(QCoreApplication::sendEvent(label, &tip)); // swallowed
    SetShowHintAll(&parent, true);
    EXPECT_TRUE(label->property("ShowHint").toBool());

    // The first value is for the normal style, the second for the dark one.
    EXPECT_EQ(ChooseForStyle(1, 2), 1);
    SetDarkStyleName(DarkStyleName);
    ApplyDarkStyle(true);
    EXPECT_EQ(ChooseForStyle(1, 2), 2);
    // The style holds for the whole application, so it is switched back for the tests that follow.
    ApplyDarkStyle(false);

    QLineEdit e(QStringLiteral("backup_"));
    // With everything selected, plain insertion would replace the text. The append has to drop the
    // selection and go to the end.
    e.selectAll();
    AppendToEdit(&e, QStringLiteral("%date%"));
    EXPECT_EQ(e.text(), QStringLiteral("backup_%date%"));
    EXPECT_FALSE(e.hasSelectedText());
    EXPECT_EQ(e.cursorPosition(), e.text().size());
}

TEST(Help, TopicOpenedThroughTheOpenerOrTheErrorBox)
{
    QString file, topic;
    // The opener stores into local variables of this test, so it must not stay installed after
    // they are gone.
    SetHelpOpener([&](const QString &f, const QString &t) {
        file = f;
        topic = t;
        return true;
    });
    ShowHelpTopic(QStringLiteral("orv-prefs.html"));
    EXPECT_TRUE(file.endsWith(QStringLiteral("/orve-help.chm"))) << file.toStdString();
    EXPECT_EQ(topic, QStringLiteral("orv-prefs.html"));
    // File and topic are joined with "::/". An empty topic gives the bare file name without the
    // separator.
    EXPECT_EQ(HelpTopicLocation(QStringLiteral("C:\\P\\h.chm"), QStringLiteral("a.html#b")),
              QStringLiteral("C:\\P\\h.chm::/a.html#b"));
    EXPECT_EQ(HelpTopicLocation(QStringLiteral("C:\\P\\h.chm"), QString()), QStringLiteral("C:\\P\\h.chm"));

    // An opener that returns false leads to the error box, whose text is read before it is closed.
    SetHelpOpener([](const QString &, const QString &) { return false; });
    ModalDriver d;
    QString message;
    d.step([&](QWidget *w) {
        message = w->findChild<QLabel *>(QStringLiteral("stInfo"))->text();
        w->close();
    });
    ShowHelpTopic();
    EXPECT_EQ(message, QStringLiteral("Help is not available on this system!"));
    EXPECT_TRUE(d.done());
    SetHelpOpener(nullptr);
}

TEST(ComboHistory, TextAndCurrentTextGoToTheTop)
{
    QComboBox box;
    box.setEditable(true);
    box.addItems({QStringLiteral("ftp.one"), QStringLiteral("ftp.two")});
    // The text is already in the list, so it moves to the top and the count stays 2.
    UpdateComboHistory(&box, QStringLiteral("ftp.two"));
    EXPECT_EQ(box.itemText(0), QStringLiteral("ftp.two"));
    EXPECT_EQ(box.count(), 2);
    // This text is in the edit field but not yet among the entries, so it is inserted at the top
    // and the count rises to 3.
    box.setEditText(QStringLiteral("ftp.three"));
    AddComboTextToHistory(&box);
    EXPECT_EQ(box.itemText(0), QStringLiteral("ftp.three"));
    EXPECT_EQ(box.count(), 3);
}

// Number edits in their widgets: typed characters, the input mode, reformatting when the
// focus leaves, the range check and its error box, float edits and the up-down buttons.
#include "foundation/FormatSettings.h"
#include "ui/Application.h"
#include "ui/NumberEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Host window with a second field that can take the focus away from the edit under test. The field
// and the edits created later are children of w, which deletes them. It sits at y = 80, clear of
// the edits at the top.
struct Window
{
    QWidget w;
    QLineEdit *other;
    Window()
    {
        w.resize(300, 120);
        other = new QLineEdit(&w);
        other->setGeometry(10, 80, 100, 21);
    }
    // Focus changes reach the widgets reliably only in an active window, so the tests assert this
    // result before they move the focus.
    bool show()
    {
        w.show();
        QApplication::setActiveWindow(&w);
        return QTest::qWaitForWindowActive(&w);
    }
};

// Collects reported errors and beeps from the application object. The hooks hold a pointer to this
// instance, so the destructor has to take them out before the counters vanish. Tests declare it
// before their widgets, so it also outlives them.
struct Hooks
{
    QStringList errors;
    int beeps = 0;
    Hooks()
    {
        Application().SetOnException([this](const QString &m) { errors << m; });
        Application().SetBeepHook([this](unsigned) { ++beeps; });
    }
    ~Hooks()
    {
        Application().SetOnException(nullptr);
        Application().SetBeepHook(nullptr);
    }
};

} // namespace

TEST(NumberEdit, TypedPrefixSwitchesTheInputModeAndBadKeysBeep)
{
    Hooks hooks;
    TNumberEdit edit;
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
    // The initial "0" has to go first, so that the typed prefix stands at the start of the text.
    edit.clear();
    // The percent sign selects octal, and 17 in octal is 1 * 8 + 7 = 15.
    QTest::keyClicks(&edit, QStringLiteral("%17"));
    EXPECT_EQ(edit.InputMode(), TNumMode::Octal);
    EXPECT_EQ(edit.text(), QStringLiteral("%17"));
    EXPECT_EQ(edit.Value(), 15);
    EXPECT_EQ(edit.StoredValue(), 15); // follows the text at each key release
    EXPECT_EQ(hooks.beeps, 0);

    // Both characters are dropped with a beep each, and the text does not change.
    QTest::keyClicks(&edit, QStringLiteral("9a"));  // neither is octal
    EXPECT_EQ(edit.text(), QStringLiteral("%17"));
    EXPECT_EQ(hooks.beeps, 2);
    edit.setCursorPosition(0);
    // The cursor is at the start, so Delete removes the prefix itself. No beep follows, since the
    // character check does not stop editing keys.
    QTest::keyClick(&edit, Qt::Key_Delete); // editing keys pass
    EXPECT_EQ(edit.text(), QStringLiteral("17"));
    EXPECT_EQ(hooks.beeps, 2);

    edit.selectAll(); // a wholly selected text: the typed key decides
    // The dollar sign replaces the whole text, so it may switch the mode where a character in the
    // middle could not. The result is 1 * 16 + 15 = 31.
    QTest::keyClicks(&edit, QStringLiteral("$1f"));
    EXPECT_EQ(edit.InputMode(), TNumMode::Hex);
    EXPECT_EQ(edit.Value(), 31);
    EXPECT_FALSE(edit.CheckError());
}

TEST(NumberEdit, PropertiesReformatTheValue)
{
    TNumberEdit edit;
    edit.SetNumMode(TNumMode::Hex);
    edit.SetValue(255);
    // Eight hexadecimal digits are shown, padded with zeros. The following property changes
    // reformat the text at once while the value stays 255.
    EXPECT_EQ(edit.text(), QStringLiteral("$000000FF"));
    EXPECT_TRUE(edit.isModified());
    edit.SetGroupDigits(4);
    EXPECT_EQ(edit.text(), QStringLiteral("$0000 00FF"));
    edit.SetGroupDigits(0);
    edit.SetBytes(true);
    // Each byte gets its own prefix and the underscore separates them; reading the text back must
    // still give 255.
    EXPECT_EQ(edit.text(), QStringLiteral("$00_$00_$00_$FF"));
    EXPECT_EQ(edit.Value(), 255);
    edit.SetBytes(false);
    edit.SetNumMode(TNumMode::Bin);
    edit.SetBits(8);
    edit.SetValue(5);
    // The bit count sets the number of binary digits, so 5 is padded to eight. Adding 3 gives 8,
    // which is 00001000.
    EXPECT_EQ(edit.text(), QStringLiteral("!00000101"));
    EXPECT_EQ(edit.cursorPosition(), edit.text().size());
    EXPECT_FALSE(edit.hasSelectedText());
    edit.IncrementValue(3);
    EXPECT_EQ(edit.text(), QStringLiteral("!00001000"));
}

TEST(NumberEdit, LeavingReformatsTheText)
{
    Window win;
    auto *edit = new TNumberEdit(&win.w);
    edit->SetNumMode(TNumMode::Hex);
    ASSERT_TRUE(win.show());
    edit->setFocus(Qt::TabFocusReason);
    // Setting the text leaves it as written. The padding to eight digits comes with the loss of
    // focus.
    edit->setText(QStringLiteral("$ff"));
    win.other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->text(), QStringLiteral("$000000FF"));

    // a switch to another window is no exit
    edit->setFocus(Qt::TabFocusReason);
    edit->setText(QStringLiteral("$1"));
    // The event is sent by hand, so the edit does not really lose the focus. The reason alone
    // makes the difference: a normal exit would have padded the text.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(edit->text(), QStringLiteral("$1"));
}

TEST(RangeEdit, LeavingOutOfRangeReportsOnceAndTakesTheFocusBack)
{
    Hooks hooks;
    Window win;
    auto *edit = new TRangeEdit(&win.w);
    edit->setGeometry(10, 10, 100, 21);
    ASSERT_TRUE(win.show());

    // A value set by the program is cut to the upper bound of 100. Typed text, as below, stays as
    // it is and is checked on leaving.
    edit->SetValue(150);
    EXPECT_EQ(edit->text(), QStringLiteral("100"));

    edit->setFocus(Qt::TabFocusReason);
    edit->setText(QStringLiteral("150"));
    win.other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(edit->RangeError());
    EXPECT_EQ(hooks.beeps, 1);
    // The beep comes at once, but the message arrives later through the event loop, so this polls
    // for up to about a second.
    for (int i = 0; i < 100 && hooks.errors.isEmpty(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(hooks.errors.size(), 1);
    EXPECT_EQ(hooks.errors[0], QStringLiteral("Range check error (0 .. 100)"));
    EXPECT_TRUE(edit->hasFocus());
    // The rejected text stays, so the user can correct it after the focus has come back.
    EXPECT_EQ(edit->text(), QStringLiteral("150"));

    // the error box taking the focus does not check again
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(edit, &out);
    // Gives a delayed second report time to arrive before the count is checked.
    QTest::qWait(20);
    EXPECT_EQ(hooks.errors.size(), 1);

    edit->setText(QStringLiteral("42"));
    win.other->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(edit->RangeError());
    EXPECT_EQ(edit->StoredValue(), 42);
    QTest::qWait(20);
    EXPECT_EQ(hooks.errors.size(), 1);

    // hexadecimal bounds in the message; the check can also be called directly
    edit->SetNumMode(TNumMode::Hex);
    edit->SetMaxValue(255);
    edit->setText(QStringLiteral("$100"));
    try {
        // $100 is 256, one above the bound. A direct call throws to its caller, where leaving the
        // field reports through the application hook. The stored value stays at 42, because a
        // failed check stores nothing.
        edit->CheckRange();
        ADD_FAILURE() << "no range error";
    } catch (const EUserRangeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Range check error ($0 .. $FF)"));
    }
    EXPECT_EQ(edit->StoredValue(), 42);

    // equal bounds: no range
    edit->SetMaxValue(0);
    // Both bounds are 0 now, which turns the check and the cutting off, so 1000 is accepted.
    edit->SetValue(1000);
    EXPECT_EQ(edit->StoredValue(), 1000);
    edit->CheckRange();
    EXPECT_FALSE(edit->RangeError());
}

TEST(FloatEdit, FormatsWithSeparatorsAndRejectsLetters)
{
    // The fixed format settings have to be in place before the edit is created, as its first text
    // is already formatted with them.
    TFormatSettingsScope scope(TFormatSettings::Fixed());
    Hooks hooks;
    TFloatEdit edit;
    EXPECT_EQ(edit.text(), QStringLiteral("0.00"));
    edit.SetThSeparator(u' ');
    edit.SetValue(1234567.891);
    EXPECT_EQ(edit.text(), QStringLiteral("1 234 567.89"));
    // The value is read back from the text, so the third decimal is lost.
    EXPECT_DOUBLE_EQ(edit.GetValue(), 1234567.89);

    edit.clear();
    // Digits, point and exponent pass and give 1.5 * 100 = 150; the "x" is refused with one beep.
    QTest::keyClicks(&edit, QStringLiteral("1.5e2x"));
    EXPECT_EQ(edit.text(), QStringLiteral("1.5e2"));
    EXPECT_EQ(hooks.beeps, 1);
    EXPECT_DOUBLE_EQ(edit.GetValue(), 150.0);

    // An exponent without digits cannot be converted and throws, while a lone minus sign counts as
    // unfinished input and gives the stored value.
    edit.setText(QStringLiteral("1e"));
    EXPECT_THROW(edit.GetValue(), EConvertError);
    edit.setText(QStringLiteral("-"));
    EXPECT_DOUBLE_EQ(edit.GetValue(), 150.0); // the stored value

    edit.SetStepMultiplier(0.5);
    edit.SetValue(1.0);
    // Three steps of 0.5 are added to 1.0.
    edit.IncrementValue(3);
    EXPECT_EQ(edit.text(), QStringLiteral("2.50"));
}

TEST(NumUpDown, StepsItsAssociateAndRefusesASecondButton)
{
    QWidget parent;
    auto *edit = new TNumberEdit(&parent);
    // Both object names are needed for the message checked at the end, which names the edit and
    // its button.
    edit->setObjectName(QStringLiteral("edCount"));
    edit->setGeometry(10, 10, 80, 21);
    auto *ud = new TNumUpDown(&parent);
    ud->setObjectName(QStringLiteral("udCount"));
    ud->SetAssociate(edit);
    // The edit ends at 10 + 80 = 90, where the button starts with the same top and height. On the
    // left side it starts at 10 - 16 = -6.
    EXPECT_EQ(ud->geometry(), QRect(90, 10, 16, 21));
    ud->SetAlignButton(TUDAlignButton::Left);
    EXPECT_EQ(ud->geometry(), QRect(-6, 10, 16, 21));
    ud->SetAlignButton(TUDAlignButton::Right);

    int ups = 0, downs = 0;
    ud->SetOnUpClick([&](TNumUpDown *) { ++ups; });
    ud->SetOnDownClick([&](TNumUpDown *) { ++downs; });
    ud->SetIncrement(5);
    // The button is 21 pixels high: y = 3 lies in the upper half and steps up, y = 18 lies in the
    // lower half and steps down. The value goes 0, 5, 0, -5.
    QTest::mouseClick(ud, Qt::LeftButton, {}, QPoint(8, 3));
    EXPECT_EQ(edit->StoredValue(), 5);
    QTest::mouseClick(ud, Qt::LeftButton, {}, QPoint(8, 18));
    QTest::mouseClick(ud, Qt::LeftButton, {}, QPoint(8, 18));
    EXPECT_EQ(edit->StoredValue(), -5);
    // The plus key counts as an up click as well, which makes it the second one.
    QTest::keyClick(ud, Qt::Key_Plus);
    EXPECT_EQ(edit->StoredValue(), 0);
    EXPECT_EQ(ups, 2);
    EXPECT_EQ(downs, 2);

    auto *second = new TNumUpDown(&parent);
    EXPECT_THROW(second->SetAssociate(edit), Exception);
    try {
        // The call is repeated to read the message. It throws again, so the refused attempt has
        // not changed the association.
        second->SetAssociate(edit);
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("edCount is already associated with udCount"));
    }
    // Declared after its parent, so it is destroyed first and takes itself off the parent's child
    // list before the parent deletes its children.
    QLineEdit plain(&parent);
    second->SetAssociate(&plain); // not a number edit: no association
    EXPECT_EQ(second->Associate(), nullptr);
}

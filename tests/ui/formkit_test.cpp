// The form kit: dialog semantics, anchors, colours, fonts, timers, messages, hooks.
#include "support/gui/ModalDriver.h"
#include "ui/Anchors.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/FramePlacement.h"
#include "ui/Graphics.h"
#include "ui/ShowMessageDlg.h"
#include "ui/TabStops.h"
#include "ui/Timer.h"
#include "foundation/WindowMessages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdexcept>

using orvtest::ModalDriver;

namespace {

// A settings dialog: OK (default), Cancel (Esc), an edit; OK is refused while the edit is empty.
class SettingsDialog : public TForm
{
public:
    // The three buttons carry different modal results, so the value ShowModal returns tells which
    // one was pressed: mrOk, mrCancel or mrRetry.
    SettingsDialog()
    {
        SetBorderStyle(TFormBorderStyle::bsDialog);
        SetClientSize(300, 120);
        edit = new QLineEdit(this);
        SetBounds(edit, 10, 10, 280, 24);
        SetHint(edit, QStringLiteral("Name of the thing"));
        ok = new TButton(this, QStringLiteral("OK"));
        SetBounds(ok, 130, 80, 75, 25);
        ok->SetModalResult(mrOk);
        ok->SetDefault(true);
        cancel = new TButton(this, QStringLiteral("Cancel"));
        SetBounds(cancel, 215, 80, 75, 25);
        cancel->SetModalResult(mrCancel);
        cancel->SetCancel(true);
        other = new TButton(this, QStringLiteral("Other"));
        SetBounds(other, 10, 80, 75, 25);
        other->SetModalResult(mrRetry);
        SetPosition(TPosition::poScreenCenter);
    }
    QLineEdit *edit;
    TButton *ok, *cancel, *other;
    // Counts the close attempts that reached CloseQuery, the refused ones included.
    int queries = 0;
    // Keys in the order KeyDown got them, swallowed ones included.
    QList<int> previewed;
    bool swallowF2 = false;

protected:
    // Only mrOk depends on the edit. With any other result the dialog may close while the edit is
    // empty, which the tests that end with Cancel, Retry or Abort rely on.
    bool CloseQuery() override
    {
        ++queries;
        return ModalResult() != mrOk || !edit->text().isEmpty();
    }
    // The key is recorded before the F2 check, so a swallowed F2 still shows up in previewed.
    // Accepting the event is what marks the key as handled.
    void KeyDown(QKeyEvent *e) override
    {
        previewed.append(e->key());
        if (swallowF2 && e->key() == Qt::Key_F2)
            e->accept();
    }
};

} // namespace

// ShowModal doesn't return until the dialog closes, so each case queues its input in the driver
// first and the driver plays it while the dialog runs.
TEST(FormKit, EscEnterAndCloseBoxGiveTheClassicResults)
{
    struct Case
    {
        const char *what;
        std::function<void(ModalDriver &)> drive;
        TModalResult expected;
    } cases[] = {
        {"Esc presses Cancel", [](ModalDriver &d) { d.key(Qt::Key_Escape); }, mrCancel},
        {"Enter in the edit presses the default button",
         [](ModalDriver &d) {
             // The edit needs text before Enter: CloseQuery refuses mrOk while it is empty, and
             // the dialog would stay open.
             d.step([](QWidget *w) {
                 auto *dlg = static_cast<SettingsDialog *>(w);
                 dlg->edit->setFocus();
                 QTest::keyClicks(dlg->edit, QStringLiteral("abc"));
             });
             d.key(Qt::Key_Return);
         },
         mrOk},
        {"Enter on a focused button presses that button",
         [](ModalDriver &d) {
             // OK is still the default button here, so mrRetry shows that the focused button wins
             // over the default one.
             d.step([](QWidget *w) { static_cast<SettingsDialog *>(w)->other->setFocus(); });
             d.key(Qt::Key_Return);
         },
         mrRetry},
        {"close box gives Cancel", [](ModalDriver &d) { d.closeBox(); }, mrCancel},
    };
    for (const Case &c : cases) {
        // Each case gets a new dialog and driver, so no text, focus or queued step carries over.
        SettingsDialog dlg;
        ModalDriver d;
        c.drive(d);
        EXPECT_EQ(dlg.ShowModal(), c.expected) << c.what;
        // Checks that the queued steps were used up, so a dialog that closed too early is noticed.
        EXPECT_TRUE(d.done()) << c.what;
    }
}

TEST(FormKit, EscWithoutCancelButtonAndEnterWithoutDefaultDoNothing)
{
    SettingsDialog dlg;
    dlg.cancel->SetCancel(false);
    dlg.ok->SetDefault(false);
    ModalDriver d;
    d.key(Qt::Key_Escape).key(Qt::Key_Return).step([](QWidget *w) {
        EXPECT_TRUE(w->isVisible()); // still open after Esc and Enter
        // No button of this dialog carries mrAbort, so getting it back shows that this step ended
        // the dialog and not one of the keys.
        static_cast<TForm *>(w)->SetModalResult(mrAbort);
    });
    EXPECT_EQ(dlg.ShowModal(), mrAbort);
}

TEST(FormKit, HiddenOrDisabledCancelButtonIsNotPressed)
{
    SettingsDialog dlg;
    // The button keeps its Cancel role and is only disabled, so Esc does find a candidate but must
    // not press it.
    dlg.cancel->setEnabled(false);
    ModalDriver d;
    d.key(Qt::Key_Escape).step([](QWidget *w) {
        EXPECT_TRUE(w->isVisible());
        // Closing the window also gives mrCancel, so the result alone can't tell it from a press
        // by Esc. The visibility check before it does that.
        w->close();
    });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
}

TEST(FormKit, CloseQueryKeepsTheDialogOpenAfterAFailedCheck)
{
    SettingsDialog dlg;
    ModalDriver d;
    d.click(QStringLiteral("OK"))
        .step([](QWidget *w) {
            auto *dlg = static_cast<SettingsDialog *>(w);
            EXPECT_TRUE(dlg->isVisible());
            // The refused OK must not leave mrOk behind: the result is back at mrNone and the
            // dialog goes on running.
            EXPECT_EQ(dlg->ModalResult(), mrNone);
            dlg->edit->setText(QStringLiteral("x"));
        })
        .click(QStringLiteral("OK"));
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    // One query for the OK refused on the empty edit, one for the OK accepted with "x".
    EXPECT_EQ(dlg.queries, 2);
}

TEST(FormKit, KeyPreviewSeesKeysBeforeAFocusedEditAndCanSwallowThem)
{
    SettingsDialog dlg;
    dlg.SetKeyPreview(true);
    dlg.swallowF2 = true;
    ModalDriver d;
    d.step([](QWidget *w) {
         auto *dlg = static_cast<SettingsDialog *>(w);
         dlg->edit->setFocus();
         QTest::keyClick(dlg->edit, Qt::Key_A);
         QTest::keyClick(dlg->edit, Qt::Key_F2);
         QTest::keyClick(dlg->edit, Qt::Key_B);
         // keyClick with no modifier types lower case, so Key_A and Key_B arrive as "ab" although
         // previewed holds the key codes.
         EXPECT_EQ(dlg->edit->text(), QStringLiteral("ab"));
     }).key(Qt::Key_Escape);
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    // each key once, even though unhandled keys travel up through the parents
    EXPECT_EQ(dlg.previewed, (QList<int>{Qt::Key_A, Qt::Key_F2, Qt::Key_B, Qt::Key_Escape}));
}

TEST(FormKit, KeyPreviewSeesAKeyPressedWhileAModifierIsHeld)
{
    // the key event of the second key is built where the modifier's was: it is still a new key
    SettingsDialog dlg;
    dlg.SetKeyPreview(true);
    ModalDriver d;
    d.step([](QWidget *w) {
         auto *dlg = static_cast<SettingsDialog *>(w);
         dlg->edit->setFocus();
         QTest::keyClick(dlg->edit, Qt::Key_Up, Qt::AltModifier);
         QTest::keyClick(dlg->edit, Qt::Key_B, Qt::ControlModifier);
     }).key(Qt::Key_Escape);
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    // QTest presses the modifier as a key of its own before the main key, so the two clicks give
    // four entries, and Esc is the fifth.
    EXPECT_EQ(dlg.previewed, (QList<int>{Qt::Key_Alt, Qt::Key_Up, Qt::Key_Control, Qt::Key_B, Qt::Key_Escape}));
}

TEST(FormKit, F11ShowsTheFocusedControlsHintInASelfClosingBox)
{
    SettingsDialog dlg;
    ModalDriver d;
    QString hintText, hintTitle;
    bool timerRuns = false;
    // Three steps pass between two dialogs: the first opens the hint box from the settings dialog,
    // the second works on the box, and the third finds the settings dialog in front again.
    d.step([](QWidget *w) {
         auto *dlg = static_cast<SettingsDialog *>(w);
         dlg->edit->setFocus();
         QTest::keyClick(dlg->edit, Qt::Key_F11);
     })
        .stepNew([&](QWidget *w) {
            auto *box = qobject_cast<TShowMsgDialog *>(w);
            // ASSERT leaves only this lambda, not the test. The captured strings then stay at
            // their initial values and the checks after ShowModal fail as well.
            ASSERT_NE(box, nullptr);
            hintText = box->stInfo->text();
            hintTitle = box->windowTitle();
            timerRuns = box->Timer->IsRunning();
            EXPECT_FALSE(box->btClose->isVisible());
            EXPECT_FALSE(box->imgIcon->isVisible());
            // Fires the timer by hand, so the box closes at once and the test needn't wait for the
            // interval.
            box->Timer->Fire();
        })
        .stepNew([](QWidget *w) {
            // Getting the settings dialog here shows that the tick closed the box.
            EXPECT_TRUE(dynamic_cast<SettingsDialog *>(w));
            w->close();
        });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    EXPECT_TRUE(d.done());
    EXPECT_EQ(hintText, QStringLiteral("Name of the thing"));
    EXPECT_TRUE(hintTitle.isEmpty());
    EXPECT_TRUE(timerRuns);
}

TEST(FormKit, GlobalHintSwitchSuppressesToolTips)
{
    QWidget w;
    w.setToolTip(QStringLiteral("tip"));
    // The switch belongs to the application, not to the widget, so it has to be turned on again
    // below or later tests would run without hints.
    Application().SetShowHint(false);
    QHelpEvent ev(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    // the application filter eats the event: the widget never sees it
    struct Spy : QObject
    {
        int seen = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::ToolTip)
                ++seen;
            return false;
        }
    } spy;
    // Qt runs filters on the application object before those on the receiver, so this spy counts
    // only the events that the application's filter let through.
    w.installEventFilter(&spy);
    QApplication::sendEvent(&w, &ev);
    EXPECT_EQ(spy.seen, 0);
    Application().SetShowHint(true);
    // The same event now gets through, which shows that the switch held it back and not the way
    // the event was built.
    QApplication::sendEvent(&w, &ev);
    EXPECT_EQ(spy.seen, 1);
}

TEST(FormKit, RadioGroupTakesOneTabStop)
{
    struct Case
    {
        // The flags of a button read checked, enabled, focused: {true, false, false} is a checked
        // button that is disabled.
        QList<TRadioStopState> group;
        // Index into group of the button that Tab may stop at, or -1 when none can take the focus,
        // as with a group that is empty or wholly disabled.
        int stop;
    } const cases[] = {
        {{{false, true, false}, {true, true, false}, {false, true, false}}, 1},  // the checked one
        {{{false, true, true}, {true, true, false}}, 1},                         // checked before focused
        {{{false, true, false}, {false, true, true}}, 1},                        // none checked: the focused one
        {{{false, false, false}, {false, true, false}}, 1},                      // else the first enabled one
        {{{false, true, false}, {true, false, false}}, 0},                       // a disabled checked one is passed
        {{{false, false, false}, {true, false, false}}, -1},
        {{}, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RadioTabStop(c.group), c.stop);
}

// A form with a radio group holding another (as a method choice holds its kinds), a group of a
// button group, a time picker and a memo: Tab goes from control to control, enters each radio
// group at its checked button, and no control keeps the key; the arrows move inside a group.
TEST(FormKit, TabGoesFromControlToControlAndEntersRadioGroupsAtTheirCheckedButton)
{
    TForm form;
    form.SetClientSize(400, 300);
    auto *edName = new QLineEdit(&form);
    edName->setObjectName("edName");
    auto *gbMethod = new QGroupBox(&form);
    // The object name is what walk() reports, so it has to match the names in the expected
    // strings.
    auto radio = [](QWidget *parent, const char *name) {
        auto *b = new QRadioButton(QString::fromLatin1(name), parent);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    // Qt makes radio buttons with the same parent exclude each other. These two belong to gbMethod
    // and the next three to kinds, so the groups are independent although one lies inside the
    // other.
    QRadioButton *rbSingle = radio(gbMethod, "rbSingle"), *rbZip = radio(gbMethod, "rbZip");
    auto *kinds = new QWidget(gbMethod);
    QRadioButton *rbDrives = radio(kinds, "rbDrives"), *rbOrigin = radio(kinds, "rbOrigin"),
                 *rbRoot = radio(kinds, "rbRoot");
    auto *time = new QTimeEdit(&form);
    time->setObjectName("time");
    time->setDisplayFormat("HH:mm");
    auto *memo = new QPlainTextEdit(&form);
    memo->setObjectName("memo");
    auto *levels = new QWidget(&form);
    QRadioButton *rbShort = radio(levels, "rbShort"), *rbLong = radio(levels, "rbLong");
    // The levels are grouped by a QButtonGroup as well as by their parent, so that way of grouping
    // is covered too.
    auto *group = new QButtonGroup(&form);
    group->addButton(rbShort);
    group->addButton(rbLong);
    auto *ok = new TButton(&form, "OK");
    ok->setObjectName("ok");
    int y = 4;
    for (QWidget *w : QList<QWidget *>{edName, gbMethod, time, memo, levels, ok}) {
        SetBounds(w, 4, y, 380, w == gbMethod ? 100 : 30);
        y += w == gbMethod ? 104 : 34;
    }
    SetBounds(rbSingle, 4, 4, 120, 20);
    SetBounds(rbZip, 130, 4, 120, 20);
    SetBounds(kinds, 4, 26, 360, 70);
    // The position among the children serves as the row number: 0, 1 and 2 give y 0, 22 and 44.
    for (QRadioButton *b : {rbDrives, rbOrigin, rbRoot})
        SetBounds(b, 4, 22 * int(kinds->children().indexOf(b)), 200, 20);
    SetBounds(rbShort, 4, 4, 100, 20);
    SetBounds(rbLong, 110, 4, 100, 20);
    // None of the checked buttons is the first of its group. A Tab that simply entered at the
    // first button would give other names than those expected.
    rbZip->setChecked(true);
    rbOrigin->setChecked(true);
    rbLong->setChecked(true);
    form.show();
    // The focus checks need an active window; without one, QApplication::focusWidget() can be
    // null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    // Presses Tab or Shift+Tab from the focused control on and collects the names until one comes
    // up again or nothing has the focus. A control that keeps the key repeats at once, so the list
    // ends early and the comparison fails. With seven stops the eighth round meets the first name
    // again; the limit of 12 only guards against a walk that doesn't come round.
    auto walk = [&](bool forward) {
        QStringList names;
        auto text = [&names] { return names.join(QLatin1Char(' ')).toStdString(); };
        for (int i = 0; i < 12; ++i) {
            QWidget *f = QApplication::focusWidget();
            if (!f || names.contains(f->objectName()))
                break;
            names << f->objectName();
            QTest::keyClick(f, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        }
        return text();
    };
    edName->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(walk(true), "edName rbZip rbOrigin time memo rbLong ok");
    ok->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(walk(false), "ok rbLong memo time rbOrigin rbZip edName");
    // A plain text edit would normally insert a tab character; the empty text shows that the key
    // moved the focus instead.
    EXPECT_EQ(memo->toPlainText(), QString());

    // the arrows move inside the inner group; Tab then leaves it and Shift+Tab comes back to the
    // button now checked
    rbOrigin->setFocus(Qt::TabFocusReason);
    // An arrow key checks the button it moves to, so the group's tab stop moves along from
    // rbOrigin to rbRoot.
    QTest::keyClick(rbOrigin, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), rbRoot);
    EXPECT_TRUE(rbRoot->isChecked());
    EXPECT_TRUE(rbZip->isChecked()) << "the outer group keeps its choice";
    QTest::keyClick(rbRoot, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), time);
    QTest::keyClick(time, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), rbRoot);
    // Going back from the inner group leads to the checked button of the outer one, passing the
    // other buttons of both groups.
    QTest::keyClick(rbRoot, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), rbZip);

    // a read-only memo is passed by Tab as any control
    memo->setReadOnly(true);
    memo->setFocus(Qt::TabFocusReason);
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), rbLong);
}

TEST(FormKit, AnchorsAndAlignKeepTheirDistances)
{
    QList<TLayoutItem> items(6);
    const QSize design(400, 300);
    // Design is the rectangle within a client area of DesignClient size. Anchored items keep their
    // distances to the anchored edges from there, so both values have to be set before arranging.
    auto item = [&](int i, QRect r, TAnchors a, TAlign al = TAlign::alNone) {
        items[i].Design = r;
        items[i].DesignClient = design;
        items[i].Anchors = a;
        items[i].Align = al;
    };
    item(0, QRect(0, 0, 100, 40), akLeftTop, TAlign::alClient); // created first, still gets what is left
    item(1, QRect(0, 0, 100, 30), akLeftTop, TAlign::alTop);
    item(2, QRect(0, 0, 100, 50), akLeftTop, TAlign::alBottom);
    item(3, QRect(0, 0, 60, 10), akLeftTop, TAlign::alLeft);
    item(4, QRect(300, 250, 80, 25), akRightBottom);
    item(5, QRect(10, 10, 380, 20), TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    // The client area grows by 100 each way. Top and bottom take the full width, left takes the
    // height between them, 400 - 30 - 50 = 320, and the client item gets the rest, 500 - 60 = 440
    // wide.
    ArrangeControls(QSize(500, 400), items);
    EXPECT_EQ(items[1].Result, QRect(0, 0, 500, 30));
    EXPECT_EQ(items[2].Result, QRect(0, 350, 500, 50));
    EXPECT_EQ(items[3].Result, QRect(0, 30, 60, 320));
    EXPECT_EQ(items[0].Result, QRect(60, 30, 440, 320));
    // Anchored right and bottom only, the item moves by the growth and keeps its size: 300 + 100
    // and 250 + 100.
    EXPECT_EQ(items[4].Result, QRect(400, 350, 80, 25));
    // Anchored on both left and right, the item stretches instead: 380 + 100 = 480. Its height
    // stays, as the bottom isn't anchored.
    EXPECT_EQ(items[5].Result, QRect(10, 10, 480, 20));

    // the same through widgets: a resize of the container moves anchored children
    QWidget parent;
    parent.resize(design);
    parent.show();
    auto *btn = new QWidget(&parent);
    SetBounds(btn, 300, 250, 80, 25);
    SetAnchors(btn, akRightBottom);
    parent.resize(450, 320);
    // Delivers whatever the resize has posted before the geometry is read. The child then moves by
    // the growth of the parent, 50 and 20.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(btn->geometry(), QRect(350, 270, 80, 25));
}

TEST(FormKit, ColoursAreBlueGreenRedAndFontsArePixels)
{
    // The lowest byte is red and the highest of the three is blue: 0xA07000 gives red 0x00, green
    // 0x70 = 112 and blue 0xA0 = 160.
    const QColor c = ColorToQColor(0xA07000);
    EXPECT_EQ(c, QColor(0, 112, 160));
    EXPECT_EQ(QColorToColor(QColor(0xE4, 0xBC, 0x1B)), TColor(0x1BBCE4));
    // A system colour has no fixed value; it is looked up in the palette, here as its Base colour.
    EXPECT_EQ(ColorToQColor(clWindow), QApplication::palette().color(QPalette::Base));
    EXPECT_TRUE(IsSystemColor(clBtnFace));
    EXPECT_FALSE(IsSystemColor(clSkyBlue));

    // A negative height gives the size in pixels, so -11 becomes pixel size 11, and FontHeight
    // turns it back into -11.
    const QFont f = MakeFont(QStringLiteral("Tahoma"), -11, TFontStyle::Bold);
    EXPECT_EQ(f.pixelSize(), 11);
    EXPECT_TRUE(f.bold());
    EXPECT_EQ(FontHeight(f), -11);
    TForm form;
    EXPECT_EQ(form.font().pixelSize(), 11);
}

TEST(FormKit, ImageListsKeepTheirSize)
{
    TImageList il(16, 16);
    QPixmap big(32, 32);
    big.fill(Qt::red);
    // Add returns the index of the new image. The picture is 32x32, but the list hands it out in
    // its own size.
    EXPECT_EQ(il.Add(big), 0);
    EXPECT_EQ(il.Get(0).size(), QSize(16, 16));
    // An index outside the list gives a null pixmap.
    EXPECT_TRUE(il.Get(5).isNull());
    il.SetSize(20, 20);
    // A change of size also applies to images that were added before it.
    EXPECT_EQ(il.Get(0).size(), QSize(20, 20));
}

TEST(FormKit, TimersFireWithoutWaiting)
{
    // The interval of a minute keeps the timer from ticking by itself, so the count below comes
    // from Fire alone.
    TTimer t(nullptr, 60000);
    int ticks = 0;
    t.SetOnTimer([&] { ++ticks; });
    EXPECT_TRUE(t.IsRunning());
    t.SetEnabled(false);
    EXPECT_FALSE(t.IsRunning());
    // Fire calls the handler even though the timer is disabled.
    t.Fire();
    EXPECT_EQ(ticks, 1);
}

TEST(FormKit, WindowMessagesArePostedInOrder)
{
    QList<QList<qintptr>> got;
    // The return value is derived from the message, so the SendMessage check below can tell the
    // handler's own answer from a default: WM_USER + 5 gives WM_USER + 6.
    TMessageReceiver r([&](int msg, qintptr w, qintptr l) {
        got.append({msg, w, l});
        return qintptr(msg + 1);
    });
    EXPECT_TRUE(PostMessage(r.Handle(), WM_USER + 2, 1, 0));
    EXPECT_TRUE(PostMessage(r.Handle(), WM_USER + 3, 0, 7));
    EXPECT_TRUE(got.isEmpty()); // posted, not delivered yet
    // Delivers the events waiting for this receiver, without running an event loop.
    QCoreApplication::sendPostedEvents(&r);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], (QList<qintptr>{WM_USER + 2, 1, 0}));
    EXPECT_EQ(got[1], (QList<qintptr>{WM_USER + 3, 0, 7}));
    // SendMessage calls the handler directly and returns its result, so no events need to be
    // delivered here.
    EXPECT_EQ(SendMessage(r.Handle(), WM_USER + 5), WM_USER + 6);

    // The handle outlives its receiver on purpose: posting to it must return false.
    TWindowHandle gone;
    {
        TMessageReceiver tmp(nullptr);
        gone = tmp.Handle();
    }
    EXPECT_FALSE(PostMessage(gone, WM_USER + 2));
}

TEST(FormKit, HandlerExceptionsBecomeAnErrorBox)
{
    // without a hook: the real error box shows the message
    ModalDriver d;
    QString shown;
    // Guard shows a modal box and returns only after it is closed, so the steps that read and
    // close it are queued beforehand.
    d.step([&](QWidget *w) {
        auto *box = qobject_cast<TShowMsgDialog *>(w);
        ASSERT_NE(box, nullptr);
        shown = box->stInfo->text();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Error"));
    }).key(Qt::Key_Escape);
    EXPECT_FALSE(Application().Guard([] { throw std::runtime_error("disk on fire"); }));
    EXPECT_EQ(shown, QStringLiteral("disk on fire"));

    QStringList hooked;
    Application().SetOnException([&](const QString &m) { hooked << m; });
    // An action that doesn't throw makes Guard return true and leaves the hook alone, so hooked
    // ends up with "second" only.
    EXPECT_TRUE(Application().Guard([] {}));
    EXPECT_FALSE(Application().Guard([] { throw std::runtime_error("second"); }));
    // The hook refers to the local list and has to be removed before the list goes away.
    Application().SetOnException(nullptr);
    EXPECT_EQ(hooked, QStringList{QStringLiteral("second")});
}

TEST(FormKit, BeepHookCounts)
{
    QList<unsigned> beeps;
    Application().SetBeepHook([&](unsigned t) { beeps << t; });
    // The count belongs to the application and may already include beeps of earlier tests, so only
    // the difference is checked.
    const int before = Application().BeepCount();
    MessageBeep(0x30);
    MessageBeep();
    EXPECT_EQ(Application().BeepCount(), before + 2);
    // A call without an argument reaches the hook as 0.
    EXPECT_EQ(beeps, (QList<unsigned>{0x30, 0}));
    // The hook holds a reference to beeps, which ends with this test.
    Application().SetBeepHook(nullptr);
}

TEST(FormKit, WatchdogClosesAForgottenModal)
{
    SettingsDialog dlg;
    {
        ModalDriver d(300);
        // no step closes the dialog
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter rep(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            // This check runs while failures are collected, so a wrong result would show up as a
            // second entry in the count below.
            EXPECT_EQ(dlg.ShowModal(), mrCancel);
        }
        EXPECT_EQ(d.watchdogClosed(), 1);
        // Exactly one failure is expected, the watchdog's own. The check stands after the inner
        // block so that its own outcome is reported normally.
        EXPECT_EQ(failures.size(), 1);
    }
}

// A window's frame is kept inside the work area: a frame that leaves it on any side comes back
// to that side, one that is larger keeps its top left corner (the title bar) inside.
TEST(FrameInsideArea, EverySideAndTooLargeFrames)
{
    // The area ends at x 1280 and y 30 + 994 = 1024. A 300x200 frame past the right edge therefore
    // goes to x 1280 - 300 = 980, and one past the bottom to y 1024 - 200 = 824.
    const QRect area(0, 30, 1280, 994); // a panel along the top
    const struct
    {
        const char *what;
        QRect frame;
        // Only a position is expected, as the frame is moved and not resized. One that is too
        // large starts at the area's top left and runs over the right and bottom edges.
        QPoint expected;
    } rows[] = {
        {"inside", QRect(100, 100, 900, 645), QPoint(100, 100)},
        {"title bar above the area", QRect(18, -20, 902, 645), QPoint(18, 30)},
        {"off the left", QRect(-40, 200, 300, 200), QPoint(0, 200)},
        {"off the right", QRect(1200, 200, 300, 200), QPoint(980, 200)},
        {"off the bottom", QRect(100, 900, 300, 200), QPoint(100, 824)},
        {"wider and taller than the area", QRect(-10, -10, 1400, 1100), QPoint(0, 30)},
    };
    for (const auto &r : rows)
        EXPECT_EQ(FrameInsideArea(r.frame, area), r.expected) << r.what;
}

// A window shown where its frame leaves the screen is brought inside once shown.
TEST(FrameInsideArea, AWindowShownOffTheScreenComesInside)
{
    TForm f;
    f.SetBorderStyle(TFormBorderStyle::bsDialog);
    f.SetClientSize(300, 200);
    // The position is set before show(), so the form first appears with its frame past the left
    // and top edges.
    f.move(-60, -40);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // The area is read from the screen the form is on, so the test doesn't depend on a certain
    // resolution.
    const QRect area = f.screen()->availableGeometry();
    // frameGeometry() includes the title bar and borders, which geometry() would leave out.
    EXPECT_TRUE(area.contains(f.frameGeometry())) << f.frameGeometry().x() << "," << f.frameGeometry().y();
}

// Password, account and logon dialogs: the caller's values change only on OK, the checks on
// closing keep the dialog open with their error box, Skip gives its own result, the quality
// bar and the stored-length limit of the fields.
#include "support/gui/Children.h"
#include "support/gui/ModalDriver.h"
#include "ui/WinUtils.h"
#include "ui/AccountDlg.h"
#include "ui/Application.h"
#include "ui/CryptPwdDlg.h"
#include "ui/LogonDlg.h"
#include "ui/NewPwdDlg.h"
#include "ui/PasswordDlg.h"
#include "ui/PasswordFields.h"
#include "ui/StyleUtils.h"
#include "foundation/UserPrompter.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

using orvtest::child;

// Drives the dialogs through scripted steps and compares what reaches the caller. A test queues
// its steps on a ModalDriver first and then calls the dialog function, which returns only when the
// dialog has closed; the steps find controls by object name and act on them meanwhile. Whatever a
// step captures by reference is compared after the call, together with d.done(). Checks of the
// closing rule, the stored length and the bar's drawing need no running dialog and call the
// functions or widgets directly.
void setText(QWidget *w, const char *name, const QString &text)
{
    child<QLineEdit>(w, name)->setText(text);
}

// click() emits the button's clicked signal without a mouse position, so layout does not matter.
// Qt ignores it on a disabled button, in which case the dialog would stay open.
void press(QWidget *w, const char *name)
{
    child<QAbstractButton>(w, name)->click();
}

// The text of the error box a step closes.
ModalDriver &closeErrorBox(ModalDriver &d, QString &message)
{
    // The box opens on top of a dialog that stays open, hence stepNew instead of step. The text is
    // copied before the box closes, and message is held by reference, so it must outlive the modal
    // call.
    return d.stepNew([&message](QWidget *box) {
        message = child<QLabel>(box, "stInfo")->text();
        box->close();
    });
}

} // namespace

// Every case types "typed" while the caller holds "old". A dialog that wrote its field back on
// Cancel, Esc, Skip or the close box would therefore show up in the password comparison.
TEST(PasswordDialog, ResultAndPasswordOnlyOnOk)
{
    struct Case
    {
        const char *what;
        bool skip;
        // The action has to end the dialog, since nothing else in the step does.
        std::function<void(QWidget *)> act;
        TModalResult result;
        const char *password;
    } cases[] = {
        {"OK", false, [](QWidget *w) { press(w, "OKBtn"); }, mrOk, "typed"},
        {"Enter", false, [](QWidget *w) { QTest::keyClick(child<QLineEdit>(w, "edtPwd"), Qt::Key_Return); }, mrOk,
         "typed"},
        {"Cancel", true, [](QWidget *w) { press(w, "CancelBtn"); }, mrCancel, "old"},
        {"Esc", true, [](QWidget *w) { QTest::keyClick(child<QLineEdit>(w, "edtPwd"), Qt::Key_Escape); }, mrCancel,
         "old"},
        {"Skip", true, [](QWidget *w) { press(w, "btnSkip"); }, mrYes, "old"},
        {"close box", false, [](QWidget *w) { w->close(); }, mrCancel, "old"},
    };
    for (const Case &c : cases) {
        ModalDriver d;
        // Starts as the opposite of the expected value, so the comparison after the call fails if
        // the step never sets it.
        bool skipShown = !c.skip;
        d.step([&](QWidget *w) {
            skipShown = child<QWidget>(w, "btnSkip")->isVisible();
            // The field starts empty although the caller's password is "old": this dialog does not
            // prefill.
            EXPECT_TRUE(child<QLineEdit>(w, "edtPwd")->text().isEmpty());
            EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "edtPwd"));
            setText(w, "edtPwd", QStringLiteral("typed"));
            c.act(w);
        });
        QString pwd = QStringLiteral("old");
        EXPECT_EQ(ShowPasswordDialog(CenterScreenPos, QStringLiteral("Title"), QStringLiteral("Prompt"), c.skip, pwd),
                  c.result)
            << c.what;
        EXPECT_EQ(pwd, QString::fromLatin1(c.password)) << c.what;
        EXPECT_EQ(skipShown, c.skip) << c.what;
        EXPECT_TRUE(d.done()) << c.what;
    }
}

TEST(PasswordDialog, PromptSizingPasteAndSystemCodePage)
{
    ModalDriver d;
    QString caption;
    int labelHeight = 0, clientWidth = 0;
    // Filled before the dialog opens, with a character outside ASCII so that the paste also
    // exercises the conversion to bytes.
    QApplication::clipboard()->setText(QStringLiteral("p\u00e4sted"));
    d.step([&](QWidget *w) {
        caption = w->windowTitle();
        labelHeight = child<QLabel>(w, "lblPrompt")->height();
        clientWidth = w->width();
        // F11: a field's text hint, another control's hint.
        auto *form = static_cast<TForm *>(w);
        EXPECT_EQ(form->HintOf(child<QLineEdit>(w, "edtPwd")), QStringLiteral("Password"));
        EXPECT_EQ(form->HintOf(child<QWidget>(w, "bbPaste")), QStringLiteral("Paste from clipboard"));
        // Existing text shows that pasting replaces the content: the expected result holds no
        // trace of "gone".
        setText(w, "edtPwd", QStringLiteral("gone"));
        press(w, "bbPaste");
        press(w, "OKBtn");
    });
    QByteArray pwd("old");
    // The length of this single line, not the number of lines, is what must push the width past
    // 320.
    const QString wide = QStringLiteral("A prompt line that is clearly wider than the dialog is designed to be, "
                                        "so the dialog grows");
    EXPECT_EQ(QueryPasswordAnsi(CenterScreenPos, QStringLiteral("Encrypted backup"),
                                QStringLiteral("Line one\r\nLine two\r\n") + wide, false, pwd),
              mrOk);
    EXPECT_EQ(caption, QStringLiteral("Encrypted backup"));
    // Six characters become seven bytes, because U+00E4 is encoded as c3 a4.
    EXPECT_EQ(pwd, QByteArray("p\xc3\xa4sted")); // UTF-8 is the system code page
    EXPECT_GT(labelHeight, 3 * 11);              // three lines
    EXPECT_GT(clientWidth, 320);
    EXPECT_TRUE(d.done());

    // The Boolean forms offer no Skip.
    d.step([](QWidget *w) {
        EXPECT_FALSE(child<QWidget>(w, "btnSkip")->isVisible());
        press(w, "CancelBtn");
    });
    // Cancel must return false and leave this value as it is.
    QString s = QStringLiteral("keep");
    EXPECT_FALSE(InputPasswordStrAt(CenterScreenPos, QStringLiteral("T"), QStringLiteral("P"), s));
    EXPECT_EQ(s, QStringLiteral("keep"));
    EXPECT_TRUE(d.done());
}

// A single call of the dialog sees three presses of OK: too short, not matching, accepted. The
// steps alternate between the dialog and its error box in the order in which they appear, and
// after each error the focus must be in the field that needs correcting.
TEST(CryptPwdDialog, ChecksOnOkKeepTheDialogOpen)
{
    ModalDriver d;
    QString first, second;
    d.step([](QWidget *w) {
        // Both fields are equal, so only the length can fail: 5 characters against a minimum of 8.
        setText(w, "edtPwd", QStringLiteral("short"));
        setText(w, "edtRepPwd", QStringLiteral("short"));
        press(w, "OKBtn");
    });
    closeErrorBox(d, first);
    d.step([](QWidget *w) {
        EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "edtPwd"));
        setText(w, "edtPwd", QStringLiteral("long enough"));
        // Eleven characters satisfy the minimum, and only the case of the last letter differs, so
        // the comparison has to be case-sensitive to fail here.
        setText(w, "edtRepPwd", QStringLiteral("long enougH"));
        press(w, "OKBtn");
    });
    closeErrorBox(d, second);
    d.step([](QWidget *w) {
        EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "edtRepPwd"));
        // Only the repetition is corrected. OK can succeed only if the first field kept its text
        // through the error.
        setText(w, "edtRepPwd", QStringLiteral("long enough"));
        press(w, "OKBtn");
    });
    QByteArray pwd("old");
    EXPECT_TRUE(ShowCryptPwdDialog(QStringLiteral("Encryption"), QStringLiteral("Password of the run"), pwd, 8));
    EXPECT_EQ(pwd, QByteArray("long enough"));
    EXPECT_EQ(first, QStringLiteral("Minimum length of password is 8 characters"));
    EXPECT_EQ(second, QStringLiteral("Passwords do not match!"));
    EXPECT_TRUE(d.done());

    // An empty password passes whatever the minimum; Cancel changes nothing.
    d.step([](QWidget *w) { press(w, "OKBtn"); });
    // The caller still holds "long enough" from the first call, yet OK without typing yields an
    // empty password, so the fields open empty here.
    EXPECT_TRUE(ShowCryptPwdDialog(QStringLiteral("E"), QString(), pwd, 8));
    EXPECT_TRUE(pwd.isEmpty());
    d.step([](QWidget *w) {
        // One unrepeated character would fail the checks, but no step for an error box is queued:
        // Cancel closes without checking.
        setText(w, "edtPwd", QStringLiteral("x"));
        press(w, "CancelBtn");
    });
    pwd = "kept";
    EXPECT_FALSE(ShowCryptPwdDialog(QStringLiteral("E"), QString(), pwd, 8));
    EXPECT_EQ(pwd, QByteArray("kept"));
    EXPECT_TRUE(d.done());
}

// The rule as a pure function, without a dialog. An empty password is the special case, and
// whether it is exempt from the minimum depends on the caller.
TEST(PasswordChecks, TableOfTheClosingRule)
{
    struct Case
    {
        const char *pwd, *rep;
        int minLength;
        // Exempts only the empty password from the minimum. Seven characters against 8 are still
        // too short with it set, and an empty password with "x" as repetition is still a mismatch.
        bool emptyPasses;
        TPwdCheck expected;
    } cases[] = {
        {"", "", 8, true, TPwdCheck::Ok},              // new password and encryption password
        {"", "", 8, false, TPwdCheck::TooShort},       // account with a minimum
        {"", "", 0, false, TPwdCheck::Ok},
        {"1234567", "1234567", 8, true, TPwdCheck::TooShort},
        {"12345678", "12345678", 8, false, TPwdCheck::Ok},
        {"12345678", "12345679", 8, true, TPwdCheck::Mismatch},
        {"abc", "ABC", 0, true, TPwdCheck::Mismatch},  // case matters
        {"", "x", 8, true, TPwdCheck::Mismatch},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckNewPassword(QString::fromLatin1(c.pwd), QString::fromLatin1(c.rep), c.minLength, c.emptyPasses),
                  c.expected)
            << c.pwd << "/" << c.rep << " min " << c.minLength;
}

TEST(NewPwdDialog, ConfirmationRevealAndQuality)
{
    ModalDriver d;
    QString error;
    // Both start as true because the first dialog is expected to hide the two controls.
    bool confVisible = true, showVisible = true;
    int quality7 = -1, quality8 = -1, narrowed = 0, full = 0;
    d.step([&](QWidget *w) {
        confVisible = child<QWidget>(w, "pnConf")->isVisible();
        showVisible = child<QWidget>(w, "btnShow")->isVisible();
        narrowed = child<QWidget>(w, "edtPwd")->width();
        // The repeat field is hidden here, but its width serves as the reference: without the
        // reveal button the first field must be just as wide.
        full = child<QWidget>(w, "edtRepPwd")->width();
        // Seven characters of mixed kinds; the next text adds only "#" and so reaches the minimum
        // of 8. The pair separates the effect of the length from that of the variety.
        setText(w, "edtPwd", QStringLiteral("Ab1!Cd2"));
        quality7 = child<TQualityBar>(w, "imgBar")->Quality();
        setText(w, "edtPwd", QStringLiteral("Ab1!Cd2#"));
        quality8 = child<TQualityBar>(w, "imgBar")->Quality();
        // Seven characters would miss the minimum that the quality bar applies, yet OK accepts
        // them.
        setText(w, "edtPwd", QStringLiteral("new one"));
        press(w, "OKBtn"); // no confirmation: no check
    });
    QString pwd = QStringLiteral("old");
    EXPECT_TRUE(InputNewPassword(CenterScreenPos, QStringLiteral("New"), pwd));
    EXPECT_EQ(pwd, QStringLiteral("new one"));
    EXPECT_FALSE(confVisible);
    EXPECT_FALSE(showVisible);
    EXPECT_EQ(narrowed, full);
    EXPECT_EQ(quality7, 0); // below the minimum of 8, however strong
    EXPECT_GT(quality8, 0);

    // Confirming with the reveal button: both fields prefilled, the first one narrower.
    QLineEdit::EchoMode revealed = QLineEdit::Password;
    d.step([&](QWidget *w) {
        EXPECT_TRUE(child<QWidget>(w, "pnConf")->isVisible());
        EXPECT_EQ(child<QLineEdit>(w, "edtRepPwd")->text(), QStringLiteral("secret12"));
        // The reveal button takes its space from the first field only.
        EXPECT_LT(child<QWidget>(w, "edtPwd")->width(), child<QWidget>(w, "edtRepPwd")->width());
        press(w, "btnShow");
        // Read from the repeat field to show that one press of the button reveals that field as
        // well.
        revealed = child<QLineEdit>(w, "edtRepPwd")->echoMode();
        // Only the first field changes and the other keeps "secret12". Both have 8 characters, so
        // the length passes and the mismatch is what gets reported.
        setText(w, "edtPwd", QStringLiteral("changed!"));
        press(w, "OKBtn");
    });
    closeErrorBox(d, error);
    // The error left the dialog open, so a further step must close it or the call would not
    // return.
    d.step([](QWidget *w) { press(w, "CancelBtn"); });
    pwd = QStringLiteral("secret12");
    EXPECT_FALSE(ShowNewPwdDialogStr(QStringLiteral("New"), pwd, true, true, 8));
    EXPECT_EQ(pwd, QStringLiteral("secret12"));
    EXPECT_EQ(error, QStringLiteral("Passwords do not match!"));
    EXPECT_EQ(revealed, QLineEdit::Normal);

    // An empty password passes a confirming dialog whatever the minimum.
    d.step([](QWidget *w) {
        // This dialog prefills from the caller's "x", so both fields have to be cleared to present
        // an empty password.
        setText(w, "edtPwd", QString());
        setText(w, "edtRepPwd", QString());
        press(w, "OKBtn");
    });
    QByteArray ansi("x");
    EXPECT_TRUE(ShowNewPwdDialogAnsi(QStringLiteral("New"), ansi, true, true, 8));
    EXPECT_TRUE(ansi.isEmpty());
    EXPECT_TRUE(d.done());
}

// The limit is 64 bytes in UTF-8, not 64 characters: it admits 64 letters "a" but only 32 of
// U+00E4. Typing is refused at the limit instead of the text being shortened later.
TEST(PasswordFields, StoredPasswordsAreNeverCut)
{
    // The dialog is not run modally here; key events go straight to its field.
    TNewPwdDialog dlg;
    QLineEdit *e = dlg.edtPwd;
    e->setFocus();
    QTest::keyClicks(e, QString(70, QLatin1Char('a')));
    EXPECT_EQ(e->text().size(), 64); // the field refuses what the stored form would drop
    e->clear();
    for (int i = 0; i < 40; ++i) { // two bytes each in the system code page
        // Key code 0 with the character as the event's text enters U+00E4 without depending on a
        // keyboard layout. sendEvent delivers at once, so the text can be read right after the
        // loop.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x00e4)));
        QCoreApplication::sendEvent(e, &press);
    }
    // Forty characters would need 80 bytes. The field stops after 32 of them, at exactly 64.
    EXPECT_EQ(e->text().toUtf8().size(), 64);
    EXPECT_EQ(e->text().size(), 32);

    // A longer text set by the program can still be shortened.
    e->setText(QString(80, QLatin1Char('b')));
    // With the cursor at the end, Backspace removes the last character.
    e->end(false);
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text().size(), 79);
    // At 79 characters the text is still over 64, so a further letter is refused although deleting
    // was allowed.
    QTest::keyClick(e, Qt::Key_B);
    EXPECT_EQ(e->text().size(), 79);

    // 63 bytes plus a four-byte character make 67. One byte would still fit, but a character is
    // never split, so the whole of it is dropped and 63 remain.
    EXPECT_EQ(FitPasswordToStore(QString(63, QLatin1Char('a')) + QString::fromUtf8("\xf0\x9f\x98\x80")),
              QString(63, QLatin1Char('a')));
    // The password dialog (existing passwords, for example of an archive) has no limit.
    TPasswordDialog pd;
    pd.edtPwd->setFocus();
    // The same 70 keys that the other dialog cut off at 64 all arrive here.
    QTest::keyClicks(pd.edtPwd, QString(70, QLatin1Char('a')));
    EXPECT_EQ(pd.edtPwd->text().size(), 70);
}

TEST(AccountDialog, NameAndPasswordOnlyOnOk)
{
    ModalDriver d;
    QString error;
    d.step([](QWidget *w) {
        EXPECT_EQ(child<QLineEdit>(w, "edtPwd")->text(), QStringLiteral("pw"));
        EXPECT_EQ(child<QLineEdit>(w, "edtRepPwd")->text(), QStringLiteral("pw"));
        EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(w, "edtName"));
        // With a minimum of 8 this dialog rejects even an empty password, unlike the encryption
        // and new password dialogs. The two fields match, so the error can only come from the
        // length.
        setText(w, "edtPwd", QString());
        setText(w, "edtRepPwd", QString());
        press(w, "OKBtn");
    });
    closeErrorBox(d, error);
    // The dialog is still open after the error; this step corrects it and ends the call.
    d.step([](QWidget *w) {
        setText(w, "edtName", QStringLiteral("backup"));
        setText(w, "edtPwd", QStringLiteral("12345678"));
        setText(w, "edtRepPwd", QStringLiteral("12345678"));
        press(w, "OKBtn");
    });
    QString user = QStringLiteral("admin"), pwd = QStringLiteral("pw");
    EXPECT_TRUE(ShowAccountDialog(QStringLiteral("Account"), QStringLiteral("Hint"), user, pwd, true, true, 8));
    EXPECT_EQ(error, QStringLiteral("Minimum length of password is 8 characters"));
    EXPECT_EQ(user, QStringLiteral("backup"));
    EXPECT_EQ(pwd, QStringLiteral("12345678"));

    QString f11;
    d.step([&](QWidget *w) {
        // The confirmation panel depends on a flag of the call, which is off this time.
        EXPECT_FALSE(child<QWidget>(w, "pnConf")->isVisible());
        auto *form = static_cast<TForm *>(w);
        f11 = form->HintOf(child<QLineEdit>(w, "edtPwd"));
        setText(w, "edtName", QStringLiteral("other"));
        // The name has already been changed to "other" when Esc arrives, so an unchanged caller
        // value proves that the edit was discarded.
        QTest::keyClick(child<QLineEdit>(w, "edtName"), Qt::Key_Escape);
    });
    EXPECT_FALSE(ShowAccountDialog(QStringLiteral("Account"), QString(), user, pwd, false, false, 0));
    EXPECT_EQ(user, QStringLiteral("backup"));
    EXPECT_EQ(f11, QStringLiteral("Password:")); // a labelled field without hint: its label
    EXPECT_TRUE(d.done());
}

// With Skip offered, Esc counts as Skip and gives mrIgnore; without it, the Cancel button gives
// mrCancel. Name and password reach the caller only with mrOk.
TEST(LogonDialog, SkipHasItsOwnResult)
{
    struct Case
    {
        const char *what;
        bool skip;
        std::function<void(QWidget *)> act;
        TModalResult result;
    } cases[] = {
        {"Logon", true, [](QWidget *w) { press(w, "OKBtn"); }, mrOk},
        {"Skip", true, [](QWidget *w) { press(w, "SkipBtn"); }, mrIgnore},
        {"Esc with Skip", true, [](QWidget *w) { QTest::keyClick(child<QLineEdit>(w, "PwdEdit"), Qt::Key_Escape); },
         mrIgnore},
        {"Cancel", false, [](QWidget *w) { press(w, "CancelBtn"); }, mrCancel},
    };
    for (const Case &c : cases) {
        ModalDriver d;
        // These pointers are only compared after the call, never dereferenced, as the dialog may
        // be gone by then.
        QWidget *focused = nullptr, *pwdEdit = nullptr;
        d.step([&](QWidget *w) {
            focused = QApplication::focusWidget();
            pwdEdit = child<QWidget>(w, "PwdEdit");
            EXPECT_EQ(child<QWidget>(w, "SkipBtn")->isVisible(), c.skip);
            // Sets the text of the editable combo box, so the name need not be in its list.
            child<QComboBox>(w, "cbName")->setEditText(QStringLiteral("newuser"));
            setText(w, "PwdEdit", QStringLiteral("secret"));
            c.act(w);
        });
        QString user = QStringLiteral("olduser"), pwd = QStringLiteral("oldpwd");
        EXPECT_EQ(ShowLogonDialog(QStringLiteral("Server"), QStringLiteral("Log on"), c.skip, user, pwd), c.result)
            << c.what;
        EXPECT_EQ(focused, pwdEdit) << c.what; // a user name is given: the password has the focus
        // One condition covers both values: they are taken over together or not at all.
        const bool ok = c.result == mrOk;
        EXPECT_EQ(user, ok ? QStringLiteral("newuser") : QStringLiteral("olduser")) << c.what;
        EXPECT_EQ(pwd, ok ? QStringLiteral("secret") : QStringLiteral("oldpwd")) << c.what;
        EXPECT_TRUE(d.done()) << c.what;
    }
}

TEST(DialogPrompter, FoundationPromptsUseTheDialogs)
{
    Application(); // the application object registers the prompter
    // ASSERT rather than EXPECT, because the pointer is used below.
    IUserPrompter *p = UserPrompter();
    ASSERT_NE(p, nullptr);
    ModalDriver d;
    QString caption, prompt;
    d.step([&](QWidget *w) {
        caption = w->windowTitle();
        prompt = child<QLabel>(w, "lblPrompt")->text();
        setText(w, "edtPwd", QStringLiteral("share pw"));
        press(w, "OKBtn");
    });
    QString pwd;
    EXPECT_TRUE(p->AskPassword(QStringLiteral("Network"), QStringLiteral("Password needed"), pwd));
    EXPECT_EQ(pwd, QStringLiteral("share pw"));
    EXPECT_EQ(caption, QStringLiteral("Network"));
    EXPECT_EQ(prompt, QStringLiteral("Password needed"));
    // Queued for the retry question that follows, where Esc must count as "no".
    d.key(Qt::Key_Escape);
    EXPECT_FALSE(p->AskRetry(QStringLiteral("Insert medium")));
    EXPECT_TRUE(d.done());
}

// The colour runs from red to yellow over the first half by raising green, then on to clGreen over
// the second. At 25 of 100 green is 255 / 2, rounded to 128; at 75 both red and green lie halfway
// between (255, 255, 0) and (0, 128, 0), which gives (128, 192, 0).
TEST(QualityBar, ColourRampAndFill)
{
    struct Case
    {
        int x;
        TColor colour;
    } cases[] = {{0, clRed}, {25, RGB(255, 128, 0)}, {50, clYellow}, {75, RGB(128, 192, 0)}, {100, clGreen}};
    for (const Case &c : cases)
        EXPECT_EQ(QualityBarColor(c.x, 100), c.colour) << c.x;

    // At 100 pixels wide, a column number equals its percentage.
    QImage img(100, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    DrawQualityBar(p, img.rect(), 40, QColor(Qt::blue));
    // Painting must have ended before the pixels are read.
    p.end();
    // Column 5 is a tenth of the way to yellow at 50, so green is 25.5, rounded to 26.
    EXPECT_EQ(img.pixelColor(5, 10), QColor(255, 26, 0)); // left part: the ramp
    EXPECT_EQ(img.pixelColor(60, 10), QColor(Qt::blue));  // after 40 %: the background
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));   // the frame
    EXPECT_EQ(img.pixelColor(99, 19), QColor(Qt::black));
}

TEST(QualityBar, ScreenshotsInTheLightAndTheDarkStyle)
{
    auto shoot = [](const QString &tag) {
        ModalDriver d;
        // The picture is queued ahead of the Cancel step, because it needs the dialog still open.
        d.grab(QStringLiteral("newpwd-quality-%1.png").arg(tag)).step([](QWidget *w) { press(w, "CancelBtn"); });
        QString pwd = QStringLiteral("Ab1!Cd2#Ef");
        ShowNewPwdDialogStr(QStringLiteral("New password"), pwd, true, true, 8);
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(QFileInfo::exists(ModalDriver::screenshotDir() + QStringLiteral("/newpwd-quality-%1.png").arg(tag)));
    };
    shoot(QStringLiteral("light"));
    // The name of the style is set before the style is applied, and the check that it is active
    // comes before the second picture, which would otherwise show the wrong style.
    SetDarkStyleName(DarkStyleName);
    ApplyDarkStyle(true);
    ASSERT_TRUE(StyleIsActive());
    shoot(QStringLiteral("dark"));
    // Switches the style off again so that tests running later in the same process do not inherit
    // it.
    ApplyDarkStyle(false);
}

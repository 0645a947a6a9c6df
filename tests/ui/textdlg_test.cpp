// Small text, confirmation and file-view dialogs.
#include "support/TestSupport.h"
#include "support/gui/Children.h"
#include "support/gui/ModalDriver.h"
#include "ui/WinUtils.h"
#include "ui/ConfirmDelDirDlg.h"
#include "ui/ConfirmDeleteDlg.h"
#include "ui/InputStringDlg.h"
#include "ui/MemoDlg.h"
#include "ui/ShowFilesDlg.h"
#include "platform/WinPath.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

using orvtest::child;

// The click runs the button's handlers before it returns, so the dialog may already be closing
// afterwards. A step must read all it needs from the widgets before it calls this.
void press(QWidget *w, const char *name)
{
    child<QAbstractButton>(w, name)->click();
}

} // namespace

// Each step is queued before the modal call, which blocks until the step has closed the dialog.
// One variable, text, goes through all three runs, so each run starts from what the last one left
// and the order matters.
TEST(MemoDialog, CommaTextOneItemPerLine)
{
    ModalDriver d;
    QString shown;
    d.step([&](QWidget *w) {
        shown = child<QPlainTextEdit>(w, "Memo")->toPlainText();
        press(w, "OKBtn");
    });
    const QString original = QStringLiteral("one,\"two words\",three");
    QString text = original;
    EXPECT_TRUE(ShowMemoDialog(CenterScreenPos, QStringLiteral("Types"), QStringLiteral("One per line"), text));
    // The quotes around an item with a space are taken off for display and put back on OK, so an
    // unedited text returns exactly as it was.
    EXPECT_EQ(shown, QStringLiteral("one\ntwo words\nthree"));
    EXPECT_EQ(text, original);

    d.step([](QWidget *w) {
        // The last line end must not become an empty third item: "a b" and "c" come back as two
        // items, and only the one with a space gets quotes.
        child<QPlainTextEdit>(w, "Memo")->setPlainText(QStringLiteral("a b\nc\n"));
        press(w, "OKBtn");
    });
    EXPECT_TRUE(ShowMemoDialog(CenterScreenPos, QStringLiteral("Types"), QString(), text));
    EXPECT_EQ(text, QStringLiteral("\"a b\",c"));

    d.step([](QWidget *w) {
        child<QPlainTextEdit>(w, "Memo")->setPlainText(QStringLiteral("lost"));
        press(w, "CancelBtn");
    });
    // Cancel returns false and leaves the result of the run before in text; "lost" must not reach
    // it.
    EXPECT_FALSE(ShowMemoDialog(CenterScreenPos, QStringLiteral("Types"), QString(), text));
    EXPECT_EQ(text, QStringLiteral("\"a b\",c"));
    EXPECT_TRUE(d.done());
}

TEST(MemoDialog, PlainTextAndWidthLimit)
{
    ModalDriver d;
    int width = 0;
    d.step([&](QWidget *w) {
        width = w->width();
        press(w, "OKBtn");
    });
    // 400 wide letters without a break are far wider than half the screen, so the width limit has
    // to act. The CR LF in front is there because QPlainTextEdit itself hands out lines with a
    // bare LF, and the dialog has to bring the CR back.
    QString text = QStringLiteral("first line\r\n") + QString(400, QLatin1Char('W'));
    const QString original = text;
    EXPECT_TRUE(ShowMemoText(CenterScreenPos, QStringLiteral("Text"), QString(), text));
    EXPECT_EQ(text, original); // CR LF line ends come back
    const int area = QGuiApplication::primaryScreen()->availableGeometry().width();
    EXPECT_EQ(width, area / 2);
    // The first argument is the least width, the second the width wanted, and half of the third is
    // the limit: 200 is raised to 300, 400 is kept, and 900 is cut to 1000 / 2 = 500.
    EXPECT_EQ(MemoClientWidth(300, 200, 1000), 300);
    EXPECT_EQ(MemoClientWidth(300, 400, 1000), 400);
    EXPECT_EQ(MemoClientWidth(300, 900, 1000), 500);
    EXPECT_TRUE(d.done());
}

TEST(InputStringDialog, OkEnterEscAndCaption)
{
    struct Case
    {
        const char *what;
        // Closes the dialog in the way the case names. The keys go to the text field, not to the
        // dialog, so these cases pass only if Return and Esc get from the field to the dialog.
        std::function<void(QWidget *)> act;
        // Both the expected return value and the choice of text: true expects the new "*.tmp",
        // false the old "*.bak".
        bool ok;
    } cases[] = {
        {"OK", [](QWidget *w) { press(w, "OKBtn"); }, true},
        {"Enter", [](QWidget *w) { QTest::keyClick(child<QLineEdit>(w, "TextField"), Qt::Key_Return); }, true},
        {"Esc", [](QWidget *w) { QTest::keyClick(child<QLineEdit>(w, "TextField"), Qt::Key_Escape); }, false},
        {"Cancel", [](QWidget *w) { press(w, "CancelBtn"); }, false},
    };
    for (const Case &c : cases) {
        ModalDriver d;
        QString caption, before;
        // Runs inside InputStringAt, while the locals it captures by reference are alive. Title
        // and first text are read before act, which closes the dialog.
        d.step([&](QWidget *w) {
            caption = w->windowTitle();
            before = child<QLineEdit>(w, "TextField")->text();
            // The field is changed in the rejecting cases too; otherwise an unchanged "*.bak"
            // would not show that Esc and Cancel drop the edit.
            child<QLineEdit>(w, "TextField")->setText(QStringLiteral("*.tmp"));
            c.act(w);
        });
        QString text = QStringLiteral("*.bak");
        EXPECT_EQ(InputStringAt(QPoint(100, 100), QString(), QStringLiteral("Pattern"), text), c.ok) << c.what;
        EXPECT_EQ(text, c.ok ? QStringLiteral("*.tmp") : QStringLiteral("*.bak")) << c.what;
        EXPECT_EQ(caption, QStringLiteral("Edit text"));
        EXPECT_EQ(before, QStringLiteral("*.bak"));
        EXPECT_TRUE(d.done()) << c.what;
    }
}

// The result tells more than yes or no. Yes gives 1 with the box untouched, 6 with it ticked, and
// 7 when it was ticked and cleared again, although the box then looks as it did at first; No and
// Esc give 2. A caller that tests only for 1 would miss two kinds of Yes.
TEST(ConfirmDeleteDirectory, ResultFollowsTheBox)
{
    struct Case
    {
        const char *what;
        std::function<void(QWidget *)> act;
        TModalResult result;
    } cases[] = {
        {"Yes", [](QWidget *w) { press(w, "YesBtn"); }, 1},
        {"Yes ticked", [](QWidget *w) { child<QCheckBox>(w, "cbConfirm")->setChecked(true); press(w, "YesBtn"); }, 6},
        {"Yes ticked and cleared",
         [](QWidget *w) {
             child<QCheckBox>(w, "cbConfirm")->setChecked(true);
             child<QCheckBox>(w, "cbConfirm")->setChecked(false);
             press(w, "YesBtn");
         },
         7},
        {"No", [](QWidget *w) { press(w, "NoBtn"); }, 2},
        {"Esc", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); }, 2},
        {"Enter", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }, 1},
    };
    const QString longDir = QStringLiteral("C:\\Users\\Someone\\Documents\\A rather long folder name\\Another "
                                           "long folder name\\And one more level\\Projects");
    for (const Case &c : cases) {
        ModalDriver d;
        QString shown;
        // Starts as the opposite of what is expected, so the check below fails if the step never
        // ran.
        bool ticked = true;
        d.step([&](QWidget *w) {
            shown = child<QLabel>(w, "laSDir")->text();
            ticked = child<QCheckBox>(w, "cbConfirm")->isChecked();
            c.act(w);
        });
        EXPECT_EQ(ConfirmDeleteDirectory(QPoint(-1, -1), longDir, QStringLiteral("E:\\Backup\\Projects")), c.result)
            << c.what;
        EXPECT_FALSE(ticked);
        EXPECT_TRUE(shown.endsWith(QStringLiteral("\\Projects"))) << shown.toStdString();
        EXPECT_LT(shown.size(), longDir.size()); // shortened to the label, keeping the last name
        EXPECT_TRUE(d.done()) << c.what;
    }
}

// delDirs holds the two boxes as bits: cbDeleteDirs is 1 and cbDelRootDir is 2. The value is
// carried through the three runs: 2 stays 2 on No, becomes 3 when the first box is ticked as well,
// and 0 when both are cleared.
TEST(ConfirmDeletion, BoxesPresetAndWrittenOnlyOnYes)
{
    ModalDriver d;
    // Both start as the opposite of the state expected from delDirs = 2, so they must really be
    // read from the boxes.
    bool first = true, second = false;
    d.step([&](QWidget *w) {
        first = child<QCheckBox>(w, "cbDeleteDirs")->isChecked();
        second = child<QCheckBox>(w, "cbDelRootDir")->isChecked();
        // With Yes this tick would give 3; delDirs staying 2 shows that No writes nothing back.
        child<QCheckBox>(w, "cbDeleteDirs")->setChecked(true);
        press(w, "NoBtn");
    });
    int delDirs = 2;
    EXPECT_FALSE(ConfirmDeletion(QStringLiteral("Delete"), delDirs));
    EXPECT_EQ(delDirs, 2);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    d.step([](QWidget *w) {
        // Only the first box is touched. The 2 in the result 3 comes from the second box, which
        // was preset from delDirs.
        child<QCheckBox>(w, "cbDeleteDirs")->setChecked(true);
        press(w, "YesBtn");
    });
    EXPECT_TRUE(ConfirmDeletion(QStringLiteral("Delete"), delDirs));
    EXPECT_EQ(delDirs, 3);
    d.step([](QWidget *w) {
        child<QCheckBox>(w, "cbDeleteDirs")->setChecked(false);
        child<QCheckBox>(w, "cbDelRootDir")->setChecked(false);
        press(w, "YesBtn");
    });
    EXPECT_TRUE(ConfirmDeletion(QStringLiteral("Delete"), delDirs));
    EXPECT_EQ(delDirs, 0);
    EXPECT_TRUE(d.done());
}

// The step takes whichever modal window opens first and notes its object name, so a file list
// opened for the missing folder would fail the name check.
TEST(ShowFilesDialog, MissingFolderShowsTheErrorBoxOnly)
{
    orvtest::TempDir tmp;
    // The path is given in Windows form, and the message must repeat it unchanged.
    const QString missing = win::fromHostPath(tmp.path()) + QStringLiteral("\\missing");
    ModalDriver d;
    QString name, message;
    d.step([&](QWidget *w) {
        name = w->objectName();
        message = child<QLabel>(w, "stInfo")->text();
        w->close();
    });
    ShowDirectoryFiles(QString(), missing);
    EXPECT_EQ(name, QStringLiteral("ShowMsgDialog"));
    EXPECT_EQ(message, QStringLiteral("Directory not found:\r\n") + missing + QLatin1Char('!'));
    EXPECT_TRUE(d.done());
}

// The whole walk happens in one step, while ShowDirectoryFiles blocks. The results are copied into
// locals, because the widgets must not be used once the call has returned.
TEST(ShowFilesDialog, WalksDownAndBackUpNeverAboveTheStart)
{
    orvtest::TempDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("start/sub/inner")));
    QFile f(tmp.path() + QStringLiteral("/start/file.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("data");
    f.close();
    const QString start = win::fromHostPath(tmp.path() + QStringLiteral("/start"));
    ModalDriver d;
    QStringList rows;
    // Each flag starts as the opposite of its expected value, so a step that did not run cannot
    // pass.
    bool upAtStart = true, upBelow = false, upBack = true;
    QString caption, below, back;
    d.step([&](QWidget *w) {
        // The cast is unchecked. It holds only because the start folder exists: for a missing one
        // a message box opens instead, as the test above shows.
        auto *dlg = static_cast<TShowFilesDialog *>(w);
        caption = w->windowTitle();
        for (int i = 0; i < dlg->lvFiles->topLevelItemCount(); ++i)
            rows << dlg->lvFiles->topLevelItem(i)->text(0);
        upAtStart = dlg->btnDirUp->isEnabled();
        // Works by row number, so it relies on folders being listed before files: row 0 is the
        // folder, row 1 is file.txt.
        dlg->OpenRow(0); // "sub"
        below = dlg->pnTop->text();
        upBelow = dlg->btnDirUp->isEnabled();
        dlg->btnDirUp->click();
        back = dlg->pnTop->text();
        upBack = dlg->btnDirUp->isEnabled();
        // click() does nothing on a disabled button, so the current folder must still be the start
        // afterwards.
        dlg->btnDirUp->click(); // nothing above the start
        EXPECT_EQ(dlg->CurrentFolder().toLower(), (start + QLatin1Char('\\')).toLower());
        press(w, "CloseBtn");
    });
    ShowDirectoryFiles(QString(), start);
    EXPECT_EQ(caption, QStringLiteral("Show files"));
    EXPECT_EQ(rows, (QStringList{"sub", "file.txt"})); // folders first
    EXPECT_FALSE(upAtStart);
    EXPECT_EQ(below, start + QStringLiteral("\\sub\\"));
    EXPECT_TRUE(upBelow);
    EXPECT_FALSE(upBack);
    EXPECT_EQ(back.toLower(), (start + QLatin1Char('\\')).toLower());
    EXPECT_TRUE(d.done());
    // Both values fit one rule: the width less 272, times 75, divided by 475 and rounded. (525 -
    // 272) * 75 / 475 is 39.9, which gives 40, and 475 * 75 / 475 is 75.
    EXPECT_EQ(ShowFilesNameColumnUnits(525), 40);
    EXPECT_EQ(ShowFilesNameColumnUnits(475 + 272), 75);
}

// The text and log viewer: encodings, run and error navigation, target line, deleting text and
// files, re-use of an open viewer, settings.
#include "support/TempDrives.h"
#include "support/gui/ModalDriver.h"
#include "ui/ShowMemo.h"
#include "foundation/MemIniFile.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

using orvtest::ModalDriver;
using orvtest::TempDrives;

namespace {
// The start of a run's first line. Navigation selects exactly this text, so the tests can compare
// the selection with it; the same holds for kErr.
const QString kSect = QStringLiteral("Orvane -");
const QString kErr = QStringLiteral("  *** ");

// A log of three runs, two of them with errors.
QByteArray sampleLog()
{
    return QByteArray("Orvane - 14.12.2026 08:00 Backup \"Daily\"\r\n"
                      "  Copying C:\\Data\r\n"
                      "  *** Error: file locked: C:\\Data\\a.db\r\n"
                      "  Done\r\n"
                      "Orvane - 14.12.2026 09:00 Backup \"Daily\"\r\n"
                      "  Copying C:\\Data\r\n"
                      "  Done\r\n"
                      "Orvane - 14.12.2026 10:00 Backup \"Daily\"\r\n"
                      "  *** Error: access denied: C:\\Data\\b.txt\r\n"
                      "  Done\r\n");
}

// Writes the byte order mark FF FE, then each code unit with its low byte first: the euro sign
// U+20AC becomes AC 20.
QByteArray utf16le(const QString &s)
{
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

TShowDlgButtons allButtons()
{
    return {TShowDlgBtn::Open, TShowDlgBtn::Erase, TShowDlgBtn::Print, TShowDlgBtn::Search, TShowDlgBtn::Section, TShowDlgBtn::Error, TShowDlgBtn::Font, TShowDlgBtn::Codepage};
}

const TPrinterSettings &defaultPrinter()
{
    return DefaultPrinterSettings();
}

// Shows a file non-modally in the shared viewer.
TShowTextDialog *showLog(const QString &file, int line = 0)
{
    // A line of 0 opens the file at its end. The call returns while the viewer is still open,
    // unlike the modal kind.
    ShowTextFile(QStringLiteral("Log"), file, QStringLiteral("Previous section"), QStringLiteral("Next section"),
                 kSect, QStringLiteral("Previous error"), QStringLiteral("Next error"), kErr, QString(),
                 CenterScreenPos, line, TShowDlgType::Show, allButtons(), defaultPrinter(), 0);
    return ShowTextDialog;
}

struct ViewerFixture : ::testing::Test
{
    TempDrives drives;
    void TearDown() override
    {
        // The viewer survives closing for re-use, so without this the next test would load into it
        // and keep its title and search texts.
        delete ShowTextDialog.data();
        orvtest::closeLeftoverWindows();
    }
};
} // namespace

TEST_F(ViewerFixture, OpensUtf16Utf8AndEightBitFiles)
{
    // The last two characters have no place in code page 1252, so a file wrongly read as 8-bit
    // text would not match.
    const QString text = QStringLiteral("Sicherung ä€ \u0100\u4E00\r\nZeile 2\r\n");
    struct Case
    {
        const char *what;
        QByteArray bytes;
        // With 0 the viewer has to recognise the encoding from the bytes; 1252 names it. In that
        // last case the length 9 is given because of the zero byte inside, which is dropped on
        // loading, while 80 becomes the euro sign.
        int codePage;
        QString expected;
    } cases[] = {
        {"UTF-16LE", utf16le(text), 0, QStringLiteral("Sicherung ä€ \u0100\u4E00\nZeile 2\n")},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), 0,
         QStringLiteral("Sicherung ä€ \u0100\u4E00\nZeile 2\n")},
        {"UTF-8 without mark", text.toUtf8(), 0, QStringLiteral("Sicherung ä€ \u0100\u4E00\nZeile 2\n")},
        {"8-bit in code page 1252 with zero bytes", QByteArray("Caf\xE9\0 \x80\r\n", 9), 1252,
         QStringLiteral("Café €\n")},
    };
    for (const Case &c : cases) {
        drives.write(QStringLiteral("C:\\t\\file.txt"), c.bytes);
        ShowTextFile(QStringLiteral("T"), QStringLiteral("C:\\t\\file.txt"), {}, {}, {}, {}, {}, {}, {},
                     CenterScreenPos, 0, TShowDlgType::Show, {TShowDlgBtn::Codepage}, defaultPrinter(), c.codePage);
        ASSERT_TRUE(ShowTextDialog) << c.what;
        EXPECT_EQ(ShowTextDialog->Memo->toPlainText(), c.expected) << c.what;
        // Otherwise the next case would load into the open viewer instead of starting a new one.
        delete ShowTextDialog.data();
    }
}

TEST_F(ViewerFixture, WalksRunsAndErrorsOfALog)
{
    drives.write(QStringLiteral("C:\\logs\\daily.log"), sampleLog());
    TShowTextDialog *v = showLog(QStringLiteral("C:\\logs\\daily.log"));
    ASSERT_TRUE(v && v->isVisible());
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Log [C:\\logs\\daily.log]"));
    EXPECT_EQ(v->CaretLine(), 10); // opened at the end
    EXPECT_EQ(v->StatusText(0), QStringLiteral(" Line: 11 of 11"));

    // next section from the end: none, caret after the last line
    v->NextSectBtn->click();
    EXPECT_EQ(v->StatusText(1), QStringLiteral("No further sections!"));
    EXPECT_EQ(v->CaretLine(), 10);

    // previous section walks the three run lines upwards, then stops at the beginning
    for (int expected : {7, 4, 0}) {
        v->PrevSectBtn->click();
        EXPECT_EQ(v->CaretLine(), expected);
        EXPECT_EQ(v->Memo->textCursor().selectedText(), kSect);
        EXPECT_TRUE(v->StatusText(1).isEmpty());
    }
    v->PrevSectBtn->click();
    EXPECT_EQ(v->StatusText(1), QStringLiteral("No further sections!"));
    // A failed search upwards puts the caret at the very beginning, which is where the search for
    // errors below starts.
    EXPECT_EQ(v->Memo->textCursor().position(), 0);

    // errors downwards from the beginning, then none
    for (int expected : {2, 8}) {
        v->NextErrBtn->click();
        EXPECT_EQ(v->CaretLine(), expected);
        EXPECT_EQ(v->Memo->textCursor().selectedText(), kErr);
    }
    v->NextErrBtn->click();
    EXPECT_EQ(v->StatusText(1), QStringLiteral("No further errors!"));
    EXPECT_EQ(v->CaretLine(), 10);
    v->PrevErrBtn->click();
    EXPECT_EQ(v->CaretLine(), 8);
    v->NextSectBtn->click(); // from the last error: no run starts after it
    EXPECT_EQ(v->StatusText(1), QStringLiteral("No further sections!"));

    // the navigation buttons carry the caller's hints
    EXPECT_EQ(v->PrevErrBtn->toolTip(), QStringLiteral("Previous error"));
    EXPECT_TRUE(v->NextSectBtn->isVisible());

    // Esc closes a non-modal viewer; it stays for re-use
    QTest::keyClick(v->Memo, Qt::Key_Escape);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(ShowTextDialog, v);
}

TEST_F(ViewerFixture, TargetLineAndStatus)
{
    drives.write(QStringLiteral("C:\\t\\three.txt"), "one\r\ntwo\r\nthree\r\n");
    struct Case
    {
        int line;
        int caret;
        // The text has three lines and an empty fourth after the closing line break. Target 2 is
        // line index 1, target 5 is cut to the last line, and 0 and -1 both open at the end.
        const char *status;
    } cases[] = {{5, 3, " Line: 4 of 4"}, {2, 1, " Line: 2 of 4"}, {0, 3, " Line: 4 of 4"}, {-1, 3, " Line: 4 of 4"}};
    for (const Case &c : cases) {
        TShowTextDialog *v = showLog(QStringLiteral("C:\\t\\three.txt"), c.line);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->CaretLine(), c.caret) << c.line;
        EXPECT_EQ(v->StatusText(0), QString::fromLatin1(c.status)) << c.line;
        EXPECT_FALSE(v->Memo->textCursor().hasSelection());
        delete v;
    }
}

TEST_F(ViewerFixture, SecondShowLoadsIntoTheOpenViewer)
{
    drives.write(QStringLiteral("C:\\logs\\a.log"), sampleLog());
    drives.write(QStringLiteral("C:\\logs\\b.log"), "Orvane - other run\r\n  *** Error x\r\n");
    TShowTextDialog *v = showLog(QStringLiteral("C:\\logs\\a.log"));
    // Title, search texts and buttons differ from the first call on purpose: the open viewer takes
    // over the file alone and keeps the rest, as the checks below show.
    ShowTextFile(QStringLiteral("Other"), QStringLiteral("C:\\logs\\b.log"), {}, {}, QStringLiteral("x"), {}, {},
                 QStringLiteral("y"), {}, CenterScreenPos, 0, TShowDlgType::Show, {TShowDlgBtn::Open}, defaultPrinter(), 0);
    EXPECT_EQ(ShowTextDialog, v);
    EXPECT_EQ(v->Lines(), QStringList({"Orvane - other run", "  *** Error x"}));
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Log [C:\\logs\\a.log]"));
    EXPECT_EQ(v->SectText, kSect);
    EXPECT_EQ(v->ErrText, kErr);
    EXPECT_TRUE(v->PrevErrBtn->isVisible());
    EXPECT_EQ(v->TextName, QStringLiteral("C:\\logs\\b.log"));
}

TEST_F(ViewerFixture, DeletingSelectedTextSavesUtf8WithMarkFromKeyAndButton)
{
    const QString text = QStringLiteral("Zeile ä\r\nweg damit\r\n€ bleibt\r\n");
    for (bool byKey : {true, false}) {
        // Written anew for both passes, since the first one saves its shortened text over the
        // file.
        drives.write(QStringLiteral("C:\\t\\u16.txt"), utf16le(text));
        TShowTextDialog *v = showLog(QStringLiteral("C:\\t\\u16.txt"), 2);
        ASSERT_TRUE(v);
        QTextCursor c(v->Memo->document()->findBlockByNumber(1));
        // Selects from the start of the second line to the start of the third, so the line break
        // goes too and no empty line remains.
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        v->Memo->setTextCursor(c);
        {
            ModalDriver d;
            // Queued before the key or click, because the question blocks until it is answered.
            d.key(Qt::Key_Return); // "Delete selected text?" defaults to Yes
            if (byKey)
                QTest::keyRelease(v->Memo, Qt::Key_Delete);
            else
                v->DeleteBtn->click();
            EXPECT_TRUE(d.done());
        }
        // The file was UTF-16 and comes back as UTF-8 with its mark, with line breaks still
        // written as CR LF.
        EXPECT_EQ(drives.read(QStringLiteral("C:\\t\\u16.txt")),
                  QByteArray("\xEF\xBB\xBF") + QStringLiteral("Zeile ä\r\n€ bleibt\r\n").toUtf8())
            << (byKey ? "Del key" : "button");
        delete v;
    }
}

TEST_F(ViewerFixture, DeleteButtonWithoutSelectionDeletesTheFile)
{
    // The path in the host file system, used to check for the file independently of the viewer.
    const QString host = drives.write(QStringLiteral("C:\\t\\gone.log"), "a\r\nb\r\n");
    TShowTextDialog *v = showLog(QStringLiteral("C:\\t\\gone.log"));
    {
        ModalDriver d;
        d.key(Qt::Key_Escape); // No: the file stays
        v->DeleteBtn->click();
    }
    EXPECT_TRUE(QFile::exists(host));
    {
        ModalDriver d;
        d.key(Qt::Key_Return);
        v->DeleteBtn->click();
    }
    EXPECT_FALSE(QFile::exists(host));
    // The viewer itself stays open after its file is deleted, with no text left.
    EXPECT_TRUE(v->Memo->toPlainText().isEmpty());
}

TEST_F(ViewerFixture, ModalViewerEndsAndIsFreed)
{
    drives.write(QStringLiteral("C:\\t\\m.txt"), "x\r\n");
    ModalDriver d;
    // Proves that the window being driven is the shared viewer, which exists while the call below
    // is blocked.
    d.step([](QWidget *w) { EXPECT_EQ(w, ShowTextDialog.data()); }).key(Qt::Key_Escape);
    ShowTextFileSimple(QStringLiteral("M"), QStringLiteral("C:\\t\\m.txt"), CenterScreenPos, TShowDlgType::Modal, {TShowDlgBtn::Print},
                       defaultPrinter(), true, 0);
    EXPECT_TRUE(d.done());
    // Unlike the non-modal viewer, which Esc merely hides, a modal one is gone after the call.
    EXPECT_FALSE(ShowTextDialog);
}

TEST_F(ViewerFixture, MissingFileShowsAnErrorAndNoViewer)
{
    ModalDriver d;
    QString shown;
    d.step([&](QWidget *w) {
         shown = w->findChild<QLabel *>(QStringLiteral("stInfo")) ? w->findChild<QLabel *>(QStringLiteral("stInfo"))->text()
                                                                 : QString();
     }).key(Qt::Key_Return);
    // Returns once the error message is answered, so the step above must already be queued.
    showLog(QStringLiteral("C:\\nowhere\\x.log"));
    EXPECT_TRUE(d.done());
    EXPECT_TRUE(shown.contains(QStringLiteral("\"C:\\nowhere\\x.log\" not found!"))) << shown.toStdString();
    // Accepts both outcomes, no viewer object or one that was never shown.
    EXPECT_FALSE(ShowTextDialog && ShowTextDialog->isVisible());
}

TEST_F(ViewerFixture, FailedLoadShowsTheErrorLine)
{
    drives.write(QStringLiteral("C:\\t\\f.txt"), "x\r\n");
    TShowTextDialog *v = showLog(QStringLiteral("C:\\t\\f.txt"));
    // Removed behind the open viewer's back, so that the reload by the update button fails. The
    // error line then takes the place of the old text.
    QFile::remove(drives.host(QStringLiteral("C:\\t\\f.txt")));
    v->UpdateBtn->click();
    EXPECT_EQ(v->Memo->toPlainText(), QStringLiteral("*** Error loading file: \"C:\\t\\f.txt\""));
}

TEST_F(ViewerFixture, ViewSettingsLiveWhereThePrinterSettingsAre)
{
    const QString ini = QStringLiteral("C:\\cfg\\orvane.ini");
    drives.write(ini, "[Other]\r\nx=1\r\n");
    // Besides writing the section, saving the printer settings tells the viewer which settings
    // file to use.
    SavePrinterSettings(ini, QStringLiteral("Printer"), defaultPrinter());
    EXPECT_EQ(ViewerIniName, ini);

    // the viewer created after that reads and writes its "View" section there
    drives.write(QStringLiteral("C:\\t\\v.txt"), "x\r\n");
    TShowTextDialog *v = showLog(QStringLiteral("C:\\t\\v.txt"));
    EXPECT_EQ(v->m_iniName, ini);
    QFont f = v->Memo->font();
    f.setPointSize(14);
    v->Memo->setFont(f);
    // The view settings are written when the viewer is destroyed, so the file is read after this
    // and not before.
    delete v;
    TMemIniFile after(ini);
    EXPECT_EQ(after.ReadInteger(QStringLiteral("View"), QStringLiteral("FontSize"), 0), 14);
    EXPECT_TRUE(after.ValueExists(QStringLiteral("View"), QStringLiteral("Width")));
    // The viewer adds its own section and leaves the printer's values in place.
    EXPECT_EQ(after.ReadString(QStringLiteral("Printer"), QStringLiteral("FontName"), QString()),
              QStringLiteral("Courier New"));

    // a later viewer takes them
    TShowTextDialog *w = showLog(QStringLiteral("C:\\t\\v.txt"));
    EXPECT_TRUE(w->PosFromIni);
    EXPECT_EQ(w->Memo->font().pointSize(), 14);
    // The name is global and points to a drive that ends with this test, so it must not reach
    // later viewers.
    ViewerIniName.clear();
}

// The status line counts the lines without building them (it is asked after every caret move, and
// a log may hold a hundred thousand lines): the count is that of the lines the viewer holds, for
// texts with and without a closing line break, empty lines, and after text was deleted.
TEST_F(ViewerFixture, LineCountOfTheStatusIsThatOfTheLines)
{
    // The last text mixes a lone LF and a lone CR, which also have to count as line breaks.
    const char *const texts[] = {"", "one", "one\r\n", "one\r\n\r\ntwo", "one\r\ntwo\r\n\r\n", "\r\n", "a\nb\rc"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        drives.write(QStringLiteral("C:\\t\\count.txt"), text);
        TShowTextDialog *v = showLog(QStringLiteral("C:\\t\\count.txt"));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->LineCount(), v->Lines().size());
        v->Memo->moveCursor(QTextCursor::Start);
        // The status shows one more than the number of lines held: three lines with a closing
        // break read "of 4".
        EXPECT_EQ(v->StatusText(0), QStringLiteral(" Line: 1 of %1").arg(v->Lines().size() + 1));
        delete v;
    }
    drives.write(QStringLiteral("C:\\t\\cut.txt"), "one\r\ntwo\r\nthree\r\n");
    TShowTextDialog *v = showLog(QStringLiteral("C:\\t\\cut.txt"));
    ASSERT_TRUE(v);
    QTextCursor c = v->Memo->textCursor();
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 2);
    // Cuts the first two lines directly in the document, past the viewer's own delete command, so
    // the count has to come from the current text and not from the loading. Of three lines one
    // remains.
    c.removeSelectedText();
    EXPECT_EQ(v->LineCount(), v->Lines().size());
    EXPECT_EQ(v->LineCount(), 1);
}

// Printing of the text viewer into a PDF file, read back by pdftotext (poppler-utils).
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"
#include "ui/ShowMemo.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {
// Lets pdftotext write to its standard output, which the "-" asks for. The result is empty if the
// program does not start, takes longer than 30 seconds or ends with an error, so a caller should
// find some expected text before it trusts that another text is absent.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct PrintFixture : ::testing::Test
{
    orvtest::TempDrives drives;
    orvtest::TempDir out;
    QString pdf;
    void SetUp() override
    {
        // The skip leaves SetUp before printing is redirected, and the test body does not run;
        // TearDown still does, so it must cope with a path that was never set.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        pdf = out.file(QStringLiteral("print.pdf"));
        SetPrintToFile(pdf);
    }
    void TearDown() override
    {
        // The redirection outlives the fixture unless it is reset, and later printing would go to
        // a folder that is gone.
        SetPrintToFile(QString());
        // Setting the variable to a file path keeps the last PDF for a look by hand. QFile::copy
        // does not overwrite, so an existing file there stays as it is.
        if (qEnvironmentVariableIsSet("ORV_KEEP_PDF")) QFile::copy(pdf, QString::fromLocal8Bit(qgetenv("ORV_KEEP_PDF")));
        delete ShowTextDialog.data();
        orvtest::closeLeftoverWindows();
    }
};

const TPrinterSettings &printer()
{
    return DefaultPrinterSettings();
}
} // namespace

TEST_F(PrintFixture, PrintsHeaderPagesAndWrappedLines)
{
    QByteArray log;
    for (int i = 1; i <= 120; ++i)
        log += QStringLiteral("Line %1 of the run\r\n").arg(i, 3, 10, QLatin1Char('0')).toUtf8();
    QString words;
    while (words.size() < 200)
        words += QStringLiteral("copying ");
    log += words.left(200).toUtf8() + "\r\n";
    log += "Last line\r\n";
    drives.write(QStringLiteral("C:\\Logs\\Backup\\daily.log"), log);

    PrintTextFile(QStringLiteral("C:\\Logs\\Backup\\daily.log"), printer(), 0);
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("Page: 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page: 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("File: C:\\Logs\\Backup\\daily.log")));
    EXPECT_TRUE(text.contains(QStringLiteral("Line 001 of the run")));
    EXPECT_TRUE(text.contains(QStringLiteral("Line 120 of the run")));
    EXPECT_TRUE(text.contains(QStringLiteral("Last line")));
    // the 200-character line goes on with "* " lines
    EXPECT_TRUE(text.contains(QStringLiteral("* copying"))) << text.toStdString();
    // nothing left for a missing file
    QFile::remove(pdf);
    // The old PDF was removed first, so a file found afterwards could come from this call alone.
    PrintTextFile(QStringLiteral("C:\\Logs\\missing.log"), printer(), 0);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(ShowTextDialog);
}

TEST_F(PrintFixture, PrintsTheSelectedLinesWithTheViewerTitle)
{
    drives.write(QStringLiteral("C:\\t\\run.log"), "Orvane - first\r\nsecond\r\nthird\r\nfourth\r\n");
    ShowTextFile(QStringLiteral("Backup log"), QStringLiteral("C:\\t\\run.log"), {}, {}, {}, {}, {}, {}, {},
                 CenterScreenPos, 1, TShowDlgType::Show, {TShowDlgBtn::Print}, printer(), 0);
    TShowTextDialog *v = ShowTextDialog;
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->PrintBtn->isEnabled());
    QTextCursor c(v->Memo->document()->findBlockByNumber(1));
    // The selection runs from the start of the second line to two characters into the third, "th".
    // Printing takes whole lines, so "third" appears in full.
    c.setPosition(v->Memo->document()->findBlockByNumber(2).position() + 2, QTextCursor::KeepAnchor);
    v->Memo->setTextCursor(c);
    ASSERT_TRUE(v->PrintText(true, true));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Backup log")));
    EXPECT_TRUE(text.contains(QStringLiteral("second")));
    EXPECT_TRUE(text.contains(QStringLiteral("third")));
    EXPECT_FALSE(text.contains(QStringLiteral("first")));
    EXPECT_FALSE(text.contains(QStringLiteral("fourth")));

    // printing a file while the viewer is open leaves the viewer and its file alone
    drives.write(QStringLiteral("C:\\t\\other.log"), "other file\r\n");
    // Prints into the same PDF path and so replaces the output checked above.
    PrintTextFile(QStringLiteral("C:\\t\\other.log"), printer(), 0);
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("other file")));
    ASSERT_EQ(ShowTextDialog, v);
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->TextName, QStringLiteral("C:\\t\\run.log"));
}

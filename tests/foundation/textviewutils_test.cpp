// Decoding of viewed files, string-list lines, the editor's buffer search and print wrapping.
#include "foundation/TextViewUtils.h"
#include "foundation/ProgramSettings.h"
#include "foundation/MemIniFile.h"
#include "support/TempDrives.h"

#include <gtest/gtest.h>

namespace {
// Writes each UTF-16 unit with its low byte first. Characters beyond U+FFFF need no special care,
// as their two surrogates are separate units already. The mark is optional so that undetected
// UTF-16 can be tested as well.
QByteArray utf16le(const QString &s, bool bom)
{
    QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}
// The same units with the high byte first, and always with the mark.
QByteArray utf16be(const QString &s)
{
    QByteArray out("\xFE\xFF", 2);
    for (QChar c : s) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}
} // namespace

TEST(TextViewUtils, DecodesByMarkBeforeDroppingNuls)
{
    const QString text = QStringLiteral("Zeile ä€ \u4E2D\r\nzwei");
    // U+0100 is stored little-endian as the bytes 00 01. If zero bytes were removed before
    // decoding, the pairs after it would shift and the rest would turn into other characters. That
    // is why the mark is looked at first and NULs are dropped afterwards.
    struct Case
    {
        const char *what;
        QByteArray bytes;
        // With 0 the decoder picks the encoding from the bytes; another number fixes the code
        // page.
        int codePage;
        QString expected;
    } cases[] = {
        {"UTF-16LE with mark", utf16le(text, true), 0, text},
        {"UTF-16BE with mark", utf16be(text), 0, text},
        // a character whose low byte is zero (U+0100, U+4E00) must survive
        {"UTF-16LE low zero bytes", utf16le(QStringLiteral("\u0100\u4E00x"), true), 0, QStringLiteral("\u0100\u4E00x")},
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), 0, text},
        {"UTF-8 without mark", text.toUtf8(), 0, text},
        {"zero bytes in an 8-bit file", QByteArray("ab\0c\0\0d", 7), 0, QStringLiteral("abcd")},
        {"NUL characters in UTF-16", utf16le(QStringLiteral("a\u0000b"), true), 0, QStringLiteral("ab")},
        {"UTF-16 without mark keeps its ASCII text", utf16le(QStringLiteral("log"), false), 0, QStringLiteral("log")},
        {"code page 1252", QByteArray("caf\xE9 \x80"), 1252, QStringLiteral("café €")},
        {"code page 1200 skips its mark", utf16le(text, true), 1200, text},
        {"code page 65001 skips its mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), 65001, text},
        {"code page 850", QByteArray("\x81\x84"), 850, QStringLiteral("üä")},
    };
    // The byte array with zeros inside is built with its length, 7, because a plain literal would
    // end at the first zero. UTF-16 without a mark is read as 8-bit text, and dropping the zeros
    // leaves "log".
    for (const Case &c : cases)
        EXPECT_EQ(DecodeTextBytes(c.bytes, c.codePage), c.expected) << c.what;
}

TEST(TextViewUtils, LinesAsAStringListHoldsThem)
{
    // CR LF counts as one break, and a lone LF or CR counts as one too.
    EXPECT_EQ(SplitTextLines(QStringLiteral("a\r\nb\nc\rd")), QStringList({"a", "b", "c", "d"}));
    // The empty line in the middle is kept, but the break at the end adds no further empty line.
    EXPECT_EQ(SplitTextLines(QStringLiteral("a\r\n\r\nb\r\n")), QStringList({"a", "", "b"}));
    EXPECT_TRUE(SplitTextLines(QString()).isEmpty());
    // Each line gets its own CR LF, the last one included, so the empty second string appears as a
    // bare line break.
    EXPECT_EQ(EncodeLinesUtf8Bom({QStringLiteral("ä"), QString()}), QByteArray("\xEF\xBB\xBF\xC3\xA4\r\n\r\n"));
}

TEST(TextViewUtils, SearchBufferDirectionsWordsAndCase)
{
    // The matches start at 0 ("Run"), 15 ("run"), 19 (inside "running") and 27 ("RUN"). The
    // expected results below are these offsets.
    const QString t = QStringLiteral("Run one\nError: run\nrunning RUN");
    //                                0123456789...
    const int second = int(t.indexOf(QStringLiteral("run")));
    // downwards from the selection's end, upwards from its start
    EXPECT_EQ(SearchBuffer(t, 0, 0, QStringLiteral("run"), true, false, false), 0);
    // The selection covers 0 to 3, so the downward search begins at 3 and does not find the
    // selected word again. The next hit is at 15.
    EXPECT_EQ(SearchBuffer(t, 0, 3, QStringLiteral("run"), true, false, false), second);
    EXPECT_EQ(SearchBuffer(t, 0, 3, QStringLiteral("run"), true, true, false), second);
    EXPECT_EQ(SearchBuffer(t, second, 3, QStringLiteral("run"), false, false, false), 0);
    // An upward search from the start returns -1; it does not go round to the end of the text.
    EXPECT_EQ(SearchBuffer(t, 0, 0, QStringLiteral("run"), false, false, false), -1);
    // whole words skip "running"
    const int last = int(t.lastIndexOf(QStringLiteral("RUN")));
    EXPECT_EQ(SearchBuffer(t, second, 3, QStringLiteral("run"), true, false, true), last);
    // Matching case rules out "RUN" and whole words rule out "running", so nothing is left after
    // offset 18.
    EXPECT_EQ(SearchBuffer(t, second, 3, QStringLiteral("run"), true, true, true), -1);
    // From the end, 30, the upward search reaches "running" at 19, which is 27 - 8: seven letters
    // and a blank before "RUN".
    EXPECT_EQ(SearchBuffer(t, int(t.size()), 0, QStringLiteral("running"), false, false, true), last - 8);
    EXPECT_EQ(SearchBuffer(t, 0, 0, QString(), true, false, false), -1);
    EXPECT_EQ(SearchBuffer(QString(), 0, 0, QStringLiteral("x"), true, false, false), -1);
}

TEST(TextViewUtils, WrapsAtTheLastBreakThatFits)
{
    const auto width = [](const QString &s) { return int(s.size()); }; // one unit per character
    EXPECT_EQ(WrapPrintLine(QStringLiteral("short"), width, 10), QStringList({"short"}));

    // a 200-character line of words wraps at the last blank that fits
    QString words;
    // Every word with its blank is six characters long, so 34 words give 204 characters, cut back
    // to 200. The last word is therefore incomplete and has no blank after it.
    while (words.size() < 200)
        words += QStringLiteral("word%1 ").arg(words.size() % 10);
    words.truncate(200);
    const QStringList out = WrapPrintLine(words, width, 60);
    // The first line holds ten words, 60 characters. Later lines lose two to "* ", so nine words,
    // 54 characters, fit, and the lines carry 60, 54, 54 and 32. The check stops the test here
    // because the lines below index the list.
    ASSERT_GT(out.size(), 3);
    EXPECT_TRUE(out[0].endsWith(QLatin1Char(' ')));
    EXPECT_LE(out[0].size(), 60);
    for (int i = 1; i < out.size(); ++i) {
        EXPECT_TRUE(out[i].startsWith(QStringLiteral("* "))) << i;
        EXPECT_LE(out[i].size(), 60) << i;
    }
    // Without the two-character marks the pieces must give the input again, which shows that the
    // blanks at the breaks are neither dropped nor doubled.
    QString joined = out[0];
    for (int i = 1; i < out.size(); ++i)
        joined += out[i].mid(2);
    EXPECT_EQ(joined, words);

    // backslash and "}" break too; a rest without breaks fills the line character by character
    EXPECT_EQ(WrapPrintLine(QStringLiteral("C:\\folder\\sub}x\\file.txt"), width, 12),
              QStringList({"C:\\folder\\", "* sub}x\\file", "* .txt"}));
    // a piece wider than a line goes character by character
    EXPECT_EQ(WrapPrintLine(QStringLiteral("abcdefghij"), width, 4), QStringList({"abcd", "* ef", "* gh", "* ij"}));
    // a line that cannot hold even one character still advances
    EXPECT_EQ(WrapPrintLine(QStringLiteral("abc"), width, 0).join(QString()), QStringLiteral("a* b* c"));
}

TEST(TextViewUtils, PrinterSettingsDefaultsAndRoundTrip)
{
    orvtest::TempDrives drives;
    const QString ini = QStringLiteral("C:\\cfg\\orvane.ini");
    // An unrelated section is there first, to show that saving printer settings keeps the rest of
    // the file.
    drives.write(ini, "[Other]\r\nx=1\r\n");
    TPrinterSettings p;
    // Set to a value of its own, since InitPrinterSettings fills in margins and font but must
    // leave the feed alone.
    p.Feed = 3;
    InitPrinterSettings(p);
    EXPECT_EQ(p.Feed, 3);
    EXPECT_EQ(p.Margins, QMargins(200, 150, 100, 150));
    EXPECT_EQ(p.FontName, QStringLiteral("Courier New"));
    EXPECT_EQ(p.FontSize, 10);

    p.PrtName = QStringLiteral("Office");
    // Four different values, in the order left, top, right, bottom, so that swapped sides would be
    // noticed.
    p.Margins = QMargins(1, 2, 3, 4);
    p.FontStyle = TFontStyles{TFontStyle::Bold, TFontStyle::Underline};
    p.Orientation = TPrinterOrientation::Landscape;
    SavePrinterSettings(ini, QStringLiteral("Printer"), p);
    // Saving also stores the path in the global ViewerIniName, which the end of the test clears
    // again for the tests that follow.
    EXPECT_EQ(ViewerIniName, ini);
    {
        TMemIniFile f(ini);
        // The style set is stored as a bit mask: bold is 1 and underline is 4, together 5. The
        // plain layout copy uses the same number.
        EXPECT_EQ(f.ReadInteger(QStringLiteral("Printer"), QStringLiteral("FontStyle"), -1), 5);
        EXPECT_EQ(f.ReadInteger(QStringLiteral("Printer"), QStringLiteral("Orientation"), -1), 1);
        EXPECT_EQ(f.ReadInteger(QStringLiteral("Printer"), QStringLiteral("LeftMargin"), -1), 1);
        EXPECT_EQ(f.ReadString(QStringLiteral("Other"), QStringLiteral("x"), QString()), QStringLiteral("1"));
    }
    TPrinterSettings q;
    LoadPrinterSettings(ini, QStringLiteral("Printer"), q);
    EXPECT_EQ(q.PrtName, p.PrtName);
    EXPECT_EQ(q.Margins, p.Margins);
    EXPECT_EQ(q.FontStyle, p.FontStyle);
    EXPECT_EQ(q.Orientation, TPrinterOrientation::Landscape);
    // the plain copy the viewer prints with
    const TPrintLayout l = PrintLayoutOf(q);
    EXPECT_EQ(l.FontStyle, 5);
    EXPECT_TRUE(l.Landscape);
    TPrinterSettings back;
    ApplyPrintLayout(l, back);
    EXPECT_EQ(back.FontStyle, p.FontStyle);

    // A section that is missing gives the same margins as InitPrinterSettings, although the file
    // itself exists.
    TPrinterSettings defaults;
    LoadPrinterSettings(ini, QStringLiteral("NoSuchSection"), defaults);
    EXPECT_EQ(defaults.Margins, QMargins(200, 150, 100, 150));
    EXPECT_EQ(defaults.Orientation, TPrinterOrientation::Portrait);
    ViewerIniName.clear();
}

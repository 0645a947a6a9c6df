/*
 * Checks how a packed error code becomes the message a user reads, and how system errors and
 * faulty format calls become text. A code holds a message number in its low byte, a severity in
 * the next hex digit and an operation in the digit above. FormatCopyError turns these into text,
 * prefix and suffix around the file name, while FormatCopyErrorOf first picks the source or the
 * destination by the number. Expected texts are literals, except that system wording is fetched at
 * run time.
 */
#include "transfer/FileErrors.h"
#include "transfer/SystemText.h"

#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in QString's own
// namespace, the global one. Inside the unnamed namespace below it would not be found.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << s.toStdString();
}

namespace {

struct MessageCase
{
    // Example 0x1107: number 0x07 is low disk space, severity 1 gives "Error - " and operation 1
    // gives "(-> Copy)".
    quint32 code;
    const char *file;
    const char *info;
    const char *expected;
};

TEST(FileErrors, MessagesForEveryPrefixOperationAndFileForm)
{
    // The parts come in a fixed order: prefix, text, quoted file, detail, operation. An absent
    // part takes its punctuation with it, so 0x1080 without a file has no colon.
    const MessageCase cases[] = {
        // user break: no prefix
        {0x80, "a.txt", "", "Terminated by user: \"a.txt\""},
        {0x2080, "a.txt", "", "Terminated by user: \"a.txt\" (-> gzip)"},
        {0x1080, "", "", "Terminated by user (-> Copy)"},
        // the worked example
        {0x1107, "C:\\d\\f.doc", "", "Error - Low disk space: \"C:\\d\\f.doc\" (-> Copy)"},
        // each prefix
        {0x101, "f", "", "Error - Could not create file: \"f\""},
        {0x20F, "f", "", "Warning - Timestamp could not be set: \"f\""},
        {0x31E, "f", "", "Error(2) - Different content: \"f\""},
        // severity values without a prefix
        {0x404, "f", "", "Could not read from file: \"f\""},
        {0xF04, "f", "", "Could not read from file: \"f\""},
        // each operation
        {0x1104, "", "", "Error - Could not read from file (-> Copy)"},
        {0x2104, "", "", "Error - Could not read from file (-> gzip)"},
        {0x3104, "", "", "Error - Could not read from file (-> gunzip)"},
        {0x4104, "", "", "Error - Could not read from file (-> Zip)"},
        {0x5104, "", "", "Error - Could not read from file (-> Encrypt)"},
        {0x6104, "", "", "Error - Could not read from file (-> Decrypt)"},
        {0x7104, "", "", "Error - Could not read from file (-> Unzip)"},
        // operation values that name nothing
        {0x8104, "", "", "Error - Could not read from file"},
        {0xF104, "f", "", "Error - Could not read from file: \"f\""},
        // detail text
        {0x104, "f", "disk gone", "Error - Could not read from file: \"f\" (disk gone)"},
        {0x3104, "f", "disk gone", "Error - Could not read from file: \"f\" (disk gone) (-> gunzip)"},
        // unassigned numbers carry the whole code
        {0x127, "f", "", "Error - Unknown error code ($00000127): \"f\""},
        {0x4029, "", "", "Unknown error code ($00004029) (-> Zip)"},
        {0x1FF, "", "", "Error - Unknown error code ($000001FF)"},
        {0x128, "", "", "Error - Invalid zip format"},
        {0x126, "", "", "Error - Error deleting file"},
        // a per-cent sign in a name is never taken as a format
        {0x102, "100%s done %d", "", "Error - Could not open file: \"100%s done %d\""},
    };
    for (const MessageCase &c : cases) {
        // Puts the code in hex into a failure report, since many rows share the same file name.
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        EXPECT_EQ(FormatCopyError(c.code, QString::fromUtf8(c.file), QString::fromUtf8(c.info)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(FileErrors, NumberZeroDropsThePrefixForTheSystemText)
{
    const QString ok = SystemMessageText(0);
    // An empty system text would make the comparisons below prove nothing, so the test stops here.
    ASSERT_FALSE(ok.isEmpty());
    // 0x5100 has severity 1 but number 0: the "Error - " prefix goes, while the file and the
    // operation suffix stay.
    EXPECT_EQ(FormatCopyError(0x5100, QStringLiteral("f")), ok + QStringLiteral(": \"f\" (-> Encrypt)"));
    EXPECT_EQ(FormatCopyError(0, QString()), ok);
}

TEST(FileErrors, EveryAssignedNumberHasItsOwnText)
{
    for (quint32 n = 1; n < 256; ++n) {
        const QString m = FormatCopyError(n, QString());
        // 39 and 41 are gaps, as 0x27 and 0x29 in the table above. With severity 0 no prefix comes
        // first, so startsWith is enough to spot the fallback text.
        const bool assigned = (n <= 38) || n == 40 || n == 128;
        EXPECT_EQ(!m.startsWith(QStringLiteral("Unknown error code")), assigned) << n;
    }
}

TEST(FileErrors, MessageOfNamesTheDestinationForDestinationNumbers)
{
    const QString src = QStringLiteral("dir\\a.txt"), dst = QStringLiteral("E:\\b\\a.txt");
    // 0x1100 adds "Error" and "Copy" to the number, so 5 becomes 0x1105; neither may affect which
    // of the two paths is named.
    for (quint32 n : {1u, 5u, 6u, 13u, 15u, 20u, 23u, 25u, 35u})
        EXPECT_TRUE(FormatCopyErrorOf(src, dst, 0x1100 | n).contains(QStringLiteral("\"E:\\b\\a.txt\""))) << n;
    for (quint32 n : {2u, 4u, 7u, 12u, 14u, 24u, 128u})
        EXPECT_TRUE(FormatCopyErrorOf(src, dst, 0x1100 | n).contains(QStringLiteral("\"dir\\a.txt\""))) << n;
    EXPECT_EQ(FormatCopyErrorOf(src, dst, 0x1101), QStringLiteral("Error - Could not create file: \"E:\\b\\a.txt\" (-> Copy)"));
    EXPECT_EQ(FormatCopyErrorOf(src, dst, 0x1102), QStringLiteral("Error - Could not open file: \"dir\\a.txt\" (-> Copy)"));
}

TEST(FileErrors, SystemTextEndsWithTheCodeInHex)
{
    const QString t = SysErrorText(5);
    EXPECT_TRUE(t.startsWith(QStringLiteral("System error: "))) << t.toStdString();
    EXPECT_TRUE(t.endsWith(QStringLiteral(" (0x00000005)"))) << t.toStdString();
    EXPECT_TRUE(t.contains(SystemMessageText(5)));
    // A code with its top bit set keeps its eight hex digits.
    EXPECT_TRUE(SysErrorText(0x80070070).endsWith(QStringLiteral(" (0x80070070)")));
}

TEST(FileErrors, SafeFormatErrorNeverThrows)
{
    // A string where %d wants a number, and below too few arguments, both give back the raw format
    // behind a fixed prefix.
    EXPECT_EQ(SafeFormatError(QStringLiteral("%d files"), TVarRecs{TVarRec(QStringLiteral("x"))}), QStringLiteral("Format error: %d files"));
    EXPECT_EQ(SafeFormatError(QStringLiteral("%s and %s"), TVarRecs{TVarRec(QStringLiteral("x"))}), QStringLiteral("Format error: %s and %s"));
    // %.8x pads 0x1F with zeros to eight upper-case digits, %5s pads on the left and %-3d on the
    // right.
    EXPECT_EQ(SafeFormatError(QStringLiteral("%.8x|%5s|%-3d|%%"), {TVarRec(0x1Fu), TVarRec(QStringLiteral("ab")), TVarRec(7)}),
              QStringLiteral("0000001F|   ab|7  |%"));
}

} // namespace

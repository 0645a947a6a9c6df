// Listing and reply parsers of the FTP client, and the client's name and error rules that need
// no server.
#include "transfer/ExtFtp.h"
#include "transfer/FtpListParser.h"
#include "transfer/FtpReply.h"
#include "transfer/FtpUtils.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

// One listing line and the entry expected from it. Where ok is false, the fields after it are not
// looked at.
struct ListCase {
    const char *line;
    bool ok;
    const char *name;
    qint64 size;
    bool dir;
    int y, mo, d, h, mi;
};

// Compares a parsed entry with its row. An ASSERT here ends this helper and not the test, so the
// caller's loop goes on with the next row.
void expectEntry(const ListCase &c, const TFtpListEntry &e, bool ok)
{
    ASSERT_EQ(ok, c.ok) << c.line;
    if (!ok)
        return;
    EXPECT_EQ(e.Name, QString::fromUtf8(c.name)) << c.line;
    EXPECT_EQ(e.Size, c.size) << c.line;
    EXPECT_EQ(e.IsDir, c.dir) << c.line;
    int y, mo, d, h, mi, s, ms;
    ASSERT_TRUE(DecodeDateTime(e.Modified, y, mo, d, h, mi, s, ms)) << c.line;
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ((QList<int>{y, mo, d, h, mi}), (QList<int>{c.y, c.mo, c.d, c.h, c.mi})) << c.line;
}

} // namespace

// Covers the column layouts of Unix listings: blanks inside names, a missing group column, links,
// ACL marks, and lines that are no entry at all.
TEST(FtpListParser, UnixLines)
{
    // Lines with a clock time carry no year, so it is worked out from this fixed moment. Dec 14
    // would lie ahead in 2026 and becomes 2025, while Mar 10 11:00 is an hour ago and stays in
    // 2026.
    const TDateTime now = EncodeDateTime(2026, 3, 10, 12, 0, 0);
    const ListCase cases[] = {
        {"-rw-r--r--   1 owner    group        1234 Dec 14 05:29 name with  two blanks.txt", true,
         "name with  two blanks.txt", 1234, false, 2025, 12, 14, 5, 29},
        {"-rw-r--r--   1 owner    group        1234 Mar 10 11:00 today.txt", true, "today.txt", 1234, false, 2026, 3, 10, 11, 0},
        {"drwxr-xr-x   2 0 0 4096 Jan  2  2024 folder", true, "folder", 4096, true, 2024, 1, 2, 0, 0},
        {"-rw-r--r-- 1 ftp 12345678901 Feb 29 2024 big", true, "big", 12345678901LL, false, 2024, 2, 29, 0, 0},
        {"lrwxrwxrwx   1 root root 7 Jun  1 10:00 link -> target", true, "link", 7, false, 2025, 6, 1, 10, 0},
        {"-rwxr-xr-x+  1 owner group 10 Aug 31 23:59 acl.sh", true, "acl.sh", 10, false, 2025, 8, 31, 23, 59},
        {"total 12", false, "", 0, false, 0, 0, 0, 0, 0},
        {"-rw-r--r--   1 owner group 1234 Foo 14 05:29 badmonth", false, "", 0, false, 0, 0, 0, 0, 0},
        {"-rw-r--r--   1 owner group 1234 Dec 14 05:29 ", false, "", 0, false, 0, 0, 0, 0, 0},
    };
    for (const ListCase &c : cases) {
        TFtpListEntry e;
        // The entry is passed by reference and the parse in the last argument finishes before the
        // helper's body runs, so the helper sees the filled entry.
        expectEntry(c, e, ParseUnixListLine(QString::fromUtf8(c.line), now, e));
    }
}

TEST(FtpListParser, WindowsLinesAndMlsd)
{
    // Dates are month-day-year. Year 26 means 2026 and 99 means 1999; 12:05AM is 0:05 and 12:05PM
    // is 12:05. An impossible date does not cost the entry: it is kept with the zero date,
    // 1899-12-30.
    const ListCase win[] = {
        {"12-14-26  05:29AM       <DIR>          Backup Folder", true, "Backup Folder", 0, true, 2026, 12, 14, 5, 29},
        {"01-02-2025  12:05PM            123456 report.pdf", true, "report.pdf", 123456, false, 2025, 1, 2, 12, 5},
        {"01-02-99  12:05AM 5 old.txt", true, "old.txt", 5, false, 1999, 1, 2, 0, 5},
        {"13-40-25  01:00PM 5 bad-date.txt", true, "bad-date.txt", 5, false, 1899, 12, 30, 0, 0},
        {"not a listing", false, "", 0, false, 0, 0, 0, 0, 0},
    };
    for (const ListCase &c : win) {
        TFtpListEntry e;
        expectEntry(c, e, ParseWindowsListLine(QString::fromUtf8(c.line), e));
    }

    TFtpListEntry e;
    // The name starts after the first blank and runs to the end of the line, so it may contain
    // blanks and semicolons itself.
    ASSERT_TRUE(ParseMlsdLine(QStringLiteral("type=file;size=42;modify=20240703122536.123;perm=r; a b;c.txt"), e));
    EXPECT_EQ(e.Name, QStringLiteral("a b;c.txt"));
    EXPECT_EQ(e.Size, 42);
    EXPECT_TRUE(e.HasGMT);
    // The unit is days: 1e-9 of a day is about 0.09 ms, so the milliseconds have to be right as
    // well.
    EXPECT_NEAR(e.ModifiedGMT, EncodeDateTime(2024, 7, 3, 12, 25, 36, 123), 1e-9);
    // Fact names are matched without regard to case.
    ASSERT_TRUE(ParseMlsdLine(QStringLiteral("Type=dir;Modify=20240101000000; sub"), e));
    EXPECT_TRUE(e.IsDir);
    // The entries for the listed folder itself and for its parent are not reported as content.
    EXPECT_FALSE(ParseMlsdLine(QStringLiteral("type=cdir; ."), e));
    EXPECT_FALSE(ParseMlsdLine(QStringLiteral("type=pdir; .."), e));
    EXPECT_FALSE(ParseMlsdLine(QStringLiteral("type=file;size=1; a/b"), e)) << "a name may not hold a path";
    EXPECT_FALSE(ParseMlsdLine(QStringLiteral("nospace"), e));

    // Mixes both line endings, a blank line, a totals line and both listing styles; two real
    // entries must be left, each read by the style of its own line.
    const QStringList lines = SplitListingLines(QStringLiteral("total 2\r\n-rw-r--r-- 1 o g 1 Jan 1 2020 x\r\n\r\n01-01-20  01:00AM 2 y\n"));
    const QList<TFtpListEntry> all = ParseFtpListing(lines, false, EncodeDateTime(2026, 1, 1, 0, 0, 0));
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].Name, QStringLiteral("x"));
    EXPECT_EQ(all[1].Name, QStringLiteral("y"));
}

// Feeds the reply reader line by line, then checks the functions that pick ports, paths and times
// out of reply texts.
TEST(FtpReply, ReaderAndTexts)
{
    TFtpReplyReader r;
    // The hyphen after the code opens a reply of several lines, which ends at a line with the same
    // code and a blank. Neither "211-" nor "212 " closes it.
    EXPECT_EQ(r.Feed(QStringLiteral("211-Features:")), TFtpReplyReader::TState::More);
    EXPECT_EQ(r.Feed(QStringLiteral(" MDTM")), TFtpReplyReader::TState::More);
    EXPECT_EQ(r.Feed(QStringLiteral("211-inner line")), TFtpReplyReader::TState::More);
    EXPECT_EQ(r.Feed(QStringLiteral("212 other code goes on")), TFtpReplyReader::TState::More);
    EXPECT_EQ(r.Feed(QStringLiteral("211 End")), TFtpReplyReader::TState::Done);
    EXPECT_EQ(r.Reply().Code, 211);
    // The reply's own code is cut from its lines, while a line that starts with a different code
    // is kept whole.
    EXPECT_EQ(r.Reply().Lines, (QStringList{QStringLiteral("Features:"), QStringLiteral(" MDTM"), QStringLiteral("inner line"),
                                            QStringLiteral("212 other code goes on"), QStringLiteral("End")}));
    // The reader keeps its state, so it is reset before the next reply. A bare three-digit code is
    // then a complete reply.
    r.Reset();
    EXPECT_EQ(r.Feed(QStringLiteral("250")), TFtpReplyReader::TState::Done);
    r.Reset();
    // Nothing is reset between these lines, so a refused line must not leave the reader in the
    // middle of a reply.
    for (const char *bad : {"", "25", "abc def", "600 out of range", "2500 no separator", "099 x"})
        EXPECT_EQ(r.Feed(QString::fromLatin1(bad)), TFtpReplyReader::TState::Invalid) << bad;

    QString host;
    quint16 port = 0;
    EXPECT_TRUE(ParsePasvReply(QStringLiteral("Entering Passive Mode (10,0,0,5,195,80)."), host, port));
    EXPECT_EQ(host, QStringLiteral("10.0.0.5"));
    // The last two numbers are the high and low byte of the port: 195 * 256 + 80 = 50000.
    EXPECT_EQ(port, 195 * 256 + 80);
    // 300 does not fit in a byte, so the whole reply is refused.
    EXPECT_FALSE(ParsePasvReply(QStringLiteral("(10,0,0,5,300,80)"), host, port));
    // This form names a port but no host. Exactly three bars must come before the port, and port 0
    // is refused.
    EXPECT_TRUE(ParseEpsvReply(QStringLiteral("Entering Extended Passive Mode (|||6446|)"), port));
    EXPECT_EQ(port, 6446);
    EXPECT_FALSE(ParseEpsvReply(QStringLiteral("(|||0|)"), port));
    EXPECT_FALSE(ParseEpsvReply(QStringLiteral("(||6446|)"), port));

    // A doubled quote inside the quoted path stands for a single one.
    EXPECT_EQ(ExtractQuotedPath(QStringLiteral("\"/a \"\"b\"\"\" is current directory")), QStringLiteral("/a \"b\""));
    // Without quotes the path is taken from the end of the text, less the trailing blank; "OK"
    // holds no path and gives an empty string.
    EXPECT_EQ(ExtractQuotedPath(QStringLiteral("directory changed to /x/y ")), QStringLiteral("/x/y"));
    EXPECT_EQ(ExtractQuotedPath(QStringLiteral("OK")), QString());
    EXPECT_EQ(ExtractLastQuoted(QStringLiteral("\"/new \"\"dir\"\"\" created")), QStringLiteral("/new \"dir\""));

    TDateTime t;
    EXPECT_TRUE(ParseFtpTime(QStringLiteral("20240229235959"), t));
    EXPECT_EQ(FormatFtpTime(t), QStringLiteral("20240229235959"));
    // 2023 had no February 29. The next two fail on their form: 13 digits, and a character after
    // the 14th digit.
    EXPECT_FALSE(ParseFtpTime(QStringLiteral("20230229000000"), t));
    EXPECT_FALSE(ParseFtpTime(QStringLiteral("2024022923595"), t));
    EXPECT_FALSE(ParseFtpTime(QStringLiteral("20240229235959x"), t));
}

// With encoding on, every name comes back as it went: a "%" that a reader would take for the
// start of a code is encoded itself, and names without such a "%" keep the form they had.
TEST(ExtFtpNames, EncodedNamesReadBackAsTheyWent)
{
    TExtFtp ftp;
    // Setting characters to replace is what turns encoding on, here for "#" and the blank.
    ftp.SetReplaceChars(QStringLiteral("# "));
    struct Case
    {
        QString name, stored;
    };
    // A code is "%" and four hex digits, so "#" (0x23) becomes %0023. In "%beef" four hex digits
    // follow the "%", which would read as a code, so the "%" itself becomes %0025. In "%00zz"
    // there are just two, and the name stays as it is.
    const Case cases[] = {
        {QStringLiteral("a#b c.txt"), QStringLiteral("a%0023b%0020c.txt")},
        {QStringLiteral("a%0041b.txt"), QStringLiteral("a%00250041b.txt")},
        {QStringLiteral("%0023.txt"), QStringLiteral("%00250023.txt")},
        {QStringLiteral("ends%beef"), QStringLiteral("ends%0025beef")},
        {QStringLiteral("100%.txt"), QStringLiteral("100%.txt")},
        {QStringLiteral("50%off%"), QStringLiteral("50%off%")},
        {QStringLiteral("%00zz"), QStringLiteral("%00zz")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(ftp.ModifyName(c.name), c.stored);
        EXPECT_EQ(ftp.RetrieveName(ftp.ModifyName(c.name)), c.name);
    }
}

TEST(ExtFtpNames, EncodingCaseQuotesAndPaths)
{
    TExtFtp ftp;
    ftp.SetReplaceChars(QStringLiteral(":"));
    ftp.SetCaseMode(TTextChange::Lower);
    // Lower case also applies to the hex digits of the code: ":" is 0x3A and is written as %003a.
    EXPECT_EQ(ftp.ModifyName(QStringLiteral("A:B")), QStringLiteral("a%003ab"));
    // The character comes back, but the original upper case does not.
    EXPECT_EQ(ftp.RetrieveName(QStringLiteral("a%003ab")), QStringLiteral("a:b"));
    EXPECT_EQ(ftp.RetrieveName(QStringLiteral("100%")), QStringLiteral("100%"));
    // With no characters to replace, decoding is off too, and a name that looks encoded is left
    // alone.
    ftp.SetReplaceChars(QString());
    EXPECT_EQ(ftp.RetrieveName(QStringLiteral("a%003ab")), QStringLiteral("a%003ab"));
    EXPECT_EQ(ftp.MakeQuotedPath(QStringLiteral("a b")), QStringLiteral("a b"));
    ftp.SetUseQuotes(true);
    // Quotes inside the path are doubled, as ExtractQuotedPath expects them. A plain name such as
    // "ab" stays bare even with quoting on.
    EXPECT_EQ(ftp.MakeQuotedPath(QStringLiteral("a \"b\"")), QStringLiteral("\"a \"\"b\"\"\""));
    EXPECT_EQ(ftp.MakeQuotedPath(QStringLiteral("ab")), QStringLiteral("ab"));

    // An empty path stays empty here, as a slash would turn it into the root; IncludeLeadingSlash,
    // in contrast, does make it the root.
    EXPECT_EQ(IncludeTrailingSlash(QString()), QString());
    EXPECT_EQ(IncludeTrailingSlash(QStringLiteral("a")), QStringLiteral("a/"));
    EXPECT_EQ(IncludeLeadingSlash(QString()), QStringLiteral("/"));
    EXPECT_EQ(ExcludeTrailingSlash(QStringLiteral("/a/")), QStringLiteral("/a"));
    EXPECT_EQ(DosPathToFtpPath(QStringLiteral("a\\b\\c")), QStringLiteral("a/b/c"));
    EXPECT_EQ(ExtractLastPathPart(QStringLiteral("/\\"), QStringLiteral("a/b\\c")), QStringLiteral("c"));
    EXPECT_EQ(AddFtpPath(QString(), QStringLiteral("/d")), QStringLiteral("/d"));
    // The name comes first and the folder second.
    EXPECT_EQ(AddFtpPath(QStringLiteral("n"), QStringLiteral("/d")), QStringLiteral("/d/n"));
    // The base is matched without regard to case and the rest keeps its leading slash. A path
    // outside the base gives an empty string.
    EXPECT_EQ(ExtractRelativeFtpPath(QStringLiteral("/Base"), QStringLiteral("/base/x/y")), QStringLiteral("/x/y"));
    EXPECT_EQ(ExtractRelativeFtpPath(QStringLiteral("/other"), QStringLiteral("/base/x")), QString());
}

// Connects to a local port without a server, so the retries, the log and the stored error text can
// be checked without a network.
TEST(ExtFtpErrors, ClosedPortAttemptsAndErrorText)
{
    orvtest::TempDir tmp;
    TExtFtp ftp;
    TFtpParams p;
    p.Host = QStringLiteral("127.0.0.1");
    p.Port = orvtest::freePort();
    p.Username = QStringLiteral("u");
    p.WriteLog = true;
    p.ConnTimeout = 2000;
    ftp.SetParams(p);
    ftp.SetLogname(tmp.file(QStringLiteral("log.txt")));
    EXPECT_EQ(ftp.ServerName(), QStringLiteral("ftp://127.0.0.1:%1").arg(p.Port));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(ftp.DoConnect(3, false));
    // A refused local connection fails at once, so 400 ms can only come from the pauses between
    // the three attempts.
    EXPECT_GE(t.elapsed(), 400);
    const QByteArray log = orvtest::readFile(ftp.Logname());
    EXPECT_TRUE(log.contains("Connection to FTP server: 127.0.0.1:")) << log.constData();
    // 111 is the number Linux uses for a refused connection, so this text holds on that platform.
    EXPECT_TRUE(log.contains("Reported error: Socket Error # 111")) << log.constData();
    EXPECT_TRUE(ftp.IndyError().startsWith(QLatin1String("Reported error: Socket Error # 111")));
    // Reading clears the stored text; then the last response is reported.
    EXPECT_TRUE(ftp.IndyError().startsWith(QLatin1String("Last FTP response: ")));
    // The reads above emptied the stored text, so this one is taken. The first text wins over the
    // second until it is read, and blanks and line breaks are tidied to single blanks.
    ftp.SetIndyError(QStringLiteral("  first\r\nline  "));
    ftp.SetIndyError(QStringLiteral("second"));
    EXPECT_EQ(ftp.IndyError(), QStringLiteral("Reported error: first line"));

    p.UseIPv6 = true;
    ftp.SetParams(p);
    // With IPv6 on, the host is put in brackets so that its colons could not be mistaken for the
    // one before the port.
    EXPECT_EQ(ftp.ServerName(), QStringLiteral("ftp://[127.0.0.1]:%1").arg(p.Port));
    // Uploads need a source and a name, before any connection is used.
    EXPECT_EQ(ftp.CopyFile(tmp.file(QStringLiteral("missing")), QStringLiteral("x")), 0x102u);
    EXPECT_EQ(ftp.CopyFile(tmp.write(QStringLiteral("present"), "x"), QString()), 0x101u);
}

TEST(ExtFtpTls, CertificateFilesByWindowsPath)
{
    orvtest::TempDrives drives;
    const QString prog = drives.host(QStringLiteral("C:\\prog"));
    QDir().mkpath(prog);
    // Opening for writing creates the files and the temporaries close them again. They stay empty,
    // so the checks below depend on the files being there and not on their content.
    for (const char *name : {"root.pem", "client.crt"})
        QFile(prog + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);
    TExtFtp missingKey(nullptr, QStringLiteral("C:\\prog"), QStringLiteral("root.pem"), QStringLiteral("client.crt"),
                       QStringLiteral("client.key"), "pw");
    // without the key: TLS all the same, only without a client certificate
    EXPECT_TRUE(missingKey.CanUseTls());
    EXPECT_FALSE(missingKey.UsesClientCertificate());
    // Created after the first object was checked, so the two objects differ in whether the key
    // exists.
    QFile(prog + QStringLiteral("/client.key")).open(QIODevice::WriteOnly);
    // The folder is given with a trailing backslash here and without one above; both must lead to
    // the same files.
    TExtFtp all(nullptr, QStringLiteral("C:\\prog\\"), QStringLiteral("root.pem"), QStringLiteral("client.crt"),
                QStringLiteral("client.key"), "pw");
    EXPECT_TRUE(all.CanUseTls());
    EXPECT_TRUE(all.UsesClientCertificate());
    all.SetSecureTransfer(3);
    EXPECT_TRUE(all.ServerName().startsWith(QLatin1String("ftps://")));
    // No root certificate is named, and that rules out neither TLS nor the client certificate.
    TExtFtp none(nullptr, QStringLiteral("C:\\prog"), QString(), QStringLiteral("client.crt"), QStringLiteral("client.key"), "pw");
    EXPECT_TRUE(none.CanUseTls());
    EXPECT_TRUE(none.UsesClientCertificate());
    // Built without a folder and file names, the client offers no TLS at all.
    TExtFtp noFiles;
    EXPECT_FALSE(noFiles.CanUseTls());
}

// Message building of the mail component: MIME types of attachment entries, dot-stuffing,
// the line-length limit and the part structure chosen by the content type.
#include "transfer/MailMessage.h"

#include <gtest/gtest.h>

namespace {

// Replaces file access for the builder, so no attachment has to exist on disk. A name containing
// "missing" fails and leaves *out untouched; any other name yields text that includes the name.
bool readFixed(const QString &file, QByteArray *out)
{
    if (file.contains(QLatin1String("missing")))
        return false;
    *out = "contents of " + file.toUtf8() + "\r\n";
    return true;
}

// Uses EXPECT because a fatal ASSERT cannot be used in a function that returns a value. After a
// failed build the test goes on with whatever is in out.
QByteArray build(const TMailMessage &m)
{
    QByteArray out;
    QString error;
    EXPECT_TRUE(BuildMailMessage(m, readFixed, &out, &error, "seed")) << error.toStdString();
    return out;
}

} // namespace

// The text after the bar is the type. A bare "octet-stream" gains the "application/" prefix, an
// empty or absent type is derived from the extension, and an unknown extension ends as
// application/octet-stream.
TEST(MailMessage, AttachmentMimeTypes)
{
    const struct {
        const char *entry, *file, *type;
    } rows[] = {
        {"C:\\logs\\run.txt|text/plain", "C:\\logs\\run.txt", "text/plain"},
        {"C:\\logs\\run.zip|octet-stream", "C:\\logs\\run.zip", "application/octet-stream"},
        {"C:\\logs\\run.zip|", "C:\\logs\\run.zip", "application/zip"},
        {"C:\\logs\\run.zip", "C:\\logs\\run.zip", "application/zip"},
        {"C:\\logs\\data.unknownext", "C:\\logs\\data.unknownext", "application/octet-stream"},
        {"/tmp/x.log|image/png", "/tmp/x.log", "image/png"},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(AttachmentFile(QString::fromUtf8(r.entry)), QString::fromUtf8(r.file)) << r.entry;
        EXPECT_EQ(AttachmentMimeType(QString::fromUtf8(r.entry)), QString::fromUtf8(r.type)) << r.entry;
    }
}

TEST(MailMessage, DotStuffingDoublesLeadingDotsAndEndsWithDot)
{
    EXPECT_EQ(DotStuff("a\r\n.b\r\n..\r\n"), QByteArray("a\r\n..b\r\n...\r\n.\r\n"));
    // Input without a final line break gets one, so the closing dot stands on a line of its own.
    EXPECT_EQ(DotStuff(".x"), QByteArray("..x\r\n.\r\n"));
}

TEST(MailMessage, AddressListsParseNamesAndQuotedCommas)
{
    // Commas and semicolons both separate entries, and the blank entry between ";" and "," is
    // dropped, which leaves three. The comma inside the quotes belongs to the name.
    const auto list = ParseAddressList(QStringLiteral("a@b.org, \"Doe, John\" <j@d.org>;  ,Ann <ann@x.de>"));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].Address, QStringLiteral("a@b.org"));
    EXPECT_EQ(list[1].Name, QStringLiteral("Doe, John"));
    EXPECT_EQ(list[1].Address, QStringLiteral("j@d.org"));
    EXPECT_EQ(list[2].Text(), QStringLiteral("Ann <ann@x.de>"));
}

TEST(MailMessage, PartsFollowTheContentType)
{
    TMailMessage m;
    m.From = {QStringLiteral("Orvane"), QStringLiteral("backup@example.org")};
    m.Recipients = ParseAddressList(QStringLiteral("to@example.org"));
    m.BCC = ParseAddressList(QStringLiteral("hidden@example.org"));
    m.Subject = QStringLiteral("Report");
    m.Body = {QStringLiteral("plain")};
    m.HTMLBody = {QStringLiteral("<b>html</b>")};

    m.ContentType = TContentType::Html;
    QByteArray out = build(m);
    EXPECT_TRUE(out.contains("multipart/alternative"));
    // In multipart/alternative the last part is the preferred one, so the plain text has to come
    // before the HTML.
    EXPECT_LT(out.indexOf("text/plain; charset=iso-8859-1"), out.indexOf("text/html; charset=iso-8859-1"));
    EXPECT_FALSE(out.contains("hidden@example.org")) << "BCC must not appear in the headers";

    // With no plain text there is only one part left, so the multipart wrapper has to go as well.
    m.Body.clear();
    out = build(m);
    EXPECT_FALSE(out.contains("multipart/alternative"));
    EXPECT_TRUE(out.contains("Content-Type: text/html; charset=iso-8859-1"));

    m.ContentType = TContentType::Utf8;
    m.Body = {QStringLiteral("Grüße")};
    out = build(m);
    EXPECT_TRUE(out.contains("text/plain; charset=utf-8"));
    EXPECT_TRUE(out.contains(QStringLiteral("Grüße").toUtf8()));
    EXPECT_TRUE(out.contains("Content-Transfer-Encoding: 8bit"));
}

TEST(MailMessage, NoLineExceedsTheProtocolLimit)
{
    TMailMessage m;
    m.From.Address = QStringLiteral("a@b.c");
    // The subject has 503 characters, one of them outside ASCII, so both encoding and folding are
    // put to the test along with the 5000-character body line.
    m.Subject = QString(300, QLatin1Char('s')) + QStringLiteral(" ä ") + QString(200, QLatin1Char('t'));
    m.Body = {QString(5000, QLatin1Char('x')), QStringLiteral("short")};
    const QByteArray out = build(m);
    // Splitting at LF leaves the CR on the line, so the limit of 1000 counts it.
    for (const QByteArray &line : out.split('\n'))
        EXPECT_LE(line.size(), 1000);
    EXPECT_TRUE(out.contains("quoted-printable"));
}

TEST(MailMessage, UnreadableAttachmentFailsTheBuild)
{
    TMailMessage m;
    m.Attachments = {QStringLiteral("C:\\missing.txt")};
    QByteArray out;
    QString error;
    EXPECT_FALSE(BuildMailMessage(m, readFixed, &out, &error));
    // On failure the error text is the path of the attachment that could not be read, with nothing
    // added.
    EXPECT_EQ(error, QStringLiteral("C:\\missing.txt"));
}

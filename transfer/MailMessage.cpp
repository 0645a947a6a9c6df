/*
 * Turns a mail record into the bytes of an Internet message and reads the address lists and
 * attachment entries that feed it. BuildMailMessage makes the text part first, wraps it with the
 * attachments if there are some, and then puts the address, subject and date headers in front.
 * Attachment contents come only through the caller's reader callback. DotStuff is a separate last
 * step for the SMTP data phase, which BuildMailMessage does not apply.
 */
#include "transfer/MailMessage.h"

#include "foundation/Ordinals.h"

#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QTimeZone>

namespace {

// Counted in bytes without the CR LF, which is how hasLongLine measures a line.
const int kMaxLine = 998;

// Tabs, line breaks and other control characters count as not plain, so a text that holds them is
// base64 encoded by the callers instead of being written raw. An empty text is plain.
bool isPlainAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    return true;
}

// RFC 2047 "B" words of at most 75 characters, split on character boundaries.
QByteArray encodedWords(const QString &text)
{
    QByteArray out;
    QByteArray chunk;
    // Mail readers drop the white space between neighbouring encoded words, so the text joins up
    // again without a gap.
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch(text[i]);
        // Both halves of a surrogate pair are converted together, because one half alone has no
        // valid UTF-8 form.
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            ch += text[++i];
        const QByteArray bytes = ch.toUtf8();
        // 45 bytes give 60 base64 characters; with the 10 of the opening mark and the 2 of the
        // closing one a word has 72, within the limit of 75. Flushing before the append keeps all
        // bytes of a character in one word.
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk += bytes;
    }
    flush();
    return out;
}

// A header line folded at blanks so that no line of it is longer than 78 characters where
// the text allows it (and never longer than the protocol's limit).
QByteArray foldHeader(const QByteArray &name, const QByteArray &value)
{
    QByteArray line = name + ": ";
    QByteArray out;
    const QList<QByteArray> words = value.split(' ');
    bool first = true;
    for (const QByteArray &w : words) {
        // The last test prevents a fold while the line holds nothing but the header name and its
        // colon, as happens when the value starts with blanks.
        if (!first && line.size() + 1 + w.size() > 78 && line.trimmed().size() > name.size() + 1) {
            out += line + "\r\n";
            line = " " + w;
        } else {
            if (!first)
                line += ' ';
            line += w;
        }
        first = false;
    }
    out += line + "\r\n";
    return out;
}

// Entries without an address are skipped even if they have a name. A plain name is quoted so that
// a comma in it does not read as a separator; an encoded name stays unquoted, since encoded words
// are not decoded inside quotes.
QByteArray addressHeader(const QList<TMailAddress> &list)
{
    QByteArray v;
    for (const TMailAddress &a : list) {
        if (a.IsEmpty())
            continue;
        if (!v.isEmpty())
            v += ", ";
        if (a.Name.trimmed().isEmpty()) {
            v += a.Address.trimmed().toUtf8();
        } else {
            QByteArray name;
            if (isPlainAscii(a.Name)) {
                QString q = a.Name;
                // Backslashes must be doubled first: in the other order the backslash just added
                // before a quote would be doubled too.
                q.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
                name = '"' + q.toLatin1() + '"';
            } else {
                name = encodedWords(a.Name);
            }
            v += name + " <" + a.Address.trimmed().toUtf8() + ">";
        }
    }
    return v;
}

// Lines of a text joined with CR LF, in the part's character set.
QByteArray textBytes(const QStringList &lines, bool utf8)
{
    QByteArray out;
    for (const QString &l : lines) {
        QString line = l;
        // With every CR gone, CR LF and LF both count as one break, while a lone CR vanishes
        // without making one.
        line.remove(QLatin1Char('\r'));
        // A line of the list may itself hold line breaks: each becomes a line of the part.
        const QStringList sub = line.split(QLatin1Char('\n'));
        for (const QString &s : sub) {
            out += utf8 ? s.toUtf8() : s.toLatin1();
            out += "\r\n";
        }
    }
    return out;
}

// The limit applies to encoded bytes, not characters: 500 two-byte UTF-8 letters make a line of
// 1000 bytes, which is too long. A last line without a line break is measured as well.
bool hasLongLine(const QByteArray &data)
{
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        qsizetype len = end - start;
        if (len > 0 && data[end - 1] == '\r')
            --len;
        if (len > kMaxLine)
            return true;
        start = end + 1;
    }
    return false;
}

// Quoted-printable for text whose lines are too long for 8-bit transfer.
QByteArray quotedPrintable(const QByteArray &data)
{
    QByteArray out;
    int col = 0;
    static const char hex[] = "0123456789ABCDEF";
    for (qsizetype i = 0; i < data.size(); ++i) {
        const uchar c = uchar(data[i]);
        // Only the pair CR LF is a real line break and restarts the column. A CR or LF on its own
        // falls through and is written as =0D or =0A.
        if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
            out += "\r\n";
            ++i;
            col = 0;
            continue;
        }
        QByteArray enc;
        // A blank or tab at the end of a line is encoded, because mail systems may strip trailing
        // white space.
        const bool lineEndFollows = (i + 1 >= data.size()) || data[i + 1] == '\r';
        // The equals sign is encoded since it starts every code. The byte E9, for example, becomes
        // "=E9" from its high and low four bits.
        if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEndFollows))
            enc = QByteArray(1, char(c));
        else
            enc = QByteArray("=") + hex[c >> 4] + hex[c & 15];
        // The limit of 75 leaves room for the "=" of the soft break in a line of 76. Testing the
        // whole code keeps its three characters together: at column 73 a code would reach 76, so
        // the break comes first.
        if (col + enc.size() > 75) {
            out += "=\r\n";
            col = 0;
        }
        out += enc;
        col += int(enc.size());
    }
    return out;
}

// Each full line of 76 characters carries 57 bytes. 100 bytes give 136 characters, written as
// lines of 76 and 60; the reserved size is then 136 + 2 + 2, an exact fit. Empty data gives no
// line.
QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

// A text part: 8-bit transfer where every line fits, quoted-printable otherwise.
QByteArray textPart(const QByteArray &contentType, const QByteArray &body, const QByteArray &extraHeaders = {})
{
    // The extra headers must be whole lines ending in CR LF, as the transfer encoding line follows
    // them directly.
    QByteArray out = "Content-Type: " + contentType + "\r\n" + extraHeaders;
    if (hasLongLine(body))
        out += "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + quotedPrintable(body);
    else
        out += "Content-Transfer-Encoding: 8bit\r\n\r\n" + body;
    // A boundary line may come next and has to start on a line of its own.
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

// The C locale keeps day and month names English whatever the user's language. The sign is split
// off before dividing: an offset of -12600 seconds is 210 minutes and gives "-0330".
QByteArray rfc2822Date(const QDateTime &when)
{
    const QDateTime t = when.isValid() ? when : QDateTime::currentDateTime();
    const int offset = t.offsetFromUtc();
    const int a = qAbs(offset) / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(a / 60, 2, 10, QLatin1Char('0'))
                             .arg(a % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(t, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone).toLatin1();
}

QByteArray quotedParam(const QString &value)
{
    if (isPlainAscii(value)) {
        QString q = value;
        q.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        return '"' + q.toLatin1() + '"';
    }
    // The folds between encoded words become plain blanks, so the parameter stays on one line.
    return '"' + encodedWords(value).replace("\r\n ", " ") + '"';
}

} // namespace

// Nothing is quoted or encoded here; addressHeader writes the form used in mail headers.
QString TMailAddress::Text() const
{
    if (Name.trimmed().isEmpty())
        return Address.trimmed();
    return QStringLiteral("%1 <%2>").arg(Name.trimmed(), Address.trimmed());
}

// Splits at commas and semicolons outside double quotes. The text "Sales, West" <s>; b with its
// quotes gives the address s named Sales, West and the address b without a name.
QList<TMailAddress> ParseAddressList(const QString &commaText)
{
    QList<TMailAddress> list;
    QString item;
    bool inQuote = false;
    auto take = [&] {
        const QString t = item.trimmed();
        item.clear();
        if (t.isEmpty())
            return;
        TMailAddress a;
        // Taking the last "<" lets the name contain one itself. In "N <s>" it is at 2 of 5
        // characters, so the address has 5 - 2 - 2 = 1 character.
        const qsizetype lt = t.lastIndexOf(QLatin1Char('<'));
        if (lt >= 0 && t.endsWith(QLatin1Char('>'))) {
            a.Address = t.mid(lt + 1, t.size() - lt - 2).trimmed();
            QString name = t.left(lt).trimmed();
            if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
                name = name.mid(1, name.size() - 2);
            a.Name = name;
        } else {
            a.Address = t;
        }
        if (!a.IsEmpty())
            list.append(a);
    };
    for (QChar c : commaText) {
        // The quote is also added to the item; take() removes the outer pair from the name later.
        if (c == QLatin1Char('"'))
            inQuote = !inQuote;
        if ((c == QLatin1Char(',') || c == QLatin1Char(';')) && !inQuote)
            take();
        else
            item += c;
    }
    // The last item has no separator behind it and must be taken here.
    take();
    return list;
}

QString AttachmentFile(const QString &entry)
{
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    return bar < 0 ? entry : entry.left(bar);
}

QString MimeTypeOfFile(const QString &fileName)
{
    static const QMimeDatabase db;
    // Without a separator lastIndexOf gives -1, so the cut starts at 0 and keeps the whole name.
    const QString base = fileName.mid(fileName.lastIndexOf(QRegularExpression(QStringLiteral("[\\\\/]"))) + 1);
    // Only the extension is matched, so the file need not exist or be readable.
    const QMimeType t = db.mimeTypeForFile(base, QMimeDatabase::MatchExtension);
    if (!t.isValid() || t.isDefault())
        return QStringLiteral("application/octet-stream");
    return t.name();
}

// "a.bin|pdf" gives "application/pdf", while "a.txt|" has an empty type and falls back on the
// extension.
QString AttachmentMimeType(const QString &entry)
{
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    const QString type = bar < 0 ? QString() : entry.mid(bar + 1).trimmed();
    if (type.isEmpty())
        return MimeTypeOfFile(AttachmentFile(entry));
    if (type.contains(QLatin1Char('/')))
        return type;
    return QStringLiteral("application/") + type;
}

QByteArray EncodeHeaderText(const QString &text)
{
    return isPlainAscii(text) ? text.toLatin1() : encodedWords(text);
}

// The receiver ends the message at a line holding a single dot and removes one leading dot from
// other lines. ".a" is therefore sent as "..a".
QByteArray DotStuff(const QByteArray &message)
{
    QByteArray out;
    out.reserve(message.size() + message.size() / 64 + 8);
    bool lineStart = true;
    for (char c : message) {
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = (c == '\n');
    }
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    out += ".\r\n";
    return out;
}

// The out pointer must be valid and is written only on success; error may be null.
bool BuildMailMessage(const TMailMessage &msg, const TAttachmentReader &readFile, QByteArray *out,
                      QString *error, const QByteArray &boundarySeed)
{
    int boundaryNo = 0;
    const QByteArray seed = boundarySeed.isEmpty()
                                ? QByteArray::number(QRandomGenerator::global()->generate64(), 36)
                                : boundarySeed;
    // The leading "=_" cannot occur in quoted-printable or base64 output. The counter keeps nested
    // boundaries apart: HTML with a plain alternative and attachments uses 1 for the inner and 2
    // for the outer multipart.
    auto newBoundary = [&] { return "=_orv_" + seed + "_" + QByteArray::number(++boundaryNo); };

    // Text parts.
    QByteArray text;
    // Only the Utf8 kind keeps characters beyond Latin-1.
    switch (msg.ContentType) {
    case TContentType::Utf8:
        text = textPart("text/plain; charset=utf-8", textBytes(msg.Body, true));
        break;
    case TContentType::Html:
        if (!msg.Body.isEmpty()) {
            const QByteArray b = newBoundary();
            text = "Content-Type: multipart/alternative; boundary=\"" + b + "\"\r\n\r\n";
            // Alternatives go from the simplest to the richest, as readers show the last one they
            // support.
            text += "--" + b + "\r\n" + textPart("text/plain; charset=iso-8859-1", textBytes(msg.Body, false));
            text += "--" + b + "\r\n" + textPart("text/html; charset=iso-8859-1", textBytes(msg.HTMLBody, false));
            text += "--" + b + "--\r\n";
        } else {
            text = textPart("text/html; charset=iso-8859-1", textBytes(msg.HTMLBody, false));
        }
        break;
    case TContentType::Ascii:
    default:
        text = textPart("text/plain; charset=iso-8859-1", textBytes(msg.Body, false));
        break;
    }

    // Attachments.
    QByteArray body;
    QByteArray topType;
    if (msg.Attachments.isEmpty()) {
        body = text;
    } else {
        const QByteArray b = newBoundary();
        body = "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n";
        body += "This is a multi-part message in MIME format.\r\n\r\n";
        body += "--" + b + "\r\n" + text;
        for (const QString &entry : msg.Attachments) {
            const QString file = AttachmentFile(entry);
            QByteArray data;
            // A missing reader counts as a failed read.
            if (!readFile || !readFile(file, &data)) {
                if (error)
                    *error = file;
                return false;
            }
            const QString type = AttachmentMimeType(entry);
            // Only the last part of the path goes into the message, not the folders.
            QString name = file.mid(file.lastIndexOf(QRegularExpression(QStringLiteral("[\\\\/]"))) + 1);
            const QByteArray disposition = "Content-Disposition: attachment; filename=" + quotedParam(name) + "\r\n";
            const QByteArray ctype = type.toLatin1() + "; name=" + quotedParam(name);
            body += "--" + b + "\r\n";
            // Plain text files travel as readable text parts with a closing line break added if
            // needed; other types, text/html included, are sent as base64.
            if (type.startsWith(QLatin1String("text/plain"), Qt::CaseInsensitive)) {
                QByteArray t = data;
                if (!t.endsWith('\n'))
                    t += "\r\n";
                body += textPart(ctype, t, disposition);
            } else {
                body += "Content-Type: " + ctype + "\r\n" + disposition
                        + "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(data);
            }
        }
        body += "--" + b + "--\r\n";
    }

    QByteArray head;
    head += foldHeader("From", addressHeader({msg.From}));
    if (!msg.Recipients.isEmpty())
        head += foldHeader("To", addressHeader(msg.Recipients));
    if (!msg.CC.isEmpty())
        head += foldHeader("Cc", addressHeader(msg.CC));
    head += foldHeader("Subject", EncodeHeaderText(msg.Subject));
    head += "Date: " + rfc2822Date(msg.Date) + "\r\n";
    head += "MIME-Version: 1.0\r\n";
    // Indexed by the priority's ordinal, so the order must match the enum. The empty slot belongs
    // to Normal, and the range test below stops values cast from outside the enum.
    static const char *const priorities[] = {"1 (Highest)", "2 (High)", "", "4 (Low)", "5 (Lowest)"};
    if (msg.Priority != TMailPriority::Normal && Ord(msg.Priority) >= 0 && Ord(msg.Priority) < 5)
        head += QByteArray("X-Priority: ") + priorities[Ord(msg.Priority)] + "\r\n";
    for (const auto &h : msg.ExtraHeaders) {
        QString name = h.first.trimmed();
        // A line break would split the header and a colon would end its name early; foldHeader
        // adds the colon itself.
        name.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char(':'));
        QString value = h.second;
        // Must come before the encoding, which would otherwise treat the line breaks as text to
        // encode.
        value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!name.isEmpty())
            head += foldHeader(name.toLatin1(), EncodeHeaderText(value));
    }
    *out = head + body;
    return true;
}

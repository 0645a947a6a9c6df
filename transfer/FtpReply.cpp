/*
 * Reads FTP server replies and the values inside them, and formats names and times for commands.
 * TFtpReplyReader takes one line per Feed call and keeps its state until Reset, which must come
 * before the next reply. The parsing functions keep no state between calls and report unusable
 * input with false or an empty string.
 */
#include "transfer/FtpReply.h"

#include <QRegularExpression>

namespace {

// isDigit also accepts digits of other scripts, so the ASCII limit is tested as well; codes run
// from 100 to 599.
bool isCodeText(const QString &s)
{
    return s.size() >= 3 && s.at(0) >= QLatin1Char('1') && s.at(0) <= QLatin1Char('5') && s.at(1).isDigit()
           && s.at(2).isDigit() && s.at(1).unicode() < 128 && s.at(2).unicode() < 128;
}

} // namespace

void TFtpReplyReader::Reset()
{
    m_reply.Clear();
    m_started = false;
    m_multi = false;
    m_codeText.clear();
}

TFtpReplyReader::TState TFtpReplyReader::Feed(const QString &line)
{
    if (!m_started) {
        // An invalid first line changes no state, so the next line may still start a reply.
        if (!isCodeText(line) || (line.size() > 3 && line.at(3) != QLatin1Char(' ') && line.at(3) != QLatin1Char('-')))
            return TState::Invalid;
        m_started = true;
        m_codeText = line.left(3);
        m_reply.Code = m_codeText.toInt();
        m_multi = line.size() > 3 && line.at(3) == QLatin1Char('-');
        m_reply.Lines.append(line.mid(4));
        return m_multi ? TState::More : TState::Done;
    }
    // A multi-line reply ends with its own opening code: after "230-Welcome", the line "220 text"
    // is kept as text and "230 Done" finishes the reply.
    if (line.size() >= 4 && line.startsWith(m_codeText) && line.at(3) == QLatin1Char(' ')) {
        m_reply.Lines.append(line.mid(4));
        return TState::Done;
    }
    if (line.size() == 3 && line == m_codeText) {
        m_reply.Lines.append(QString());
        return TState::Done;
    }
    if (line.size() >= 4 && line.startsWith(m_codeText) && line.at(3) == QLatin1Char('-'))
        m_reply.Lines.append(line.mid(4));
    else
        m_reply.Lines.append(line);
    return TState::More;
}

bool ParsePasvReply(const QString &text, QString &host, quint16 &port)
{
    static const QRegularExpression re(QStringLiteral("(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3})"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = m.captured(i + 1).toInt();
        if (v[i] > 255)
            return false;
    }
    host = QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
    // The port comes in two bytes, high first: 19,137 gives 19 * 256 + 137 = 5001.
    port = quint16(v[4] * 256 + v[5]);
    return port != 0;
}

bool ParseEpsvReply(const QString &text, quint16 &port)
{
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char(')'), open);
    if (close < 0)
        return false;
    const QString inner = text.mid(open + 1, close - open - 1);
    if (inner.size() < 5)
        return false;
    // The first character inside the parentheses is the delimiter, so "!!!5001!" is read like
    // "|||5001|".
    const QChar d = inner.at(0);
    const QStringList parts = inner.split(d);
    // "|||port|" splits into five parts: "", "", "", port, "".
    if (parts.size() != 5)
        return false;
    bool ok = false;
    // Checked in the wider type: 70000 is refused here, where a cast to quint16 would give 4464.
    const uint p = parts.at(3).toUInt(&ok);
    if (!ok || p == 0 || p > 65535)
        return false;
    port = quint16(p);
    return true;
}

QString ExtractQuotedPath(const QString &text)
{
    const qsizetype q = text.indexOf(QLatin1Char('"'));
    if (q >= 0) {
        QString out;
        for (qsizetype i = q + 1; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('"')) {
                // A doubled quote stands for one quote in the path; a single one ends it. Without
                // a closing quote the rest of the text is taken.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    out += c;
                    ++i;
                    continue;
                }
                break;
            }
            out += c;
        }
        return out.trimmed();
    }
    const qsizetype s = text.indexOf(QLatin1Char('/'));
    if (s < 0)
        return {};
    return text.mid(s).trimmed();
}

// Unlike ExtractQuotedPath it runs to the last quote, so a name whose inner quote was not doubled
// survives: "a"b" created gives a"b.
QString ExtractLastQuoted(const QString &text)
{
    const qsizetype first = text.indexOf(QLatin1Char('"'));
    const qsizetype last = text.lastIndexOf(QLatin1Char('"'));
    if (first < 0)
        return {};
    if (last <= first)
        return text.mid(first + 1);
    QString inner = text.mid(first + 1, last - first - 1);
    inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return inner;
}

QString QuoteFtpText(const QString &s)
{
    QString inner = s;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool ParseFtpTime(const QString &text, TDateTime &value)
{
    const QString t = text.trimmed();
    if (t.size() < 14)
        return false;
    for (int i = 0; i < 14; ++i)
        if (!t.at(i).isDigit() || t.at(i).unicode() >= 128)
            return false;
    int msec = 0;
    if (t.size() > 14) {
        if (t.at(14) != QLatin1Char('.'))
            return false;
        QString frac = t.mid(15);
        for (QChar c : frac)
            if (!c.isDigit() || c.unicode() >= 128)
                return false;
        // Padding before the cut keeps the scale: ".5" gives 500 ms and ".1239" gives 123 ms.
        frac = (frac + QStringLiteral("000")).left(3);
        msec = frac.toInt();
    }
    const int y = t.mid(0, 4).toInt(), mo = t.mid(4, 2).toInt(), d = t.mid(6, 2).toInt();
    const int h = t.mid(8, 2).toInt(), mi = t.mid(10, 2).toInt(), s = t.mid(12, 2).toInt();
    // Seconds above 59, such as a leap second's 60, are lowered to 59 so that the time still
    // encodes.
    return TryEncodeDateTime(y, mo, d, h, mi, qMin(s, 59), msec, value);
}

QString FormatFtpTime(TDateTime value)
{
    int y, mo, d, h, mi, s, ms;
    if (!DecodeDateTime(value, y, mo, d, h, mi, s, ms))
        return {};
    return QString::asprintf("%04d%02d%02d%02d%02d%02d", y, mo, d, h, mi, s);
}

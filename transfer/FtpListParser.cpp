/*
 * Turns FTP directory listings into entry records. SplitListingLines cuts the text into lines,
 * ParseFtpListing hands each line to the MLSD parser or to the Unix and then the Windows parser,
 * and a line that no parser accepts is left out. Each parser resets the entry first and may leave
 * it half filled when it fails, so the return value must be checked. A time of 0 stands for an
 * unknown one.
 */
#include "transfer/FtpListParser.h"

#include "transfer/FtpReply.h"

#include <QRegularExpression>

namespace {

int monthNumber(const QString &m)
{
    static const char *names[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString l = m.toLower();
    for (int i = 0; i < 12; ++i)
        if (l == QLatin1String(names[i]))
            return i + 1;
    return 0;
}

// A slash could make the entry point outside the listed directory, so it is refused like an empty
// name.
bool validName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

bool ParseMlsdLine(const QString &line, TFtpListEntry &entry)
{
    entry = TFtpListEntry();
    // The first blank separates the facts from the name, so "type=file;size=5; a b.txt" keeps the
    // name "a b.txt".
    const qsizetype sp = line.indexOf(QLatin1Char(' '));
    if (sp < 0)
        return false;
    const QString facts = line.left(sp);
    entry.Name = line.mid(sp + 1);
    if (!validName(entry.Name))
        return false;
    bool haveType = false;
    for (const QString &fact : facts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = fact.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = fact.left(eq).toLower();
        const QString value = fact.mid(eq + 1);
        if (key == QLatin1String("type")) {
            const QString t = value.toLower();
            haveType = true;
            if (t == QLatin1String("cdir") || t == QLatin1String("pdir"))
                return false;
            if (t == QLatin1String("dir"))
                entry.IsDir = true;
            else if (t.startsWith(QLatin1String("os.unix=slink")) || t.startsWith(QLatin1String("os.unix=symlink")))
                entry.IsLink = true;
        } else if (key == QLatin1String("size") || key == QLatin1String("sizd")) {
            bool ok = false;
            const qint64 s = value.toLongLong(&ok);
            if (ok && s >= 0)
                entry.Size = s;
        } else if (key == QLatin1String("modify")) {
            TDateTime t;
            if (ParseFtpTime(value, t)) {
                entry.ModifiedGMT = t;
                entry.Modified = UtcToLocal(t);
                entry.HasGMT = true;
            }
        }
    }
    if (entry.Name == QLatin1String(".") || entry.Name == QLatin1String(".."))
        entry.IsDir = true;
    // A type is not required: any text before the blank is enough, while a line that starts with
    // the blank fails.
    return haveType || !facts.isEmpty();
}

bool ParseUnixListLine(const QString &line, TDateTime nowLocal, TFtpListEntry &entry)
{
    entry = TFtpListEntry();
    // The first alternative, with a clock time, fills groups 1 to 7; the second, with a year,
    // fills 8 to 13. One to three columns may stand between the permissions and the size. One
    // blank ends the date, so further blanks belong to the name.
    static const QRegularExpression re(QStringLiteral(
        "^([-dlcbpsDL])[-rwxsStTlL]{9}\\S*\\s+(?:\\S+\\s+){1,3}?(\\d+)\\s+([A-Za-z]{3})\\s+(\\d{1,2})\\s+"
        "(\\d{1,2}):(\\d{2})(?::\\d{2})?\\s(.*)$|"
        "^([-dlcbpsDL])[-rwxsStTlL]{9}\\S*\\s+(?:\\S+\\s+){1,3}?(\\d+)\\s+([A-Za-z]{3})\\s+(\\d{1,2})\\s+"
        "(\\d{4})\\s(.*)$"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return false;
    const bool withTime = !m.captured(1).isEmpty();
    const int base = withTime ? 1 : 8;
    const QChar kind = m.captured(base).at(0).toLower();
    bool ok = false;
    entry.Size = m.captured(base + 1).toLongLong(&ok);
    if (!ok || entry.Size < 0)
        return false;
    const int month = monthNumber(m.captured(base + 2));
    const int day = m.captured(base + 3).toInt();
    if (month == 0)
        return false;
    QString name;
    TDateTime t = 0;
    if (withTime) {
        const int hour = m.captured(5).toInt(), minute = m.captured(6).toInt();
        name = m.captured(7);
        int ny, nm, nd, nh, nmi, ns, nms;
        if (!DecodeDateTime(nowLocal, ny, nm, nd, nh, nmi, ns, nms))
            ny = 2000;
        // 29 February may not exist in the current year, so a date that fails is tried in the year
        // before.
        if (!TryEncodeDateTime(ny, month, day, hour, minute, 0, 0, t))
            TryEncodeDateTime(ny - 1, month, day, hour, minute, 0, 0, t);
        // A date more than a day ahead belongs to last year: on 10 January 2025, "Dec 31 23:00"
        // becomes 31 December 2024. The day's margin allows for a server clock that runs ahead.
        if (t > nowLocal + 1.0)
            TryEncodeDateTime(ny - 1, month, day, hour, minute, 0, 0, t);
    } else {
        name = m.captured(13);
        if (!TryEncodeDate(m.captured(12).toInt(), month, day, t))
            t = 0;
    }
    if (kind == QLatin1Char('l')) {
        entry.IsLink = true;
        // The target after the arrow is cut off before validName runs, since a target path may
        // hold slashes.
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow > 0)
            name = name.left(arrow);
    }
    entry.IsDir = kind == QLatin1Char('d');
    entry.Name = name;
    if (!validName(name))
        return false;
    entry.Modified = t;
    // 0 means no known time and must not be shifted by the zone offset.
    entry.ModifiedGMT = t > 0 ? LocalToUtc(t) : 0;
    return true;
}

bool ParseWindowsListLine(const QString &line, TFtpListEntry &entry)
{
    entry = TFtpListEntry();
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,2})-(\\d{1,2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+(<DIR>|\\d+)\\s+(.+)$"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return false;
    int year = m.captured(3).toInt();
    // Two-digit years pivot at 70: 69 gives 2069 and 70 gives 1970.
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString ampm = m.captured(6).toUpper();
    // 12 PM stays 12 and 12 AM becomes 0; without a suffix the hour is taken as a 24-hour value.
    if (ampm == QLatin1String("PM") && hour < 12)
        hour += 12;
    else if (ampm == QLatin1String("AM") && hour == 12)
        hour = 0;
    TDateTime t = 0;
    if (!TryEncodeDateTime(year, m.captured(1).toInt(), m.captured(2).toInt(), hour, m.captured(5).toInt(), 0, 0, t))
        t = 0;
    const QString sizeText = m.captured(7);
    entry.IsDir = sizeText == QLatin1String("<DIR>");
    if (!entry.IsDir) {
        bool ok = false;
        entry.Size = sizeText.toLongLong(&ok);
        if (!ok)
            return false;
    }
    entry.Name = m.captured(8);
    if (!validName(entry.Name))
        return false;
    entry.Modified = t;
    entry.ModifiedGMT = t > 0 ? LocalToUtc(t) : 0;
    return true;
}

QStringList SplitListingLines(const QString &text)
{
    QStringList lines;
    // Empty pieces, such as the one after the final LF, are dropped.
    for (QString l : text.split(QLatin1Char('\n'))) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
        if (!l.isEmpty())
            lines.append(l);
    }
    return lines;
}

QList<TFtpListEntry> ParseFtpListing(const QStringList &lines, bool mlsd, TDateTime nowLocal)
{
    QList<TFtpListEntry> out;
    for (const QString &line : lines) {
        TFtpListEntry e;
        if (mlsd) {
            if (ParseMlsdLine(line, e))
                out.append(e);
        } else if (ParseUnixListLine(line, nowLocal, e) || ParseWindowsListLine(line, e)) {
            out.append(e);
        }
    }
    return out;
}

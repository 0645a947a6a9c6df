/*
 * Turns file bytes into text and lines and back, searches and wraps that text, and moves print
 * settings between the ini file, the settings record and the viewer's plain layout. Decoding
 * starts with the byte-order mark, whose code and length decide what is skipped and which decoder
 * runs. The text functions keep no state between calls. Loading and saving print settings both
 * record the file name in the global ViewerIniName, and both swallow exceptions, so a caller gets
 * no sign of failure.
 */
#include "TextViewUtils.h"

#include "ProgramSettings.h"
#include "MemIniFile.h"
#include "ProcessUtils.h"

#include <QStringDecoder>

int DetectByteOrderMark(const QByteArray &bytes, int *length)
{
    int len = 0;
    int cp = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        cp = 65001;
        len = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        cp = 1200;
        len = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        cp = 1201;
        len = 2;
    }
    if (length)
        *length = len;
    return cp;
}

namespace {
QString decodeUtf16(const QByteArray &bytes, bool bigEndian)
{
    // All bytes arrive in one call, so no partial character has to be carried over to a next one.
    QStringDecoder dec(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                       QStringConverter::Flag::Stateless);
    return dec.decode(bytes);
}
} // namespace

QString DecodeTextBytes(const QByteArray &bytes, int codePage)
{
    int bomLength = 0;
    const int bom = DetectByteOrderMark(bytes, &bomLength);
    QString text;
    if (codePage > 0) {
        // The mark of the chosen encoding is no part of the text.
        const bool skip = bom != 0 && (bom == codePage || (bom == 65001 && codePage == 65001));
        // A mark of another encoding stays in the bytes: with code page 1252 and a file starting
        // EF BB BF, those three bytes are decoded as text.
        const QByteArray body = skip ? bytes.mid(bomLength) : bytes;
        if (codePage == 1200 || codePage == 1201)
            text = decodeUtf16(body, codePage == 1201);
        else
            text = ConsoleBytesToString(body, codePage);
    } else if (bom == 1200 || bom == 1201) {
        text = decodeUtf16(bytes.mid(bomLength), bom == 1201);
    } else {
        // Reached with a UTF-8 mark (three bytes skipped) or with none, where the length is 0 and
        // nothing is skipped.
        text = QString::fromUtf8(bytes.mid(bomLength));
    }
    text.remove(QChar(0));
    return text;
}

// Scans once, with start at the first character of the current line. "a\r\nb\n\nc" gives "a", "b",
// "" and "c"; an empty text gives an empty list.
QStringList SplitTextLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            // Steps over the LF of a CR LF pair, which would otherwise add an empty line. The
            // reverse order, LF CR, counts as two breaks.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// An empty list still yields the three bytes of the mark. The last line gets its CR LF too, which
// SplitTextLines does not turn into an extra line when the text is read back.
QByteArray EncodeLinesUtf8Bom(const QStringList &lines)
{
    QByteArray out("\xEF\xBB\xBF");
    for (const QString &line : lines) {
        out += line.toUtf8();
        out += "\r\n";
    }
    return out;
}

namespace {
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The start and the end of the text count as word boundaries, so neither neighbour is read outside
// the string.
bool wholeWordAt(const QString &text, qsizetype pos, qsizetype len)
{
    if (pos > 0 && isWordChar(text.at(pos - 1)))
        return false;
    if (pos + len < text.size() && isWordChar(text.at(pos + len)))
        return false;
    return true;
}
} // namespace

int SearchBuffer(const QString &text, int selStart, int selLength, const QString &what, bool down, bool matchCase,
                 bool wholeWord)
{
    if (what.isEmpty() || text.isEmpty())
        return -1;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype n = text.size();
    // The start is clamped first because the length's limit depends on it: in a text of 10
    // characters, start 8 and length 5 become 8 and 2.
    selStart = int(qBound(qsizetype(0), qsizetype(selStart), n));
    selLength = int(qBound(qsizetype(0), qsizetype(selLength), n - selStart));
    if (down) {
        qsizetype from = selStart + selLength;
        // The last possible start is n minus the length of the searched text; if that text is
        // longer than the buffer, the bound is negative and the loop does not run.
        while (from <= n - what.size()) {
            const qsizetype hit = text.indexOf(what, from, cs);
            if (hit < 0)
                return -1;
            if (!wholeWord || wholeWordAt(text, hit, what.size()))
                return int(hit);
            // Advances by one character, not by the length of the hit, so that an overlapping
            // occurrence is still tried after a rejected one.
            from = hit + 1;
        }
        return -1;
    }
    // The hit has to begin before the selection but may reach into it.
    qsizetype from = qsizetype(selStart) - 1;
    // A negative start must not reach lastIndexOf, which would count it from the end of the text.
    // This ends the search for a selection at 0 and after a rejected hit at 0.
    while (from >= 0) {
        const qsizetype hit = text.lastIndexOf(what, from, cs);
        if (hit < 0)
            return -1;
        if (!wholeWord || wholeWordAt(text, hit, what.size()))
            return int(hit);
        from = hit - 1;
    }
    return -1;
}

namespace {
// Length of the next piece of Rest: up to and including the first blank, "\" or "}"; 0 when
// the rest holds none of them.
qsizetype pieceLength(const QString &rest, qsizetype from)
{
    for (qsizetype i = from; i < rest.size(); ++i) {
        const QChar c = rest.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\\') || c == QLatin1Char('}'))
            return i - from + 1;
    }
    return 0;
}
} // namespace

// With one unit per character and a limit of 5, "ab cdef" gives "ab cd" and "* ef": the piece "ab
// " fits, the rest has no break and is filled up by characters, and the prefix uses two units of
// the second line.
QStringList WrapPrintLine(const QString &line, const std::function<int(const QString &)> &width, int maxWidth)
{
    if (width(line) <= maxWidth)
        return {line};
    QStringList out;
    const QString prefix = QStringLiteral("* ");
    qsizetype pos = 0;
    while (pos < line.size()) {
        QString output = out.isEmpty() ? QString() : prefix;
        const qsizetype lineStart = pos;
        // whole pieces while they fit
        bool noPiece = false;
        for (;;) {
            const qsizetype len = pieceLength(line, pos);
            if (len == 0) {
                noPiece = true;
                break;
            }
            const QString candidate = output + line.mid(pos, len);
            // A piece that is too wide after others were taken ends this line and is tried again
            // as the first piece of the next one.
            if (width(candidate) > maxWidth)
                break;
            output = candidate;
            pos += len;
            if (pos >= line.size())
                break;
        }
        if (pos < line.size() && (pos == lineStart || noPiece)) {
            // the first piece does not fit, or the rest has no break: characters one by one while
            // they fit, at least one on a line of its own
            if (pos == lineStart) {
                // Taken without measuring, so pos advances on every output line and the outer loop
                // ends even when the limit is smaller than one character.
                output += line.at(pos);
                ++pos;
            }
            while (pos < line.size() && width(output + line.at(pos)) <= maxWidth) {
                output += line.at(pos);
                ++pos;
            }
        }
        out.append(output);
    }
    return out;
}

// ---- print settings ----------------------------------------------------------------------------

QString ViewerIniName;

TPrintLayout PrintLayoutOf(const TPrinterSettings &settings)
{
    TPrintLayout l;
    l.PrtName = settings.PrtName;
    l.Margins = settings.Margins;
    l.Feed = settings.Feed;
    l.FontName = settings.FontName;
    l.FontSize = settings.FontSize;
    l.FontStyle = int(settings.FontStyle.toInt());
    l.Landscape = settings.Orientation == TPrinterOrientation::Landscape;
    return l;
}

void ApplyPrintLayout(const TPrintLayout &layout, TPrinterSettings &settings)
{
    settings.PrtName = layout.PrtName;
    settings.Margins = layout.Margins;
    settings.Feed = layout.Feed;
    settings.FontName = layout.FontName;
    settings.FontSize = layout.FontSize;
    // Keeps the low four bits, the styles a layout can hold; a stored 19 (binary 10011) becomes 3,
    // bold and italic.
    settings.FontStyle = TFontStyles::fromInt(quint32(layout.FontStyle) & 0xF);
    settings.Orientation = layout.Landscape ? TPrinterOrientation::Landscape : TPrinterOrientation::Portrait;
}

const TPrinterSettings &DefaultPrinterSettings()
{
    // Built on the first call and shared by all later ones; initialization of a local static is
    // thread-safe.
    static const TPrinterSettings defaults = [] {
        TPrinterSettings p;
        InitPrinterSettings(p);
        return p;
    }();
    return defaults;
}

void InitPrinterSettings(TPrinterSettings &PrtSettings)
{
    // The assignment below resets the entire record, so Feed is put aside first and restored at
    // the end.
    const int feed = PrtSettings.Feed;
    PrtSettings = TPrinterSettings();
    // The order is left, top, right, bottom in 0.1 mm: 20, 15, 10 and 15 mm. LoadPrinterSettings
    // repeats these numbers as its fallbacks, so change both together.
    PrtSettings.Margins = QMargins(200, 150, 100, 150);
    PrtSettings.FontName = QStringLiteral("Courier New");
    PrtSettings.FontSize = 10;
    PrtSettings.Orientation = TPrinterOrientation::Portrait;
    PrtSettings.Feed = feed;
}

void LoadPrinterSettings(const QString &IniName, const QString &Section, TPrinterSettings &PrtSettings)
{
    // Recorded before the check, so an empty name replaces the earlier one as well.
    ViewerIniName = IniName;
    if (IniName.isEmpty() || Section.isEmpty())
        return;
    try {
        TMemIniFile ini(IniName);
        // A missing key sets the default given here, not the value the record held before. Feed is
        // neither read here nor written by SavePrinterSettings, so it keeps the caller's value.
        PrtSettings.PrtName = ini.ReadString(Section, QStringLiteral("Printer"), QString());
        PrtSettings.Margins.setTop(ini.ReadInteger(Section, QStringLiteral("TopMargin"), 150));
        PrtSettings.Margins.setBottom(ini.ReadInteger(Section, QStringLiteral("BottomMargin"), 150));
        PrtSettings.Margins.setLeft(ini.ReadInteger(Section, QStringLiteral("LeftMargin"), 200));
        PrtSettings.Margins.setRight(ini.ReadInteger(Section, QStringLiteral("RightMargin"), 100));
        PrtSettings.FontName = ini.ReadString(Section, QStringLiteral("FontName"), QStringLiteral("Courier New"));
        PrtSettings.FontSize = ini.ReadInteger(Section, QStringLiteral("FontSize"), 10);
        PrtSettings.FontStyle =
            TFontStyles::fromInt(quint32(ini.ReadInteger(Section, QStringLiteral("FontStyle"), 0)) & 0xF);
        // Any stored number other than 1 means portrait.
        PrtSettings.Orientation =
            ini.ReadInteger(Section, QStringLiteral("Orientation"), 0) == 1 ? TPrinterOrientation::Landscape : TPrinterOrientation::Portrait;
    } catch (...) {
        // an unreadable settings file leaves the record as it was
    }
}

void SavePrinterSettings(const QString &IniName, const QString &Section, const TPrinterSettings &PrtSettings)
{
    ViewerIniName = IniName;
    if (IniName.isEmpty() || Section.isEmpty())
        return;
    try {
        TMemIniFile ini(IniName);
        ini.WriteString(Section, QStringLiteral("Printer"), PrtSettings.PrtName);
        ini.WriteInteger(Section, QStringLiteral("TopMargin"), PrtSettings.Margins.top());
        ini.WriteInteger(Section, QStringLiteral("BottomMargin"), PrtSettings.Margins.bottom());
        ini.WriteInteger(Section, QStringLiteral("LeftMargin"), PrtSettings.Margins.left());
        ini.WriteInteger(Section, QStringLiteral("RightMargin"), PrtSettings.Margins.right());
        ini.WriteString(Section, QStringLiteral("FontName"), PrtSettings.FontName);
        ini.WriteInteger(Section, QStringLiteral("FontSize"), PrtSettings.FontSize);
        ini.WriteInteger(Section, QStringLiteral("FontStyle"), int(PrtSettings.FontStyle.toInt()));
        ini.WriteInteger(Section, QStringLiteral("Orientation"), PrtSettings.Orientation == TPrinterOrientation::Landscape ? 1 : 0);
        // The writes above change only the copy in memory; this call puts them into the file.
        ini.UpdateFile();
    } catch (...) {
        // a settings file that cannot be written keeps its old values
    }
}

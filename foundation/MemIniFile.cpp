/*
 * Turns ini text into an ordered list of sections with their lines and turns that list back into
 * bytes. Loading goes from the file's bytes through decoding by byte order mark to parse, which
 * fills m_sections and the name index m_index; these two must change together. Typed reads go
 * through ReadString and typed writes through WriteString, so both work on text in memory. Nothing
 * reaches the disk until UpdateFile encodes the lines of GetStrings in the remembered encoding. A
 * separate helper picks the numbered names out of a list of keys or sections.
 */
#include "MemIniFile.h"

#include "Exceptions.h"
#include "ExtSysUtils.h"
#include "NumberUtils.h"
#include "StringUtils.h"
#include "UnitConsts.h"
#include "WholeFiles.h"

#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinSaveFile.h"

#include <QStringDecoder>

#include <algorithm>


namespace {

bool isSingleLine(const QString &s) { return !s.contains(u'\r') && !s.contains(u'\n'); }

} // namespace

TMemIniFile::TMemIniFile(const QString &fileName) : m_fileName(fileName) { load(); }

// Does not save: changes made since the last UpdateFile are lost with the object.
TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::load()
{
    if (m_fileName.isEmpty())
        return;
    QByteArray data;
    const int e = ReadWholeFile(m_fileName, data);
    // no such file, folder, drive or share, or a name no file can have: nothing to read
    switch (quint32(e)) {
    case win::ErrorFileNotFound:
    case win::ErrorPathNotFound:
    case win::ErrorInvalidDrive:
    case win::ErrorNotReady:
    case win::ErrorBadNetPath:
    case win::ErrorBadNetName:
    case win::ErrorInvalidName:
    case win::ErrorFilenameExcedRange:
    case win::ErrorCaseDifferingNames:
        return;
    default:
        break;
    }
    // Any other error must not pass for an empty file, since a later UpdateFile would then replace
    // the real content with nearly nothing.
    if (e != 0)
        throw EFOpenError(SafeFormat(UnitConsts::rsFOpenError(), m_fileName, win::systemMessage(quint32(e))));
    LoadFromData(data);
}

// Besides filling the sections, this sets m_encoding, which encodedText uses later, so a file is
// saved in the encoding it was read in unless SetEncoding changes it.
void TMemIniFile::LoadFromData(const QByteArray &data)
{
    QString text;
    bool halfUnit = false;
    if (data.startsWith("\xFF\xFE")) {
        m_encoding = TIniEncoding::Utf16LE;
        // The mark itself takes two bytes, so an odd total means the last UTF-16 unit is
        // incomplete: 5 bytes are the mark, one whole unit and half of another.
        halfUnit = data.size() % 2 != 0;
        text = QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless)(data.mid(2));
    } else if (data.startsWith("\xFE\xFF")) {
        m_encoding = TIniEncoding::Utf16BE;
        halfUnit = data.size() % 2 != 0;
        text = QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless)(data.mid(2));
    } else if (data.startsWith("\xEF\xBB\xBF")) {
        m_encoding = TIniEncoding::Utf8;
        text = QString::fromUtf8(data.mid(3));
    } else {
        m_encoding = TIniEncoding::Ansi;
        text = QString::fromUtf8(data);
    }
    parse(text);
    // Empty text counts as complete unless half a unit was left over. "[a]", a line break and
    // "x=1" give true, because the last character is "1"; with a line break after it the result is
    // false.
    m_endsInsideLine = halfUnit || (!text.isEmpty() && text.back() != u'\r' && text.back() != u'\n');
}

// Replaces all sections but leaves m_encoding and m_endsInsideLine alone; those belong to
// LoadFromData.
void TMemIniFile::parse(const QString &text)
{
    Clear();
    Section *current = nullptr;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString line = TrimBlanks(text.mid(start, end - start));
        // CR, LF and the pair CR LF each end one line. The LF of a pair is stepped over here so
        // that it does not count as a further, empty line.
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
        // Empty lines and lines starting with ";" are not stored, so GetStrings and a saved file
        // do not contain them.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']') && line.size() >= 2) {
            const QString name = TrimBlanks(line.mid(1, line.size() - 2));
            // a repeated section header continues the first section of that name
            current = findSection(name);
            if (!current)
                current = &addSection(name);
            continue;
        }
        // Lines before the first section header belong to no section and are dropped.
        if (!current)
            continue;
        Line l;
        const qsizetype eq = line.indexOf(u'=');
        // Only the first "=" divides the line: "url=a=b" gives the key "url" and the value "a=b".
        if (eq >= 0) {
            l.key = TrimBlanks(line.left(eq));
            l.value = TrimBlanks(line.mid(eq + 1));
            l.hasValue = true;
        } else {
            l.key = line;
        }
        current->lines.append(l);
    }
}

// Returns a pointer into m_sections, null when there is no such section. It holds only until a
// section is added or removed, as that can move the elements.
TMemIniFile::Section *TMemIniFile::findSection(const QString &name)
{
    const auto it = m_index.constFind(name.toLower());
    return it == m_index.constEnd() ? nullptr : &m_sections[*it];
}

const TMemIniFile::Section *TMemIniFile::findSection(const QString &name) const
{
    const auto it = m_index.constFind(name.toLower());
    return it == m_index.constEnd() ? nullptr : &m_sections[*it];
}

// Call only after findSection found nothing: a second section with the same lower-cased name would
// take over the index entry and hide the first. The reference is good until the list of sections
// changes again.
TMemIniFile::Section &TMemIniFile::addSection(const QString &name)
{
    m_sections.append(Section{name, {}});
    m_index.insert(name.toLower(), m_sections.size() - 1);
    return m_sections.last();
}

const TMemIniFile::Line *TMemIniFile::findLine(const QString &section, const QString &ident) const
{
    const Section *s = findSection(section);
    if (!s)
        return nullptr;
    // The first match wins, so with "a=1" followed by "A=2" the key reads as "1". Lines without
    // "=" are passed over.
    for (const Line &l : s->lines) {
        if (l.hasValue && QString::compare(l.key, ident, Qt::CaseInsensitive) == 0)
            return &l;
    }
    return nullptr;
}

bool TMemIniFile::SectionExists(const QString &section) const { return findSection(section) != nullptr; }

bool TMemIniFile::ValueExists(const QString &section, const QString &ident) const
{
    return findLine(section, ident) != nullptr;
}

QString TMemIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const
{
    const Line *l = findLine(section, ident);
    // The default stands in for a missing key only; a key with nothing after its "=" gives the
    // empty text.
    return l ? l->value : def;
}

bool TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    // A line break would split the entry when the text is parsed again, and a "=" in the key would
    // move the border between key and value. A "=" in the value does no harm, as parse divides at
    // the first one.
    if (!isSingleLine(section) || !isSingleLine(ident) || !isSingleLine(value) || ident.contains(u'=')) {
        qWarning("ini file %s: refused a value that does not fit one line", qUtf8Printable(m_fileName));
        return false;
    }
    Section *s = findSection(section);
    if (!s)
        s = &addSection(section);
    // An existing key keeps its place and its spelling, only the value changes; a new key goes to
    // the end of the section.
    for (Line &l : s->lines) {
        if (l.hasValue && QString::compare(l.key, ident, Qt::CaseInsensitive) == 0) {
            l.value = value;
            return true;
        }
    }
    s->lines.append(Line{ident, value, true});
    return true;
}

int TMemIniFile::ReadInteger(const QString &section, const QString &ident, int def) const
{
    return StrToIntDef(ReadString(section, ident, QString()), def);
}

// The result of WriteString is dropped, here and in the other typed writers, so a refused section
// or key name shows only as the logged warning.
void TMemIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TMemIniFile::ReadBool(const QString &section, const QString &ident, bool def) const
{
    // The default travels as 1 or 0, so text that is no integer gives it back: "2" and "-1" read
    // as true, while the word "true" gives def.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TMemIniFile::ReadFloat(const QString &section, const QString &ident, double def) const
{
    double v = 0;
    // The text is parsed into a separate variable, so a failed parse returns def and not whatever
    // was left in v. The date and time readers below work the same way.
    return TryStrToFloat(ReadString(section, ident, QString()), v) ? v : def;
}

void TMemIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

TDateTime TMemIniFile::ReadDate(const QString &section, const QString &ident, TDateTime def) const
{
    TDateTime v = 0;
    return TryStrToDate(ReadString(section, ident, QString()), v) ? v : def;
}

void TMemIniFile::WriteDate(const QString &section, const QString &ident, TDateTime value)
{
    WriteString(section, ident, DateToStr(value));
}

TDateTime TMemIniFile::ReadDateTime(const QString &section, const QString &ident, TDateTime def) const
{
    TDateTime v = 0;
    return TryStrToDateTime(ReadString(section, ident, QString()), v) ? v : def;
}

void TMemIniFile::WriteDateTime(const QString &section, const QString &ident, TDateTime value)
{
    WriteString(section, ident, DateTimeToStr(value));
}

TDateTime TMemIniFile::ReadTime(const QString &section, const QString &ident, TDateTime def) const
{
    TDateTime v = 0;
    return TryStrToTime(ReadString(section, ident, QString()), v) ? v : def;
}

void TMemIniFile::WriteTime(const QString &section, const QString &ident, TDateTime value)
{
    WriteString(section, ident, TimeToStr(value));
}

QByteArray TMemIniFile::ReadBinaryStream(const QString &section, const QString &ident) const
{
    const QString text = ReadString(section, ident, QString());
    if (text.size() % 2 != 0)
        return QByteArray();
    // Checked by hand because fromHex skips characters that are not hexadecimal digits and would
    // return a shortened array for damaged text. "0AFF" gives the bytes 0A and FF, "0AFG" gives an
    // empty array, as does a missing key.
    for (QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return QByteArray();
    }
    return QByteArray::fromHex(text.toLatin1());
}

void TMemIniFile::WriteBinaryStream(const QString &section, const QString &ident, const QByteArray &data)
{
    WriteString(section, ident, QString::fromLatin1(data.toHex().toUpper()));
}

void TMemIniFile::ReadSection(const QString &section, QStringList &keys) const
{
    keys.clear();
    if (const Section *s = findSection(section)) {
        for (const Line &l : s->lines) {
            // Lines without "=" are no keys and are left out, though ReadSectionValues does return
            // them. A key repeated in the file is listed as often as it occurs.
            if (l.hasValue)
                keys << l.key;
        }
    }
}

void TMemIniFile::ReadSections(QStringList &sections) const
{
    sections.clear();
    for (const Section &s : m_sections)
        sections << s.name;
}

void TMemIniFile::ReadSectionValues(const QString &section, QStringList &lines) const
{
    lines.clear();
    if (const Section *s = findSection(section)) {
        for (const Line &l : s->lines)
            lines << (l.hasValue ? l.key + u'=' + l.value : l.key);
    }
}

QStringList TMemIniFile::ReadSection(const QString &section) const
{
    QStringList list;
    ReadSection(section, list);
    return list;
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList list;
    ReadSections(list);
    return list;
}

QStringList TMemIniFile::ReadSectionValues(const QString &section) const
{
    QStringList list;
    ReadSectionValues(section, list);
    return list;
}

void TMemIniFile::EraseSection(const QString &section)
{
    const auto it = m_index.constFind(section.toLower());
    if (it == m_index.constEnd())
        return;
    // Every later section moves down one position, so the index is rebuilt: with A, B and C at 0
    // to 2, removing B puts C at 1. The position must be read from the iterator before the index
    // is cleared.
    m_sections.removeAt(*it);
    m_index.clear();
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        m_index.insert(m_sections[i].name.toLower(), i);
}

void TMemIniFile::DeleteKey(const QString &section, const QString &ident)
{
    Section *s = findSection(section);
    if (!s)
        return;
    for (qsizetype i = 0; i < s->lines.size(); ++i) {
        if (s->lines[i].hasValue && QString::compare(s->lines[i].key, ident, Qt::CaseInsensitive) == 0) {
            // Removes the first match only. If a loaded file holds the key twice, the second line
            // is the one found from now on.
            s->lines.removeAt(i);
            return;
        }
    }
}

void TMemIniFile::Clear()
{
    m_sections.clear();
    m_index.clear();
}

QStringList TMemIniFile::GetStrings() const
{
    QStringList out;
    for (const Section &s : m_sections) {
        out << u'[' + s.name + u']';
        for (const Line &l : s.lines)
            out << (l.hasValue ? l.key + u'=' + l.value : l.key);
        // An empty line closes each section; parse skips it, so it does not pile up over repeated
        // loads and saves.
        out << QString();
    }
    return out;
}

// An element that itself contains line breaks is split into several lines by parse.
void TMemIniFile::SetStrings(const QStringList &lines) { parse(lines.join(u'\n')); }

QByteArray TMemIniFile::encodedText() const
{
    QString text;
    for (const QString &line : GetStrings()) {
        text += line;
        // Every line gets its line end, the last one too, which is why a file saved here does not
        // load as cut short.
        text += QStringLiteral("\r\n");
    }
    QByteArray data;
    switch (m_encoding) {
    case TIniEncoding::Utf16LE:
    case TIniEncoding::Utf16BE: {
        const bool le = m_encoding == TIniEncoding::Utf16LE;
        // Two bytes for each UTF-16 unit and two for the byte order mark.
        data.reserve((text.size() + 1) * 2);
        data.append(le ? "\xFF\xFE" : "\xFE\xFF", 2);
        for (QChar c : text) {
            const char16_t u = c.unicode();
            // The bytes are split by value, so the result does not depend on the byte order of the
            // host: "A" (0x0041) becomes 41 00 in little-endian and 00 41 in big-endian form.
            const char lo = char(u & 0xFF), hi = char(u >> 8);
            data.append(le ? lo : hi);
            data.append(le ? hi : lo);
        }
        break;
    }
    case TIniEncoding::Utf8:
        data = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        break;
    case TIniEncoding::Ansi:
        data = text.toUtf8();
        break;
    }
    return data;
}

void TMemIniFile::UpdateFile()
{
    // a read-only file, or one the user may not write, keeps its content
    QString error;
    const quint32 code = win::saveFile(m_fileName, encodedText(), QFileDevice::ReadOwner | QFileDevice::WriteOwner, &error);
    if (code == win::ErrorDiskFull || code == 223) // full disk, file too large
        throw EWriteError(error);
    if (code != 0)
        throw EFCreateError(SafeFormat(UnitConsts::rsFCreateError(), m_fileName, error));
}

// With the prefix "Dir", three digits and a count of 10, "Dir007" gives 7; "Dir7" is too short,
// "Dir0007" has a surplus leading zero and "Dir012" is not below the count.
QList<int> PresentEntryNumbers(int count, const QStringList &names, const QString &prefix, int minDigits)
{
    QList<int> numbers;
    for (const QString &name : names) {
        if (name.size() < prefix.size() + minDigits || !name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QStringView digits = QStringView(name).mid(prefix.size());
        // the form a writer makes: minDigits digits, more only without a leading zero
        if (digits.size() > minDigits && digits.front() == u'0')
            continue;
        // toInt alone would also accept a sign, so "Dir+12" would pass as 12.
        bool allDigits = true;
        for (QChar c : digits)
            allDigits = allDigits && c >= u'0' && c <= u'9';
        if (!allDigits)
            continue;
        bool ok = false;
        const int number = digits.toInt(&ok);
        // ok is false for a number too large for an int; such a name is skipped.
        if (ok && number < count)
            numbers.append(number);
    }
    // Names differing only in the case of the prefix, such as "Dir001" and "dir001", give the same
    // number. unique removes only neighbouring equals, so the sort has to come first.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

/*
 * Keeps most-recently-used lists in memory and moves them to and from numbered ini keys. The
 * variants without a maximum pass DefaultHistoryMax to the general ones, and the file variants
 * open the ini file and hand it to the functions that work on an open one. List index and key
 * number agree when writing, so reordering a list in memory takes effect in the ini at the next
 * write.
 */
#include "HistoryLists.h"

#include "UnicodeIniFile.h"

namespace {

// Reading and writing both resolve the prefix here, so an empty one means the same keys (History0,
// History1 and so on) in both directions.
QString prefixOr(const QString &prefix) { return prefix.isEmpty() ? DefaultHistoryPrefix : prefix; }

} // namespace

void ReadHistoryList(const TMemIniFile &ini, const QString &section, const QString &prefix, QStringList &list,
                     int maximum, bool decodeQuotes)
{
    if (!ini.SectionExists(section))
        return;
    // Once the section exists the old entries are dropped, even if no key with this prefix is
    // found.
    list.clear();
    const QString p = prefixOr(prefix);
    for (int i = 0; i < maximum; ++i) {
        QString value = ini.ReadString(section, p + QString::number(i), QString());
        // A gap does not end the search, it is closed up: with keys 0 and 2 filled and 1 missing,
        // the entry of key 2 lands at index 1.
        if (value.isEmpty())
            continue;
        // Must match the encodeQuotes setting the list was written with.
        if (decodeQuotes)
            value.replace(u'#', u'"');
        list << value;
    }
}

void LoadHistory(const TMemIniFile &ini, const QString &section, const QString &prefix, QStringList &list,
                 bool decodeQuotes)
{
    ReadHistoryList(ini, section, prefix, list, DefaultHistoryMax, decodeQuotes);
}

void ReadHistoryFromFile(const QString &fileName, const QString &section, const QString &prefix,
                         QStringList &list, int maximum, bool decodeQuotes)
{
    TUnicodeIniFile ini(fileName, TUnicodeIniFile::TOpenMode::Read);
    ReadHistoryList(ini, section, prefix, list, maximum, decodeQuotes);
}

void LoadHistoryFromFile(const QString &fileName, const QString &section, const QString &prefix,
                         QStringList &list, bool decodeQuotes)
{
    ReadHistoryFromFile(fileName, section, prefix, list, DefaultHistoryMax, decodeQuotes);
}

void WriteHistoryList(TMemIniFile &ini, const QString &section, const QString &prefix, bool eraseFirst,
                      const QStringList &list, int maximum, bool encodeQuotes)
{
    const QString p = prefixOr(prefix);
    // This removes the whole section, including keys with other prefixes. Lists that share a
    // section need eraseFirst false.
    if (eraseFirst)
        ini.EraseSection(section);
    // A negative maximum counts as 0 and writes nothing; a maximum of 50 with 3 entries writes 3.
    const qsizetype n = qMin<qsizetype>(qMax(maximum, 0), list.size());
    for (qsizetype i = 0; i < n; ++i) {
        QString value = list[i];
        if (encodeQuotes)
            value.replace(u'"', u'#');
        ini.WriteString(section, p + QString::number(i), value);
    }
}

void SaveHistory(TMemIniFile &ini, const QString &section, const QString &prefix, bool eraseFirst,
                 const QStringList &list, bool encodeQuotes)
{
    WriteHistoryList(ini, section, prefix, eraseFirst, list, DefaultHistoryMax, encodeQuotes);
}

void WriteHistoryToFile(const QString &fileName, const QString &section, const QString &prefix, bool eraseFirst,
                        const QStringList &list, int maximum, bool encodeQuotes)
{
    TUnicodeIniFile ini(fileName, TUnicodeIniFile::TOpenMode::Write);
    WriteHistoryList(ini, section, prefix, eraseFirst, list, maximum, encodeQuotes);
    ini.Free();
}

void SaveHistoryToFile(const QString &fileName, const QString &section, const QString &prefix, bool eraseFirst,
                       const QStringList &list, bool encodeQuotes)
{
    WriteHistoryToFile(fileName, section, prefix, eraseFirst, list, DefaultHistoryMax, encodeQuotes);
}

void AddToHistory(QStringList &list, const QString &text, int maximum, Qt::CaseSensitivity cs)
{
    if (text.isEmpty())
        return;
    qsizetype found = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (QString::compare(list[i], text, cs) == 0) {
            found = i;
            break;
        }
    }
    // Adding "B" to a, b, c without regard to case gives B, a, c. The length does not change, so
    // maximum plays no part here.
    if (found >= 0) {
        if (found > 0)
            list.move(found, 0);
        list[0] = text;
        return;
    }
    // One entry leaves for the one that comes: d added to a, b, c with maximum 3 gives d, a, b.
    // The isEmpty test matters for a maximum of 0, since removeLast needs a non-empty list.
    if (list.size() >= maximum && !list.isEmpty())
        list.removeLast();
    list.insert(0, text);
}

void AddHistoryItem(QStringList &list, const QString &text, Qt::CaseSensitivity cs)
{
    AddToHistory(list, text, DefaultHistoryMax, cs);
}

void RemoveHistoryItem(QStringList &list, const QString &text, Qt::CaseSensitivity cs)
{
    if (text.isEmpty())
        return;
    // Stops at the first match. AddToHistory adds no second equal entry under the same cs, but a
    // list read from an ini file may hold duplicates, and later ones stay.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (QString::compare(list[i], text, cs) == 0) {
            list.removeAt(i);
            return;
        }
    }
}

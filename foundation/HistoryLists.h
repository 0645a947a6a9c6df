// Most-recently-used lists (file names, folders, typed texts) kept as numbered keys of an ini
// section: prefix + index from 0, index 0 the most recent entry. With quote coding each quotation
// mark of an entry is stored as "#".
#pragma once

#include "MemIniFile.h"

#include <QString>
#include <QStringList>

constexpr int DefaultHistoryMax = 50;
const QString DefaultHistoryPrefix = QStringLiteral("History");

// Reads the keys prefix+0 .. prefix+(maximum-1); missing and empty keys are skipped. A missing
// section leaves the list as it was.
void ReadHistoryList(const TMemIniFile &ini, const QString &section, const QString &prefix, QStringList &list,
                     int maximum, bool decodeQuotes);
void LoadHistory(const TMemIniFile &ini, const QString &section, const QString &prefix, QStringList &list,
                 bool decodeQuotes);
void ReadHistoryFromFile(const QString &fileName, const QString &section, const QString &prefix,
                         QStringList &list, int maximum, bool decodeQuotes);
void LoadHistoryFromFile(const QString &fileName, const QString &section, const QString &prefix,
                         QStringList &list, bool decodeQuotes);

// Writes the first entries (at most maximum) as prefix+0 ...; without eraseFirst, keys beyond the
// written ones keep their values.
void WriteHistoryList(TMemIniFile &ini, const QString &section, const QString &prefix, bool eraseFirst,
                      const QStringList &list, int maximum, bool encodeQuotes);
void SaveHistory(TMemIniFile &ini, const QString &section, const QString &prefix, bool eraseFirst,
                 const QStringList &list, bool encodeQuotes);
// Open the settings file for writing, write the list and save it (raising EWriteError on failure).
void WriteHistoryToFile(const QString &fileName, const QString &section, const QString &prefix, bool eraseFirst,
                        const QStringList &list, int maximum, bool encodeQuotes);
void SaveHistoryToFile(const QString &fileName, const QString &section, const QString &prefix, bool eraseFirst,
                       const QStringList &list, bool encodeQuotes);

// Puts text at the top: an entry equal to it (by cs) moves there and takes the new spelling; a new
// text drops the last entry of a full list. An empty text changes nothing.
void AddToHistory(QStringList &list, const QString &text, int maximum,
                  Qt::CaseSensitivity cs = Qt::CaseInsensitive);
void AddHistoryItem(QStringList &list, const QString &text, Qt::CaseSensitivity cs = Qt::CaseInsensitive);
// Deletes the entry equal to a non-empty text.
void RemoveHistoryItem(QStringList &list, const QString &text, Qt::CaseSensitivity cs = Qt::CaseInsensitive);

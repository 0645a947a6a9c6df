// Message catalogues in the compiled gettext format (".mo"), as msgfmt writes them: a header of
// seven 32-bit words in either byte order, two tables of (length, offset) pairs for the original
// and the translated texts, and an optional hash table that this reader does not need.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class TMoCatalogue
{
public:
    // Parses catalogue data. False (and an empty catalogue) when the data is no valid catalogue:
    // wrong magic number, an unknown major revision, or a table or text outside the data.
    bool LoadFromData(const QByteArray &data);
    // Reads and parses a catalogue file given as a host path; false when it cannot be read.
    bool LoadFromFile(const QString &hostPath);

    // The translation of a text given as its UTF-8 bytes; null when the catalogue has none.
    // For plural entries the key is the singular text and the result the first form.
    // A key made with QByteArray::fromRawData costs no copy.
    QString Lookup(const QByteArray &msgid) const { return m_entries.value(msgid); }
    bool IsEmpty() const { return m_entries.isEmpty(); }
    qsizetype Count() const { return m_entries.size(); }
    // The header entry (the translation of the empty text).
    const QString &Header() const { return m_header; }

private:
    QHash<QByteArray, QString> m_entries;
    QString m_header;
};

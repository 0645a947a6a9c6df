// Ini files held completely in memory: sections of key lines, read at once, written back as a
// whole. Section names and keys compare without regard to case.
#pragma once

#include "FormatSettings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

enum class TIniEncoding {
    Ansi,    // the system's ANSI code page (UTF-8), no byte order mark
    Utf8,    // UTF-8 with byte order mark
    Utf16LE, // UTF-16LE with byte order mark
    Utf16BE, // UTF-16BE with byte order mark
};

class TMemIniFile
{
public:
    // The file name is a Windows path, mapped to the host by the file layer.
    // Loads the file; a missing file gives an empty object. A file that exists but cannot be read
    // raises EFOpenError.
    explicit TMemIniFile(const QString &fileName);
    virtual ~TMemIniFile();
    TMemIniFile(const TMemIniFile &) = delete;
    TMemIniFile &operator=(const TMemIniFile &) = delete;

    const QString &FileName() const { return m_fileName; }
    TIniEncoding Encoding() const { return m_encoding; }
    void SetEncoding(TIniEncoding encoding) { m_encoding = encoding; }

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;

    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    // Values are single lines: a section, key or value holding CR or LF, or a key holding "=",
    // is refused (nothing is written, the result is false).
    bool WriteString(const QString &section, const QString &ident, const QString &value);
    // Decimal, "$" hexadecimal or "0x" hexadecimal; anything else gives the default.
    int ReadInteger(const QString &section, const QString &ident, int def) const;
    void WriteInteger(const QString &section, const QString &ident, int value);
    // Any integer other than 0 reads as true; stored as "1" and "0".
    bool ReadBool(const QString &section, const QString &ident, bool def) const;
    void WriteBool(const QString &section, const QString &ident, bool value);
    // Floats, dates and times as text in the format settings in effect.
    double ReadFloat(const QString &section, const QString &ident, double def) const;
    void WriteFloat(const QString &section, const QString &ident, double value);
    TDateTime ReadDate(const QString &section, const QString &ident, TDateTime def) const;
    void WriteDate(const QString &section, const QString &ident, TDateTime value);
    TDateTime ReadDateTime(const QString &section, const QString &ident, TDateTime def) const;
    void WriteDateTime(const QString &section, const QString &ident, TDateTime value);
    TDateTime ReadTime(const QString &section, const QString &ident, TDateTime def) const;
    void WriteTime(const QString &section, const QString &ident, TDateTime value);
    // Binary values as upper-case hexadecimal text, two digits per byte; a value that is no such
    // text gives an empty array.
    QByteArray ReadBinaryStream(const QString &section, const QString &ident) const;
    void WriteBinaryStream(const QString &section, const QString &ident, const QByteArray &data);

    // The keys of a section / the section names / the lines "key=value" of a section.
    void ReadSection(const QString &section, QStringList &keys) const;
    void ReadSections(QStringList &sections) const;
    void ReadSectionValues(const QString &section, QStringList &lines) const;
    QStringList ReadSection(const QString &section) const;
    QStringList ReadSections() const;
    QStringList ReadSectionValues(const QString &section) const;

    // Removes the section with its lines.
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);
    // Removes all sections.
    void Clear();

    // Replaces the content by the bytes of a file (encoding by its byte order mark).
    void LoadFromData(const QByteArray &data);
    // The bytes last read ended inside a line (no line end after the last line, or half a
    // UTF-16 character): the file was cut short. Every writer of this class ends its lines.
    bool EndsInsideLine() const { return m_endsInsideLine; }
    // The bytes the file is saved as.
    QByteArray SaveToData() const { return encodedText(); }

    // The file as lines / replaces the content by lines (parsed as a file is).
    QStringList GetStrings() const;
    void SetStrings(const QStringList &lines);

    // Writes the whole file through a temporary file in its folder that is renamed over it, so a
    // failed save leaves the previous file whole. A file with the read-only attribute is not
    // replaced. Raises EFCreateError or EWriteError.
    virtual void UpdateFile();

protected:
    struct Line
    {
        QString key;   // the key, or the whole line when it has no "="
        QString value;
        bool hasValue = false;
    };
    struct Section
    {
        QString name;
        QList<Line> lines;
    };

    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;
    Section &addSection(const QString &name);
    const Line *findLine(const QString &section, const QString &ident) const;
    void load();
    void parse(const QString &text);
    QByteArray encodedText() const;

    QString m_fileName;
    TIniEncoding m_encoding = TIniEncoding::Ansi;
    QList<Section> m_sections;
    QHash<QString, qsizetype> m_index; // lower-cased section name -> position
    bool m_endsInsideLine = false;
};

// The numbered entries present among names (sections or keys made of prefix and a number in at
// least minDigits digits, such as "Dir000" or "Mask012" with three, "Task7" with one; prefix
// compared without regard to case) whose number is below count, in ascending order. A reader
// goes through what is there, never up to a count taken from the file.
QList<int> PresentEntryNumbers(int count, const QStringList &names, const QString &prefix, int minDigits = 3);

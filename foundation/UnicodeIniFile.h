// The settings file of every settings and task file of the program: an ini file held in memory,
// opened either for reading (never written back) or for writing (saved as UTF-16LE with the
// header section "Unicode"). Next to it the one-shot readers and writers of single values.
#pragma once

#include "MemIniFile.h"

#include <memory>

class TUnicodeIniFile : public TMemIniFile
{
public:
    enum class TOpenMode { Read, Write, WriteCleared };

    // TOpenMode::Read: loads the file; values may change in memory but are never saved.
    // TOpenMode::Write: loads the file (untouched entries survive) and saves it as UTF-16LE;
    // TOpenMode::WriteCleared: the same with all sections removed first.
    TUnicodeIniFile(const QString &fileName, TOpenMode mode);
    // Saves a file opened for writing unless Free or Discard was called. A failure here
    // cannot be reported (it is logged): callers that need to know call Free. An object
    // destroyed while an exception is on its way saves nothing: what it holds may be half
    // written.
    ~TUnicodeIniFile() override;

    static std::unique_ptr<TUnicodeIniFile> CreateForRead(const QString &fileName);
    static std::unique_ptr<TUnicodeIniFile> CreateForWrite(const QString &fileName, bool ClearEntries);

    bool ReadOnly() const { return FReadOnly; }

    // Ends the use of the object: a file opened for writing is saved. A failed save raises
    // EWriteError "Error writing to "<file name>"" and leaves the previous file as it was.
    // Afterwards the destructor writes nothing.
    void Free();
    // Ends the use of the object without saving: the file stays as it was.
    void Discard() { m_done = true; }
    // Saves now (raising as Free does); the object stays usable.
    void UpdateFile() override;

    // Writes a value into the section "Unicode" (program name, version).
    void WriteProgramInfo(const QString &Ident, const QString &Value);
    // "0x" (either case of x) reads as "$"; decimal or "$" hexadecimal; else the default.
    qint64 ReadInt64(const QString &Section, const QString &Ident, qint64 Default) const;
    void WriteInt64(const QString &Section, const QString &Ident, qint64 Value);
    // Removes the lines of a section but keeps the section, empty, at its place.
    void EraseSectionValues(const QString &Section);

private:
    bool FReadOnly = true;
    bool m_done = false;
    int m_uncaught = 0;   // exceptions in flight when the object was made
};

// One-shot access to one value of an ini file. The file keeps the encoding it was read in; a new
// file is written in the ANSI code page. Save errors raise.
QString ReadIniString(const QString &FileName, const QString &Section, const QString &Ident, const QString &Default);
int ReadIniInteger(const QString &FileName, const QString &Section, const QString &Ident, int Default);
bool ReadIniBool(const QString &FileName, const QString &Section, const QString &Ident, bool Default);
void WriteIniString(const QString &FileName, const QString &Section, const QString &Ident, const QString &Value);
void WriteIniInteger(const QString &FileName, const QString &Section, const QString &Ident, int Value);
void WriteIniBool(const QString &FileName, const QString &Section, const QString &Ident, bool Value);

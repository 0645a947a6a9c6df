/*
 * Wraps an ini file held in memory with a rule for when it is saved. The open mode fixes at
 * construction whether saving is allowed, and a writing object gets its encoding and header entry
 * there. Values then change in memory until UpdateFile, Free or the destructor writes them;
 * m_done, set by Free and Discard, keeps the destructor from saving. The free functions at the end
 * load the file anew for each single value.
 */
#include "UnicodeIniFile.h"

#include "Exceptions.h"
#include "ExtSysUtils.h"
#include "NumberUtils.h"
#include "UnitConsts.h"

#include <exception>

namespace {

const QString kUnicodeSection = QStringLiteral("Unicode");
const QString kEncodingKey = QStringLiteral("Encoding");
const QString kUtf16LE = QStringLiteral("UTF-16LE");

} // namespace

TUnicodeIniFile::TUnicodeIniFile(const QString &fileName, TOpenMode mode) : TMemIniFile(fileName)
{
    FReadOnly = mode == TOpenMode::Read;
    // The count is kept because an object may be made while another exception is already
    // unwinding; only a higher count in the destructor means that its own writer failed.
    m_uncaught = std::uncaught_exceptions();
    if (FReadOnly)
        return;
    const bool cleared = mode == TOpenMode::WriteCleared;
    if (cleared)
        Clear();
    // Applies to every writing mode, so a file loaded in another encoding is converted when it is
    // saved.
    SetEncoding(TIniEncoding::Utf16LE);
    // An encoding entry already in the file is left as it stands.
    if (cleared || !SectionExists(kUnicodeSection) || !ValueExists(kUnicodeSection, kEncodingKey))
        WriteString(kUnicodeSection, kEncodingKey, kUtf16LE);
}

TUnicodeIniFile::~TUnicodeIniFile()
{
    if (FReadOnly || m_done)
        return;
    if (std::uncaught_exceptions() > m_uncaught) {
        qWarning("settings file %s was not saved: the writer failed", qUtf8Printable(FileName()));
        return;
    }
    // An exception leaving a destructor would end the program, so all of them stop here and are
    // logged.
    try {
        UpdateFile();
    } catch (const Exception &e) {
        qWarning("%s", qUtf8Printable(e.Message()));
    } catch (...) {
        qWarning("settings file %s could not be saved", qUtf8Printable(FileName()));
    }
}

std::unique_ptr<TUnicodeIniFile> TUnicodeIniFile::CreateForRead(const QString &fileName)
{
    return std::make_unique<TUnicodeIniFile>(fileName, TOpenMode::Read);
}

std::unique_ptr<TUnicodeIniFile> TUnicodeIniFile::CreateForWrite(const QString &fileName, bool ClearEntries)
{
    return std::make_unique<TUnicodeIniFile>(fileName, ClearEntries ? TOpenMode::WriteCleared : TOpenMode::Write);
}

void TUnicodeIniFile::Free()
{
    if (m_done)
        return;
    // Set before saving, so that after a failed save the destructor does not try again. A second
    // Free does nothing.
    m_done = true;
    if (!FReadOnly)
        UpdateFile();
}

void TUnicodeIniFile::UpdateFile()
{
    try {
        TMemIniFile::UpdateFile();
    } catch (const EStreamError &) {
        throw EWriteError(SafeFormat(UnitConsts::rsWriteError(), FileName()));
    }
}

void TUnicodeIniFile::WriteProgramInfo(const QString &Ident, const QString &Value)
{
    WriteString(kUnicodeSection, Ident, Value);
}

qint64 TUnicodeIniFile::ReadInt64(const QString &Section, const QString &Ident, qint64 Default) const
{
    QString text = ReadString(Section, Ident, QString());
    // "0x1F" becomes "$1F" and reads as 31. A bare "0x" and a signed "-0x1F" are passed on
    // unchanged.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
        text = u'$' + text.mid(2);
    return StrToInt64Def(text, Default);
}

void TUnicodeIniFile::WriteInt64(const QString &Section, const QString &Ident, qint64 Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

void TUnicodeIniFile::EraseSectionValues(const QString &section)
{
    // An unknown section is not created; the call then does nothing.
    if (TMemIniFile::Section *s = findSection(section))
        s->lines.clear();
}

QString ReadIniString(const QString &FileName, const QString &Section, const QString &Ident, const QString &Default)
{
    return TMemIniFile(FileName).ReadString(Section, Ident, Default);
}

int ReadIniInteger(const QString &FileName, const QString &Section, const QString &Ident, int Default)
{
    return TMemIniFile(FileName).ReadInteger(Section, Ident, Default);
}

bool ReadIniBool(const QString &FileName, const QString &Section, const QString &Ident, bool Default)
{
    return TMemIniFile(FileName).ReadBool(Section, Ident, Default);
}

// Loads and rewrites the file for one value, as do the two writers below.
void WriteIniString(const QString &FileName, const QString &Section, const QString &Ident, const QString &Value)
{
    TMemIniFile ini(FileName);
    ini.WriteString(Section, Ident, Value);
    ini.UpdateFile();
}

void WriteIniInteger(const QString &FileName, const QString &Section, const QString &Ident, int Value)
{
    TMemIniFile ini(FileName);
    ini.WriteInteger(Section, Ident, Value);
    ini.UpdateFile();
}

void WriteIniBool(const QString &FileName, const QString &Section, const QString &Ident, bool Value)
{
    TMemIniFile ini(FileName);
    ini.WriteBool(Section, Ident, Value);
    ini.UpdateFile();
}

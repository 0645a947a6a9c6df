/*
 * Carries a named list of file types to and from an ini file. Saving creates the file, writes the
 * program header and then the list's section. Loading first checks that this section exists, then
 * reads it into a plain record, and a separate step applies the record to a live extension list.
 * Exceptions raised on the way are caught in the save and load functions, which turn them into
 * false and an error text.
 */
#include "tasks/TypeListFile.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/Exceptions.h"
#include "foundation/GetText.h"
#include "foundation/StringUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "tasks/TaskFile.h"

namespace {

const QString kFilter = QStringLiteral("Filter");

} // namespace

void WriteTypeListSection(TMemIniFile &Ini, const QString &Section, const QString &Name, const TExtensionList &List)
{
    Ini.WriteString(Section, QStringLiteral("Name"), Name);
    Ini.WriteInteger(Section, QStringLiteral("Mode"), int(List.InclMode));
    if (List.InclMode == TIncludeMode::Include)
        Ini.WriteString(Section, QStringLiteral("Include"), CommaTextOf(List.Include.Names()));
    else
        Ini.WriteString(Section, QStringLiteral("Exclude"), CommaTextOf(List.Exclude.Names()));
}

bool SaveTypeListFile(const QString &FileName, const QString &Name, const TExtensionList &List, QString &Error)
{
    try {
        auto ini = TUnicodeIniFile::CreateForWrite(FileName, true);
        WriteProgramHeader(*ini);
        WriteTypeListSection(*ini, kFilter, Name, List);
        // Called inside the try block, so an exception raised here also counts as a failed save.
        ini->Free();
    } catch (const Exception &e) {
        Error = e.Message();
        return false;
    }
    return true;
}

void ReadTypeListSection(const TMemIniFile &Ini, const QString &Section, TTypeListFileData &Data)
{
    Data.Name = Ini.ReadString(Section, QStringLiteral("Name"), QString());
    Data.Mode = Ini.ValueExists(Section, QStringLiteral("Mode")) ? Ini.ReadInteger(Section, QStringLiteral("Mode"), -1) : -1;
    // A number that is neither of the two modes, say 7, becomes -1, so that the cast in
    // ApplyTypeListData only ever sees a known mode.
    if (Data.Mode != Ord(TIncludeMode::Include) && Data.Mode != Ord(TIncludeMode::Exclude))
        Data.Mode = -1;
    Data.Include = Ini.ReadString(Section, QStringLiteral("Include"), QString());
    Data.Exclude = Ini.ReadString(Section, QStringLiteral("Exclude"), QString());
}

bool LoadTypeListFile(const QString &FileName, TTypeListFileData &Data, QString &Error)
{
    try {
        auto ini = TUnicodeIniFile::CreateForRead(FileName);
        // a file without the list's section (damaged, or some other file) is refused rather
        // than taken as an empty list without a name
        if (!ini->SectionExists(kFilter)) {
            // Data has not been touched yet, so the caller keeps its earlier contents after this
            // refusal.
            Error = SafeFormat(gtx("\"%s\" is no valid type list file!"), FileName);
            return false;
        }
        ReadTypeListSection(*ini, kFilter, Data);
    } catch (const Exception &e) {
        Error = e.Message();
        return false;
    }
    return true;
}

void ApplyTypeListData(const TTypeListFileData &Data, TExtensionList &List)
{
    if (Data.Mode >= 0)
        List.InclMode = TIncludeMode(Data.Mode);
    // Chosen only after the mode has been taken over, because the mode decides which list is
    // replaced. With Data.Mode -1 and a list in Exclude mode, Exclude is refilled from
    // Data.Exclude.
    TTypeList &types = List.InclMode == TIncludeMode::Include ? List.Include : List.Exclude;
    types.Clear();
    for (const QString &t : SplitCommaText(List.InclMode == TIncludeMode::Include ? Data.Include : Data.Exclude))
        types.AddType(t);
}

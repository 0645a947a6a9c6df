// Named type lists: the type selection of a source entry (include or exclude mode with its list
// of file types) kept under a name, exchanged as type-list files ("but") and kept in the
// program's settings file.
#pragma once

#include "tasks/ExtensionList.h"

#include <QString>

class TMemIniFile;
class TUnicodeIniFile;

// Default extension of type-list files.
const QString TypeListFileExt = QStringLiteral("but");

// What a type-list file holds. Mode is -1 when the file has no "Mode"; both type keys are kept so
// that the list of whichever mode is in force can be taken.
struct TTypeListFileData
{
    QString Name;
    int Mode = -1;
    QString Include; // comma text
    QString Exclude;
};

// Writes the section "Filter" of a type-list file: "Name", "Mode" and the key of that mode.
void WriteTypeListSection(TMemIniFile &Ini, const QString &Section, const QString &Name, const TExtensionList &List);
// Creates the file anew ("Unicode" header, then "Filter"). False with the error text when it
// cannot be written; a previous file then stays as it was.
bool SaveTypeListFile(const QString &FileName, const QString &Name, const TExtensionList &List, QString &Error);
// Reads a type-list file. False with the error text when it cannot be read or holds no section
// "Filter" (a damaged file, or another kind of file).
bool LoadTypeListFile(const QString &FileName, TTypeListFileData &Data, QString &Error);
void ReadTypeListSection(const TMemIniFile &Ini, const QString &Section, TTypeListFileData &Data);
// Takes the file's list into a named list: InclMode from the file (the list's own mode when the
// file has none) and the types of that mode; the other list stays as it was.
void ApplyTypeListData(const TTypeListFileData &Data, TExtensionList &List);

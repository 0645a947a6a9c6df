// Translatable texts of the text, number and error-text helpers.
#pragma once

#include <QString>

namespace UnitConsts {

QString rsFormatError();          // "Format error: "
QString rsUnknownSysError();      // "Unknown system error code"
QString rsErrorCode();            // "Error code"
QString rsWindowsError();         // "Windows error"
QString rsStorageError();         // "Storage error"
QString rsRpcError();             // "Remote procedure call error"
QString rsDispatchError();        // "Dispatch error"
QString rsShFileOpError();        // "Error in SHFileOperation"
QString rsShellExecuteError();    // "ShellExecute error"
QString rsInvalidHex();           // "%s is not a valid hex value"
QString rsInvalidOct();           // "%s is not a valid octal value"
QString rsInvalidBin();           // "%s is not a valid binary value"

} // namespace UnitConsts

namespace UnitConsts {

QString rsWriteError();           // "Error writing to "%s""
QString rsFOpenError();           // "Cannot open file "%s". %s"
QString rsFCreateError();         // "Cannot create file "%s". %s"

} // namespace UnitConsts

// Texts of the Windows version line.
namespace UnitConsts {

QString rsWindows11();            // "Windows 11"
QString rsVersionText();          // "%s%s (Version %s, Build %d, %s)"
QString rsVersionTextNum();       // "%s%s (Version %d.%d, Build %d, %6:s)"
QString rsVersionTextSp();        // "%s%s - Service Pack %5:d (Version %2:d.%3:d, Build %4:d, %6:s)"
// Edition name of a product type; empty for a type without name.
QString EditionName(quint32 productType);

} // namespace UnitConsts

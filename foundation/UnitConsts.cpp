/*
 * Supplies message texts as functions rather than constants, so gtx is called at every use and not
 * once at program start. Texts with placeholders are patterns that the caller fills in:
 * UnicodeIniFile.cpp, for example, formats rsWriteError with the file name. A changed wording has
 * to keep the placeholders, their types and their argument positions.
 */
#include "UnitConsts.h"

#include "GetText.h"

namespace UnitConsts {

// Ends in a colon and a blank, ready for the detail to follow directly.
QString rsFormatError() { return gtx("Format error: "); }
QString rsUnknownSysError() { return gtx("Unknown system error code"); }
QString rsErrorCode() { return gtx("Error code"); }
QString rsWindowsError() { return gtx("Windows error"); }
QString rsStorageError() { return gtx("Storage error"); }
QString rsRpcError() { return gtx("Remote procedure call error"); }
QString rsDispatchError() { return gtx("Dispatch error"); }
QString rsShFileOpError() { return gtx("Error in SHFileOperation"); }
QString rsShellExecuteError() { return gtx("ShellExecute error"); }
QString rsInvalidHex() { return gtx("%s is not a valid hex value"); }
QString rsInvalidOct() { return gtx("%s is not a valid octal value"); }
QString rsInvalidBin() { return gtx("%s is not a valid binary value"); }

} // namespace UnitConsts

namespace UnitConsts {

QString rsWriteError() { return gtx("Error writing to \"%s\""); }
// The first placeholder is the file name, the second a further text after the full stop.
QString rsFOpenError() { return gtx("Cannot open file \"%s\". %s"); }
QString rsFCreateError() { return gtx("Cannot create file \"%s\". %s"); }

} // namespace UnitConsts

namespace UnitConsts {

QString rsWindows11() { return gtx("Windows 11"); }
// Takes five arguments, with the version as one ready-made string, unlike the two patterns below.
QString rsVersionText() { return gtx("%s%s (Version %s, Build %d, %s)"); }
// Positions count from 0. This pattern and the next share one list of seven arguments: the first
// two texts, major and minor version at 2 and 3, build at 4, service pack at 5 and a closing text
// at 6. Here %6:s skips the service pack.
QString rsVersionTextNum() { return gtx("%s%s (Version %d.%d, Build %d, %6:s)"); }
QString rsVersionTextSp() { return gtx("%s%s - Service Pack %5:d (Version %2:d.%3:d, Build %4:d, %6:s)"); }

// Several types can share one name, such as 1 and 28. The names are translated, so compare the
// type and not the returned text.
QString EditionName(quint32 productType)
{
    switch (productType) {
    case 1:
    case 28: return gtx("Ultimate Edition");
    case 2:
    case 5: return gtx("Home Basic");
    case 3:
    case 26: return gtx("Home Premium");
    case 4:
    case 27: return gtx("Enterprise");
    case 6:
    case 16: return gtx("Business");
    case 7: return gtx("Server Standard Edition (full)");
    case 8: return gtx("Server Datacenter (full)");
    case 9: return gtx("Small Business Server");
    case 10: return gtx("Server Enterprise (full)");
    case 11: return gtx("Starter Edition");
    case 12: return gtx("Server Datacenter (core)");
    case 13: return gtx("Server Standard Edition (core)");
    case 14: return gtx("Server Enterprise (core)");
    case 15: return gtx("Server Enterprise for Itanium-based Systems");
    case 17: return gtx("Web Server Edition");
    case 18: return gtx("Cluster Server");
    case 19: return gtx("Home Server");
    case 20: return gtx("Storage Server Express");
    case 21: return gtx("Storage Server Standard");
    case 22: return gtx("Storage Server Workgroup");
    case 23: return gtx("Storage Server Enterprise");
    case 24: return gtx("Essential Server");
    case 25: return gtx("Small Business Server Premium");
    case 29: return gtx("Web Server Edition (core)");
    case 30: return gtx("Essential Business Management Server");
    case 31: return gtx("Essential Business Security Server");
    case 32: return gtx("Essential Business Messaging Server");
    case 33: return gtx("Server Foundation");
    case 34: return gtx("Home Premium Server");
    case 35: return gtx("Essential Server without Hyper-V");
    case 42: return gtx("Hyper-V Server");
    case 48:
    case 49: return gtx("Professional");
    case 103: return gtx("Professional with Media Center");
    // This value exceeds a signed 32-bit integer, so the parameter has to stay unsigned.
    case 0xABCDABCD: return gtx("Unlicensed product");
    // Types not listed, such as 0 or 36, give an empty string that the caller can test for.
    default: return {};
    }
}

} // namespace UnitConsts

#include "UnitConsts.h"

#include "GetText.h"

namespace UnitConsts {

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
QString rsFOpenError() { return gtx("Cannot open file \"%s\". %s"); }
QString rsFCreateError() { return gtx("Cannot create file \"%s\". %s"); }

} // namespace UnitConsts

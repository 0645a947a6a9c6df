// Translatable texts of the small dialogs (text domain "dialogs" unless said otherwise).
#pragma once

#include "foundation/GetText.h"

namespace DialogConsts {

inline QString MinPwdLength() { return dgtx("dialogs", "Minimum length of password is %u characters"); }
inline QString PwdMismatch() { return dgtx("dialogs", "Passwords do not match!"); }
// The encryption-password dialog speaks in the program's own domain.
inline QString MinPwdLengthProg() { return gtx("Minimum length of password is %u characters"); }
inline QString PwdMismatchProg() { return gtx("Passwords do not match!"); }

inline QString PlaceholderFor() { return gtx("Placeholder for"); }
inline QString DirNotFound() { return dgtx("dialogs", "Directory not found:\r\n%s!"); }
inline QString ShowFiles() { return dgtx("dialogs", "Show files"); }
inline QString Directory() { return dgtx("dialogs", "Directory:"); }
inline QString EditText() { return dgtx("dialogs", "Edit text"); }
inline QString HelpNotAvailable() { return gtx("Help is not available on this system!"); }
inline QString HelpFileName() { return gtx("orve-help.chm"); }

} // namespace DialogConsts

// What the source files of the task window share (BackupForm.cpp, BackupFormControls.cpp,
// BackupFormSources.cpp, BackupFormTaskFiles.cpp).
#pragma once

#include "foundation/GetText.h"

namespace backupform {

inline QString Gs(const char *text) { return gtx(text); }

inline QString rsDirectories() { return gtx("Directories:"); }

} // namespace backupform

// What the source files of the task classes share (WinTask.cpp, WinTaskFolders.cpp): a failed
// call of the task service raised as EOleSysError.
#pragma once

#include "WinTask.h"

namespace wintask {

[[noreturn]] inline void RaiseOle(quint32 code)
{
    QString text = win::hresultMessage(code);
    if (text.isEmpty())
        text = QStringLiteral("Unspecified error");
    throw EOleSysError(text, code);
}

// Raises the code of a failed call; a success passes.
inline void Check(quint32 code)
{
    if (code & 0x80000000u)
        RaiseOle(code);
}

} // namespace wintask

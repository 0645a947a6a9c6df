// System message texts for the transfer engine: Windows error codes and HRESULTs.
#pragma once

#include <QString>

// The system's message for a Windows error code or an HRESULT (facility 7 HRESULTs carry a
// Windows error code in their low 16 bits). Never empty.
QString SystemMessageText(quint32 code);
// The calling thread's last Windows error code.
quint32 LastSystemError();

#include "transfer/SystemText.h"

// Interim texts until the platform's error table is available.
QString SystemMessageText(quint32 code)
{
    if ((code & 0xFFFF0000u) == 0x00070000u || (code & 0xFFFF0000u) == 0x80070000u)
        code &= 0xFFFF;
    switch (code) {
    case 0: return QStringLiteral("The operation completed successfully.");
    case 2: return QStringLiteral("The system cannot find the file specified.");
    case 3: return QStringLiteral("The system cannot find the path specified.");
    case 5: return QStringLiteral("Access is denied.");
    case 80: return QStringLiteral("The file exists.");
    case 112: return QStringLiteral("There is not enough space on the disk.");
    default: return QStringLiteral("Error %1").arg(code);
    }
}

quint32 LastSystemError()
{
    return 0;
}

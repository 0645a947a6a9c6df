/*
 * Fetches system message texts and falls back to the number in hex.
 */
#include "transfer/SystemText.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/UnitConsts.h"
#include "platform/WinError.h"

QString SystemMessageText(quint32 code)
{
    // HRESULTs of facility 7 carry a Windows error code
    const quint32 facility = (code >> 16) & 0x7FF;
    // 0x80070005 has facility 7 and gives code 5.
    const quint32 windowsCode = facility == 7 ? (code & 0xFFFF) : code;
    QString text = win::systemMessage(windowsCode);
    // The fallback shows the code as passed in, not the shortened one.
    if (text.isEmpty())
        text = UnitConsts::rsErrorCode() + SafeFormat(QStringLiteral(" = 0x%.8x"), code);
    return text;
}

quint32 LastSystemError()
{
    return win::lastError();
}

/*
 * Turns copy error codes and system error codes into message text. FormatCopyError builds a format
 * string and its argument list side by side and expands them in one final SafeFormatError call.
 * FormatCopyErrorOf only picks which of two names goes into that message, using
 * IsDestinationError. System errors take a separate route through SysErrorText.
 */
#include "transfer/FileErrors.h"

#include "transfer/FileConsts.h"
#include "transfer/SystemText.h"


namespace {

QString severityPrefix(quint32 code)
{
    // Shifting by 8 and masking four bits isolates the severity: 0x1205 gives 2, the warning
    // prefix.
    switch ((code >> 8) & 0xF) {
    case 1: return FileConsts::rsErrorPrefix();
    case 2: return FileConsts::rsWarningPrefix();
    case 3: return FileConsts::rsError2Prefix();
    default: return {};
    }
}

QString operationName(quint32 code)
{
    switch ((code >> 12) & 0xF) {
    case 1: return FileConsts::rsOpCopy();
    case 2: return FileConsts::rsOpGzip();
    case 3: return FileConsts::rsOpGunzip();
    case 4: return FileConsts::rsOpZip();
    case 5: return FileConsts::rsOpEncrypt();
    case 6: return FileConsts::rsOpDecrypt();
    case 7: return FileConsts::rsOpUnzip();
    default: return {};
    }
}

} // namespace

QString SafeFormatError(const QString &Format, const TVarRecs &Args)
{
    return SafeFormat(Format, Args);
}

bool IsDestinationError(quint32 code)
{
    // Severity and operation bits are masked off first, so 0x1105 and 5 both match ceWrite.
    switch (CopyErrorNumber(code)) {
    case ceCreate:
    case ceWrite:
    case ceAttributes:
    case cePathTooLong:
    case ceTimestamp:
    case ceExists:
    case ceCreateDir:
    case ceFtpWrite:
    case ceRename:
        return true;
    default:
        return false;
    }
}

QString FormatCopyError(quint32 ErrorCode, const QString &FileName, const QString &Info)
{
    QString t = severityPrefix(ErrorCode);
    const quint32 number = CopyErrorNumber(ErrorCode);
    if (number == 0) {
        t = SystemMessageText(0);
    } else {
        const QString text = FileConsts::rsErrorNumberText(number);
        t += text.isEmpty() ? SafeFormatError(FileConsts::rsUnknownErrorCode(), {TVarRec(ErrorCode)})
                            : text;
    }
    const QString op = operationName(ErrorCode);
    // Each "%s" added to t below needs its argument appended in the same order, or name and
    // operation would swap places. Code 0x1105 with file a.txt ends in: "a.txt" (-> Copy).
    TVarRecs args;
    if (FileName.isEmpty()) {
        if (!op.isEmpty()) {
            t += QStringLiteral(" (-> %s)");
            args << op;
        }
    } else {
        t += QStringLiteral(": \"%s\"");
        args << FileName;
        // Info is shown only together with a file name; without one it is dropped.
        if (!Info.isEmpty()) {
            t += QStringLiteral(" (%s)");
            args << Info;
        }
        if (!op.isEmpty()) {
            t += QStringLiteral(" (-> %s)");
            args << op;
        }
    }
    return SafeFormatError(t, args);
}

QString FormatCopyErrorOf(const QString &Source, const QString &Dest, quint32 ErrorCode)
{
    return FormatCopyError(ErrorCode, IsDestinationError(ErrorCode) ? Dest : Source);
}

QString SysErrorText(quint32 Code)
{
    return SafeFormatError(FileConsts::rsSystemError() + QStringLiteral(" (0x%.8x)"),
                           {TVarRec(SystemMessageText(Code)), TVarRec(Code)});
}

QString LastSysErrorText()
{
    return SysErrorText(LastSystemError());
}

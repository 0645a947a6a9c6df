#pragma once
// A key string (48 hexadecimal digits) that DecodeStoredKey turns into Text (at most 11
// characters): the length and the characters in the low nibbles, under the key mask.
#include <QByteArray>
#include <QString>

inline QString PasswordKeyStringOf(const QByteArray &Text)
{
    QByteArray values(12, '\0');
    values[0] = char(Text.size());
    for (int i = 0; i < Text.size(); ++i)
        values[i + 1] = Text[i];
    QString hex;
    for (int i = 0; i < 12; ++i) {
        const int v = uchar(values[i]);
        // any high nibbles: only the low ones carry the value
        const int high = ((((5 + i) & 0x0F) << 4) | (v >> 4)) ^ 0xA7;
        const int low = ((((3 + i) & 0x0F) << 4) | (v & 0x0F)) ^ 0xA7;
        hex += QStringLiteral("%1%2").arg(high, 2, 16, QLatin1Char('0')).arg(low, 2, 16, QLatin1Char('0')).toUpper();
    }
    return hex;
}

/*
 * Turns a password into printable stored text and back. Encryption runs cut, length prefix,
 * padding, cipher, then Ascii85 or hexadecimal; DecryptText undoes these in reverse and uses the
 * prefix to drop the padding. Both directions must agree on the key text, the Hex flag and the
 * TEncryption arguments, since the stored text records none of them. The key text comes from a
 * separate path that unpacks a 48-digit string and falls back to a built-in one. Apart from that
 * default, cached on first use, no state is kept between calls.
 */
#include "foundation/PasswordCipher.h"

#include "foundation/AesLib.h"
#include "foundation/MemIniFile.h"

#include <QRandomGenerator>

namespace {

const char kDefaultKeyString[] = "875C23B8A0E5501104A12554C37C90CF248E750680177226";
const quint8 kKeyMask = 0xA7;

// Converts to the system code page (UTF-8).
QByteArray toAnsi(const QString &s)
{
    return s.toUtf8();
}

QString fromAnsi(const QByteArray &b)
{
    return QString::fromUtf8(b);
}

// Cuts UTF-8 text to at most max bytes without splitting a character.
QByteArray cutUtf8(const QByteArray &b, int max)
{
    if (b.size() <= max)
        return b;
    int n = max;
    while (n > 0 && (uchar(b[n]) & 0xC0) == 0x80)
        --n;
    return b.left(n);
}

// Lengths 1 to 222 become one byte from 34 to 255. Longer ones take two bytes, high byte first;
// the mask keeps that byte at 31 or below, which is how DecryptText tells the forms apart. Length
// 300 gives the bytes 1 and 44.
QByteArray lengthPrefix(int L)
{
    if (L <= 0)
        return {};
    if (L <= 222)
        return QByteArray(1, char(L + 33));
    QByteArray two(2, '\0');
    two[0] = char((L & 0x1F00) >> 8);
    two[1] = char(L & 0xFF);
    return two;
}

char paddingChar()
{
    return char(QRandomGenerator::global()->bounded(64) + 33);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray ascii85Encode(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size() * 5 / 4 + 5);
    for (qsizetype i = 0; i < data.size(); i += 4) {
        // A last group of n bytes is filled with zero bits on the right and written as n + 1
        // characters.
        const int n = int(qMin<qsizetype>(4, data.size() - i));
        quint32 g = 0;
        for (int k = 0; k < 4; ++k)
            g = (g << 8) | (k < n ? uchar(data[i + k]) : 0u);
        out += Ascii85EncodeGroup(g, n);
    }
    return out;
}

QByteArray ascii85Decode(const QByteArray &text)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < text.size()) {
        // "z" lies outside the digit range "!" to "u", so at a group start it can stand for four
        // zero bytes.
        if (text[i] == 'z') {
            out.append(4, '\0');
            ++i;
            continue;
        }
        const QByteArray grp = text.mid(i, 5);
        i += grp.size();
        const quint32 g = Ascii85DecodeGroup(grp);
        // Mirrors the encoder: a short group of k characters yields k - 1 bytes, so a single
        // leftover character yields none.
        const int keep = grp.size() == 5 ? 4 : int(grp.size()) - 1;
        for (int k = 0; k < keep; ++k)
            out += char((g >> (24 - 8 * k)) & 0xFF);
    }
    return out;
}

} // namespace

QByteArray Ascii85EncodeGroup(quint32 Group, int Count)
{
    // The short form is limited to full groups because "z" decodes to four bytes; a single zero
    // byte is written as "!!".
    if (Count == 4 && Group == 0)
        return QByteArrayLiteral("z");
    char c[5];
    quint32 v = Group;
    for (int k = 4; k >= 0; --k) {
        c[k] = char(v % 85 + 33);
        v /= 85;
    }
    return QByteArray(c, qBound(1, Count, 4) + 1);
}

quint32 Ascii85DecodeGroup(const QByteArray &Chars)
{
    quint64 v = 0;
    for (int k = 0; k < 5; ++k) {
        // Missing digits count as 84, the highest, to make up for the digits the encoder cut off.
        // The byte 01 is stored as "!<" (digits 0 and 27); filling with 84 gives 17195499, whose
        // top byte is 1, while filling with 0 would give 16581375 and top byte 0.
        const int d = k < Chars.size() ? qBound(0, int(uchar(Chars[k])) - 33, 84) : 84;
        // Five digits can exceed 32 bits (85^5 is 4437053125), hence the 64-bit sum.
        v = v * 85 + quint64(d);
    }
    return quint32(v & 0xFFFFFFFFu);
}

void EncryptText(const QByteArray &KeyText, const QByteArray &Text, int RecordLength, QByteArray &Result, bool Hex)
{
    // The prefix goes inside the encrypted block, so the true length is not readable from the
    // stored text.
    QByteArray block = lengthPrefix(RecordLength) + Text;
    if (!KeyText.isEmpty()) {
        TEncryption enc(KeyText, 0, 4096);
        block = enc.EncryptBytes(block);
    }
    Result = Hex ? block.toHex().toUpper() : ascii85Encode(block);
}

void DecryptText(const QByteArray &KeyText, const QByteArray &Stored, bool Hex, QByteArray &Result)
{
    Result.clear();
    if (Stored.isEmpty())
        return;
    QByteArray block;
    if (Hex) {
        block.reserve(Stored.size() / 2);
        for (qsizetype i = 0; i + 1 < Stored.size(); i += 2) {
            const int hi = hexValue(Stored[i]), lo = hexValue(Stored[i + 1]);
            // A pair with a non-hexadecimal digit becomes a zero byte, which keeps the later bytes
            // in position; an odd last digit is dropped.
            block += (hi < 0 || lo < 0) ? '\0' : char(hi * 16 + lo);
        }
    } else {
        block = ascii85Decode(Stored);
    }
    if (!KeyText.isEmpty()) {
        TEncryption enc(KeyText, 0, 4096);
        QByteArray plain;
        if (!enc.DecryptBytes(block, plain))
            return;
        block = plain;
    }
    if (block.isEmpty())
        return;
    int len, start;
    if (uchar(block[0]) >= 33) {
        len = uchar(block[0]) - 33;
        start = 1;
    } else {
        if (block.size() < 2)
            return;
        len = (uchar(block[0]) << 8) | uchar(block[1]);
        start = 2;
    }
    if (start + len > block.size())
        return; // damaged block: no password rather than a wrong one
    Result = block.mid(start, len);
}

void EncryptPassword(const QString &KeyText, const QString &Text, int Maximum, QString &Result, bool Hex)
{
    Result.clear();
    if (Text.isEmpty() || Maximum <= 0)
        return;
    QByteArray t = cutUtf8(toAnsi(Text), Maximum);
    // The length is taken before padding so that decryption can strip it. With Maximum 64, "abc"
    // records 3 and gets 60 padding characters; with the prefix byte the block is 64 bytes. The
    // padding is random, so two stored forms of one password normally differ and cannot be
    // compared.
    const int L = int(t.size());
    while (t.size() < Maximum - 1)
        t += paddingChar();
    QByteArray out;
    EncryptText(toAnsi(KeyText), t, L, out, Hex);
    Result = QString::fromLatin1(out);
}

void EncryptPassword32(const QString &KeyText, const QString &Text, bool Hex, QString &Result)
{
    Result.clear();
    if (Text.isEmpty())
        return;
    // The length prefix records at most 8191 bytes: longer texts are cut there.
    QByteArray t = cutUtf8(toAnsi(Text), 8191);
    const int L = int(t.size());
    while (t.size() < 32)
        t += paddingChar();
    QByteArray out;
    EncryptText(toAnsi(KeyText), t, L, out, Hex);
    Result = QString::fromLatin1(out);
}

void DecryptPasswordRaw(const QByteArray &KeyText, const QByteArray &Stored, bool Hex, QByteArray &Result)
{
    DecryptText(KeyText, Stored, Hex, Result);
}

void DecryptPassword(const QString &KeyText, const QString &Stored, bool Hex, QString &Result)
{
    QByteArray raw;
    DecryptText(toAnsi(KeyText), Stored.toLatin1(), Hex, raw);
    Result = fromAnsi(raw);
}

void DecodeStoredKey(const QString &KeyString, QString &KeyText)
{
    // Cleared first, so every early return leaves an empty key text, which ReadPasswordKeyText
    // takes as the sign to use the default.
    KeyText.clear();
    const QByteArray hex = KeyString.toLatin1();
    if (hex.size() != 48)
        return;
    QByteArray bytes;
    for (int i = 0; i < 48; i += 2) {
        const int hi = hexValue(hex[i]), lo = hexValue(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return;
        bytes += char((hi * 16 + lo) ^ kKeyMask);
    }
    // Low nibbles pair up into values: the key length, then its characters.
    QByteArray values;
    // The high nibbles are ignored. After the mask, bytes 35 and 4A combine to the value 5A; 24
    // bytes make 12 values, which leaves room for a key of 1 to 11 characters.
    for (int i = 0; i + 1 < bytes.size(); i += 2)
        values += char(((uchar(bytes[i]) & 0x0F) << 4) | (uchar(bytes[i + 1]) & 0x0F));
    const int n = uchar(values[0]);
    if (n <= 0 || n >= values.size())
        return;
    KeyText = QString::fromLatin1(values.mid(1, n));
}

QString DefaultPasswordKeyString()
{
    return QString::fromLatin1(kDefaultKeyString);
}

QString DefaultPasswordKeyText()
{
    // derived once; the default never changes
    static const QString key = [] {
        QString text;
        DecodeStoredKey(DefaultPasswordKeyString(), text);
        return text;
    }();
    return key;
}

QString ReadPasswordKeyText(const QString &CfgFileName)
{
    QString keyString;
    if (!CfgFileName.isEmpty()) {
        try { // a missing file reads as empty
            const TMemIniFile ini(CfgFileName);
            keyString = ini.ReadString(QLatin1String(PasswordKeySection), QLatin1String(PasswordKeyIdent), QString())
                            .trimmed();
        } catch (const std::exception &) {
            keyString.clear();
        }
    }
    QString text;
    if (!keyString.isEmpty())
        DecodeStoredKey(keyString, text);
    return text.isEmpty() ? DefaultPasswordKeyText() : text;
}

int PasswordByteLimit()
{
    return 64;
}

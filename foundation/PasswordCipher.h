// Stored-password cipher: passwords kept in settings and task files are never written in
// clear. A password gets a length prefix and (for the short forms) random padding, is
// encrypted with the WinZip-AES stream encryption under the program key, and is written as
// Ascii85 or as upper-case hexadecimal pairs. Decryption never raises: a stored text that does
// not decrypt gives an empty password. Pure functions, callable from any thread.
//
// Texts are converted with the system code page (UTF-8 here) before they are encrypted, so the
// length limits count bytes: EncryptPassword keeps at most 64 bytes of a password, cut at a
// character boundary, and PasswordCharLimit() tells the edit fields how much they may hold.
#pragma once

#include <QByteArray>
#include <QString>

// The stored form of a password (empty for an empty text). Every caller uses Maximum = 64.
void EncryptPassword(const QString &KeyText, const QString &Text, int Maximum, QString &Result, bool Hex);
// The stored form padded to 32 characters (texts of 32 and more are kept whole).
void EncryptPassword32(const QString &KeyText, const QString &Text, bool Hex, QString &Result);
// The password of a stored text; empty for an empty or undecryptable stored text.
void DecryptPassword(const QString &KeyText, const QString &Stored, bool Hex, QString &Result);
void DecryptPasswordRaw(const QByteArray &KeyText, const QByteArray &Stored, bool Hex, QByteArray &Result);

// Encoder and decoder underneath: the plain block is the length prefix for RecordLength and all
// bytes of Text (the padding included).
void EncryptText(const QByteArray &KeyText, const QByteArray &Text, int RecordLength, QByteArray &Result, bool Hex);
void DecryptText(const QByteArray &KeyText, const QByteArray &Stored, bool Hex, QByteArray &Result);

// The key text derived from a key string of 48 hexadecimal digits; empty for a malformed string.
void DecodeStoredKey(const QString &KeyString, QString &KeyText);

// One Ascii85 group: Count (1 to 4) valid bytes of Group, most significant first.
QByteArray Ascii85EncodeGroup(quint32 Group, int Count);
// Up to five characters of a group (shorter groups are padded with "u").
quint32 Ascii85DecodeGroup(const QByteArray &Chars);

// The key that stored passwords are enciphered under. It is part of the stored format: both
// programs and every file that keeps a password (settings and task files, which move between the
// two programs and between machines) must use the same key. Each program reads it once at its
// start from the setting "PasswordKey" of section "Config" in its configuration file (the one
// shared by both programs) and keeps its key text in its context; the key is never written back,
// logged or shown.
inline constexpr const char *PasswordKeySection = "Config";
inline constexpr const char *PasswordKeyIdent = "PasswordKey";
// The setting's default (48 hexadecimal digits, see DecodeStoredKey) and its key text: the key
// every earlier build used, so what they stored still reads.
QString DefaultPasswordKeyString();
QString DefaultPasswordKeyText();
// The key text of the setting in CfgFileName; the default's when the file, the setting or a
// well-formed value is missing.
QString ReadPasswordKeyText(const QString &CfgFileName);

// Bytes of a password (in the system code page) that the stored forms keep: 64. An edit field
// may hold 64 ASCII characters; with other characters each takes up to 4 bytes.
int PasswordByteLimit();

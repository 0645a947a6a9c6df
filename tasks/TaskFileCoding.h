// Value codings shared by the task files: quotation marks stored as "#", enciphered passwords,
// and the three-digit numbers of sections and keys.
#pragma once

#include <QString>

class TMemIniFile;

// Every quotation mark written as "#" / every "#" read as a quotation mark (so a "#" that was
// typed also reads back as a quotation mark).
QString EncodeQuotes(const QString &Text);
QString DecodeQuotes(const QString &Text);

// The stored form of a password (Ascii85 under the key text KeyText, the program's
// TProgramContext::PasswordKey; at most 64 bytes kept); empty for an empty password.
QString StoredPasswordText(const QString &KeyText, const QString &Password);
// The password of a stored value; empty when it is empty or does not decipher under KeyText.
QString PasswordFromStored(const QString &KeyText, const QString &Stored);
// The longest leading part of a password that its stored form keeps whole, so that what is used
// and what is stored never differ.
QString FitStoredPassword(const QString &Password);
// Reads and writes an enciphered password key.
QString ReadPassword(const QString &KeyText, const TMemIniFile &Ini, const QString &Section, const QString &Ident);
void WritePassword(const QString &KeyText, TMemIniFile &Ini, const QString &Section, const QString &Ident,
                   const QString &Password);

// Prefix + the number in three digits from 000 ("Dir" + 7 gives "Dir007").
QString Numbered3(const QString &Prefix, int Index);

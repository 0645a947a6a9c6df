/*
 * Converts task values to the text a settings file holds and back. WritePassword enciphers through
 * StoredPasswordText and ReadPassword reverses that through PasswordFromStored, so both need the
 * same KeyText. Enciphering and FitStoredPassword both take their limit from PasswordByteLimit,
 * which keeps a password cut in memory in step with its stored form.
 */
#include "tasks/TaskFileCoding.h"

#include "foundation/MemIniFile.h"
#include "foundation/PasswordCipher.h"

QString EncodeQuotes(const QString &Text)
{
    QString s = Text;
    return s.replace(QLatin1Char('"'), QLatin1Char('#'));
}

QString DecodeQuotes(const QString &Text)
{
    QString s = Text;
    return s.replace(QLatin1Char('#'), QLatin1Char('"'));
}

QString StoredPasswordText(const QString &KeyText, const QString &Password)
{
    QString stored;
    EncryptPassword(KeyText, Password, PasswordByteLimit(), stored, false);
    return stored;
}

QString PasswordFromStored(const QString &KeyText, const QString &Stored)
{
    QString password;
    if (!Stored.isEmpty())
        DecryptPassword(KeyText, Stored, false, password);
    return password;
}

QString FitStoredPassword(const QString &Password)
{
    const int limit = PasswordByteLimit();
    if (Password.toUtf8().size() <= limit)
        return Password;
    QString fitted;
    int bytes = 0;
    // The limit counts UTF-8 bytes, not characters. With a limit of 64, 63 ASCII letters followed
    // by "é" (two bytes) would make 65, so the loop stops and returns the 63 letters.
    for (qsizetype i = 0; i < Password.size();) {
        // whole characters only: a surrogate pair stays together
        const qsizetype n = (Password.at(i).isHighSurrogate() && i + 1 < Password.size()) ? 2 : 1;
        const QString ch = Password.mid(i, n);
        const int b = int(ch.toUtf8().size());
        if (bytes + b > limit)
            break;
        fitted += ch;
        bytes += b;
        i += n;
    }
    return fitted;
}

QString ReadPassword(const QString &KeyText, const TMemIniFile &Ini, const QString &Section, const QString &Ident)
{
    return PasswordFromStored(KeyText, Ini.ReadString(Section, Ident, QString()));
}

void WritePassword(const QString &KeyText, TMemIniFile &Ini, const QString &Section, const QString &Ident,
                   const QString &Password)
{
    Ini.WriteString(Section, Ident, StoredPasswordText(KeyText, Password));
}

QString Numbered3(const QString &Prefix, int Index)
{
    // Three digits is a minimum width: 1000 gives four digits, not a cut number.
    return Prefix + QStringLiteral("%1").arg(Index, 3, 10, QLatin1Char('0'));
}

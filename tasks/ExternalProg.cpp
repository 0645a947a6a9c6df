/*
 * Resets an external program record and converts its command line to and from stored form; reading
 * back needs the same KeyText and Encrypted value as storing.
 */
#include "tasks/ExternalProg.h"

void InitExternalProg(int ErrorLevel, TExternalProg &Prog)
{
    Prog.Command.clear();
    // Zero also clears epEnabled and the other switch bits.
    Prog.Wait = 0;
    Prog.ErrorLevel = ErrorLevel;
}

#include "foundation/PasswordCipher.h"
#include "tasks/TaskFileCoding.h"

QString StoredCommandText(const QString &KeyText, const QString &Command, bool Encrypted)
{
    if (!Encrypted)
        return EncodeQuotes(Command);
    QString stored;
    EncryptPassword32(KeyText, Command, true, stored);
    return stored;
}

QString CommandFromStored(const QString &KeyText, const QString &Stored, bool Encrypted)
{
    if (!Encrypted)
        return DecodeQuotes(Stored);
    QString command;
    DecryptPassword(KeyText, Stored, true, command);
    return command;
}

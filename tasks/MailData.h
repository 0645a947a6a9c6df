// Mail settings of a task: the record TMailData with its defaults, the section "Mail" of the
// task files that holds it, and the text of a TLS mode for reports. Recipient list: entries
// separated by ","; an entry with the prefix "#" gets a mail only when errors occurred, one with
// "*" is kept in the list but gets no mail, one without prefix gets every mail.
#pragma once

#include "foundation/Ordinals.h"
#include "transfer/SecTransfer.h"

#include <QString>

class TMemIniFile;

// When a mail is sent after a run / when the log is attached. Stored as ordinals.
enum class TMailMode : quint8 { Off = 0, EveryRun = 1, OnError = 2 };
// How the log is attached: plain, packed as zip, packed as encrypted zip.
enum class TZipMode : quint8 { No = 0, Yes = 1, Encrypt = 2 };

struct TMailData
{
    QString SMTP;
    QString Username;
    QString Password; // clear text in memory only
    QString Sender;   // an address, or a display name when it holds no "@"
    QString ReplyTo;
    QString Recipients;
    QString Subject;     // may hold placeholders
    QString Attachments; // comma text of further files to attach
    QString CryptKey;    // password of the zipped and encrypted log attachment
    int Port = 25;
    TSecTransfer SecureMode = TSecTransfer::Plain;
    TMailMode LogMode = TMailMode::Off;
    TZipMode ZipMode = TZipMode::No;
};

bool operator==(const TMailData &a, const TMailData &b);

// Attachment keys the reader looks at ("Attachment0" .. "Attachment9").
constexpr int MaxMailAttachmentKeys = 10;

void InitMailData(TMailData &MailData);
// Reads the section; missing keys give the defaults, an undecipherable password reads as empty.
void ReadMailData(const QString &PasswordKey, const TMemIniFile &Ini, const QString &Section, TMailData &MailData);
// Erases the section and writes it; the passwords are enciphered.
void WriteMailData(const QString &PasswordKey, TMemIniFile &Ini, const QString &Section, const TMailData &MailData);
// "STARTTLS", "TLS", "SSL" or the translated "No".
QString SecureModeText(TSecTransfer Mode);

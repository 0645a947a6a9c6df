#include "tasks/MailData.h"

#include "foundation/MemIniFile.h"
#include "tasks/TaskFileCoding.h"
#include "tasks/TaskFileConsts.h"

#include <QStringList>

bool operator==(const TMailData &a, const TMailData &b)
{
    return a.SMTP == b.SMTP && a.Username == b.Username && a.Password == b.Password && a.Sender == b.Sender
        && a.ReplyTo == b.ReplyTo && a.Recipients == b.Recipients && a.Subject == b.Subject
        && a.Attachments == b.Attachments && a.CryptKey == b.CryptKey && a.Port == b.Port
        && a.SecureMode == b.SecureMode && a.LogMode == b.LogMode && a.ZipMode == b.ZipMode;
}

void InitMailData(TMailData &MailData)
{
    MailData = TMailData();
}

namespace {

template <typename E>
E readOrdinal(const TMemIniFile &ini, const QString &section, const QString &ident, E def, E last)
{
    const int v = ini.ReadInteger(section, ident, Ord(def));
    return FromOrd(v, E(0), last, def);
}

const QString kAttachment = QStringLiteral("Attachment");

// What the settings file's reader trims from both ends of a value (blanks and control characters).
bool isTrimmed(QChar c) { return c.unicode() <= 32; }

// The values of the "Attachment" keys for an attachment text: the text cut at commas, each
// piece one key. The reader trims every value and joins the non-empty ones with commas, so a cut
// is made only where that gives the text back as it was: outside quotation marks, with a
// non-empty piece before it that does not end in a trimmed character, and no such character or
// comma after it.
// Other commas stay inside a value, and pieces beyond the last key go into the last one.
QStringList attachmentKeyValues(const QString &text)
{
    QStringList values;
    qsizetype start = 0;
    bool quoted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c != QLatin1Char(',') || quoted || values.size() == MaxMailAttachmentKeys - 1)
            continue;
        if (i == start || isTrimmed(text.at(i - 1)) || i + 1 >= n || isTrimmed(text.at(i + 1))
            || text.at(i + 1) == QLatin1Char(','))
            continue;
        values.append(text.mid(start, i - start));
        start = i + 1;
    }
    if (start < n)
        values.append(text.mid(start));
    return values;
}

} // namespace

void ReadMailData(const QString &PasswordKey, const TMemIniFile &Ini, const QString &Section, TMailData &MailData)
{
    MailData.SMTP = Ini.ReadString(Section, QStringLiteral("SMTP"), QString());
    MailData.Port = Ini.ReadInteger(Section, QStringLiteral("Port"), 25);
    MailData.Username = Ini.ReadString(Section, QStringLiteral("Username"), QString());
    MailData.Password = ReadPassword(PasswordKey, Ini, Section, QStringLiteral("Password"));
    MailData.Sender = Ini.ReadString(Section, QStringLiteral("Sender"), QString());
    MailData.ReplyTo = Ini.ReadString(Section, QStringLiteral("ReplyTo"), QString());
    MailData.Recipients = Ini.ReadString(Section, QStringLiteral("Recipients"), QString());
    MailData.Subject = Ini.ReadString(Section, QStringLiteral("Subject"), QString());
    MailData.SecureMode = readOrdinal<TSecTransfer>(Ini, Section, QStringLiteral("UseTLS"), TSecTransfer::Plain, TSecTransfer::Implicit);
    MailData.LogMode = readOrdinal<TMailMode>(Ini, Section, QStringLiteral("AttachLog"), TMailMode::Off, TMailMode::OnError);
    if (MailData.LogMode == TMailMode::Off && Ini.ReadBool(Section, QStringLiteral("SendLog"), false))
        MailData.LogMode = TMailMode::EveryRun; // key of older files
    MailData.ZipMode = readOrdinal<TZipMode>(Ini, Section, QStringLiteral("AsZip"), TZipMode::No, TZipMode::Encrypt);
    MailData.CryptKey = ReadPassword(PasswordKey, Ini, Section, QStringLiteral("Encrypt"));
    if (MailData.CryptKey.isEmpty() && MailData.ZipMode == TZipMode::Encrypt)
        MailData.ZipMode = TZipMode::Yes;
    QStringList attachments;
    for (int i = 0; i < MaxMailAttachmentKeys; ++i) {
        const QString s = Ini.ReadString(Section, kAttachment + QString::number(i), QString());
        if (!s.isEmpty())
            attachments.append(s);
    }
    MailData.Attachments = attachments.join(QLatin1Char(','));
}

void WriteMailData(const QString &PasswordKey, TMemIniFile &Ini, const QString &Section, const TMailData &MailData)
{
    Ini.EraseSection(Section);
    Ini.WriteString(Section, QStringLiteral("SMTP"), MailData.SMTP);
    Ini.WriteInteger(Section, QStringLiteral("Port"), MailData.Port);
    Ini.WriteString(Section, QStringLiteral("Username"), MailData.Username);
    WritePassword(PasswordKey, Ini, Section, QStringLiteral("Password"), MailData.Password);
    Ini.WriteString(Section, QStringLiteral("Sender"), MailData.Sender);
    Ini.WriteString(Section, QStringLiteral("ReplyTo"), MailData.ReplyTo);
    Ini.WriteString(Section, QStringLiteral("Recipients"), MailData.Recipients);
    Ini.WriteString(Section, QStringLiteral("Subject"), MailData.Subject);
    Ini.WriteInteger(Section, QStringLiteral("UseTLS"), int(MailData.SecureMode));
    Ini.WriteInteger(Section, QStringLiteral("AttachLog"), int(MailData.LogMode));
    Ini.WriteInteger(Section, QStringLiteral("AsZip"), int(MailData.ZipMode));
    WritePassword(PasswordKey, Ini, Section, QStringLiteral("Encrypt"), MailData.CryptKey);
    // One key per item where that reads back as written (see attachmentKeyValues).
    const QStringList values = attachmentKeyValues(MailData.Attachments);
    for (int i = 0; i < values.size(); ++i)
        Ini.WriteString(Section, kAttachment + QString::number(i), values.at(i));
}

QString SecureModeText(TSecTransfer Mode)
{
    switch (Mode) {
    case TSecTransfer::Explicit:
        return QStringLiteral("STARTTLS");
    case TSecTransfer::Required:
        return QStringLiteral("TLS");
    case TSecTransfer::Implicit:
        return QStringLiteral("SSL");
    default:
        return TaskFileConsts::rsNoTls();
    }
}

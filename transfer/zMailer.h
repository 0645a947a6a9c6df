// The mail component: builds one mail (plain, HTML with a plain alternative, or UTF-8 text, with
// attachments), sends it over SMTP with optional TLS and SASL authentication, and collects every
// failure in ErrorList instead of raising. Used by the run reports, the tools' error mails, the
// mail test and the starter's error mail. GUI thread only; Send blocks.
#pragma once

#include "transfer/MailMessage.h"
#include "transfer/ProtocolLog.h"
#include "transfer/SecTransfer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class TNetConnection;
class TTlsContext;

enum class TSendErrorType { Unknown, Smtp, FailedRecipient, NoSecure };

struct TSendError {
    TSendErrorType ErrType = TSendErrorType::Unknown;
    QString ErrMsg;
};
using TSendErrors = QList<TSendError>;

// Asked for the pass phrase of the client key file.
using TGetPassword = std::function<void(QString &password)>;

// Attachment list: file paths (Windows paths), each optionally followed by "|" and a MIME type.
class TAttachement
{
public:
    QStringList &AttachedFiles() { return fAttachedFiles; }
    const QStringList &AttachedFiles() const { return fAttachedFiles; }
    void SetAttachedFiles(const QStringList &files) { fAttachedFiles = files; }
    void Clear() { fAttachedFiles.clear(); }

private:
    QStringList fAttachedFiles;
};

// An address list that can be set and read as comma text.
class TMailAddressList
{
public:
    QString EMailAddresses() const;
    void SetEMailAddresses(const QString &commaText) { fItems = ParseAddressList(commaText); }
    void Add(const TMailAddress &a) { fItems.append(a); }
    void Clear() { fItems.clear(); }
    int Count() const { return int(fItems.size()); }
    const QList<TMailAddress> &Items() const { return fItems; }

private:
    QList<TMailAddress> fItems;
};

class TzMailer
{
public:
    // A mailer without TLS.
    TzMailer();
    // TLS is usable whenever the TLS library loads. The server's certificate must chain to the
    // root certificates of the system or, when the file Path + Root exists, to those in it (Path
    // is a host folder ending in "/"). When both Path + Cert and Path + Key exist, they are sent
    // as the client certificate; without them the mailer speaks TLS without one, as mail clients
    // do. Pwd is the pass phrase of the key file unless OnSSLPassword is set.
    TzMailer(const QString &Path, const QString &Root, const QString &Cert, const QString &Key,
             const QString &Pwd);
    ~TzMailer();
    TzMailer(const TzMailer &) = delete;
    TzMailer &operator=(const TzMailer &) = delete;

    QString About() const;

    // Message.
    QStringList Body;
    QStringList HTMLBody;
    TMailAddress From;
    TMailAddressList Recipients;
    TMailAddressList CCList;
    TMailAddressList BCCList;
    QString Subject;
    TContentType ContentType = TContentType::Ascii;
    TMailPriority Priority = TMailPriority::Normal;
    TAttachement Attachments;

    void ClearBody() { Body.clear(); }
    void AddToBody(const QString &AText) { Body.append(AText); }
    void ClearExtraHeaders() { fExtraHeaders.clear(); }
    void AddExtraHeader(const QString &fId, const QString &fContents);

    // Connection.
    QString Host;
    int Port = 25;
    QString UserId;
    QString Password;
    QString HeloName = QStringLiteral("Test");
    void SetSecureTransfer(TSecTransfer mode) { fSecure = mode; }
    bool ContinueOnFailedRecipient = false;
    // Connect and read time-out in ms.
    int Timeout = 30000;

    const TSendErrors &ErrorList() const { return fErrorList; }
    bool TlsAvailable() const { return fTLSAvail; }

    // Session log (a Windows path; a host path is taken as it stands), off until WriteLogFile is set.
    QString Logname() const { return fLog.FileName(); }
    void SetLogname(const QString &name) { fLog.SetFileName(name); }
    void SetWriteLogFile(bool on) { fLog.SetActive(on); }

    // Events.
    std::function<void()> OnConnected;
    std::function<void()> OnDisconnected;
    std::function<void(qint64 position)> OnSending;
    std::function<void(qint64 total)> OnBeginSend;
    std::function<void()> OnEndSend;
    TGetPassword OnSSLPassword;

    // Builds the message and saves it in message format; True after saving.
    bool SaveToFile(const QString &AFilename);
    // Builds and sends; True when ErrorList is empty afterwards. Never raises.
    bool Send();
    // Ends a Send running on another thread: its waiting read or write fails at once. Cleared
    // when the next Send starts.
    void Abort() { fAbort.store(true); }

    // Reads an attachment named by a Windows (or host) path; replaceable for tests.
    static bool ReadAttachment(const QString &file, QByteArray *contents);

private:
    bool buildMessage(QByteArray *out, QString *error);
    void addError(TSendErrorType type, const QString &text);
    void sendSession(const QByteArray &message);
    void authenticate(TNetConnection &con, const QStringList &mechanisms);
    void checkServerCertificate(TNetConnection &con);

    QList<QPair<QString, QString>> fExtraHeaders;
    TSecTransfer fSecure = TSecTransfer::Plain;
    bool fTLSAvail = false;
    QString fCertPwd;
    std::unique_ptr<TTlsContext> fTls;
    TProtocolLog fLog;
    TSendErrors fErrorList;
    std::atomic<bool> fAbort{false};
};

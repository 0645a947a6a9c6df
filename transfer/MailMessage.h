// Internet mail messages as the mail component sends and saves them: headers, text parts in the
// chosen character set, multipart/alternative for HTML with a plain alternative, attachments in
// multipart/mixed. Lines end with CR LF and never exceed the 998 characters SMTP allows.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

// Text kinds of a mail body.
enum class TContentType { Ascii = 0, Html = 1, Utf8 = 2 };

// Priority of a mail; TMailPriority::Normal writes no priority header.
enum class TMailPriority { Highest = 0, High = 1, Normal = 2, Low = 3, Lowest = 4 };

// One address: an optional display name and the address itself.
struct TMailAddress {
    QString Name;
    QString Address;

    bool IsEmpty() const { return Address.trimmed().isEmpty(); }
    // "Name <address>", or the bare address without a name.
    QString Text() const;
};

// Parses a comma text of addresses ("a@b.org, Name <c@d.org>"); empty items are dropped.
QList<TMailAddress> ParseAddressList(const QString &commaText);

struct TMailMessage {
    TMailAddress From;
    QList<TMailAddress> Recipients;
    QList<TMailAddress> CC;
    QList<TMailAddress> BCC;           // envelope only, never in the headers
    QString Subject;
    QStringList Body;                  // plain text lines
    QStringList HTMLBody;              // HTML lines
    TContentType ContentType = TContentType::Ascii;
    TMailPriority Priority = TMailPriority::Normal;
    QList<QPair<QString, QString>> ExtraHeaders;
    // Attachments: a host file path, optionally followed by "|" and a MIME type.
    QStringList Attachments;
    QDateTime Date;                    // the current time when invalid
};

// The MIME type of an attachment entry: the text after "|" unchanged when it holds "/",
// "application/" + that text otherwise, and the type derived from the extension when it is empty.
QString AttachmentMimeType(const QString &entry);
// The file part of an attachment entry (the whole entry without "|").
QString AttachmentFile(const QString &entry);
// MIME type derived from a file name's extension ("application/octet-stream" when unknown).
QString MimeTypeOfFile(const QString &fileName);

// Reads the contents of an attachment file named as in the attachment entry; false when it
// cannot be read.
using TAttachmentReader = std::function<bool(const QString &file, QByteArray *contents)>;

// Builds the message. A file that cannot be read fails the build with its name in error.
// The boundary seed makes the part boundaries reproducible in tests (random when empty).
bool BuildMailMessage(const TMailMessage &msg, const TAttachmentReader &readFile, QByteArray *out,
                      QString *error, const QByteArray &boundarySeed = QByteArray());

// Encodes a header text as RFC 2047 words where it is not plain ASCII.
QByteArray EncodeHeaderText(const QString &text);
// Dot-stuffs a message for the SMTP DATA phase and appends the final ".".
QByteArray DotStuff(const QByteArray &message);

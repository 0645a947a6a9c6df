// Replies of an FTP server and the texts read out of them (passive addresses, quoted paths,
// times). Everything here works on text only, so it can be fed with any input.
#pragma once

#include "foundation/DateTimeUtils.h"

#include <QString>
#include <QStringList>

// One reply: the three-digit code and its text lines (without the code prefix).
struct TFtpReply {
    int Code = 0;
    QStringList Lines;

    QString FirstLine() const { return Lines.isEmpty() ? QString() : Lines.first(); }
    // Code, a blank and the first line.
    QString Summary() const { return QString::number(Code) + QLatin1Char(' ') + FirstLine(); }
    void Clear()
    {
        Code = 0;
        Lines.clear();
    }
};

// Collects the lines of one reply as they arrive.
class TFtpReplyReader
{
public:
    enum class TState { More, Done, Invalid };
    // Hands one received line (without line end) to the reader.
    TState Feed(const QString &line);
    const TFtpReply &Reply() const { return m_reply; }
    void Reset();

private:
    TFtpReply m_reply;
    bool m_started = false;
    bool m_multi = false;
    QString m_codeText;
};

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": the port (and address) of a passive data
// connection; false when the text holds no such numbers.
bool ParsePasvReply(const QString &text, QString &host, quint16 &port);
// "229 Entering Extended Passive Mode (|||port|)".
bool ParseEpsvReply(const QString &text, quint16 &port);
// The quoted path of a PWD or MKD reply ("\"/a \"\"b\"\"\" is current directory" gives
// /a "b"); without a quote the text from its first "/" (trimmed); empty when neither is found.
QString ExtractQuotedPath(const QString &text);
// The quoted name up to the last double quote of the text, dequoted (MKD replies); empty when
// the text holds no double quote.
QString ExtractLastQuoted(const QString &text);
// Quoted form of a text for a command: in double quotes with inner quotes doubled.
QString QuoteFtpText(const QString &s);

// "YYYYMMDDHHMMSS[.sss]" (MDTM, MLSD "modify"); false when the text is not such a time.
bool ParseFtpTime(const QString &text, TDateTime &value);
// The same in the form "YYYYMMDDHHMMSS".
QString FormatFtpTime(TDateTime value);

/*
 * Looks up the FTP client's message texts through gtx on each call and fills their place holders.
 * The text functions return raw formats; a caller passes one to FormatFtpText with the arguments
 * in place-holder order.
 */
#include "transfer/FtpConsts.h"

#include "foundation/GetText.h"

namespace FtpConsts {

QString rsFtpConnect() { return gtx("Connection to FTP server: %s:%u"); }
QString rsFtpPassword() { return gtx("Connection to FTP server: %s:%u\r\nfor user: %s\r\nrequires a password!"); }
QString rsFtpProxyPassword() { return gtx("Connection to FTP proxy server: %s:%u\r\nfor user: %s\r\nrequires a password!"); }
QString rsFtpConnectionLost() { return gtx("FTP connection lost!"); }
QString rsFtpReconnect() { return gtx("Trying to reconnect"); }
QString rsFtpWelcome() { return gtx("FTP welcome message:"); }
QString rsFtpStatus() { return gtx("FTP status query:"); }
QString rsFtpFeatures() { return gtx("Supported features: "); }
QString rsFtpResponseCode() { return gtx("Response code: "); }
QString rsFtpLastResponse() { return gtx("Last FTP response: "); }
QString rsFtpReportedError() { return gtx("Reported error: "); }
QString rsFtpRootDir() { return gtx("FTP root directory: \"%s\""); }
QString rsFtpCurrentDir() { return gtx("Current FTP directory: \"%s\""); }
QString rsFtpCertError() { return gtx("Error verifying server certificate"); }
QString rsFtpUnknownError() { return gtx("Unknown/unspecified error"); }

} // namespace FtpConsts

// Reads the format once from left to right, so an argument that itself contains "%s" is copied as
// it stands. "%s:%u" with "host" and "21" gives "host:21".
QString FormatFtpText(const QString &format, const QStringList &args)
{
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar k = format.at(i + 1);
            if (k == QLatin1Char('s') || k == QLatin1Char('u') || k == QLatin1Char('d')) {
                // A missing argument leaves the place empty, and surplus arguments are ignored.
                out += next < args.size() ? args.at(next) : QString();
                ++next;
                ++i;
                continue;
            }
            // "%%" gives one percent sign without using an argument; an unknown pair such as "%x"
            // is copied unchanged.
            if (k == QLatin1Char('%')) {
                out += c;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Translatable texts of the FTP client. Each function returns the text in the current language;
// the English text is the message id. "%s" and "%u" are filled by FormatFtpText.
#pragma once

#include <QString>
#include <QStringList>

namespace FtpConsts {

QString rsFtpConnect();          // "Connection to FTP server: %s:%u"
QString rsFtpPassword();         // "Connection to FTP server: %s:%u\r\nfor user: %s\r\nrequires a password!"
QString rsFtpProxyPassword();    // "Connection to FTP proxy server: %s:%u\r\nfor user: %s\r\nrequires a password!"
QString rsFtpConnectionLost();   // "FTP connection lost!"
QString rsFtpReconnect();        // "Trying to reconnect"
QString rsFtpWelcome();          // "FTP welcome message:"
QString rsFtpStatus();           // "FTP status query:"
QString rsFtpFeatures();         // "Supported features: "
QString rsFtpResponseCode();     // "Response code: "
QString rsFtpLastResponse();     // "Last FTP response: "
QString rsFtpReportedError();    // "Reported error: "
QString rsFtpRootDir();          // "FTP root directory: "%s""
QString rsFtpCurrentDir();       // "Current FTP directory: "%s""
QString rsFtpCertError();        // "Error verifying server certificate"
QString rsFtpUnknownError();     // "Unknown/unspecified error"

} // namespace FtpConsts

// Fills the "%s" and "%u" (and "%d") place holders of a text in order with the arguments.
QString FormatFtpText(const QString &format, const QStringList &args);

// The connection settings of one FTP destination and the client certificate records: plain
// records that the task model stores and the FTP client takes, without the client itself.
#pragma once

#include "foundation/DateTimeUtils.h"
#include "foundation/StringUtils.h"

#include <QByteArray>
#include <QString>

// How the login passes an FTP proxy.
enum class TIdFtpProxyType {
    Direct = 0,
    UserSite = 1,
    Site = 2,
    Open = 3,
    UserPass = 4,
    Transparent = 5,
    UserHostFireWallID = 6
};

struct TFtpProxyParams {
    QString Server;
    QString Username;
    QByteArray Password;
    qint32 Port = 2121;
    TIdFtpProxyType Mode = TIdFtpProxyType::Direct;
};

struct TFtpParams {
    QString Caption;
    QString Host;
    QString Username;
    QString Directory;
    QString InvalidChars;
    QString Fingerprint;
    QByteArray Password;
    qint32 Port = 21;
    qint32 SecureMode = 0;      // 0 no TLS, 1 explicit when offered, 2 explicit required, 3 implicit
    qint32 TimeOffset = 0;      // minutes
    qint32 ConnTimeout = 60000; // ms
    qint32 ConnAttempts = 1;
    qint32 ResponseTimeOut = 60000; // ms
    qint32 CertVerify = 0;      // 0 none, 1 confirm, 2 compare with Fingerprint
    qint32 KeepAlive = 0;
    qint32 KeepAliveCmd = 0;
    bool UseTimeOffset = false;
    bool Quotes = false;
    bool Passive = true;
    bool UseHost = false;
    bool WriteLog = false;
    bool ForceUtf8 = false;
    bool UseIPv6 = false;
    bool UseExts = false;
    bool UseOpts = false;
    TTextChange CaseMode = TTextChange::None;
    TFtpProxyParams Proxy;
};

// Where the client certificate files lie and the pass phrase of the key.
struct TCertInfos {
    QString CertDir;
    QString RootCertFile;
    QString CertFile;
    QString KeyFile;
    QByteArray Password;
};

// The server certificate as shown to the user.
struct TCerticateInfo {
    qint32 Version = 0;
    qint32 SerialNumber = 0;
    QString Server;
    QString Issuer;
    QString Fingerprint;
    TDateTime ValidUntil = 0;
};

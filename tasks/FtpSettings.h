// The FTP destination of a task as stored text and back: the section "Ftp" of the task files
// (with the fixed section "Proxy" beside it), the defaults of a fresh TFtpParams, the URL text of
// an FTP destination and the client certificate files. The connect routine of the restore, verify
// and clean-up tools is tools/FtpConnect.h.
#pragma once

#include "transfer/FtpParams.h"

#include <QString>


class TMemIniFile;

bool operator==(const TFtpProxyParams &a, const TFtpProxyParams &b);
bool operator==(const TFtpParams &a, const TFtpParams &b);

// The offset of the local time from UTC at this moment, in minutes.
int LocalUtcOffsetMinutes();

void InitFtpParams(TFtpParams &Params);
// Reads the section and the section "Proxy". The defaults of "TimeOffset" and "ConnTimeout" are
// the record's values when reading starts: hand in a record from InitFtpParams or with earlier
// settings.
void ReadFtpParams(const TMemIniFile &Ini, const QString &Section, TFtpParams &Params);
// Erases the section and writes it, then the section "Proxy" (not erased first).
void WriteFtpParams(TMemIniFile &Ini, const QString &Section, const TFtpParams &Params);
// The defaults when the task file does not exist, else its section "Ftp".
void LoadFtpParams(const QString &TaskFile, TFtpParams &Params);

// "ftp://host:21/dir" ("ftps" from SecureMode 1 on, "[host]" with UseIPv6); empty without host.
QString MakeFtpUrl(const TFtpParams &Params, const QString &Directory);
QString GetFtpUrl(const TFtpParams &Params);
QString ReadFtpUrl(const TMemIniFile &Ini);
QString GetTaskFtpUrl(const QString &TaskFile);

// The pass phrase of the client key file that every TLS client of the program uses. It is a
// setting of the program with a built-in default, so a key file with another pass phrase can be
// used.
QString DefaultCertKeyPassphrase();
QString CertKeyPassphrase();
void SetCertKeyPassphrase(const QString &Passphrase);
// The folder of the certificate files (the program folder unless set).
QString CertFolder();
void SetCertFolder(const QString &Folder);

void InitCertInfos(TCertInfos &CertInfos);

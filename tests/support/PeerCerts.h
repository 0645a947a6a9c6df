// Throw-away certificates for TLS tests, made with the openssl command-line tool: a server
// certificate for 127.0.0.1 (also the root the client trusts) and a client certificate whose key
// is protected by a pass phrase.
#pragma once

#include <QByteArray>
#include <QString>

namespace orvtest {

struct TlsFiles {
    QString dir;          // folder holding the files (with the names below)
    QString serverCert;   // "server.crt"
    QString serverKey;    // "server.key"
    QString rootCert;     // "root.pem" (the server certificate)
    QString clientCert;   // "client.crt"
    QString clientKey;    // "client.key" (encrypted with clientKeyPass)
    QByteArray clientKeyPass;
    QString serverMd5;    // MD5 fingerprint of the server certificate, "aa:bb:..."
};

// Creates the files in dir; false (with a test failure message in error) when openssl fails.
bool MakeTlsFiles(const QString &dir, TlsFiles &files, QString *error = nullptr);

} // namespace orvtest

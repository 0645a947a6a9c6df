// HTTP and HTTPS requests of the update check: fetch a small text or download a file, through
// libcurl (loaded with the first client, not with the program). The server's certificate and
// host name are always verified.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

struct THttpProxyParams {
    bool UseProxy = false;
    QString Server, Username, Password;
    int Port = 0;
};

// Certificate files of the update connection: Root (trusted roots, in place of the system's
// store), Cert and Key (client certificate and its key, KeyPwd its pass phrase). Full host or
// Windows names; a file that does not exist is not used.
struct THttpSSLParams {
    QString Root, Cert, Key;
    QByteArray KeyPwd;
};

class THttpClient
{
public:
    // Called during a transfer with the bytes received and the size the server announced
    // (0 when unknown); returning false cancels the transfer.
    using TProgress = std::function<bool(qint64 received, qint64 total)>;

    THttpClient(const THttpSSLParams &ssl, const THttpProxyParams &proxy);

    int ReadTimeoutMs = 10000;

    // GET into Body; false with the failure's message in Error (HTTP errors included).
    bool Get(const QString &Url, QByteArray &Body, QString &Error);
    // GET into a new file (replaced when it exists); the part written stays after a failure.
    bool GetToFile(const QString &Url, const QString &FileName, const TProgress &Progress, QString &Error);

private:
    bool perform(const QString &Url, const std::function<bool(const char *, size_t)> &sink, const TProgress &Progress,
                 QString &Error);
    THttpSSLParams m_ssl;
    THttpProxyParams m_proxy;
};

// Hex digest (lower case) of a file's content: Mode 0 MD5, 1 SHA-1, 2 SHA-256, read in blocks
// of BufferSize bytes. False when the file cannot be read.
bool FileDigest(int Mode, const QString &FileName, qint64 BufferSize, QString &Digest);

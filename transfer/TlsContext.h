// Client TLS context of the network connections: root certificates, client certificate and key
// (with a pass phrase asked for when the key is loaded), and a capture of the server certificate
// presented during the handshake. The caller decides about the server certificate after the
// handshake (fingerprint or confirmation), before any credentials are sent.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct x509_st X509;

class TTlsContext
{
public:
    TTlsContext();
    ~TTlsContext();
    TTlsContext(const TTlsContext &) = delete;
    TTlsContext &operator=(const TTlsContext &) = delete;

    // True when the TLS library can be used (a client context can be created).
    static bool LibraryAvailable();

    // Files of the client: root certificates to verify against, the client certificate and key.
    // Empty names are left out. The pass phrase of the key comes from KeyPassword when it is set.
    void SetFiles(const QString &rootFile, const QString &certFile, const QString &keyFile);
    void SetKeyPassword(std::function<QByteArray()> keyPassword);

    // The context, created on first use; nullptr with a text in Error() when it cannot be made.
    SSL_CTX *Handle();
    QString Error() const { return m_error; }

private:
    SSL_CTX *m_ctx = nullptr;
    QString m_root, m_cert, m_key;
    std::function<QByteArray()> m_keyPassword;
    QString m_error;
};

// Facts of a server certificate as shown to the user.
struct TPeerCertificate {
    int Version = 0;
    QByteArray SerialHex;   // hexadecimal digits of the serial number
    QString Subject;
    QString Issuer;         // one-line form
    QByteArray Md5Fingerprint; // lower-case hex pairs separated by ":"
    QDateTime NotAfter;     // UTC
    bool Valid = false;
};

TPeerCertificate DescribeCertificate(X509 *cert);

// Text of the last OpenSSL errors of this thread (cleared afterwards).
QString TlsErrorText();

/*
 * Builds the OpenSSL client context on demand and turns OpenSSL's errors and certificates into Qt
 * values. The setters only store the settings; Handle does the loading, keeps the finished context
 * and hands the same one out until SetFiles drops it. Files and key password must therefore be set
 * before the Handle call that is to use them. Failures leave their text in m_error.
 */
#include "transfer/TlsContext.h"

#include <QFile>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstring>

namespace {

// OpenSSL calls this when it loads an encrypted key. The returned length counts, so no terminating
// zero is written; without a password function the length is 0.
int passwordCallback(char *buf, int size, int, void *userdata)
{
    auto *fn = static_cast<std::function<QByteArray()> *>(userdata);
    if (!fn || !*fn)
        return 0;
    const QByteArray pwd = (*fn)();
    const int n = qMin(size, int(pwd.size()));
    std::memcpy(buf, pwd.constData(), size_t(n));
    return n;
}

// Every server certificate is accepted during the handshake; the caller decides afterwards from
// the fingerprint, before any credentials are sent.
int acceptAll(int, X509_STORE_CTX *)
{
    return 1;
}

} // namespace

QString TlsErrorText()
{
    QString text;
    unsigned long e;
    // Each call takes the oldest entry off the thread's error queue, so the loop leaves the queue
    // empty and a second call returns an empty text.
    while ((e = ERR_get_error()) != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QString::fromLatin1(buf);
    }
    return text;
}

TTlsContext::TTlsContext() = default;

TTlsContext::~TTlsContext()
{
    if (m_ctx)
        SSL_CTX_free(m_ctx);
}

bool TTlsContext::LibraryAvailable()
{
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
        return false;
    SSL_CTX_free(ctx);
    return true;
}

// The next Handle call builds a context from the new files. Freeing drops only this object's
// reference; connections already created from the old context hold their own.
void TTlsContext::SetFiles(const QString &rootFile, const QString &certFile, const QString &keyFile)
{
    m_root = rootFile;
    m_cert = certFile;
    m_key = keyFile;
    if (m_ctx) {
        SSL_CTX_free(m_ctx);
        m_ctx = nullptr;
    }
}

void TTlsContext::SetKeyPassword(std::function<QByteArray()> keyPassword)
{
    m_keyPassword = std::move(keyPassword);
}

SSL_CTX *TTlsContext::Handle()
{
    if (m_ctx)
        return m_ctx;
    m_error.clear();
    // Errors left in the queue by earlier calls of this thread would otherwise show up in the
    // messages below.
    ERR_clear_error();
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) {
        m_error = TlsErrorText();
        return nullptr;
    }
    // TLS 1.2 at most: the data connections of FTP resume the control connection's session,
    // which TLS 1.2 offers right after the handshake. The lowest version is the system's policy.
    SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
    // With the first option a peer that closes without a TLS close notification reads as a normal
    // end of data, not as an error.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_COMPRESSION);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, acceptAll);
    SSL_CTX_set_default_passwd_cb(ctx, passwordCallback);
    // OpenSSL keeps the address of the member, not a copy of the function, so the member must stay
    // in place while the context can load a key.
    SSL_CTX_set_default_passwd_cb_userdata(ctx, &m_keyPassword);
    bool ok = true;
    if (!m_root.isEmpty() && SSL_CTX_load_verify_locations(ctx, QFile::encodeName(m_root).constData(), nullptr) != 1) {
        m_error = QStringLiteral("Could not load root certificates \"%1\": %2").arg(m_root, TlsErrorText());
        ok = false;
    }
    // Each step runs only while ok holds, so m_error keeps the text of the first failure.
    if (ok && !m_cert.isEmpty() && SSL_CTX_use_certificate_chain_file(ctx, QFile::encodeName(m_cert).constData()) != 1) {
        m_error = QStringLiteral("Could not load certificate \"%1\": %2").arg(m_cert, TlsErrorText());
        ok = false;
    }
    if (ok && !m_key.isEmpty()) {
        if (SSL_CTX_use_PrivateKey_file(ctx, QFile::encodeName(m_key).constData(), SSL_FILETYPE_PEM) != 1) {
            m_error = QStringLiteral("Could not load key \"%1\": %2").arg(m_key, TlsErrorText());
            // A key without a certificate has nothing to be compared with and is accepted as
            // loaded.
            ok = false;
        } else if (!m_cert.isEmpty() && SSL_CTX_check_private_key(ctx) != 1) {
            m_error = QStringLiteral("The key does not match the certificate: %1").arg(TlsErrorText());
            ok = false;
        }
    }
    if (!ok) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    // Stored only when everything has loaded; after a failure m_ctx stays null and the next call
    // tries again from the start.
    m_ctx = ctx;
    return m_ctx;
}

TPeerCertificate DescribeCertificate(X509 *cert)
{
    TPeerCertificate info;
    if (!cert)
        return info;
    info.Valid = true;
    // The encoded version counts from zero: 2 stands for version 3.
    info.Version = int(X509_get_version(cert)) + 1;
    if (ASN1_INTEGER *serial = X509_get_serialNumber(cert)) {
        if (BIGNUM *bn = ASN1_INTEGER_to_BN(serial, nullptr)) {
            if (char *hex = BN_bn2hex(bn)) {
                info.SerialHex = QByteArray(hex);
                OPENSSL_free(hex);
            }
            BN_free(bn);
        }
    }
    char buf[1024];
    X509_NAME_oneline(X509_get_subject_name(cert), buf, sizeof buf);
    info.Subject = QString::fromUtf8(buf);
    X509_NAME_oneline(X509_get_issuer_name(cert), buf, sizeof buf);
    info.Issuer = QString::fromUtf8(buf);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    if (X509_digest(cert, EVP_md5(), md, &mdLen) == 1) {
        QByteArray fp;
        for (unsigned int i = 0; i < mdLen; ++i) {
            if (i)
                fp += ':';
            // Setting bit 8 forces three hex digits, of which the last two are kept: 0x0a becomes
            // "10a", then "0a".
            fp += QByteArray::number(md[i] | 0x100, 16).right(2);
        }
        info.Md5Fingerprint = fp;
    }
    if (const ASN1_TIME *na = X509_get0_notAfter(cert)) {
        struct tm t {};
        // tm counts years from 1900 and months from 0. A time that cannot be converted leaves
        // NotAfter as it was initialised.
        if (ASN1_TIME_to_tm(na, &t) == 1)
            info.NotAfter = QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                                      QTime(t.tm_hour, t.tm_min, t.tm_sec), Qt::UTC);
    }
    return info;
}

/*
 * Fetches HTTP and HTTPS addresses through a libcurl bound at run time, and computes file digests
 * with OpenSSL. Get and GetToFile differ mainly in the sink they hand to perform, which makes one
 * curl handle per request, runs it to the end and turns a failure into a message. While it runs,
 * libcurl calls back with a Transfer record that leads the received bytes to the sink and the byte
 * counts to the progress function. The table of libcurl functions is shared by all clients; a
 * loading failure is kept in it and reported by each request.
 */
#include "HttpClient.h"

#include "foundation/ExtFileStream.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "platform/WinPath.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <openssl/evp.h>

#include <memory>

namespace {

// libcurl is loaded when the first request needs it, not with the program: it brings two dozen
// libraries of its own (TLS, Kerberos, LDAP, SSH, ...) that every start of the program had to
// load and link, a backup run's too, though only the update check uses them. Loaded once and
// kept; curl_global_init runs once, before any handle.
struct TCurlLibrary {
    // dlsym yields untyped addresses, so these types must agree with curl.h. Since setopt is
    // variadic, numeric options have to be passed as long (1L, not 1).
    CURLcode (*globalInit)(long) = nullptr;
    CURL *(*easyInit)() = nullptr;
    CURLcode (*setopt)(CURL *, CURLoption, ...) = nullptr;
    CURLcode (*perform)(CURL *) = nullptr;
    CURLcode (*getinfo)(CURL *, CURLINFO, ...) = nullptr;
    void (*cleanup)(CURL *) = nullptr;
    const char *(*strerror)(CURLcode) = nullptr;
    QString error; // why the library cannot be used (empty: it can)
};

template <typename F>
void bindSymbol(void *library, const char *name, F &f, QString &error)
{
    f = reinterpret_cast<F>(::dlsym(library, name));
    // Only the first missing name is kept as the error.
    if (!f && error.isEmpty())
        error = QStringLiteral("libcurl: ") + QString::fromLatin1(name) + QStringLiteral(" not found");
}

const TCurlLibrary &curlLibrary()
{
    // A static's initialiser runs once even when several threads arrive together. A failure is
    // kept too, so loading is not tried again while the program runs.
    static const TCurlLibrary lib = [] {
        TCurlLibrary c;
        // RTLD_NOW makes unresolved symbols fail here and not at a later call. The handle is never
        // closed, which keeps the bound pointers valid.
        void *h = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            const char *why = ::dlerror();
            c.error = why ? QString::fromLocal8Bit(why) : QStringLiteral("libcurl.so.4 cannot be loaded");
            return c;
        }
        bindSymbol(h, "curl_global_init", c.globalInit, c.error);
        bindSymbol(h, "curl_easy_init", c.easyInit, c.error);
        bindSymbol(h, "curl_easy_setopt", c.setopt, c.error);
        bindSymbol(h, "curl_easy_perform", c.perform, c.error);
        bindSymbol(h, "curl_easy_getinfo", c.getinfo, c.error);
        bindSymbol(h, "curl_easy_cleanup", c.cleanup, c.error);
        bindSymbol(h, "curl_easy_strerror", c.strerror, c.error);
        // The error test must come first: it ensures that globalInit is not null when called.
        if (c.error.isEmpty() && c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            c.error = QStringLiteral("libcurl: initialisation failed");
        return c;
    }();
    return lib;
}

// Host name of an existing certificate file, empty when there is none.
QByteArray certFile(const QString &name)
{
    if (name.isEmpty() || !FileExists(name))
        return {};
    const QString host = win::toHostPath(name);
    return host.isEmpty() ? QByteArray() : host.toLocal8Bit();
}

// Borrowed pointers for the callbacks; they stay valid because perform blocks until the transfer
// has ended.
struct Transfer {
    const std::function<bool(const char *, size_t)> *sink = nullptr;
    const THttpClient::TProgress *progress = nullptr;
    bool sinkFailed = false;
};

size_t writeCallback(char *ptr, size_t size, size_t nmemb, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * nmemb;
    if (!(*t->sink)(ptr, n)) {
        t->sinkFailed = true;
        // A count other than n makes libcurl abort the transfer; sinkFailed tells perform that the
        // sink was the cause.
        return 0;
    }
    return n;
}

int progressCallback(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transfer *>(user);
    // Both the pointer and the function are tested, as Get passes an empty function. A non-zero
    // result aborts the transfer.
    if (t->progress && *t->progress && !(*t->progress)(qint64(dlnow), qint64(dltotal)))
        return 1;
    return 0;
}

} // namespace

THttpClient::THttpClient(const THttpSSLParams &ssl, const THttpProxyParams &proxy)
    : m_ssl(ssl), m_proxy(proxy)
{
    // Loads the library ahead of the first request; the result is ignored here because perform
    // checks it.
    curlLibrary();
}

bool THttpClient::perform(const QString &Url, const std::function<bool(const char *, size_t)> &sink,
                          const TProgress &Progress, QString &Error)
{
    Error.clear();
    const TCurlLibrary &lib = curlLibrary();
    if (!lib.error.isEmpty()) {
        Error = lib.error;
        return false;
    }
    std::unique_ptr<CURL, void (*)(CURL *)> curl(lib.easyInit(), lib.cleanup);
    if (!curl) {
        Error = QStringLiteral("Unknown error");
        return false;
    }
    CURL *c = curl.get();
    // Zeroed so that an empty first byte means libcurl left no message; the text of strerror is
    // used then.
    char errbuf[CURL_ERROR_SIZE] = {};
    const QByteArray url = Url.toUtf8();
    lib.setopt(c, CURLOPT_URL, url.constData());
    lib.setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    lib.setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    lib.setopt(c, CURLOPT_MAXREDIRS, 10L);
    // Keeps libcurl from using signals for time-outs, which is unsuitable in a program with
    // threads.
    lib.setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Statuses from 400 up end as CURLE_HTTP_RETURNED_ERROR, so an error page does not reach the
    // sink as if it were the content.
    lib.setopt(c, CURLOPT_FAILONERROR, 1L);
    lib.setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(ReadTimeoutMs));
    // A read time-out: less than one byte a second for that long ends the request.
    lib.setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounded up to whole seconds: 1500 ms gives 2. Plain division would turn 500 ms into 0, which
    // switches the limit off.
    lib.setopt(c, CURLOPT_LOW_SPEED_TIME, long((ReadTimeoutMs + 999) / 1000));
    lib.setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray root = certFile(m_ssl.Root), cert = certFile(m_ssl.Cert), key = certFile(m_ssl.Key);
    if (!root.isEmpty())
        lib.setopt(c, CURLOPT_CAINFO, root.constData());
    // A client certificate is used only together with its key; one without the other is ignored.
    if (!cert.isEmpty() && !key.isEmpty()) {
        lib.setopt(c, CURLOPT_SSLCERT, cert.constData());
        lib.setopt(c, CURLOPT_SSLKEY, key.constData());
        if (!m_ssl.KeyPwd.isEmpty())
            lib.setopt(c, CURLOPT_KEYPASSWD, m_ssl.KeyPwd.constData());
    }
    // The proxy is only the one configured: none of the environment's.
    const QByteArray proxy = m_proxy.UseProxy ? m_proxy.Server.toUtf8() : QByteArray("");
    // Set without a proxy too, because libcurl consults variables such as http_proxy when this
    // option is left unset.
    lib.setopt(c, CURLOPT_PROXY, proxy.constData());
    const QByteArray pUser = m_proxy.Username.toUtf8(), pPwd = m_proxy.Password.toUtf8();
    if (m_proxy.UseProxy) {
        // With port 0 the choice is left to the server text or libcurl's default.
        if (m_proxy.Port > 0)
            lib.setopt(c, CURLOPT_PROXYPORT, long(m_proxy.Port));
        // Credentials are sent only when both parts are present.
        if (!pUser.isEmpty() && !pPwd.isEmpty()) {
            lib.setopt(c, CURLOPT_PROXYUSERNAME, pUser.constData());
            lib.setopt(c, CURLOPT_PROXYPASSWORD, pPwd.constData());
            lib.setopt(c, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
        }
    }
    Transfer t;
    t.sink = &sink;
    t.progress = &Progress;
    lib.setopt(c, CURLOPT_WRITEFUNCTION, &writeCallback);
    lib.setopt(c, CURLOPT_WRITEDATA, &t);
    lib.setopt(c, CURLOPT_XFERINFOFUNCTION, &progressCallback);
    lib.setopt(c, CURLOPT_XFERINFODATA, &t);
    // libcurl's progress reporting is off by default; without this line progressCallback would not
    // run and a transfer could not be cancelled.
    lib.setopt(c, CURLOPT_NOPROGRESS, 0L);
    const CURLcode rc = lib.perform(c);
    if (rc == CURLE_OK)
        return true;
    // Tested before the other cases, since libcurl would report only a general write error.
    // GetToFile replaces this text with its own.
    if (t.sinkFailed && Error.isEmpty())
        Error = QStringLiteral("Unknown error");
    else if (rc == CURLE_HTTP_RETURNED_ERROR) {
        long code = 0;
        lib.getinfo(c, CURLINFO_RESPONSE_CODE, &code);
        // The prefix is fixed text, whatever protocol version was spoken: status 404 gives
        // "HTTP/1.1 404".
        Error = QStringLiteral("HTTP/1.1 %1").arg(code);
    } else
        Error = QString::fromUtf8(*errbuf ? errbuf : lib.strerror(rc)).trimmed();
    return false;
}

// Collects the answer in memory, up to 1048576 bytes. The size is tested before appending: with
// 1048000 bytes held, a block of 576 is accepted and one of 577 ends the request. Body is empty
// after a failure, never partial.
bool THttpClient::Get(const QString &Url, QByteArray &Body, QString &Error)
{
    Body.clear();
    const bool ok = perform(
        Url,
        [&Body](const char *p, size_t n) {
            // the texts of the update folder are small: a longer answer is not one of them
            if (Body.size() + qsizetype(n) > 1024 * 1024)
                return false;
            Body.append(p, qsizetype(n));
            return true;
        },
        {}, Error);
    if (!ok)
        Body.clear();
    return ok;
}

bool THttpClient::GetToFile(const QString &Url, const QString &FileName, const TProgress &Progress, QString &Error)
{
    std::unique_ptr<TExtFileStream> out;
    try {
        // Created before the request, so a file that cannot be created fails without any network
        // traffic.
        out = std::make_unique<TExtFileStream>(FileName, fmCreate);
    } catch (const Exception &e) {
        Error = e.Message();
        return false;
    }
    QString writeError;
    const bool ok = perform(
        Url,
        [&](const char *p, size_t n) {
            qint64 written = 0;
            const int err = out->Write(p, qint64(n), written);
            if (err != 0 || written != qint64(n)) {
                // A short write without an error code counts as a failure as well and takes the
                // text of code 112.
                writeError = SystemErrorText(quint32(err ? err : 112));
                return false;
            }
            return true;
        },
        Progress, Error);
    out->close();
    // The file error is more exact than perform's general text for a refusing sink.
    if (!ok && !writeError.isEmpty())
        Error = writeError;
    return ok;
}

bool FileDigest(int Mode, const QString &FileName, qint64 BufferSize, QString &Digest)
{
    Digest.clear();
    // Any mode other than 0 and 1 selects SHA-256.
    const EVP_MD *md = Mode == 0 ? EVP_md5() : Mode == 1 ? EVP_sha1() : EVP_sha256();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1)
        return false;
    try {
        TExtFileStream in(FileName, fmOpenRead | fmShareDenyWrite);
        // The block size is kept between 4096 bytes and 32 MiB, so 0 becomes 4096; it does not
        // influence the digest.
        QByteArray buf(qsizetype(qBound(qint64(4096), BufferSize, qint64(32 * 1024 * 1024))), Qt::Uninitialized);
        for (;;) {
            qint64 got = 0;
            if (in.Read(buf.data(), buf.size(), got) != 0)
                return false;
            if (got <= 0)
                break;
            EVP_DigestUpdate(ctx.get(), buf.constData(), size_t(got));
        }
    } catch (const Exception &) {
        return false;
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out, &len) != 1)
        return false;
    // len is the digest's real length, not the buffer's: 16 bytes give 32 hex digits for MD5, 32
    // give 64 for SHA-256.
    Digest = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), int(len)).toHex());
    return true;
}

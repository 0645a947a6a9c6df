// AES throughput of the WinZip AES stream encryption against `openssl speed -evp aes-256-ctr`.
// Prints MB/s of the whole scheme (our counter mode + HMAC-SHA1) and its time ratio to OpenSSL's
// own AES-256-CTR on 64 KiB blocks (project time / peer time for the same bytes) and to the
// bound of the two passes, all measured in the same run; every figure is the median of
// ORV_BENCH_ROUNDS runs (at least 3). An `openssl speed` that fails exits with code 2.
#include "BenchSupport.h"
#include "foundation/AesLib.h"

#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace {

constexpr int Block = 65536;
constexpr qint64 Total = 256LL << 20;

QByteArray data()
{
    QByteArray b(Block, 0);
    quint32 x = 12345;
    for (int i = 0; i < Block; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 24);
    }
    return b;
}

// HMAC-SHA1 alone, as OpenSSL computes it in this process (the scheme's second pass).
double hmacSha1()
{
    const QByteArray key = TEncryption::RandomBytes(32);
    EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string("digest", digest, 0), OSSL_PARAM_construct_end()};
    EVP_MAC_init(ctx, reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()), params);
    const QByteArray buf = data();
    QElapsedTimer t;
    t.start();
    for (qint64 done = 0; done < Total; done += Block)
        EVP_MAC_update(ctx, reinterpret_cast<const unsigned char *>(buf.constData()), Block);
    const double s = t.nsecsElapsed() / 1e9;
    unsigned char md[64];
    size_t len = 0;
    EVP_MAC_final(ctx, md, &len, sizeof md);
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    return Total / s / 1e6;
}

double scheme(int mode)
{
    TEncryption e("benchmark password", mode, Block);
    QByteArray buf = data();
    QByteArray sink;
    QBuffer d(&sink);
    d.open(QIODevice::WriteOnly);
    e.WriteHeader(&d);
    QElapsedTimer t;
    t.start();
    for (qint64 done = 0; done < Total; done += Block)
        e.EncryptBlock(buf.data(), Block);
    const double s = t.nsecsElapsed() / 1e9;
    e.WriteTrailer(&d);
    return Total / s / 1e6;
}

double opensslSpeed()
{
    QProcess p;
    p.start(QStringLiteral("openssl"), {QStringLiteral("speed"), QStringLiteral("-evp"), QStringLiteral("aes-256-ctr"),
                                       QStringLiteral("-bytes"), QString::number(Block), QStringLiteral("-seconds"),
                                       QStringLiteral("2")});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        bench::PeerFailed(QStringLiteral("openssl speed -evp aes-256-ctr"));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    // Last line: "AES-256-CTR   123456.78k" (1000 bytes per second units).
    const QRegularExpression re(QStringLiteral("(?i)aes-256-ctr\\s+([0-9.]+)k"));
    QRegularExpressionMatchIterator it = re.globalMatch(out);
    double k = 0;
    while (it.hasNext())
        k = it.next().captured(1).toDouble();
    if (k <= 0)
        bench::PeerFailed(QStringLiteral("no figure from openssl speed"));
    return k / 1000.0;
}

double opensslCtrInProcess()
{
    const QByteArray key = TEncryption::RandomBytes(32), iv(16, 0);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ctr(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                       reinterpret_cast<const unsigned char *>(iv.constData()));
    QByteArray buf = data();
    QElapsedTimer t;
    t.start();
    int outl = 0;
    for (qint64 done = 0; done < Total; done += Block)
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(buf.data()), &outl,
                          reinterpret_cast<const unsigned char *>(buf.constData()), Block);
    const double s = t.nsecsElapsed() / 1e9;
    EVP_CIPHER_CTX_free(ctx);
    return Total / s / 1e6;
}

} // namespace

// Median MB/s of Rounds() runs.
double median(const std::function<double()> &f)
{
    std::vector<double> v;
    for (int r = 0; r < bench::Rounds(); ++r)
        v.push_back(f());
    return bench::Median(v);
}

int main()
{
    const int cores = bench::PinToCores();
    std::printf("AES: %lld MiB per run, 64 KiB blocks; medians of %d rounds; ratio = project time / peer time\n",
                Total >> 20, bench::Rounds());
    bench::PrintConditions(cores);
    const double ref = median(opensslSpeed);
    const double inProc = median(opensslCtrInProcess);
    std::printf("openssl speed -evp aes-256-ctr:       %8.1f MB/s\n", ref);
    std::printf("OpenSSL AES-256-CTR in this process:  %8.1f MB/s\n", inProc);
    const double mac = median(hmacSha1);
    // Both passes run over every byte: the best the scheme can do on this machine.
    const double bound = 1.0 / (1.0 / ref + 1.0 / mac);
    std::printf("OpenSSL HMAC-SHA1 in this process:    %8.1f MB/s\n", mac);
    std::printf("bound for AES-256-CTR + HMAC-SHA1:    %8.1f MB/s\n", bound);
    for (int mode = 1; mode <= 3; ++mode) {
        const double s = median([mode] { return scheme(mode); });
        std::printf("WinZip AES-%d (CTR + HMAC-SHA1):      %8.1f MB/s  ratio project/peer to aes-256-ctr %.2f, "
                    "to the bound %.2f\n", 64 + 64 * mode, s, ref / s, bound / s);
    }
    return 0;
}

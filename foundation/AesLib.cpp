/*
 * Encrypts, decrypts and authenticates streams with a password. A stream begins with StartStream,
 * which derives the cipher key, the HMAC key and the verifier from password and salt and resets
 * the key stream. Data blocks then pass in order through EncryptBlock or DecryptBlock, both of
 * which feed the ciphertext to the HMAC, and FinishCode closes the stream with its code. The
 * stream methods of TEncryption wrap these steps with header, buffer loop, pause gate, progress
 * and cancellation. Cipher, HMAC and key stream position live in one context per object, so an
 * object handles one stream at a time.
 */
#include "AesLib.h"

// The key derivation runs the SHA-1 compression itself (see DeriveKey); the low-level SHA-1
// calls are deprecated in OpenSSL 3 but remain its fastest road to that compression.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <cstring>

namespace {

// Counter blocks encrypted per call of the block cipher.
constexpr int KsBlocks = 512;
// 512 blocks of 16 bytes: 8192 bytes of key stream per refill.
constexpr int KsBytes = KsBlocks * 16;

// Fetched once, on the first call, and shared by all contexts, because a fetch is a costly lookup.
// It may be null if the fetch fails, which the context's constructor checks.
EVP_MAC *hmacAlgorithm()
{
    static EVP_MAC *mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

// keyLen is in bytes. ECB serves only to encrypt counter blocks built here: OpenSSL's own CTR mode
// counts big-endian, while this format needs a little-endian counter.
const EVP_CIPHER *aesEcb(int keyLen)
{
    switch (keyLen) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    default: return EVP_aes_256_ecb();
    }
}

// Reads exactly n bytes unless the device ends or fails; returns the count read, -1 on failure.
qint64 readFull(QIODevice *d, char *buf, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        const qint64 r = d->read(buf + done, n - done);
        if (r < 0)
            return done ? done : -1;
        if (r == 0) {
            // A sequential device may return 0 merely because nothing has arrived yet, so it gets
            // up to 30 seconds for more. On other devices 0 means the end, and the short count
            // goes back to the caller.
            if (d->isSequential() && d->waitForReadyRead(30000))
                continue;
            break;
        }
        done += r;
    }
    return done;
}

// A write may take only part of the data, so the rest is offered again. A result of 0 counts as
// failure too, since the loop might otherwise never end.
bool writeFull(QIODevice *d, const char *buf, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        const qint64 w = d->write(buf + done, n - done);
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}

void putBigEndian32(unsigned char *p, quint32 v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Writes the five state words as the 20 digest bytes, in SHA-1's big-endian order. This stands in
// for SHA1_Final in the rounds, where the padding is already part of the block.
void shaState(const SHA_CTX &c, unsigned char *out)
{
    putBigEndian32(out, c.h0);
    putBigEndian32(out + 4, c.h1);
    putBigEndian32(out + 8, c.h2);
    putBigEndian32(out + 12, c.h3);
    putBigEndian32(out + 16, c.h4);
}

} // namespace

bool TCrypt::DeriveKey(const QByteArray &password, const unsigned char *salt, int saltLen, int iterations,
                       unsigned char *out, int outLen)
{
    // PBKDF2 with HMAC-SHA1. Every entry of an encrypted archive has a salt of its own and so
    // a derivation of its own (4,000 HMAC-SHA1 rounds for AES-256), which through the general
    // KDF costs more than the encryption of a small file. Here the inner and outer states of
    // the key are hashed once, and each round is one compression of a ready padded block on
    // a copy of a state. The bytes are those of PKCS5_PBKDF2_HMAC_SHA1.
    if (iterations < 1 || outLen < 0 || saltLen < 0)
        return false;
    // HMAC's key block: a password above 64 bytes is replaced by its 20-byte SHA-1, a shorter one
    // is used as it is, and the rest stays zero.
    unsigned char key[SHA_CBLOCK] = {};
    if (password.size() > SHA_CBLOCK)
        SHA1(reinterpret_cast<const unsigned char *>(password.constData()), size_t(password.size()), key);
    else if (!password.isEmpty())
        std::memcpy(key, password.constData(), size_t(password.size()));
    unsigned char pad[SHA_CBLOCK];
    SHA_CTX inner, outer;
    for (int i = 0; i < SHA_CBLOCK; ++i)
        pad[i] = key[i] ^ 0x36;
    SHA1_Init(&inner);
    SHA1_Update(&inner, pad, SHA_CBLOCK);
    for (int i = 0; i < SHA_CBLOCK; ++i)
        pad[i] = key[i] ^ 0x5c;
    SHA1_Init(&outer);
    SHA1_Update(&outer, pad, SHA_CBLOCK);
    // A 20-byte message after a 64-byte key block, padded: the same length in every round.
    unsigned char block[SHA_CBLOCK] = {};
    // SHA-1 padding set once for all rounds: the 0x80 marker follows the 20 digest bytes, and the
    // length in bits closes the block, (64 + 20) * 8 = 672. The rounds overwrite only the first 20
    // bytes, so this part must stay untouched.
    block[SHA_DIGEST_LENGTH] = 0x80;
    putBigEndian32(block + SHA_CBLOCK - 4, (SHA_CBLOCK + SHA_DIGEST_LENGTH) * 8);
    unsigned char u[SHA_DIGEST_LENGTH], t[SHA_DIGEST_LENGTH], index[4];
    // One pass per 20 bytes of output, with n as PBKDF2's block index, which starts at 1. For 66
    // bytes there are four passes, giving 20, 20, 20 and 6 bytes.
    for (quint32 n = 1, done = 0; int(done) < outLen; ++n) {
        // The first HMAC covers salt and index, whose length varies, so it goes through the
        // ordinary Update and Final calls. Copying the prepared state saves hashing the key block
        // again.
        SHA_CTX c = inner;
        putBigEndian32(index, n);
        SHA1_Update(&c, salt, size_t(saltLen));
        SHA1_Update(&c, index, 4);
        SHA1_Final(u, &c);
        c = outer;
        SHA1_Update(&c, u, SHA_DIGEST_LENGTH);
        SHA1_Final(u, &c);
        std::memcpy(t, u, SHA_DIGEST_LENGTH);
        // Starts at 1 because the HMAC above was the first iteration. Each round hashes the
        // previous u through the inner and then the outer state and folds the result into t.
        for (int i = 1; i < iterations; ++i) {
            std::memcpy(block, u, SHA_DIGEST_LENGTH);
            c = inner;
            SHA1_Transform(&c, block);
            shaState(c, u);
            std::memcpy(block, u, SHA_DIGEST_LENGTH);
            c = outer;
            SHA1_Transform(&c, block);
            shaState(c, u);
            for (int k = 0; k < SHA_DIGEST_LENGTH; ++k)
                t[k] ^= u[k];
        }
        const int take = qMin(outLen - int(done), SHA_DIGEST_LENGTH);
        std::memcpy(out + done, t, size_t(take));
        done += quint32(take);
    }
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(block, sizeof block);
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(t, sizeof t);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    return true;
}

// Running state of one stream. Key stream bytes from ksPos up to ksLen are still unused, and
// counter holds the last value that was encrypted.
struct TFCryptContext
{
    EVP_CIPHER_CTX *aes = nullptr;
    EVP_MAC_CTX *mac = nullptr;
    quint64 counter = 0;
    alignas(16) unsigned char ctrBlocks[KsBytes];
    alignas(16) unsigned char keyStream[KsBytes];
    int ksLen = 0;
    int ksPos = 0;
    unsigned char verifier[2] = {0, 0};
    bool ready = false;

    TFCryptContext()
    {
        aes = EVP_CIPHER_CTX_new();
        if (hmacAlgorithm())
            mac = EVP_MAC_CTX_new(hmacAlgorithm());
    }
    ~TFCryptContext()
    {
        EVP_CIPHER_CTX_free(aes);
        EVP_MAC_CTX_free(mac);
        OPENSSL_cleanse(keyStream, sizeof keyStream);
        OPENSSL_cleanse(verifier, sizeof verifier);
    }

    // Key stream for the next counter values (little-endian in the first 8 bytes; bytes 8-15 zero).
    void refill()
    {
        // The counter is raised before use, so a stream reset to 0 begins with block value 1.
        // After the first refill it stands at 512, and the next one begins with 513.
        for (int i = 0; i < KsBlocks; ++i) {
            const quint64 c = ++counter;
            unsigned char *b = ctrBlocks + 16 * i;
            qToLittleEndian(c, b);
            std::memset(b + 8, 0, 8);
        }
        int outl = 0;
        EVP_EncryptUpdate(aes, keyStream, &outl, ctrBlocks, KsBytes);
        ksLen = outl;
        ksPos = 0;
    }

    // XORs n bytes in place, the same operation for both directions. Unused key stream carries
    // over between calls, so the result does not depend on how the data is cut: after a first call
    // with 100 bytes the next one continues at key stream byte 100.
    void crypt(unsigned char *p, qint64 n)
    {
        while (n > 0) {
            if (ksPos >= ksLen)
                refill();
            const qint64 take = qMin<qint64>(n, ksLen - ksPos);
            const unsigned char *k = keyStream + ksPos;
            qint64 i = 0;
            for (; i + 8 <= take; i += 8) {
                quint64 a, b;
                // memcpy because p and k may lie at any offset, where a direct 64-bit access would
                // not be allowed. The loop below handles the last 0 to 7 bytes.
                std::memcpy(&a, p + i, 8);
                std::memcpy(&b, k + i, 8);
                a ^= b;
                std::memcpy(p + i, &a, 8);
            }
            for (; i < take; ++i)
                p[i] ^= k[i];
            p += take;
            ksPos += int(take);
            n -= take;
        }
    }
};

// The password is cut to 128 bytes, the limit StartStream checks, and the buffer holds at least 16
// bytes, so the stream loops advance even when a size of 0 or less is passed.
TCrypt::TCrypt(const QByteArray &Password, int AMode, int ABufSize)
    : FCryptCtx(std::make_unique<TFCryptContext>()),
      FPwd(Password.left(MaxPasswordLength)),
      CBufSize(qMax(ABufSize, 16)),
      CBuffer(new char[size_t(qMax(ABufSize, 16))])
{
    SetKeyMode(AMode);
    FFixedKey = true;
}

TCrypt::~TCrypt()
{
    if (!FPwd.isEmpty())
        OPENSSL_cleanse(FPwd.data(), size_t(FPwd.size()));
    // The buffer may still hold plaintext of the last stream.
    OPENSSL_cleanse(CBuffer.get(), size_t(CBufSize));
}

void TCrypt::SetKeyMode(int AMode)
{
    if (AMode >= 1 && AMode <= 3) {
        FMode = AMode;
        return;
    }
    FFixedKey = false;
    const int n = int(FPwd.size());
    // For example, 31 bytes give mode 1, 40 bytes mode 2 and 48 bytes mode 3, meaning AES keys of
    // 16, 24 and 32 bytes.
    FMode = n < 32 ? 1 : (n < 48 ? 2 : 3);
}

bool TCrypt::StartStream(const QByteArray &salt)
{
    TFCryptContext &c = *FCryptCtx;
    // Cleared first, so that after a failed start FinishCode returns nothing instead of a code for
    // a half-prepared stream.
    c.ready = false;
    if (FMode < 1 || FMode > 3 || salt.size() != SaltLength(FMode) || FPwd.size() > MaxPasswordLength)
        return false;
    const int k = KeyLength(FMode);
    // Room for the largest mode. In mode 3 bytes 0-31 are the AES key, 32-63 the HMAC key and
    // 64-65 the verifier; in mode 1 the same parts take 16, 16 and 2 bytes.
    unsigned char derived[2 * 32 + 2];
    if (!DeriveKey(FPwd, reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), 1000,
                   derived, 2 * k + 2))
        return false;
    bool ok = EVP_EncryptInit_ex(c.aes, aesEcb(k), nullptr, derived, nullptr) == 1;
    EVP_CIPHER_CTX_set_padding(c.aes, 0);
    OSSL_PARAM params[2];
    // A writable array because the parameter constructor takes a non-const pointer; the length 0
    // passed with it makes OpenSSL measure the string.
    char digest[] = "SHA1";
    params[0] = OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0);
    params[1] = OSSL_PARAM_construct_end();
    ok = ok && c.mac && EVP_MAC_init(c.mac, derived + k, size_t(k), params) == 1;
    c.verifier[0] = derived[2 * k];
    c.verifier[1] = derived[2 * k + 1];
    OPENSSL_cleanse(derived, sizeof derived);
    // Dropping the leftover key stream matters as much as resetting the counter: otherwise the new
    // stream would begin with bytes made from the previous key.
    c.counter = 0;
    c.ksLen = 0;
    c.ksPos = 0;
    c.ready = ok;
    return ok;
}

QByteArray TCrypt::Verifier() const
{
    return QByteArray(reinterpret_cast<const char *>(FCryptCtx->verifier), 2);
}

// Moves the source past salt and verifier. The verifier has only two bytes, so about one wrong
// password in 65,536 passes here and is caught only by the code at the end of the stream.
bool TCrypt::ReadHeader(QIODevice *sSource)
{
    const int sl = SaltLength(FMode);
    QByteArray salt(sl, 0);
    char ver[2];
    if (!sSource || readFull(sSource, salt.data(), sl) != sl)
        return false;
    if (!StartStream(salt))
        return false;
    if (readFull(sSource, ver, 2) != 2)
        return false;
    return std::memcmp(ver, FCryptCtx->verifier, 2) == 0;
}

// Encryption comes first because the code covers the ciphertext.
void TCrypt::EncryptBlock(char *buffer, qint64 BLen)
{
    if (BLen <= 0)
        return;
    auto *p = reinterpret_cast<unsigned char *>(buffer);
    FCryptCtx->crypt(p, BLen);
    EVP_MAC_update(FCryptCtx->mac, p, size_t(BLen));
}

void TCrypt::DecryptBlock(char *buffer, qint64 BLen)
{
    if (BLen <= 0)
        return;
    auto *p = reinterpret_cast<unsigned char *>(buffer);
    // Must run before crypt, which overwrites the ciphertext in place.
    EVP_MAC_update(FCryptCtx->mac, p, size_t(BLen));
    FCryptCtx->crypt(p, BLen);
}

// Cuts the 20-byte HMAC to its first 10 bytes. Clearing ready makes a second call return an empty
// array until StartStream runs again, and callers detect failure by that size.
QByteArray TCrypt::FinishCode()
{
    unsigned char md[EVP_MAX_MD_SIZE];
    size_t len = 0;
    if (!FCryptCtx->ready || EVP_MAC_final(FCryptCtx->mac, md, &len, sizeof md) != 1 || len < TrailerSize)
        return {};
    FCryptCtx->ready = false;
    return QByteArray(reinterpret_cast<const char *>(md), TrailerSize);
}

bool TCrypt::WriteTrailer(QIODevice *sDest)
{
    const QByteArray code = FinishCode();
    return code.size() == TrailerSize && sDest && writeFull(sDest, code.constData(), TrailerSize);
}

bool TCrypt::ReadTrailer(QIODevice *sSource)
{
    const QByteArray code = FinishCode();
    char stored[TrailerSize];
    if (code.size() != TrailerSize || !sSource || readFull(sSource, stored, TrailerSize) != TrailerSize)
        return false;
    // Compares in a time that does not depend on where the first difference lies.
    return CRYPTO_memcmp(stored, code.constData(), TrailerSize) == 0;
}

void TCrypt::WaitGate()
{
    if (FEvent)
        FEvent->WaitFor();
}

TEncryption::TEncryption(const QByteArray &Password, int AMode, int ABufSize)
    : TCrypt(Password, AMode, ABufSize)
{
}

TEncryption::~TEncryption() = default;

std::unique_ptr<TEncryption> TEncryption::Clone(int ABufSize) const
{
    auto c = std::make_unique<TEncryption>(FPwd, FMode, ABufSize > 0 ? ABufSize : CBufSize);
    // The constructor leaves FixedKey true, so the original's value has to be copied afterwards.
    c->FFixedKey = FFixedKey;
    return c;
}

// A failing generator ends the program, because returning the zero-filled array would give a
// predictable salt.
QByteArray TEncryption::RandomBytes(int n)
{
    QByteArray out(n, 0);
    if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), n) != 1)
        qFatal("The system's random generator failed");
    return out;
}

bool TEncryption::WriteHeader(QIODevice *sDest)
{
    // A new salt for each stream is essential: the counter restarts at 1 each time, so the same
    // password and salt would repeat the key stream.
    const QByteArray salt = RandomBytes(SaltLength(FMode));
    if (!StartStream(salt) || !sDest)
        return false;
    return writeFull(sDest, salt.constData(), salt.size())
        && writeFull(sDest, reinterpret_cast<const char *>(FCryptCtx->verifier), 2);
}

void TEncryption::Report(TFileAction a, qint64 count, bool speedLimit)
{
    if (FOnProgress)
        FOnProgress(a, count, speedLimit);
}

// Any result but Ok leaves an incomplete stream in sDest, since output is written as it is
// produced and a cancelled run gets no trailer.
TOpResult TEncryption::EncryptStreamEx(QIODevice *sSource, QIODevice *sDest, bool SpeedLimit,
                                       const TStatusEvent &CancelEncryption)
{
    if (!sSource || !WriteHeader(sDest))
        return TOpResult::Error;
    qint64 count = 0;
    for (;;) {
        WaitGate();
        const qint64 n = readFull(sSource, Buffer(), CBufSize);
        if (n < 0)
            return TOpResult::Error;
        count += n;
        Report(TFileAction::Encrypt, count, SpeedLimit);
        EncryptBlock(Buffer(), n);
        if (n > 0 && !writeFull(sDest, Buffer(), n))
            return TOpResult::Error;
        if (CancelEncryption && CancelEncryption())
            return TOpResult::UserBreak;
        // A short block marks the end of the source. If its length is an exact multiple of the
        // buffer size, one more pass reads 0 bytes and leaves the loop; an empty source gives just
        // header and trailer.
        if (n < CBufSize)
            break;
    }
    return WriteTrailer(sDest) ? TOpResult::Ok : TOpResult::Error;
}

bool TEncryption::EncryptStream(QIODevice *sSource, QIODevice *sDest, bool SpeedLimit)
{
    return EncryptStreamEx(sSource, sDest, SpeedLimit) == TOpResult::Ok;
}

TOpResult TEncryption::DecryptStreamEx(QIODevice *sSource, QIODevice *sDest, qint64 SLength, bool SpeedLimit,
                                       const TStatusEvent &CancelDecryption)
{
    if (!sSource || SLength < GetHeaderSize() + TrailerSize)
        return TOpResult::Error;
    if (!ReadHeader(sSource))
        return TOpResult::Error;
    // What is left is ciphertext: 12 is the 2-byte verifier plus the 10-byte code. In mode 3, with
    // its 16-byte salt, an SLength of 128 leaves 100 bytes. The loop must stop exactly there, or
    // the code would be decrypted as data.
    qint64 remaining = SLength - SaltLength(FMode) - 12;
    qint64 count = 0;
    while (remaining > 0) {
        WaitGate();
        const qint64 n = readFull(sSource, Buffer(), qMin<qint64>(CBufSize, remaining));
        if (n <= 0)
            return TOpResult::Error; // the source ended before the expected length
        count += n;
        Report(TFileAction::Decrypt, count, SpeedLimit);
        DecryptBlock(Buffer(), n);
        if (sDest && !writeFull(sDest, Buffer(), n))
            return TOpResult::Error;
        remaining -= n;
        if (CancelDecryption && CancelDecryption())
            return TOpResult::UserBreak;
    }
    // The code can be checked only after the last block, when sDest already holds the decrypted
    // data, so a caller must not use that output unless the result is Ok.
    return ReadTrailer(sSource) ? TOpResult::Ok : TOpResult::Error;
}

bool TEncryption::DecryptStream(QIODevice *sSource, QIODevice *sDest, qint64 SLength, bool SpeedLimit)
{
    return DecryptStreamEx(sSource, sDest, SLength, SpeedLimit) == TOpResult::Ok;
}

// An empty array means failure without ambiguity, as even empty input yields salt, verifier and
// code: 20 bytes in mode 1.
QByteArray TEncryption::EncryptBytes(const QByteArray &plain)
{
    QByteArray in = plain;
    QBuffer src(&in);
    QByteArray out;
    QBuffer dst(&out);
    src.open(QIODevice::ReadOnly);
    dst.open(QIODevice::WriteOnly);
    // The progress handler is taken out for the call and put back, so that short blocks do not
    // show up as file progress.
    const TFileProgressEvent keep = FOnProgress;
    FOnProgress = nullptr;
    const TOpResult r = EncryptStreamEx(&src, &dst, false);
    FOnProgress = keep;
    return r == TOpResult::Ok ? out : QByteArray();
}

bool TEncryption::DecryptBytes(const QByteArray &cipher, QByteArray &plain)
{
    QByteArray in = cipher;
    QBuffer src(&in);
    QByteArray out;
    QBuffer dst(&out);
    src.open(QIODevice::ReadOnly);
    dst.open(QIODevice::WriteOnly);
    const TFileProgressEvent keep = FOnProgress;
    FOnProgress = nullptr;
    const TOpResult r = DecryptStreamEx(&src, &dst, in.size(), false);
    FOnProgress = keep;
    if (r != TOpResult::Ok)
        return false;
    // plain is assigned only after the code has matched; on failure the caller's array keeps its
    // old content.
    plain = out;
    return true;
}

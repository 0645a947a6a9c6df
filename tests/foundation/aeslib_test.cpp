/*
 * Checks the encrypted stream format and its key derivation against a second computation made
 * directly with OpenSSL, then the failure, check-only, cancel and byte-array paths. A stream is
 * the salt, a 2-byte password verifier, the ciphertext and a 10-byte authentication code; the salt
 * takes 4 * mode + 4 bytes, so modes 1 to 3 add 20, 24 and 28 bytes to the data. The wrappers
 * encrypt and decrypt run the streams in memory, and reference rebuilds the expected bytes from
 * the salt found in the real output. The offsets in the tests follow from this layout.
 */
#include "foundation/AesLib.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QtEndian>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <cstring>

namespace {

// The shifted index keeps the bytes from repeating every 256: index 0 gives 7, index 256 gives 7 ^
// 1 = 6, so data taken from a wrong offset compares unequal.
QByteArray pattern(int n)
{
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 131 + 7) ^ (i >> 8));
    return b;
}

// The input is copied because QBuffer needs a non-const array. Opening a QBuffer with WriteOnly
// does not truncate it, so out has to come in empty or an old tail would remain.
TOpResult encrypt(TEncryption &e, const QByteArray &plain, QByteArray &out)
{
    QByteArray in = plain;
    QBuffer s(&in), d(&out);
    s.open(QIODevice::ReadOnly);
    d.open(QIODevice::WriteOnly);
    return e.EncryptStreamEx(&s, &d, false);
}

// The size passed on is that of the whole stream, salt, verifier and code included, not that of
// the plain data.
TOpResult decrypt(TEncryption &e, const QByteArray &cipher, QByteArray &out)
{
    QByteArray in = cipher;
    QBuffer s(&in), d(&out);
    s.open(QIODevice::ReadOnly);
    d.open(QIODevice::WriteOnly);
    return e.DecryptStreamEx(&s, &d, in.size(), false);
}

// The scheme computed independently: PBKDF2, AES-ECB over little-endian counters from 1, HMAC-SHA1.
QByteArray reference(const QByteArray &pwd, int mode, const QByteArray &salt, const QByteArray &plain)
{
    // Key length in bytes: 16, 24 or 32 for modes 1, 2 and 3.
    const int k = 8 * mode + 8;
    // One derivation yields everything: k bytes of AES key, k bytes of HMAC key, then the 2-byte
    // verifier.
    QByteArray dk(2 * k + 2, 0);
    PKCS5_PBKDF2_HMAC_SHA1(pwd.constData(), int(pwd.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                           int(salt.size()), 1000, int(dk.size()), reinterpret_cast<unsigned char *>(dk.data()));
    const EVP_CIPHER *c = k == 16 ? EVP_aes_128_ecb() : k == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, c, nullptr, reinterpret_cast<const unsigned char *>(dk.constData()), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    QByteArray ct = plain;
    // An empty text skips the loop. A short last block uses just the start of its key stream: with
    // 17 bytes, block 2 supplies one byte.
    for (int off = 0, blk = 1; off < ct.size(); off += 16, ++blk) {
        unsigned char ctr[16] = {}, ks[16];
        // The counter fills the low eight bytes and the upper eight stay zero; block 256 is stored
        // as 00 01.
        qToLittleEndian<quint64>(quint64(blk), ctr);
        int outl = 0;
        EVP_EncryptUpdate(ctx, ks, &outl, ctr, 16);
        for (int i = 0; i < 16 && off + i < ct.size(); ++i)
            ct[off + i] = char(ct[off + i] ^ ks[i]);
    }
    EVP_CIPHER_CTX_free(ctx);
    unsigned char md[20];
    unsigned int mdl = 0;
    // The code is computed over the ciphertext, not the plain text, and its 20 bytes are cut to 10
    // below.
    HMAC(EVP_sha1(), dk.constData() + k, k, reinterpret_cast<const unsigned char *>(ct.constData()), size_t(ct.size()),
         md, &mdl);
    return salt + dk.mid(2 * k, 2) + ct + QByteArray(reinterpret_cast<const char *>(md), 10);
}

} // namespace

TEST(AesLib, MatchesIndependentComputationForEveryKeyMode)
{
    const QByteArray pwd("correct horse");
    for (int mode = 1; mode <= 3; ++mode) {
        // 5000 bytes pass counter 256, where the carry moves into the second byte.
        for (int size : {0, 1, 15, 16, 17, 5000}) {
            // A 7-byte buffer ends inside the 16-byte cipher blocks, so the key stream has to
            // carry on across reads; the result must not depend on the buffer size.
            for (int buf : {7, 16, 4096, 65536}) {
                TEncryption e(pwd, mode, buf);
                QByteArray out;
                ASSERT_EQ(encrypt(e, pattern(size), out), TOpResult::Ok);
                ASSERT_EQ(out.size(), size + 4 * mode + 4 + 12);
                // The salt differs from run to run, so the expected stream can be built only after
                // reading it from the output.
                const QByteArray salt = out.left(4 * mode + 4);
                EXPECT_EQ(out, reference(pwd, mode, salt, pattern(size))) << mode << " " << size << " " << buf;
                QByteArray back;
                // Decrypting uses another buffer size than encrypting did, so no block boundary of
                // the writer can matter to the reader.
                TEncryption d(pwd, mode, buf == 7 ? 4096 : 7);
                EXPECT_EQ(decrypt(d, out, back), TOpResult::Ok);
                EXPECT_EQ(back, pattern(size));
            }
        }
    }
}

// The key derivation gives the bytes of OpenSSL's PBKDF2 around the edges of its blocks:
// passwords shorter than, as long as and longer than a SHA-1 block (hashed first), every salt
// length of the modes, one and several iterations, outputs ending inside and at a 20-byte block.
TEST(AesLib, KeyDerivationMatchesOpenSslPbkdf2)
{
    for (int pwdLen : {0, 1, 13, 63, 64, 65, 128}) {
        // Password and salt start at different offsets of the pattern, so swapping the two would
        // change the result.
        const QByteArray pwd = pattern(pwdLen + 3).mid(3);
        for (int saltLen : {0, 8, 12, 16}) {
            const QByteArray salt = pattern(saltLen + 1).mid(1);
            for (int iterations : {1, 2, 1000}) {
                // 34, 50 and 66 are 2 * k + 2, the lengths the three key modes ask for.
                for (int outLen : {1, 20, 34, 50, 66}) {
                    // The two buffers start with different fill bytes, so output that was left
                    // unwritten cannot pass as equal.
                    QByteArray want(outLen, 0), got(outLen, 1);
                    ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(pwd.constData(), int(pwd.size()),
                                                     reinterpret_cast<const unsigned char *>(salt.constData()),
                                                     int(salt.size()), iterations, outLen,
                                                     reinterpret_cast<unsigned char *>(want.data())),
                              1);
                    ASSERT_TRUE(TCrypt::DeriveKey(pwd, reinterpret_cast<const unsigned char *>(salt.constData()),
                                                  int(salt.size()), iterations,
                                                  reinterpret_cast<unsigned char *>(got.data()), outLen));
                    EXPECT_EQ(got, want) << pwdLen << " " << saltLen << " " << iterations << " " << outLen;
                }
            }
        }
    }
    unsigned char out[20];
    // An empty salt is accepted in the loops above, so what is refused here is the iteration count
    // of 0.
    EXPECT_FALSE(TCrypt::DeriveKey("x", out, 0, 0, out, 20));
}

// Mode 3 has a 16-byte salt, hence left(16). One object is used twice on purpose: the salt belongs
// to the stream, not to the object.
TEST(AesLib, FreshSaltPerStream)
{
    TEncryption e("pw", 3, 4096);
    QByteArray a, b;
    encrypt(e, "same", a);
    encrypt(e, "same", b);
    EXPECT_NE(a.left(16), b.left(16));
    EXPECT_NE(a, b);
}

// Salt and verifier stand ahead of the data, which lets a mismatch end the run while the
// destination is still empty. A mode 1 reader takes 8 bytes as salt where mode 3 wrote 16, so it
// looks for the verifier in the wrong place.
TEST(AesLib, WrongPasswordOrModeFailsBeforeAnyOutput)
{
    TEncryption e("secret", 3, 4096);
    QByteArray c;
    ASSERT_EQ(encrypt(e, pattern(1000), c), TOpResult::Ok);
    QByteArray out;
    TEncryption wrongMode("secret", 1, 4096);
    EXPECT_EQ(decrypt(wrongMode, c, out), TOpResult::Error);
    EXPECT_TRUE(out.isEmpty());
    TEncryption wrongPwd("Secret", 3, 4096);
    EXPECT_EQ(decrypt(wrongPwd, c, out), TOpResult::Error);
    EXPECT_TRUE(out.isEmpty());
}

TEST(AesLib, ChangedOrShortenedDataFailsAtTheCode)
{
    TEncryption e("secret", 2, 4096);
    QByteArray c;
    ASSERT_EQ(encrypt(e, pattern(3000), c), TOpResult::Ok);
    // In mode 2 the data starts at 12 + 2 = 14. The positions are the first and last data bytes
    // and the last byte of the code.
    for (int pos : {14 + 0, 14 + 2999, int(c.size()) - 1}) {
        QByteArray bad = c;
        bad[pos] = char(bad[pos] ^ 0x01);
        QByteArray out;
        EXPECT_EQ(decrypt(e, bad, out), TOpResult::Error) << pos;
    }
    QByteArray out;
    EXPECT_EQ(decrypt(e, c.left(c.size() - 1), out), TOpResult::Error);
    QBuffer s(&c);
    s.open(QIODevice::ReadOnly);
    // The smallest mode 2 stream has 12 + 2 + 10 = 24 bytes; a stated size of 23 must fail
    // although the buffer holds more.
    EXPECT_EQ(e.DecryptStreamEx(&s, nullptr, 12 + 11, false), TOpResult::Error);
}

TEST(AesLib, CheckOnlyWithoutDestination)
{
    TEncryption e("secret", 1, 4096);
    QByteArray c;
    ASSERT_EQ(encrypt(e, pattern(100), c), TOpResult::Ok);
    QBuffer s(&c);
    s.open(QIODevice::ReadOnly);
    EXPECT_EQ(e.DecryptStreamEx(&s, nullptr, c.size(), false), TOpResult::Ok);
    // The check reads through to the end of the code, leaving the source just behind the stream.
    EXPECT_EQ(s.pos(), c.size());
}

TEST(AesLib, KeyModeAndPasswordLength)
{
    // Mode 0 lets the password length choose: up to 31 bytes give mode 1, 32 to 47 mode 2, 48 and
    // more mode 3.
    struct Case { int len; int mode; } cases[] = {{10, 1}, {31, 1}, {32, 2}, {40, 2}, {47, 2}, {48, 3}, {200, 3}};
    for (auto c : cases) {
        TEncryption e(QByteArray(c.len, 'x'), 0, 4096);
        EXPECT_EQ(e.KeyMode(), c.mode) << c.len;
        EXPECT_TRUE(e.FixedKey());
        e.SetKeyMode(0);
        EXPECT_FALSE(e.FixedKey());
        e.SetKeyMode(3);
        EXPECT_EQ(e.KeyMode(), 3);
    }
    // A 200-byte password is cut to 128 bytes: both sides agree, and the first 128 bytes alone decrypt.
    const QByteArray longPwd = pattern(200);
    TEncryption a(longPwd, 1, 4096), b(longPwd.left(128), 1, 4096);
    QByteArray c, out;
    ASSERT_EQ(encrypt(a, "data", c), TOpResult::Ok);
    EXPECT_EQ(decrypt(b, c, out), TOpResult::Ok);
    EXPECT_EQ(out, "data");
}

TEST(AesLib, CancelAndProgress)
{
    TEncryption e("pw", 1, 1000);
    QList<qint64> counts;
    e.SetOnProgress([&](TFileAction a, qint64 n, bool) { if (a == TFileAction::Encrypt) counts << n; });
    QByteArray in = pattern(3500), out;
    QBuffer s(&in), d(&out);
    s.open(QIODevice::ReadOnly);
    d.open(QIODevice::WriteOnly);
    // The callback is asked after each 1000-byte block and stops the run at its second call; the
    // progress values are running totals, not block sizes.
    int calls = 0;
    EXPECT_EQ(e.EncryptStreamEx(&s, &d, false, [&] { return ++calls == 2; }), TOpResult::UserBreak);
    EXPECT_EQ(counts, (QList<qint64>{1000, 2000}));
    EXPECT_EQ(out.size(), 10 + 2000); // header and two blocks, no trailer
}

TEST(AesLib, BytesHelpers)
{
    TEncryption e("pw", 2, 64);
    const QByteArray c = e.EncryptBytes("name.txt");
    QByteArray p;
    EXPECT_TRUE(e.DecryptBytes(c, p));
    EXPECT_EQ(p, "name.txt");
    TEncryption w("px", 2, 64);
    EXPECT_FALSE(w.DecryptBytes(c, p));
}

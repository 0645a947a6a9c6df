// WinZip AES (AE-1/AE-2) stream encryption: PBKDF2-HMAC-SHA1 key derivation, AES in counter
// mode with a little-endian counter starting at 1, HMAC-SHA1 over the ciphertext (10 bytes kept).
// Layout of one encrypted stream: salt, 2-byte password verifier, ciphertext, 10-byte code.
#pragma once

#include "foundation/FileProgress.h"

#include <QByteArray>
#include <QtGlobal>
#include <memory>

class QIODevice;

enum class TOpResult { Ok, Error, UserBreak };

struct TFCryptContext;

// Cipher state of one object: password, key mode and the running state of one stream.
class TCrypt
{
public:
    static constexpr int MaxPasswordLength = 128;
    static constexpr int TrailerSize = 10;
    static constexpr int VerifierSize = 2;

    TCrypt(const QByteArray &Password, int AMode, int ABufSize);
    virtual ~TCrypt();
    TCrypt(const TCrypt &) = delete;
    TCrypt &operator=(const TCrypt &) = delete;

    int KeyMode() const { return FMode; }
    // 1, 2 or 3 is taken as it is; any other value picks the mode by the password's length
    // (below 32 bytes 1, 32 to 47 bytes 2, 48 or more 3) and clears FixedKey.
    void SetKeyMode(int AMode);
    bool FixedKey() const { return FFixedKey; }
    // Pause gate waited on before each block of the stream operations (not owned; may be null).
    void SetEvent(TEvent *AEvent) { FEvent = AEvent; }
    int BufSize() const { return CBufSize; }

    static int SaltLength(int mode) { return 4 * mode + 4; }
    static int KeyLength(int mode) { return 8 * mode + 8; }
    int GetHeaderSize() const { return SaltLength(FMode) + VerifierSize; }
    static int GetTrailerSize() { return TrailerSize; }

    // PBKDF2 with HMAC-SHA1 (the bytes of PKCS5_PBKDF2_HMAC_SHA1), quick enough to run once per
    // archive entry: outLen bytes into out. False on negative lengths or no iteration.
    static bool DeriveKey(const QByteArray &password, const unsigned char *salt, int saltLen, int iterations,
                          unsigned char *out, int outLen);
    // Derives keys and verifier from a salt of the mode's length and starts a new stream.
    // False when the salt length does not fit the mode.
    bool StartStream(const QByteArray &salt);
    QByteArray Verifier() const;

    // Reads salt and verifier and starts the stream; false on a wrong password or mode, or a read failure.
    bool ReadHeader(QIODevice *sSource);
    // Encrypts in place and adds the ciphertext to the authentication code.
    void EncryptBlock(char *buffer, qint64 BLen);
    // Adds the ciphertext to the authentication code and decrypts it in place.
    void DecryptBlock(char *buffer, qint64 BLen);
    // The 10-byte authentication code of the stream so far (ends the stream).
    QByteArray FinishCode();
    bool WriteTrailer(QIODevice *sDest);
    bool ReadTrailer(QIODevice *sSource);

protected:
    void WaitGate();
    char *Buffer() { return CBuffer.get(); }

    int FMode = 1;
    bool FFixedKey = true;
    std::unique_ptr<TFCryptContext> FCryptCtx;
    QByteArray FPwd;
    int CBufSize;
    std::unique_ptr<char[]> CBuffer;
    TEvent *FEvent = nullptr;
};

class TEncryption : public TCrypt
{
public:
    TEncryption(const QByteArray &Password, int AMode, int ABufSize);
    ~TEncryption() override;

    // A new object with the same password, key mode and buffer size (or ABufSize when above 0;
    // the bytes do not depend on it), with no progress handler and no pause gate, for
    // encrypting streams on another thread at the same time.
    std::unique_ptr<TEncryption> Clone(int ABufSize = 0) const;

    void SetOnProgress(const TFileProgressEvent &e) { FOnProgress = e; }
    const TFileProgressEvent &OnProgress() const { return FOnProgress; }

    // Draws a fresh salt, starts the stream and writes salt and verifier.
    bool WriteHeader(QIODevice *sDest);

    // Encrypts the rest of sSource into sDest (header, data, trailer).
    TOpResult EncryptStreamEx(QIODevice *sSource, QIODevice *sDest, bool SpeedLimit,
                              const TStatusEvent &CancelEncryption = {});
    bool EncryptStream(QIODevice *sSource, QIODevice *sDest, bool SpeedLimit);
    // Decrypts SLength bytes (salt, verifier, data and code) of sSource into sDest; with no
    // destination only password and authentication code are checked.
    TOpResult DecryptStreamEx(QIODevice *sSource, QIODevice *sDest, qint64 SLength, bool SpeedLimit,
                              const TStatusEvent &CancelDecryption = {});
    bool DecryptStream(QIODevice *sSource, QIODevice *sDest, qint64 SLength, bool SpeedLimit);

    // Unpredictable bytes from the cryptographic generator.
    static QByteArray RandomBytes(int n);

    // One-shot helpers on memory blocks (used for short data such as entry names).
    QByteArray EncryptBytes(const QByteArray &plain);
    // False on a wrong password or a changed block.
    bool DecryptBytes(const QByteArray &cipher, QByteArray &plain);

private:
    void Report(TFileAction a, qint64 count, bool speedLimit);
    TFileProgressEvent FOnProgress;
};

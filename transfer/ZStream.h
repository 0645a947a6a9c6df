// Compression streams over zlib's deflate and inflate.
//
// TZCompressionStream compresses what is written to it into another stream (the destination);
// TZDecompressionStream reads compressed data from another stream and returns it decompressed.
// Workers pass window bits -15: raw deflate without header or trailer (gzip and zip data).
//
// Both are sequential, unbuffered QIODevices. Failures do not throw through Qt: read() or
// write() returns -1 and the stream keeps the error (Error(), ErrorMessage(), WinError()), so
// that a full disk (Windows code 112 from a file destination) can be told from other write
// failures. RaiseError() throws the matching exception for callers that want one.
#pragma once

#include "foundation/Exceptions.h"

#include <QIODevice>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

#include <zlib.h>

// A device over an operating-system file handle (the workers' file streams): it tells the Windows
// code of its last failure, and can be pointed at nothing from another thread (Detach) so that a
// call blocked in it returns and later calls neither read nor write the file.
class TOsHandleDevice
{
public:
    virtual ~TOsHandleDevice() = default;
    virtual quint32 LastWinError() const = 0;
    virtual void Detach() = 0;
};

enum class TZCompressionLevel { Stored = 0, Fastest = 1, Default = 2, Max = 3 };

struct TZThreadState;

// zlib level of a TZCompressionLevel: 0, 1, -1 (zlib's default), 9.
int ZLevel(TZCompressionLevel level);

// Base of the exceptions of the compression streams.
class EZLibError : public Exception
{
public:
    using Exception::Exception;
};

class EZCompressionError : public EZLibError
{
public:
    using EZLibError::EZLibError;
};

class EZDecompressionError : public EZLibError
{
public:
    using EZLibError::EZLibError;
};

// A write to a file failed; ErrorCode() is the Windows error code. The message of the file
// streams is SysErrorText(code); the compression streams use the system's text and the code.
class EWriteFileStreamError : public Exception
{
public:
    explicit EWriteFileStreamError(quint32 ECode);
    EWriteFileStreamError(quint32 ECode, const QString &message) : Exception(message), FCode(ECode) {}
    quint32 ErrorCode() const { return FCode; }

private:
    quint32 FCode;
};

// Message of an unsupported operation.
QString InvalidZStreamOperation(); // "Invalid ZStream operation!"

// The deflate and inflate states of a thread with their buffers, kept from one stream to the
// next and reset for each (deflateReset and inflateReset give the same results as new states).
// Making and clearing a deflate state of 256 KiB for every small file costs more than
// compressing the file, and the memory given back and taken again costs page faults on top.
// One stream of each kind holds the state at a time; a second one at the same time makes its own.
struct TZThreadState
{
    z_stream Deflate{};
    int DeflateLevel = 0;
    int DeflateBits = 0; // 0: no deflate state
    bool DeflateBusy = false;
    z_stream Inflate{};
    int InflateBits = 0; // 0: no inflate state
    bool InflateBusy = false;
    std::unique_ptr<char[]> DeflateBuffer;
    std::unique_ptr<char[]> InflateBuffer;

    TZThreadState() = default;
    TZThreadState(const TZThreadState &) = delete;
    TZThreadState &operator=(const TZThreadState &) = delete;
    ~TZThreadState();
    // The state of the calling thread.
    static TZThreadState &Current();
};

class TCustomZStream : public QIODevice
{
public:
    static constexpr int BufferSize = 65536;

    enum class TZError {
        NoError,
        ZLib,       // zlib failed (damaged data, bad state): EZCompressionError / EZDecompressionError
        Write,      // the destination refused data; WinError() holds the Windows code, 0 when the
                      // destination is no file
        Read,       // the source could not be read
        InvalidOp,  // an operation the stream does not support
    };

    ~TCustomZStream() override;

    bool isSequential() const override { return true; }

    // Raised after each buffer that passed to or from the underlying stream.
    void SetOnProgress(std::function<void()> handler) { FOnProgress = std::move(handler); }

    TZError Error() const { return FError; }
    QString ErrorMessage() const { return FErrorMessage; }
    quint32 WinError() const { return FWinError; }
    // Throws the exception of the recorded error (EWriteFileStreamError for a file write failure,
    // EZCompressionError / EZDecompressionError otherwise); does nothing without an error.
    void RaiseError() const;

protected:
    // threadState: the thread's state, held by this stream (its deflate or inflate part), or null.
    TCustomZStream(QIODevice *stream, TZThreadState *threadState, bool deflating);
    void SetError(TZError error, const QString &message, quint32 winError = 0);
    // Puts the underlying stream back where this stream left it (another user may have moved it).
    void RestorePosition();
    void NoteProgress();

    QIODevice *FStream;
    qint64 FStreamStartPos = 0;
    qint64 FStreamPos = 0;
    std::function<void()> FOnProgress;
    // The zlib state and the buffer: the stream's own, or those of its thread (TZThreadState)
    // while it holds them.
    z_stream FOwnZStream{};
    std::unique_ptr<char[]> FOwnBuffer;
    TZThreadState *FThreadState = nullptr;
    z_stream &FZStream;
    char *FBuffer;
    TZError FError = TZError::NoError;
    QString FErrorMessage;
    quint32 FWinError = 0;
};

class TZCompressionStream : public TCustomZStream
{
public:
    // Deflate with method 8, memory level 8, default strategy. Throws EZCompressionError when
    // zlib cannot be initialised.
    // ThreadState: compress with the deflate state of the calling thread (see TZThreadState).
    TZCompressionStream(QIODevice *Dest, int WindowBits, TZCompressionLevel Level, bool ThreadState = false);
    explicit TZCompressionStream(QIODevice *Dest) : TZCompressionStream(Dest, 15, TZCompressionLevel::Default) {}
    TZCompressionStream(TZCompressionLevel Level, QIODevice *Dest) : TZCompressionStream(Dest, 15, Level) {}
    // Finishes the stream when Finish() was not called (errors are then lost).
    ~TZCompressionStream() override;

    // Writes the rest of the compressed data (for an empty input the 2-byte end block of raw
    // deflate) and releases zlib's state. False on a failure (see Error()). Later writes fail.
    bool Finish();

    // Uncompressed bytes taken so far (the position of the stream).
    qint64 TotalIn() const { return qint64(FZStream.total_in); }
    // Compressed bytes produced so far.
    qint64 TotalOut() const { return qint64(FZStream.total_out); }

protected:
    qint64 readData(char *data, qint64 maxlen) override;
    qint64 writeData(const char *data, qint64 len) override;

private:
    bool FlushBuffer(qint64 count);
    // Ends the deflate state, or leaves the thread's state for the next stream.
    void ReleaseState(bool ok);
    bool FFinished = false;
};

class TZDecompressionStream : public TCustomZStream
{
public:
    // Inflate with the given window bits; at most ALength compressed bytes are read from Source
    // (ALength <= 0: the rest of Source). Throws EZDecompressionError when zlib cannot be
    // initialised. ThreadState: inflate with the state of the calling thread (see TZThreadState).
    TZDecompressionStream(QIODevice *Source, int WindowBits, qint64 ALength, bool ThreadState = false);
    explicit TZDecompressionStream(QIODevice *Source) : TZDecompressionStream(Source, 15, 0) {}
    ~TZDecompressionStream() override;

    // Seek as a classic stream: origin 0 from the beginning, 1 from the current position,
    // 2 from the end. (0, 0) restarts at the beginning of the compressed data; a forward target
    // is reached by reading and discarding; (0, 2) reads to the end. Returns the bytes produced
    // so far, or -1 for any other seek (error TZError::InvalidOp) or a failure while reading.
    qint64 Seek(qint64 Offset, int Origin);
    // Decompressed bytes produced so far.
    qint64 TotalOut() const { return qint64(FZStream.total_out); }
    // True once the end of the compressed data was reached.
    bool AtStreamEnd() const { return FStreamEnd; }
    // Compressed bytes still allowed to be read from the source.
    qint64 SLength() const { return FSLength; }

protected:
    qint64 readData(char *data, qint64 maxlen) override;
    qint64 writeData(const char *data, qint64 len) override;

private:
    void GiveBackUnused();
    // Ends the inflate state, or leaves the thread's state for the next stream.
    void ReleaseState();
    bool FReleased = false;
    int FWindowBits;
    qint64 FInitialLength;
    qint64 FSLength;
    bool FStreamEnd = false;
};

/*
 * Compresses and decompresses with zlib between a caller's buffer and another QIODevice. Each
 * stream works on its own z_stream and buffer or leases those of the calling thread, which saves
 * setting zlib up again for every stream. Compressed bytes gather in FBuffer and go out when it is
 * full; Finish writes the tail and must succeed before the output is complete. Decompression fills
 * FBuffer from the source, at most up to a given length, and gives back what lies behind the end
 * of the stream. The first failure is kept in FError, and RaiseError turns it into an exception.
 */
#include "transfer/ZStream.h"

#include "foundation/GetText.h"
#include "transfer/FileErrors.h"
#include "transfer/SystemText.h"

#include <cstring>
#include <limits>

namespace {

QString zlibMessage(const z_stream &zs, int result)
{
    // zlib sets msg only for some failures; zError gives the general text for the code.
    if (zs.msg)
        return QString::fromLatin1(zs.msg);
    return QString::fromLatin1(zError(result));
}

} // namespace

int ZLevel(TZCompressionLevel level)
{
    switch (level) {
    case TZCompressionLevel::Stored: return 0;
    case TZCompressionLevel::Fastest: return 1;
    case TZCompressionLevel::Max: return 9;
    case TZCompressionLevel::Default:
    default: return Z_DEFAULT_COMPRESSION;
    }
}

QString InvalidZStreamOperation()
{
    return gtx("Invalid ZStream operation!");
}

EWriteFileStreamError::EWriteFileStreamError(quint32 ECode)
    : EWriteFileStreamError(ECode, SysErrorText(ECode))
{
}

// ---------------------------------------------------------------------------------------------

TZThreadState::~TZThreadState()
{
    // Bits of 0 are taken as no zlib state to end; the stream constructors store WindowBits here
    // once the setup has succeeded.
    if (DeflateBits != 0)
        deflateEnd(&Deflate);
    if (InflateBits != 0)
        inflateEnd(&Inflate);
}

TZThreadState &TZThreadState::Current()
{
    // One state per thread, made on first use and destroyed when the thread ends, so the busy
    // flags need no lock. A leased stream must therefore stay on its thread.
    thread_local TZThreadState state;
    return state;
}

namespace {

// The calling thread's state for one more stream of the kind, or null when wanted is false or
// another stream holds it.
TZThreadState *leaseState(bool wanted, bool deflating)
{
    if (!wanted)
        return nullptr;
    TZThreadState &s = TZThreadState::Current();
    // The two kinds have separate flags, so a thread can lease one compressing and one
    // decompressing stream at a time. A second stream of the same kind gets null and works on its
    // own state.
    bool &busy = deflating ? s.DeflateBusy : s.InflateBusy;
    if (busy)
        return nullptr;
    busy = true;
    std::unique_ptr<char[]> &buffer = deflating ? s.DeflateBuffer : s.InflateBuffer;
    if (!buffer)
        buffer.reset(new char[TCustomZStream::BufferSize]);
    return &s;
}

} // namespace

// Without a thread state the stream uses its own z_stream and buffer, otherwise both come from the
// thread. The deflating argument must match the one given to leaseState, or the stream would use
// the half it has not leased.
TCustomZStream::TCustomZStream(QIODevice *stream, TZThreadState *threadState, bool deflating)
    : FStream(stream)
    , FOwnBuffer(threadState ? nullptr : new char[BufferSize])
    , FThreadState(threadState)
    , FZStream(!threadState ? FOwnZStream : deflating ? threadState->Deflate : threadState->Inflate)
    , FBuffer(!threadState ? FOwnBuffer.get()
                           : deflating ? threadState->DeflateBuffer.get() : threadState->InflateBuffer.get())
{
    // The data may start anywhere in the device; Seek returns to this position, not to 0.
    if (FStream && !FStream->isSequential())
        FStreamStartPos = FStreamPos = FStream->pos();
}

TCustomZStream::~TCustomZStream() = default;

void TCustomZStream::SetError(TZError error, const QString &message, quint32 winError)
{
    if (FError != TZError::NoError)
        return; // the first failure is the one that counts
    FError = error;
    FErrorMessage = message;
    FWinError = winError;
    setErrorString(message);
}

void TCustomZStream::RaiseError() const
{
    switch (FError) {
    case TZError::NoError:
        return;
    case TZError::Write:
        // Keeping the code in the exception type lets a caller tell a full disk (112) from a
        // compression failure. Code 0 means that the destination supplied none.
        if (FWinError != 0)
            throw EWriteFileStreamError(FWinError, FErrorMessage);
        throw EZCompressionError(FErrorMessage);
    case TZError::Read:
    case TZError::ZLib:
    case TZError::InvalidOp:
        if (openMode() & QIODevice::WriteOnly)
            throw EZCompressionError(FErrorMessage);
        throw EZDecompressionError(FErrorMessage);
    }
}

void TCustomZStream::RestorePosition()
{
    // Others may move the shared device between two calls, so each transfer first returns to where
    // this stream left off. Sequential devices have no position to restore.
    if (FStream && !FStream->isSequential() && FStream->pos() != FStreamPos)
        FStream->seek(FStreamPos);
}

void TCustomZStream::NoteProgress()
{
    // The position is noted before the callback runs, so a callback that moves the device does not
    // disturb the next transfer.
    if (FStream && !FStream->isSequential())
        FStreamPos = FStream->pos();
    if (FOnProgress)
        FOnProgress();
}

// ---------------------------------------------------------------------------------------------

TZCompressionStream::TZCompressionStream(QIODevice *Dest, int WindowBits, TZCompressionLevel Level, bool ThreadState)
    : TCustomZStream(Dest, leaseState(ThreadState, true), true)
{
    const int level = ZLevel(Level);
    int r = Z_OK;
    // deflateReset keeps window size and level, so the thread's state is reused only when both are
    // the same; otherwise it is set up anew.
    if (FThreadState && FThreadState->DeflateBits == WindowBits && FThreadState->DeflateLevel == level) {
        r = deflateReset(&FZStream);
    } else {
        if (FThreadState && FThreadState->DeflateBits != 0) {
            // The old state must be ended before the z_stream is cleared below, which would lose
            // the pointer to its memory.
            deflateEnd(&FZStream);
            FThreadState->DeflateBits = 0;
        }
        FZStream = z_stream{};
        r = deflateInit2(&FZStream, level, Z_DEFLATED, WindowBits, 8, Z_DEFAULT_STRATEGY);
        if (r == Z_OK && FThreadState) {
            FThreadState->DeflateBits = WindowBits;
            FThreadState->DeflateLevel = level;
        }
    }
    if (r != Z_OK) {
        const QString message = zlibMessage(FZStream, r);
        // The destructor does not run when a constructor throws, so the lease must be returned
        // here or the thread's state would stay busy. The message is taken first because this call
        // may end the z_stream.
        ReleaseState(false);
        FFinished = true;
        throw EZCompressionError(message);
    }
    FZStream.next_out = reinterpret_cast<Bytef *>(FBuffer);
    FZStream.avail_out = BufferSize;
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

TZCompressionStream::~TZCompressionStream()
{
    // A failure here reaches nobody once the object is gone; a caller that needs the result calls
    // Finish() itself.
    if (!FFinished)
        Finish();
}

bool TZCompressionStream::FlushBuffer(qint64 count)
{
    if (count > 0) {
        RestorePosition();
        const qint64 written = FStream->write(FBuffer, count);
        // A short write counts as a failure too. The code is read from the destination at once,
        // and code 112 shows up in the message as 0x00000070.
        if (written != count) {
            auto *os = dynamic_cast<TOsHandleDevice *>(FStream);
            const quint32 code = os ? os->LastWinError() : 0;
            QString message;
            if (code != 0)
                message = SafeFormatError(QStringLiteral("%s (0x%.8x)"),
                                          {TVarRec(SystemMessageText(code)), TVarRec(code)});
            else
                message = FStream->errorString().isEmpty() ? gtx("Stream write error") : FStream->errorString();
            SetError(TZError::Write, message, code);
            return false;
        }
        NoteProgress();
    }
    // The whole buffer is free again, so FBuffer may be refilled only after the write above has
    // succeeded.
    FZStream.next_out = reinterpret_cast<Bytef *>(FBuffer);
    FZStream.avail_out = BufferSize;
    return true;
}

qint64 TZCompressionStream::writeData(const char *data, qint64 len)
{
    // SetError keeps an earlier failure, so InvalidOp is recorded only when a stream without an
    // error is written to after Finish.
    if (FFinished || FError != TZError::NoError) {
        SetError(TZError::InvalidOp, InvalidZStreamOperation());
        return -1;
    }
    qint64 left = len;
    while (left > 0) {
        // zlib counts input in uInt, which is narrower than qint64. With a 32-bit uInt, 5 GiB go
        // in as two chunks of 2147483647 bytes and one of 1073741826.
        const uInt chunk = uInt(qMin<qint64>(left, std::numeric_limits<uInt>::max() / 2));
        FZStream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        FZStream.avail_in = chunk;
        while (FZStream.avail_in > 0) {
            const int r = deflate(&FZStream, Z_NO_FLUSH);
            if (r < 0 && r != Z_BUF_ERROR) {
                SetError(TZError::ZLib, zlibMessage(FZStream, r));
                return -1;
            }
            // Only a full buffer is written here. The rest stays in FBuffer or inside zlib until
            // Finish, so a successful write() does not mean that the bytes have reached the
            // destination.
            if (FZStream.avail_out == 0 && !FlushBuffer(BufferSize))
                return -1;
        }
        data += chunk;
        left -= chunk;
    }
    return len;
}

qint64 TZCompressionStream::readData(char *, qint64)
{
    SetError(TZError::InvalidOp, InvalidZStreamOperation());
    return -1;
}

bool TZCompressionStream::Finish()
{
    if (FFinished)
        return FError == TZError::NoError;
    FFinished = true;
    bool ok = FError == TZError::NoError;
    // After an earlier failure nothing more is written; the state is only released as failed.
    if (ok) {
        FZStream.next_in = nullptr;
        FZStream.avail_in = 0;
        for (;;) {
            // Z_FINISH has to be repeated until Z_STREAM_END, with the buffer emptied in between.
            // A tail of two and a half buffers takes two full flushes and a last one of half a
            // buffer.
            const int r = deflate(&FZStream, Z_FINISH);
            if (r < 0 && r != Z_BUF_ERROR) {
                SetError(TZError::ZLib, zlibMessage(FZStream, r));
                ok = false;
                break;
            }
            const qint64 pending = BufferSize - qint64(FZStream.avail_out);
            if (r == Z_STREAM_END) {
                ok = FlushBuffer(pending);
                break;
            }
            if (pending == 0 && r == Z_BUF_ERROR)
                break; // nothing left to flush
            if (!FlushBuffer(pending)) {
                ok = false;
                break;
            }
        }
    }
    ReleaseState(ok);
    // The open mode is set directly because QIODevice::close() would also clear errorString().
    setOpenMode(QIODevice::NotOpen);
    return ok;
}

void TZCompressionStream::ReleaseState(bool ok)
{
    // Must run only once, which FFinished ensures: after a lease is returned FThreadState is null,
    // and a second call would end the thread's z_stream here, perhaps under another stream.
    if (!FThreadState) {
        deflateEnd(&FZStream);
        return;
    }
    // A state that failed is not kept.
    if (!ok && FThreadState->DeflateBits != 0) {
        deflateEnd(&FZStream);
        FThreadState->DeflateBits = 0;
    }
    FThreadState->DeflateBusy = false;
    FThreadState = nullptr;
}

// ---------------------------------------------------------------------------------------------

TZDecompressionStream::TZDecompressionStream(QIODevice *Source, int WindowBits, qint64 ALength, bool ThreadState)
    : TCustomZStream(Source, leaseState(ThreadState, false), false)
    , FWindowBits(WindowBits)
    , FInitialLength(ALength > 0 ? ALength : std::numeric_limits<qint64>::max())
    , FSLength(FInitialLength)
{
    int r = Z_OK;
    if (FThreadState && FThreadState->InflateBits != 0) {
        // inflateReset2 can change the window size, so unlike deflate an existing state is reused
        // whatever its bits were.
        r = inflateReset2(&FZStream, WindowBits);
        if (r == Z_OK)
            FThreadState->InflateBits = WindowBits;
    } else {
        FZStream = z_stream{};
        r = inflateInit2(&FZStream, WindowBits);
        if (r == Z_OK && FThreadState)
            FThreadState->InflateBits = WindowBits;
    }
    if (r != Z_OK) {
        const QString message = zlibMessage(FZStream, r);
        ReleaseState();
        throw EZDecompressionError(message);
    }
    FZStream.next_in = reinterpret_cast<Bytef *>(FBuffer);
    // No input yet, so the first readData fetches some.
    FZStream.avail_in = 0;
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TZDecompressionStream::~TZDecompressionStream()
{
    ReleaseState();
}

void TZDecompressionStream::ReleaseState()
{
    if (!FThreadState) {
        // FReleased keeps a stream that has returned its lease from ending the thread's z_stream,
        // which still serves later streams.
        if (!FReleased)
            inflateEnd(&FZStream);
        FReleased = true;
        return;
    }
    FThreadState->InflateBusy = false;
    FThreadState = nullptr;
    FReleased = true;
}

qint64 TZDecompressionStream::writeData(const char *, qint64)
{
    SetError(TZError::InvalidOp, InvalidZStreamOperation());
    return -1;
}

void TZDecompressionStream::GiveBackUnused()
{
    // Reading in blocks usually takes in bytes behind the end of the compressed data. If 1000
    // bytes were read and the stream ended after 900, FSLength grows by 100 and the device goes
    // back by 100, so that whoever reads it next starts right behind the stream.
    const qint64 unused = FZStream.avail_in;
    if (unused <= 0)
        return;
    FZStream.avail_in = 0;
    FSLength += unused;
    if (FStream && !FStream->isSequential()) {
        FStreamPos -= unused;
        FStream->seek(FStreamPos);
    }
}

qint64 TZDecompressionStream::readData(char *data, qint64 maxlen)
{
    // An error stays until Seek(0, 0) clears it.
    if (FError != TZError::NoError)
        return -1;
    if (maxlen <= 0 || FStreamEnd)
        return 0;
    RestorePosition();
    qint64 produced = 0;
    while (produced < maxlen && !FStreamEnd) {
        // Without new input inflate still runs: once the input is used up, zlib can hold output
        // that did not fit into the caller's buffer, up to the end of the stream.
        bool inputLeft = true;
        if (FZStream.avail_in == 0) {
            // Never asks for more than is left of the length; once that is used up, n is 0 and the
            // device is not touched.
            const qint64 n = qMin<qint64>(BufferSize, FSLength);
            qint64 got = 0;
            if (n > 0) {
                got = FStream->read(FBuffer, n);
                if (got < 0) {
                    SetError(TZError::Read, FStream->errorString());
                    return -1;
                }
            }
            if (got > 0) {
                FSLength -= got;
                FZStream.next_in = reinterpret_cast<Bytef *>(FBuffer);
                FZStream.avail_in = uInt(got);
                NoteProgress();
            } else {
                inputLeft = false;
            }
        }
        const uInt room = uInt(qMin<qint64>(maxlen - produced, std::numeric_limits<uInt>::max() / 2));
        FZStream.next_out = reinterpret_cast<Bytef *>(data + produced);
        FZStream.avail_out = room;
        const int r = inflate(&FZStream, Z_NO_FLUSH);
        const uInt made = room - FZStream.avail_out;
        produced += made;
        if (r == Z_STREAM_END) {
            FStreamEnd = true;
            GiveBackUnused();
        } else if (r == Z_NEED_DICT || (r < 0 && r != Z_BUF_ERROR)) {
            // Z_NEED_DICT is positive and needs its own test; it is reported as bad data because
            // no dictionary is ever supplied. Z_BUF_ERROR only means that this call could make no
            // progress.
            SetError(TZError::ZLib, zlibMessage(FZStream, r == Z_NEED_DICT ? Z_DATA_ERROR : r));
            return -1;
        } else if (!inputLeft && made == 0) {
            break; // nothing held back and no more input: the data ends early
        }
    }
    // Data that ends early gives a short count and then 0 with no error set, so only the amount of
    // output tells a caller that something is missing.
    return produced;
}

// Moves by decoding and throwing away, so it goes forward only, or back to the very start. With
// 1000 bytes already out, Seek(5000, 0) drops 4000 more, while Seek(500, 0) fails as an invalid
// operation.
qint64 TZDecompressionStream::Seek(qint64 Offset, int Origin)
{
    char discard[8192];
    auto skip = [&](qint64 count) -> bool {
        while (count > 0) {
            const qint64 got = read(discard, qMin<qint64>(count, sizeof discard));
            if (got < 0)
                return false;
            // The data may end before the target; the result is then the smaller TotalOut(), which
            // the caller has to compare.
            if (got == 0)
                break;
            count -= got;
        }
        return true;
    };
    if (Offset == 0 && Origin == 0) {
        inflateReset(&FZStream);
        FZStream.next_in = reinterpret_cast<Bytef *>(FBuffer);
        // Drops input read before the rewind, so the next read fetches from the start position
        // again.
        FZStream.avail_in = 0;
        FSLength = FInitialLength;
        FStreamEnd = false;
        FError = TZError::NoError;
        FStreamPos = FStreamStartPos;
        if (FStream && !FStream->isSequential())
            FStream->seek(FStreamStartPos);
        return 0;
    }
    if (Origin == 0 && Offset >= TotalOut()) {
        if (!skip(Offset - TotalOut()))
            return -1;
        return TotalOut();
    }
    if (Origin == 1 && Offset >= 0) {
        if (!skip(Offset))
            return -1;
        return TotalOut();
    }
    if (Origin == 2 && Offset == 0) {
        // The total is known only after decoding the rest.
        while (!FStreamEnd) {
            const qint64 got = read(discard, sizeof discard);
            if (got < 0)
                return -1;
            if (got == 0)
                break;
        }
        return TotalOut();
    }
    SetError(TZError::InvalidOp, InvalidZStreamOperation());
    return -1;
}

// TBlockDeflate: raw deflate of one long input on several cores.
//
// The input is cut into blocks of BlockSize bytes that threads compress side by side; the pieces
// are joined in order into one raw deflate stream that every inflater reads as usual. Each block
// after the first is primed with the last 32 KiB of the block before it (the whole window deflate
// itself would have had there), so the output stays within a fraction of a percent of one deflate
// over the whole input. Every block but the last ends on a byte boundary after a deflate block
// that is not the final one: when the bits left over allow it, empty fixed-code blocks fill up to
// the boundary, else an empty stored block (a sync flush) does; the last block ends the stream.
// The CRC-32 of the input is combined from the CRCs of the blocks.
//
// The output depends on the input and the level only: not on the number of threads, nor on how
// the reader cuts the input. Two runs over the same data give the same bytes.
#pragma once

#include <QString>
#include <QThread>
#include <functional>
#include <memory>

class TBlockDeflate
{
public:
    // Input bytes per block.
    static constexpr qint64 BlockSize = qint64(1) << 20;
    // Owners compress inputs of this size and more in blocks; smaller ones in one piece.
    static constexpr qint64 DefaultFrom = (qint64(8) << 20) + 1;
    static constexpr int MaxThreads = 16;

    // Threads for a worker of this priority: the cores this process may use, half of them for
    // a lowered priority, one for the idle priority; at most MaxThreads.
    static int ThreadsFor(QThread::Priority priority);
    // The same rule for a given number of usable cores.
    static int ThreadsFor(QThread::Priority priority, int cores);
    // The name the helper threads carry (seen by ps, top and perf).
    static constexpr const char *HelperName = "OrvDeflate";

    // Fills buf with up to max bytes; fewer only at the end of the input. -1: the read failed.
    using TReader = std::function<qint64(char *buf, qint64 max)>;
    // Takes the next piece of output (the buffer may be changed in place, e.g. encrypted);
    // false stops the run.
    using TWriter = std::function<bool(char *data, qint64 count)>;
    // Called after each block read with the input bytes read so far (progress, pause); false
    // stops the run (cancel).
    using TStep = std::function<bool(qint64 count)>;

    enum class TResult { Ok, ReadFailed, WriteFailed, Stopped, ZlibFailed };

    // level: a zlib level (-1 = zlib's default). threads 1 compresses in the calling thread.
    // Helper threads run at the given priority (InheritPriority: that of the calling thread).
    TBlockDeflate(int level, int threads, QThread::Priority priority = QThread::InheritPriority);
    ~TBlockDeflate();
    TBlockDeflate(const TBlockDeflate &) = delete;
    TBlockDeflate &operator=(const TBlockDeflate &) = delete;

    // Reads the whole input, compresses it and writes the stream, in the calling thread (read,
    // write and step are called there only). May run once.
    TResult Run(const TReader &read, const TWriter &write, const TStep &step);

    // After Run: CRC-32 of the input read, input bytes read, output bytes written, and zlib's
    // message for TResult::ZlibFailed.
    quint32 Crc() const;
    qint64 TotalIn() const;
    qint64 TotalOut() const;
    QString ZlibMessage() const;

    struct TState;

private:
    std::unique_ptr<TState> d;
};

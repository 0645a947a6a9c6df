/*
 * Checks the deflate and inflate streams by sending data through in-memory buffers and comparing
 * what comes back. sample() makes repeatable input, deflateRaw() packs it with a new zlib state,
 * and its output feeds the decompression tests and is the reference for the streams that borrow
 * the thread's kept state. A device that refuses every write stands for a broken target. Failures
 * are read in two ways, from the stream's stored error and from the exception RaiseError() makes
 * of it. A compressed stream is complete only after Finish().
 */
#include "transfer/ZStream.h"
#include "foundation/Ordinals.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Each piece has 4
// to 9 characters and can run past the wanted size, hence the truncate; size 0 gives an empty
// array.
QByteArray sample(int size)
{
    QByteArray d;
    d.reserve(size);
    QRandomGenerator g(7);
    while (d.size() < size) // compressible but not trivial
        d += QByteArray::number(g.bounded(1000)) + (g.bounded(3) ? " line\n" : " x\n");
    d.truncate(size);
    return d;
}

// Negative window bits make zlib write bare deflate data without header or checksum; 15 stands for
// a 32 KiB window. Finish() must come before out.data(), as it writes out what zlib still holds.
// The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
QByteArray deflateRaw(const QByteArray &data, TZCompressionLevel level = TZCompressionLevel::Default)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TZCompressionStream z(&out, -15, level);
    EXPECT_EQ(z.write(data), data.size());
    EXPECT_TRUE(z.Finish());
    return out.data();
}

// A file-like device that fails every write with a Windows code.
class FailingDevice : public QIODevice, public TOsHandleDevice
{
public:
    // Unbuffered, so that QIODevice passes every write straight to writeData() and the failure
    // shows at once.
    explicit FailingDevice(quint32 code) : m_code(code) { open(WriteOnly | Unbuffered); }
    quint32 LastWinError() const override { return m_code; }
    void Detach() override {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    quint32 m_code;
};

TEST(ZStream, RawDeflateRoundTripsAtEveryLevel)
{
    // Covers no data, one byte, both sides of 65535, the most a single stored block can hold, and
    // a size that needs several buffers.
    for (int size : {0, 1, 65535, 65536, 300000}) {
        const QByteArray data = sample(size);
        for (TZCompressionLevel level : {TZCompressionLevel::Stored, TZCompressionLevel::Fastest, TZCompressionLevel::Default, TZCompressionLevel::Max}) {
            const QByteArray packed = deflateRaw(data, level);
            QBuffer in;
            in.setData(packed);
            in.open(QIODevice::ReadOnly);
            TZDecompressionStream z(&in, -15, 0);
            // Ten bytes more than the data, so the read has to run into the end of the stream and
            // return the true size instead of just filling the buffer.
            QByteArray back(size + 10, '\0');
            const qint64 got = z.read(back.data(), back.size());
            ASSERT_EQ(got, size) << size << " level " << Ord(level);
            back.truncate(got);
            EXPECT_EQ(back, data);
            EXPECT_TRUE(z.AtStreamEnd());
        }
    }
}

TEST(ZStream, EmptyInputWritesTheTwoByteEndBlock)
{
    // The low three bits of 0x03 say last block with fixed codes, and the seven zero bits after
    // them are the end mark: 10 bits, so two bytes.
    EXPECT_EQ(deflateRaw(QByteArray()), QByteArray("\x03\x00", 2));
}

TEST(ZStream, LimitedInputStopsAtTheTrailerAndGivesBackWhatItDidNotUse)
{
    const QByteArray data = sample(200000);
    const QByteArray packed = deflateRaw(data);
    const QByteArray trailer("TRAILER!");
    QBuffer in;
    in.setData(QByteArray("HDR") + packed + trailer);
    in.open(QIODevice::ReadOnly);
    // The stream has to start at the source's current position, here behind the 3 bytes of "HDR",
    // and not at 0.
    in.seek(3);
    {
        // The inner scope destroys the stream before the position is checked. It may have read
        // ahead into the trailer, and by then the source must stand right behind the packed data
        // again.
        TZDecompressionStream z(&in, -15, packed.size());
        QByteArray back(data.size(), '\0');
        ASSERT_EQ(z.read(back.data(), back.size()), data.size());
        EXPECT_EQ(back, data);
        // Reading on at the end gives 0, the normal end, not -1.
        EXPECT_EQ(z.read(back.data(), 10), 0);
    }
    EXPECT_EQ(in.pos(), 3 + packed.size());
    EXPECT_EQ(in.read(8), trailer);

    // a limit shorter than the data: fewer bytes, no error
    in.seek(3);
    TZDecompressionStream shortZ(&in, -15, packed.size() / 2);
    QByteArray part(data.size(), '\0');
    const qint64 got = shortZ.read(part.data(), part.size());
    EXPECT_GT(got, 0);
    EXPECT_LT(got, data.size());
    EXPECT_EQ(shortZ.Error(), TCustomZStream::TZError::NoError);
    EXPECT_EQ(part.left(got), data.left(got));
}

// Readers take the data in blocks of their buffer size and stop at the first short block. Once
// the compressed input is used up, zlib may still hold the output of the last block: every
// size around a block boundary must come back whole, with the source left at the trailer.
TEST(ZStream, BlockReadsAroundEveryBufferBoundaryReturnAllData)
{
    const QByteArray trailer("TRAILER!");
    for (int block : {65536, 1 << 20, 4 << 20}) {
        // With -1 the first read is already short; with 0 a full block is followed by a read of 0
        // bytes; with 1 and 4 a small rest follows.
        for (int delta : {-1, 0, 1, 4}) {
            const int size = block + delta;
            for (bool zeros : {true, false}) {
                SCOPED_TRACE(testing::Message() << "block " << block << " size " << size << (zeros ? " zeros" : " text"));
                // Zeros shrink about a thousandfold, so 4 MiB become some 4 KB and the input is
                // used up long before the output is complete. The text keeps input and output
                // closer together.
                const QByteArray data = zeros ? QByteArray(size, '\0') : sample(size);
                const QByteArray packed = deflateRaw(data);
                QBuffer in;
                in.setData(packed + trailer);
                in.open(QIODevice::ReadOnly);
                TZDecompressionStream z(&in, -15, packed.size());
                QByteArray back;
                QByteArray buf(block, '\0');
                for (;;) {
                    const qint64 got = z.read(buf.data(), block);
                    ASSERT_GE(got, 0) << z.ErrorMessage().toStdString();
                    back.append(buf.constData(), got);
                    if (got < block)
                        break;
                }
                EXPECT_EQ(back.size(), data.size());
                // Compared inside EXPECT_TRUE so that a failure does not print megabytes of data.
                EXPECT_TRUE(back == data);
                EXPECT_TRUE(z.AtStreamEnd());
                EXPECT_EQ(in.pos(), packed.size());
            }
        }
    }
}

TEST(ZStream, SeekRestartsSkipsAndReadsToTheEnd)
{
    const QByteArray data = sample(50000);
    QBuffer in;
    in.setData(deflateRaw(data));
    in.open(QIODevice::ReadOnly);
    TZDecompressionStream z(&in, -15, 0);
    // The second argument is the origin: 0 for the start, 1 for the current position, 2 for the
    // end.
    EXPECT_EQ(z.Seek(20000, 0), 20000);
    EXPECT_EQ(z.read(5), data.mid(20000, 5));
    // Going back from 20005 means unpacking again from the beginning, as inflate cannot run
    // backwards.
    EXPECT_EQ(z.Seek(0, 0), 0);
    EXPECT_EQ(z.read(5), data.left(5));
    EXPECT_EQ(z.Seek(0, 2), data.size());
    // A step back from the current position is refused, although going to the absolute position 0
    // worked above.
    EXPECT_EQ(z.Seek(-1, 1), -1);
    EXPECT_EQ(z.Error(), TCustomZStream::TZError::InvalidOp);
    EXPECT_THROW(z.RaiseError(), EZDecompressionError);
}

TEST(ZStream, CorruptDataIsAnErrorWithZlibsText)
{
    QByteArray packed = deflateRaw(sample(100000));
    packed[0] = char(0xFF); // reserved block type
    QBuffer in;
    in.setData(packed);
    in.open(QIODevice::ReadOnly);
    TZDecompressionStream z(&in, -15, 0);
    QByteArray back(100000, '\0');
    // Corrupt data gives -1 and not the count of bytes unpacked so far.
    EXPECT_EQ(z.read(back.data(), back.size()), -1);
    EXPECT_EQ(z.Error(), TCustomZStream::TZError::ZLib);
    EXPECT_FALSE(z.ErrorMessage().isEmpty());
    try {
        z.RaiseError();
        FAIL() << "no exception";
    } catch (const EZDecompressionError &e) {
        EXPECT_EQ(e.Message(), z.ErrorMessage());
    }
}

TEST(ZStream, AFileWriteFailureKeepsTheWindowsCode)
{
    FailingDevice full(112);
    TZCompressionStream z(&full, -15, TZCompressionLevel::Fastest);
    const QByteArray data = sample(1 << 20);
    const qint64 w = z.write(data); // incompressible enough to fill the 64 KiB buffer
    const bool finished = z.Finish();
    // The failure shows in write() if the output buffer fills up there, otherwise in Finish(), so
    // either one is accepted.
    EXPECT_TRUE(w == -1 || !finished);
    EXPECT_EQ(z.Error(), TCustomZStream::TZError::Write);
    EXPECT_EQ(z.WinError(), 112u);
    // 112 is 0x70, shown with eight digits at the end of the message.
    EXPECT_TRUE(z.ErrorMessage().endsWith(QStringLiteral("(0x00000070)"))) << z.ErrorMessage().toStdString();
    try {
        z.RaiseError();
        // Reached only if RaiseError() returns. A failed write has its own exception type that
        // carries the code, unlike the zlib errors above.
        FAIL() << "no exception";
    } catch (const EWriteFileStreamError &e) {
        EXPECT_EQ(e.ErrorCode(), 112u);
    }
}

TEST(ZStream, UnsupportedOperationsFail)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TZCompressionStream z(&out);
    char c;
    // Each stream works in one direction only; the wrong call gives -1.
    EXPECT_EQ(z.read(&c, 1), -1);
    QBuffer in;
    in.open(QIODevice::ReadOnly);
    TZDecompressionStream d(&in);
    EXPECT_EQ(d.write("x", 1), -1);
}

} // namespace

namespace {

// Does the same as deflateRaw(), but the last argument lets the stream use the state kept by the
// thread, and the window bits can be chosen.
QByteArray deflateWithThreadState(const QByteArray &data, TZCompressionLevel level, int windowBits = -15)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    TZCompressionStream z(&out, windowBits, level, true);
    EXPECT_EQ(z.write(data), data.size());
    EXPECT_TRUE(z.Finish());
    return out.data();
}

} // namespace

// The thread's kept state gives the bytes of a new state whatever came before it: other levels
// and window bits, a stream given up on a write failure, a second stream while one holds it,
// corrupt input to inflate.
TEST(ZStream, TheThreadsKeptStatesGiveTheResultsOfNewOnes)
{
    const QByteArray a = sample(300000);
    const QByteArray b = sample(1000).repeated(3);
    // The order of the steps matters: level, window bits and data change from one to the next, and
    // the first setting comes back later, so anything left over from a previous step would change
    // the bytes.
    struct Step
    {
        const QByteArray *data;
        TZCompressionLevel level;
        int windowBits;
    } steps[] = {
        {&a, TZCompressionLevel::Default, -15}, {&b, TZCompressionLevel::Default, -15}, {&a, TZCompressionLevel::Max, -15},  {&b, TZCompressionLevel::Fastest, 15},
        {&a, TZCompressionLevel::Default, -15}, {&b, TZCompressionLevel::Stored, -15},    {&a, TZCompressionLevel::Default, -15},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(int(s.level));
        QBuffer fresh;
        fresh.open(QIODevice::WriteOnly);
        {
            TZCompressionStream z(&fresh, s.windowBits, s.level);
            z.write(*s.data);
            z.Finish();
        }
        EXPECT_TRUE(deflateWithThreadState(*s.data, s.level, s.windowBits) == fresh.data());
        // a stream that failed in the middle leaves nothing behind for the next one
        FailingDevice broken(112);
        // Takes the kept state too and is destroyed at the end of the round, so the next step gets
        // the state straight from a failed stream.
        TZCompressionStream bad(&broken, -15, TZCompressionLevel::Default, true);
        bad.write(a);
        EXPECT_FALSE(bad.Finish());
    }
    // two at once: the second makes its own state
    QBuffer first, second;
    first.open(QIODevice::WriteOnly);
    second.open(QIODevice::WriteOnly);
    {
        TZCompressionStream z1(&first, -15, TZCompressionLevel::Default, true);
        TZCompressionStream z2(&second, -15, TZCompressionLevel::Default, true);
        // The writes alternate while both streams are open; if they shared one state, their data
        // would mix.
        z1.write(a.left(100000));
        z2.write(b);
        z1.write(a.mid(100000));
        EXPECT_TRUE(z1.Finish());
        EXPECT_TRUE(z2.Finish());
    }
    EXPECT_TRUE(first.data() == deflateRaw(a));
    EXPECT_TRUE(second.data() == deflateRaw(b));

    // inflate: corrupt data, then a good stream, with the thread's state
    QByteArray corrupt = deflateRaw(a);
    // XOR with a value other than zero always changes the byte, so the data differs from the good
    // stream whatever stood there.
    corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x5A);
    corrupt[10] = char(0xFF);
    QByteArray good = first.data();
    // The corrupt stream comes first, so that the good one has to work with the state the error
    // left behind.
    for (const QByteArray *packed : {&corrupt, &good}) {
        QByteArray copy = *packed;
        QBuffer in(&copy);
        in.open(QIODevice::ReadOnly);
        TZDecompressionStream z(&in, -15, 0, true);
        QByteArray got(a.size() + 10, 0);
        qint64 total = 0;
        // Ends on 0 at the end of the data as well as on -1 for an error; which of the two it was
        // is checked after the loop.
        for (;;) {
            const qint64 n = z.read(got.data() + total, got.size() - total);
            if (n <= 0)
                break;
            total += n;
        }
        if (packed == &corrupt) {
            EXPECT_EQ(z.Error(), TCustomZStream::TZError::ZLib);
        } else {
            EXPECT_EQ(total, a.size());
            EXPECT_TRUE(got.left(int(total)) == a);
        }
    }
}

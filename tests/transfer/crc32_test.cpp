#include "SingleFileSupport.h"
#include "transfer/Crc32.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

quint32 zlibCrc(quint32 crc, const char *p, size_t n)
{
    return quint32(crc32_z(crc, reinterpret_cast<const Bytef *>(p), n));
}

} // namespace

// Every length around the block sizes of the folding (16, 64) and beyond, at every alignment of
// the data, from the start and continuing a CRC: the same value as zlib's.
TEST(Crc32, SameAsZlibAtEveryLengthAndAlignment)
{
    const QByteArray data = sft::randomBytes(70000, 11);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    for (size_t n : {511, 512, 513, 1023, 4096, 4097, 16383, 65536, 65536 + 15})
        lengths.push_back(n);
    for (size_t n : lengths)
        for (int offset = 0; offset < 16; ++offset)
            for (quint32 start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
                const char *p = data.constData() + offset;
                ASSERT_EQ(Crc32Update(start, p, n), zlibCrc(start, p, n))
                    << "length " << n << ", offset " << offset << ", start " << start;
            }
}

// A file read in pieces of any size gives the CRC of the whole, on data of every kind (zeros and
// all ones are where a wrong fold constant would still often agree by chance).
TEST(Crc32, PiecesGiveTheCrcOfTheWhole)
{
    const QByteArray kinds[] = {sft::randomBytes(1 << 20, 3), QByteArray(100000, '\0'), QByteArray(100000, '\xff'),
                                QByteArray(100000, 'a')};
    for (const QByteArray &d : kinds) {
        const quint32 whole = zlibCrc(0, d.constData(), size_t(d.size()));
        EXPECT_EQ(Crc32Update(0, d.constData(), size_t(d.size())), whole);
        for (int piece : {1, 7, 63, 64, 65, 4096, 65536 + 3}) {
            quint32 crc = 0;
            for (qsizetype at = 0; at < d.size(); at += piece)
                crc = Crc32Update(crc, d.constData() + at, size_t(qMin<qsizetype>(piece, d.size() - at)));
            EXPECT_EQ(crc, whole) << "pieces of " << piece;
        }
    }
}

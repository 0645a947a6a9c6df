// Reader of gzip copies: header, information record and the raw deflate data with its trailer.
#include "transfer/GzFormat.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray in(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer src(&in);
    src.open(QIODevice::ReadOnly);
    TGzFileInfo info;
    if (!ReadGzFileInfo(&src, info) || info.Encrypted)
        return 0;
    // Inflate at most CSize bytes, as the unpacking worker does, into a bounded sink.
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return 0;
    const qint64 start = src.pos();
    const qint64 avail = qMax<qint64>(0, qMin<qint64>(info.CSize, in.size() - start));
    z.next_in = reinterpret_cast<Bytef *>(in.data() + start);
    z.avail_in = uInt(avail);
    unsigned char out[65536];
    uLong crc = crc32(0, nullptr, 0);
    for (int rounds = 0; rounds < 64; ++rounds) {
        z.next_out = out;
        z.avail_out = sizeof out;
        const int r = inflate(&z, Z_NO_FLUSH);
        crc = crc32(crc, out, uInt(sizeof out - z.avail_out));
        if (r != Z_OK)
            break;
    }
    inflateEnd(&z);
    return int(crc & 0);
}

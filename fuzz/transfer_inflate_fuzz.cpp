// Raw deflate data from outside (gzip copies, zip entries) through the decompression stream,
// with and without an input limit, and the stream positioned after what it used.
#include "transfer/ZStream.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    for (qint64 limit : {qint64(0), qint64(size / 2), qint64(size)}) {
        QBuffer source;
        source.setData(input);
        source.open(QIODevice::ReadOnly);
        TZDecompressionStream z(&source, -15, limit);
        char out[16384];
        qint64 total = 0;
        for (;;) {
            const qint64 got = z.read(out, sizeof out);
            if (got <= 0 || total > (64 << 20))
                break;
            total += got;
        }
        if (source.pos() < 0 || source.pos() > source.size())
            __builtin_trap();
        z.Seek(0, 0);
        z.Seek(100, 1);
    }
    return 0;
}

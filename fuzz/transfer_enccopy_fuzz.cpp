// Reader of encrypted copies: header, then the AES stream with the key mode the header names.
#include "foundation/AesLib.h"
#include "transfer/EncFile.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray in(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer src(&in);
    src.open(QIODevice::ReadOnly);
    TGzFileInfo info;
    ReadEncFileInfo(&src, info);
    quint8 mode = 0;
    TEncHeader header;
    if (!ReadEncHeader(&src, mode, header))
        return 0;
    TEncryption enc("fuzz", 1, 4096);
    if (mode)
        enc.SetKeyMode(mode);
    QByteArray out;
    QBuffer dst(&out);
    dst.open(QIODevice::WriteOnly);
    enc.DecryptStreamEx(&src, &dst, src.size() - src.pos(), false);
    return 0;
}

/*
 * Writes and reads the small header in front of an encrypted file's data. ReadEncHeader does the
 * parsing for the other two readers and tells the long form, the short form and a bare stream
 * apart. Reading starts with a seek to 0, so the stream must be seekable.
 */
#include "EncFile.h"

#include "foundation/AesLib.h"

#include <QIODevice>
#include <QtEndian>
#include <cstring>

QByteArray BuildEncHeader(int keyMode, quint32 unixTime, quint16 attr)
{
    char b[EncHeaderSize];
    std::memcpy(b, "KXEB", 4);
    // Key mode 3 gives 0x42 + 24 + 1 = 0x5B; ReadEncHeader gets it back as (0x5B >> 3) & 3 = 3.
    b[3] = char(0x42 + 8 * keyMode + 1);
    qToLittleEndian(unixTime, b + 4);
    qToLittleEndian(attr, b + 8);
    return QByteArray(b, EncHeaderSize);
}

namespace {
// A device may return fewer bytes than asked, so this reads on until n are there; an early end
// counts as failure.
bool readAll(QIODevice *d, char *p, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        const qint64 r = d->read(p + done, n - done);
        if (r <= 0)
            return false;
        done += r;
    }
    return true;
}
} // namespace

bool ReadEncHeader(QIODevice *Stream, quint8 &Mode, TEncHeader &header)
{
    header = TEncHeader();
    Mode = 0;
    if (!Stream)
        return false;
    char b[EncHeaderSize];
    if (!Stream->seek(0) || !readAll(Stream, b, 4))
        return false;
    Mode = quint8((quint8(b[3]) >> 3) & 3);
    const bool signature = std::memcmp(b, "KXE", 3) == 0 && (quint8(b[3]) & ~0x19) == 0x42;
    if (!signature) {
        Mode = 0;
        return Stream->seek(0);
    }
    std::memcpy(header.Signature, b, 4);
    if (quint8(b[3]) & 1) {
        if (!Stream->seek(0) || !readAll(Stream, b, EncHeaderSize))
            return false;
        header.UnixTime = qFromLittleEndian<quint32>(b + 4);
        header.Attr = qFromLittleEndian<quint16>(b + 8);
    }
    return true;
}

bool ReadEncFileInfo(QIODevice *Stream, TGzFileInfo &info)
{
    quint8 mode = 0;
    TEncHeader h;
    // A bare stream also reads successfully; its zero signature is what excludes it here.
    if (!ReadEncHeader(Stream, mode, h) || h.Signature[0] == 0)
        return false;
    // The size assumes the 10-byte header, also for the short form.
    const int m = mode ? mode : 1;
    info.UnixTime = h.UnixTime;
    info.Attr = h.Attr;
    info.USize = Stream->size() - EncHeaderSize - TCrypt::SaltLength(m) - 2 - TCrypt::TrailerSize;
    return true;
}

quint32 ReadCryptHeader(QIODevice *Stream, TEncHeader &header, TEncryption *crypting)
{
    quint8 mode = 0;
    if (!ReadEncHeader(Stream, mode, header))
        return 4;
    if (mode != 0 && crypting)
        crypting->SetKeyMode(mode);
    return 0;
}

#include "GzFormat.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringDecoder>
#include <QtEndian>

namespace {

struct ShortRead {};

QByteArray readN(QIODevice *d, qint64 n)
{
    QByteArray b(n, Qt::Uninitialized);
    qint64 done = 0;
    while (done < n) {
        const qint64 r = d->read(b.data() + done, n - done);
        if (r <= 0)
            throw ShortRead();
        done += r;
    }
    return b;
}

quint16 read16(QIODevice *d)
{
    return qFromLittleEndian<quint16>(readN(d, 2).constData());
}

void skip(QIODevice *d, qint64 n)
{
    if (n <= 0)
        return;
    if (!d->isSequential()) {
        if (d->pos() + n > d->size() || !d->seek(d->pos() + n))
            throw ShortRead();
        return;
    }
    readN(d, n);
}

// Bytes up to a terminating zero (which is consumed). Names longer than this are not accepted.
constexpr int MaxHeaderText = 65536;
QByteArray readZ(QIODevice *d)
{
    QByteArray b;
    char c;
    for (;;) {
        if (d->read(&c, 1) != 1)
            throw ShortRead();
        if (c == 0)
            return b;
        if (b.size() >= MaxHeaderText)
            throw ShortRead();
        b.append(c);
    }
}

} // namespace

QString DecodeGzName(const QByteArray &raw, quint8 os)
{
    // The program marks its own names: OS 0 is ISO 8859-1, 11 UTF-8. Other programs store the
    // bytes of their file system with any OS value; a name that is not valid UTF-8 is ISO 8859-1,
    // as the gzip format defines it.
    if (os == 0)
        return QString::fromLatin1(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString name = utf8(raw);
    return utf8.hasError() ? QString::fromLatin1(raw) : name;
}

bool IsLatin1Name(const QString &name)
{
    for (QChar c : name)
        if (c.unicode() >= 256)
            return false;
    return true;
}

QByteArray BuildGzHeader(const QString &name, int aesMode, quint32 unixTime)
{
    // A name of characters below 256 is stored in ISO 8859-1 with OS 0, as gzip readers take
    // it; any other name is stored as UTF-8 and marked by the OS byte 11.
    const bool latin1 = IsLatin1Name(name);
    const QByteArray nameBytes = latin1 ? name.toLatin1() : name.toUtf8();
    QByteArray h;
    h.reserve(40 + nameBytes.size());
    quint8 flg = GzFlagExtra;
    if (!nameBytes.isEmpty())
        flg |= GzFlagName;
    if (aesMode >= 0)
        flg |= GzFlagEncrypted;
    char t[4];
    qToLittleEndian(unixTime, t);
    h.append(char(0x1F)).append(char(0x8B)).append(char(8)).append(char(flg));
    h.append(t, 4);
    h.append(char(0)).append(char(latin1 ? 0 : 11));
    const quint16 xlen = aesMode >= 0 ? 26 : 20;
    h.append(char(xlen & 0xFF)).append(char(xlen >> 8));
    h.append(char(1)).append(char(0)).append(char(16)).append(char(0));
    h.append(QByteArray(16, 0));
    if (aesMode >= 0) {
        h.append("KX", 2).append(char(2)).append(char(0));
        h.append(char(aesMode & 0xFF)).append(char((aesMode >> 8) & 0xFF));
    }
    if (!nameBytes.isEmpty())
        h.append(nameBytes).append(char(0));
    return h;
}

QByteArray BuildGzTrailer(quint32 crc, quint64 uSize)
{
    char b[8];
    qToLittleEndian(crc, b);
    qToLittleEndian(quint32(uSize & 0xFFFFFFFFu), b + 4);
    return QByteArray(b, 8);
}

QByteArray BuildGzSizes(qint64 cSize, qint64 uSize)
{
    char b[16];
    qToLittleEndian(quint64(cSize), b);
    qToLittleEndian(quint64(uSize), b + 8);
    return QByteArray(b, 16);
}

namespace {

// The fields of a gzip header read from stream up to the end of the header; 0, 8 for an illegal
// header, or the ShortRead exception.
int parseGzHeader(QIODevice *stream, QByteArray &rawName, quint8 &os, quint32 &Time, int &AesMode, qint64 &CSize,
                  qint64 &USize)
{
    const QByteArray h = readN(stream, 10);
    if (quint8(h[0]) != 0x1F || quint8(h[1]) != 0x8B)
        return 8;
    const quint8 flg = quint8(h[3]);
    os = quint8(h[9]);
    Time = qFromLittleEndian<quint32>(h.constData() + 4);
    CSize = USize = 0;
    quint16 modeWord = 0;
    if (flg & GzFlagExtra) {
        int remaining = read16(stream);
        while (remaining > 2) {
            const QByteArray id = readN(stream, 2);
            remaining -= 2;
            if (id[0] == 1 && id[1] == 0) {
                read16(stream); // length, 16 assumed
                const QByteArray sizes = readN(stream, 16);
                CSize = qint64(qFromLittleEndian<quint64>(sizes.constData()));
                USize = qint64(qFromLittleEndian<quint64>(sizes.constData() + 8));
                remaining -= 18;
            } else if (id == "KX") {
                read16(stream);
                modeWord = read16(stream);
                remaining -= 4;
            } else {
                const int len = read16(stream);
                skip(stream, len);
                remaining -= len + 2;
            }
        }
        if (remaining > 0)
            skip(stream, remaining);
    }
    if (flg & GzFlagName)
        rawName = readZ(stream);
    if (flg & GzFlagComment)
        readZ(stream);
    if (flg & GzFlagHeaderCrc)
        skip(stream, 2);
    AesMode = (flg & GzFlagEncrypted) ? int(modeWord) : -1;
    return 0;
}

} // namespace

int ReadGzHeader(QIODevice *stream, QString &Name, quint32 &Time, int &AesMode, qint64 &CSize, qint64 &USize)
{
    Name.clear();
    Time = 0;
    AesMode = -1;
    if (!stream)
        return 4;
    try {
        QByteArray rawName;
        quint8 os = 0;
        int code = -1;
        if (!stream->isSequential()) {
            // One read for the header of a file instead of one for each field and name byte;
            // a header longer than that is read again field by field.
            const qint64 start = stream->pos();
            QByteArray ahead(4096, Qt::Uninitialized);
            const qint64 got = stream->read(ahead.data(), ahead.size());
            if (got > 0) {
                ahead.resize(got);
                QBuffer b(&ahead);
                b.open(QIODevice::ReadOnly);
                try {
                    code = parseGzHeader(&b, rawName, os, Time, AesMode, CSize, USize);
                    if (code != 0 || !stream->seek(start + b.pos()))
                        return code != 0 ? code : 4;
                } catch (const ShortRead &) {
                    code = -1;
                    rawName.clear();
                }
            }
            if (code < 0 && !stream->seek(start))
                return 4;
        }
        if (code < 0)
            code = parseGzHeader(stream, rawName, os, Time, AesMode, CSize, USize);
        if (code != 0)
            return code;
        Name = DecodeGzName(rawName, os);
        if (CSize < 0 || USize < 0)
            return 8;
        if (!stream->isSequential()) {
            const qint64 pos = stream->pos();
            const qint64 size = stream->size();
            if (CSize == 0)
                CSize = size - pos - GzTrailerSize;
            if (CSize < 0)
                return 4;
            if (USize == 0) {
                if (!stream->seek(size - 4))
                    return 4;
                USize = qFromLittleEndian<quint32>(readN(stream, 4).constData());
                if (!stream->seek(pos))
                    return 4;
            }
        }
        return 0;
    } catch (const ShortRead &) {
        return 4;
    }
}

bool ReadGzFileInfo(QIODevice *stream, TGzFileInfo &info)
{
    info.Count = 1;
    info.Attr = 0xFFFF;
    int mode = -1;
    if (ReadGzHeader(stream, info.Filename, info.UnixTime, mode, info.CSize, info.USize) != 0)
        return false;
    info.EncMode = mode;
    info.Encrypted = mode >= 0;
    return true;
}

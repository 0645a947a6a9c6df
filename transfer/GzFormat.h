// The program's gzip variant: RFC 1952 with an extra field that carries the compressed and
// uncompressed sizes (subfield 1) and, for AES-encrypted data, the key mode (subfield "KX");
// FLG bit 0x20 marks encrypted data. Also the information record shared by all single-file backups.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QIODevice;

// What one single-file backup (gzip copy, encrypted copy, zip archive) says about its content.
struct TGzFileInfo
{
    QString Filename;
    quint32 UnixTime = 0;
    quint16 Attr = 0xFFFF; // 0xFFFF = none
    qint64 Count = 0;
    qint64 CSize = 0;
    qint64 USize = 0;
    bool Encrypted = false;
    int EncMode = -1;      // AES key mode, -1 when not encrypted
};

constexpr quint8 GzFlagExtra = 0x04;
constexpr quint8 GzFlagName = 0x08;
constexpr quint8 GzFlagComment = 0x10;
constexpr quint8 GzFlagHeaderCrc = 0x02;
constexpr quint8 GzFlagEncrypted = 0x20;
// Offset of subfield 1's sizes in a header written by the program.
constexpr int GzSizesOffset = 16;
constexpr int GzTrailerSize = 8;

// True when every character's code is below 256 (also for an empty name).
bool IsLatin1Name(const QString &name);
// The name of a gzip header: ISO 8859-1 for OS 0 (the program's own marker); for any other OS
// byte UTF-8 when the bytes are valid UTF-8, else ISO 8859-1.
QString DecodeGzName(const QByteArray &raw, quint8 os);

// The header as the program writes it, with both sizes 0 (patched after the data).
// aesMode: key mode 1..3, or -1 when the data is not encrypted.
QByteArray BuildGzHeader(const QString &name, int aesMode, quint32 unixTime);
// CRC-32 and ISIZE (size modulo 2^32).
QByteArray BuildGzTrailer(quint32 crc, quint64 uSize);
// The 16 bytes of subfield 1 written over the header at GzSizesOffset.
QByteArray BuildGzSizes(qint64 cSize, qint64 uSize);

// Reads a gzip header at the stream's position and leaves it at the compressed data.
// 0 = read, 8 = not a gzip file, 4 = unreadable. AesMode is -1 for plain data. A header without
// subfield 1 (another program's file) gets CSize from the stream size and USize from ISIZE.
int ReadGzHeader(QIODevice *stream, QString &Name, quint32 &Time, int &AesMode, qint64 &CSize, qint64 &USize);
// ReadGzHeader into an information record (Count 1, Attr 0xFFFF); false when it fails.
bool ReadGzFileInfo(QIODevice *stream, TGzFileInfo &info);

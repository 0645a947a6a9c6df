// Records and name rules of the zip format as the program writes and reads it (PKWARE zip with
// the ZIP64 and WinZip AES extensions): local and central headers, extra fields, end records,
// the OEM name code page and the check of stored names before they become paths.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QIODevice;

constexpr quint32 ZipLocalSignature = 0x04034b50;
constexpr quint32 ZipCentralSignature = 0x02014b50;
constexpr quint32 ZipEndSignature = 0x06054b50;
constexpr quint32 Zip64EndSignature = 0x06064b50;
constexpr quint32 Zip64LocatorSignature = 0x07064b50;
constexpr quint32 ZipSplitMarker = 0x08074b50;

constexpr quint16 ZipFlagEncrypted = 0x0001;
constexpr quint16 ZipFlagDeflated = 0x0002;
constexpr quint16 ZipFlagDescriptor = 0x0008;
constexpr quint16 ZipFlagSingleCopy = 0x0080;
constexpr quint16 ZipFlagEncName = 0x0100;
constexpr quint16 ZipFlagUtf8 = 0x0800;

// Host system of the "version made by" field (its upper byte): 0 FAT, 11 NTFS.
constexpr quint16 ZipHostNtfs = 11;

constexpr quint16 ZipMethodStored = 0;
constexpr quint16 ZipMethodDeflated = 8;
constexpr quint16 ZipMethodAes = 99;

constexpr quint16 ZipExtraZip64 = 0x0001;
constexpr quint16 ZipExtraAes = 0x9901;
constexpr quint16 ZipExtraEncName = 0x9909;

// Files larger than this get version 45 and a ZIP64 field in their local header.
constexpr qint64 ZipLargeFileLimit = 0xFF000000LL;
constexpr int ZipLocalHeaderSize = 30;
constexpr int ZipCentralHeaderSize = 46;
constexpr int ZipEndRecordSize = 22;
constexpr int Zip64EndRecordSize = 56;
constexpr int Zip64LocatorSize = 20;

// The WinZip AES extra field as written (11 bytes packed).
#pragma pack(push, 1)
struct TPKExtraEncField
{
    quint16 Tag = ZipExtraAes;
    quint16 ESize = 7;
    quint16 Version = 2; // 1 = AE-1, 2 = AE-2
    char Vendor[2] = {'A', 'E'};
    quint8 Mode = 1;     // AES strength = key mode 1..3
    quint16 Method = 8;  // actual compression method
};
#pragma pack(pop)
static_assert(sizeof(TPKExtraEncField) == 11);

// What a local header says.
struct TZipFileInfo
{
    QString Filename;
    QByteArray NameBytes;  // the name as stored
    quint16 Flag = 0;
    quint16 Method = 0;
    quint32 TimeStamp = 0; // DOS time and date
    quint32 Crc = 0;
    qint64 CSize = 0;
    qint64 USize = 0;
    int KeyMode = 0;       // AES key mode, 0 = none
    int AesVersion = 0;    // vendor version of the AES field, 0 = none
    quint16 AesMethod = 0; // actual method of an AES entry
};

// Reads a local header at the stream's position and leaves the stream at the entry data.
// False without the signature or when the header cannot be read.
bool ReadZipLocalHeader(QIODevice *stream, TZipFileInfo &info);

// One entry's header fields as they go to the local and the central header.
struct TZipEntryRecord
{
    QByteArray Name;         // encoded name bytes
    quint16 Version = 20;    // version needed (and made by)
    quint16 Flag = 0;
    quint16 Method = 0;
    quint32 DosTime = 0;
    quint32 Crc = 0;
    qint64 CSize = 0;
    qint64 USize = 0;
    quint32 ExternalAttr = 0;
    quint16 DiskStart = 0;
    qint64 Offset = 0;       // local header offset within its segment
    bool LocalZip64 = false; // ZIP64 field in the local header (source larger than ZipLargeFileLimit)
    int AesVersion = 0;      // 0 = no AES field, else 1 (AE-1) or 2 (AE-2)
    int AesMode = 0;
    quint16 AesMethod = 0;
    QByteArray EncName;      // content of the encrypted-name field (flag bit 8), or empty
};

// Local header + name + extra fields. Rebuilt with the final CRC and sizes it has the same length,
// so it can be written over the first one after the data.
QByteArray BuildZipLocalHeader(const TZipEntryRecord &e);
// Central header + name + extra fields. With singleCopy the ZIP64 field is present whenever the
// local one is, and the offset never goes into it.
QByteArray BuildZipCentralHeader(const TZipEntryRecord &e, bool singleCopy = false);

struct TZipEndInfo
{
    quint32 ThisDisk = 0;       // number of the last segment
    quint32 DirStartDisk = 0;
    quint64 EntriesThisDisk = 0;
    quint64 TotalEntries = 0;
    qint64 DirSize = 0;
    qint64 DirOffset = 0;       // within the segment where the directory starts
    qint64 EndOffset = 0;       // position right after the directory in the last segment
};
// End records written at EndOffset; ZIP64 records when the offset, the entry count or the
// directory size demands them. singleCopy: the rules of the one-entry zip copy.
QByteArray BuildZipEndRecords(const TZipEndInfo &info, bool singleCopy = false);

// Name code pages. OEM names hold only characters below 256 that have an OEM equivalent; the
// writer no longer makes them, the reader still takes them.
bool IsOemName(const QString &name);
QByteArray AnsiToOemName(const QString &name);
QString OemToAnsiName(const QByteArray &oem);
// The stored form of an entry path: folders separated by "/", as the zip format has it ("\" of
// the program's paths turned into "/"). Readers accept both.
QString ZipEntryPath(const QString &name);
// Encodes an entry name with "/" separators: plain ASCII as it is, any other name as UTF-8
// (utf8 set: flag bit 11).
QByteArray EncodeZipName(const QString &name, bool &utf8);
// Decodes a stored name by flag bit 11, with "/" turned into "\" and a leading drive removed.
QString DecodeZipName(const QByteArray &raw, quint16 flag);

// A name read from a gzip header or a zip entry may become part of a path only when it holds no
// ".." part and is not rooted (no leading separator, no drive, no "\\?\" or UNC form).
bool IsSafeEntryName(const QString &name);
// One part of such a name: no NUL, and not a run of two or more dots (trailing blanks dropped, as
// Windows drops them).
bool IsSafeNamePart(QStringView part);

// Encrypted single files ("enc"): a 10-byte header ("KXE", a byte with bit 0 set for the long
// header and the key mode in bits 3-4, the source's write time as Unix seconds and its attributes)
// followed by the file's data as one WinZip AES stream.
#pragma once

#include "transfer/GzFormat.h"

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

struct TEncHeader
{
    char Signature[4] = {0, 0, 0, 0};
    quint32 UnixTime = 0;
    quint16 Attr = 0xFFFF;
};

constexpr int EncHeaderSize = 10;

// The 10-byte header for a key mode (1..3), write time and attributes.
QByteArray BuildEncHeader(int keyMode, quint32 unixTime, quint16 attr);

// Reads the header at position 0 and leaves the stream where the AES stream begins: after the
// 10-byte header, after the 4 signature bytes of the short form, or at 0 for a bare AES stream
// (Mode 0, signature 0). Mode: the key mode of the signature (0 when none). False only when
// reading fails.
bool ReadEncHeader(QIODevice *Stream, quint8 &Mode, TEncHeader &header);

// Fills UnixTime, Attr and USize from an encrypted file's stream; false without the signature.
bool ReadEncFileInfo(QIODevice *Stream, TGzFileInfo &info);

class TEncryption;
// ReadEncHeader for a worker: 0, or 4 when the header cannot be read. A key mode in the signature
// becomes the encryption object's key mode.
quint32 ReadCryptHeader(QIODevice *Stream, TEncHeader &header, TEncryption *crypting);

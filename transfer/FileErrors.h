// Copy error codes and the messages made from them.
//
// Every worker thread, zip operation and FTP transfer reports its outcome as one 32-bit copy
// error code (0 = success):
//   bits 0-7   error number (ceCreate ... ceUserBreak below)
//   bits 8-11  severity: 1 "Error - " (first-named file failed), 2 "Warning - " (a step after
//              the data was written completely), 3 "Error(2) - " (second file of a comparison)
//   bits 12-15 operation: 1 Copy, 2 gzip, 3 gunzip, 4 Zip, 5 Encrypt, 6 Decrypt, 7 Unzip
//   bits 16-31 zero
// A failing step returns number | severity; the worker adds its operation bits when it finishes.
// A user break is ceUserBreak (128) without severity.
// Engines never build texts from codes themselves: they call FormatCopyError / FormatCopyErrorOf.
#pragma once

#include <QString>
#include "foundation/ExtSysUtils.h"

// Error numbers (bits 0-7).
inline constexpr quint32 ceNone = 0;
inline constexpr quint32 ceCreate = 1;          // "Could not create file"            (destination)
inline constexpr quint32 ceOpen = 2;            // "Could not open file"
inline constexpr quint32 ceClose = 3;           // "Could not close file"
inline constexpr quint32 ceRead = 4;            // "Could not read from file"
inline constexpr quint32 ceWrite = 5;           // "Could not write to file"           (destination)
inline constexpr quint32 ceAttributes = 6;      // "Attributes could not be set"       (destination)
inline constexpr quint32 ceDiskFull = 7;        // "Low disk space"
inline constexpr quint32 ceHeader = 8;          // "Illegal file header"
inline constexpr quint32 ceCorrupt = 9;         // "Corrupt file"
inline constexpr quint32 ceEncrypt = 10;        // "Encryption failed"
inline constexpr quint32 ceDecrypt = 11;        // "Decryption failed"
inline constexpr quint32 ceVerify = 12;         // "Verification failed"
inline constexpr quint32 cePathTooLong = 13;    // "Path too long"                     (destination)
inline constexpr quint32 ceNotFound = 14;       // "File not found"
inline constexpr quint32 ceTimestamp = 15;      // "Timestamp could not be set"        (destination)
inline constexpr quint32 ceSummary = 16;        // "Error copying document summary"
inline constexpr quint32 ceTimeout = 17;        // "Timeout error on copying file"
inline constexpr quint32 ceStream = 18;         // "Undefined stream"
inline constexpr quint32 cePermissions = 19;    // "Permissions could not be copied"
inline constexpr quint32 ceExists = 20;         // "File already exists"               (destination)
inline constexpr quint32 ceSize = 21;           // "Size mismatch"
inline constexpr quint32 ceVerifyOpen = 22;     // "Could not open destination file for verification"
inline constexpr quint32 ceCreateDir = 23;      // "Could not create directory"        (destination)
inline constexpr quint32 ceFtpRead = 24;        // "Could not read from FTP"
inline constexpr quint32 ceFtpWrite = 25;       // "Could not write to FTP"            (destination)
inline constexpr quint32 ceFtpConnect = 26;     // "Could not connect to FTP server"
inline constexpr quint32 ceFtpClosed = 27;      // "FTP connection was closed by server"
inline constexpr quint32 ceFtpData = 28;        // "Could not open FTP data connection"
inline constexpr quint32 ceFtpTimeout = 29;     // "Timeout error on copying file via FTP"
inline constexpr quint32 ceDifferent = 30;      // "Different content"
inline constexpr quint32 ceNewSegment = 31;     // "Error creating new zip segment"
inline constexpr quint32 ceZipSignature = 32;   // "Illegal zip signature"
inline constexpr quint32 ceExtract = 33;        // "Could not extract file"
inline constexpr quint32 ceUnsupported = 34;    // "Unsupported file format"
inline constexpr quint32 ceRename = 35;         // "Could not rename temporary file"   (destination)
inline constexpr quint32 ceNextSegment = 36;    // "Error reading next zip segment"
inline constexpr quint32 ceAltStreams = 37;     // "Error copying alternate data streams"
inline constexpr quint32 ceDelete = 38;         // "Error deleting file"
inline constexpr quint32 ceZipFormat = 40;      // "Invalid zip format"
inline constexpr quint32 ceUserBreak = 128;     // "Terminated by user"

// Severity bits (8-11).
inline constexpr quint32 ceSevError = 0x100;    // "Error - "
inline constexpr quint32 ceSevWarning = 0x200;  // "Warning - "
inline constexpr quint32 ceSevError2 = 0x300;   // "Error(2) - "

// Operation bits (12-15).
inline constexpr quint32 ceOpCopy = 0x1000;
inline constexpr quint32 ceOpGzip = 0x2000;
inline constexpr quint32 ceOpGunzip = 0x3000;
inline constexpr quint32 ceOpZip = 0x4000;
inline constexpr quint32 ceOpEncrypt = 0x5000;
inline constexpr quint32 ceOpDecrypt = 0x6000;
inline constexpr quint32 ceOpUnzip = 0x7000;

inline constexpr quint32 CopyErrorNumber(quint32 code) { return code & 0xFF; }

// True for the numbers whose message names the destination file (see FormatCopyErrorOf).
bool IsDestinationError(quint32 code);

// The message for a code: severity prefix, text of the number, then the file part:
//   no file, no operation:  T
//   no file, operation:     T + " (-> op)"
//   file, no operation:     T + ": "file"" or T + ": "file" (info)"
//   file, operation:        T + ": "file" (-> op)" or T + ": "file" (info) (-> op)"
// Number 0 gives the system's text for code 0 without prefix; unassigned numbers give
// "Unknown error code ($xxxxxxxx)" with the whole code. Never throws.
QString FormatCopyError(quint32 ErrorCode, const QString &FileName, const QString &Info = QString());

// FormatCopyError naming the destination for destination numbers (1, 5, 6, 13, 15, 20, 23,
// 25, 35), else the source; no detail text.
QString FormatCopyErrorOf(const QString &Source, const QString &Dest, quint32 ErrorCode);

// "System error: <system's message> (0x%.8x)" for a Windows error code or HRESULT.
QString SysErrorText(quint32 Code);
// SysErrorText of the calling thread's last Windows error.
QString LastSysErrorText();

// The program's formatting (SafeFormat): any error gives "Format error: " + Format.
QString SafeFormatError(const QString &Format, const TVarRecs &Args = {});

// Windows error codes of the file layer, the calling thread's last error and the system's
// message texts for them.
//
// Every function of namespace win that returns a Boolean or a handle sets the last error of the
// calling thread when it fails (and usually 0 when it succeeds), as the Windows calls do.
#pragma once

#include <QString>
#include <QtGlobal>

namespace win {

// The Windows error codes this layer reports.
enum : quint32 {
    ErrorSuccess = 0,
    ErrorInvalidFunction = 1,
    ErrorFileNotFound = 2,          // the folder exists, the file does not
    ErrorPathNotFound = 3,          // a folder of the path does not exist (or the drive is unknown)
    ErrorTooManyOpenFiles = 4,
    ErrorAccessDenied = 5,          // also: read-only file deleted or opened for writing
    ErrorInvalidHandle = 6,
    ErrorNotEnoughMemory = 8,
    ErrorInvalidData = 13,
    ErrorInvalidDrive = 15,
    ErrorNotSameDevice = 17,        // rename across drive letters
    ErrorNoMoreFiles = 18,          // end of a folder listing
    ErrorWriteProtect = 19,         // read-only file system
    ErrorNotReady = 21,             // no medium in the drive
    ErrorSharingViolation = 32,
    ErrorLockViolation = 33,
    ErrorHandleEof = 38,            // end of a stream listing
    ErrorNotSupported = 50,
    ErrorBadNetPath = 53,           // unknown server
    ErrorNetNameDeleted = 64,
    ErrorBadNetName = 67,           // unknown share of a known server
    ErrorFileExists = 80,           // create-new onto an existing file
    ErrorInvalidParameter = 87,
    ErrorDiskFull = 112,
    ErrorCallNotImplemented = 120,
    ErrorInsufficientBuffer = 122,
    ErrorInvalidName = 123,         // a character Windows forbids in a name
    ErrorNegativeSeek = 131,
    ErrorDirNotEmpty = 145,
    ErrorBadPathName = 161,
    ErrorBusy = 170,
    ErrorAlreadyExists = 183,       // rename or new folder onto an existing name
    ErrorFilenameExcedRange = 206,  // name or path too long
    ErrorFileTooLarge = 223,
    ErrorWaitTimeout = 258,
    ErrorNoMoreItems = 259,
    ErrorDirectory = 267,           // a folder operation on a file
    ErrorCaseDifferingNames = 424,  // two host names of one folder differ only in case
    ErrorIoDevice = 1117,
    ErrorNotFound = 1168,
    ErrorCancelled = 1223,
    ErrorPrivilegeNotHeld = 1314,
    ErrorLogonFailure = 1326,
    ErrorCantAccessFile = 1920,     // a device, pipe or socket: no file data to read
    ErrorCantResolveFilename = 1921,// too many levels of links
    ErrorNotConnected = 2250,
    ErrorNotAReparsePoint = 4390,
};

// Last error of the calling thread.
quint32 lastError();
void setLastError(quint32 code);

// Windows error code for a host errno value. ENOENT gives 2; where the path is known,
// errorForPath() tells 2 from 3.
quint32 errorFromErrno(int errnoValue);

// The error for errno at a host path: ENOENT gives 2 when the path's parent folder exists,
// else 3; ENOTDIR gives 3.
quint32 errorForPath(int errnoValue, const QString &hostPath);

// The system's message text for a Windows error code, as FormatMessage gives it
// ("The system cannot find the file specified."); empty for a code without text.
QString systemMessage(quint32 code);

} // namespace win

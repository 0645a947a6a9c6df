/*
 * Keeps one Windows error code per thread, and turns host failures into such codes and codes into
 * message text. A failed host call's errno goes to errorForPath where the path is known, else to
 * errorFromErrno; errorForPath settles ENOENT itself and passes everything else on. Both only
 * return a code, so the caller has to store it with setLastError. systemMessage takes its code as
 * an argument and does not look at the stored one. No locks are needed, as the stored code is
 * thread-local and the text table does not change once built.
 */
#include "WinError.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <sys/stat.h>

namespace win {

namespace {
// Starts at 0 in each thread. Reading does not reset it, so a code stays until the same thread
// stores another.
thread_local quint32 t_lastError = 0;
}

quint32 lastError()
{
    return t_lastError;
}

void setLastError(quint32 code)
{
    t_lastError = code;
}

// The value comes in as a parameter because errno itself may be overwritten by a library call made
// between the failure and the translation. Several host errors share one code, so the mapping
// cannot be reversed: 5 may have been EPERM, EACCES or EISDIR.
quint32 errorFromErrno(int e)
{
    switch (e) {
    case 0: return ErrorSuccess;
    case EPERM:
    case EACCES:
    case EISDIR: return ErrorAccessDenied;
    case ENOENT: return ErrorFileNotFound;
    case ENOTDIR: return ErrorPathNotFound;
    // EEXIST becomes 183 and never 80, so a caller that wants the create-new code has to choose
    // ErrorFileExists itself.
    case EEXIST: return ErrorAlreadyExists;
    case ENOSPC:
    case EDQUOT: return ErrorDiskFull;
    case ENAMETOOLONG: return ErrorFilenameExcedRange;
    case ENOTEMPTY: return ErrorDirNotEmpty;
    case EBUSY:
    case ETXTBSY: return ErrorSharingViolation;
    case EAGAIN: return ErrorLockViolation;
    case EXDEV: return ErrorNotSameDevice;
    case EROFS: return ErrorWriteProtect;
    case EINVAL: return ErrorInvalidParameter;
    case EMFILE:
    case ENFILE: return ErrorTooManyOpenFiles;
    case ENOMEM: return ErrorNotEnoughMemory;
    case EIO: return ErrorIoDevice;
    case ELOOP: return ErrorCantResolveFilename;
    case EBADF: return ErrorInvalidHandle;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return ErrorNotReady;
    case EOPNOTSUPP: return ErrorNotSupported;
    case ENOSYS: return ErrorCallNotImplemented;
    // Linux reports ENODATA for an extended attribute that does not exist, hence the code for a
    // missing element and not the one for a missing file.
    case ENODATA: return ErrorNotFound;
    case ERANGE: return ErrorInsufficientBuffer;
    case ETIMEDOUT: return ErrorWaitTimeout;
    case EFBIG:
    case E2BIG: return ErrorFileTooLarge;
    case ESPIPE: return ErrorInvalidParameter;
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN: return ErrorBadNetPath;
    case ESTALE:
    case ECONNRESET:
    case ECONNABORTED: return ErrorNetNameDeleted;
    case ECANCELED: return ErrorCancelled;
    // An errno without a case of its own still yields a nonzero code, so an unforeseen failure
    // cannot pass for success.
    default: return ErrorInvalidFunction;
    }
}

quint32 errorForPath(int e, const QString &hostPath)
{
    if (e != ENOENT)
        return errorFromErrno(e);
    QString parent = hostPath;
    // Trailing slashes go first, or the folder itself would be taken for its parent: "/a/b/"
    // becomes "/a/b", whose parent is "/a". The size test keeps a lone "/" from shrinking to
    // nothing.
    while (parent.size() > 1 && parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    const qsizetype slash = parent.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return ErrorFileNotFound;
    // "/a/b.txt" has its last slash at 2 and becomes "/a"; "/b.txt" has it at 0 and keeps one
    // character, since cutting to 0 would leave an empty path instead of the root.
    parent.truncate(slash == 0 ? 1 : slash);
    struct stat st;
    // stat follows links, so a link to a folder counts as an existing parent. A parent that is a
    // plain file, or that stat cannot reach for whatever reason, leads to 3.
    if (::stat(QFile::encodeName(parent).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return ErrorFileNotFound;
    return ErrorPathNotFound;
}

// An HRESULT of the form 0x8007nnnn is cut to its low 16 bits, so 0x80070005 finds the text of 5.
// Others, such as 0x80041326, are looked up whole, which is why the table holds them in full.
QString systemMessage(quint32 code)
{
    // HRESULTs that carry a Windows error have its text
    if ((code & 0xFFFF0000u) == 0x80070000u)
        code &= 0xFFFF;
    static const QHash<quint32, const char *> texts = {
        {0, "The operation completed successfully."},
        {1, "Incorrect function."},
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {4, "The system cannot open the file."},
        {5, "Access is denied."},
        {6, "The handle is invalid."},
        {8, "Not enough memory resources are available to process this command."},
        {13, "The data is invalid."},
        {15, "The system cannot find the drive specified."},
        {17, "The system cannot move the file to a different disk drive."},
        {18, "There are no more files."},
        {19, "The media is write protected."},
        {21, "The device is not ready."},
        {23, "Data error (cyclic redundancy check)."},
        {29, "The system cannot write to the specified device."},
        {30, "The system cannot read from the specified device."},
        {31, "A device attached to the system is not functioning."},
        {32, "The process cannot access the file because it is being used by another process."},
        {33, "The process cannot access the file because another process has locked a portion of the file."},
        {38, "Reached the end of the file."},
        {39, "The disk is full."},
        {50, "The request is not supported."},
        {53, "The network path was not found."},
        {64, "The specified network name is no longer available."},
        {67, "The network name cannot be found."},
        {80, "The file exists."},
        {82, "The directory or file cannot be created."},
        {85, "The local device name is already in use."},
        {87, "The parameter is incorrect."},
        {112, "There is not enough space on the disk."},
        {120, "This function is not supported on this system."},
        {121, "The semaphore timeout period has expired."},
        {122, "The data area passed to a system call is too small."},
        {123, "The filename, directory name, or volume label syntax is incorrect."},
        {131, "An attempt was made to move the file pointer before the beginning of the file."},
        {145, "The directory is not empty."},
        {161, "The specified path is invalid."},
        {170, "The requested resource is in use."},
        {183, "Cannot create a file when that file already exists."},
        {193, "The file is not a valid application."},
        {206, "The filename or extension is too long."},
        {223, "The file size exceeds the limit allowed and cannot be saved."},
        {258, "The wait operation timed out."},
        {259, "No more data is available."},
        {267, "The directory name is invalid."},
        {424, "The directory holds another entry whose name differs only in case."},
        {535, "There is a process on other end of the pipe."},
        {1117, "The request could not be performed because of an I/O device error."},
        {1155, "No application is associated with the specified file for this operation."},
        {1168, "Element not found."},
        {1202, "The local device name has a remembered connection to another network resource."},
        {1219, "Multiple connections to a server or shared resource by the same user, using more than one user name, are not allowed. Disconnect all previous connections to the server or shared resource and try again."},
        {1223, "The operation was canceled by the user."},
        {1314, "A required privilege is not held by the client."},
        {1326, "The user name or password is incorrect."},
        {1332, "No mapping between account names and security IDs was done."},
        {1327, "Account restrictions are preventing this user from signing in."},
        {1450, "Insufficient system resources exist to complete the requested service."},
        {1920, "The file cannot be accessed by the system."},
        {1921, "The name of the file cannot be resolved by the system."},
        {2250, "This network connection does not exist."},
        {4390, "The file or directory is not a reparse point."},
        // Codes of the task service (platform/WinTaskService.h).
        {0x00041300, "Task is ready to run at its next scheduled time."},
        {0x00041301, "Task is currently running."},
        {0x00041303, "Task has not yet run."},
        {0x00041306, "The last run of the task was terminated by the user."},
        {0x80010119, "Security must be initialized before any interfaces are marshalled or unmarshalled. It cannot be changed once initialized."},
        {0x80041315, "The Task Scheduler service is not running."},
        {0x80041319, "The task XML is missing a required element or attribute."},
        {0x8004131A, "The task XML is malformed."},
        {0x80041326, "The task is disabled."},
    };
    // Texts are read as Latin-1, so new entries must keep to that character set.
    const auto it = texts.constFind(code);
    return it == texts.constEnd() ? QString() : QString::fromLatin1(it.value());
}

} // namespace win

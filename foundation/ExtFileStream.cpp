/*
 * Wraps a platform file handle as a QIODevice, with control over sharing and with system error
 * codes. A constructor either opens the file or throws, so the handle is valid from then until
 * close. Read and Write return an error code and move the device position themselves, while
 * readData and writeData serve QIODevice's own calls, which do that for them. Both routes share
 * one handle and its file pointer, so mixing them works only while pointer and position agree.
 */
#include "foundation/ExtFileStream.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtilsConsts.h"
#include "platform/WinError.h"

namespace {

// The arguments are passed in order, so they must follow the placeholders of the text: for the
// open and create errors, file name and then system message.
QString formatText(const QString &text, const QStringList &args)
{
    TVarRecs recs;
    for (const QString &a : args)
        recs.append(TVarRec(a));
    return SafeFormat(text, recs);
}

quint32 shareOf(int shareBits)
{
    // The mask drops the access bits, so a whole mode can be passed. The constants say what others
    // are denied, the result what they may do: denying write leaves them reading.
    switch (shareBits & 0xF0) {
    case fmShareDenyWrite:
        return win::ShareRead;
    case fmShareDenyRead:
        return win::ShareWrite;
    case fmShareDenyNone:
        return win::ShareRead | win::ShareWrite;
    default: // compatible and exclusive
        return win::ShareNone;
    }
}

} // namespace

EExtFileStreamError EExtFileStreamError::CreateResFmt(const QString &text, const QStringList &args,
                                                      int FError)
{
    return EExtFileStreamError(formatText(text, args), FError);
}

ECopyError ECopyError::CreateResFmt(const QString &text, const QStringList &args, int FError)
{
    return ECopyError(formatText(text, args), FError);
}

TExtFileStream::TExtFileStream(const QString &AFileName, quint16 Mode)
    : TExtFileStream(AFileName, Mode, 0)
{
}

TExtFileStream::TExtFileStream(const QString &AFileName, quint16 Mode, quint32 Rights)
    : FFileName(AFileName)
{
    // Creating empties an existing file (CreateAlways) and always opens for reading and writing;
    // the low byte then carries just the sharing.
    if ((Mode & 0xFF00) == fmCreate) {
        int shareBits = Mode & 0xFF;
        if (shareBits == 0xFF)
            shareBits = fmShareExclusive;
        FHandle = win::createFile(AFileName, win::GenericRead | win::GenericWrite, shareOf(shareBits),
                                  win::CreateAlways, Rights);
        if (FHandle == win::InvalidHandle) {
            // The code is saved at once, before building the message makes further calls that
            // could replace it.
            const int e = int(win::lastError());
            throw EExtFileStreamError::CreateResFmt(FileUtilsConsts::rsCannotCreateFile(),
                                                    {AFileName, SystemErrorText(quint32(e))}, e);
        }
        QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
        return;
    }
    quint32 access = win::GenericRead;
    QIODevice::OpenMode qmode = QIODevice::ReadOnly;
    // The low two bits choose the access, and anything but write or read-write means reading. The
    // handle's access and the QIODevice mode are set as a pair, so the device does not offer what
    // the handle would refuse.
    switch (Mode & 3) {
    case fmOpenWrite:
        access = win::GenericWrite;
        qmode = QIODevice::WriteOnly;
        break;
    case fmOpenReadWrite:
        access = win::GenericRead | win::GenericWrite;
        qmode = QIODevice::ReadWrite;
        break;
    default:
        break;
    }
    // OpenExisting makes a missing file an error instead of creating it.
    FHandle = win::createFile(AFileName, access, shareOf(Mode & 0xF0), win::OpenExisting, Rights);
    if (FHandle == win::InvalidHandle) {
        const int e = int(win::lastError());
        throw EExtFileStreamError::CreateResFmt(FileUtilsConsts::rsCannotOpenFile(),
                                                {AFileName, SystemErrorText(quint32(e))}, e);
    }
    QIODevice::open(qmode | QIODevice::Unbuffered);
}

TExtFileStream::~TExtFileStream()
{
    // QIODevice's destructor knows nothing of the handle, so it has to be released here.
    close();
}

// Can be called repeatedly, since the handle is reset after closing. QIODevice closes first, so
// whoever reacts to its aboutToClose signal still finds a valid handle.
void TExtFileStream::close()
{
    if (isOpen())
        QIODevice::close();
    if (FHandle != win::InvalidHandle) {
        win::closeHandle(FHandle);
        FHandle = win::InvalidHandle;
    }
}

// Returns 0 or a system error code, with ReadCount at -1 on failure. A short read is no failure,
// so callers must look at ReadCount as well.
int TExtFileStream::Read(void *Buffer, qint64 Count, qint64 &ReadCount)
{
    qint64 n = 0;
    if (FHandle == win::InvalidHandle || !win::readFile(FHandle, Buffer, Count, &n)) {
        ReadCount = -1;
        return FHandle == win::InvalidHandle ? int(win::ErrorInvalidHandle) : int(win::lastError());
    }
    ReadCount = n;
    // Keep the device position in step with the handle.
    QIODevice::seek(pos() + n);
    return 0;
}

int TExtFileStream::Write(const void *Buffer, qint64 Count, qint64 &WriteCount)
{
    qint64 n = 0;
    if (FHandle == win::InvalidHandle || !win::writeFile(FHandle, Buffer, Count, &n)) {
        WriteCount = -1;
        return FHandle == win::InvalidHandle ? int(win::ErrorInvalidHandle) : int(win::lastError());
    }
    WriteCount = n;
    // The base class version is called on purpose: the write has already moved the file pointer,
    // and just the device position has to follow.
    QIODevice::seek(pos() + n);
    return 0;
}

qint64 TExtFileStream::size() const
{
    qint64 s = 0;
    // A result of 0 can also mean a closed handle or a failed query, not just an empty file.
    if (FHandle == win::InvalidHandle || !win::getFileSize(FHandle, &s))
        return 0;
    return s;
}

bool TExtFileStream::seek(qint64 pos)
{
    // The file pointer moves first; if that fails, the device position stays where it was and the
    // two still agree.
    if (FHandle == win::InvalidHandle || !win::setFilePointer(FHandle, pos, win::FileBegin))
        return false;
    return QIODevice::seek(pos);
}

qint64 TExtFileStream::readData(char *data, qint64 maxSize)
{
    qint64 n = 0;
    if (FHandle == win::InvalidHandle || !win::readFile(FHandle, data, maxSize, &n)) {
        setErrorString(win::systemMessage(win::lastError()));
        return -1;
    }
    // The position is not touched here, because QIODevice advances it by the returned count; doing
    // it here too would count the bytes twice.
    return n;
}

qint64 TExtFileStream::writeData(const char *data, qint64 maxSize)
{
    qint64 n = 0;
    if (FHandle == win::InvalidHandle || !win::writeFile(FHandle, data, maxSize, &n)) {
        setErrorString(win::systemMessage(win::lastError()));
        // If 4096 of 10000 bytes were written before the error, 4096 is returned so that the
        // position stays right. Only a write that stored nothing reports -1.
        return n > 0 ? n : -1;
    }
    return n;
}

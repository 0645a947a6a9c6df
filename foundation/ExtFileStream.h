// A file stream on a handle of the platform's file layer that reports Windows error codes, and
// the exceptions of file access and of the simple file copy.
#pragma once

#include "foundation/Exceptions.h"
#include "platform/WinFile.h"

#include <QIODevice>
#include <QString>

// Open modes in the classic 16-bit form: access in the low two bits, sharing in bits 4..6,
// and fmCreate ($FF00) to create (replace) the file.
enum : quint16 {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

// An I/O error with the Windows error code.
class EInOutError : public Exception
{
public:
    EInOutError(const QString &message, int code) : Exception(message), ErrorCode(code) {}
    int ErrorCode;
};

class EExtFileStreamError : public EInOutError
{
public:
    EExtFileStreamError(const QString &Msg, int FError) : EInOutError(Msg, FError) {}
    // The message is formatted from a text with "%s" place holders.
    static EExtFileStreamError CreateResFmt(const QString &text, const QStringList &args, int FError);
};

// Raised only by CopyFileWithAttributes.
class ECopyError : public EExtFileStreamError
{
public:
    ECopyError(const QString &Msg, int FError) : EExtFileStreamError(Msg, FError) {}
    static ECopyError CreateResFmt(const QString &text, const QStringList &args, int FError);
};

class TExtFileStream : public QIODevice
{
public:
    // Raises EExtFileStreamError ("Cannot create file ..." / "Cannot open file ...").
    TExtFileStream(const QString &AFileName, quint16 Mode);
    // Rights: the attributes a created file gets.
    TExtFileStream(const QString &AFileName, quint16 Mode, quint32 Rights);
    ~TExtFileStream() override;

    // One read or write of up to Count bytes: 0 or the Windows error code (the count is then -1).
    int Read(void *Buffer, qint64 Count, qint64 &ReadCount);
    int Write(const void *Buffer, qint64 Count, qint64 &WriteCount);

    QString FileName() const { return FFileName; }
    win::Handle Handle() const { return FHandle; }

    // QIODevice
    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;
    void close() override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    QString FFileName;
    win::Handle FHandle = win::InvalidHandle;
};

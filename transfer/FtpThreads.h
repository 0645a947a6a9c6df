// Worker threads that move one file over FTP: upload (plain, gzip copy, one-entry zip copy or
// encrypted copy, optionally verified by downloading it again), download (unpacking and
// decrypting on the way) and comparison of a remote backup with its local source. They use a
// connected client that the caller owns; the caller must not use the client while a worker runs.
#pragma once

#include "transfer/GUnZipThread.h"
#include "transfer/GZipThread.h"

class TExtFtp;
class TEncryption;

class TWriteFtpThread : public TGZipThread
{
public:
    // Uploads ASourceName as ADestName into ADestDir: TCopyOption::Compress gzip copy, TCopyOption::ZipCompress one-entry
    // zip copy, TCopyOption::Verify download and compare afterwards; encrypted when AEncryption is given.
    TWriteFtpThread(TExtFtp *AFtp, const QString &ASourceName, const QString &ADestDir, const QString &ADestName,
                    TEncryption *AEncryption, TCopyOptions AOptions, bool ASuspend, quint32 ABufSize,
                    QThread::Priority APriority = QThread::NormalPriority);
    ~TWriteFtpThread() override;

    // Size of the uploaded data (for a zip copy the size of the source).
    qint64 DestSize() const { return FFileSize; }
    // Stops the worker: the running transfer is aborted; returns when the worker is done.
    void CancelThread() override;

protected:
    void Execute() override;
    // A worker freed before it is done: the running transfer is aborted.
    void ReleaseThread() override;

private:
    quint32 Upload();
    quint32 VerifyUpload(QIODevice *data);

    TExtFtp *FFtp;
    bool FZipCompress;
    bool FVerify;
    QString FDestDir;
    qint64 FFileSize = 0;
};

class TReadFtpThread : public TGUnZipThread
{
public:
    // Downloads remote ASourceName (listed size AFileSize) into local ADestName, unpacking a gzip
    // copy (ACompress) or a one-entry zip copy (AZipCompress) and decrypting with AEncryption.
    TReadFtpThread(TExtFtp *AFtp, const QString &ASourceName, const QString &ADestName, qint64 AFileSize,
                   TEncryption *AEncryption, bool ACompress, bool AZipCompress, bool ASuspend, quint32 ABufSize,
                   QThread::Priority APriority = QThread::NormalPriority);
    ~TReadFtpThread() override;

    // Unix time from the header of a gzip, zip or encrypted copy; 0 when none.
    quint32 ModTime() const { return FModTime; }
    void CancelThread() override;

protected:
    void Execute() override;
    void ReleaseThread() override;

    // Downloads the remote file into D and checks that the whole listed size arrived.
    quint32 Download(QIODevice *D);
    // Turns the downloaded gzip or zip copy in S into plain data in D.
    quint32 UnpackCopy(QIODevice *S, QIODevice *D);
    // Decrypts the downloaded encrypted copy in S into D.
    quint32 DecryptCopy(QIODevice *S, QIODevice *D);

    TExtFtp *FFtp;
    quint32 FModTime = 0;
    bool FZipCompress;
    bool FGzCompress;
    qint64 FFileSize;
};

class TCompareFtpThread : public TReadFtpThread
{
public:
    // Compares the remote backup ASourceName with the local source ADestName.
    using TReadFtpThread::TReadFtpThread;
    qint64 DestSize() const { return FFileSize; }

protected:
    void Execute() override;
};

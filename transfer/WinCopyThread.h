// TWinCopyThread: the backup engine's worker for every file of a local backup. One option set
// chooses the storage form (plain copy, copy by the system, gzip copy, one-entry zip copy,
// encrypted copy), its verification and the finishing steps.
#pragma once

#include "transfer/GZipThread.h"

class TWinCopyThread : public TGZipThread
{
public:
    // Options: TCopyOption::Compress gzip copy (or deflated zip entry with TCopyOption::ZipCompress),
    // TCopyOption::ZipCompress one-entry zip copy, TCopyOption::Verify, TCopyOption::Overwrite, TCopyOption::Storage, TCopyOption::AltStreams,
    // TCopyOption::Permissions, TCopyOption::Attributes, TCopyOption::TimeStamp, TCopyOption::CreationTime, TCopyOption::CheckTime, TCopyOption::NoCache,
    // TCopyOption::ResetArchive. An option left out turns its property off. With an encryption object and
    // neither TCopyOption::Compress nor TCopyOption::ZipCompress the copy is an encrypted copy (".enc").
    TWinCopyThread(const QString &ASourceName, const QString &ADestName, TEncryption *AEncryption,
                   TCopyOptions AOptions, bool ASuspend, quint32 ABufSize,
                   QThread::Priority APriority = QThread::NormalPriority);

    // A verified copy (not one by the system's own copy) can be run in parts by a queue: its
    // files are written first, flushed and read back later.
    bool RunsInParts() const override;

protected:
    void Execute() override;
    void ExecuteSecondPart() override;
    // Writes the copy in the chosen form (held at its flush in the first part of a run in parts).
    quint32 WriteCopy();
    // Reads the copy back and checks it (after its flush).
    quint32 CheckCopy();

    bool FZipCompress;
};

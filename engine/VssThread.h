// The shadow-copy thread: owns one requester, creates a shadow copy of one drive and hands back
// the shadow copy's device name. The backup run creates it with CreateVssThread for the drive of
// its first source entry, sets the log and the status output, starts it and polls IsTerminated
// (no time limit); after the backup it calls DeleteShadowCopy and frees the thread, which
// releases the requester and with it the shadow copy.
//
// The status handler is called on the shadow-copy thread: the owner hands the text to the GUI
// thread (a queued call). The requester's log has no lock: the owner writes to it only before
// Start or after IsTerminated, and reads ShadowDeviceName and Success only after IsTerminated.
#pragma once

#include "engine/VolumeShadowCopy.h"

#include <QThread>

#include <atomic>
#include <memory>

class TVssThread : public QThread
{
public:
    // Created suspended: nothing runs until Start.
    explicit TVssThread(const QString &Drive);
    ~TVssThread() override;

    void SetLogFileName(const QString &Name) { FVolumeShadowCopy->SetLogFileName(Name); }
    void SetWriteLog(bool On) { FVolumeShadowCopy->SetWriteLog(On); }
    void SetShowStatus(const TOutputString &Handler) { FVolumeShadowCopy->SetShowStatus(Handler); }
    void WriteLineToLog(const QString &Line) { FVolumeShadowCopy->WriteLineToLog(Line); }
    void SaveBackupComponentsDocument(const QString &FileName)
    {
        FVolumeShadowCopy->SaveBackupComponentsDocument(FileName);
    }
    // Completes the backup (success); the shadow copy goes when the thread is freed.
    void DeleteShadowCopy() { FVolumeShadowCopy->BackupComplete(true); }

    void Start() { start(QThread::NormalPriority); }
    bool IsTerminated() const { return FTerminated.load(); }

    QString Drive() const { return FDrive; }
    QString ShadowDeviceName() const { return FShadowDeviceName; }
    bool Success() const { return FSuccess; }
    TVolumeShadowCopy &Requester() { return *FVolumeShadowCopy; }

protected:
    void run() override;

private:
    std::unique_ptr<TVolumeShadowCopy> FVolumeShadowCopy;
    QString FDrive;
    QString FShadowDeviceName;
    bool FSuccess = false;
    std::atomic<bool> FTerminated{false};
};

// Sets the process-wide COM security and returns a new suspended thread for Drive (a drive root
// with trailing "\"). RPC_E_TOO_LATE (security already set) is accepted when AcceptTooLate is
// given; any other failure raises EOleError "ERROR : COM call "CoInitializeSecurity" failed.
// (<error text>)".
std::unique_ptr<TVssThread> CreateVssThread(const QString &Drive, bool AcceptTooLate);

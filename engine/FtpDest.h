// A backup run into a folder on an FTP server: the connection and the remote folder of the run,
// the cycle folder, the remote folder of each source entry with its clearing, the walk that
// uploads the files (temporary name first, renamed into place after success), remote security
// copies of replaced files, the remote time-stamp and link files, the upload of finished zip
// archives part by part, and the synchronisation of the remote folders with their sources.
//
// TFtpDest belongs to one run and works with what the run gives its destinations (TDestRun): its
// counters, log and display. GUI thread.
#pragma once

#include "WalkDest.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/FileUtils.h"
#include "transfer/CopyThread.h"
#include "transfer/ExtFtp.h"

#include <QSet>
#include <QString>

#include <memory>

class TStoredNames;
class TDestRun;
class TExtensionList;
struct TCopyProps;

class TFtpDest : public TWalkDest
{
public:
    explicit TFtpDest(TDestRun &Run);
    ~TFtpDest();

    // Connects, logs in and enters (creating) the remote folder of the task. False when the
    // destination cannot be used; the run's failure text then says why.
    bool Prepare();
    // The run's questions (TWalkDest): Prepare; the server named; the cycle folder created and
    // entered below the remote root; the time-stamp file of the remote root.
    bool PrepareRun(bool MediaAsk, int FinalTimeout) override;
    void ReportUnavailable(const QString &BaseDest) override;
    bool EnterCycleFolder(const QString &Folder) override;
    TDateTime ReadTimestamp() override;
    // The FTP server of the task.
    QString TaskDestination() const override;
    bool WriteTimestamp(TDateTime Stamp);
    // One source entry of the entry loop in the non-zip modes and the folder archive modes: its
    // remote folder, its clearing and synchronisation, the walk and the removal of emptied folders.
    TEntryStart BeginEntry(const QString &Source, const QString &Drive, const QString &RelPath,
                           TEntryPlace &Place) override;
    bool ClearEntry(const TEntryPlace &Place, const TExtensionList &Entry, int &Deleted, QString &Detail,
                    bool &Ready) override;
    bool SyncEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place) override;
    void WalkEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place) override;
    void FinishEntry(const QString &Source, const TEntryPlace &Place) override;
    // The end of the run: the shadow copy's components document into the tree root, the
    // time-stamp file and the disconnection.
    void FinishRun(bool WriteStamp, const QString &ShadowDocument) override;

    // Uploads the archive LocalZip with all its parts into the remote folder FtpDir (made when
    // missing) as ZipName: every part under a temporary name first, then, when all arrived (and
    // were verified when asked), renamed over the previous archive. A failure removes the parts
    // uploaded so far and keeps the previous archive. NumSeg gets the number of parts, Size their
    // total size. 0 or the copy error code of the first failure.
    int UploadZipToFtp(const QString &LocalZip, const QString &FtpDir, const QString &ZipName, int &NumSeg,
                       qint64 &Size, bool DeleteLocal);

    // Removes the archive ZipName and its segments from the remote folder FtpDir; a folder or an
    // archive that is not there is no failure. 0 or the copy error code of the first failure.
    int DeleteZipOnFtp(const QString &FtpDir, const QString &ZipName);

    // Synchronises the remote folder of an entry with its source (the caller's wrapper with its
    // log lines). False when the synchronisation reported errors.
    bool RunFtpSync(TExtensionList &Entry, const QString &Source, const QString &SubPath, const QString &FtpDir);

    TExtFtp *Ftp() { return m_ftp.get(); }
    QString RemoteRoot;  // the remote folder of the run (after the cycle folder)

private:
    // The walk's destination.
    void WriteLinkInfo(const TWalkFolder &F, const QString &Target, int Kind) override;
    TEnter EnterFolder(TWalkFolder &F) override;
    bool ListFolder(TWalkFolder &F) override;
    void DropChangedKinds(TWalkFolder &F, const QStringList &Subs, const QStringList &Files,
                          const TStoredNames &Names) override;
    // The item Name of the remote folder DestDir/SubPath (the walk's folders; Dir: a folder)
    // whose source changed kind goes (TDestRun::DropOldKind). The client stands where it stood.
    bool dropOldKind(const QString &DestDir, const QString &SubPath, const QString &Name, bool Dir);
    int ProcessFile(TWalkFolder &F, const TFileInfo &Info, const TFileTimestamps &Times, const TStoredNames &Names,
                    bool &ArchivePending) override;
    bool FilesEnd(TWalkFolder &F, bool &ArchivePending) override;
    void LeaveFolder(TWalkFolder &F) override;
    // Settles what a broken-off run left of the previous archive ZipName of the current remote
    // folder under its side names (read from the folder's listing).
    void settleArchiveAside(const QString &ZipName);
    // Settles what a broken-off run left under the side name Side of the stored name EName.
    void settleSide(const QString &EName, const QString &Side);
    // Side: where the stored copy waits while the new one takes its name (never a stored name).
    int uploadFile(TCopyProps &Props, const QString &RemoteDir, bool Exists, const QString &Side);
    quint32 runUpload(const QString &Source, const QString &RemoteDir, const QString &Name, TCopyOptions Flags,
                      QString &ErrMsg, bool UseEncryption);
    // Moves the replaced remote version EName to its security name. False when it stays.
    // CopyName gets the name the old copy took (relative to the file's folder), which is never
    // the stored name of another file of Names.
    bool makeSecurityCopy(const QString &EName, const TStoredNames *Names, QString *CopyName = nullptr);
    // Uploads the shadow copy's components document into the tree root of the run.
    void storeShadowDocument(const QString &Document);
    bool listed(const QString &Name);
    // A listed file whose name is Name in another case; empty when none.
    QString listedOtherwise(const QString &Name);

    TDestRun &R;
    std::unique_ptr<TExtFtp> m_ftp;
    // The entry's files went through this destination's own walk (FinishEntry).
    bool m_walked = false;
};

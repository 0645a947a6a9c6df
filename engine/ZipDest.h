// The zip storage methods of a backup run: one archive for the whole run, one per source entry,
// or one per folder (by drive and subfolder, by subfolder). Files go into the archive through the zip
// writer's queue, so several are compressed at once while the walk decides the next ones.
//
// Every archive is written under a temporary name and takes its final name only when it is
// complete (written, and verified when the task asks); only then is the previous archive
// deleted or turned into an older version, always together with its segment files. A failed
// archive is deleted and the previous one stays. A file counts as copied, gets its log line and
// has its source cleared or deleted only once the archive that holds it is in place.
// GUI thread only.
#pragma once

#include "DestRun.h"
#include "WalkDest.h"
#include "ZipArchiveFiles.h"
#include "ZipPendingFiles.h"

#include "tasks/StorageMode.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TZipWrite;

// Uploads a finished archive (and its segments) from the local temporary folder into an FTP
// folder under ZipName; NumSeg gets the number of parts, Size their total size; DeleteLocal
// removes each local part after its transfer. 0 or the copy error code of the first failing part.
using TZipUploadFn = std::function<int(const QString &LocalZip, const QString &FtpDir, const QString &ZipName,
                                       int &NumSeg, qint64 &Size, bool DeleteLocal)>;

// What one archive of a zip storage method holds: everything of the run (one folder), one source
// entry (by root folder), or one folder of the walk (by drive and subfolder, by subfolder).
enum class TZipScope : quint8 { Run, Entry, Folder };
constexpr TZipScope ZipScopeOf(TStorageMode Mode)
{
    return Mode.IsOneFolder() ? TZipScope::Run : Mode.IsByRootFolder() ? TZipScope::Entry : TZipScope::Folder;
}

// The zip storage modes as the destination of the walk and of the entry loop. The archives of
// the run or of each entry take the walk's folders and files themselves; the archives of single
// folders go into the folders of a plain destination (a local folder, or an FTP folder for which
// they are built in the temporary folder and uploaded), whose entry steps they follow.
class TZipDest : public TWalkDest
{
public:
    // Base: the destination of the task's kind (a local folder, an FTP folder) that receives the
    // archives; it answers the run's questions about the folder of the run (its preparation,
    // cycle folder, time-stamp file, end). Entries: the destination whose entry steps (place,
    // clearing, preparing, synchronising and finishing an entry's folder) the folder archives
    // follow; for the archives of the run or of an entry the local folder that holds them (its
    // preparing and finishing), null for an FTP server. Folders: the local folder destination
    // whose folders take the folder archives (null for an FTP server and for the archives of the
    // run or of an entry).
    // Scope: what one archive holds.
    TZipDest(TDestRun &Run, TZipScope Scope, TWalkDest &Base, TWalkDest *Entries, TWalkDest *Folders);
    // An archive still open is discarded (its temporary files deleted).
    ~TZipDest() override;
    TZipDest(const TZipDest &) = delete;
    TZipDest &operator=(const TZipDest &) = delete;

    // The archive file name of the run (from "zipname" of the command line or the task's pattern).
    QString ZipName;
    // The archive of the run could not be created (the entry loop ended).
    bool CreationFailed = false;
    // The upload of finished archives to an FTP destination (the FTP destination kind sets it),
    // and the remote folder that receives the archive of the run or of an entry.
    TZipUploadFn UploadZipToFtp;
    // Removes an archive (and its segments) from an FTP folder; 0 when it is gone or was not there.
    std::function<int(const QString &FtpDir, const QString &ZipName)> DeleteZipOnFtp;
    QString FtpDir;
    // The remote folder of the run (FTP), asked once the folder is prepared and entered.
    std::function<QString()> FtpRoot;

    // ---- the run ----
    // The folder of the run is the base destination's; the archives of the run are finished
    // before its end. The one archive of the run holds the shadow copy's components document.
    bool PrepareRun(bool MediaAsk, int FinalTimeout) override;
    void ReportUnavailable(const QString &BaseDest) override;
    bool EnterCycleFolder(const QString &Folder) override;
    TDateTime ReadTimestamp() override;
    void FinishRun(bool WriteStamp, const QString &ShadowDocument) override;
    // Archives are written anew every run: nothing is cleared, every selected file is taken.
    bool MayClear() const override { return false; }
    bool StoresSeparateFiles() const override { return false; }
    bool IsLocalFolder() const override { return m_base.IsLocalFolder(); }
    QString TaskDestination() const override { return m_base.TaskDestination(); }
    bool NameUsable() const override { return m_base.NameUsable(); }
    QString ArchiveName() const override { return ZipName; }

    // ---- entry loop ----
    // The archives of the run or of each entry prepare the archive of an entry: a new one for
    // every entry, the run's one with the first available entry; TEntryStart::End when the archive could not be created. The folder
    // archive modes take the entry's place from their folder destination.
    TEntryStart BeginEntry(const QString &Source, const QString &Drive, const QString &RelPath,
                           TEntryPlace &Place) override;
    // The zip modes never clear nor synchronise (the run's switches); a folder destination
    // still answers for its folders.
    bool ClearEntry(const TEntryPlace &Place, const TExtensionList &Entry, int &Deleted, QString &Detail,
                    bool &Ready) override;
    void PrepareEntry(const QString &Source, const QString &RelPath, const TEntryPlace &Place) override;
    bool SyncEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place) override;
    void WalkEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place) override;
    // Every result of the entry's files is in; an archive of the entry is written, verified and
    // put in place (or discarded); the run's one archive counts the files of the entry that went
    // into it, since that is put in place only at the end of the run.
    void EntryWalked() override;
    int EntryCopied(int Copied) const override;
    void FinishEntry(const QString &Source, const TEntryPlace &Place) override;

    // ---- the walk ----
    // Archives record no links.
    void WriteLinkInfo(const TWalkFolder &F, const QString &Target, int Kind) override;
    // The archives of the run or of an entry: the folder's entry in the archive (false skips its
    // files); the folder archives: the folder of the folder destination.
    TEnter EnterFolder(TWalkFolder &F) override;
    // The folder archives: the folder's archive is made. False skips its files.
    bool FilesStart(TWalkFolder &F, bool FilesOk) override;
    // Zip archives take every selected file, without comparison: 0 go on, 1 the walk ends.
    int ProcessFile(TWalkFolder &F, const TFileInfo &Info, const TFileTimestamps &Times, const TStoredNames &Names,
                    bool &ArchivePending) override;
    // End of a folder's files: the folder archives finish the folder's archive. ArchivePending is set
    // when a file of the folder kept its archive bit.
    bool FilesEnd(TWalkFolder &F, bool &ArchivePending) override;
    void FinishFolder(TWalkFolder &F, const TFileTimestamps &DirTimes, quint32 DirAttr) override;
    // A folder archive still open (the walk was stopped) is discarded.
    void LeaveFolder(TWalkFolder &F) override;

    // Commands of the progress window.
    void Pause(bool Paused) override;
    void Cancel() override;

    // Turns the archive into the newest older version and moves the older ones on, each with its
    // segment files. Failed renames count as errors (or warnings, when only attributes failed).
    void RotateZipVersions(const QString &ArchiveName);

private:
    // The run's one archive at the end of the run: it is finished; a problem sets FailureText.
    void finishArchive();
    bool localDest() const;
    bool perFolder() const;
    // The previous archive of a folder that has no file to back up any more.
    void removeStaleArchive(const QString &SubPath);
    // Prepares the archive of an entry (the archives of the run or of each entry); Dest gets the
    // text of the entry's destination line. False when the archive could not be created.
    bool beginArchive(const QString &SourcePath, const QString &Drive, const QString &RelPath, QString &Dest);
    // The archives of the run or of an entry: the folder's entry in the archive. False skips its files.
    bool addFolder(const QString &CurSrc, bool Root);
    // True when a file of the folder kept its archive bit.
    bool folderEnd(const QString &CurSrc, const QString &SubPath);
    bool createArchive(const QString &TempName, const QString &BaseDir);
    // Discards the open archive: closed, deleted with its segments.
    void discard();
    // Writes the directory and verifies; 0 or the zip error code (logged). Closes the writer.
    quint32 closeArchive(const QString &VerifyName, int &NumSeg);
    // Replaces the previous archive by the new one: 0, or > 0 an error (logged).
    int putInPlace(const QString &Temp, const QString &Final);
    // The run's archive did not reach the FTP server: kept in a folder the user picks (a run that
    // may ask), else deleted.
    void keepFailedUpload(int NumSeg);
    // The files of the archive now in place: counted, listed, their sources cleared or deleted.
    void commitSources();
    // The archive did not stay: its files are not reported as copied.
    void dropSources() { m_sources.Clear(); }
    int onFileResult(int Code, TCopyProps &Props);
    bool onTimeout();
    QString entryName(const QString &SourceName) const;
    QString ftpTempName() const;

    TDestRun &r;
    const TTaskSettings &S;
    const TZipScope m_scope;
    TWalkDest &m_base;
    TWalkDest *const m_entries;
    TWalkDest *const m_folders;
    std::unique_ptr<TZipWrite> m_archive;
    QString m_final;    // final name (local) or the name on the server (FTP)
    QString m_temp;     // the temporary archive
    QString m_baseDir;  // entry names are relative to it
    QString m_shown;    // archive name in the folder lines (the folder archives)
    bool m_failed = false;
    bool m_abortWalk = false;
    std::shared_ptr<int> m_folderAdded;
    int m_folderQueued = 0; // files of the folder handed to its archive (added or failed)
    std::shared_ptr<bool> m_folderPending;
    // The files in the archive being built: each counts as copied, is listed and has its source
    // cleared or deleted only once that archive is in place.
    TZipPendingFiles m_sources;
    int m_entryAdded = 0; // files of the current entry added to the archive
};

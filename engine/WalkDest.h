// Where the walk of a source folder tree puts its files. The walk itself (selection of folders
// and files, links, the listing of every source folder, the source's archive bits and emptied
// folders, the totals) is one piece of code in TBackupRun; a destination only enters and leaves
// its folders, decides and copies a file, and finishes a folder: a local folder, a folder on an
// FTP server, or the zip archives being built (TZipDest).
// GUI thread only.
#pragma once

#include "foundation/DateTimeUtils.h"
#include "foundation/FileTimestamps.h"
#include "foundation/FileUtils.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TExtensionList;
class TStoredNames;

// The stored copies found in one destination folder (one listing per folder), by name
// without regard to case. Their write times are kept in UTC only (FileTime): DateTime and
// CreationTime stay 0, the local time being worked out only for a log line that shows it.
using TDestListing = QHash<QString, TFileInfo>;

// What the files of one folder report into, also those whose copies are still in flight when
// the walk has gone on: whether a file of the folder kept its archive bit.
struct TFolderState
{
    bool ArchivePending = false;
};

// One folder of the walk as its destination sees it.
struct TWalkFolder
{
    QString SubPath;      // below the roots of the walk (empty for the root)
    QString DestDir;      // destination root of the walk
    QString CurSrc;       // the source folder, with a trailing delimiter
    QString CurDst;       // DestDir with SubPath (a local destination's folder)
    // A local destination: its listing, read when the first file needs it.
    TDestListing Listing;
    QSet<QString> DestDirs; // the folders beside the listing's files (keys as the listing's)
    bool DestListed = false;
    bool DestKept = false; // the listing was read from the folder, whose names are kept since
    // The destination folder is there but its listing could not be read (the error): what it
    // holds is not known, so none of the folder's files is taken for a new one.
    quint32 DestError = 0;
    bool DestMissing = false; // read ahead, the destination folder was not there under its name
    bool DestThere = false;   // read ahead, the destination folder was there under its name
    // The listing of the parent's destination folder holds no file under this folder's name (in
    // any case): nothing is in the way of making it.
    bool NoFileInTheWay = false;
    bool DestMade = false;    // the walk made the destination folder on entering it
    // An FTP destination: the remote folder of the files, the folder the walk came from and the
    // number of folders entered below it.
    QString RemoteDir;
    QString EntryDir;
    int Levels = 0;
    // Shared with the folder's copies in flight and with its end.
    std::shared_ptr<TFolderState> State = std::make_shared<TFolderState>();
    // The stored names of the folder's files, which every name the destination derives for
    // them is checked against (shared with the copies in flight).
    std::shared_ptr<const TStoredNames> Names;

    // The path of the folder's file Name below the roots of the walk, as the log and the
    // display name it (made only where a line or a copy needs it: most files of a run that
    // finds little to copy need none).
    QString RelOf(const QString &Name) const
    {
        return SubPath.isEmpty() ? Name : SubPath + QLatin1Char('\\') + Name;
    }
};

// The end of a folder of the walk (its source's archive bit, its destination folder's attributes
// and times, the emptied source folder, the totals), run with the folder it ends.
using TFolderEnd = std::function<void(TWalkFolder &F)>;

// Where one source entry goes.
struct TEntryPlace
{
    QString Folder;  // in the form of the run's written folders (clearing and synchronisation guards)
    QString Shown;   // in the log, the display and the mail
    QString WalkDir; // the destination root handed to the walk
    QString SubPath; // below the destination root of the run (an FTP destination)
};

class TWalkDest
{
public:
    virtual ~TWalkDest() = default;

    // ---- the run (what the run asks of its destination before and after the entry loop) ----
    // The kinds of destination (a local folder, an FTP folder) and the zip archives built into
    // either answer these themselves; the run never asks which destination it has.

    // The destination becomes usable: a local folder is found (its medium waited for where the
    // run may ask, MediaAsk) and made, an FTP server is connected and its folder entered. False
    // when it cannot be used (logged); the run then ends through ReportUnavailable.
    virtual bool PrepareRun(bool MediaAsk, int FinalTimeout) = 0;
    // The destination that could not be used, in the log and the mail (BaseDest: the destination
    // as the task names it).
    virtual void ReportUnavailable(const QString &BaseDest) = 0;
    // Makes and enters the cycle folder of an alternating schedule below the run's folder.
    virtual bool EnterCycleFolder(const QString &Folder) = 0;
    // The time-stamp file of the run's folder: 0 when there is none.
    virtual TDateTime ReadTimestamp() = 0;
    // The end of a run whose destination was usable: archives still open are finished, the
    // time-stamp file is written when WriteStamp (a run that stored nothing leaves its emptied
    // folder instead), the shadow copy's components document (ShadowDocument, empty when there is
    // none) is stored beside the backup, the destination folder gets the run's time.
    virtual void FinishRun(bool WriteStamp, const QString &ShadowDocument) = 0;

    // The destination as the task names it (a folder, an FTP server), its placeholders not
    // expanded; empty when the task names none.
    virtual QString TaskDestination() const = 0;
    // Whether that name can be used as given (a folder name holding half a UTF-16 character would
    // be turned into another one by the file system).
    virtual bool NameUsable() const { return true; }
    // Whether the destination's folders may be cleared before the copy (the zip archives are
    // written anew every run and clear nothing).
    virtual bool MayClear() const { return true; }
    // Whether the files are stored one by one, each compared with its stored copy: then the
    // per-file settings (compression, streams, summaries, permissions, creation times) and the
    // run's encryption of copies apply, links are recorded, and the run's backup mode is what
    // decides. The zip archives take every selected file anew (the archive bit alone selects).
    virtual bool StoresSeparateFiles() const { return true; }
    // Whether the destination is a folder of this computer (a local, removable or network drive):
    // only such a folder can overlap a source by the host's paths.
    virtual bool IsLocalFolder() const { return false; }
    // The archive name of the run that the programs before and after it get ("%zipname%"); empty
    // when the files are not stored in archives.
    virtual QString ArchiveName() const { return {}; }
    // Commands of the progress window for the work the destination does on its own (the zip
    // writer's queue); the run's copies are paused and cancelled by the run.
    virtual void Pause(bool Paused) { (void)Paused; }
    virtual void Cancel() {}

    // ---- one source entry (the entry loop of the run) ----
    enum class TEntryStart { Go, Next, End };
    // The destination of an entry is set up, shown and logged. TEntryStart::Next skips the entry (an error
    // was counted), TEntryStart::End ends the entry loop.
    virtual TEntryStart BeginEntry(const QString &Source, const QString &Drive, const QString &RelPath,
                                   TEntryPlace &Place) = 0;
    // Clears the entry's folder. Deleted gets the number of files deleted; false when that failed
    // (counted; Detail says why, for the log line). Ready is false when the
    // folder cannot take the entry any more (an error was counted, the entry is skipped).
    virtual bool ClearEntry(const TEntryPlace &Place, const TExtensionList &Entry, int &Deleted, QString &Detail,
                            bool &Ready) = 0;
    // Before the synchronisation and the copy of an entry.
    virtual void PrepareEntry(const QString &Source, const QString &RelPath, const TEntryPlace &Place)
    {
        (void)Source, (void)RelPath, (void)Place;
    }
    // Synchronises the entry's folder with its source. False when that reported errors.
    virtual bool SyncEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place) = 0;
    // The walk of the entry's source into its folder.
    virtual void WalkEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place) = 0;
    // After the entry's walk, before its status line: every result of its files is in.
    virtual void EntryWalked() {}
    // The number of the entry's files its status line counts as copied (Copied: those the run
    // counted for it).
    virtual int EntryCopied(int Copied) const { return Copied; }
    // After the entry's status line and synchronisation: the finishing of its folder.
    virtual void FinishEntry(const QString &Source, const TEntryPlace &Place) = 0;

    // ---- the walk ----

    enum class TEnter { Files, NoFiles, Stop };

    // A link of the source that is not followed, or followed into its own drive folder: the
    // information file that records it at the destination.
    virtual void WriteLinkInfo(const TWalkFolder &F, const QString &Target, int Kind) = 0;
    // A followed link may take its own tree into the folder of its target's drive: that folder
    // for the target Drive and the path RelPath below it; empty when the destination keeps no
    // such folders.
    virtual QString LinkTreeFolder(const QString &Drive, const QString &RelPath) const
    {
        (void)Drive, (void)RelPath;
        return {};
    }
    // Start of a selected folder: the destination folder is made or entered.
    virtual TEnter EnterFolder(TWalkFolder &F) = 0;
    // Before the folder's files (also when FilesOk is false): whether they are taken.
    virtual bool FilesStart(TWalkFolder &F, bool FilesOk) { (void)F; return FilesOk; }
    // The local destination folder's listing (TWalkFolder::Listing) is what ProcessFile looks
    // files up in: the walk then reads it beside the source folder's listing.
    virtual bool ListsDestFolder() const { return false; }
    // Whether ProcessFile takes the files' local write and creation times (TFileInfo::DateTime
    // and CreationTime: two conversions to local time for every file). A destination that
    // compares the UTC write time only gets them where the walk's filters compare them, else 0.
    virtual bool TakesLocalTimes() const { return true; }
    // The files will be taken: the destination folder is listed where it must be. False ends the walk.
    virtual bool ListFolder(TWalkFolder &F) { (void)F; return true; }
    // Before the folder's files, its subfolders walked: stored items whose source changed kind
    // (a stored file under the name of a source subfolder, Subs; a folder under the stored name
    // of a source file, Files) are orphans of their old kind and make room.
    virtual void DropChangedKinds(TWalkFolder &F, const QStringList &Subs, const QStringList &Files,
                                  const TStoredNames &Names)
    {
        (void)F, (void)Subs, (void)Files, (void)Names;
    }
    // One selected file the run takes: decided, copied. 0 go on, 1 the walk ends, 3 the folder's
    // other files are skipped.
    virtual int ProcessFile(TWalkFolder &F, const TFileInfo &Info, const TFileTimestamps &Times,
                            const TStoredNames &Names, bool &ArchivePending) = 0;
    // After the folder's files. ArchivePending is set when a file of the folder kept its archive
    // bit (a local destination's copies still in flight set it in the folder's State). False
    // ends the walk.
    virtual bool FilesEnd(TWalkFolder &F, bool &ArchivePending) = 0;
    // After FilesEnd: the folder's end. A destination whose copies of the folder may still be in
    // flight keeps it until they have ended, in the order of the walk (a folder's times come
    // after its files are written, a parent's after its children's). False ends the walk.
    virtual bool EndFolder(TWalkFolder &F, TFolderEnd End)
    {
        End(F);
        return true;
    }
    // The destination folder of a folder below the root gets the source folder's attributes and times.
    virtual void FinishFolder(TWalkFolder &F, const TFileTimestamps &DirTimes, quint32 DirAttr)
    {
        (void)F, (void)DirTimes, (void)DirAttr;
    }
    // The walk leaves the folder, at its end or early.
    virtual void LeaveFolder(TWalkFolder &F) { (void)F; }
};

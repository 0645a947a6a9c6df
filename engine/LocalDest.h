// The local destination of a backup run: a folder on a local, removable or network drive (also
// the folder that holds the zip archives of the zip storage methods, whose destination follows
// its entry and folder steps). A peer of the FTP folder (FtpDest.h) and the zip archives
// (ZipDest.h): it works with what the run gives its destinations (TDestRun) and nothing else.
//
// Its steps: the folder found, its medium waited for and the folder made; the cycle folder; each
// entry's folder with its clearing, synchronisation, walk and finishing; the decision of every
// file of the walk against its stored copy and the copy handed to the run's copies; the folders'
// attributes and times; the link records; the end of the run in the folder (time-stamp file, the
// shadow copy's components document, the folder's time).
// GUI thread only.
#pragma once

#include "WalkDest.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/FileTimestamps.h"
#include "foundation/FileUtils.h"
#include "tasks/StorageMode.h"

#include <QString>

#include <utility>

class TDestRun;
class TStoredNames;
struct TTaskSettings;

// The copy decision of a local destination for the source file Src against its stored copy Dest
// (null: none) under the stored name EName: Result 0 copy, 1 up to date, 4 too large for the
// target, 5 only the attributes differ; Reason as the log lines tell it (0 new, 1 time, 3 size,
// 4 archive bit); OrigSize the stored copy's original size where the sizes were compared.
struct TLocalDecision
{
    int Result = 0;
    int Reason = 0;
    qint64 OrigSize = 0;
};
TLocalDecision DecideLocalCopy(const TDestRun &Run, const TFileInfo &Src, const TFileInfo *Dest, const QString &EName,
                               bool Compress, bool AsZip, bool Enc);

// The folder the write test of a local destination uses for the first source.
QString DestinationTestFolder(TStorageMode Mode, const QString &DriveId, const QString &Dest, const QString &SourcePath);

class TLocalDest : public TWalkDest
{
public:
    // SecurityFolders: the entry's old security folders are cleaned up after it (not in a folder
    // that holds the archives of the run or of its entries).
    TLocalDest(TDestRun &Run, bool SecurityFolders);

    // ---- the run ----
    bool PrepareRun(bool MediaAsk, int FinalTimeout) override;
    void ReportUnavailable(const QString &BaseDest) override;
    bool EnterCycleFolder(const QString &Folder) override;
    TDateTime ReadTimestamp() override;
    void FinishRun(bool WriteStamp, const QString &ShadowDocument) override;
    bool IsLocalFolder() const override { return true; }
    QString TaskDestination() const override;
    bool NameUsable() const override;

    // ---- one source entry ----
    TEntryStart BeginEntry(const QString &Source, const QString &Drive, const QString &RelPath,
                           TEntryPlace &Place) override;
    bool ClearEntry(const TEntryPlace &Place, const TExtensionList &Entry, int &Deleted, QString &Detail,
                    bool &Ready) override;
    void PrepareEntry(const QString &Source, const QString &RelPath, const TEntryPlace &Place) override;
    bool SyncEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place) override;
    void WalkEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place) override;
    void FinishEntry(const QString &Source, const TEntryPlace &Place) override;

    // ---- the walk ----
    void WriteLinkInfo(const TWalkFolder &F, const QString &Target, int Kind) override;
    QString LinkTreeFolder(const QString &Drive, const QString &RelPath) const override;
    TEnter EnterFolder(TWalkFolder &F) override;
    bool ListsDestFolder() const override { return true; }
    // (its decision compares the UTC write time; the verbose lines work the local one out)
    bool TakesLocalTimes() const override { return false; }
    void DropChangedKinds(TWalkFolder &F, const QStringList &Subs, const QStringList &Files,
                          const TStoredNames &Names) override;
    int ProcessFile(TWalkFolder &F, const TFileInfo &Info, const TFileTimestamps &Times, const TStoredNames &Names,
                    bool &ArchivePending) override;
    bool FilesEnd(TWalkFolder &F, bool &ArchivePending) override;
    bool EndFolder(TWalkFolder &F, TFolderEnd End) override;
    void FinishFolder(TWalkFolder &F, const TFileTimestamps &DirTimes, quint32 DirAttr) override;
    void LeaveFolder(TWalkFolder &F) override;

private:
    // Makes the destination folder Folder (DestDir\SubPath) of the walk, as CreateDirWithLog does.
    // A file in its way is the stored copy of a file that is a folder at the source now: an
    // orphan of its old kind, which makes room. What the walk's listings told of it spares the
    // looks at it: Missing (not there as spelt), There (there as spelt), NoFileInTheWay (its
    // parent's listing holds no file of its name).
    bool makeWalkFolder(const QString &Folder, const QString &DestDir, const QString &SubPath, bool *Made = nullptr,
                        bool Missing = false, bool There = false, bool NoFileInTheWay = false);
    // The item Name of the folder DestDir\SubPath (Dir: a folder) whose source changed kind goes.
    bool dropOldKind(const QString &DestDir, const QString &SubPath, const QString &Name, bool Dir);
    // The entry's own folder gets its source's attributes and times (and those of the folders
    // above it that the layout keeps); an emptied one goes where the task asks.
    void finishEntryFolder(const QString &SourcePath, const QString &DestFolder);
    // Stores the shadow copy's components document into the tree root (the run's folder without one).
    void storeShadowDocument(const QString &Document);

    TDestRun &r;
    const TTaskSettings &S;
    const bool m_securityFolders;
    // The source folder of the entry: its times and attributes for its destination folder.
    TFileTimestamps m_times;
    quint32 m_attr = 0;
    bool m_timesRead = false;
    // The destination folder the walk last made sure of (entered, or made for a copy): a copy
    // into it needs no look at it first.
    QString m_curDir;
    // The root of the walk's destination for the folder of the last copy started (folder, path
    // below the root): the same for all the files of a folder.
    std::pair<QString, QString> m_destRootOf;
    QString m_destRoot;
};

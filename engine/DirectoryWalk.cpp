// The walk of a source folder tree: folder selection and links, the local destination's
// copy decision of every file, handed to the run's copies (CopyPipeline.h) while the next files
// are decided.
#include "BackupRun.h"

#include "DestListing.h"
#include "EngineConsts.h"
#include "SecurityCopies.h"
#include "StoredNames.h"
#include "ZipDest.h"

#include "foundation/AesLib.h"
#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/NumberModes.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinShell.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "platform/WinPath.h"
#include "tasks/SecCopyNames.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/FileErrors.h"
#include "transfer/WinCopyThread.h"
#include "transfer/ZipUtils.h"
#include "foundation/ProgramContext.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <cmath>
#include <future>
#include <memory>

using namespace EngineConsts;

namespace {

// The folder of Source that is the destination Dest by the host's real paths (a drive mounted
// inside the source, a link on the way to either), as a path below Source; empty when Dest lies
// elsewhere or either cannot be resolved.
QString destinationInSource(const QString &Source, const QString &Dest)
{
    const QString src = win::realHostPath(RemovePathDelimiter(Source));
    const QString dst = win::realHostPath(RemovePathDelimiter(Dest));
    if (src.isEmpty() || dst.isEmpty())
        return {};
    const QString root = src.endsWith(QLatin1Char('/')) ? src : src + QLatin1Char('/');
    if (dst == src)
        return RemovePathDelimiter(Source);
    if (!dst.startsWith(root))
        return {};
    QString path = RemovePathDelimiter(Source);
    for (const QString &name : dst.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        path += QLatin1Char('\\') + win::hostNameToWindows(name);
    return path;
}

// A link to a file is backed up with the data of the file it points to: that file's size, times
// and archive bit decide whether it is copied and go with the copy, as the link's own never change
// with the file. A link whose file is missing keeps its own (its copy then fails and says so).
void describeLinkedFile(const QString &Path, win::FindData &Data)
{
    win::FileAttributeData target;
    if (!win::getFileAttributesEx(LongPath(Path), &target, true) || (target.attributes & faDirectory))
        return;
    Data.size = target.size;
    Data.creationTime = target.creationTime;
    Data.lastAccessTime = target.lastAccessTime;
    Data.lastWriteTime = target.lastWriteTime;
    Data.attributes = (Data.attributes & ~quint32(faArchive)) | (target.attributes & faArchive);
}

const QString kB = QStringLiteral("B");
const QString kSix = QStringLiteral("      ");
// The run's lock file, never backed up.
constexpr QLatin1String kLockName("orvane.lock");

// Whether Name is the lock file's, compared without case as QString::compare compares it. Its
// units are looked at one by one from the first, A to Z taken as a to z, so that another name of
// its length (most names of a tree are alike in length) is told apart at its first unit that
// differs; a unit beyond ASCII hands the name to the library's comparison (some fold to ASCII).
bool isLockName(const QString &Name)
{
    if (Name.size() != kLockName.size())
        return false;
    const QChar *n = Name.constData();
    const char *l = kLockName.data();
    for (qsizetype i = 0; i < kLockName.size(); ++i) {
        char16_t c = n[i].unicode();
        if (c >= 0x80)
            return Name.compare(kLockName, Qt::CaseInsensitive) == 0;
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != char16_t(l[i]))
            return false;
    }
    return true;
}

} // namespace

// ---- entry of the walk ---------------------------------------------------------------------------

void TBackupRun::walkEntry(TWalkDest &Dest, const QString &SourcePath, const QString &DestPath, TExtensionList &Entry)
{
    Copies().StartClock();
    m_selTimes.TodayStart = Today();
    m_selTimes.LastBackupTime = S.LastBackupTime;
    m_entryRoot = SourcePath;
    m_destInSource = Dest.IsLocalFolder() ? destinationInSource(SourcePath, BaseDir) : QString();
    m_localTimes = Dest.TakesLocalTimes() || FiltersReadTimes(Entry, m_selTimes);
    walkFolder(Dest, TWalkPlace{SourcePath, DestPath, QString(), QString(), TFileTimestamps(), 0}, false, Entry);
}

// ---- folders read ahead --------------------------------------------------------------------------

// A subfolder read on a helper thread while the walk is still in the folders before it: its
// source listing, and its destination listing where that folder was there as spelt. The walk
// reads only a folder's own copies into it, so a folder read a few folders early holds what it
// would hold when the walk comes to it; the destination folder's names are kept by the platform
// (and kept current by this process's own changes) as when the walk reads them itself.
struct TBackupRun::TFolderRead
{
    QString Src;                        // the source folder, with its trailing delimiter
    QString Dst;                        // the destination folder ("" when not read)
    QList<win::FindData> Entries;       // without "." and ".."
    quint32 Error = 0;                  // the listing's error (0: none, or the folder is empty)
    bool DestRead = false;
    TDestListing Dest;
    QSet<QString> DestDirs;
    std::shared_future<void> Done;
    // The first subfolders of this folder, read ahead while the walk was still in the folder
    // before it (their places in the folder's list of subfolders), and how far the walk has
    // looked through the entries for them (the walk's thread only, once Done).
    std::vector<std::pair<qsizetype, std::shared_ptr<TFolderRead>>> SubReads;
    qsizetype SubScan = 0, SubCount = 0;

    // The reads of one group, each with the promise its folder's walk waits for; one helper
    // reads the group's folders in turn.
    using TGroup = std::vector<std::pair<std::shared_ptr<TFolderRead>, std::shared_ptr<std::promise<void>>>>;
    static void StartGroup(TGroup &Group, std::atomic<bool> *Small);
    // Waits for the read and for the reads of its subfolders started with it.
    void WaitWithSubReads() const
    {
        Done.wait();
        for (const auto &sub : SubReads)
            sub.second->Done.wait();
    }
};

namespace {

// The source folder's entries, as the walk takes them; Error as the listing ended.
void readSourceListing(const QString &Folder, QList<win::FindData> &Entries, quint32 &Error)
{
    Error = 0;
    win::FindData fd;
    win::FindHandle h = win::findFirstFile(LongPath(Folder + QLatin1Char('*')), &fd, win::FindNoDots);
    if (h == win::InvalidFindHandle) {
        Error = win::lastError();
        if (Error == win::ErrorFileNotFound)
            Error = 0;
        return;
    }
    do
        Entries.append(std::move(fd)); // (the next entry is moved into fd)
    while (win::findNextFile(h, &fd));
    if (win::lastError() != win::ErrorNoMoreFiles)
        Error = win::lastError();
    win::findClose(h);
}

// How many subfolders are read ahead of the walk, each on a helper thread of its own, and how
// many entries read ahead may wait for the walk before no further folder is read ahead (folders
// of many files hold no more listings at once than a few of them). Small folders new to the
// destination (a first run through a tree of small folders) are read in groups instead, one
// helper reading a group in turn: a wake of a helper costs the walk about as much as reading
// such a folder, and the walk takes longer over each of them than a helper takes to read the
// group. A group starts when there is room for a whole one (among the next FoldersAheadGrouped,
// the one walked counted).
constexpr int FoldersAhead = 4;
constexpr int FoldersAheadGrouped = 8;
constexpr int FoldersPerGroup = 4;
constexpr qsizetype SmallFolderEntries = 32;
constexpr qsizetype EntriesAhead = 20000;

} // namespace

void TBackupRun::TFolderRead::StartGroup(TGroup &Group, std::atomic<bool> *Small)
{
    if (Group.empty())
        return;
    // (the walk waits for every read it started)
    QThreadPool::globalInstance()->start([group = std::move(Group), Small] {
        for (const auto &[r, done] : group) {
            readSourceListing(r->Src, r->Entries, r->Error);
            if (!r->Dst.isEmpty())
                r->DestRead = ReadDestListing(r->Dst, r->Dest, true, &r->DestDirs);
            // (a folder of the destination that holds only subfolders lists no files, but is
            // not new to it)
            Small->store(r->Dest.isEmpty() && r->DestDirs.isEmpty() && r->Entries.size() <= SmallFolderEntries,
                         std::memory_order_relaxed);
            done->set_value();
        }
    });
    Group.clear();
}

// ---- the walk ------------------------------------------------------------------------------------

// One listing of a source folder: its subfolders and files, the names its files are stored under,
// and the error of a listing that failed (which then holds no entry).
struct TBackupRun::TFolderListing
{
    struct TSub
    {
        QString Name;
        TFileTimestamps Times;
        quint32 Attr;
    };
    QList<TSub> Subs;
    QList<std::pair<TFileInfo, TFileTimestamps>> Files;
    std::shared_ptr<TStoredNames> Names;
    quint32 Error = 0;
    // Subfolders read ahead with the folder's read (see TFolderRead), waited for however the
    // walk leaves the folder.
    std::vector<std::pair<qsizetype, std::shared_ptr<TFolderRead>>> SubReads;
    ~TFolderListing()
    {
        for (const auto &sub : SubReads)
            sub.second->Done.wait();
    }
};

// The subfolders of a folder read ahead of the walk (null where a folder is not); the walk
// waits for every read it started, however it leaves the folder.
struct TBackupRun::TReadsAhead
{
    std::vector<std::shared_ptr<TFolderRead>> Reads;
    qsizetype Started = 0; // the subfolders looked at so far
    ~TReadsAhead()
    {
        for (const auto &r : Reads)
            if (r && r->Done.valid())
                r->WaitWithSubReads();
    }
};

// The destination folder's listing read on a helper thread; the guard waits for the helper
// however the walk leaves the folder.
struct TBackupRun::TDestAhead
{
    std::future<void> Done;
    ~TDestAhead()
    {
        if (Done.valid())
            Done.wait();
    }
};

void TBackupRun::walkFolder(TWalkDest &Dest, TWalkPlace P, bool ParentSelected, TExtensionList &Entry,
                            std::shared_ptr<TFolderRead> Ahead, TFolderRead *Next)
{
    TWalkFolder F;
    F.SubPath = P.SubPath;
    F.DestDir = P.DestDir;
    F.CurSrc = AddPathDelimiter(P.SubPath.isEmpty() ? P.SourceDir : AddPath(P.SourceDir, P.SubPath));
    F.CurDst = P.SubPath.isEmpty() ? P.DestDir : AddPath(P.DestDir, P.SubPath);
    F.NoFileInTheWay = P.NoFileInTheWay;
    const bool verbose = m_log.CurrentLogMode() >= 3;
    // The destination leaves the folder however the walk leaves it.
    struct TLeaveGuard
    {
        TWalkDest &Dest;
        TWalkFolder &F;
        ~TLeaveGuard() { Dest.LeaveFolder(F); }
    } leaveGuard{Dest, F};

    // 1. Selection. The run's own destination lying inside the source is never walked as
    // source: the walk would copy the backup into itself, one level deeper with every folder the
    // copy makes.
    const bool selected = folderSelected(F.CurSrc, P.SubPath.isEmpty(), ParentSelected, Entry);
    if (!P.SubPath.isEmpty() && isOwnDestination(F.CurSrc)) {
        m_log.WriteToLog(llLong, kSix + QLatin1Char('"') + F.CurSrc + QStringLiteral("\" - ") + rsDestinationSkipped());
        return;
    }

    // 2. Links.
    bool isLink = false;
    if (!followFolderLink(Dest, F, P, selected, isLink))
        return;

    // What was read ahead counts only for the folders it was read of (a followed link walks
    // another one), and only once it has been read to its end.
    if (Ahead) {
        Ahead->Done.wait();
        if (Ahead->Src != F.CurSrc)
            Ahead.reset();
        else if (Ahead->Dst != F.CurDst)
            Ahead->DestRead = false;
        else if (!Ahead->DestRead)
            F.DestMissing = true;
        else
            F.DestThere = true;
    }

    // 3. Folder start.
    bool filesOk = selected;
    if (!enterFolder(Dest, F, selected, P.DirAttr, Entry, verbose, filesOk))
        return;

    // The destination folder's listing is read on a helper thread while this thread reads the
    // source folder's: the two sides' look-ups overlap as a peer's sender and receiver do. Only
    // the folder's own subfolders change it before its files are looked up, and the listing
    // holds files only.
    TDestAhead destAhead;
    if (filesOk && !(P.SubPath.isEmpty() && Entry.IncludeDirs) && Dest.ListsDestFolder())
        readDestAhead(F, Ahead.get(), destAhead);

    // 4. One listing of the source folder: subfolders and files.
    TFolderListing listing;
    listSourceFolder(F, Ahead, selected, listing);
    if (destAhead.Done.valid()) {
        destAhead.Done.wait();
        destAhead.Done = {};
        F.DestListed = true;
    }

    // 5. Subfolders first, the next few read ahead on helper threads.
    if ((selected || (Entry.IncludeDirs && !isLink)) && !m_display.Stopped())
        walkSubfolders(Dest, F, P, listing, selected, ParentSelected, Entry, filesOk, Next);
    if (m_display.Stopped())
        return;

    // 6. Files.
    bool &archivePending = F.State->ArchivePending;
    if (!walkFiles(Dest, F, listing, P.SubPath.isEmpty() && Entry.IncludeDirs, filesOk, verbose, archivePending, Entry))
        return;
    if (m_display.Stopped())
        return;

    // 7. End of the folder: the source's archive bit, the destination folder's attributes and
    // times, the emptied source folder, the totals; where the folder's copies may still be in
    // flight, once they have ended.
    if (!Dest.FilesEnd(F, archivePending))
        return;
    TFolderEnd end = [this, &Dest, selected, DirTimes = P.DirTimes, DirAttr = P.DirAttr](TWalkFolder &G) {
        endFolder(Dest, G, selected, DirTimes, DirAttr);
    };
    if (!Dest.EndFolder(F, std::move(end)))
        return;
}

bool TBackupRun::folderSelected(const QString &Folder, bool Root, bool &ParentSelected, const TExtensionList &Entry) const
{
    if (Entry.IncludeDirs) {
        const bool selected = Root || ParentSelected || Entry.SubDirList.IndexOf(Folder) >= 0
                              || Entry.SubDirList.IndexOf(Folder.chopped(1)) >= 0;
        ParentSelected = Root ? false : selected;
        return selected;
    }
    return Entry.SubDirList.IndexOf(Folder) < 0 && Entry.SubDirList.IndexOf(Folder.chopped(1)) < 0;
}

bool TBackupRun::isOwnDestination(const QString &Folder) const
{
    return !BaseDir.isEmpty() && (IsInPath(BaseDir, Folder) || (!m_destInSource.isEmpty() && IsInPath(m_destInSource, Folder)));
}

bool TBackupRun::followFolderLink(TWalkDest &Dest, TWalkFolder &F, TWalkPlace &P, bool Selected, bool &IsLink)
{
    QString &curSrc = F.CurSrc;
    if (P.SubPath.isEmpty()) {
        P.LinkRoot = curSrc;
        return true;
    }
    QString target;
    int kind = 0;
    IsLink = GetLinkTarget(curSrc.chopped(1), P.DirAttr, target, kind);
    if (!IsLink) {
        P.LinkRoot = curSrc;
        return true;
    }
    if (!Selected)
        return false; // a link that is not selected is never entered
    const QString msg = SafeFormat(kind == 1 ? rsJunction() : rsSymLink(), curSrc, target);
    if (!S.UseJunctions) {
        if (!S.IgnoreJunctions && !target.isEmpty() && Dest.StoresSeparateFiles()) {
            Dest.WriteLinkInfo(F, target, kind);
            m_log.WriteToLog(llVerbose, kSix + msg + QStringLiteral(" - ") + rsWriteInfo());
        } else {
            m_log.WriteToLog(llVerbose, kSix + msg + QStringLiteral(" - ") + rsIgnored());
        }
        return false;
    }
    if (IsInPath(target, P.LinkRoot) || IsInPath(target, curSrc)) {
        m_log.WriteToLog(llVerbose, kSix + msg + QStringLiteral(" - ") + rsRecursiveSkipped());
        return false;
    }
    m_log.WriteToLog(llLong, kSix + msg);
    P.LinkRoot = target;
    const QString d = ExtractFileDrive(target);
    QString rel = target.mid(d.size());
    while (rel.startsWith(QLatin1Char('\\')))
        rel.remove(0, 1);
    const QString linkTree =
        S.FollowJunctions && !target.startsWith(QLatin1String("\\\\")) ? Dest.LinkTreeFolder(d, rel) : QString();
    if (!linkTree.isEmpty()) {
        // The link's tree goes into the folder of its target's drive.
        Dest.WriteLinkInfo(F, target, kind);
        P.DestDir = linkTree;
        P.SourceDir = target;
        P.SubPath.clear();
        F.SubPath.clear();
        F.DestDir = P.DestDir;
        curSrc = AddPathDelimiter(target);
        F.CurDst = P.DestDir;
        GetDirTimestamps(target, true, P.DirTimes);
        P.DirAttr = FileGetAttr(target, true);
    }
    return true;
}

bool TBackupRun::enterFolder(TWalkDest &Dest, TWalkFolder &F, bool Selected, quint32 DirAttr,
                             const TExtensionList &Entry, bool Verbose, bool &FilesOk)
{
    if (Selected) {
        if (Verbose)
            m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsCurrentDirectory(), F.CurSrc) + QStringLiteral(" (")
                                            + AttributeLetters(DirAttr) + QLatin1Char(')'));
        const TWalkDest::TEnter e = Dest.EnterFolder(F);
        if (e == TWalkDest::TEnter::Stop)
            return false;
        FilesOk = e == TWalkDest::TEnter::Files;
    } else if (Verbose) {
        m_log.WriteToLog(llVerbose, kSix + SafeFormat(Entry.IncludeDirs ? rsNotSelected() : rsExcludedDirectory(), F.CurSrc)
                                        + QStringLiteral(" (") + AttributeLetters(DirAttr) + QLatin1Char(')'));
    }
    return true;
}

void TBackupRun::readDestAhead(TWalkFolder &F, TFolderRead *Ahead, TDestAhead &Read)
{
    if (Ahead && Ahead->DestRead) {
        F.Listing = std::move(Ahead->Dest);
        F.DestDirs = std::move(Ahead->DestDirs);
        F.DestListed = true;
        F.DestKept = true;
    } else if (Ahead && F.DestMade && win::keepNamesOfOwnFolder(LongPath(F.CurDst))) {
        // Made only now: it holds nothing, and its names are kept without a read of it. It is
        // the run's own work until the run ends (nothing but the run writes in the folders it
        // makes), so the names of the copies made there are looked up without a look at the
        // folder before or after each change.
        F.Listing.clear();
        F.DestListed = true;
        F.DestKept = true;
    } else if (Ahead) {
        // Read ahead where the destination folder was not there yet (or not as spelt): the
        // source's listing is read already, so this thread reads the destination's at once.
        F.DestKept = ReadDestListing(F.CurDst, F.Listing, false, &F.DestDirs, &F.DestError);
        F.DestListed = true;
    } else {
        auto read = std::make_shared<std::packaged_task<void()>>(
            [&F] { F.DestKept = ReadDestListing(F.CurDst, F.Listing, false, &F.DestDirs, &F.DestError); });
        Read.Done = read->get_future();
        QThreadPool::globalInstance()->start([read] { (*read)(); });
    }
}

void TBackupRun::listSourceFolder(TWalkFolder &F, std::shared_ptr<TFolderRead> &Ahead, bool Selected,
                                  TFolderListing &L)
{
    L.Names = std::make_shared<TStoredNames>(S, Encryption != nullptr);
    TStoredNames &storedNames = *L.Names;
    {
        QList<win::FindData> entries;
        if (Ahead) {
            entries = std::move(Ahead->Entries);
            L.Error = Ahead->Error;
            L.SubReads = std::move(Ahead->SubReads);
            Ahead.reset();
        } else {
            readSourceListing(F.CurSrc, entries, L.Error);
        }
        L.Files.reserve(entries.size());
        for (win::FindData &fd : entries) {
            if (fd.error != 0) {
                // A second name that differs only by case: reported, never copied over the first.
                // It claims no stored name either: that one is the first name's.
                if (Selected) {
                    m_log.WriteErrorToLog(llShort, kB, SafeFormat(rsNameClash(), F.CurSrc + fd.name), fd.error);
                    CountFolderError(F.SubPath);
                }
                continue;
            }
            if (fd.attributes & faDirectory) {
                TFolderListing::TSub s;
                s.Name = fd.name;
                TimestampsFromFindData(fd, s.Times);
                s.Attr = fd.attributes;
                L.Subs.append(std::move(s));
            } else if (!isLockName(fd.name)) {
                std::pair<TFileInfo, TFileTimestamps> f;
                if (fd.attributes & faReparsePoint)
                    describeLinkedFile(F.CurSrc + fd.name, fd);
                SearchRecToFileInfo(fd, f.first, m_localTimes);
                TimestampsFromFindData(fd, f.second);
                L.Files.append(std::move(f));
                storedNames.Add(fd.name);
            }
        }
    }
    storedNames.Resolve();
    F.Names = L.Names;
}

// A link is not read ahead (where it leads is settled when the walk comes to it), nor the run's
// own destination. Near the end of the list the reads ahead go on with the first subfolders of
// the folder the walk comes to next (Next), so that the helpers have work while the walk ends
// this folder's last ones.
void TBackupRun::walkSubfolders(TWalkDest &Dest, TWalkFolder &F, const TWalkPlace &P, const TFolderListing &L,
                                bool Selected, bool ParentSelected, TExtensionList &Entry, bool &FilesOk,
                                TFolderRead *Next)
{
    TReadsAhead ahead;
    const qsizetype count = L.Subs.size();
    ahead.Reads.resize(count);
    // (read ahead before the walk came to this folder)
    for (const auto &[index, read] : L.SubReads) {
        if (index < count) {
            ahead.Reads[index] = read;
            ahead.Started = std::max(ahead.Started, index + 1);
        }
    }
    const bool listsDest = Dest.ListsDestFolder();
    for (qsizetype i = 0; i < count; ++i) {
        if (m_display.Stopped())
            break;
        if (m_smallFoldersAhead.load(std::memory_order_relaxed)) {
            startReadsAhead(ahead, P, L, listsDest, i, i + FoldersAheadGrouped, FoldersPerGroup);
        } else {
            startReadsAhead(ahead, P, L, listsDest, i, i + 1 + FoldersAhead, 1);
            if (Next && i + 1 + FoldersAhead > count)
                startReadsOfNext(*Next, i + 1 + FoldersAhead - count);
        }
        const TFolderListing::TSub &s = L.Subs[i];
        // (the folder's own listing holds every file of its destination folder)
        const bool noFileInTheWay =
            F.DestListed && F.DestError == 0 && (F.Listing.isEmpty() || !F.Listing.contains(NameKey(s.Name)));
        walkFolder(Dest,
                   TWalkPlace{P.SourceDir, P.DestDir, P.SubPath.isEmpty() ? s.Name : P.SubPath + QLatin1Char('\\') + s.Name,
                              P.LinkRoot, s.Times, s.Attr, noFileInTheWay},
                   ParentSelected, Entry, ahead.Reads[i], i + 1 < count ? ahead.Reads[i + 1].get() : Next);
        if (auto &r = ahead.Reads[i]) {
            r->WaitWithSubReads();
            r.reset();
        }
        // The names the platform keeps are of a few folders at a time: those of the
        // subfolders may have taken the place of this folder's.
        F.DestKept = false;
    }
    if (L.Error != 0 && !m_display.Stopped()) {
        if (Selected || !Entry.IncludeDirs) {
            // (a listing is read whole or fails: no name was read before the error, and the
            // parentheses give the host's error, also where the log leaves out the details)
            m_log.WriteErrorToLog(llShort, kB,
                                  SafeFormat(DirectoryErrorText(int(L.Error)), F.CurSrc) + QStringLiteral(" (")
                                      + SystemErrorText(L.Error) + QLatin1Char(')'),
                                  L.Error);
            CountFolderError(P.SubPath, true);
        }
        FilesOk = false;
    }
}

// The subfolders from Next up to UpTo not started yet, while fewer than EntriesAhead entries
// read ahead wait for the walk, in groups of PerGroup each read by one helper in turn; nothing
// until there is room for a whole group.
void TBackupRun::startReadsAhead(TReadsAhead &A, const TWalkPlace &P, const TFolderListing &L, bool ListsDest,
                                 qsizetype Next, qsizetype UpTo, qsizetype PerGroup)
{
    if (UpTo - A.Started < PerGroup)
        return;
    qsizetype waiting = 0;
    for (qsizetype k = Next; k < A.Started; ++k) {
        const auto &r = A.Reads[k];
        if (r && r->Done.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            waiting += r->Entries.size() + r->Dest.size();
    }
    TFolderRead::TGroup group;
    for (; A.Started < L.Subs.size() && A.Started < UpTo && waiting < EntriesAhead; ++A.Started) {
        const TFolderListing::TSub &s = L.Subs[A.Started];
        if (s.Attr & faReparsePoint)
            continue;
        const QString sub = P.SubPath.isEmpty() ? s.Name : P.SubPath + QLatin1Char('\\') + s.Name;
        auto r = std::make_shared<TFolderRead>();
        r->Src = AddPathDelimiter(AddPath(P.SourceDir, sub));
        if (isOwnDestination(r->Src))
            continue;
        if (ListsDest)
            r->Dst = AddPath(P.DestDir, sub);
        auto done = std::make_shared<std::promise<void>>();
        r->Done = done->get_future().share();
        A.Reads[A.Started] = r;
        group.emplace_back(std::move(r), std::move(done));
        if (qsizetype(group.size()) == PerGroup)
            TFolderRead::StartGroup(group, &m_smallFoldersAhead);
    }
    TFolderRead::StartGroup(group, &m_smallFoldersAhead);
}

// The first Count subfolders of the folder read ahead as Next (once that read has ended), as
// startReadsAhead would start them when the walk comes to it.
void TBackupRun::startReadsOfNext(TFolderRead &Next, qsizetype Count)
{
    if (qsizetype(Next.SubReads.size()) >= Count || Next.Done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    for (; Next.SubScan < Next.Entries.size() && qsizetype(Next.SubReads.size()) < Count; ++Next.SubScan) {
        // (the subfolders as the folder's listing takes them)
        const win::FindData &fd = Next.Entries[Next.SubScan];
        if (fd.error != 0 || !(fd.attributes & faDirectory))
            continue;
        const qsizetype index = Next.SubCount++;
        if (fd.attributes & faReparsePoint)
            continue;
        auto r = std::make_shared<TFolderRead>();
        r->Src = Next.Src + fd.name + QLatin1Char('\\');
        if (isOwnDestination(r->Src))
            continue;
        if (!Next.Dst.isEmpty())
            r->Dst = AddPath(Next.Dst, fd.name);
        auto done = std::make_shared<std::promise<void>>();
        r->Done = done->get_future().share();
        Next.SubReads.emplace_back(index, r);
        TFolderRead::TGroup group{{std::move(r), std::move(done)}};
        TFolderRead::StartGroup(group, &m_smallFoldersAhead);
    }
}

bool TBackupRun::walkFiles(TWalkDest &Dest, TWalkFolder &F, const TFolderListing &L, bool RootOfTagged, bool FilesOk,
                           bool Verbose, bool &ArchivePending, TExtensionList &Entry)
{
    FilesOk = Dest.FilesStart(F, FilesOk);
    if (!FilesOk || RootOfTagged)
        return true;
    if (!Dest.ListFolder(F))
        return false;
    if (!L.Subs.isEmpty() || !L.Files.isEmpty()) {
        QStringList subNames, fileNames;
        subNames.reserve(L.Subs.size());
        for (const TFolderListing::TSub &sub : std::as_const(L.Subs))
            subNames << sub.Name;
        fileNames.reserve(L.Files.size());
        for (const auto &file : std::as_const(L.Files))
            fileNames << file.first.Name;
        Dest.DropChangedKinds(F, subNames, fileNames, *L.Names);
    }
    if (Verbose) {
        m_display.UpdatePrompt(rsIsBeingScanned(), F.CurSrc, 0);
        m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsScanForFiles(), F.CurSrc));
    }
    for (const auto &file : std::as_const(L.Files)) {
        while (m_display.Paused() && !m_display.Stopped()) {
            QThread::msleep(100);
            m_display.ProcessMessages();
        }
        if (m_display.Stopped())
            break;
        const int answer = walkFile(Dest, F, file.first, file.second, *L.Names, ArchivePending, Entry);
        if (answer == 1)
            return false;
        if (answer == 3)
            break; // the destination folder cannot be made: its other files are skipped
        m_display.ProcessMessages();
        if (m_display.Stopped())
            return false;
    }
    return true;
}

void TBackupRun::endFolder(TWalkDest &Dest, TWalkFolder &G, bool Selected, const TFileTimestamps &DirTimes,
                           quint32 DirAttr)
{
    const QString &curSrc = G.CurSrc;
    // Only a folder whose files the run took loses its archive bit.
    if (ResetArchive && !G.State->ArchivePending && !G.SubPath.isEmpty() && Selected) {
        const QString folder = curSrc.chopped(1);
        const quint32 a = FileGetAttr(folder, false);
        if (a != faInvalid && (a & faArchive)) {
            const int e = FileSetAttr(folder, a & ~quint32(faArchive) & faSettable, false);
            if (e != 0) {
                m_log.WriteErrorToLog(llShort, kB,
                                      SafeFormat(rsErrorSettingAttributes(), folder) + QStringLiteral(" (")
                                          + AttributeLetters(a) + QLatin1Char(')'),
                                      quint32(e));
                CountFolderError(G.SubPath);
            }
        }
    }
    Dest.FinishFolder(G, DirTimes, DirAttr);
    if (S.SourceDelete && (S.DelSourceDelDir & 1) && !G.SubPath.isEmpty()) {
        const QString folder = curSrc.chopped(1);
        if (DirectoryIsEmpty(folder)) {
            const int e = RemoveEmptyDirectory(folder);
            if (e == 0)
                m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsEmptyDirDeleted(), curSrc));
            else
                m_log.WriteErrorToLog(llShort, kB,
                                      SafeFormat(rsErrorDeletingDir(), curSrc) + QStringLiteral(" (")
                                          + AttributeLetters(DirAttr) + QLatin1Char(')'),
                                      quint32(e));
        }
    }
    // The totals corrected where the run went past what it expected.
    if (m_ctx.Program.Settings.ViewSettings.SizeProgress) {
        if (BytesProcessed > TotalSize) {
            TotalSize = BytesProcessed;
            m_display.SetTotalAmount(SizeText(BytesProcessed));
        }
    } else if (FilesProcessed > TotalSize) {
        TotalSize = FilesProcessed;
        m_display.SetTotalAmount(CountText(rsNoFiles(), rsOneFile(), rsNFiles(), FilesProcessed, true));
    }
}

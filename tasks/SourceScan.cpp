/*
 * Walks the folders of a source entry and books each file's type, count and size on the entry's
 * Include or Exclude side. ScanSourceEntry prepares the entry and starts the walk at
 * ScanSourceTree; scanFolder then calls itself for the subfolders and hands the files of selected
 * folders to countFile. The figures grow inside the entry itself, so a stopped walk leaves partial
 * ones, and only ScanSourceEntry puts the old state back.
 */
#include "tasks/SourceScan.h"

#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "tasks/FolderListing.h"
#include "tasks/ScanConsts.h"
#include "tasks/SelectionConsts.h"
#include "tasks/SourceList.h"

namespace {

IScanHost &silentHost()
{
    static IScanHost host;
    return host;
}

// Adds the file to the type of the list, appending the type when it is new: with the file's
// counts when it counts, else with none.
void addToType(TTypeList &List, const QString &Ext, bool Counts, qint64 Size)
{
    const int i = List.IndexOf(Ext);
    if (i < 0) {
        // A type met first in a file that does not count is still listed, with 0 files; later
        // files that count raise it.
        if (Counts)
            List.AddType(Ext, 1, Size);
        else
            List.AddType(Ext, 0, 0);
    } else if (Counts) {
        TExtListData *d = List.Data(i);
        d->FileCount += 1;
        d->SizeCount += Size;
    }
}

QString subFolder(const QString &SubDir, const QString &Name)
{
    return SubDir.isEmpty() ? Name : SubDir + u'\\' + Name;
}

} // namespace

QString CountsPhrase(qint64 Count, qint64 Bytes)
{
    using namespace SelectionConsts;
    return CountTextArg(rsNoFiles(), rsOneFileTotal(), rsFilesTotal(), Count, SizeText(Bytes), true);
}

TSourceTotals CheckedTotals(const TSourceList &Sources)
{
    TSourceTotals t;
    for (int i = 0; i < Sources.Count(); ++i) {
        // an entry whose counts are missing waits for its rescan: it adds nothing yet
        if (!Sources[i].Selected || Sources[i].CountsMissing())
            continue;
        t.Files += Sources[i].ICount;
        t.Bytes += Sources[i].IBytes;
    }
    return t;
}

// The :: is needed: inside the class, plain Today means the member being set here, not the global
// function.
TSourceScanner::TSourceScanner(IScanHost *Host)
    : Today([] { return ::Today(); }), m_host(Host)
{
}

IScanHost &TSourceScanner::Host() const
{
    return m_host ? *m_host : silentHost();
}

bool TSourceScanner::ScanSourceEntry(TExtensionList &Entry, bool ShowStatus)
{
    const TExtensionList saved(Entry);
    // Taken once per scan, so all files are compared with the same day even if the walk runs past
    // midnight.
    Times.TodayStart = Today();
    if (ShowStatus)
        Host().ShowScanStatus(ScanConsts::rsProgramTitle() + ScanConsts::rsScanningDirectories());
    Host().ProcessMessages();
    // With a filter on, countFile places types by the filter alone; otherwise it looks them up in
    // the entry's own list, which must still hold them when the walk starts.
    if (Entry.EFilter.Mode() != TFilterMode::Off)
        Entry.Clear();
    else
        Entry.Reset();
    bool result = false;
    if (DirectoryExists(Entry.SPath, true))
        result = ScanSourceTree(Entry.SPath, QString(), QString(), false, ShowStatus, Entry);
    if (!result)
        Entry.Assign(saved);
    if (ShowStatus)
        Host().HideScanStatus();
    return result;
}

bool TSourceScanner::ScanSourceTree(const QString &BaseDir, const QString &SubDir, const QString &LinkPath,
                                    bool Included, bool ShowStatus, TExtensionList &Entry)
{
    quint32 attr = 0;
    if (!SubDir.isEmpty()) {
        // The parent's listing is not at hand: look the folder up once.
        TFileInfo info;
        // A folder that has vanished is skipped with true, since false would stop the whole walk.
        if (!GetFileInfoRec(RemovePathDelimiter(AddPathDelimiter(BaseDir) + SubDir), info))
            return true;
        attr = info.Attr;
    }
    return scanFolder(BaseDir, SubDir, LinkPath, Included, ShowStatus, attr, Entry);
}

bool TSourceScanner::scanFolder(const QString &BaseDir, const QString &SubDir, QString LinkPath, bool Included,
                                bool ShowStatus, quint32 DirAttr, TExtensionList &Entry)
{
    QString Dir = AddPathDelimiter(BaseDir);
    if (!SubDir.isEmpty())
        Dir += SubDir + u'\\';

    // A link below the entry's folder is walked only when allowed and when it does not lead
    // back to a folder of the walk.
    QString target;
    TFileInfo self;
    self.Attr = DirAttr;
    // The entry's own folder is not tested, so it is walked even if it is a link. Below it, a link
    // in D:\A\B to D:\A is skipped, because LinkPath, D:\A\B\, lies inside the target.
    if (!SubDir.isEmpty() && FolderLinkTarget(Dir, self, target)) {
        if (!UseJunctions || IsInPath(target, LinkPath))
            return true;
        LinkPath = target;
    } else {
        LinkPath = Dir;
    }

    TFolderListing listing;
    // (a scan whose filters go by names, sizes and write times reads no attributes; one whose
    // filters compare no time works out no local times)
    if (!ListFolder(Dir, listing, FiltersReadAttributes(Entry, Times), FiltersReadTimes(Entry, Times)))
        return true; // missing or unreadable: skipped

    if (ShowStatus)
        Host().SetStatusLine(0, Dir);
    Host().ProcessMessages();

    bool sel;
    const bool tagged = Entry.SubDirList.IndexOf(Dir) >= 0;
    // With IncludeDirs, SubDirList names the folders to take, and everything below a taken folder
    // is taken too; otherwise it names the folders to leave out.
    if (Entry.IncludeDirs) {
        Included = Included || tagged;
        sel = Included;
    } else {
        sel = !tagged;
    }

    bool cont = true;
    if (Entry.SubDirMode == TSubDirMode::Normal && (sel || Entry.IncludeDirs)) {
        for (const TFileInfo &f : listing.Folders) {
            cont = scanFolder(BaseDir, subFolder(SubDir, f.Name), LinkPath, Included, ShowStatus, f.Attr, Entry);
            Host().ProcessMessages();
            if (!cont)
                break;
        }
    }

    if (sel && cont) {
        for (const TFileInfo &f : listing.Files) {
            // Only this test makes the walk return false, so a scan without the status window runs
            // to its end.
            if (ShowStatus && Host().CancelPressed()) {
                cont = false;
                break;
            }
            countFile(f, Entry);
            Host().ProcessMessages();
        }
    }
    if (ShowStatus)
        Host().SetStatusLine(1, ScanConsts::rsFound() + CountsPhrase(Entry.ICount, Entry.IBytes));
    return cont;
}

// TCount takes in every file seen, ICount and ECount only those IsFileSelected accepts. In Include
// mode with type A listed, an accepted 100-byte file of A adds 1 to ICount and 100 to IBytes; an
// accepted 50-byte file of type B goes to Exclude, ECount and EBytes.
void TSourceScanner::countFile(const TFileInfo &Info, TExtensionList &Entry)
{
    Entry.TCount += 1;
    const bool selected = IsFileSelected(Info, Entry, Times);
    const QString ext = FileTypeOf(Info.Name);
    const qint64 size = Info.Size;

    auto toInclude = [&](bool counts) {
        addToType(Entry.Include, ext, counts, size);
        if (counts) {
            Entry.ICount += 1;
            Entry.IBytes += size;
        }
    };
    auto toExclude = [&](bool counts) {
        addToType(Entry.Exclude, ext, counts, size);
        if (counts) {
            Entry.ECount += 1;
            Entry.EBytes += size;
        }
    };

    if (Entry.EFilter.Mode() != TFilterMode::Off) {
        if (Entry.EFilter.MatchesFilter(ext))
            toInclude(selected);
        else
            toExclude(selected);
    } else if (Entry.InclMode == TIncludeMode::Include) {
        const int i = Entry.Include.IndexOf(ext);
        if (i >= 0) {
            if (selected) {
                TExtListData *d = Entry.Include.Data(i);
                d->FileCount += 1;
                d->SizeCount += size;
                Entry.ICount += 1;
                Entry.IBytes += size;
            }
        } else {
            toExclude(selected);
        }
    } else {
        const int i = Entry.Exclude.IndexOf(ext);
        if (i >= 0) {
            if (selected) {
                TExtListData *d = Entry.Exclude.Data(i);
                d->FileCount += 1;
                d->SizeCount += size;
                Entry.ECount += 1;
                Entry.EBytes += size;
            }
        } else {
            toInclude(selected);
        }
    }
}

bool TSourceScanner::RescanSourceEntries(TSourceList &Sources, bool All, bool ShowStatus)
{
    for (int i = 0; i < Sources.Count(); ++i) {
        TExtensionList &e = Sources[i];
        if (!(e.DoUpdate || (All && e.Selected)))
            continue;
        // Entries scanned before the failure keep their new counts; the failed one and those
        // behind it keep any DoUpdate mark for a later call.
        if (!ScanSourceEntry(e, ShowStatus))
            return false;
        e.SyncCount = 0;
        e.DoUpdate = false;
    }
    return true;
}

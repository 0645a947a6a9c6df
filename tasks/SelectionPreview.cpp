/*
 * Builds the preview list of a selection by walking a folder tree depth first.
 * CollectSelectedFiles prepares a Walk, whose folder method adds a line for the folder, then its
 * files, then calls itself for the subfolders. Count and Bytes are references that are added to
 * and not reset here, so the caller sets their start values. A set stop flag ends the walk and
 * leaves the lines gathered so far.
 */
#include "tasks/SelectionPreview.h"

#include "foundation/FormatSettings.h"
#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "tasks/FolderListing.h"

namespace {

struct Walk
{
    bool Inverse;
    bool FullPaths;
    bool ArchiveTest; // the archive bit decides
    int &Count;
    qint64 &Bytes;
    TPreviewList &List;
    const TExtensionList &Entry;
    const TPreviewContext &Ctx;

    bool stopped() const { return Ctx.Stop && Ctx.Stop->load(std::memory_order_relaxed); }

    QString fileLine(const TFileInfo &f) const
    {
        const TDateTime t = Entry.TmPeriod.TmRef == TTimeRef::Create ? f.CreationTime : f.DateTime;
        const QString size = Ctx.SizeText ? Ctx.SizeText(f.Size) : SizeText(f.Size);
        return u' ' + f.Name + u'|' + FormatDateTime(QStringLiteral("c"), t) + u'|' + size;
    }

    void folder(const QString &BaseDir, const QString &SubDir, QString LinkPath, bool Included, quint32 DirAttr)
    {
        QString Dir = AddPathDelimiter(BaseDir);
        if (!SubDir.isEmpty())
            Dir += SubDir + u'\\';

        QString target;
        TFileInfo self;
        self.Attr = DirAttr;
        if (!SubDir.isEmpty() && FolderLinkTarget(Dir, self, target)) {
            // A link is followed only with UseJunctions on, and not when IsInPath matches its
            // target with LinkPath, which guards against endless recursion.
            if (!Ctx.UseJunctions || IsInPath(target, LinkPath))
                return;
            LinkPath = target;
        } else {
            LinkPath = Dir;
        }

        bool sel;
        const bool tagged = Entry.SubDirList.IndexOf(Dir) >= 0;
        if (Entry.IncludeDirs || Inverse) {
            // Included is handed down, so a tagged folder brings in its whole subtree.
            Included = Included || tagged;
            sel = Included;
        } else {
            sel = !tagged;
        }
        sel = sel != Inverse;

        const QString shown = FullPaths ? RemovePathDelimiter(Dir)
                                        : (SubDir.isEmpty() ? QStringLiteral(".\\") : QStringLiteral(".\\") + SubDir);
        TFolderListing listing;
        const bool listed = ListFolder(Dir, listing);

        if (sel) {
            const int at = int(List.size());
            List.append({u'*' + shown, 0});
            int own = 0;
            for (const TFileInfo &f : listing.Files) {
                if (stopped())
                    return;
                // Skipped before the filter, since Inverse would otherwise list the lock file for
                // failing it.
                if (f.Name.compare(QLatin1String(LockFileName), Qt::CaseInsensitive) == 0)
                    continue;
                QString ext;
                const bool s = MatchesExtension(f.Name, Entry, ext) && IsFileSelected(f, Entry, Ctx.Times);
                // With the archive test, the filter must match in both modes and Inverse flips
                // only the bit: a matching file with the bit clear is listed only under Inverse.
                // Without it, Inverse flips the filter result.
                const bool listedFile = ArchiveTest ? s && (((f.Attr & faArchive) != 0) != Inverse) : s != Inverse;
                if (listedFile) {
                    List.append({fileLine(f), 0});
                    Count += 1;
                    Bytes += f.Size;
                    own += 1;
                }
                if (Ctx.ProcessMessages)
                    Ctx.ProcessMessages();
            }
            // Set through the index because the appends may move the list's elements; a stopped
            // walk leaves 0.
            List[at].Count = own;
        } else {
            List.append({u'#' + shown, 0});
            // When the two flags are equal, nothing below can be selected; otherwise a deeper
            // folder may still be, so the walk goes on.
            if (Entry.IncludeDirs == Inverse)
                return;
        }
        if (!listed)
            return;
        for (const TFileInfo &d : listing.Folders) {
            if (stopped())
                return;
            folder(BaseDir, SubDir.isEmpty() ? d.Name : SubDir + u'\\' + d.Name, LinkPath, Included, d.Attr);
        }
    }
};

} // namespace

void CollectSelectedFiles(const QString &BaseDir, const QString &SubDir, const QString &LinkPath, bool Included,
                          bool Inverse, bool FullPaths, bool ArchiveMode, int &Count, qint64 &Bytes,
                          TPreviewList &List, const TExtensionList &Entry, const TPreviewContext &Ctx)
{
    const bool archiveTest = ArchiveMode && Ctx.UseArchive && (Ctx.ArchiveOnly || Ctx.ClearDest || Ctx.DestMode.IsZip());
    Walk w{Inverse, FullPaths, archiveTest, Count, Bytes, List, Entry, Ctx};
    quint32 attr = 0;
    // Subfolders get their attributes from the parent's listing; the starting folder has none, so
    // they are read here and stay 0 on failure.
    if (!SubDir.isEmpty()) {
        TFileInfo info;
        if (GetFileInfoRec(RemovePathDelimiter(AddPathDelimiter(BaseDir) + SubDir), info))
            attr = info.Attr;
    }
    w.folder(BaseDir, SubDir, LinkPath, Included, attr);
}

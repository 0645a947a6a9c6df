/*
 * Keeps a folder tree and the entry's list of marked paths in step. ShowDirTree lists the first
 * level, and Expand or FindNode list deeper ones on demand, reading each node's image from the
 * list. A fully marked folder is listed by its own path alone, while the folders below it merely
 * show the inherited image. ToggleDirMark therefore has to split such a mark when one folder below
 * it is cleared. The pattern functions change the same list by walking the disk, not the tree, so
 * the tree is rebuilt from the list afterwards.
 */
#include "tasks/DirSelection.h"

#include "foundation/GetText.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "tasks/FolderListing.h"

#include <algorithm>

std::vector<TDirNode *> TDirNode::RealChildren() const
{
    std::vector<TDirNode *> out;
    for (const auto &c : Children)
        if (!c->IsPlaceholder())
            out.push_back(c.get());
    return out;
}

// The root text loses its trailing "\" before joining, so "C:\Data\" with "A" and "B" below gives
// "C:\Data\A\B\" without a doubled delimiter. Marks are compared in this form.
QString TDirTreeModel::NodePath(const TDirNode *Node)
{
    if (!Node)
        return QString();
    QStringList parts;
    for (const TDirNode *n = Node; n; n = n->Parent)
        parts.prepend(n->Text);
    QString path = RemovePathDelimiter(parts.takeFirst());
    for (const QString &p : parts)
        path += u'\\' + p;
    return AddPathDelimiter(path);
}

bool TDirTreeModel::isMarked(const QString &Path) const
{
    return MarkedDirs && MarkedDirs->IndexOf(Path) >= 0;
}

void TDirTreeModel::removePath(const QString &Path)
{
    if (MarkedDirs)
        MarkedDirs->Delete(MarkedDirs->IndexOf(Path));
}

void TDirTreeModel::removeBelow(const QString &Path)
{
    if (!MarkedDirs)
        return;
    // Runs backwards because a deletion shifts the later items. The trailing "\" of Path keeps
    // "C:\A\" from matching "C:\AB\".
    for (int i = MarkedDirs->Count() - 1; i >= 0; --i)
        if ((*MarkedDirs)[i].startsWith(Path, Qt::CaseInsensitive))
            MarkedDirs->Delete(i);
}

void TDirTreeModel::sortChildren(TDirNode *Node)
{
    std::stable_sort(Node->Children.begin(), Node->Children.end(),
                     [](const std::unique_ptr<TDirNode> &a, const std::unique_ptr<TDirNode> &b) {
                         return a->Text.compare(b->Text, Qt::CaseInsensitive) < 0;
                     });
}

void TDirTreeModel::ShowDirTree(const QString &Path, TSubDirList *List, bool IncludeMode, bool Locked)
{
    MarkedDirs = List;
    IncludeSubDirs = IncludeMode;
    ExDirChanged = false;
    m_root.reset();
    if (Path.isEmpty())
        return;
    m_root = std::make_unique<TDirNode>();
    m_root->Text = Path;
    if (!List || List->IsEmpty())
        m_root->Image = 0;
    else
        m_root->Image = Locked ? 3 : Partial();
    m_root->Data = std::make_unique<TNodeData>(Path, Path, Locked);
    // A locked tree stays at its root: no children and no placeholder, so there is nothing to
    // expand.
    if (!Locked)
        AddSubdirNodes(m_root.get(), Path);
    sortChildren(m_root.get());
}

void TDirTreeModel::AddSubdirNodes(TDirNode *Parent, const QString &LinkRoot)
{
    const QString parentPath = NodePath(Parent);
    TFolderListing listing;
    ListFolder(parentPath, listing);
    for (const TFileInfo &f : listing.Folders) {
        const QString path = parentPath + f.Name + u'\\';
        QString linkName = path;
        QString target;
        // A link is left out unless links are followed, and also when its target lies in LinkRoot,
        // since following it would lead back into the folders being listed. A followed link hands
        // its target on as the LinkRoot for its own expansion.
        if (FolderLinkTarget(path, f, target)) {
            if (!UseJunctions || IsInPath(target, LinkRoot))
                continue;
            linkName = target;
        }
        auto node = std::make_unique<TDirNode>();
        node->Text = f.Name;
        node->Parent = Parent;
        node->Data = std::make_unique<TNodeData>(path, linkName, false);
        int image = 0;
        if (isMarked(path)) {
            image = 1;
        } else if (MarkedDirs) {
            // Not marked itself, but one listed path below it is enough for "partial"; this works
            // without expanding the node.
            for (int i = 0; i < MarkedDirs->Count(); ++i) {
                if ((*MarkedDirs)[i].startsWith(path, Qt::CaseInsensitive)) {
                    image = 2;
                    break;
                }
            }
        }
        // Shifts 1 and 2 to 3 and 4 for the "Tagged only" mode.
        if (image != 0 && IncludeSubDirs)
            image += 2;
        node->Image = image;
        // Added without looking whether the folder has subfolders; the node counts as unexpanded
        // until Expand replaces this child.
        auto placeholder = std::make_unique<TDirNode>();
        placeholder->Parent = node.get();
        node->Children.push_back(std::move(placeholder));
        Parent->Children.push_back(std::move(node));
    }
}

void TDirTreeModel::Expand(TDirNode *Node)
{
    if (!Node || !Node->Data)
        return;
    // Destroys the nodes below, so pointers to former children must not be used after this call.
    Node->Children.clear();
    AddSubdirNodes(Node, Node->Data->LinkName);
    // An odd image (1 or 3) is a full mark. The new children have no list items of their own and
    // would otherwise show as unmarked.
    if (Node->Image % 2 == 1)
        SetSubtreeImage(Node, Node->Image);
    sortChildren(Node);
}

TDirNode *TDirTreeModel::FindNode(const QString &Path)
{
    TDirNode *n = m_root.get();
    if (!n)
        return nullptr;
    const QString want = AddPathDelimiter(Path);
    while (n) {
        const QString p = NodePath(n);
        if (p.compare(want, Qt::CaseInsensitive) == 0)
            return n;
        if (!want.startsWith(p, Qt::CaseInsensitive))
            return nullptr;
        if (n->IsUnexpanded())
            Expand(n);
        TDirNode *next = nullptr;
        for (TDirNode *c : n->RealChildren()) {
            // Both paths end in "\", so a folder "A" is not taken for the start of "AB".
            if (want.startsWith(NodePath(c), Qt::CaseInsensitive)) {
                next = c;
                break;
            }
        }
        n = next;
    }
    return nullptr;
}

void TDirTreeModel::SetSubtreeImage(TDirNode *Node, int Image)
{
    for (const auto &c : Node->Children) {
        if (c->IsPlaceholder())
            continue;
        c->Image = Image;
        // Only clearing touches the list; a mark passed down changes images alone, because the
        // folder above already stands for it.
        if (Image == 0)
            removePath(c->Data->Directory);
        SetSubtreeImage(c.get(), Image);
    }
}

// Works upwards from a changed node and splits a mark held by a higher ancestor. With "A" marked
// and "A\B\C" cleared, the step for "B" removes "A" and lists the other children of "B"; the step
// for "A" then lists its children other than "B", which is now partial.
void TDirTreeModel::UpdateAncestorImages(TDirNode *Node, int Image)
{
    TDirNode *p = Node->Parent;
    if (!p)
        return;
    if (p->Parent)
        removePath(NodePath(p->Parent));
    bool any = false;
    for (TDirNode *c : p->RealChildren()) {
        if (c->Image == 0)
            continue;
        any = true;
        if (c->Image % 2 == 1 && MarkedDirs && !isMarked(NodePath(c)))
            MarkedDirs->Add(NodePath(c));
    }
    // The fallback applies only when no child has a mark left, which can happen only after
    // clearing, so it is 0.
    p->Image = any ? Partial() : Image;
    UpdateAncestorImages(p, p->Image);
}

bool TDirTreeModel::ToggleDirMark(TDirNode *Node, bool OnIcon)
{
    if (!Node || !Node->Data || !OnIcon || Node->Data->Locked || !MarkedDirs)
        return false;
    const QString path = NodePath(Node);
    // An unmarked root is never listed itself: each of its children gets a mark and the root shows
    // as partial.
    if (!Node->Parent && Node->Image == 0) {
        for (TDirNode *c : Node->RealChildren())
            MarkedDirs->Add(NodePath(c));
        Node->Image = Partial();
        SetSubtreeImage(Node, Marked());
    } else {
        int image = 0;
        // Unmarked becomes marked; marked and partially marked both become unmarked.
        if (Node->Image == 0) {
            MarkedDirs->Add(path);
            image = Marked();
        } else if (Node->Image % 2 == 1) {
            // The parent's mark is split into marks of its children before this one goes.
            if (Node->Parent && isMarked(NodePath(Node->Parent))) {
                // The split lists this node too, so its own path has to be removed afterwards.
                removePath(NodePath(Node->Parent));
                for (TDirNode *c : Node->Parent->RealChildren())
                    MarkedDirs->Add(NodePath(c));
            }
            removePath(path);
        } else {
            removePath(path);
            if (Node->IsUnexpanded()) {
                // The marks below are not shown yet; they go with the node's.
                removeBelow(path);
            } else {
                for (TDirNode *c : Node->RealChildren())
                    removeBelow(NodePath(c));
            }
        }
        Node->Image = image;
        SetSubtreeImage(Node, image);
        UpdateAncestorImages(Node, image);
    }
    ExDirChanged = true;
    // Pattern marks become plain ones before the callback, so the callback finds the entry already
    // without applied patterns.
    if (Entry)
        ResetDirFilterMarks(*Entry);
    if (OnMarksChanged)
        OnMarksChanged();
    return true;
}

QString DirMarkStateText(int Image)
{
    switch (Image) {
    case 1: return gtx("excluded");
    case 2: return gtx("partially excluded");
    case 3: return gtx("included");
    case 4: return gtx("partially included");
    default: return QString();
    }
}

void ResetDirFilterMarks(TExtensionList &Entry)
{
    for (int i = 0; i < Entry.SubDirList.Count(); ++i)
        Entry.SubDirList.SetFromMask(i, false);
    // Patterns are taken back by way of DirMask, so emptying it keeps these folders marked when
    // other patterns are applied later.
    Entry.DirMask.clear();
}

bool MakeDirPatternFilter(const QString &Pattern, TTextFilter &Filter, bool &FullPath)
{
    QString p = Pattern;
    bool regular = false;
    // "#^tmp" gives the regular expression "^tmp", "##tmp*" the wildcard "#tmp*", and a lone "#"
    // ends up empty and is refused.
    if (p.startsWith(u'#')) {
        if (p.size() > 1 && p.at(1) == u'#') {
            p.remove(0, 1);
        } else {
            p.remove(0, 1);
            regular = true;
        }
    }
    if (p.isEmpty())
        return false;
    FullPath = p.contains(u'\\');
    // Set for both kinds, because ApplyDirFilters uses one filter object for all patterns and the
    // previous one may have been regular.
    Filter.SetRegular(regular);
    try {
        Filter.SetFilter(p);
    } catch (const EFilterError &) {
        return false;
    }
    Filter.SetMode(TFilterMode::Include);
    return true;
}

void ScanDirsForFilter(const QString &Root, const QString &Relative, bool Add, const TTextFilter &Filter,
                       bool FullPath, TSubDirList &List, const std::function<void()> &ProcessMessages)
{
    const QString folder = Relative.isEmpty() ? AddPathDelimiter(Root) : AddPathDelimiter(Root) + Relative + u'\\';
    // Checked for the starting folder only; links further down are held back before the recursion.
    if (Relative.isEmpty() && IsReparsePoint(RemovePathDelimiter(folder)))
        return;
    if (ProcessMessages)
        ProcessMessages();
    TFolderListing listing;
    ListFolder(folder, listing);
    for (const TFileInfo &f : listing.Folders) {
        const QString path = folder + f.Name + u'\\';
        // A full path is matched with its trailing "\", as in "C:\Data\tmp\", so a pattern has to
        // allow for it.
        if (Filter.MatchesFilter(FullPath ? path : f.Name)) {
            if (Add)
                List.SetFromMask(List.Add(path, true), true);
            else
                List.Delete(List.IndexOf(path));
        } else if (!AttrIsReparsePoint(f.Attr)) {
            // Relative grows by one name per level, "a" and then "a\b", while Root stays the same.
            ScanDirsForFilter(Root, Relative.isEmpty() ? f.Name : Relative + u'\\' + f.Name, Add, Filter, FullPath,
                              List, ProcessMessages);
        }
        if (ProcessMessages)
            ProcessMessages();
    }
}

void ApplyDirFilters(TExtensionList &Entry, bool Add, TDirTreeModel *Tree, const std::function<void()> &ProcessMessages)
{
    TTextFilter filter(true, true);
    for (const QString &pattern : Entry.DirMask) {
        if (pattern.isEmpty())
            continue;
        bool fullPath = false;
        if (!MakeDirPatternFilter(pattern, filter, fullPath))
            continue;
        ScanDirsForFilter(Entry.SPath, QString(), Add, filter, fullPath, Entry.SubDirList, ProcessMessages);
    }
    // Rebuilt even when no pattern was usable, since the images are computed from the list only
    // while nodes are created. Any mode other than Normal shows the tree locked.
    if (Tree)
        Tree->ShowDirTree(Entry.SPath, &Entry.SubDirList, Entry.IncludeDirs, Entry.SubDirMode != TSubDirMode::Normal);
}

QList<int> ShowDirFilters(TExtensionList &Entry, const QStringList &Available, bool Apply, TDirTreeModel *Tree)
{
    Apply = Apply && DirectoryExists(Entry.SPath, true);
    QList<int> selected;
    // Backwards for removeAt, with prepend restoring the order. For the list a, b, c and a DirMask
    // of c, x, a, the result is 2, 0 and x is dropped.
    for (int i = int(Entry.DirMask.size()) - 1; i >= 0; --i) {
        const int at = Available.indexOf(Entry.DirMask.at(i));
        if (at >= 0)
            selected.prepend(at);
        else
            Entry.DirMask.removeAt(i);
    }
    // The marks are applied even when Apply is false; that flag only decides about the tree.
    ApplyDirFilters(Entry, true, Apply ? Tree : nullptr);
    return selected;
}

void ApplySelectedDirFilters(TExtensionList &Entry, const QStringList &Available, const QStringList &Selected,
                             TDirTreeModel *Tree)
{
    // Has to come before DirMask is replaced, because the folders to unmark are found through the
    // old patterns.
    ApplyDirFilters(Entry, false);
    Entry.DirMask = Selected.isEmpty() ? Available : Selected;
    ApplyDirFilters(Entry, true, Tree);
}

void RemoveSelectedDirFilters(TExtensionList &Entry, const QStringList &Available, const QStringList &Selected,
                              TDirTreeModel *Tree)
{
    // Takes back every pattern, not just the removed ones, as a folder may match several;
    // ShowDirFilters then marks again what the remaining patterns match.
    ApplyDirFilters(Entry, false, Tree);
    for (const QString &p : Selected.isEmpty() ? Available : Selected)
        Entry.DirMask.removeAll(p);
    ShowDirFilters(Entry, Available, true, Tree);
}

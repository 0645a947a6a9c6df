/*
 * Turns a flat file list into a directory tree with three-state marks, and keeps the marks, the
 * list's selection flags and the totals in step. Build comes first: it keeps the caller's list
 * pointer, places directory entries, counts the files that follow each, then derives texts and
 * marks from the leaves up. A click changes the list's flags; marks are then carried down by
 * setBranch and up by updateParents, and recount renews the totals. Nodes refer to each other and
 * to the list by index, so the list must outlive the model's use of it and keep its order until
 * the next Build.
 */
#include "tools/ui/ConfirmFilesModel.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"

#include <algorithm>

namespace {

// Names that differ only in case get the same key, so "Docs" and "DOCS" share a node. Inserting
// and looking up must both go through here.
QString fold(const QString &s)
{
    return s.toCaseFolded();
}

} // namespace

// Returns the new node's index, which is the size of m_nodes before the append. That append can
// move the nodes, so callers hold indexes, not references, across a call.
int TConfirmFilesModel::addNode(int Parent, const QString &Name)
{
    TConfirmNode node;
    node.Name = Name;
    node.Text = Name;
    node.Parent = Parent;
    const int n = int(m_nodes.size());
    if (Parent >= 0) {
        node.Row = int(m_nodes[Parent].Children.size());
        m_nodes[Parent].Children.append(n);
        m_nodes[Parent].ByName.insert(fold(Name), n);
    } else {
        node.Row = int(m_roots.size());
        m_roots.append(n);
    }
    m_nodes.append(std::move(node));
    return n;
}

// Strips the root's folder from Source and walks the rest one component at a time, adding nodes
// that are missing. With root "C:\Data", "C:\Data\a\b" leaves "a\b" and ends on b below a; the
// root folder itself leaves nothing and yields Root. Folders added only on the way keep Data -1
// and have no rows until their own entry comes.
int TConfirmFilesModel::placeDir(int Root, const QString &RootDir, const QString &Source)
{
    QString path = Source;
    path.replace(u'/', u'\\');
    // The closing delimiter keeps "C:\Data2" from counting as a folder inside "C:\Data".
    const QString base = RootDir.isEmpty() ? QString() : AddPathDelimiter(QString(RootDir).replace(u'/', u'\\'));
    if (!base.isEmpty()) {
        if (AddPathDelimiter(path).compare(base, Qt::CaseInsensitive) == 0)
            path.clear();
        else if (path.startsWith(base, Qt::CaseInsensitive))
            path = path.mid(base.size());
    }
    int n = Root;
    for (const QString &part : path.split(u'\\', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        const int child = n >= 0 ? m_nodes.at(n).ByName.value(fold(part), -1) : -1;
        if (child >= 0) {
            n = child;
            continue;
        }
        if (n < 0) {
            // no root entry before it: the folder becomes a top-level node of its own
            for (int r : std::as_const(m_roots))
                if (m_nodes.at(r).Name.compare(part, Qt::CaseInsensitive) == 0) {
                    n = r;
                    break;
                }
            if (n >= 0)
                continue;
        }
        n = addNode(n, part);
    }
    return n;
}

void TConfirmFilesModel::Build(TFileTransferList *List, TConfMode Mode, bool EmptyDirs)
{
    m_list = List;
    m_mode = Mode;
    m_emptyDirs = EmptyDirs;
    m_nodes.clear();
    m_roots.clear();
    m_nodeOfDir.clear();
    const int count = List ? List->Count() : 0;
    // Directory mode needs no nodes: RowsOf then reads the list directly, and only the totals have
    // to be set.
    if (DirMode() || !List) {
        recount();
        return;
    }
    int dirs = 0;
    for (int i = 0; i < count; ++i)
        if (IsDirEntry(List->GetFileType(i), EmptyDirs))
            ++dirs;
    // 5000 directories still get counts, 5001 do not. ClickMark uses the same flag to decide
    // whether a whole branch may change.
    m_showCounts = dirs <= MaxCountedDirs;

    int root = -1;
    QString rootDir;
    int current = -1; // node whose files follow
    for (int i = 0; i < count; ++i) {
        const TFileType t = List->GetFileType(i);
        if (t == TFileType::Root) {
            rootDir = List->GetFileTransferInfo(i)->Source();
            root = addNode(-1, List->Strings(i));
            // Rows start right after the entry: a root at index 0 gets Data 1, and Data - 1 leads
            // back to the entry.
            m_nodes[root].Data = i + 1;
            m_nodeOfDir.insert(i, root);
            current = root;
        } else if (IsDirEntry(t, EmptyDirs)) {
            const int n = placeDir(root, rootDir, List->GetFileTransferInfo(i)->Source());
            if (n < 0) {
                // A source without components, with no root before it, has no node; the files
                // after it are skipped until the next root or directory entry.
                current = -1;
                continue;
            }
            m_nodes[n].Data = i + 1;
            // A directory listed again reuses its node, so counting starts over for the later
            // entry, which Data now follows.
            m_nodes[n].OwnFiles = 0;
            m_nodeOfDir.insert(i, n);
            current = n;
        } else if (IsFileEntry(t) && current >= 0) {
            ++m_nodes[current].OwnFiles;
        }
    }
    // Waits until the whole list is read, because texts and marks need the final OwnFiles.
    for (int r : std::as_const(m_roots)) {
        if (m_showCounts)
            completeTexts(r);
        updateMark(r);
    }
    recount();
}

// Children come first because their totals feed the parent's. A folder with 3 files of its own and
// one child with 2 own and 4 below shows "(3+6)"; a folder without children shows just "(3)".
void TConfirmFilesModel::completeTexts(int n)
{
    int below = 0;
    for (int c : std::as_const(m_nodes[n].Children)) {
        completeTexts(c);
        below += m_nodes.at(c).OwnFiles + m_nodes.at(c).Below;
    }
    TConfirmNode &node = m_nodes[n];
    node.Below = below;
    node.Text = node.Name + QStringLiteral(" (") + QString::number(node.OwnFiles)
        + (node.Children.isEmpty() ? QString() : u'+' + QString::number(below)) + u')';
}

// Walks back from Entry to the directory entry it follows. An Entry past the end starts at the
// last one; a negative Entry gives -1.
int TConfirmFilesModel::NodeOfEntry(int Entry) const
{
    if (!m_list)
        return -1;
    for (int i = std::min(Entry, m_list->Count() - 1); i >= 0; --i) {
        const TFileType t = m_list->GetFileType(i);
        if (t == TFileType::Root || IsDirEntry(t, m_emptyDirs))
            return m_nodeOfDir.value(i, -1);
    }
    return -1;
}

// Depth first with a stack of its own. Roots and children are pushed in reverse so that the first
// comes off first: A with children B and C, then D, gives A, B, C, D.
QList<int> TConfirmFilesModel::TreeOrder() const
{
    QList<int> order;
    order.reserve(m_nodes.size());
    QList<int> stack;
    for (int i = int(m_roots.size()) - 1; i >= 0; --i)
        stack.append(m_roots.at(i));
    while (!stack.isEmpty()) {
        const int n = stack.takeLast();
        order.append(n);
        const QList<int> &ch = m_nodes.at(n).Children;
        for (int i = int(ch.size()) - 1; i >= 0; --i)
            stack.append(ch.at(i));
    }
    return order;
}

// Node is ignored in directory mode. Otherwise the rows run from Data to the next root or
// directory entry, so files of subfolders are not among them.
TIndexArray TConfirmFilesModel::RowsOf(int Node) const
{
    TIndexArray rows;
    if (!m_list)
        return rows;
    if (DirMode()) {
        for (int i = 0; i < m_list->Count(); ++i)
            if (IsDirEntry(m_list->GetFileType(i), m_emptyDirs))
                rows.append(i);
        return rows;
    }
    if (Node < 0 || Node >= NodeCount() || m_nodes.at(Node).Data < 0)
        return rows;
    const int first = m_nodes.at(Node).Data;
    if (m_list->GetFileType(first) == TFileType::Error) {
        rows.append(first);
        return rows;
    }
    for (int i = first; i < m_list->Count(); ++i) {
        const TFileType t = m_list->GetFileType(i);
        if (t == TFileType::Root || IsDirEntry(t, m_emptyDirs))
            break;
        if (IsFileEntry(t))
            rows.append(i);
    }
    return rows;
}

// The comparison with the file count comes first so that a folder without files gives 1 and does
// not keep its parent from being fully selected. With 3 files, 1 selected gives 2.
int TConfirmFilesModel::fileStateOf(int n) const
{
    const TIndexArray rows = RowsOf(n);
    int sel = 0, files = 0;
    for (int i : rows) {
        if (m_list->GetFileType(i) == TFileType::Error)
            continue;
        ++files;
        if (m_list->GetSelected(i))
            ++sel;
    }
    if (sel == files)
        return 1;
    return sel == 0 ? 0 : 2;
}

void TConfirmFilesModel::updateMark(int n)
{
    // bottom-up from the entries' own selection
    for (int c : std::as_const(m_nodes[n].Children))
        updateMark(c);
    TConfirmNode &node = m_nodes[n];
    if (node.Children.isEmpty()) {
        const int s = fileStateOf(n);
        const bool hasFiles = node.OwnFiles > 0;
        // Without files the mark is 1, unless the folder's own entry is deselected, which the next
        // step turns into 0. With files but none selected, m_emptyDirs makes it 2, since the
        // directory itself can still be wanted.
        node.Mark = !hasFiles ? 1 : s == 0 ? (m_emptyDirs ? 2 : 0) : s;
        if (!hasFiles && node.Data > 0 && IsDirEntry(m_list->GetFileType(node.Data - 1), true)
            && !m_list->GetSelected(node.Data - 1))
            node.Mark = 0;
        return;
    }
    node.Mark = branchMark(n);
}

// Reads only the direct children's marks, so these must be up to date. A 1 needs every child at 1
// and no own file deselected; a 0 needs every child at 0 and own files of which none is selected.
int TConfirmFilesModel::branchMark(int n) const
{
    bool all = true, none = true;
    for (int c : m_nodes.at(n).Children) {
        all = all && m_nodes.at(c).Mark == 1;
        none = none && m_nodes.at(c).Mark == 0;
    }
    const int s = fileStateOf(n);
    if (all && s == 1)
        return 1;
    if (none && s == 0)
        return m_emptyDirs ? 2 : 0;
    return 2;
}

// Marks 1 and 2 both select the directory entry, so a partly selected folder keeps its own. Data
// -1 gives -2 here and is skipped.
void TConfirmFilesModel::setDirEntry(int n)
{
    const int d = m_nodes.at(n).Data - 1;
    if (d >= 0 && IsDirEntry(m_list->GetFileType(d), true))
        m_list->SetSelected(d, m_nodes.at(n).Mark != 0);
}

// Goes from n to the root in that order, because each branchMark relies on the mark set one step
// below.
void TConfirmFilesModel::updateParents(int n)
{
    for (; n >= 0; n = m_nodes.at(n).Parent) {
        m_nodes[n].Mark = branchMark(n);
        setDirEntry(n);
    }
}

// Entry must be one of Node's rows, since the mark is worked out from those rows alone. In
// directory mode just the flag and the totals change.
void TConfirmFilesModel::ToggleRow(int Node, int Entry)
{
    if (!m_list || Entry < 0 || Entry >= m_list->Count() || m_list->GetFileType(Entry) == TFileType::Error)
        return;
    m_list->SetSelected(Entry, !m_list->GetSelected(Entry));
    if (!DirMode() && Node >= 0 && Node < NodeCount()) {
        const TIndexArray rows = RowsOf(Node);
        int sel = 0;
        for (int i : rows)
            if (m_list->GetSelected(i))
                ++sel;
        TConfirmNode &node = m_nodes[Node];
        int mark = sel == 0 ? (m_emptyDirs ? 2 : 0) : sel == rows.size() ? 1 : 2;
        // Files below may still be selected, so a folder with children does not drop to 0 here.
        if (mark == 0 && !node.Children.isEmpty())
            mark = 2;
        node.Mark = mark;
        setDirEntry(Node);
        updateParents(node.Parent);
    }
    recount();
}

// Works downwards only; the caller must follow with updateParents for the folders above.
void TConfirmFilesModel::setBranch(int n, bool Select)
{
    for (int i : RowsOf(n))
        if (m_list->GetFileType(i) != TFileType::Error)
            m_list->SetSelected(i, Select);
    m_nodes[n].Mark = Select ? 1 : 0;
    setDirEntry(n);
    for (int c : std::as_const(m_nodes[n].Children))
        setBranch(c, Select);
}

bool TConfirmFilesModel::ClickMark(int Node)
{
    if (!m_list || Node < 0 || Node >= NodeCount())
        return true;
    // A partly selected node (2) is selected in full first; only the next click, at 1, deselects
    // it.
    const bool select = m_nodes.at(Node).Mark != 1;
    const int d = m_nodes.at(Node).Data - 1;
    if (!m_showCounts && !m_nodes.at(Node).Children.isEmpty()) {
        if (d >= 0 && IsDirEntry(m_list->GetFileType(d), true))
            m_list->SetSelected(d, select);
        recount();
        return false;
    }
    setBranch(Node, select);
    updateParents(m_nodes.at(Node).Parent);
    if (d >= 0 && IsDirEntry(m_list->GetFileType(d), true))
        m_list->SetSelected(d, select);
    recount();
    return true;
}

// Every node ends up in the same state, so the marks are set directly instead of being derived
// from the list.
void TConfirmFilesModel::SelectAll(bool Select)
{
    if (!m_list)
        return;
    for (int i = 0; i < m_list->Count(); ++i) {
        const TFileType t = m_list->GetFileType(i);
        if (DirMode() ? IsDirEntry(t, m_emptyDirs) : (IsFileEntry(t) || IsDirEntry(t, true)))
            m_list->SetSelected(i, Select);
    }
    for (TConfirmNode &n : m_nodes)
        n.Mark = Select ? 1 : 0;
    recount();
}

// Goes through the whole list each time rather than adjusting the totals, so it must run after
// every change of flags. In directory mode the size stays 0.
void TConfirmFilesModel::recount()
{
    m_selectCount = 0;
    m_selectSize = 0;
    if (!m_list)
        return;
    for (int i = 0; i < m_list->Count(); ++i) {
        const TFileTransferInfo *e = m_list->GetFileTransferInfo(i);
        if (!e->IsSelected)
            continue;
        if (DirMode()) {
            if (IsDirEntry(e->FType, m_emptyDirs))
                ++m_selectCount;
        } else if (IsFileEntry(e->FType)) {
            ++m_selectCount;
            m_selectSize += ShownSize(*e);
        }
    }
}

QString TConfirmFilesModel::CountText() const
{
    if (m_selectCount == 0)
        return QString();
    if (m_selectCount == 1)
        return DirMode() ? gtx("1 directory selected") : gtx("1 file selected");
    return SafeFormat(QStringLiteral("%u "), m_selectCount)
        + (DirMode() ? gtx("directories selected") : gtx("files selected"));
}

QString TConfirmFilesModel::SizeText() const
{
    // The "::" is needed to reach the global function; without it the name would mean this method.
    return DirMode() ? QString() : gtx("Total: ") + ::SizeText(m_selectSize);
}

QString TConfirmFilesModel::SearchMask(const QString &Text)
{
    if (Text.contains(u'*') || Text.contains(u'?'))
        return Text;
    return u'*' + Text + u'*';
}

// Does not wrap around by itself: a search from 4 leaves entries 0 to 3 out. Passing the last hit
// + 1 continues, and a value past the end starts again at 0.
int TConfirmFilesModel::FindFile(const QString &Text, int From) const
{
    if (!m_list)
        return -1;
    const QString mask = SearchMask(Text);
    if (From < 0 || From >= m_list->Count())
        From = 0;
    for (int i = From; i < m_list->Count(); ++i)
        if (IsFileEntry(m_list->GetFileType(i)) && MatchesFileMask(m_list->Strings(i), mask))
            return i;
    return -1;
}

// From and Pos are positions in tree order, not node indexes. Pos is left alone when nothing
// matches. Name is compared rather than Text, so the counts cannot match.
int TConfirmFilesModel::FindDir(const QString &Text, int From, int &Pos) const
{
    const QString mask = SearchMask(Text);
    const QList<int> order = TreeOrder();
    if (From < 0 || From >= order.size())
        From = 0;
    for (int p = From; p < order.size(); ++p)
        if (MatchesFileMask(m_nodes.at(order.at(p)).Name, mask)) {
            Pos = p + 1;
            return order.at(p);
        }
    return -1;
}

void TConfirmFilesModel::Sort(TIndexArray &Rows, int Column, bool Reverse) const
{
    if (!m_list)
        return;
    auto less = [&](int a, int b) {
        const TFileTransferInfo *x = m_list->GetFileTransferInfo(a);
        const TFileTransferInfo *y = m_list->GetFileTransferInfo(b);
        switch (Column) {
        case 1: return x->FTimeStamp < y->FTimeStamp;
        case 2: return ShownSize(*x) < ShownSize(*y);
        default: return m_list->StringView(a).compare(m_list->StringView(b), Qt::CaseInsensitive) < 0;
        }
    };
    // Swaps the arguments instead of negating the result: equal rows must compare false both ways,
    // or std::sort has undefined behaviour.
    if (Reverse)
        std::sort(Rows.begin(), Rows.end(), [&](int a, int b) { return less(b, a); });
    else
        std::sort(Rows.begin(), Rows.end(), less);
}

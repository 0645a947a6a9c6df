/*
 * Implements a folder tree that lists each node's children when they are first needed, and a file
 * list that can follow the tree's selection. Every tree node keeps its kind, path and flags in
 * item data, and populate() reads them to decide what to put below it. Expanding a node or
 * searching for a path with SetPath() both go through populate(). A change of the current item
 * runs selectionChanged(), which refills the linked list and then emits FolderChanged. Object
 * types and the zip setting are read while listing, so they must be set before the tree or list is
 * filled.
 */
#include "ShellCtrls.h"

#include "DirDlgConsts.h"
#include "DirDlgShell.h"
#include "foundation/NumberUtils.h"
#include "foundation/Ordinals.h"
#include "foundation/PathUtils.h"
#include "platform/WinDrives.h"
#include "ShowMessageDlg.h"
#include "foundation/ExtSysUtils.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyle>

namespace {
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;
constexpr int kFsRole = Qt::UserRole + 3;
constexpr int kLinkRole = Qt::UserRole + 4;
// Set once the children have been listed, so that populate() does its work once per node. Clearing
// it makes the next populate() read the folder again.
constexpr int kLoadedRole = Qt::UserRole + 5;

// What a node of the tree stands for, as its item holds it.
TShellNodeKind kindOf(const QTreeWidgetItem *item)
{
    return static_cast<TShellNodeKind>(item->data(0, kKindRole).toInt());
}

bool isZipName(const QString &name)
{
    return name.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive);
}

// An entry that is both hidden and system is judged by HiddenSystem alone: with just Hidden in the
// set it stays out. An entry that is system but not hidden is shown.
bool hiddenByTypes(quint32 attr, TShellObjectTypes types)
{
    if ((attr & win::FileAttributeHidden) && (attr & win::FileAttributeSystem))
        return !types.contains(TShellObjectType::HiddenSystem);
    if (attr & win::FileAttributeHidden)
        return !types.contains(TShellObjectType::Hidden);
    return false;
}

// Returns the entries of a folder without "." and "..", leaving out those that carry an error. A
// folder that can't be searched gives an empty list, which callers can't tell from an empty
// folder.
QList<win::FindData> listFolder(const QString &folder)
{
    QList<win::FindData> out;
    win::FindData fd;
    win::FindHandle h = win::findFirstFile(AddPathDelimiter(folder) + QLatin1Char('*'), &fd);
    if (h == win::InvalidFindHandle)
        return out;
    do {
        if (fd.error != 0 || fd.name == QStringLiteral(".") || fd.name == QStringLiteral(".."))
            continue;
        out.append(fd);
    } while (win::findNextFile(h, &fd));
    win::findClose(h);
    return out;
}

QString childPath(const QString &folder, const QString &name)
{
    return AddPathDelimiter(folder) + name;
}

// Brings paths to one form for comparing: "C:/Work/" becomes "C:\Work". "C:\" has three characters
// and keeps its delimiter, since "C:" alone does not name the root folder.
QString normalized(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (p.size() > 3 || p.startsWith(QStringLiteral("\\\\")))
        p = RemovePathDelimiter(p);
    return p;
}
} // namespace

bool PathIsUnder(const QString &folder, const QString &path)
{
    if (folder.isEmpty() || path.isEmpty())
        return false;
    // Both sides end in a delimiter before the prefix test, so "C:\Work" does not contain
    // "C:\Workshop", while a folder does count as lying under itself.
    const QString f = AddPathDelimiter(normalized(folder));
    const QString p = AddPathDelimiter(normalized(path));
    return p.startsWith(f, Qt::CaseInsensitive);
}

// ---- tree ---------------------------------------------------------------------------------------

TShellTreeView::TShellTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Connected before SetRoot() below builds the first tree. Nodes are filled through this signal
    // when the user opens them.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { populate(item); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { selectionChanged(); });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) { nameEdited(item); });
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    SetRoot(TRootFolder::MyComputer);
}

QString TShellTreeView::DriveText(QChar letter, const QString &label, quint32 type)
{
    QString text = label;
    if (text.isEmpty()) {
        switch (type) {
        case win::DriveRemovable: text = DirDlgConsts::RemovableDisk(); break;
        case win::DriveRemote: text = DirDlgConsts::NetworkDrive(); break;
        case win::DriveCdRom: text = DirDlgConsts::CdDrive(); break;
        default: text = DirDlgConsts::LocalDisk(); break;
        }
    }
    // Both markers are filled in one call, so a label that itself contains "%2" is kept as it is.
    // An empty label on a remote drive Z gives the network drive text followed by " (Z:)".
    return QStringLiteral("%1 (%2:)").arg(text, letter);
}

// Creates a node below parent, or at the top level when parent is null, and records all that the
// other methods later read from it. The tree owns the item. Path may be empty for virtual nodes
// such as the computer.
QTreeWidgetItem *TShellTreeView::addNode(QTreeWidgetItem *parent, TShellNodeKind kind, const QString &text, const QString &path,
                                         bool fileSystem, bool link)
{
    // Setting text and data would emit itemChanged and lead into nameEdited() for a node that is
    // still half built.
    const QSignalBlocker block(this);
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    item->setText(0, text);
    // A folder that is the root itself stays read-only, because RenameSelected() refuses nodes
    // without a parent.
    if (kind == TShellNodeKind::Folder && parent)
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setData(0, kPathRole, path);
    item->setData(0, kKindRole, Ord(kind));
    item->setData(0, kFsRole, fileSystem);
    item->setData(0, kLinkRole, link);
    // A zip node counts as loaded from the start, so nothing is ever listed below it.
    item->setData(0, kLoadedRole, kind == TShellNodeKind::Zip);
    // The expand arrow is shown before the children are known. Without it the user could not open
    // the node, and opening is what gets it listed.
    item->setChildIndicatorPolicy(kind == TShellNodeKind::Zip ? QTreeWidgetItem::DontShowIndicator
                                                : QTreeWidgetItem::ShowIndicator);
    QStyle::StandardPixmap icon = QStyle::SP_DirIcon;
    switch (kind) {
    case TShellNodeKind::Desktop: icon = QStyle::SP_DesktopIcon; break;
    case TShellNodeKind::Computer: icon = QStyle::SP_ComputerIcon; break;
    case TShellNodeKind::Network:
    case TShellNodeKind::Server:
    case TShellNodeKind::Share: icon = QStyle::SP_DriveNetIcon; break;
    case TShellNodeKind::Drive: icon = QStyle::SP_DriveHDIcon; break;
    case TShellNodeKind::Zip: icon = QStyle::SP_FileIcon; break;
    case TShellNodeKind::Folder: icon = link ? QStyle::SP_DirLinkIcon : QStyle::SP_DirIcon; break;
    default: break;
    }
    item->setIcon(0, style()->standardIcon(icon));
    return item;
}

// Makes one folder or drive the top node and selects it, unlike SetRoot(). m_root keeps its former
// value, so a non-empty RootPath() is what tells that the tree was built here.
void TShellTreeView::SetRootPath(const QString &path)
{
    m_rootPath = path;
    clear();
    // Accepts "C:" and "C:\" as drives; "C:\Work" is longer than three characters and becomes a
    // folder node.
    const bool drive = path.size() <= 3 && path.size() >= 2 && path.at(1) == QLatin1Char(':');
    QTreeWidgetItem *top = addNode(nullptr, drive ? TShellNodeKind::Drive : TShellNodeKind::Folder, path, path, true, false);
    populate(top);
    top->setExpanded(true);
    setCurrentItem(top);
}

void TShellTreeView::SetRoot(TRootFolder root)
{
    m_root = root;
    m_rootPath.clear();
    clear();
    QTreeWidgetItem *top = nullptr;
    switch (root) {
    case TRootFolder::Desktop: top = addNode(nullptr, TShellNodeKind::Desktop, DirDlgConsts::Desktop(), QString(), false, false); break;
    case TRootFolder::Personal:
        top = addNode(nullptr, TShellNodeKind::Personal, DirDlgConsts::Documents(), DirDlgDocumentsFolder(), true, false);
        break;
    case TRootFolder::MyComputer: top = addNode(nullptr, TShellNodeKind::Computer, DirDlgConsts::Computer(), QString(), false, false); break;
    case TRootFolder::Network: top = addNode(nullptr, TShellNodeKind::Network, DirDlgConsts::Network(), QString(), false, false); break;
    }
    // Filling the node first marks it loaded, so the itemExpanded signal from the next line finds
    // nothing left to do.
    populate(top);
    top->setExpanded(true);
    // With no current item SelectedFolder() returns false until SetPath() or the user picks a
    // node.
    setCurrentItem(nullptr);
    clearSelection();
}

void TShellTreeView::populate(QTreeWidgetItem *item)
{
    if (!item || item->data(0, kLoadedRole).toBool())
        return;
    // Marked before listing, so a folder that can't be read is not tried again until
    // RefreshSelected() or a rename clears the mark.
    item->setData(0, kLoadedRole, true);
    const TShellNodeKind kind = kindOf(item);
    const QString path = item->data(0, kPathRole).toString();
    switch (kind) {
    case TShellNodeKind::Desktop: {
        // The desktop shows the three fixed nodes first, then the real subfolders of the desktop
        // folder, if it has a path.
        addNode(item, TShellNodeKind::Personal, DirDlgConsts::Documents(), DirDlgDocumentsFolder(), true, false);
        addNode(item, TShellNodeKind::Computer, DirDlgConsts::Computer(), QString(), false, false);
        addNode(item, TShellNodeKind::Network, DirDlgConsts::Network(), QString(), false, false);
        const QString desktop = DirDlgDesktopFolder();
        if (!desktop.isEmpty())
            for (const win::FindData &fd : listFolder(desktop))
                if ((fd.attributes & win::FileAttributeDirectory) && !hiddenByTypes(fd.attributes, m_types))
                    addNode(item, TShellNodeKind::Folder, fd.name, childPath(desktop, fd.name), true,
                            fd.attributes & win::FileAttributeReparsePoint);
        break;
    }
    case TShellNodeKind::Computer:
        for (const win::Drive &d : win::drives())
            addNode(item, TShellNodeKind::Drive, DriveText(d.letter, d.label, d.type), QString(d.letter) + QStringLiteral(":\\"),
                    true, false);
        break;
    case TShellNodeKind::Network: {
        QStringList servers;
        // The share table has an entry per share, so a server can occur several times: \\NAS\a and
        // \\nas\b give one server node, named as first met.
        for (const win::Share &s : win::shares())
            if (!servers.contains(s.server, Qt::CaseInsensitive))
                servers.append(s.server);
        servers.sort(Qt::CaseInsensitive);
        for (const QString &server : servers)
            addNode(item, TShellNodeKind::Server, server, QStringLiteral("\\\\") + server, false, false);
        break;
    }
    case TShellNodeKind::Server: {
        // Drops the two leading backslashes: "\\NAS" becomes "NAS", the form in which the share
        // table names servers.
        const QString server = path.mid(2);
        QStringList names;
        for (const win::Share &s : win::shares())
            if (s.server.compare(server, Qt::CaseInsensitive) == 0)
                names.append(s.share);
        names.sort(Qt::CaseInsensitive);
        for (const QString &share : names)
            addNode(item, TShellNodeKind::Share, share, path + QLatin1Char('\\') + share, true, false);
        break;
    }
    case TShellNodeKind::Zip: break;
    // Documents, drives, shares and folders all have a real path and are listed from it. Zip files
    // get a node just when m_showZip is set; other files are left to the file list.
    default:
        for (const win::FindData &fd : listFolder(path)) {
            if (hiddenByTypes(fd.attributes, m_types))
                continue;
            if (fd.attributes & win::FileAttributeDirectory)
                addNode(item, TShellNodeKind::Folder, fd.name, childPath(path, fd.name), true,
                        fd.attributes & win::FileAttributeReparsePoint);
            else if (m_showZip && isZipName(fd.name))
                addNode(item, TShellNodeKind::Zip, fd.name, childPath(path, fd.name), false, false);
        }
        break;
    }
    // The arrow goes away once the node is known to be empty.
    if (item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Searches depth first for the node of a path and lists folders on its way down. It enters just
// the children that can contain the path, so "C:\Work\src" goes through "C:\" and "C:\Work"
// without reading the other drives. Returns null when no node matches.
QTreeWidgetItem *TShellTreeView::findNode(QTreeWidgetItem *item, const QString &path)
{
    const QString own = item->data(0, kPathRole).toString();
    const TShellNodeKind kind = kindOf(item);
    // A server node is passed through on the way to its shares but is not itself a result, as it
    // is no file system folder.
    if (!own.isEmpty() && kind != TShellNodeKind::Server && normalized(own).compare(normalized(path), Qt::CaseInsensitive) == 0)
        return item;
    populate(item);
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        const QString cp = child->data(0, kPathRole).toString();
        const TShellNodeKind ck = kindOf(child);
        bool descend;
        // The computer and network nodes have no path to compare, so the form of the wanted path
        // decides: a colon in second place leads to the drives, a leading "\\" to the servers.
        if (ck == TShellNodeKind::Computer)
            descend = path.size() >= 2 && path.at(1) == QLatin1Char(':');
        else if (ck == TShellNodeKind::Network)
            descend = path.startsWith(QStringLiteral("\\\\"));
        else if (ck == TShellNodeKind::Server)
            descend = PathIsUnder(cp, path);
        else
            descend = PathIsUnder(cp, path);
        if (!descend)
            continue;
        if (QTreeWidgetItem *found = findNode(child, path))
            return found;
    }
    return nullptr;
}

// On failure the current item stays as it was, though folders listed during the search remain
// loaded.
bool TShellTreeView::SetPath(const QString &path)
{
    if (topLevelItemCount() == 0 || path.isEmpty())
        return false;
    QTreeWidgetItem *node = findNode(topLevelItem(0), path);
    if (!node)
        return false;
    // Opens the ancestors so that the node can be seen; the node itself stays closed, which is why
    // callers may follow up with ExpandSelected().
    for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
    setCurrentItem(node);
    scrollToItem(node);
    return true;
}

QString TShellTreeView::Path() const
{
    TShellFolder f;
    return SelectedFolder(f) ? f.Path : QString();
}

// Leaves the argument untouched when it returns false. True does not mean a real folder: callers
// must also look at IsFileSystem, which is false for virtual nodes and zip archives.
bool TShellTreeView::SelectedFolder(TShellFolder &folder) const
{
    const QTreeWidgetItem *item = currentItem();
    if (!item)
        return false;
    folder.Path = item->data(0, kPathRole).toString();
    folder.IsFileSystem = item->data(0, kFsRole).toBool();
    folder.IsLink = item->data(0, kLinkRole).toBool();
    if (kindOf(item) == TShellNodeKind::Server)
        folder.IsFileSystem = false;
    return true;
}

bool TShellTreeView::IsTopLevelSelected() const
{
    const QTreeWidgetItem *item = currentItem();
    return item && !item->parent();
}

void TShellTreeView::RefreshSelected()
{
    QTreeWidgetItem *item = currentItem();
    if (!item)
        return;
    const bool expanded = item->isExpanded();
    // The child items are deleted, so pointers to them end here and the open or closed state of
    // deeper nodes is lost. The node's own state is put back below.
    const QList<QTreeWidgetItem *> children = item->takeChildren();
    qDeleteAll(children);
    item->setData(0, kLoadedRole, kindOf(item) == TShellNodeKind::Zip);
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    populate(item);
    item->setExpanded(expanded);
    // The current item has not changed, so no signal refills the list; it is done by hand.
    // FolderChanged is not emitted.
    if (m_list) {
        TShellFolder f;
        m_list->SetFolder(SelectedFolder(f) && f.IsFileSystem ? f.Path : QString());
    }
}

bool TShellTreeView::GoUp()
{
    QTreeWidgetItem *item = currentItem();
    if (!item || !item->parent())
        return false;
    setCurrentItem(item->parent());
    scrollToItem(item->parent());
    return true;
}

// Renames on disk first and touches the node after that has worked. An empty name or one with a
// slash or backslash puts the old text back and returns false; an unchanged name returns true
// without a disk access.
bool TShellTreeView::RenameSelected(const QString &newName)
{
    QTreeWidgetItem *item = currentItem();
    if (!item || kindOf(item) != TShellNodeKind::Folder || !item->parent())
        return false;
    const QString oldPath = item->data(0, kPathRole).toString();
    const QString oldName = ExtractFileName(oldPath);
    {
        // The setText() calls below would otherwise emit itemChanged and come back here through
        // nameEdited().
        const QSignalBlocker block(this);
        if (newName.isEmpty() || newName == oldName || newName.contains(QLatin1Char('\\')) ||
            newName.contains(QLatin1Char('/'))) {
            item->setText(0, oldName);
            return newName == oldName;
        }
        // "C:\Work\old" with the new name "new" gives "C:\Work\new".
        const QString newPath = childPath(ExtractFilePath(oldPath), newName);
        if (!win::moveFile(oldPath, newPath)) {
            // Read at once, before another system call can replace the error.
            const quint32 error = win::lastError();
            item->setText(0, oldName);
            ErrorDialog(SystemErrorText(error));
            return false;
        }
        item->setText(0, newName);
        item->setData(0, kPathRole, newPath);
        // the folders below carry the old path: they are listed again when needed
        qDeleteAll(item->takeChildren());
        item->setData(0, kLoadedRole, false);
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // Runs after the blocker's scope has ended, as FolderChanged would be swallowed inside it. The
    // list and listeners then get the new path.
    selectionChanged();
    return true;
}

// itemChanged also reports changes of icons and stored data, so a rename starts just when the text
// differs from the last part of the stored path.
void TShellTreeView::nameEdited(QTreeWidgetItem *item)
{
    if (item != currentItem() || kindOf(item) != TShellNodeKind::Folder)
        return;
    const QString edited = item->text(0);
    if (edited != ExtractFileName(item->data(0, kPathRole).toString()))
        RenameSelected(edited);
}

void TShellTreeView::ExpandSelected()
{
    if (QTreeWidgetItem *item = currentItem())
        item->setExpanded(true);
}

// Fills the new list at once from the current selection, or empties it for a virtual folder. The
// list linked before is not cleared; that is left to the caller.
void TShellTreeView::SetListView(TShellListView *list)
{
    m_list = list;
    if (m_list) {
        TShellFolder f;
        m_list->SetFolder(SelectedFolder(f) && f.IsFileSystem ? f.Path : QString());
    }
}

void TShellTreeView::paintEvent(QPaintEvent *event)
{
    QTreeWidget::paintEvent(event);
    // With no folder chosen the focus has no item to show on: it is shown on the first one,
    // which is not chosen by that (the folder stays as it is until the user moves).
    QTreeWidgetItem *first = topLevelItem(0);
    // Qt sets WA_KeyboardFocusChange on the window when the focus moves by keyboard, so the frame
    // stays away while the mouse is used.
    if (currentItem() || !first || !hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    QPainter p(viewport());
    QStyleOptionFocusRect o;
    o.initFrom(this);
    o.rect = visualItemRect(first);
    o.state |= QStyle::State_KeyboardFocusChange;
    o.backgroundColor = palette().base().color();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
}

// The list is refilled before the signal goes out, so receivers of FolderChanged find both views
// on the same folder.
void TShellTreeView::selectionChanged()
{
    if (m_list) {
        TShellFolder f;
        m_list->SetFolder(SelectedFolder(f) && f.IsFileSystem ? f.Path : QString());
    }
    emit FolderChanged();
}

// ---- file list ----------------------------------------------------------------------------------

TShellListView::TShellListView(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setColumnCount(4);
    setHeaderLabels({DirDlgConsts::ColName(), DirDlgConsts::ColSize(), DirDlgConsts::ColType(),
                     DirDlgConsts::ColModified()});
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// Refills the list from disk on every call, even for the same folder. Names are sorted here
// without regard to case because the widget's own sorting is off.
void TShellListView::SetFolder(const QString &folder)
{
    m_folder = folder;
    clear();
    if (folder.isEmpty())
        return;
    QList<win::FindData> entries = listFolder(folder);
    std::sort(entries.begin(), entries.end(), [](const win::FindData &a, const win::FindData &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    for (const win::FindData &fd : entries) {
        if ((fd.attributes & win::FileAttributeDirectory) || hiddenByTypes(fd.attributes, m_types))
            continue;
        // With zip files not shown here, the tree is expected to offer them instead; the caller
        // sets both switches.
        if (!m_showZip && isZipName(fd.name))
            continue;
        auto *item = new QTreeWidgetItem(this);
        item->setText(0, fd.name);
        item->setText(1, FormatSize(0, true, QChar(), fd.size));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        const QString ext = GetExt(fd.name);
        // "readme.txt" shows "TXT", whether or not the extension comes with its dot. A name
        // without an extension gets the general file text.
        item->setText(2, ext.isEmpty() ? DirDlgConsts::FileType() : ext.mid(ext.startsWith(QLatin1Char('.')) ? 1 : 0).toUpper());
        // FILETIME (100 ns since 1601) as local time
        const qint64 ms = qint64(fd.lastWriteTime / 10000) - Q_INT64_C(11644473600000);
        // A value of 116444736000000000 divided by 10000 is 11644473600000; less the offset that
        // is 0, the start of 1970 in UTC.
        item->setText(3, QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    }
}

void TShellListView::SetColumnWidths(const QList<int> &chars)
{
    // With an "X" 8 pixels wide, 12 units make a column of 96 pixels. Surplus entries are ignored,
    // as are zero and negative ones.
    const int unit = fontMetrics().horizontalAdvance(QLatin1Char('X'));
    for (int i = 0; i < chars.size() && i < columnCount(); ++i)
        if (chars[i] > 0)
            setColumnWidth(i, chars[i] * unit);
}

QStringList TShellListView::FileNames() const
{
    QStringList out;
    for (int i = 0; i < topLevelItemCount(); ++i)
        out.append(topLevelItem(i)->text(0));
    return out;
}

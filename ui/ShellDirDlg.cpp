/*
 * Runs a folder picker built from a shell tree, an optional file list and an editable path box,
 * with commands to create, delete and refresh folders. Tree and box follow each other:
 * folderChanged() writes the selection into the box, and pathTyped() moves the tree to a typed
 * folder that exists. Signal blockers and m_updatingBox keep the two from answering each other
 * endlessly. Execute() applies the caller's options, runs the dialog and returns the text of the
 * box. One dialog object is shared by all calls, so history and sizes carry over, and they are
 * also kept in an ini section.
 */
#include "ShellDirDlg.h"

#include "Application.h"
#include "DirDlgConsts.h"
#include "DirDlgShell.h"
#include "ListDlgPrompt.h"
#include "SelectDlg.h"
#include "ShowMessageDlg.h"
#include "WinUtils.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/HistoryLists.h"
#include "foundation/MemIniFile.h"
#include "foundation/NumberUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinSystem.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>

// The shared dialog. The pointer turns null by itself when the dialog is destroyed, and
// GetShellDirDialog() then builds a new one.
QPointer<TShellDirDialog> ShellDirDialog;

namespace {
// Limits the history in memory, when read and when written, and the rows the drop-down shows at
// once.
constexpr int kMaxHistory = 15;
constexpr int kBottomHeight = 92;

// A directory entry for deleting. Its attributes are InvalidFileAttributes when the entry could
// not be read, so that it is counted as a failure rather than skipped.
struct Entry
{
    QString name;
    quint32 attributes;
};

QList<Entry> entriesOf(const QString &dir, bool &listed)
{
    QList<Entry> out;
    win::FindData fd;
    win::FindHandle h = win::findFirstFile(AddPathDelimiter(dir) + QLatin1Char('*'), &fd);
    // A failed search with one of these two error codes counts as a folder listed with no entries;
    // with any other error the caller must treat the contents as unknown.
    listed = h != win::InvalidFindHandle || win::lastError() == 2 || win::lastError() == 18;
    if (h == win::InvalidFindHandle)
        return out;
    do {
        if (fd.name == QStringLiteral(".") || fd.name == QStringLiteral(".."))
            continue;
        out.append({fd.name, fd.error ? win::InvalidFileAttributes : fd.attributes});
    } while (win::findNextFile(h, &fd));
    win::findClose(h);
    return out;
}

// The invalid value is ruled out first: Windows defines it with all bits set, so it would pass the
// bit test.
bool isLink(quint32 attr)
{
    return attr != win::InvalidFileAttributes && (attr & win::FileAttributeReparsePoint);
}

// Removes a link itself (a link to a folder like a folder, any other like a file).
bool removeLink(const QString &path, quint32 attr)
{
    if (attr & win::FileAttributeDirectory)
        return win::removeDirectory(path) || win::deleteFile(path);
    return win::deleteFile(path);
}

// Deletes a folder with its contents and adds up what went and what failed. A failure does not
// stop the work, but the folders above it are kept. A folder with two files and one subfolder
// holding one file ends with Files 3 and Dirs 2. Returns true when the folder itself is gone.
bool deleteTree(const QString &dir, TDirDeleteCounts &counts)
{
    bool listed = false;
    const QList<Entry> entries = entriesOf(dir, listed);
    bool clean = listed;
    if (!listed)
        ++counts.Failures;
    // subfolders first
    for (const Entry &e : entries) {
        if (e.attributes == win::InvalidFileAttributes || !(e.attributes & win::FileAttributeDirectory))
            continue;
        const QString path = AddPathDelimiter(dir) + e.name;
        // A link to a folder is removed but not entered, or the contents of its target would be
        // deleted too.
        if (isLink(e.attributes)) {
            if (removeLink(path, e.attributes))
                ++counts.Dirs;
            else {
                ++counts.Failures;
                clean = false;
            }
            continue;
        }
        if (!deleteTree(path, counts))
            clean = false;
    }
    // then the files
    for (const Entry &e : entries) {
        if (e.attributes != win::InvalidFileAttributes && (e.attributes & win::FileAttributeDirectory))
            continue;
        const QString path = AddPathDelimiter(dir) + e.name;
        if (e.attributes == win::InvalidFileAttributes) {
            ++counts.Failures;
            clean = false;
            continue;
        }
        // Replaces attributes such as read-only, with which Windows refuses to delete a file.
        // Links are left as they are.
        if (!isLink(e.attributes))
            win::setFileAttributes(path, win::FileAttributeArchive);
        if (win::deleteFile(path))
            ++counts.Files;
        else {
            ++counts.Failures;
            clean = false;
        }
    }
    // The cause has been counted where it happened, so the folders above add no failures of their
    // own.
    if (!clean)
        return false;
    win::setFileAttributes(dir, win::FileAttributeNormal);
    if (!win::removeDirectory(dir)) {
        ++counts.Failures;
        return false;
    }
    ++counts.Dirs;
    return true;
}

QToolButton *makeToolButton(QWidget *parent, const QString &name, const QString &text, const QString &hint,
                            QStyle::StandardPixmap icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    if (!hint.isEmpty())
        SetHint(b, hint);
    return b;
}
} // namespace

bool DeleteDirectoryTree(const QString &dir, TDirDeleteCounts &counts)
{
    const QString top = RemovePathDelimiter(dir);
    const quint32 attr = win::getFileAttributes(top);
    if (attr == win::InvalidFileAttributes) {
        ++counts.Failures;
        return false;
    }
    // Tested before the recursion, since deleteTree() looks for links among the entries of a
    // folder, not at the folder it is given.
    if (isLink(attr)) {
        // the chosen folder is itself a link: it goes, what it points to stays
        if (removeLink(top, attr)) {
            ++counts.Dirs;
            return true;
        }
        ++counts.Failures;
        return false;
    }
    return deleteTree(top, counts);
}

// Gives the free and total space as text, or an empty string when the path is empty or the space
// can't be read, which leaves the label blank.
QString VolumeHintText(const QString &path)
{
    qint64 freeBytes = 0;
    qint64 total = 0;
    if (path.isEmpty() || !QueryDiskSpace(path, freeBytes, total))
        return {};
    return FormatSize(0, false, QChar(), freeBytes) + DirDlgConsts::FreeOf() + FormatSize(0, false, QChar(), total);
}

// ---- dialog -------------------------------------------------------------------------------------

TShellDirDialog::TShellDirDialog(QWidget *parent) : TForm(parent)
{
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetKeyPreview(true);
    setWindowTitle(DirDlgConsts::SelectDirectory());
    SetClientSize(m_dirWidth, 470);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    SetBounds(Splitter, 0, 0, m_dirWidth, 470 - kBottomHeight);
    SetAnchors(Splitter, akAll);

    // The panels and menu must exist before connectControls(), which uses their pointers.
    createFolderPanels();
    createBottomPanel();
    createPopupMenu();
    connectControls();
    SetPosition(TPosition::poScreenCenter);
}

// The splitter's panels: the root buttons and the folder tree on the left, the file list on the right.
void TShellDirDialog::createFolderPanels()
{
    PanelLeft = new QWidget(Splitter);
    PanelLeft->setObjectName(QStringLiteral("PanelLeft"));
    PanelLeft->setMinimumWidth(200);
    // the anchors of the tree keep its distances to the panel as it will be, not as Qt made it
    PanelLeft->resize(m_dirWidth, 470 - kBottomHeight);
    auto *group = new QButtonGroup(this);
    // Makes the four root buttons behave like radio buttons: checking one releases the others.
    group->setExclusive(true);
    spbDesktop = makeToolButton(PanelLeft, QStringLiteral("spbDesktop"), DirDlgConsts::Desktop(), QString(),
                                QStyle::SP_DesktopIcon);
    spbMyFiles = makeToolButton(PanelLeft, QStringLiteral("spbMyFiles"), DirDlgConsts::Documents(), QString(),
                                QStyle::SP_DirHomeIcon);
    spbComputer = makeToolButton(PanelLeft, QStringLiteral("spbComputer"), DirDlgConsts::Computer(), QString(),
                                 QStyle::SP_ComputerIcon);
    spbNetwork = makeToolButton(PanelLeft, QStringLiteral("spbNetwork"), DirDlgConsts::Network(), QString(),
                                QStyle::SP_DriveNetIcon);
    int y = 4;
    for (QToolButton *b : {spbDesktop, spbMyFiles, spbComputer, spbNetwork}) {
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        group->addButton(b);
        // Each button is 56 high and the step is 58, so they start at 4, 62, 120 and 178.
        SetBounds(b, 2, y, 72, 56);
        y += 58;
    }
    // Matches the root that the tree's constructor sets.
    spbComputer->setChecked(true);
    ShellTreeView = new TShellTreeView(PanelLeft);
    ShellTreeView->setObjectName(QStringLiteral("ShellTreeView"));
    ShellTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Leaves 4 pixels at the right and below: the panel is 470 - 92 = 378 high, and the tree ends
    // at 4 + 370 = 374. The anchors keep these margins.
    SetBounds(ShellTreeView, 76, 4, m_dirWidth - 80, 470 - kBottomHeight - 8);
    SetAnchors(ShellTreeView, akAll);

    PanelRight = new QWidget(Splitter);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    ShellListView = new TShellListView(PanelRight);
    ShellListView->setObjectName(QStringLiteral("ShellListView"));
    SetAlign(ShellListView, TAlign::alClient);
    PanelRight->hide();
}

// The bottom: the folder box, the tool buttons, "show files", the volume hint, OK and Cancel.
void TShellDirDialog::createBottomPanel()
{
    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    SetBounds(PanelBottom, 0, 470 - kBottomHeight, m_dirWidth, kBottomHeight);
    SetAnchors(PanelBottom, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akRight | TAnchorKind::akBottom);
    laDir = new QLabel(DirDlgConsts::DirectoryLabel(), PanelBottom);
    SetBounds(laDir, 8, 4, 200, 17);
    cbxSelectedDir = new QComboBox(PanelBottom);
    cbxSelectedDir->setObjectName(QStringLiteral("cbxSelectedDir"));
    cbxSelectedDir->setEditable(true);
    // Enter in the box must not add a row by itself; entries come from DirList, which
    // AddToHistory() keeps in order and free of duplicates.
    cbxSelectedDir->setInsertPolicy(QComboBox::NoInsert);
    cbxSelectedDir->setMaxVisibleItems(kMaxHistory);
    SetHint(cbxSelectedDir, DirDlgConsts::DirectoryHint());
    laDir->setBuddy(cbxSelectedDir);
    SetBounds(cbxSelectedDir, 8, 22, m_dirWidth - 16, 23);
    SetAnchors(cbxSelectedDir, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    spbHome = makeToolButton(PanelBottom, QStringLiteral("spbHome"), QString(), DirDlgConsts::HomeHint(),
                             QStyle::SP_DirHomeIcon);
    SetBounds(spbHome, 8, 52, 28, 25);
    spbUp = makeToolButton(PanelBottom, QStringLiteral("spbUp"), QString(), DirDlgConsts::UpHint(),
                           QStyle::SP_FileDialogToParent);
    SetBounds(spbUp, 38, 52, 28, 25);
    spbNew = makeToolButton(PanelBottom, QStringLiteral("spbNew"), QString(), DirDlgConsts::NewHint(),
                            QStyle::SP_FileDialogNewFolder);
    SetBounds(spbNew, 68, 52, 28, 25);
    cbxFiles = new QCheckBox(DirDlgConsts::ShowFiles(), PanelBottom);
    cbxFiles->setObjectName(QStringLiteral("cbxFiles"));
    SetBounds(cbxFiles, 104, 52, 110, 25);
    laVolHint = new QLabel(PanelBottom);
    laVolHint->setObjectName(QStringLiteral("laVolHint"));
    SetBounds(laVolHint, 8, 76, m_dirWidth - 180, 16);
    bbOk = new TButton(PanelBottom, DirDlgConsts::OK());
    bbOk->setObjectName(QStringLiteral("bbOk"));
    bbOk->SetModalResult(mrOk);
    bbOk->SetDefault(true);
    // OK ends 91 pixels from the right edge and Cancel starts at 83, which leaves 8 between them
    // and 8 after Cancel.
    SetBounds(bbOk, m_dirWidth - 166, 52, 75, 25);
    bbCancel = new TButton(PanelBottom, DirDlgConsts::Cancel());
    bbCancel->setObjectName(QStringLiteral("bbCancel"));
    bbCancel->SetModalResult(mrCancel);
    bbCancel->SetCancel(true);
    SetBounds(bbCancel, m_dirWidth - 83, 52, 75, 25);
    for (QWidget *w : {static_cast<QWidget *>(bbOk), static_cast<QWidget *>(bbCancel)})
        SetAnchors(w, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    SetAnchors(laVolHint, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
}

void TShellDirDialog::createPopupMenu()
{
    PopupMenu = new QMenu(this);
    PopupMenu->addAction(DirDlgConsts::CreateFolder(), this, [this] { NewClick(); });
    PopupMenu->addAction(DirDlgConsts::DeleteFolder(), this, [this] { DeleteFolderClick(); });
    PopupMenu->addAction(DirDlgConsts::Update(), this, [this] { RefreshClick(); });
    PopupMenu->addSeparator();
    // Has no handler: choosing it just closes the menu.
    PopupMenu->addAction(DirDlgConsts::Cancel());
}

void TShellDirDialog::connectControls()
{
    connect(ShellTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The selected folder is listed again before the menu opens, so it reflects the disk at
        // that moment.
        RefreshClick();
        // Qt reports the position relative to the viewport for scrolling views, so the viewport
        // has to translate it.
        PopupMenu->popup(ShellTreeView->viewport()->mapToGlobal(pos));
    });
    connect(ShellTreeView, &TShellTreeView::FolderChanged, this, [this] { folderChanged(); });
    // Also fires when code sets the text, which is why the other methods block the box's signals
    // while they write to it.
    connect(cbxSelectedDir, &QComboBox::editTextChanged, this, [this](const QString &t) { pathTyped(t); });
    connect(cbxSelectedDir, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            SetDirectory(cbxSelectedDir->itemText(index));
    });
    connect(spbUp, &QToolButton::clicked, this, [this] { UpClick(); });
    connect(spbHome, &QToolButton::clicked, this, [this] { HomeClick(); });
    connect(spbNew, &QToolButton::clicked, this, [this] { Application().Guard([this] { NewClick(); }); });
    connect(spbDesktop, &QToolButton::clicked, this, [this] { RootClick(TRootFolder::Desktop); });
    connect(spbMyFiles, &QToolButton::clicked, this, [this] { RootClick(TRootFolder::Personal); });
    connect(spbComputer, &QToolButton::clicked, this, [this] { RootClick(TRootFolder::MyComputer); });
    connect(spbNetwork, &QToolButton::clicked, this, [this] { RootClick(TRootFolder::Network); });
    // Bound to clicked, not toggled, so setChecked() in LoadFromIni() does not run ShowFiles().
    connect(cbxFiles, &QCheckBox::clicked, this, [this](bool on) {
        if (isVisible())
            ShowFiles(on);
    });
}

// setChecked() does not emit clicked, so this marks the button without going through RootClick()
// again.
void TShellDirDialog::setRootButton(TRootFolder root)
{
    switch (root) {
    case TRootFolder::Desktop: spbDesktop->setChecked(true); break;
    case TRootFolder::Personal: spbMyFiles->setChecked(true); break;
    case TRootFolder::MyComputer: spbComputer->setChecked(true); break;
    case TRootFolder::Network: spbNetwork->setChecked(true); break;
    }
}

void TShellDirDialog::RootClick(TRootFolder root)
{
    setRootButton(root);
    ShellTreeView->SetRoot(root);
}

void TShellDirDialog::updateVolHint(const QString &path)
{
    laVolHint->setText(VolumeHintText(path));
}

// Moves the tree to a folder, with fallbacks: an empty argument means FDefaultDir, and if that is
// empty too the desktop becomes the root with nothing selected. A folder that does not exist is
// replaced by the documents folder, or by the current directory if there is none.
void TShellDirDialog::SetDirectory(const QString &dir)
{
    QString d = dir.isEmpty() ? FDefaultDir : dir;
    if (d.isEmpty()) {
        spbDesktop->setChecked(true);
        ShellTreeView->SetRoot(TRootFolder::Desktop);
        return;
    }
    spbComputer->setChecked(true);
    TRootFolder root = TRootFolder::MyComputer;
    if (DirectoryExists(d)) {
        // "\\nas\docs" is found below the network root, "C:\Work" below the computer.
        if (d.startsWith(QStringLiteral("\\\\"))) {
            root = TRootFolder::Network;
            spbNetwork->setChecked(true);
        }
    } else {
        d = DirDlgDocumentsFolder();
        if (d.isEmpty())
            d = win::currentDirectory();
    }
    // The root must be set first: it rebuilds the tree, and SetPath() searches what is there. The
    // selection then reaches the box through folderChanged().
    ShellTreeView->SetRoot(root);
    ShellTreeView->SetPath(d);
    ShellTreeView->ExpandSelected();
}

// Brings the box, OK button and volume text in line with the tree's selection. For a folder
// shortcut the box shows its target, so the target is what OK returns. With nothing selected, the
// box and the OK button keep their state.
void TShellDirDialog::folderChanged()
{
    TShellFolder f;
    if (!ShellTreeView->SelectedFolder(f)) {
        laVolHint->clear();
        return;
    }
    bbOk->setEnabled(f.IsFileSystem);
    QString path = f.Path;
    if (f.IsFileSystem) {
        const QString target = DirDlgFolderShortcutTarget(path);
        if (!target.isEmpty())
            path = target;
    }
    // While the user types, the text is left alone, as rewriting it would disturb the typing.
    if (!m_updatingBox) {
        // Without the blocker the new text would run pathTyped(), which would rebuild the tree in
        // the middle of a selection change.
        const QSignalBlocker block(cbxSelectedDir);
        cbxSelectedDir->setEditText(path);
    }
    updateVolHint(path);
}

// Called on every edit of the box. Half-typed paths that don't exist leave the tree where it is
// and disable OK.
void TShellDirDialog::pathTyped(const QString &text)
{
    const bool exists = !text.isEmpty() && DirectoryExists(text);
    if (exists) {
        // the tree follows what is typed; the box keeps the typed text
        m_updatingBox = true;
        SetDirectory(text);
        m_updatingBox = false;
    }
    // Comes after SetDirectory(), because folderChanged() sets the button as well and the typed
    // text must have the last word.
    bbOk->setEnabled(exists);
}

// Sizes the window from the remembered panel widths: 400 for folders, 300 for files and a handle
// of 5 give 705. It asks isHidden() because isVisible() is false for every child until the dialog
// is shown.
void TShellDirDialog::fitWidth()
{
    if (!PanelRight->isHidden())
        SetClientWidth(m_dirWidth + Splitter->handleWidth() + m_fileWidth);
    else
        SetClientWidth(m_dirWidth);
    Splitter->setSizes(!PanelRight->isHidden() ? QList<int>{m_dirWidth, m_fileWidth} : QList<int>{m_dirWidth, 0});
}

void TShellDirDialog::ShowFiles(bool on)
{
    // The widths the user has dragged are saved before the panel is shown or hidden, since the
    // splitter reports 0 for a hidden panel.
    if (Splitter->sizes().value(0) > 0)
        m_dirWidth = Splitter->sizes().value(0);
    if (!PanelRight->isHidden() && Splitter->sizes().value(1) > 0)
        m_fileWidth = Splitter->sizes().value(1);
    PanelRight->setVisible(on);
    if (on) {
        ShellTreeView->SetListView(ShellListView);
        const QString box = cbxSelectedDir->currentText();
        if (DirectoryExists(box))
            ShellTreeView->SetPath(box);
    } else {
        // Unlinking does not empty the list, so it is cleared separately.
        ShellTreeView->SetListView(nullptr);
        ShellListView->SetFolder(QString());
    }
    fitWidth();
    const QString path = ShellTreeView->Path();
    {
        const QSignalBlocker block(cbxSelectedDir);
        // The box now takes the tree's path. Signals are blocked so that this is not handled as
        // typing.
        cbxSelectedDir->setEditText(path);
    }
    updateVolHint(path);
    bbOk->setEnabled(DirectoryExists(path));
}

void TShellDirDialog::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    if (isVisible() && cbxFiles->isChecked() && !PanelRight->isHidden()) {
        const int unit = ShellListView->fontMetrics().horizontalAdvance(QLatin1Char('X'));
        const int chars = unit > 0 ? ShellListView->width() / unit : 0;
        // The name column gets what the others leave: they take 12 + 15 + 17 = 44 units, and 4
        // more stay free. A list 100 units wide gives a name column of 52; below 49 units it stays
        // at 1.
        ShellListView->SetColumnWidths({qMax(1, chars - 48), 12, 15, 17});
    }
}

// Shows the dialog and returns true on OK, with the chosen path in Dir ending in a delimiter. Any
// other result leaves Dir as it was. HomeDir serves both the Home button and an empty Dir.
bool TShellDirDialog::Execute(const QString &ATitle, bool Hidden, bool FileView, bool ZipAsFiles,
                              const QString &HomeDir, QString &Dir)
{
    setWindowTitle(ATitle);
    FDefaultDir = HomeDir;
    TShellObjectTypes treeTypes = ShellTreeView->ObjectTypes();
    TShellObjectTypes listTypes = ShellListView->ObjectTypes();
    for (TShellObjectTypes *t : {&treeTypes, &listTypes}) {
        if (Hidden)
            t->include(TShellObjectType::Hidden).include(TShellObjectType::HiddenSystem);
        else
            t->exclude(TShellObjectType::Hidden).exclude(TShellObjectType::HiddenSystem);
    }
    // The types and zip switches must be in place before SetDirectory(), which lists folders with
    // them. The two zip switches are opposites, so zip files appear either in the tree or in the
    // list.
    ShellTreeView->SetObjectTypes(treeTypes);
    ShellListView->SetObjectTypes(listTypes);
    ShellTreeView->SetShowZip(!ZipAsFiles);
    ShellListView->SetShowZip(ZipAsFiles);
    SetDirectory(Dir);
    {
        const QSignalBlocker block(cbxSelectedDir);
        cbxSelectedDir->setEditText(ShellTreeView->Path());
    }
    updateVolHint(ShellTreeView->Path());
    cbxFiles->setVisible(FileView);
    const bool files = FileView && cbxFiles->isChecked();
    PanelRight->setVisible(files);
    ShellTreeView->SetListView(files ? ShellListView : nullptr);
    fitWidth();

    const TModalResult result = ShowModal();
    bool ok = false;
    if (result == mrOk) {
        // The box is read rather than the tree, as it may hold a shortcut's target or the path as
        // the user typed it.
        const QString text = cbxSelectedDir->currentText();
        AddToHistory(text);
        Dir = AddPathDelimiter(text);
        ok = true;
    }
    // Saved after Cancel too, so window size and position last either way.
    SaveToIni();
    return ok;
}

// Puts a path at the front of the history. A path already there, ignoring case, is moved up in its
// new spelling and nothing is dropped; a new one pushes out the last entry when 15 are held.
void TShellDirDialog::AddToHistory(const QString &text)
{
    if (text.isEmpty())
        return;
    for (int i = 0; i < DirList.size(); ++i)
        if (DirList[i].compare(text, Qt::CaseInsensitive) == 0) {
            DirList.removeAt(i);
            DirList.prepend(text);
            return;
        }
    if (DirList.size() >= kMaxHistory)
        DirList.removeLast();
    DirList.prepend(text);
}

void TShellDirDialog::FormShow()
{
    FitControlToWorkArea(this);
    spbHome->setVisible(!FDefaultDir.isEmpty());
    SetHint(spbHome, DirDlgConsts::DefaultPrefix() + FDefaultDir);
    // Kept aside because clear() also empties the edit field.
    const QString text = cbxSelectedDir->currentText();
    {
        const QSignalBlocker block(cbxSelectedDir);
        cbxSelectedDir->clear();
        cbxSelectedDir->addItems(DirList);
        // No history entry may be current, or the box would show that entry in place of the
        // folder.
        cbxSelectedDir->setCurrentIndex(-1);
        cbxSelectedDir->setEditText(text);
    }
    if (DirectoryExists(text))
        ShellTreeView->SetPath(text);
    if (QTreeWidgetItem *item = ShellTreeView->currentItem())
        ShellTreeView->scrollToItem(item);
    // The focus starts in the path field with its text selected: what the user types replaces
    // the path (typed into the tree it would only jump between the tree's top entries). The tree
    // is one Tab away.
    cbxSelectedDir->setFocus();
    // (selected once the window has the focus: its activation would take the selection away)
    QTimer::singleShot(0, this, [this] {
        if (QLineEdit *edit = cbxSelectedDir->lineEdit())
            edit->selectAll();
    });
}

void TShellDirDialog::KeyDown(QKeyEvent *event)
{
    // Qt marks the Enter key of the number pad with KeypadModifier; without the mask it would not
    // count as a plain key.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F5 && mods == Qt::NoModifier) {
        RefreshClick();
        event->accept();
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // Enter is used up even while OK is disabled, so it can't set off anything else.
        if (bbOk->isEnabled())
            SetModalResult(mrOk);
        event->accept();
    } else if (mods == Qt::ControlModifier) {
        QAbstractButton *b = nullptr;
        switch (event->key()) {
        case Qt::Key_C: b = spbComputer; break;
        case Qt::Key_D: b = spbMyFiles; break;
        case Qt::Key_H: b = spbHome; break;
        case Qt::Key_N: b = spbNew; break;
        case Qt::Key_T: b = spbDesktop; break;
        case Qt::Key_U: b = spbUp; break;
        case Qt::Key_W: b = spbNetwork; break;
        default: break;
        }
        if (b) {
            // The Home button is hidden when there is no default folder; Ctrl+H then does nothing
            // but is still consumed.
            if (b->isVisible() && b->isEnabled())
                b->click();
            event->accept();
        }
    }
}

// Goes one folder up, or to the computer root from a top node or with nothing selected. Below the
// documents root the parent is looked up by path in a fresh computer tree: from "C:\Docs\A" it
// selects "C:\Docs" there, from where the user can climb further.
void TShellDirDialog::UpClick()
{
    if (ShellTreeView->IsTopLevelSelected() || !ShellTreeView->currentItem()) {
        RootClick(TRootFolder::MyComputer);
    } else if (ShellTreeView->Root() == TRootFolder::Personal && ShellTreeView->RootPath().isEmpty()) {
        const QString parent = GetParentDir(ShellTreeView->Path());
        RootClick(TRootFolder::MyComputer);
        ShellTreeView->SetPath(parent);
    } else {
        ShellTreeView->GoUp();
    }
    if (QTreeWidgetItem *item = ShellTreeView->currentItem())
        ShellTreeView->scrollToItem(item);
    ShellTreeView->setFocus();
}

// Goes to the default folder. A drive root such as "D:\", or any default folder while the network
// is the root, becomes the top node itself; other folders are looked up below the computer. If the
// folder is missing, it is reported and dropped from the history and the box.
void TShellDirDialog::HomeClick()
{
    if (FDefaultDir.isEmpty())
        return;
    if (DirectoryExists(FDefaultDir)) {
        const bool driveRoot = FDefaultDir.size() == 3 && FDefaultDir.mid(1) == QStringLiteral(":\\");
        if (ShellTreeView->Root() == TRootFolder::Network || driveRoot) {
            ShellTreeView->SetRootPath(FDefaultDir);
        } else {
            RootClick(TRootFolder::MyComputer);
            ShellTreeView->SetPath(FDefaultDir);
        }
        return;
    }
    ErrorDialog(SafeFormat(DirDlgConsts::DirNotFound(), FDefaultDir));
    RemoveHistoryItem(DirList, FDefaultDir);
    // Runs backwards because removing a row moves the later ones down by one.
    for (int i = cbxSelectedDir->count() - 1; i >= 0; --i)
        if (cbxSelectedDir->itemText(i).compare(FDefaultDir, Qt::CaseInsensitive) == 0)
            cbxSelectedDir->removeItem(i);
}

// Asks for a name and creates the folder below the selected one. Nothing happens for a node
// without a path, or when the name is empty or the question is cancelled.
void TShellDirDialog::NewClick()
{
    const QString current = ShellTreeView->Path();
    if (current.isEmpty())
        return;
    QString name;
    if (!ListDlgInputString(ControlBottomLeft(spbNew), current, DirDlgConsts::NewSubdirectory(), name) ||
        name.isEmpty())
        return;
    const QString path = AddPathDelimiter(current) + name;
    if (ForceDirectories(path)) {
        // Rebuilding the tree from the root makes it read the folders again, so the new one is
        // there for SetPath() to find.
        RootClick(path.startsWith(QStringLiteral("\\\\")) ? TRootFolder::Network : TRootFolder::MyComputer);
        ShellTreeView->SetPath(path);
    } else {
        ErrorDialog(SafeFormat(DirDlgConsts::CouldNotCreate(), path));
    }
}

// Deletes the selected folder for good or moves it to the recycle bin, as the user chooses.
// Virtual nodes and zip archives are refused because they are not file system folders.
void TShellDirDialog::DeleteFolderClick()
{
    TShellFolder f;
    if (!ShellTreeView->SelectedFolder(f) || !f.IsFileSystem || f.Path.isEmpty())
        return;
    const QString path = f.Path;
    const int choice = ShowSelectDialog(DirDlgConsts::DeleteDirectory(), SafeFormat(DirDlgConsts::DeleteQuery(), path),
                                        TMsgDlgType::Confirmation, TFontStyles(),
                                        {DirDlgConsts::Definitely(), DirDlgConsts::ToRecycleBin()});
    if (choice < 0)
        return;
    // The selection moves to the parent first. The refresh at the end then lists the parent again,
    // which removes the deleted folder's node.
    ShellTreeView->GoUp();
    bool ok;
    // The low byte of the answer is the index of the chosen button: 0 deletes for good, anything
    // else uses the recycle bin. Negative answers have already returned above.
    if ((choice & 0xFF) == 0) {
        TDirDeleteCounts counts;
        ok = DeleteDirectoryTree(path, counts);
        if (ok)
            InfoDialog(SafeFormat(DirDlgConsts::DirsDeleted(), counts.Dirs, counts.Files));
    } else {
        ok = DirDlgRecycleFolder(AddPathDelimiter(path));
        if (ok)
            InfoDialog(SafeFormat(DirDlgConsts::MovedToRecycleBin(), path));
    }
    if (!ok)
        ErrorDialog(SafeFormat(DirDlgConsts::ErrorDeleting(), path));
    // Done after a failure as well, since part of the tree may be gone by then.
    ShellTreeView->RefreshSelected();
}

void TShellDirDialog::RefreshClick()
{
    ShellTreeView->RefreshSelected();
}

void TShellDirDialog::ResetPosition()
{
    SetLeftTop(50, 50);
}

void TShellDirDialog::LoadFromIni(const QString &IniName, const QString &Section)
{
    // Remembered even when the file does not exist yet, so that SaveToIni() has a place to write
    // to.
    FIniName = IniName;
    FIniSection = Section;
    if (Section.isEmpty() || IniName.isEmpty() || !FileExists(IniName))
        return;
    try {
        TMemIniFile ini(IniName);
        QStringList history;
        ReadHistoryList(ini, Section, DefaultHistoryPrefix, history, kMaxHistory, false);
        DirList = history;
        const int top = ini.ReadInteger(Section, QStringLiteral("Top"), 0);
        const int left = ini.ReadInteger(Section, QStringLiteral("Left"), Left());
        const int height = ini.ReadInteger(Section, QStringLiteral("Height"), ClientHeight());
        // Widths below the minimum are raised: a stored DirWidth of 150 becomes 200. A missing
        // value keeps the present width.
        m_dirWidth = qMax(200, ini.ReadInteger(Section, QStringLiteral("DirWidth"), m_dirWidth));
        m_fileWidth = qMax(100, ini.ReadInteger(Section, QStringLiteral("FileWidth"), m_fileWidth));
        cbxFiles->setChecked(ini.ReadBool(Section, QStringLiteral("Fileview"), false));
        SetClientHeight(height);
        // A missing or zero Top means no usable stored position, so the dialog is centred and Left
        // is ignored.
        if (top == 0) {
            SetPosition(TPosition::poScreenCenter);
        } else {
            SetPosition(TPosition::poDesigned);
            SetLeftTop(left, top);
        }
        fitWidth();
    } catch (...) {
    }
}

// Writes history, position and sizes, or nothing if no file or section was given. The widths are
// read from the splitter first, skipping zeros, which it reports before it has been laid out.
// Exceptions are swallowed, so a failed save does not disturb the dialog's result.
void TShellDirDialog::SaveToIni()
{
    if (FIniName.isEmpty() || FIniSection.isEmpty())
        return;
    if (Splitter->sizes().value(0) > 0)
        m_dirWidth = Splitter->sizes().value(0);
    if (!PanelRight->isHidden() && Splitter->sizes().value(1) > 0)
        m_fileWidth = Splitter->sizes().value(1);
    try {
        TMemIniFile ini(FIniName);
        // Erasing first removes old history entries: if five were stored and three are left, the
        // last two would otherwise come back on the next load.
        ini.EraseSection(FIniSection);
        for (int i = 0; i < DirList.size() && i < kMaxHistory; ++i)
            ini.WriteString(FIniSection, DefaultHistoryPrefix + QString::number(i), DirList[i]);
        ini.WriteInteger(FIniSection, QStringLiteral("Top"), Top());
        ini.WriteInteger(FIniSection, QStringLiteral("Left"), Left());
        ini.WriteInteger(FIniSection, QStringLiteral("Height"), ClientHeight());
        ini.WriteInteger(FIniSection, QStringLiteral("DirWidth"), m_dirWidth);
        ini.WriteInteger(FIniSection, QStringLiteral("FileWidth"), m_fileWidth);
        ini.WriteBool(FIniSection, QStringLiteral("Fileview"), cbxFiles->isChecked());
        ini.UpdateFile();
    } catch (...) {
    }
}

namespace {
// Held here so that the ini settings can be given before the dialog exists.
QString g_dirDlgIniName, g_dirDlgSection;
} // namespace

void SetShellDirDialogIni(const QString &IniName, const QString &Section)
{
    g_dirDlgIniName = IniName;
    g_dirDlgSection = Section;
    // An existing dialog takes over the settings now; otherwise GetShellDirDialog() applies them
    // when it creates one.
    if (ShellDirDialog)
        ShellDirDialog->LoadFromIni(IniName, Section);
}

// Creates the shared dialog on first use and keeps it afterwards. It has no parent widget, so no
// window takes it along when closing.
TShellDirDialog *GetShellDirDialog()
{
    if (!ShellDirDialog) {
        ShellDirDialog = new TShellDirDialog();
        ShellDirDialog->LoadFromIni(g_dirDlgIniName, g_dirDlgSection);
    }
    return ShellDirDialog;
}

bool ShowShellDirDialog(const QString &ATitle, bool Hidden, bool FileView, bool ZipAsFiles, const QString &HomeDir,
                        QString &Dir)
{
    return GetShellDirDialog()->Execute(ATitle, Hidden, FileView, ZipAsFiles, HomeDir, Dir);
}

// The plain form of the picker: zip files count as files, so they show up in the file list and not
// as nodes in the tree.
bool SelectDirectory(const QString &ATitle, bool Hidden, bool FileView, const QString &HomeDir, QString &Dir)
{
    return ShowShellDirDialog(ATitle, Hidden, FileView, true, HomeDir, Dir);
}

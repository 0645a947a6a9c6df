/*
 * Shows the files or directories a cleanup or restore is about to touch, lets the user mark them
 * and returns whether they were confirmed. Execute fills the window through Prepare, runs it
 * modally and then detaches the caller's list. Two thin Qt models read straight from Model and
 * from m_rows, the entry numbers of the chosen node, so each change of that data has to be
 * followed by a reset or a change signal. Choosing a tree node leads through currentChanged to
 * ShowNode, and every click on a mark ends in marksChanged, which redraws both views and the
 * totals.
 */
#include "tools/ui/ConfirmFilesDlg.h"

#include "tools/ui/ExtViewDlg.h"
#include "tools/ui/ToolFormKit.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/ProgramSettings.h"
#include "foundation/Exceptions.h"
#include "foundation/FileUtils.h"
#include "platform/WinProcess.h"
#include "ui/PasswordDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QTreeView>

using namespace toolform;

// ---- The tree of directories ----------------------------------------------------------------

class TConfirmTreeModel : public QAbstractItemModel
{
public:
    TConfirmTreeModel(TConfirmFiles *Owner) : QAbstractItemModel(Owner), m_owner(Owner) {}

    const TConfirmFilesModel &model() const { return m_owner->Model; }
    // The node number travels in the internal id of the index, so parent and data reach the node
    // directly. Row has to be the node's position among its siblings, otherwise this index would
    // differ from the one index() makes for the same node. -1 stands for the invisible root in
    // both directions.
    QModelIndex nodeIndex(int n) const { return n < 0 ? QModelIndex() : createIndex(model().Node(n).Row, 0, quintptr(n)); }
    static int nodeOf(const QModelIndex &i) { return i.isValid() ? int(i.internalId()) : -1; }

    void reset()
    {
        // Runs after Model.Build has exchanged the nodes. The view forgets its current item and
        // its expanded branches without sending currentChanged, so the caller has to choose a node
        // again.
        beginResetModel();
        endResetModel();
    }
    void marksChanged()
    {
        // One click can change marks in several branches, and dataChanged would need a range for
        // each parent. The layout signals redraw the whole tree, while expanded branches and the
        // current item stay because no node has moved.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }

    QModelIndex index(int row, int column, const QModelIndex &parent) const override
    {
        const QList<int> &list = parent.isValid() ? model().Node(nodeOf(parent)).Children : model().Roots();
        if (row < 0 || row >= list.size() || column != 0)
            return QModelIndex();
        return createIndex(row, 0, quintptr(list.at(row)));
    }
    QModelIndex parent(const QModelIndex &child) const override
    {
        if (!child.isValid())
            return QModelIndex();
        return nodeIndex(model().Node(nodeOf(child)).Parent);
    }
    int rowCount(const QModelIndex &parent) const override
    {
        // Following the Qt convention, only column 0 has children.
        if (parent.column() > 0)
            return 0;
        return int(parent.isValid() ? model().Node(nodeOf(parent)).Children.size() : model().Roots().size());
    }
    int columnCount(const QModelIndex &) const override { return 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const TConfirmNode &n = model().Node(nodeOf(index));
        if (role == Qt::DisplayRole)
            return n.Text;
        // 1 is checked, 0 is unchecked, any other value shows the partly filled box.
        if (role == Qt::CheckStateRole)
            return n.Mark == 1 ? Qt::Checked : n.Mark == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
        if (role == Qt::DecorationRole)
            return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    }
    bool setData(const QModelIndex &index, const QVariant &, int role) override
    {
        if (role != Qt::CheckStateRole || !index.isValid())
            return false;
        // The value offered by the view is ignored: the model works out the new mark from the
        // click. No dataChanged is sent here because ClickNodeMark ends in marksChanged, which
        // redraws the tree.
        m_owner->ClickNodeMark(nodeOf(index));
        return true;
    }

private:
    TConfirmFiles *m_owner;
};

// ---- The rows of the chosen directory -------------------------------------------------------

class TConfirmListModel : public QAbstractTableModel
{
public:
    TConfirmListModel(TConfirmFiles *Owner) : QAbstractTableModel(Owner), m_owner(Owner)
    {
        // Fetched once, since data() is asked for an icon each time a row is painted.
        m_file = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
        m_dir = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        m_link = QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon);
        m_error = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    }

    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, 2)); }
    void allChanged()
    {
        // With no rows the last index would be row -1, which is invalid, so nothing is sent.
        if (rowCount({}) > 0)
            emit dataChanged(index(0, 0), index(rowCount({}) - 1, 2));
    }

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_owner->Rows().size()); }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case 0: return gtx("Name");
        case 1: return gtx("Date");
        default: return m_owner->Model.DirMode() ? QString() : gtx("Size");
        }
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // ShowNode and Execute exchange the rows before they reset this model, so a row known to
        // the view can lie beyond the new end for a moment.
        if (!index.isValid() || index.row() >= m_owner->Rows().size())
            return {};
        const TConfirmFilesModel &m = m_owner->Model;
        // A row is only a position in Rows(), which holds entry numbers of the transfer list. With
        // rows {7, 3}, row 0 shows entry 7; sorting rearranges these numbers and leaves the list
        // alone.
        const int entry = m_owner->Rows().at(index.row());
        const TFileTransferInfo *e = m.List()->GetFileTransferInfo(entry);
        const bool error = e->FType == TFileType::Error;
        switch (role) {
        case Qt::DisplayRole:
            if (index.column() == 0)
                return m.List()->Strings(entry);
            // An error entry shows its text and the warning icon, without date, size or check box.
            if (error)
                return {};
            if (index.column() == 1)
                return e->FTimeStamp > 0 ? DateTimeToStr(e->FTimeStamp) : QString();
            return m.DirMode() ? QString() : ::SizeText(m.ShownSize(*e));
        case Qt::CheckStateRole:
            if (index.column() != 0 || error)
                return {};
            return e->IsSelected ? Qt::Checked : Qt::Unchecked;
        case Qt::DecorationRole:
            if (index.column() != 0)
                return {};
            // The first match wins: error, then link, then directory; whatever is left is drawn as
            // a file.
            return error ? m_error : e->FType == TFileType::Link ? m_link : IsDirEntry(e->FType, true) ? m_dir : m_file;
        case Qt::ToolTipRole:
            if ((m.Mode() == TConfMode::Restore || m.Mode() == TConfMode::RestoreZip) && e->FType == TFileType::File)
                return gtx("Restore to: ") + e->Dest();
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == 2)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // the check mark changes by a click on the row (or Space), not by the box alone
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    TConfirmFiles *m_owner;
    QIcon m_file, m_dir, m_link, m_error;
};

// ---- The window -----------------------------------------------------------------------------

TConfirmFiles::TConfirmFiles(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("ConfirmFiles"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    // KeyDown handles keys typed in the file list and the search field, so the form has to see
    // them before those controls do.
    SetKeyPreview(true);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(741, 520);

    // The order matters. The file menu needs the list and the programs button, connectControls
    // needs the selection model that exists only after setModel, and the tab order needs all the
    // controls.
    createViews();
    createSearchAndButtons();
    createFileMenu();
    installProgramHooks();
    connectControls();
    setLayoutTabOrder();
}

// The texts at the top, the folder tree and the file list.
void TConfirmFiles::createViews()
{
    laFrom = Label(this, "laFrom", QString(), 8, 8, 122);
    laSource = Label(this, "laSource", QString(), 132, 8, 600);
    laDest = Label(this, "laDest", QString(), 8, 28, 725);
    laNotes = Label(this, "laNotes", QString(), 8, 48, 725, 46);
    laNotes->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    tvDirs = new QTreeView(this);
    tvDirs->setObjectName(QStringLiteral("tvDirs"));
    tvDirs->setHeaderHidden(true);
    tvDirs->setUniformRowHeights(true);
    SetBounds(tvDirs, 8, 98, 352, 290);
    m_tree = new TConfirmTreeModel(this);
    // setModel gives the view a new selection model. Setting another model later would lose the
    // connection made in connectControls.
    tvDirs->setModel(m_tree);

    lvFiles = new QTableView(this);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFiles->setShowGrid(false);
    lvFiles->setWordWrap(false);
    lvFiles->verticalHeader()->hide();
    lvFiles->verticalHeader()->setDefaultSectionSize(20);
    // Qt's own sorting stays off; a click on a header goes to SortBy, which reorders m_rows.
    lvFiles->horizontalHeader()->setSectionsClickable(true);
    lvFiles->horizontalHeader()->setHighlightSections(false);
    lvFiles->setTextElideMode(Qt::ElideMiddle);
    SetBounds(lvFiles, 364, 98, 371, 290);
    m_rowsModel = new TConfirmListModel(this);
    lvFiles->setModel(m_rowsModel);
}

// The search group, the selection buttons, the counts and the answer buttons.
void TConfirmFiles::createSearchAndButtons()
{
    gbSearch = Group(this, "gbSearch", gtx("Search"), 8, 394, 352, 84);
    rbDir = Radio(gbSearch, "rbDir", gtx("&Directory"), 10, 20, 140);
    rbFile = Radio(gbSearch, "rbFile", gtx("F&ile"), 160, 20, 140);
    // Checked before the signals are connected, so the toggled handler does not yet move the focus
    // to the search field.
    rbFile->setChecked(true);
    edFind = Edit(gbSearch, "edFind", 10, 48, 150);
    SetHint(edFind, gtx("Name or mask to search for"));
    btFind = Button(gbSearch, "btFind", gtx("&Find"), QString(), 166, 47, 80);
    btFindNext = Button(gbSearch, "btFindNext", gtx("Find ne&xt"), QString(), 252, 47, 92);

    btSelectAll = Button(this, "btSelectAll", gtx("Select &all"), QString(), 364, 400, 130);
    btDeselectAll = Button(this, "btDeselectAll", gtx("D&eselect all"), QString(), 500, 400, 130);
    laCount = Label(this, "laCount", QString(), 364, 434, 370);
    laSize = Label(this, "laSize", QString(), 364, 454, 370);
    laConfirm = Label(this, "laConfirm", QString(), 8, 490, 540);
    btYes = Button(this, "btYes", gtx("&Yes"), QString(), 574, 486, 75);
    // Execute compares with this result, and CloseQuery holds it back while nothing is selected.
    btYes->SetModalResult(mrOk);
    btNo = Button(this, "btNo", gtx("&No"), QString(), 658, 486, 75);
    btNo->SetModalResult(mrCancel);
    // No answers both Escape and Enter, so a careless key press neither deletes nor restores
    // anything.
    btNo->SetCancel(true);
    btNo->SetDefault(true);
    btViewerSettings = Button(this, "btViewerSettings", gtx("&Programs ..."),
                              gtx("Settings for file preview and comparison"), 636, 400, 99);
}

// The file list's context menu and the viewer programs.
void TConfirmFiles::createFileMenu()
{
    pmFiles = new QMenu(this);
    pmFiles->setObjectName(QStringLiteral("pmFiles"));
    miShowFile = pmFiles->addAction(gtx("&Show file"), this, &TConfirmFiles::ShowFileClick);
    miShowFile->setObjectName(QStringLiteral("miShowFile"));
    miCompareFile = pmFiles->addAction(gtx("&Compare file"), this, &TConfirmFiles::CompareFileClick);
    miCompareFile->setObjectName(QStringLiteral("miCompareFile"));
    lvFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (m_ctxMode == 0)
            return;
        const QModelIndex i = lvFiles->indexAt(p);
        // The menu actions work on the current row, so the row under the mouse becomes current
        // first. A click on the empty area keeps the previous one.
        if (i.isValid())
            lvFiles->setCurrentIndex(i);
        // Checked anew each time the menu opens, because a program file may have appeared or gone
        // since.
        updateViewItems();
        // The point counts from the viewport, not from the table with its header, so it is mapped
        // from there.
        pmFiles->popup(lvFiles->viewport()->mapToGlobal(p));
    });
    connect(btViewerSettings, &QPushButton::clicked, this, &TConfirmFiles::ViewerSettingsClick);
}

// How files are opened and shown, and the questions the viewer asks; tests replace them.
void TConfirmFiles::installProgramHooks()
{
    Shell = [](const TShellCall &c) {
        win::ProcessHandle process;
        // Zero means the program was started. Closing the handle only gives up this process's hold
        // on it; the program keeps running.
        if (win::ShellExecute(QStringLiteral("open"), c.File, c.Params, c.Dir, process) == 0)
            win::CloseProcess(process); // start failures of the programs are not reported
    };
    EditPrograms = [](TFileViewPrograms &p) { return ShowExternalViewerDialog(p); };
    // Keeps the window painted while Prepare of the viewer waits for its worker thread.
    Viewer.ProcessEvents = [] { QCoreApplication::processEvents(); };
    Viewer.ErrorBox = [](const QString &Text) { ErrorDialog(Text); };
    Viewer.AskPassword = [this](const QString &Source, QString &Password) {
        QByteArray pwd;
        if (InputPassword(windowTitle(),
                          SafeFormat(gtx("To view encrypted file:\r\n%s\r\nrequires a password!"), ShortenPath(Source, 50)),
                          false, pwd) != mrOk)
            return false;
        // The preparer turns the password back into UTF-8 for the decryption object, so both
        // directions have to use the same encoding.
        Password = QString::fromUtf8(pwd);
        return true;
    };
}

void TConfirmFiles::connectControls()
{
    // Also reached when code sets the current index: Prepare and Find count on this to fill the
    // file list.
    connect(tvDirs->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &cur) { ShowNode(TConfirmTreeModel::nodeOf(cur)); });
    connect(lvFiles, &QTableView::clicked, this, [this](const QModelIndex &i) { ToggleRowAt(i.row()); });
    connect(lvFiles->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { SortBy(c); });
    connect(btSelectAll, &QPushButton::clicked, this, [this] { SelectAllClick(true); });
    connect(btDeselectAll, &QPushButton::clicked, this, [this] { SelectAllClick(false); });
    connect(btFind, &QPushButton::clicked, this, [this] { Find(false); });
    connect(btFindNext, &QPushButton::clicked, this, [this] { Find(true); });
    for (QRadioButton *r : {rbDir, rbFile})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // Switching sends toggled for both buttons, and only the one turned on counts. The
            // search position starts over because it is an entry number for files, but a position
            // defined by FindDir for directories.
            if (on) {
                m_findIndex = 0;
                edFind->setFocus();
            }
        });
}

void TConfirmFiles::setLayoutTabOrder()
{
    // Each call places its second control after its first, so the chain has to be built from front
    // to back.
    setTabOrder(tvDirs, lvFiles);
    setTabOrder(lvFiles, rbDir);
    setTabOrder(rbDir, rbFile);
    setTabOrder(rbFile, edFind);
    setTabOrder(edFind, btFind);
    setTabOrder(btFind, btFindNext);
    setTabOrder(btFindNext, btSelectAll);
    setTabOrder(btSelectAll, btDeselectAll);
    setTabOrder(btDeselectAll, btViewerSettings);
    setTabOrder(btViewerSettings, btYes);
    setTabOrder(btYes, btNo);
}

TConfirmFiles::~TConfirmFiles() = default;

int TConfirmFiles::currentEntry() const
{
    const int row = lvFiles->currentIndex().isValid() ? lvFiles->currentIndex().row() : -1;
    // Translates the view's row into an entry number of the list, or -1 when no row is current.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : -1;
}

void TConfirmFiles::updateViewItems()
{
    const TFileViewPrograms &p = FileViewPrograms(IniName);
    // An empty viewer is fine, because the file then opens with its associated program. The
    // comparison has no such substitute and needs a program that exists. Context mode 0 offers
    // nothing, 1 showing, 2 showing and comparing.
    miShowFile->setEnabled(m_ctxMode > 0 && (p.ViewProg.isEmpty() || FileExists(p.ViewProg)));
    miCompareFile->setEnabled(m_ctxMode > 1 && !p.CompProg.isEmpty() && FileExists(p.CompProg));
    miCompareFile->setVisible(m_ctxMode > 1);
    btViewerSettings->setVisible(m_ctxMode > 0 && !Model.DirMode());
}

QString TConfirmFiles::prepareCurrent(const TFileTransferInfo *&Entry)
{
    const int entry = currentEntry();
    // There is no list before Prepare and after Execute. Entry is set even when the result is
    // empty, so a caller can tell a missing row from an entry that could not be shown.
    Entry = Model.List() && entry >= 0 ? Model.List()->GetFileTransferInfo(entry) : nullptr;
    if (!Entry || Entry->FType == TFileType::Error || IsDirEntry(Entry->FType, true))
        return QString();
    return Viewer.Prepare(*Model.List(), entry);
}

void TConfirmFiles::ShowFileClick()
{
    if (m_ctxMode == 0)
        return;
    const TFileTransferInfo *e = nullptr;
    const QString file = prepareCurrent(e);
    // An empty name needs no message here: the preparer has reported the failures it wants shown.
    if (!file.isEmpty() && Shell)
        Shell(ViewCall(FileViewPrograms(IniName).ViewProg, file));
}

void TConfirmFiles::CompareFileClick()
{
    const TFileViewPrograms &p = FileViewPrograms(IniName);
    if (m_ctxMode < 2 || p.CompProg.isEmpty())
        return;
    const int entry = currentEntry();
    const TFileTransferInfo *current = Model.List() && entry >= 0 ? Model.List()->GetFileTransferInfo(entry) : nullptr;
    if (!current || current->FType == TFileType::Error || IsDirEntry(current->FType, true))
        return;
    // the current file first: nothing is unpacked when there is nothing to compare with
    if (!FileExists(current->Dest())) {
        ErrorDialog(SafeFormat(gtx("Original file not found: \"%s\""), current->Dest()));
        return;
    }
    const TFileTransferInfo *e = nullptr;
    const QString file = prepareCurrent(e);
    // Dest is the file at its original place and goes first, the stored copy second.
    if (!file.isEmpty() && Shell)
        Shell(CompareCall(p.CompProg, p.CompOpt, current->Dest(), file));
}

void TConfirmFiles::ViewerSettingsClick()
{
    // The dialog edits a copy, so cancelling leaves the shared settings as they were.
    TFileViewPrograms p = FileViewPrograms(IniName);
    if (EditPrograms && EditPrograms(p)) {
        // FileViewPrograms returns a reference, so this changes the programs for the whole
        // process, before the attempt to save them.
        FileViewPrograms(IniName) = p;
        try {
            SaveFileViewPrograms(IniName, p);
        } catch (const Exception &) {
            // kept for this session; the configuration file could not be written
        }
    }
    updateViewItems();
}

void TConfirmFiles::arrange(bool DirMode)
{
    tvDirs->setVisible(!DirMode);
    gbSearch->setVisible(!DirMode);
    // Both branches set every size they depend on, because the same window can be prepared for one
    // mode after the other. Directories need neither tree nor search, so the list moves to the
    // left edge.
    if (DirMode) {
        SetClientSize(381, 520);
        laSource->setGeometry(132, 8, 241, 17);
        for (QLabel *l : {laDest, laNotes})
            l->resize(365, l->height());
        SetBounds(lvFiles, 8, 98, 365, 290);
        SetBounds(btSelectAll, 8, 400, 130, 25);
        SetBounds(btDeselectAll, 144, 400, 130, 25);
        SetBounds(laCount, 8, 434, 365, 17);
        SetBounds(laSize, 8, 454, 365, 17);
        SetBounds(laConfirm, 8, 466, 365, 17);
        SetBounds(btYes, 214, 486, 75, 25);
        SetBounds(btNo, 298, 486, 75, 25);
        const QFontMetrics fm(lvFiles->font());
        const int date = fm.horizontalAdvance(DateTimeToStr(EncodeDateTime(2026, 12, 31, 23, 59, 59))) + 14;
        // With a scroll bar of 17 and a date of 120 pixels, a list 365 wide leaves 365 - 17 - 4 -
        // 120 = 224 for the name.
        lvFiles->setColumnWidth(0, std::max(150, (lvFiles->width() - lvFiles->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4) - date));
        lvFiles->setColumnWidth(1, date);
        lvFiles->setColumnHidden(2, true);
    } else {
        SetClientSize(741, 520);
        laSource->setGeometry(132, 8, 600, 17);
        for (QLabel *l : {laDest, laNotes})
            l->resize(725, l->height());
        SetBounds(lvFiles, 364, 98, 371, 290);
        SetBounds(btSelectAll, 364, 400, 130, 25);
        SetBounds(btDeselectAll, 500, 400, 130, 25);
        SetBounds(laCount, 364, 434, 370, 17);
        SetBounds(laSize, 364, 454, 370, 17);
        SetBounds(laConfirm, 8, 490, 540, 17);
        SetBounds(btYes, 574, 486, 75, 25);
        SetBounds(btNo, 658, 486, 75, 25);
        lvFiles->setColumnHidden(2, false);
        // date and size as wide as their texts; the name column takes the rest of the width
        const QFontMetrics fm(lvFiles->font());
        const int date = fm.horizontalAdvance(DateTimeToStr(EncodeDateTime(2026, 12, 31, 23, 59, 59))) + 14;
        const int size = fm.horizontalAdvance(QStringLiteral("999.99 MiB")) + 14;
        // The name keeps at least 150 pixels. With a scroll bar of 17, a date of 140 and a size of
        // 80, 371 - 17 - 4 - 220 leaves 130, so 150 is used and the columns together become wider
        // than the view.
        lvFiles->setColumnWidth(0, std::max(150, (lvFiles->width() - lvFiles->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 4) - date - size));
        lvFiles->setColumnWidth(1, date);
        lvFiles->setColumnWidth(2, size);
    }
}

void TConfirmFiles::Prepare(const TConfirmRequest &Request, TFileTransferList &List)
{
    const TConfMode mode = Request.Mode;
    const bool dirMode = mode == TConfMode::CleanupDirs;
    const QString what = dirMode ? gtx("directories") : gtx("files");
    QString caption;
    switch (mode) {
    case TConfMode::CleanupDirs:
    case TConfMode::CleanupFiles:
        caption = SafeFormat(gtx("Delete %s"), what);
        laFrom->setText(gtx("Root directory:"));
        // A file cleanup may bring its own line in Dest; the standard text is used only when that
        // is empty.
        laDest->setText(dirMode ? gtx("Select directories:") : Request.Dest.isEmpty() ? gtx("Select files:") : Request.Dest);
        laConfirm->setText(SafeFormat(gtx("Should all selected %s be deleted?"), what));
        break;
    case TConfMode::Restore:
    case TConfMode::RestoreZip:
        caption = gtx("Restore files");
        laFrom->setText(mode == TConfMode::Restore ? gtx("From directory:") : gtx("From zip archive:"));
        laDest->setText(Request.Dest);
        laConfirm->setText(gtx("Should all selected files be restored?"));
        break;
    }
    if (!Request.TaskName.isEmpty())
        caption += QStringLiteral(" [") + DelExt(ExtractFileName(Request.TaskName)) + QStringLiteral(" ]");
    setWindowTitle(caption);
    laSource->setText(RemovePathDelimiter(Request.Source));
    laSource->setToolTip(Request.Source);
    QStringList notes;
    // Empty lines are dropped, since the label has a fixed height of 46 pixels.
    for (const QString &l : Request.Lines)
        if (!l.isEmpty())
            notes << l;
    laNotes->setText(notes.join(u'\n'));
    arrange(dirMode);
    // Values outside the range are pulled to its ends: -1 becomes 0 and 5 becomes 2.
    m_ctxMode = std::clamp(Request.ContextMode, 0, 2);
    // An empty password leaves the one the viewer already holds.
    if (!Request.ZipPassword.isEmpty())
        Viewer.CryptPwd = Request.ZipPassword;
    Viewer.KeyMode = Request.KeyMode;
    updateViewItems();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Has to come before the tree reset and ShowNode, which both read the nodes and rows built
    // here.
    Model.Build(&List, mode, Request.ShowEmpty);
    m_tree->reset();
    m_findIndex = 0;
    // Cleared before the first ShowNode, which would otherwise mark a row with the name found in
    // the previous list.
    m_findName.clear();
    m_column = 0;
    m_reverse = false;
    lvFiles->horizontalHeader()->setSortIndicatorShown(true);
    lvFiles->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    if (dirMode)
        ShowNode(-1);
    else {
        for (int r : Model.Roots())
            tvDirs->expand(m_tree->nodeIndex(r));
        // Making the first root current fills the file list through currentChanged. Without any
        // root no signal comes, so ShowNode is called directly.
        if (!Model.Roots().isEmpty())
            tvDirs->setCurrentIndex(m_tree->nodeIndex(Model.Roots().first()));
        else
            ShowNode(-1);
    }
    QApplication::restoreOverrideCursor();
    updateInfo();
}

bool TConfirmFiles::Execute(const TConfirmRequest &Request, TFileTransferList &List)
{
    // The count of the request decides, not the list. The caller gets the same false as for No.
    if (Request.Count == 0) {
        InfoDialog(Request.Mode == TConfMode::CleanupDirs ? gtx("No matching directories found!") : gtx("No matching files found!"));
        return false;
    }
    Prepare(Request, List);
    const bool ok = ShowModal() == mrOk;
    Viewer.DeleteTempFiles();
    // The list belongs to the caller and may be gone after the return, so the model lets go of it.
    // The views are reset afterwards, so they keep no index to an old node or row.
    Model.Build(nullptr, TConfMode::Restore, false);
    m_rows.clear();
    m_tree->reset();
    m_rowsModel->reset();
    return ok;
}

void TConfirmFiles::FormShow()
{
    FitControlToWorkArea(this);
    // The focus starts on No, so pressing Space or Enter at once declines.
    btNo->setFocus();
}

void TConfirmFiles::ShowNode(int Node)
{
    // Reached without a list, the view is emptied instead of asking the model for rows.
    if (!Model.List()) {
        m_node = -1;
        m_rows.clear();
        m_rowsModel->reset();
        return;
    }
    // Kept because ToggleRow needs the node together with the entry.
    m_node = Node;
    m_rows = Model.RowsOf(Node);
    m_column = 0;
    m_reverse = false;
    lvFiles->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    m_rowsModel->reset();
    // the row of the file found last stays marked
    if (!m_findName.isEmpty()) {
        // Compared by text, not by entry number: a row with equal text in another folder is marked
        // too, and the first match wins.
        for (int r = 0; r < m_rows.size(); ++r)
            if (Model.List()->Strings(m_rows.at(r)) == m_findName) {
                lvFiles->setCurrentIndex(m_rowsModel->index(r, 0));
                lvFiles->scrollTo(m_rowsModel->index(r, 0));
                break;
            }
    }
}

void TConfirmFiles::marksChanged()
{
    // A mark set on either side can change the other, so both views and the totals are always
    // refreshed together.
    m_tree->marksChanged();
    m_rowsModel->allChanged();
    updateInfo();
}

void TConfirmFiles::ToggleRowAt(int Row)
{
    // Space without a current row arrives here as -1 and does nothing.
    if (Row < 0 || Row >= m_rows.size())
        return;
    Model.ToggleRow(m_node, m_rows.at(Row));
    marksChanged();
}

void TConfirmFiles::ClickNodeMark(int Node)
{
    // False means the click was refused. The views are refreshed in that case too, so the box
    // shows the mark the model really holds.
    if (!Model.ClickMark(Node))
        InfoDialog(gtx("Since there are too many subdirectories\r\nonly selection of the lowest branch is possible!"));
    marksChanged();
}

void TConfirmFiles::SelectAllClick(bool Select)
{
    Model.SelectAll(Select);
    marksChanged();
}

void TConfirmFiles::updateInfo()
{
    laCount->setText(Model.CountText());
    laSize->setText(Model.SizeText());
}

bool TConfirmFiles::Find(bool Next)
{
    if (!Next)
        m_findIndex = 0;
    const QString text = edFind->text();
    if (rbFile->isChecked()) {
        // The search starts at m_findIndex. After a hit at entry 4 it becomes 5, so Find next goes
        // on behind the hit, while Find starts again at 0.
        const int entry = Model.FindFile(text, m_findIndex);
        const int node = entry >= 0 ? Model.NodeOfEntry(entry) : -1;
        // A hit that belongs to no tree node cannot be shown and is treated like no hit.
        if (entry < 0 || node < 0) {
            ErrorDialog(gtx("No matching files for Cleanup found!"));
            return false;
        }
        m_findIndex = entry + 1;
        // Set before the tree moves, because ShowNode uses it to mark the row.
        m_findName = Model.List()->Strings(entry);
        const QModelIndex idx = m_tree->nodeIndex(node);
        tvDirs->scrollTo(idx);
        // Setting the index that is already current sends no signal, so the rows are loaded
        // directly. Either way m_rows holds the node's rows before the lookup below.
        if (tvDirs->currentIndex() == idx)
            ShowNode(node);
        else
            tvDirs->setCurrentIndex(idx);
        // Looked up by entry number, so the right row becomes current even if ShowNode stopped at
        // an earlier row with the same text.
        const int row = int(m_rows.indexOf(entry));
        if (row >= 0) {
            lvFiles->setCurrentIndex(m_rowsModel->index(row, 0));
            lvFiles->scrollTo(m_rowsModel->index(row, 0));
        }
        return true;
    }
    int pos = 0;
    const int node = Model.FindDir(text, m_findIndex, pos);
    if (node < 0) {
        ErrorDialog(gtx("No matching directories found!"));
        return false;
    }
    // FindDir hands back in pos where the next search goes on. It is stored only after a hit, so a
    // failed search leaves the position alone.
    m_findIndex = pos;
    const QModelIndex idx = m_tree->nodeIndex(node);
    tvDirs->scrollTo(idx);
    tvDirs->setCurrentIndex(idx);
    return true;
}

void TConfirmFiles::SortBy(int Column)
{
    // A second click on the same column turns the order round. Column 0 counts as sorted from the
    // start: clicking 0, 1, 1 gives descending, ascending, descending.
    if (Column == m_column)
        m_reverse = !m_reverse;
    else
        m_reverse = false;
    m_column = Column;
    lvFiles->horizontalHeader()->setSortIndicator(Column, m_reverse ? Qt::DescendingOrder : Qt::AscendingOrder);
    // Only the row numbers move. Marks belong to the entries and stay with them.
    Model.Sort(m_rows, Column, m_reverse);
    m_rowsModel->reset();
}

bool TConfirmFiles::CloseQuery()
{
    // Only Yes is held back when nothing is selected; closing with any other result goes through.
    if (ModalResult() == mrOk && Model.SelectCount() == 0) {
        ErrorDialog(SafeFormat(gtx("No %s selected!"), Model.DirMode() ? gtx("directories") : gtx("files")));
        return false;
    }
    return true;
}

void TConfirmFiles::KeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && lvFiles->hasFocus()) {
        ToggleRowAt(lvFiles->currentIndex().row());
        // Accepted, so the table does not handle the same key again.
        event->accept();
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && edFind->hasFocus()) {
        // Enter in the search field starts a search. Accepting the key keeps it from the default
        // button, which would close the window with No.
        Find(false);
        event->accept();
    }
}

bool ShowConfirmFiles(const TConfirmRequest &Request, TFileTransferList &List, const QString &IniName)
{
    TConfirmFiles dlg;
    // Has to be set before Execute, because Prepare already asks for the viewer programs by this
    // name.
    dlg.IniName = IniName;
    return dlg.Execute(Request, List);
}

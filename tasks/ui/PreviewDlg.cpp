/*
 * Lists the files and folders a backup selection takes, in a modal table with a directory filter
 * and a name search. PreviewSelection drives the path: ScanSelection walks the entry in a worker
 * thread, the options are derived from the entry, then ShowFilePreview opens the window. The walk
 * yields one TPreviewList, which window and model hold by reference, so it must outlive both. The
 * model keeps row numbers into that list, and a change of the directory choice replaces those
 * numbers while the list stays as it is. Init has to run before Execute, because Execute blocks
 * until the window closes.
 */
#include "PreviewDlg.h"

#include "OptionDlgKit.h"

#include "foundation/ProgramSettings.h"
#include "foundation/GetText.h"
#include "foundation/MemIniFile.h"
#include "foundation/PathUtils.h"
#include "ui/OrvFormUtils.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

#include <QApplication>
#include <QHeaderView>
#include <QResizeEvent>
#include <QStyle>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace optdlg;

namespace {

// Init reads this section and the destructor writes it, so both must use the same name or the
// stored place is not found again.
const QString kPreview = QStringLiteral("Preview");

} // namespace

// ---- model -------------------------------------------------------------------------------------

void TPreviewModel::SetRows(const QList<int> &Rows)
{
    // A full reset makes the view drop its selection and ask for the cells again. Swapping m_rows
    // outside the begin/end pair would leave the view with indexes into the old rows.
    beginResetModel();
    m_rows = Rows;
    endResetModel();
}

QVariant TPreviewModel::data(const QModelIndex &index, int role) const
{
    // The second test covers an index that was made before SetRows installed a shorter row set.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    // Table row and list position differ once directories are filtered out: with m_rows = {0, 3,
    // 4}, table row 1 shows m_list[3]. The texts are made anew on each call, so Exclude takes
    // effect at the next repaint.
    const TPreviewRow r = PreviewRowOf(m_list[m_rows[index.row()]], Exclude);
    switch (role) {
    case Qt::DisplayRole:
        return index.column() == 0 ? r.Name : index.column() == 1 ? r.Time : r.Size;
    case Qt::DecorationRole:
        if (index.column() != 0)
            return {};
        // Icon 0 gives a file, 1 an open folder and any other value a closed folder. The
        // foreground role below colours 1 blue and 2 red and leaves files in the default colour.
        return QApplication::style()->standardIcon(r.Icon == 0 ? QStyle::SP_FileIcon
                                                   : r.Icon == 1 ? QStyle::SP_DirOpenIcon
                                                                 : QStyle::SP_DirClosedIcon);
    case Qt::ForegroundRole:
        if (r.Icon == 1)
            return ChooseForStyle(QColor(0x00, 0x70, 0xA0), QColor(0x60, 0xB8, 0xF0));
        if (r.Icon == 2)
            return ChooseForStyle(QColor(0xFF, 0x00, 0x00), QColor(0xFF, 0x70, 0x70));
        return {};
    case Qt::TextAlignmentRole:
        return index.column() == 2 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default: return {};
    }
}

QVariant TPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return gtx("Name");
    // The heading follows ShowCrTm, which Execute sets before the window is shown; no header
    // change is signalled here.
    if (section == 1)
        return ShowCrTm ? gtx("Created") : gtx("Modified");
    return gtx("Size");
}

// ---- window ------------------------------------------------------------------------------------

TShowFilePreview::TShowFilePreview(const TPreviewList &List, QWidget *parent) : TForm(parent), m_list(List)
{
    setObjectName(QStringLiteral("ShowFilePreview"));
    setWindowTitle(gtx("Backup selection preview"));
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetClientSize(620, 460);
    setMinimumSize(480, 320);
    SetPosition(TPosition::poScreenCenter);
    const TAnchors topWide = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight;
    const TAnchors bottomLeft = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom;

    lblBase = Label(this, "lblBase", QString(), 8, 8, 604);
    QFont bold = lblBase->font();
    bold.setBold(true);
    lblBase->setFont(bold);
    lblBase->setTextFormat(Qt::PlainText);
    SetAnchors(lblBase, topWide);
    lblHint1 = Label(this, "lblHint1", QString(), 8, 28, 604);
    lblHint1->setTextFormat(Qt::PlainText);
    SetAnchors(lblHint1, topWide);
    rgDirs = new TRadioGroup(this, gtx("Show directories"));
    rgDirs->setObjectName(QStringLiteral("rgDirs"));
    rgDirs->SetColumns(3);
    // The order of the items must match the values of TPreviewDirChoice: BuildRows casts the item
    // index to the enum, and Execute sets the index from it.
    rgDirs->SetItems({gtx("&All"), gtx("Only &selected"), gtx("Only &not empty")});
    SetBounds(rgDirs, 8, 50, 604, 46);
    SetAnchors(rgDirs, topWide);

    // The model is a child of the window and is freed with it, while the list it reads belongs to
    // the caller.
    Model = new TPreviewModel(m_list, this);
    lvwFiles = new QTableView(this);
    lvwFiles->setObjectName(QStringLiteral("lvwFiles"));
    lvwFiles->setModel(Model);
    lvwFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwFiles->setShowGrid(false);
    lvwFiles->setWordWrap(false);
    lvwFiles->verticalHeader()->hide();
    lvwFiles->verticalHeader()->setDefaultSectionSize(lvwFiles->fontMetrics().height() + 4);
    lvwFiles->horizontalHeader()->setHighlightSections(false);
    SetBounds(lvwFiles, 8, 102, 604, 290);
    SetAnchors(lvwFiles, akAll);

    laSearch = Label(this, "laSearch", gtx("Search for matching file or directory"), 8, 400, 340);
    SetAnchors(laSearch, bottomLeft);
    edSearch = Edit(this, "edSearch", 8, 420, 280);
    SetHint(edSearch, gtx("Search for matching file or directory"));
    laSearch->setBuddy(edSearch);
    SetAnchors(edSearch, bottomLeft);
    btSearch = Button(this, "btSearch", gtx("&Find"), QString(), 294, 419, 90);
    btSearchNext = Button(this, "btSearchNext", gtx("Find ne&xt"), QString(), 388, 419, 100);
    SetAnchors(btSearch, bottomLeft);
    SetAnchors(btSearchNext, bottomLeft);
    OKBtn = Button(this, "OKBtn", gtx("OK"), QString(), 532, 419, 80);
    OKBtn->SetModalResult(mrOk);
    // Default and cancel button in one: the window has nothing to discard, so it needs no separate
    // Cancel.
    OKBtn->SetDefault(true);
    OKBtn->SetCancel(true);
    SetAnchors(OKBtn, TAnchors(TAnchorKind::akRight) | TAnchorKind::akBottom);

    connect(rgDirs, &TRadioGroup::Clicked, this, [this](int) { BuildRows(); });
    connect(btSearch, &QPushButton::clicked, this, [this] { Find(true); });
    connect(btSearchNext, &QPushButton::clicked, this, [this] { Find(false); });
}

TShowFilePreview::~TShowFilePreview()
{
    // Without a successful Init there is no file to write to, and the place is dropped.
    if (m_iniName.isEmpty())
        return;
    TMemIniFile ini(m_iniName);
    ini.WriteInteger(kPreview, QStringLiteral("Top"), Top());
    ini.WriteInteger(kPreview, QStringLiteral("Left"), Left());
    // Height and width are client sizes, matching the SetClientSize call in Init. Storing outer
    // sizes instead would make the window grow by its frame each time it is opened.
    ini.WriteInteger(kPreview, QStringLiteral("Height"), ClientHeight());
    ini.WriteInteger(kPreview, QStringLiteral("Width"), ClientWidth());
    // An exception leaving a destructor would end the program, so a failed write is swallowed
    // here.
    try {
        ini.UpdateFile();
    } catch (...) {
        // the place is remembered next time the file can be written
    }
}

void TShowFilePreview::Init(const QString &IniFile)
{
    // A second call returns at once, so a place the user has since changed is not overwritten from
    // the file.
    if (IniFile.isEmpty() || !m_iniName.isEmpty())
        return;
    m_iniName = IniFile;
    TMemIniFile ini(m_iniName);
    // The current geometry serves as default, so a missing key leaves that value as the
    // constructor set it.
    const int top = ini.ReadInteger(kPreview, QStringLiteral("Top"), Top());
    const int left = ini.ReadInteger(kPreview, QStringLiteral("Left"), Left());
    const int h = ini.ReadInteger(kPreview, QStringLiteral("Height"), ClientHeight());
    const int w = ini.ReadInteger(kPreview, QStringLiteral("Width"), ClientWidth());
    // A stored size below the minimum is raised to it: a width of 300 becomes 480.
    SetClientSize(qMax(w, minimumWidth()), qMax(h, minimumHeight()));
    // The presence of "Top" decides whether a place was ever stored. Without it the window stays
    // centred on the screen, as the constructor asked.
    if (ini.ValueExists(kPreview, QStringLiteral("Top"))) {
        SetPosition(TPosition::poDesigned);
        SetLeftTop(left, top);
    }
}

void TShowFilePreview::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    QHeaderView *h = lvwFiles->horizontalHeader();
    h->resizeSection(1, 120);
    h->resizeSection(2, 70);
    // The name column takes what the fixed columns leave: 120 + 70 for time and size, plus 25
    // spare. A table 604 wide gives it 389, and it does not shrink below 100.
    h->resizeSection(0, qMax(100, lvwFiles->width() - 215));
}

void TShowFilePreview::BuildRows()
{
    const int choice = rgDirs->ItemIndex();
    // With no radio item chosen the index is negative and must not be cast, so Selected stands in.
    Model->SetRows(PreviewRows(m_list, choice < 0 ? TPreviewDirChoice::Selected : static_cast<TPreviewDirChoice>(choice)));
    // The search position belongs to the old row set, so "Find next" starts from the top again
    // after a rebuild.
    FindIndex = 0;
    if (Model->rowCount() > 0)
        lvwFiles->scrollToTop();
}

bool TShowFilePreview::Find(bool FromStart)
{
    const QString mask = PreviewSearchMask(edSearch->text());
    int next = 0;
    // Searches the rows now shown, not the whole list, so the result is a table row that can be
    // selected directly. The place to continue from comes back in next and is stored even when
    // nothing matched.
    const int row = FindPreviewRow(m_list, Model->Rows(), mask, FromStart ? 0 : FindIndex, next);
    FindIndex = next;
    if (row < 0) {
        InfoDialogAt(btSearchNext->mapToGlobal(QPoint(btSearchNext->width(), 0)), gtx("No more matches found!"));
        return false;
    }
    lvwFiles->selectRow(row);
    lvwFiles->scrollTo(Model->index(row, 0));
    return true;
}

void TShowFilePreview::Execute(const QString &Title, const QString &BaseDir, const QString &Hint,
                               TPreviewOptions Options)
{
    setWindowTitle(Title);
    lblBase->setText(ShortenPath(BaseDir, 45));
    lblHint1->setText(Hint);
    // Both flags are set before BuildRows, so that the first display already uses them.
    Model->Exclude = Options.contains(TPreviewOption::Exclude);
    Model->ShowCrTm = Options.contains(TPreviewOption::ShowCreationTime);
    if (Options.contains(TPreviewOption::NoDirChoice)) {
        rgDirs->hide();
        rgDirs->SetItemIndex(Ord(TPreviewDirChoice::NotEmpty));
        // The table moves up into the room of the hidden radio group while its lower edge stays
        // put. At the design size, top 102 and height 290 become top 50 and height 342, and both
        // end at 392.
        lvwFiles->setGeometry(lvwFiles->x(), rgDirs->y(), lvwFiles->width(), lvwFiles->height() + lvwFiles->y() - rgDirs->y());
    } else {
        rgDirs->SetItemIndex(Ord(Options.contains(TPreviewOption::NotEmpty) ? TPreviewDirChoice::NotEmpty : TPreviewDirChoice::Selected));
    }
    // BuildRows reads the radio group's index, so it has to come after the choice was set above.
    BuildRows();
    ShowModal();
}

void ShowFilePreview(const QString &IniName, const QString &Title, const QString &BaseDir, const QString &Hint, TPreviewOptions Options,
                     const TPreviewList &List)
{
    // The window lives for this call alone; its destructor stores the place on return.
    TShowFilePreview dlg(List);
    dlg.Init(IniName);
    dlg.Execute(Title, BaseDir, Hint, Options);
}

// ---- the walk off the GUI thread ---------------------------------------------------------------

namespace {

// "Scanning directories" with Cancel while the walk runs in its thread.
class TScanWindow : public TForm
{
public:
    TScanWindow()
    {
        setObjectName(QStringLiteral("ScanWindow"));
        setWindowTitle(gtx("Backup selection preview"));
        SetBorderStyle(TFormBorderStyle::bsDialog);
        SetClientSize(320, 84);
        Label(this, "laScanning", gtx("Scanning directories"), 12, 14, 296);
        CancelBtn = Button(this, "CancelBtn", dgtx("dialogs", "Cancel"), QString(), 120, 46, 80);
        // The window has two results: mrCancel from this button, and mrOk set by ScanSelections
        // when the worker finishes.
        CancelBtn->SetModalResult(mrCancel);
        CancelBtn->SetCancel(true);
    }
    TButton *CancelBtn;
};

} // namespace

bool ScanSelection(const TExtensionList &Entry, const TPreviewContext &Ctx, bool Inverse, bool ArchiveMode,
                   TPreviewList &List, int &Count, qint64 &Bytes)
{
    // A single entry is walked as a list of one, with FullPaths off.
    return ScanSelections({&Entry}, Ctx, Inverse, false, ArchiveMode, List, Count, Bytes);
}

bool ScanSelections(const QList<const TExtensionList *> &Entries, const TPreviewContext &Ctx, bool Inverse,
                    bool FullPaths, bool ArchiveMode, TPreviewList &List, int &Count, qint64 &Bytes)
{
    std::atomic_bool stop{false};
    TPreviewContext ctx = Ctx;
    // The walk runs outside the GUI thread, so the caller's message callback is cleared in this
    // copy of the context. The caller's own context is not changed.
    ctx.ProcessMessages = nullptr;
    ctx.Stop = &stop;
    // Results are gathered in locals and handed over at the end, so a cancelled walk leaves the
    // caller's list and totals as they were.
    TPreviewList list;
    int count = 0;
    qint64 bytes = 0;
    // The worker captures these locals by reference, which holds because the function waits for
    // the thread before it returns. Count and bytes run on over the entries, so the totals cover
    // them together.
    QThread *worker = QThread::create([&] {
        for (const TExtensionList *e : Entries) {
            if (stop)
                break;
            CollectSelectedFiles(e->SPath, QString(), QString(), false, Inverse, FullPaths, ArchiveMode, count, bytes,
                                 list, *e, ctx);
        }
    });
    TScanWindow win;
    PlaceForm(&win, CenterMainFormPos);
    // With the window as context the handler runs in the GUI thread. A walk that ends just before
    // ShowModal is therefore still noticed, as the queued call is delivered once the modal loop
    // runs. InModal skips the case where the window was not shown.
    QObject::connect(worker, &QThread::finished, &win, [&win] {
        if (win.InModal())
            win.SetModalResult(mrOk);
    });
    worker->start();
    // a short walk ends before the window would show
    if (!worker->wait(300))
        win.ShowModal();
    // A worker still running here means the window was closed before the walk ended. If the walk
    // finished first, its result counts even when Cancel was pressed.
    if (!worker->isFinished())
        stop = true;
    // The thread must have ended before it is deleted and before the captured locals go out of
    // scope.
    worker->wait();
    delete worker;
    if (stop)
        return false;
    List = std::move(list);
    Count = count;
    Bytes = bytes;
    return true;
}

void PreviewSelection(const QString &IniName, const QString &Title, const TExtensionList &Entry, const TPreviewContext &Ctx, bool Inverse,
                      bool ArchiveMode, bool NotEmpty)
{
    TPreviewList list;
    int count = 0;
    qint64 bytes = 0;
    // After a cancelled walk no preview window appears.
    if (!ScanSelection(Entry, Ctx, Inverse, ArchiveMode, list, count, bytes))
        return;
    TPreviewOptions options;
    // The rows are marked as excluded only for an inverted selection of an entry that includes
    // directories.
    if (Inverse && Entry.IncludeDirs)
        options.include(TPreviewOption::Exclude);
    // The time column is labelled after the time the entry's period filter refers to, so the user
    // sees the value that decided the selection.
    if (Entry.TmPeriod.TmRef == TTimeRef::Create)
        options.include(TPreviewOption::ShowCreationTime);
    if (NotEmpty)
        options.include(TPreviewOption::NotEmpty);
    ShowFilePreview(IniName, Title, Entry.SPath, PreviewSummaryText(count, bytes), options, list);
}

#include "BackupForm.h"
#include "ui/TabStops.h"
#include "ScheduleButtons.h"
#include "FilterDlg.h"
#include "PreviewDlg.h"
#include "SelectFilesDlg.h"
#include "SelectionPages.h"
#include "SourceDrag.h"
#include "SourceListTools.h"
#include "TaskLogCmds.h"
#include "SubDirPage.h"
#include "EntryRemoval.h"
#include "TypeListPage.h"
#include "DestHistoryMenu.h"
#include "tasks/BackgroundScan.h"
#include "OptionPages.h"

#include "tasks/SelectionText.h"
#include "tasks/SourceScan.h"
#include "tasks/TaskChecks.h"

#include "foundation/BuConsts.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/LongPathUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/StringObjectList.h"
#include "platform/WinPath.h"
#include "ui/OrvFormUtils.h"
#include "ui/CryptPwdDlg.h"
#include "ui/PasswordDlg.h"
#include "ui/SelectDlg.h"
#include "ui/SelectListItemsDlg.h"
#include "ui/ShellCtrls.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/Timer.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramContext.h"
#include "tasks/ui/TaskFileFilter.h"
#include "ui/DialogPaths.h"
#include "ui/FileDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

using namespace TaskEditorConsts;

namespace {

const TAnchors akLeftTopRight = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight;
const TAnchors akLeftBottom = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom;
const TAnchors akRightTop = TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop;
const TAnchors akLeftTopBottom = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akBottom;
const TAnchors akRightTopBottom = TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop | TAnchorKind::akBottom;

constexpr int kEntryRole = Qt::UserRole + 1;

TButton *Button(QWidget *parent, const char *name, const QString &caption, const QString &hint, int x, int y, int w,
                int h = 25)
{
    auto *b = new TButton(parent, caption);
    b->setObjectName(QLatin1String(name));
    SetHint(b, hint);
    SetBounds(b, x, y, w, h);
    return b;
}

// A page of a page control, at the design size of its client area (the anchors of its controls
// are taken against it).
QWidget *Page(QTabWidget *tabs, const char *name, const QString &caption)
{
    auto *p = new QWidget(tabs);
    p->setObjectName(QLatin1String(name));
    tabs->addTab(p, caption);
    p->resize(tabs->width() - 6, tabs->height() - 30);
    return p;
}

QString Gs(const char *text) { return gtx(text); }

QString rsConfigureTask() { return gtx("Configure backup task"); }
QString rsSelectTask() { return gtx("Select backup task"); }
QString rsSaveCurrentTask() { return gtx("Save current task"); }
QString rsImportTask() { return gtx("Import directories from other task"); }
QString rsExportTitle() { return gtx("Select directories to be exported"); }
QString rsExportText() { return gtx("A new backup task containing all selected directories will be created"); }
QString rsExportSave() { return gtx("Save as new task for selected directories"); }
QString rsDirectories() { return gtx("Directories:"); }
QString rsNoDirsSelected() { return gtx("No directories selected!"); }
QString rsReadOnlyTask() { return gtx("The loaded task file is read only, save task using another name!"); }
QString rsTaskPwdPrompt() { return gtx("To overwrite the task file:\r\n%s\r\nrequires a password!"); }
QString rsUnauthorized() { return gtx("Unauthorized attempt to overwrite the taskfile!"); }
QString rsResetCount() { return gtx("Reset backup version count?"); }
QString rsFixedPwdQuestion()
{
    return gtx("This task is using a fixed password for encryption!\r\nHow should the password be processed?");
}
QString rsRetain() { return gtx("Retain"); }
QString rsEdit() { return gtx("Edit"); }
QString rsClear() { return gtx("Clear"); }
QString rsFileEncryption() { return gtx("File encryption"); }

QString rsSelectSourceDir() { return gtx("Select directory to be backed up"); }
QString rsSelectFiles() { return gtx("Select files to be backed up"); }
QString rsDirsSelected() { return gtx("%u directories selected!"); }
QString rsEntryEnabled() { return gtx("Backup of directory enabled"); }
QString rsEntryDisabled() { return gtx("Backup of directory disabled"); }
QString rsNotAvailable() { return gtx("not available"); }

// Host paths chosen in a Qt file dialog, as Windows paths.
QStringList toWindows(const QStringList &hostPaths)
{
    QStringList out;
    for (const QString &p : hostPaths)
        out << win::fromHostPath(p);
    return out;
}

QString hostFolder(const QString &winFolder)
{
    return winFolder.isEmpty() ? QString() : win::toHostPath(winFolder);
}

} // namespace

TBackupForm::TBackupForm(const TProgramContext &Program, TTaskWindowSettings *Settings, QWidget *parent)
    : TForm(parent), Program(Program), Editor(Program, this, this), m_settings(Settings)
{
    setObjectName(QStringLiteral("BackupForm"));
    setWindowTitle(rsConfigureTask());
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetKeyPreview(true);
    SetClientSize(900, 620);
    setMinimumSize(900, 620);
    setAcceptDrops(true);

    createHeader();
    createPages();
    createSourceList();
    createSelectionPages();
    createFolderTools();
    createSettingsPage();
    createCommandButtons();
    createMenus();
    SourceTools = new TSourceListTools(*this);
    buildTaskCommands();

    tmDevices = new TTimer(this, 3000);
    tmDevices->SetOnTimer([this] { UpdateSourceStates(); });

    connectControls();
    // The caption follows every change (its " (S)" says whether the task synchronises).
    Editor.OnEditStatus = [this](TEditStatus s) {
        updateSaveCommands(s);
        updateCaption();
    };
    Editor.EntryText = [this](const TExtensionList &e) { return itemText(e, false); };
    Editor.OnError = [this](const QString &text) { ErrorBox(text); };

    setTabOrders();
    loadWindowSettings();
    updateSaveCommands(esNew);
}

// The header: the task's name and the menu button.
void TBackupForm::createHeader()
{
    paTop = new QWidget(this);
    paTop->setObjectName(QStringLiteral("paTop"));
    SetBounds(paTop, 0, 0, 900, 36);
    SetAnchors(paTop, akLeftTopRight);
    laTaskName = new QLabel(paTop);
    laTaskName->setObjectName(QStringLiteral("laTaskName"));
    QFont bold = laTaskName->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    laTaskName->setFont(bold);
    SetBounds(laTaskName, 10, 8, 760, 22);
    SetAnchors(laTaskName, akLeftTopRight);
    sbMenu = Button(paTop, "sbMenu", Gs("&Menu"), Gs("Menu (F10)"), 790, 6, 100);
    SetAnchors(sbMenu, akRightTop);
}

// The three pages of the window.
void TBackupForm::createPages()
{
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    SetBounds(pcMain, 5, 38, 890, 536);
    SetAnchors(pcMain, akAll);
    tsDirectories = Page(pcMain, "tsDirectories", Gs("Directories to be backed up"));
    tsSettings = Page(pcMain, "tsSettings", Gs("Task settings"));
    tsOptions = Page(pcMain, "tsOptions", Gs("Other options"));
}

// The list of sources and its buttons.
void TBackupForm::createSourceList()
{
    auto *laSources = new QLabel(Gs("&Directories:"), tsDirectories);
    laSources->setObjectName(QStringLiteral("laSources"));
    SetBounds(laSources, 6, 6, 300, 18);
    SelectedDirBox = new TSourceListBox(tsDirectories);
    SelectedDirBox->setObjectName(QStringLiteral("SelectedDirBox"));
    laSources->setBuddy(SelectedDirBox);
    SetHint(SelectedDirBox, Gs("List of directories to be backed up"));
    SetBounds(SelectedDirBox, 6, 24, 470, 200);
    SetAnchors(SelectedDirBox, akAll);
    TabStopWhileFilled(SelectedDirBox); // an empty list has no entry to show the focus on
    lblSum = new QLabel(tsDirectories);
    lblSum->setObjectName(QStringLiteral("lblSum"));
    SetBounds(lblSum, 6, 228, 470, 18);
    SetAnchors(lblSum, akLeftBottom);
    btFolder = Button(tsDirectories, "btFolder", Gs("Add &folder..."), Gs("Select and add directory to task"), 6, 250, 110);
    btAddFile = Button(tsDirectories, "btAddFile", Gs("Add f&iles..."), Gs("Select and add files to task"), 120, 250, 110);
    RemBtn = Button(tsDirectories, "RemBtn", Gs("&Remove"), Gs("Remove selected directory from task"), 234, 250, 90);
    UpBtn = Button(tsDirectories, "UpBtn", Gs("Up"), Gs("Move selected directory one up"), 328, 250, 46);
    DownBtn = Button(tsDirectories, "DownBtn", Gs("Down"), Gs("Move selected directory one down"), 378, 250, 50);
    SortBtn = Button(tsDirectories, "SortBtn", Gs("Sort"), Gs("Sort directories alphabetically (on/off)"), 432, 250, 44);
    SortBtn->setCheckable(true);
    for (TButton *b : {btFolder, btAddFile, RemBtn, UpBtn, DownBtn, SortBtn})
        SetAnchors(b, akLeftBottom);
}

// The selection pages below the source list, filled by their own commands; their place is kept.
void TBackupForm::createSelectionPages()
{
    pnSelections = new QWidget(tsDirectories);
    pnSelections->setObjectName(QStringLiteral("pnSelections"));
    SetBounds(pnSelections, 6, 280, 470, 224);
    SetAnchors(pnSelections, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akRight | TAnchorKind::akBottom);
    pcSelection = new QTabWidget(pnSelections);
    pcSelection->setObjectName(QStringLiteral("pcSelection"));
    SetBounds(pcSelection, 0, 0, 470, 224);
    SetAnchors(pcSelection, akAll);
    tsSubDir = Page(pcSelection, "tsSubDir", Gs("Subdirectories"));
    tsFiles = Page(pcSelection, "tsFiles", Gs("Files"));
    tsTypes = Page(pcSelection, "tsTypes", Gs("File types"));
    rbExcludeDirs = new QRadioButton(Gs("All except tagged"), tsSubDir);
    rbExcludeDirs->setObjectName(QStringLiteral("rbExcludeDirs"));
    SetBounds(rbExcludeDirs, 8, 8, 180, 20);
    rbExcludeDirs->setChecked(true);
    rbIncludeDirs = new QRadioButton(Gs("Tagged only"), tsSubDir);
    rbIncludeDirs->setObjectName(QStringLiteral("rbIncludeDirs"));
    SetBounds(rbIncludeDirs, 196, 8, 180, 20);
    for (QWidget *w : {static_cast<QWidget *>(rbExcludeDirs), static_cast<QWidget *>(rbIncludeDirs)})
        w->setEnabled(false);
    btnUpdate = Button(tsSubDir, "btnUpdate", Gs("Update view"), Gs("Update view"), 8, 36, 120);
    FilterBtn = Button(tsFiles, "FilterBtn", Gs("Edit filename filter..."), Gs("Edit filename filter"), 8, 8, 180);
    FilterBtn->setEnabled(false);
    connect(FilterBtn, &QPushButton::clicked, this, [this] { FilterBtnClick(); });
    Selection = new TSelectionPages(Editor, tsFiles, tsTypes, FilterBtn);
    Selection->OnEntryChanged = [this] { selectionChanged(); };
    SubDirs = new TSubDirPage(Editor, tsSubDir, rbExcludeDirs, rbIncludeDirs, btnUpdate, RemBtn);
    SubDirs->OnEntryChanged = [this] { selectionChanged(); };
    SubDirs->RescanQuietly = [this] { Selection->RescanSelected(); };
    connect(pcSelection, &QTabWidget::currentChanged, this, [this] { pcSelectionChange(); });
}

// The folder tree and the type lists beside the source list.
void TBackupForm::createFolderTools()
{
    paRight = new QWidget(tsDirectories);
    paRight->setObjectName(QStringLiteral("paRight"));
    SetBounds(paRight, 484, 6, 394, 498);
    SetAnchors(paRight, akRightTopBottom);
    pcTools = new QTabWidget(paRight);
    pcTools->setObjectName(QStringLiteral("pcTools"));
    SetBounds(pcTools, 0, 0, 394, 498);
    SetAnchors(pcTools, akAll);
    tsDirs = Page(pcTools, "tsDirs", Gs("Folders"));
    tsFTypes = Page(pcTools, "tsFTypes", Gs("Type lists"));
    ShellTreeView = new TSourceFolderTree(tsDirs);
    ShellTreeView->setObjectName(QStringLiteral("ShellTreeView"));
    SetHint(ShellTreeView, Gs("Select directory to be added"));
    SetBounds(ShellTreeView, 4, 4, 380, 376);
    SetAnchors(ShellTreeView, akAll);
    edFolder = new QLineEdit(tsDirs);
    edFolder->setObjectName(QStringLiteral("edFolder"));
    SetHint(edFolder, Gs("Directory to be added"));
    SetBounds(edFolder, 4, 386, 380, 23);
    SetAnchors(edFolder, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akRight | TAnchorKind::akBottom);
    AddBtn = Button(tsDirs, "AddBtn", Gs("Add directories\nto tas&k"), Gs("Add the selected directories to the task"),
                    4, 414, 180, 44);
    SetAnchors(AddBtn, akLeftBottom);
    TypeLists = new TTypeListPage(Editor, tsFTypes, m_settings ? &m_settings->TypeLists : nullptr);
    TypeLists->OnEntryChanged = [this] { selectionChanged(); Selection->ShowTypes(); };
}

// The settings page: the destination; method, mode and processing are kept as loaded.
void TBackupForm::createSettingsPage()
{
    gbDest = new QGroupBox(Gs("Backup destination"), tsSettings);
    gbDest->setObjectName(QStringLiteral("gbDest"));
    SetBounds(gbDest, 8, 8, 866, 96);
    SetAnchors(gbDest, akLeftTopRight);
    rbWin = new QRadioButton(Gs("&Local or network"), gbDest);
    rbWin->setObjectName(QStringLiteral("rbWin"));
    SetBounds(rbWin, 10, 22, 200, 20);
    rbWin->setChecked(true);
    rbFtp = new QRadioButton(Gs("FT&P server"), gbDest);
    rbFtp->setObjectName(QStringLiteral("rbFtp"));
    SetBounds(rbFtp, 220, 22, 200, 20);
    rbFtp->setEnabled(false);
    DestCombo = new QComboBox(gbDest);
    DestCombo->setObjectName(QStringLiteral("DestCombo"));
    DestCombo->setEditable(true);
    DestCombo->setMaxCount(MaxDestinationHistory);
    DestCombo->setInsertPolicy(QComboBox::NoInsert);
    SetHint(DestCombo, Gs("Backup destination directory"));
    auto *laDest = new QLabel(Gs("Des&tination:"), gbDest);
    laDest->setObjectName(QStringLiteral("laDest"));
    laDest->setBuddy(DestCombo);
    SetBounds(laDest, 10, 52, 100, 20);
    SetBounds(DestCombo, 112, 50, 690, 24);
    DestMenu = new TDestHistoryMenu(DestCombo, [this] { destChanged(); });
    SetAnchors(DestCombo, akLeftTopRight);
    btnDir = Button(gbDest, "btnDir", QStringLiteral("..."), Gs("Select backup destination directory"), 810, 49, 44, 26);
    SetAnchors(btnDir, akRightTop);

    gbDestMode = new QGroupBox(Gs("Backup method"), tsSettings);
    gbDestMode->setObjectName(QStringLiteral("gbDestMode"));
    SetBounds(gbDestMode, 8, 112, 428, 150);
    gbProcess = new QGroupBox(Gs("File processing"), tsSettings);
    gbProcess->setObjectName(QStringLiteral("gbProcess"));
    SetBounds(gbProcess, 446, 112, 428, 150);
    SetAnchors(gbProcess, akLeftTopRight);
    gbOther = new QGroupBox(Gs("Miscellaneous"), tsSettings);
    gbOther->setObjectName(QStringLiteral("gbOther"));
    SetBounds(gbOther, 8, 270, 866, 120);
    SetAnchors(gbOther, akLeftTopRight);
    paDriveId = new QLabel(gbDestMode);
    paDriveId->setObjectName(QStringLiteral("paDriveId"));
    SetBounds(paDriveId, 10, 120, 400, 20);
    gbSync = new QGroupBox(Gs("Synchronization"), tsOptions);
    gbSync->setObjectName(QStringLiteral("gbSync"));
    Pages = new TOptionPages(this);
}

// The command buttons at the foot of the window.
void TBackupForm::createCommandButtons()
{
    NewTaskBtn = Button(this, "NewTaskBtn", Gs("&New task"), Gs("Create a new backup task"), 5, 584, 120, 30);
    LoadTaskBtn = Button(this, "LoadTaskBtn", Gs("&Open task..."), Gs("Open a backup task"), 131, 584, 120, 30);
    sbSaveTask = Button(this, "sbSaveTask", Gs("&Save task"), Gs("Save current task"), 257, 584, 120, 30);
    sbSaveTaskAs = Button(this, "sbSaveTaskAs", Gs("Save task &as..."), Gs("Save current task using another name"),
                          383, 584, 130, 30);
    StartBtn = Button(this, "StartBtn", Gs("Start backup"), Gs("Start this backup task from the main window"), 645,
                      584, 120, 30);
    StartBtn->setEnabled(false);
    bbBack = Button(this, "bbBack", Gs("&Close"), Gs("Close the task window"), 775, 584, 120, 30);
    bbBack->SetCancel(true);
    for (TButton *b : {NewTaskBtn, LoadTaskBtn, sbSaveTask, sbSaveTaskAs})
        SetAnchors(b, akLeftBottom);
    for (TButton *b : {StartBtn, bbBack})
        SetAnchors(b, akRightBottom);
}

// The main menu and the helper menu of the keyboard commands.
void TBackupForm::createMenus()
{
    pmMain = new QMenu(this);
    pmMain->setObjectName(QStringLiteral("pmMain"));
    itmNew = pmMain->addAction(Gs("&New task"), this, &TBackupForm::NewTaskItemClick);
    itmTbTask = pmMain->addAction(Gs("New for &Thunderbird ..."), this, &TBackupForm::TbTaskItemClick);
    itmTbTask->setObjectName(QStringLiteral("itmTbTask"));
    itmOpen = pmMain->addAction(Gs("&Open task..."), this, &TBackupForm::OpenTaskItemClick);
    pmFiles = pmMain->addMenu(Gs("&Recently-opened tasks"));
    pmFiles->setObjectName(QStringLiteral("pmFiles"));
    SaveTaskItem = pmMain->addAction(Gs("&Save task"), this, &TBackupForm::SaveTaskItemClick);
    SaveTaskAsItem = pmMain->addAction(Gs("Save task &as..."), this, &TBackupForm::SaveTaskAsItemClick);
    pmMain->addSeparator();
    ImportItem = pmMain->addAction(Gs("&Import directories from other task..."), this, &TBackupForm::ImportItemClick);
    ExportItem = pmMain->addAction(Gs("&Export directories to new task..."), this, &TBackupForm::ExportItemClick);
    ResetCountItem = pmMain->addAction(Gs("Reset backup &version count"), this, &TBackupForm::ResetCountItemClick);
    pmMain->addSeparator();
    AddTaskLogMenu(*this, *pmMain);
    pmMain->addSeparator();
    itmHelpOverview = pmMain->addAction(Gs("&Help overview"), this, [] { ShowHelpTopic(QStringLiteral("orv-task.html")); });
    DefaultsizeItem = pmMain->addAction(Gs("&Default window size"), this, [this] {
        SetClientSize(900, 620);
        if (m_settings) {
            m_settings->UForm.UseDefault = true;
            m_settings->UForm.ws = wsNormal;
        }
    });
    itmClose = pmMain->addAction(Gs("&Close"), this, [this] { close(); });
    // the buttons and menu items that reach the main window's schedules and shortcuts
    AddScheduleButtons(*this);

    pmHelper = new QMenu(this);
    pmHelper->setObjectName(QStringLiteral("pmHelper"));
    pmHelper->addAction(Gs("Select backup destination directory"), this, &TBackupForm::btnDirClick);
    pmHelper->addAction(Gs("Edit backup destination directory"), this, [this] {
        pcMain->setCurrentWidget(tsSettings);
        rbWin->setChecked(true);
        DestCombo->setFocus();
    });
    pmHelper->addAction(Gs("Select and add directory to task"), this, [this] {
        showSourcePages();
        AddDirBtnClick();
    });
    pmHelper->addAction(Gs("Select and add files to task"), this, [this] {
        showSourcePages();
        btAddFileClick();
    });
    pmHelper->addAction(Gs("List of directories to be backed up"), this, [this] {
        showSourcePages();
        SelectedDirBox->setFocus();
    });
    pmHelper->addAction(Gs("Remove selected directory from task"), this, [this] {
        showSourcePages();
        RemBtnClick();
    });
}

// The buttons, the source list, the folder tree and the destination to their handlers.
void TBackupForm::connectControls()
{
    connect(sbMenu, &QPushButton::clicked, this, &TBackupForm::sbMenuClick);
    connect(NewTaskBtn, &QPushButton::clicked, this, &TBackupForm::NewTaskItemClick);
    connect(LoadTaskBtn, &QPushButton::clicked, this, &TBackupForm::OpenTaskItemClick);
    connect(sbSaveTask, &QPushButton::clicked, this, &TBackupForm::SaveTaskItemClick);
    connect(sbSaveTaskAs, &QPushButton::clicked, this, &TBackupForm::SaveTaskAsItemClick);
    connect(bbBack, &QPushButton::clicked, this, [this] { close(); });
    connect(StartBtn, &QPushButton::clicked, this, &TBackupForm::StartBtnClick);
    connect(btFolder, &QPushButton::clicked, this, &TBackupForm::AddDirBtnClick);
    connect(btAddFile, &QPushButton::clicked, this, &TBackupForm::btAddFileClick);
    connect(RemBtn, &QPushButton::clicked, this, &TBackupForm::RemBtnClick);
    connect(UpBtn, &QPushButton::clicked, this, &TBackupForm::UpBtnClick);
    connect(DownBtn, &QPushButton::clicked, this, &TBackupForm::DownBtnClick);
    connect(SortBtn, &QPushButton::clicked, this, &TBackupForm::SortBtnClick);
    connect(AddBtn, &QPushButton::clicked, this, &TBackupForm::AddBtnClick);
    connect(btnDir, &QPushButton::clicked, this, &TBackupForm::btnDirClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TBackupForm::UpdateSourceStates);
    connect(SelectedDirBox, &QListWidget::currentRowChanged, this, &TBackupForm::sourceRowChanged);
    connect(SelectedDirBox, &QListWidget::itemChanged, this, &TBackupForm::sourceItemChanged);
    connect(ShellTreeView, &TShellTreeView::FolderChanged, this, &TBackupForm::treeFolderChanged);
    // folders dragged between the folder tree and the source list; a drag starts 5 pixels away
    // from where the mouse went down
    new TSourceDrops(*this);
    QApplication::setStartDragDistance(5);
    connect(DestCombo, &QComboBox::editTextChanged, this, [this] { destChanged(); });
}

// The tab order follows the layout.
void TBackupForm::setTabOrders()
{
    setTabOrder(sbMenu, pcMain);
    setTabOrder(SelectedDirBox, btFolder);
    setTabOrder(btFolder, btAddFile);
    setTabOrder(btAddFile, RemBtn);
    setTabOrder(RemBtn, UpBtn);
    setTabOrder(UpBtn, DownBtn);
    setTabOrder(DownBtn, SortBtn);
    setTabOrder(SortBtn, pcSelection);
    setTabOrder(ShellTreeView, edFolder);
    setTabOrder(edFolder, AddBtn);
    setTabOrder(NewTaskBtn, LoadTaskBtn);
    setTabOrder(LoadTaskBtn, sbSaveTask);
    setTabOrder(sbSaveTask, sbSaveTaskAs);
    setTabOrder(sbSaveTaskAs, bbBack);
}

// The destination history, the last folder and the window size kept from earlier use.
void TBackupForm::loadWindowSettings()
{
    if (m_settings) {
        m_filling = true;
        DestCombo->addItems(m_settings->DestHistory);
        DestCombo->setEditText(m_settings->LastDest);
        edFolder->setText(m_settings->LastDir);
        m_filling = false;
        if (!m_settings->UForm.UseDefault && m_settings->UForm.FormPos.w > 0 && m_settings->UForm.FormPos.h > 0)
            resize(qMax(m_settings->UForm.FormPos.w, 900), qMax(m_settings->UForm.FormPos.h, 620));
    }
}

TBackupForm::~TBackupForm() = default;

// ---- showing the task --------------------------------------------------------------------------

void TBackupForm::FormShow()
{
    if (m_firstShow) {
        m_firstShow = false;
        if (!m_prepared)
            Editor.InitTask(ActTaskName);
        fillDestination();
        FillSourceList();
        // the program settings may ask for the selected entry to be counted anew on opening
        if (Program.Settings.StartSettings.ScanOnStart && Selection)
            Selection->RescanSelected();
        updateCaption();
        updateSaveCommands(Editor.EditStatus());
        pcMain->setCurrentWidget(tsDirectories);
        pcSelection->setCurrentWidget(tsSubDir);
        pcTools->setCurrentWidget(tsDirs);
        if (ShowPageIndex > 0 && ShowPageIndex < pcMain->count())
            pcMain->setCurrentIndex(ShowPageIndex);
        ShowPageIndex = 0;
    }
}

void TBackupForm::fillDestination()
{
    m_filling = true;
    TTaskSettings &s = Editor.Settings();
    rbWin->setChecked(!s.BuFtp());
    rbFtp->setChecked(s.BuFtp());
    if (Editor.CaptType == ctBuTask)
        DestCombo->setEditText(s.BuFtp() ? QString() : s.Destination);
    else
        s.Destination = DestCombo->currentText(); // a new task starts at the last destination
    paDriveId->setText(Gs("Drive identifier") + QStringLiteral(": ") + s.DriveId);
    Pages->LoadFromTask();
    m_filling = false;
}

QString TBackupForm::itemText(const TExtensionList &Entry, bool Fit) const
{
    TEntryDisplayContext ctx;
    ctx.NoVolCheck = Editor.Task.Settings.NoVolCheck;
    ctx.ListWidth = SelectedDirBox->viewport()->width() - 24;
    const QFontMetrics fm(SelectedDirBox->font());
    ctx.TextWidth = [fm](const QString &t) { return fm.horizontalAdvance(t); };
    return EntryDisplayText(Entry, Fit, false, ctx);
}

void TBackupForm::FillSourceList()
{
    m_filling = true;
    SelectedDirBox->clear();
    TSourceList &list = Editor.Sources();
    for (int i = 0; i < list.Count(); ++i) {
        const TExtensionList &e = list[i];
        auto *item = new QListWidgetItem(itemText(e, true));
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled;
        if (e.IsAvailable)
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        item->setCheckState(e.Selected ? Qt::Checked : Qt::Unchecked);
        item->setData(kEntryRole, i);
        SelectedDirBox->addItem(item);
    }
    if (Editor.Selected >= 0 && Editor.Selected < list.Count())
        SelectedDirBox->setCurrentRow(Editor.Selected);
    m_filling = false;
    SortBtn->setChecked(Editor.SortDirs);
    updateTotals();
    updateButtons();
    Pages->UpdateSettingsView();
}

void TBackupForm::updateTotals()
{
    const TSourceTotals t = CheckedTotals(Editor.Sources());
    lblSum->setText(Editor.Sources().IsEmpty() ? QString() : CountsPhrase(t.Files, t.Bytes));
}

void TBackupForm::updateButtons()
{
    const int n = Editor.Sources().Count();
    const int sel = Editor.Selected;
    RemBtn->setEnabled(sel >= 0 && sel < n);
    UpBtn->setEnabled(n > 1 && sel > 0);
    DownBtn->setEnabled(n > 1 && sel >= 0 && sel < n - 1);
    SortBtn->setEnabled(n > 0);
    ExportItem->setEnabled(n > 0);
    StartBtn->setEnabled(n > 0 && bool(MainWindowLinks().StartBackup));
    if (SourceTools)
        SourceTools->UpdateSourceMenu();
    const bool files = sel >= 0 && sel < n && Editor.Sources()[sel].SubDirMode == sdmFiles;
    FilterBtn->setEnabled(sel >= 0 && sel < n);
    pcSelection->setTabVisible(pcSelection->indexOf(tsTypes), !files);
    if (SubDirs)
        SubDirs->ShowEntry();
    if (Selection) {
        Selection->ShowSelectionSettings();
        Selection->ShowTypes();
    }
}

void TBackupForm::pcSelectionChange()
{
    const int sel = Editor.Selected;
    if (pcSelection->currentWidget() == tsTypes && SubDirs && SubDirs->MarksChanged() && sel >= 0 &&
        sel < Editor.Sources().Count()) {
        // marks changed since the tree was built: the types of the entry are counted anew
        SubDirs->Tree.ExDirChanged = false;
        Editor.Scanner.ScanSourceEntry(Editor.Sources()[sel], true);
        selectionChanged();
        Selection->ShowTypes();
    }
    pcTools->setCurrentWidget(pcSelection->currentWidget() == tsTypes ? tsFTypes : tsDirs);
}

void TBackupForm::selectionChanged()
{
    const int sel = Editor.Selected;
    if (QListWidgetItem *item = SelectedDirBox->item(sel); item && sel < Editor.Sources().Count()) {
        m_filling = true;
        item->setText(itemText(Editor.Sources()[sel], true));
        m_filling = false;
    }
    updateTotals();
}

void TBackupForm::updateCaption()
{
    const TTaskCaption c = Editor.Caption();
    laTaskName->setText(c.Label);
    SetHint(paTop, c.Hint);
}

void TBackupForm::updateSaveCommands(TEditStatus Status)
{
    const bool enable = Status != esSaved;
    sbSaveTask->setEnabled(enable);
    if (SaveTaskItem)
        SaveTaskItem->setEnabled(enable);
}

void TBackupForm::showSourcePages()
{
    pcMain->setCurrentWidget(tsDirectories);
    pcSelection->setCurrentWidget(tsSubDir);
    pcTools->setCurrentWidget(tsDirs);
}

void TBackupForm::sourceRowChanged(int Row)
{
    if (m_filling || Row < 0)
        return;
    TExtensionList &e = Editor.Sources()[Row];
    const bool exists = XlDirectoryExists(e.SPath, true);
    if (exists != e.IsAvailable) {
        e.IsAvailable = exists;
        m_filling = true;
        QListWidgetItem *item = SelectedDirBox->item(Row);
        item->setText(itemText(e, true));
        item->setFlags(exists ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
        m_filling = false;
    }
    if (!e.IsAvailable) {
        // an unavailable entry cannot be shown: back to the entry shown before
        m_filling = true;
        SelectedDirBox->setCurrentRow(Editor.Selected);
        m_filling = false;
        return;
    }
    Editor.Selected = Row;
    if (pcTools->currentWidget() == tsDirs && !e.SPath.isEmpty() && ShellTreeView->Path().compare(e.SPath, Qt::CaseInsensitive) != 0)
        ShellTreeView->SetPath(e.SPath);
    updateButtons();
}

void TBackupForm::sourceItemChanged(QListWidgetItem *Item)
{
    if (m_filling)
        return;
    const int row = SelectedDirBox->row(Item);
    Editor.SetEntrySelected(row, Item->checkState() == Qt::Checked);
    updateTotals();
}

void TBackupForm::treeFolderChanged()
{
    const QList<QTreeWidgetItem *> sel = ShellTreeView->selectedItems();
    if (sel.size() > 1) {
        edFolder->setText(SafeFormat(rsDirsSelected(), int(sel.size())));
        return;
    }
    TShellFolder f;
    if (!ShellTreeView->SelectedFolder(f))
        return;
    // a node without a folder of its own (the computer, the network, a server) has none to add
    AddBtn->setEnabled(f.IsFileSystem);
    if (f.IsFileSystem)
        edFolder->setText(f.Path);
}

void TBackupForm::destChanged()
{
    if (m_filling)
        return;
    Editor.Settings().Destination = DestCombo->currentText();
    Editor.Changed();
}

// ---- the checks' questions -----------------------------------------------------------------

QPoint TBackupForm::processPos() const
{
    if (gbProcess->isVisible())
        return gbProcess->mapToGlobal(QPoint(0, 0));
    return mapToGlobal(QPoint(20, 60));
}

void TBackupForm::ErrorBox(const QString &Text) { ErrorDialogAt(processPos(), Text); }

bool TBackupForm::ErrorConfirm(const QString &Text) { return ErrorConfirmDialogAt(processPos(), Text, mbCancel); }

bool TBackupForm::Confirm(const QString &Text) { return ConfirmDialogAt(processPos(), Text); }

bool TBackupForm::EditFtpSettings(TFtpParams &Params)
{
    return Pages->FtpDialog && Pages->FtpDialog(Params);
}

bool TBackupForm::SelectFolder(const QString &Title, const QString &StartDir, QString &Folder)
{
    const QString f = PickFolder ? PickFolder(Title, StartDir) : QString();
    if (f.isEmpty())
        return false;
    Folder = f;
    return true;
}

// ---- adding and ordering sources -----------------------------------------------------------

void TBackupForm::AddBtnClick()
{
    const QList<QTreeWidgetItem *> sel = ShellTreeView->selectedItems();
    if (sel.size() > 1) {
        QStringList paths;
        for (QTreeWidgetItem *it : sel) {
            const QString p = it->data(0, Qt::UserRole).toString();
            if (!p.isEmpty())
                paths << p;
        }
        TStringObjectList list;
        for (const QString &p : paths)
            list.append(TStringObject{p, qint64(1)});
        if (ShowSelectListItemsDialog(AddBtn->mapToGlobal(QPoint(AddBtn->width() + 20, AddBtn->height() + 10)),
                                      Gs("Add selected directories to task"),
                                      Gs("All selected items will be added to the list of the directories to be backed-up"),
                                      rsDirectories(), list))
            for (const TStringObject &o : list)
                if (o.Object.toLongLong() & 1)
                    Editor.AddSourceFolder(o.Text, false);
        ShellTreeView->clearSelection();
    } else if (!edFolder->text().trimmed().isEmpty())
        Editor.AddSourceFolder(edFolder->text().trimmed(), false);
    FillSourceList();
    pcSelection->setCurrentWidget(tsSubDir);
    ShellTreeView->setFocus();
}

QString TBackupForm::dialogFolder() const
{
    const QString folder = ExtractFilePath(Editor.Task.ActTaskName);
    if (!folder.isEmpty() && XlDirectoryExists(folder, true))
        return folder;
    return Program.TaskFolder;
}

void TBackupForm::AddDirBtnClick()
{
    const QString start = GetExistingDir(ReplacePathPlaceholders(edFolder->text()), Program.UserDocsDir);
    QString dir;
    if (PickFolder)
        dir = PickFolder(rsSelectSourceDir(), start);
    else if (!SelectDirectory(rsSelectSourceDir(), false, false, start, dir))
        dir.clear();
    if (dir.isEmpty())
        return;
    if (dir.size() > 3 && dir.endsWith(QLatin1Char('\\')))
        dir.chop(1);
    if (Editor.AddSourceFolder(dir, false) >= 0) {
        edFolder->setText(dir);
        showSourcePages();
    }
    FillSourceList();
}

void TBackupForm::btAddFileClick()
{
    const QString start = ReplacePathPlaceholders(edFolder->text());
    QStringList files;
    if (PickFiles)
        files = PickFiles(rsSelectFiles(), start);
    else
        files = toWindows(QFileDialog::getOpenFileNames(this, rsSelectFiles(), hostFolder(start),
                                                        QStringLiteral("*.*"), nullptr,
                                                        QFileDialog::DontUseNativeDialog));
    if (files.isEmpty())
        return;
    // files of several folders (a search result, say) become one entry per folder
    for (const QStringList &group : GroupFilesByFolder(files))
        Editor.AddSourceFiles(group);
    FillSourceList();
}

void TBackupForm::DropPaths(const QStringList &Paths)
{
    Editor.AddDroppedPaths(Paths);
    FillSourceList();
}

QStringList TBackupForm::DroppedPaths(const QMimeData *Data)
{
    QStringList paths;
    for (const QUrl &u : Data->urls())
        if (u.isLocalFile())
            paths << win::fromHostPath(u.toLocalFile());
    return paths;
}

void TBackupForm::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TBackupForm::dropEvent(QDropEvent *event)
{
    const QStringList paths = DroppedPaths(event->mimeData());
    event->acceptProposedAction();
    activateWindow();
    DropPaths(paths);
}

void TBackupForm::RemBtnClick()
{
    const int i = Editor.Selected;
    if (i < 0 || i >= Editor.Sources().Count())
        return;
    if (!ConfirmEntryRemoval(Editor, i, RemBtn, windowTitle()))
        return;
    Selection->Rescan->Cancel();
    Editor.RemoveSource(i);
    // the entry at the same place (or the new last one); an unavailable one gives way to the
    // first available entry
    TSourceList &list = Editor.Sources();
    if (Editor.Selected >= 0 && Editor.Selected < list.Count() && !list[Editor.Selected].IsAvailable)
        for (int k = 0; k < list.Count(); ++k)
            if (list[k].IsAvailable) {
                Editor.Selected = k;
                break;
            }
    FillSourceList();
}

void TBackupForm::UpBtnClick()
{
    Editor.MoveSelected(-1);
    FillSourceList();
}

void TBackupForm::DownBtnClick()
{
    Editor.MoveSelected(1);
    FillSourceList();
}

void TBackupForm::SortBtnClick()
{
    if (Editor.Sources().IsEmpty())
        return;
    Editor.SetSortDirs(!Editor.SortDirs);
    Editor.Changed();
    FillSourceList();
}

void TBackupForm::UpdateSourceStates()
{
    if (Editor.UpdateSourceStates())
        FillSourceList();
}

void TBackupForm::btnDirClick()
{
    pcMain->setCurrentWidget(tsSettings);
    rbWin->setChecked(true);
    const QString start = GetExistingDir(ReplacePathPlaceholders(DestCombo->currentText()), Program.UserDocsDir);
    QString dir;
    if (!SelectFolder(Gs("Select destination directory"), start, dir)
        && (PickFolder || !SelectDirectory(Gs("Select destination directory"), false, false, start, dir)))
        return;
    if (dir.isEmpty())
        return;
    DestCombo->setEditText(dir);
}

// ---- task files ----------------------------------------------------------------------------

void TBackupForm::takeOverTypedValue()
{
    // a command reached by its key or from a menu leaves the keyboard where it is
    QWidget *box = focusWidget();
    if (!box || !isAncestorOf(box))
        return;
    box->clearFocus();
    box->setFocus(Qt::OtherFocusReason);
}

int TBackupForm::QuerySaveChanges()
{
    if (isVisible())
        takeOverTypedValue();
    if (!isVisible() || Editor.EditStatus() != esChanged)
        return qsContinue;
    pcMain->setCurrentIndex(0);
    const QString name = Editor.Task.ActTaskName;
    const QString text = Editor.CaptType == ctNew || name.isEmpty()
        ? rsSaveNewTask()
        : SafeFormat(rsSaveChangedTask(), ExtractFileName(name));
    const TModalResult r = YesNoCancelDialogAt(processPos(), text, mbNo);
    if (r == mrYes) {
        if (!Editor.Checks.CheckTaskSettings() || !Editor.Checks.ConfirmRiskyOptions(TaskCheckConsts::rsSaveQuestion()))
            return qsCancel;
        if (Editor.CaptType == ctBuTask && !name.isEmpty()) {
            if (!checkTaskPassword())
                return qsCancel;
            if (!Editor.SaveCurrentTask()) {
                ErrorBox(rsSaveFailedKept());
                return qsCancel;
            }
            SavedTaskName = Editor.Task.ActTaskName;
            updateCaption();
            return qsContinue;
        }
        return SaveTaskAs(false) ? qsContinue : qsCancel;
    }
    if (r == mrNo) {
        if (Editor.CaptType == ctBuTask && !name.isEmpty()) {
            Editor.SetEditStatus(esSaved);
            return qsContinue;
        }
        return qsNotSaved;
    }
    return qsCancel;
}

bool TBackupForm::checkTask(const QString &Suffix)
{
    Editor.Settings().Destination = DestCombo->currentText();
    Editor.Checks.SourceItemSelected = SelectedDirBox->currentRow() >= 0;
    const bool ok = Editor.Checks.CheckTask(Suffix);
    // the check may have cleaned the destination
    if (DestCombo->currentText() != Editor.Settings().Destination) {
        m_filling = true;
        DestCombo->setEditText(Editor.Settings().Destination);
        m_filling = false;
    }
    return ok;
}

bool TBackupForm::checkTaskPassword()
{
    const QString pwd = Editor.Settings().TaskPwd;
    if (pwd.isEmpty())
        return true;
    QString typed;
    if (InputPasswordStrAt(processPos(), rsSaveCurrentTask(), SafeFormat(rsTaskPwdPrompt(), Editor.Task.ActTaskName), typed)
        && typed == pwd)
        return true;
    ErrorBox(rsUnauthorized());
    return false;
}

void TBackupForm::NewTaskItemClick()
{
    if (QuerySaveChanges() >= qsCancel)
        return;
    NewTask(DestCombo->currentText(), rbFtp->isChecked(), Editor.Settings().FtpPar,
            Program.Settings.OtherSettings.UseWizard);
}

bool TBackupForm::OpenTaskFile(const QString &FileName)
{
    const bool ok = Editor.OpenTask(FileName);
    if (ok && m_settings) {
        m_settings->RecentTasks.removeAll(FileName);
        m_settings->RecentTasks.prepend(FileName);
        while (m_settings->RecentTasks.size() > MaxRecentTasks)
            m_settings->RecentTasks.removeLast();
    }
    fillDestination();
    FillSourceList();
    updateCaption();
    return ok;
}

void TBackupForm::OpenTaskItemClick()
{
    if (QuerySaveChanges() >= qsCancel)
        return;
    const QString file = PickOpenFile
        ? PickOpenFile(rsSelectTask(), dialogFolder())
        : AskFileName(this, false, rsSelectTask(), dialogFolder(), BackupTasksFilter(), QStringLiteral("buj"));
    if (!file.isEmpty())
        OpenTaskFile(file);
    showSourcePages();
}

void TBackupForm::SaveTaskItemClick()
{
    takeOverTypedValue();
    if (!checkTask(TaskCheckConsts::rsSaveQuestion()))
        return;
    const QString name = Editor.Task.ActTaskName;
    if (Editor.CaptType != ctBuTask || name.isEmpty()) {
        SaveTaskAs(false);
        return;
    }
    if (FileExists(name) && (FileGetAttr(name, true) & faReadOnly)) {
        InfoDialogAt(processPos(), rsReadOnlyTask());
        SaveTaskAs(true);
        return;
    }
    if (!checkTaskPassword())
        return;
    if (!Editor.SaveCurrentTask()) {
        ErrorBox(rsSaveFailedKept());
        return;
    }
    SavedTaskName = Editor.Task.ActTaskName;
    updateCaption();
}

void TBackupForm::SaveTaskAsItemClick() { SaveTaskAs(true); }

void TBackupForm::StartBtnClick()
{
    const std::function<void(const QString &)> start = MainWindowLinks().StartBackup;
    if (!start || Editor.Sources().Count() == 0)
        return;
    takeOverTypedValue();
    // the run reads the task file: what the window shows is saved first (the save checks the
    // task), a task saved already (also one the wizard has just made) is checked here
    if (Editor.EditStatus() == esChanged || ShownTaskName().isEmpty()) {
        const QString name = Editor.Task.ActTaskName;
        const QString text = Editor.CaptType == ctNew || name.isEmpty()
            ? rsSaveNewTask()
            : SafeFormat(rsSaveChangedTask(), ExtractFileName(name));
        if (!ConfirmDialogAt(StartBtn->mapToGlobal(QPoint(0, StartBtn->height())), text))
            return;
        SaveTaskItemClick();
        if (Editor.EditStatus() == esChanged || ShownTaskName().isEmpty())
            return;
    } else if (!checkTask(TaskCheckConsts::rsExecuteQuestion()))
        return;
    const QString file = ShownTaskName();
    const int page = pcMain->currentIndex();
    const int row = Editor.Selected;
    start(file);
    // the run wrote its counters (version count, last backup, totals) into the file: a later
    // save must not put the old ones back
    if (isVisible() && Editor.EditStatus() == esSaved && FileExists(file)) {
        OpenTaskFile(file);
        pcMain->setCurrentIndex(page);
        if (row >= 0 && row < Editor.Sources().Count())
            SelectedDirBox->setCurrentRow(row);
    }
}

int TBackupForm::AskFixedPasswordHandling()
{
    const TTaskSettings &s = Editor.Settings();
    if (!s.FixPwd || s.CryptPwd.isEmpty())
        return 0;
    return ShowSelectDialogAt(sbSaveTaskAs->mapToGlobal(QPoint(sbSaveTaskAs->width(), sbSaveTaskAs->height())),
                              TaskEditorConsts::rsBackupTask() + QStringLiteral(": ") + ExtractFileName(Editor.Task.ActTaskName),
                              rsFixedPwdQuestion(), mtConfirmation, {},
                              TButtonArray{rsRetain(), rsEdit(), rsClear()});
}

bool TBackupForm::applyFixedPasswordHandling(int answer)
{
    TTaskSettings &s = Editor.Settings();
    if (answer == 1) {
        QByteArray typed;
        if (!ShowCryptPwdDialog(rsFileEncryption(), QString(), typed, Program.Settings.OtherSettings.MinPwdLength))
            return true; // not confirmed: the password stays
        s.SetCryptPwd(QString::fromUtf8(typed));
        typed.fill('\0');
        Editor.SetEditStatus(esChanged);
    } else if (answer == 2) {
        s.CryptPwd.clear();
        s.FixPwd = false;
        Editor.SetEditStatus(esChanged);
    }
    return true;
}

void TBackupForm::retargetAutomaticBackups(const QString &oldName, const QString &newName)
{
    if (!MainWindowLinks().AutoTasksOf || !MainWindowLinks().RetargetAutoTask || oldName.isEmpty())
        return;
    const QList<int> numbers = MainWindowLinks().AutoTasksOf(oldName);
    if (numbers.isEmpty())
        return;
    if (!Confirm(AutoTaskReplaceQuestion(Program.TaskFolder, oldName, numbers, newName)))
        return;
    for (const int n : numbers)
        MainWindowLinks().RetargetAutoTask(n, newName);
}

bool TBackupForm::SaveTaskAs(bool AskFixedPassword)
{
    takeOverTypedValue();
    const int fixed = AskFixedPassword ? AskFixedPasswordHandling() : 0;
    if (fixed < 0)
        return false;
    if (!checkTask(TaskCheckConsts::rsSaveQuestion()))
        return false;
    const QString current = Editor.Task.ActTaskName;
    QString name = PickSaveFile ? PickSaveFile(rsSaveCurrentTask(), dialogFolder(), current)
                                : AskFileName(this, true, rsSaveCurrentTask(), current.isEmpty() ? dialogFolder() : current,
                                              BackupTasksFilter(), QStringLiteral("buj"));
    if (name.isEmpty())
        return false;
    if (GetExt(name).isEmpty())
        name += QStringLiteral(".buj");
    applyFixedPasswordHandling(fixed);
    Pages->UpdateSettingsView();
    if (Editor.CaptType == ctBuTask && name.compare(current, Qt::CaseInsensitive) == 0) {
        if (!checkTaskPassword())
            return false;
    } else {
        if (Editor.CaptType == ctBuTask)
            retargetAutomaticBackups(current, name);
        Editor.Settings().TaskPwd.clear(); // a task saved under a new name has no task password
    }
    if (!Editor.SaveTaskUnderName(name)) {
        ErrorBox(rsSaveFailedKept());
        return false;
    }
    SavedTaskName = name;
    if (m_settings) {
        m_settings->RecentTasks.removeAll(name);
        m_settings->RecentTasks.prepend(name);
        while (m_settings->RecentTasks.size() > MaxRecentTasks)
            m_settings->RecentTasks.removeLast();
    }
    updateCaption();
    return true;
}

void TBackupForm::ImportItemClick()
{
    const QString file = PickOpenFile
        ? PickOpenFile(rsImportTask(), dialogFolder())
        : AskFileName(this, false, rsImportTask(), dialogFolder(), BackupTasksFilter(), QStringLiteral("buj"));
    if (file.isEmpty())
        return;
    Editor.ImportTask(file);
    FillSourceList();
}

void TBackupForm::ExportItemClick()
{
    takeOverTypedValue();
    TStringObjectList list;
    for (int i = 0; i < Editor.Sources().Count(); ++i)
        list.append(TStringObject{itemText(Editor.Sources()[i], false), qint64(0)});
    if (list.isEmpty())
        return;
    if (!ShowSelectListItemsDialog(StartBtn->mapToGlobal(QPoint(0, StartBtn->height())), rsExportTitle(),
                                   rsExportText(), rsDirectories(), list))
        return;
    QList<int> indexes;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].Object.toLongLong() & 1)
            indexes << i;
    if (indexes.isEmpty()) {
        ErrorBox(rsNoDirsSelected());
        return;
    }
    QString name = PickSaveFile ? PickSaveFile(rsExportSave(), dialogFolder(), QString())
                                : AskFileName(this, true, rsExportSave(), dialogFolder(), BackupTasksFilter(),
                                              QStringLiteral("buj"));
    if (name.isEmpty())
        return;
    if (GetExt(name).isEmpty())
        name += QStringLiteral(".buj");
    if (!Editor.ExportTask(name, indexes) && Editor.ExportSameFile)
        ErrorBox(SafeFormat(rsExportOverOwnFile(), name));
}

void TBackupForm::ResetCountItemClick()
{
    if (ConfirmDialogAt(processPos(), rsResetCount()))
        Editor.Settings().BackupCount = 1;
}

// ---- keys, hints, closing ------------------------------------------------------------------

QString TBackupForm::HintOf(QWidget *control) const
{
    if (control == SelectedDirBox) {
        const int row = SelectedDirBox->currentRow();
        if (row >= 0)
            return SelectedDirBox->item(row)->checkState() == Qt::Checked ? rsEntryEnabled() : rsEntryDisabled();
    }
    if (qobject_cast<QTreeWidget *>(control))
        return QString();
    return TForm::HintOf(control);
}

void TBackupForm::KeyDown(QKeyEvent *event)
{
    const Qt::KeyboardModifiers m = event->modifiers();
    const TTaskKey k = TaskWindowKey(event->key(), m & Qt::ControlModifier, m & Qt::ShiftModifier,
                                     m & Qt::AltModifier, focusWidget() == paDriveId);
    auto accept = [event] { event->accept(); };
    switch (k) {
    case TTaskKey::None:
    case TTaskKey::ShowHint: // the form kit shows the hint (HintOf)
        return;
    case TTaskKey::DriveIdClick:
        accept();
        Pages->DriveIdClick();
        return;
    case TTaskKey::HelpOverview:
        ShowHelpTopic(QStringLiteral("orv-task.html"));
        break;
    case TTaskKey::Refresh:
        UpdateSourceStates();
        break;
    case TTaskKey::MainMenu:
        pmMain->popup(sbMenu->mapToGlobal(QPoint(sbMenu->width(), sbMenu->height())));
        break;
    case TTaskKey::HelperMenu:
        pmHelper->popup(mapToGlobal(QPoint(width(), 0)));
        break;
    case TTaskKey::SourceList:
        pcMain->setCurrentWidget(tsDirectories);
        pcSelection->setCurrentWidget(tsSubDir);
        SelectedDirBox->setFocus();
        break;
    case TTaskKey::AddFolderDialog:
        showSourcePages();
        accept();
        AddDirBtnClick();
        return;
    case TTaskKey::FileSelection:
        pcMain->setCurrentWidget(tsDirectories);
        pcSelection->setCurrentWidget(tsFiles);
        FilterBtn->setFocus();
        break;
    case TTaskKey::Options:
        pcMain->setCurrentWidget(tsOptions);
        gbSync->setFocus();
        break;
    case TTaskKey::Settings:
        pcMain->setCurrentWidget(tsSettings);
        gbDestMode->setFocus();
        break;
    case TTaskKey::SelectDest:
        pcTools->setCurrentWidget(tsDirs);
        accept();
        btnDirClick();
        return;
    case TTaskKey::SubDirMode:
        pcMain->setCurrentWidget(tsDirectories);
        pcSelection->setCurrentWidget(tsSubDir);
        rbExcludeDirs->setFocus();
        break;
    case TTaskKey::Types:
    case TTaskKey::EditTypeFilter:
        pcMain->setCurrentWidget(tsDirectories);
        if (pcSelection->isTabVisible(pcSelection->indexOf(tsTypes))) {
            pcSelection->setCurrentWidget(tsTypes);
            pcTools->setCurrentWidget(tsFTypes);
        }
        break;
    case TTaskKey::BackupPreview:
        accept();
        BackupPreviewClick();
        return;
    case TTaskKey::ApplyDirMasks:
    case TTaskKey::EditDirMasks:
        pcMain->setCurrentWidget(tsDirectories);
        pcSelection->setCurrentWidget(tsSubDir);
        break;
    case TTaskKey::EditNameFilter:
        pcMain->setCurrentWidget(tsDirectories);
        pcSelection->setCurrentWidget(tsFiles);
        break;
    }
    accept();
}

bool TBackupForm::CloseQuery() { return QuerySaveChanges() < qsCancel; }

void TBackupForm::FilterBtnClick()
{
    const int sel = Editor.Selected;
    if (sel < 0 || sel >= Editor.Sources().Count())
        return;
    TExtensionList &e = Editor.Sources()[sel];
    const bool ok = e.SubDirMode == sdmFiles
                        ? ShowSelectFilesDialog(e.SPath, e.FFilter)
                        : ShowFilterDialog(Gs("Filter for filenames"), Gs("Backup files"), true, true, e.FFilter);
    if (!ok)
        return;
    Editor.Scanner.ScanSourceEntry(e, true);
    if (QListWidgetItem *item = SelectedDirBox->currentItem())
        item->setText(itemText(e, true));
    Editor.Changed();
    updateTotals();
    if (Selection)
        Selection->ShowSelectionSettings();
}

void TBackupForm::BackupPreviewClick() { pmiBackupPreviewClick(); }

void TBackupForm::closeEvent(QCloseEvent *event)
{
    TForm::closeEvent(event);
    if (event->isAccepted())
        StoreSettings();
}

void TBackupForm::StoreSettings()
{
    if (!m_settings)
        return;
    m_settings->LastDest = DestCombo->currentText();
    m_settings->LastDir = edFolder->text();
    const QString dest = DestCombo->currentText().trimmed();
    if (!dest.isEmpty()) {
        m_settings->DestHistory.removeAll(dest);
        m_settings->DestHistory.prepend(dest);
        while (m_settings->DestHistory.size() > MaxDestinationHistory)
            m_settings->DestHistory.removeLast();
    }
    m_settings->UForm.ws = isMaximized() ? wsMaximized : wsNormal;
    if (!isMaximized()) {
        m_settings->UForm.FormPos.w = width();
        m_settings->UForm.FormPos.h = height();
    }
    m_settings->UForm.UseDefault = false;
}

// ---- entry points --------------------------------------------------------------------------

QString BackupTasksFilter()
{
    return SafeFormat(gtx("Backup tasks|*.%s"), QStringLiteral("buj")) + QStringLiteral("|") + gtx("all|*.*");
}

TMainWindowLinks &MainWindowLinks()
{
    static TMainWindowLinks links;
    return links;
}

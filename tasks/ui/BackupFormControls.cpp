// The controls of the task window, made by one function per part of the window (header, pages,
// source list, selection pages, folder tools, settings page, command buttons, menus), their
// wiring, the tab order and the window settings kept from earlier use.
#include "BackupForm.h"
#include "BackupFormParts.h"
#include "DestHistoryMenu.h"
#include "OptionPages.h"
#include "ScheduleButtons.h"
#include "SelectionPages.h"
#include "SourceDrag.h"
#include "SubDirPage.h"
#include "TaskLogCmds.h"
#include "TypeListPage.h"

#include "ui/OrvFormUtils.h"
#include "ui/ShellCtrls.h"
#include "ui/TabStops.h"
#include "ui/WinUtils.h"

#include <QApplication>

using namespace backupform;

namespace {

// Anchors name the edges of the parent that a control keeps its distance to. Left with right makes
// it stretch in width, top with bottom in height, and a single edge of a pair makes it move along
// at a fixed size.
const TAnchors akLeftTopRight = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight;
const TAnchors akLeftBottom = TAnchors(TAnchorKind::akLeft) | TAnchorKind::akBottom;
const TAnchors akRightTop = TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop;
const TAnchors akRightTopBottom = TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop | TAnchorKind::akBottom;

// The caller's x and y count from the parent's top left corner, and h falls back to 25, the height
// of the small buttons; the foot of the window passes 30. No signal is connected and no anchors
// are set here, so a new button also needs its SetAnchors call and a connect, usually in
// connectControls.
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
    // The size is set by hand because the layout of the tab control has not run yet. It is derived
    // from the tab control, so that one needs its bounds before its first page is made: pcMain at
    // 890 x 536 gives pages of 884 x 506, pcSelection at 470 x 224 gives 464 x 194. With the
    // bounds set later, the anchors would be measured against a wrong page size.
    p->resize(tabs->width() - 6, tabs->height() - 30);
    return p;
}

} // namespace

// The header: the task's name and the menu button.
void TBackupForm::createHeader()
{
    paTop = new QWidget(this);
    paTop->setObjectName(QStringLiteral("paTop"));
    // The whole layout is drawn for a client area of 900 x 620, the same figures that the default
    // window size and the lower limit in loadWindowSettings use. A change to one of them has to be
    // made in all three places.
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
    // Anchored to the right only, the button keeps the 10 pixels (790 + 100 of 900) to the edge
    // while the label beside it takes up the extra width.
    SetAnchors(sbMenu, akRightTop);
}

// The three pages of the window.
void TBackupForm::createPages()
{
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    // The pages reach down to 38 + 536 = 574, which leaves 10 pixels to the command buttons at
    // 584. The bounds must stand before the three Page calls, which compute their size from them.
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
    // A row of this list is the index of the same entry in Editor.Sources(). FillSourceList keeps
    // it so, and the handlers use the row as an index without any translation.
    SelectedDirBox = new TSourceListBox(tsDirectories);
    SelectedDirBox->setObjectName(QStringLiteral("SelectedDirBox"));
    laSources->setBuddy(SelectedDirBox);
    SetHint(SelectedDirBox, Gs("List of directories to be backed up"));
    SetBounds(SelectedDirBox, 6, 24, 470, 200);
    // The list is the part of the left column that grows in height. The label, the buttons and the
    // selection pages below it hang on the bottom edge, so they move down as the list gets taller
    // and never overlap it.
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
    // A click flips the check mark by itself, but the state that counts is Editor.SortDirs;
    // FillSourceList sets the mark from it after each change.
    SortBtn->setCheckable(true);
    for (TButton *b : {btFolder, btAddFile, RemBtn, UpBtn, DownBtn, SortBtn})
        SetAnchors(b, akLeftBottom);
}

// The selection pages below the source list, filled by their own commands; their place is kept.
void TBackupForm::createSelectionPages()
{
    pnSelections = new QWidget(tsDirectories);
    pnSelections->setObjectName(QStringLiteral("pnSelections"));
    // The column is stacked without overlap: list to 224, totals from 228, buttons from 250 to
    // 275, this panel from 280 to 504 on a page 506 high.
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
    // Radio buttons with the same parent exclude each other in Qt, so checking this one is enough
    // to give the pair a defined state before an entry is shown.
    rbExcludeDirs->setChecked(true);
    rbIncludeDirs = new QRadioButton(Gs("Tagged only"), tsSubDir);
    rbIncludeDirs->setObjectName(QStringLiteral("rbIncludeDirs"));
    SetBounds(rbIncludeDirs, 196, 8, 180, 20);
    for (QWidget *w : {static_cast<QWidget *>(rbExcludeDirs), static_cast<QWidget *>(rbIncludeDirs)})
        w->setEnabled(false);
    btnUpdate = Button(tsSubDir, "btnUpdate", Gs("Update view"), Gs("Update view"), 8, 36, 120);
    FilterBtn = Button(tsFiles, "FilterBtn", Gs("Edit filename filter..."), Gs("Edit filename filter"), 8, 8, 180);
    // No entry is selected yet. updateButtons enables the button as soon as Editor.Selected is a
    // valid index.
    FilterBtn->setEnabled(false);
    // Wired here and not in connectControls; a second connect there would open the filter dialog
    // twice per click.
    connect(FilterBtn, &QPushButton::clicked, this, [this] { FilterBtnClick(); });
    // The helper objects get the finished controls as pointers, so they are made after them.
    // RemBtn, passed to TSubDirPage below, comes from createSourceList, which therefore has to run
    // before this function.
    Selection = new TSelectionPages(Editor, tsFiles, tsTypes, FilterBtn);
    // A change inside an entry only rewrites that entry's row and the totals. It does not go
    // through FillSourceList, which would rebuild the list and the pages the user is working in.
    Selection->OnEntryChanged = [this] { selectionChanged(); };
    SubDirs = new TSubDirPage(Editor, tsSubDir, rbExcludeDirs, rbIncludeDirs, btnUpdate, RemBtn);
    SubDirs->OnEntryChanged = [this] { selectionChanged(); };
    // Selection is read when the callback runs, not when it is stored, so it must still exist
    // whenever SubDirs asks for a rescan.
    SubDirs->RescanQuietly = [this] { Selection->RescanSelected(); };
    // Connected after the pages are added, because QTabWidget already emits currentChanged for its
    // first tab. The handler uses pcTools, which is made only in createFolderTools, and would meet
    // an unset pointer.
    connect(pcSelection, &QTabWidget::currentChanged, this, [this] { pcSelectionChange(); });
}

// The folder tree and the type lists beside the source list.
void TBackupForm::createFolderTools()
{
    paRight = new QWidget(tsDirectories);
    paRight->setObjectName(QStringLiteral("paRight"));
    // The panel starts 8 pixels right of the source list (6 + 470 = 476) and ends at 878 of the
    // 884 pixel page. Anchored to the right, it keeps its width, and the source list gets what a
    // wider window adds.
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
    // The field shows the folder picked in the tree, but can also be typed in; AddBtnClick takes
    // its text when no more than one tree node is selected.
    edFolder = new QLineEdit(tsDirs);
    edFolder->setObjectName(QStringLiteral("edFolder"));
    SetHint(edFolder, Gs("Directory to be added"));
    SetBounds(edFolder, 4, 386, 380, 23);
    SetAnchors(edFolder, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akRight | TAnchorKind::akBottom);
    AddBtn = Button(tsDirs, "AddBtn", Gs("Add directories\nto tas&k"), Gs("Add the selected directories to the task"),
                    4, 414, 180, 44);
    SetAnchors(AddBtn, akLeftBottom);
    // Without settings the page gets a null pointer in place of the stored type lists.
    TypeLists = new TTypeListPage(Editor, tsFTypes, m_settings ? &m_settings->TypeLists : nullptr);
    // selectionChanged updates the row and the totals but not the types page, hence the second
    // call. It goes through Selection, so createSelectionPages must have run before this callback
    // can fire.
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
    // The local choice is preset and the FTP button below is disabled, so a user cannot switch the
    // pair by hand.
    rbWin->setChecked(true);
    rbFtp = new QRadioButton(Gs("FT&P server"), gbDest);
    rbFtp->setObjectName(QStringLiteral("rbFtp"));
    SetBounds(rbFtp, 220, 22, 200, 20);
    rbFtp->setEnabled(false);
    DestCombo = new QComboBox(gbDest);
    DestCombo->setObjectName(QStringLiteral("DestCombo"));
    DestCombo->setEditable(true);
    // The limit has to be set before loadWindowSettings adds the history: QComboBox takes no more
    // items than this, so a longer stored list is cut at its end.
    DestCombo->setMaxCount(MaxDestinationHistory);
    // By default an editable combo box adds the typed text to its list on Return. NoInsert stops
    // that, so typing a destination leaves the history alone.
    DestCombo->setInsertPolicy(QComboBox::NoInsert);
    SetHint(DestCombo, Gs("Backup destination directory"));
    auto *laDest = new QLabel(Gs("Des&tination:"), gbDest);
    laDest->setObjectName(QStringLiteral("laDest"));
    laDest->setBuddy(DestCombo);
    SetBounds(laDest, 10, 52, 100, 20);
    SetBounds(DestCombo, 112, 50, 690, 24);
    // The history menu gets destChanged as its callback, so a change made through it ends in the
    // same place as one typed into the box.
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
    // This box sits on the third page, unlike the others made here, and gets no bounds in this
    // function.
    gbSync = new QGroupBox(Gs("Synchronization"), tsOptions);
    gbSync->setObjectName(QStringLiteral("gbSync"));
    // Made last, since it receives the whole form and the group boxes above must be there for it.
    // FillSourceList calls Pages without a null check, so this function has to run before the list
    // is first filled.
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
    // updateButtons enables it once there is at least one source and the main window has supplied
    // its StartBackup link.
    StartBtn->setEnabled(false);
    bbBack = Button(this, "bbBack", Gs("&Close"), Gs("Close the task window"), 775, 584, 120, 30);
    bbBack->SetCancel(true);
    // The buttons for the task file stay at the left edge, while Start and Close follow the right
    // one. Close ends at 775 + 120 = 895, flush with the right side of pcMain.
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
    // The task items call the same slots as the buttons at the foot of the window, so a change to
    // a slot takes effect for both. The order of the calls in this function is the order in the
    // menu.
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
    // The log commands are appended at the current end of the menu, so the place of this call
    // between the two separators gives them a group of their own.
    AddTaskLogMenu(*this, *pmMain);
    pmMain->addSeparator();
    itmHelpOverview = pmMain->addAction(Gs("&Help overview"), this, [] { ShowHelpTopic(QStringLiteral("orv-task.html")); });
    DefaultsizeItem = pmMain->addAction(Gs("&Default window size"), this, [this] {
        // The resize works at once. The two settings below carry it over to the next opening: with
        // UseDefault set, loadWindowSettings leaves the stored size unused.
        SetClientSize(900, 620);
        if (m_settings) {
            m_settings->UForm.UseDefault = true;
            m_settings->UForm.ws = TWindowState::Normal;
        }
    });
    itmClose = pmMain->addAction(Gs("&Close"), this, [this] { close(); });
    // the buttons and menu items that reach the main window's schedules and shortcuts
    AddScheduleButtons(*this);

    pmHelper = new QMenu(this);
    pmHelper->setObjectName(QStringLiteral("pmHelper"));
    pmHelper->addAction(Gs("Select backup destination directory"), this, &TBackupForm::btnDirClick);
    pmHelper->addAction(Gs("Edit backup destination directory"), this, [this] {
        // The page and the radio button are switched first, so that the focus lands in a box that
        // is on view.
        pcMain->setCurrentWidget(tsSettings);
        rbWin->setChecked(true);
        DestCombo->setFocus();
    });
    // The source page is brought forward before the dialog opens, so the user sees the list that
    // the chosen folder goes into.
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
    // This item does not follow the enabled state of RemBtn. It can be called with nothing
    // selected, and then relies on RemBtnClick checking the index itself.
    pmHelper->addAction(Gs("Remove selected directory from task"), this, [this] {
        showSourcePages();
        RemBtnClick();
    });
}

// The buttons, the source list, the folder tree and the destination to their handlers.
void TBackupForm::connectControls()
{
    // All create functions must be done before this one, because each connect reads a member
    // pointer that they set.
    connect(sbMenu, &QPushButton::clicked, this, &TBackupForm::sbMenuClick);
    connect(NewTaskBtn, &QPushButton::clicked, this, &TBackupForm::NewTaskItemClick);
    connect(LoadTaskBtn, &QPushButton::clicked, this, &TBackupForm::OpenTaskItemClick);
    connect(sbSaveTask, &QPushButton::clicked, this, &TBackupForm::SaveTaskItemClick);
    connect(sbSaveTaskAs, &QPushButton::clicked, this, &TBackupForm::SaveTaskAsItemClick);
    connect(bbBack, &QPushButton::clicked, this, [this] { close(); });
    connect(StartBtn, &QPushButton::clicked, this, &TBackupForm::StartBtnClick);
    // btFolder asks for a folder in a dialog, whereas AddBtn below takes what is selected in the
    // tree or typed in edFolder.
    connect(btFolder, &QPushButton::clicked, this, &TBackupForm::AddDirBtnClick);
    connect(btAddFile, &QPushButton::clicked, this, &TBackupForm::btAddFileClick);
    connect(RemBtn, &QPushButton::clicked, this, &TBackupForm::RemBtnClick);
    connect(UpBtn, &QPushButton::clicked, this, &TBackupForm::UpBtnClick);
    connect(DownBtn, &QPushButton::clicked, this, &TBackupForm::DownBtnClick);
    connect(SortBtn, &QPushButton::clicked, this, &TBackupForm::SortBtnClick);
    connect(AddBtn, &QPushButton::clicked, this, &TBackupForm::AddBtnClick);
    connect(btnDir, &QPushButton::clicked, this, &TBackupForm::btnDirClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TBackupForm::UpdateSourceStates);
    // Both signals of the list also fire when code changes it, not only on user input. Code that
    // fills or rewrites rows sets m_filling around the change, and the two handlers return at once
    // while it is set.
    connect(SelectedDirBox, &QListWidget::currentRowChanged, this, &TBackupForm::sourceRowChanged);
    connect(SelectedDirBox, &QListWidget::itemChanged, this, &TBackupForm::sourceItemChanged);
    connect(ShellTreeView, &TShellTreeView::FolderChanged, this, &TBackupForm::treeFolderChanged);
    // folders dragged between the folder tree and the source list; a drag starts 5 pixels away
    // from where the mouse went down
    new TSourceDrops(*this);
    // This value belongs to the application, so it also applies to drags in the other windows.
    QApplication::setStartDragDistance(5);
    // The signal comes for typed text, for a pick from the history and for setEditText alike.
    // btnDirClick counts on this and only sets the text.
    connect(DestCombo, &QComboBox::editTextChanged, this, [this] { destChanged(); });
}

// The tab order follows the layout.
void TBackupForm::setTabOrders()
{
    // setTabOrder puts the second control directly behind the first, so the pairs of a chain must
    // stay in sequence: each call starts with the control that the previous one placed. A new
    // button goes in as two pairs, one to it and one from it.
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
        // Filling the box emits editTextChanged. Without the flag destChanged would write the
        // remembered destination into the task and mark it as changed although the user did
        // nothing.
        m_filling = true;
        DestCombo->addItems(m_settings->DestHistory);
        // Set after addItems, because the first item added to an empty combo box becomes the
        // current one and would replace this text.
        DestCombo->setEditText(m_settings->LastDest);
        edFolder->setText(m_settings->LastDir);
        m_filling = false;
        // A stored size counts only when both sides are above zero, and then each side is raised
        // to the design size if needed: 1200 x 500 becomes 1200 x 620. Smaller windows would push
        // the anchored controls into each other.
        if (!m_settings->UForm.UseDefault && m_settings->UForm.FormPos.w > 0 && m_settings->UForm.FormPos.h > 0)
            resize(qMax(m_settings->UForm.FormPos.w, 900), qMax(m_settings->UForm.FormPos.h, 620));
    }
}

/*
 * Walks the user through five stacked pages and turns the answers into a backup task. The
 * constructor builds the pages, then connects their controls, then installs the replaceable
 * pickers that the handlers call. Execute presets the controls from the task and the program
 * settings, runs the dialog modally and copies the answers back only when it ends with mrYes. Each
 * "Next" handler checks its own page before ShowStep moves on, and CloseQuery asks for the task's
 * file name before the dialog may finish. FtpPar, Pwd, FName, AtNr and FAutoMode hold answers that
 * the controls alone don't carry.
 */
#include "WizardDlg.h"

#include "FtpDlg.h"
#include "OptionDlgKit.h"

#include "tasks/FtpSettings.h"
#include "tasks/ui/BackupForm.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/Destinations.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/StringUtils.h"
#include "platform/WinPath.h"
#include "platform/WinShellFolders.h"
#include "ui/NewPwdDlg.h"
#include "ui/PlaceholderDlg.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMessageDlg.h"
#include "foundation/ProgramContext.h"
#include "tasks/ui/TaskFileFilter.h"
#include "ui/DialogPaths.h"
#include "ui/FileDialogs.h"

#include <QDateTime>
#include <QFileDialog>

#include <cmath>

using namespace optdlg;

namespace {

// The message texts are functions, not constants, so gtx runs at each use and not during static
// initialization.
QString rsNoDest() { return gtx("Please select a destination directory for your backup!"); }
QString rsRootDest()
{
    return gtx("Root folder selected as backup destination!\r\nThis can result in loss of data in certain "
               "circumstances.\r\nA new, empty folder is recommended for the backup.\r\nContinue anyway?");
}
QString rsDirNotFoundFor() { return gtx("Directory for \"%s\" not found!"); }
QString rsNoSource() { return gtx("You must select at least one directory for backup!"); }
QString rsOverlap() { return gtx("Overlapping of source and destination directories is not allowed!"); }
// The %s takes the caption of rbRoot, which also fits rbZipRoot because both captions read the
// same without their &.
QString rsUniqueNames()
{
    return gtx("The selected method \"%s\" requires\r\nunique names of the last subdirectory of each selected path!");
}
// The four %s are filled in pairs, a storage kind followed by its layout: rbSingleFiles with
// rbDrives, then rbZipFiles with rbZipDir. A translation has to keep this order.
QString rsSourceDrives()
{
    return gtx("If a task contains more than one source drive, you must use\r\neither the method \"%s\" and "
               "\"%s\"\r\nor \"%s\" and \"%s\"!");
}
QString rsDestOnSourceRoot()
{
    return gtx("Your destination is the root directory of the source drive!\r\nSelect another destination path or "
               "the backup method \"%s\"!");
}
QString rsNoZipName() { return gtx("No name specified for zip archive!"); }
QString rsMaxSchedules() { return gtx("The maximum number of 16 backup schedules is exceeded!"); }
QString rsSelectDest() { return gtx("Select destination directory"); }
QString rsSelectSource() { return gtx("Select directory to be backed up"); }
QString rsSaveCurrentTask() { return gtx("Save current task"); }

// Without the & of the caption (for the message texts).
QString plain(const QAbstractButton *b) { return QString(b->text()).remove(QLatin1Char('&')); }

// The current time as a fraction of a day without a date, cut to the whole minute: 06:30:45 gives
// 390 / 1440, about 0.2708.
TDateTime minuteOfNow()
{
    const QTime t = QTime::currentTime();
    return (t.hour() * 60 + t.minute()) / 1440.0;
}

// The reverse of minuteOfNow. Only the fraction counts, so a value that also holds a date works:
// 2.75 gives 0.75 * 1440 = 1080 minutes, which is 18:00.
QTime toTime(TDateTime value)
{
    const double frac = value - std::floor(value);
    // The small addend keeps a minute whose fraction came out a hair too low from being floored to
    // the minute before. The modulo turns a result of 1440 into 00:00, as QTime has no hour 24.
    const int minutes = int(std::floor(frac * 1440 + 1e-6)) % 1440;
    return QTime(minutes / 60, minutes % 60);
}

// The user's folder of a box, empty when the account has none: the folder must be there (a fresh
// account may have no documents or music folder) and have a Windows name. The documents folder
// is the known folder itself, never the program's fallback start folder for dialogs.
QString defaultUserFolder(int index)
{
    using win::KnownFolder;
    QString dir;
    // The index is the position of the box in FolderBoxes, so the cases must follow the order of
    // the captions in createSourceStep. An index without a case leaves dir empty, and MyFilesClick
    // then reports the folder as not found.
    switch (index) {
    case 0: dir = win::knownFolderPath(KnownFolder::Documents); break;
    case 1: dir = win::knownFolderPath(KnownFolder::RoamingAppData); break;
    case 2: dir = win::knownFolderPath(KnownFolder::Music); break;
    case 3: dir = win::knownFolderPath(KnownFolder::Pictures); break;
    case 4: dir = win::knownFolderPath(KnownFolder::Videos); break;
    case 5: dir = win::knownFolderPath(KnownFolder::Desktop); break;
    case 8: dir = win::knownFolderPath(KnownFolder::Favorites); break;
    default: break; // Downloads, Saved Games, Contacts, Links, Searches: none here
    }
    return !dir.isEmpty() && DirectoryExists(dir) ? dir : QString();
}

// The top of every step's row of "< Back", "Next >" and "Cancel".
constexpr int kStepButtonsTop = 380;

// Returns the label because the start page gets its heading text later, in Execute; the other
// pages pass the text here and ignore the result.
QLabel *stepHeading(QWidget *p, const char *name, const QString &text)
{
    QLabel *l = Label(p, name, text, 16, 12, 568, 22);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The "< Back", "Next >" (default) and "Cancel" buttons of a step, named after its number.
void stepButtons(QWidget *p, int step, TButton *&back, TButton *&next, TButton *&cancel, const QString &nextCaption)
{
    // The buttons come back through the reference parameters, so each page fills its own members.
    // The number in the names is that of ShowStep, one higher than the step number in the page's
    // heading.
    back = Button(p, qPrintable(QStringLiteral("btnBack%1").arg(step)), gtx("< &Back"), QString(), 324, kStepButtonsTop, 84, 28);
    next = Button(p, qPrintable(QStringLiteral("btnNext%1").arg(step)), nextCaption, QString(), 412, kStepButtonsTop, 84, 28);
    next->SetDefault(true);
    cancel = Button(p, qPrintable(QStringLiteral("btnCancel%1").arg(step)), gtx("Cancel"), QString(), 504, kStepButtonsTop, 84, 28);
    cancel->SetCancel(true);
    // Ends the dialog with a result other than mrYes, so CloseQuery asks for no name and Execute
    // leaves the answers uncopied.
    cancel->SetModalResult(mrCancel);
}

} // namespace

// The order matters: the connect functions use the controls that the create functions make. The
// pickers may come last because the handlers look them up when they run, not when they are
// connected.
TWizardDialog::TWizardDialog(const TProgramContext &Program, QWidget *parent) : TForm(parent), m_program(Program)
{
    setObjectName(QStringLiteral("WizardDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    setWindowTitle(gtx("New backup task"));
    SetClientSize(600, 420);

    pcSteps = new QStackedWidget(this);
    pcSteps->setObjectName(QStringLiteral("pcSteps"));
    SetBounds(pcSteps, 0, 0, 600, 420);
    createStartStep();
    createDestStep();
    createSourceStep();
    createMethodStep();
    createAutoStep();
    connectDestStep();
    connectSourceStep();
    connectMethodStep();
    connectAutoStep();
    installProgramPickers();
}

// The stack is the parent and so owns the page. ShowStep picks pages by pointer, so the order of
// adding doesn't decide which page a step number shows.
QWidget *TWizardDialog::addStep(const char *name)
{
    auto *w = new QWidget(pcSteps);
    w->setObjectName(QLatin1String(name));
    pcSteps->addWidget(w);
    return w;
}

void TWizardDialog::createStartStep()
{
    tsStart = addStep("tsStart");
    laProg = stepHeading(tsStart, "laProg", QString());
    laIntro = Label(tsStart, "laIntro",
                    gtx("This wizard helps you to create a new backup task in a few steps: the destination, the "
                        "directories to be backed up, the backup method and, if you like, a time schedule.\n\n"
                        "Choose \"Configure task\" to set up the new task in the task window instead."),
                    16, 48, 568, 120);
    laIntro->setWordWrap(true);
    laIntro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btnWizard = Button(tsStart, "btnWizard", gtx("&Start wizard"), QString(), 16, 190, 200, 32);
    btnWizard->SetDefault(true);
    btnNew = Button(tsStart, "btnNew", gtx("C&onfigure task"), QString(), 16, 232, 200, 32);
    // Leaves the wizard with mrNo. Execute hands that result to the caller, who can tell it from a
    // cancel, and copies no answers.
    btnNew->SetModalResult(mrNo);
    btnCancel1 = Button(tsStart, "btnCancel1", gtx("Cancel"), QString(), 504, kStepButtonsTop, 84, 28);
    btnCancel1->SetCancel(true);
    btnCancel1->SetModalResult(mrCancel);
}

// The two radio buttons share the page as parent, which makes them exclusive. They switch the
// inner stack pcDest between the folder field and the FTP field.
void TWizardDialog::createDestStep()
{
    tsDest = addStep("tsDest");
    stepHeading(tsDest, "laStep2", gtx("Step 1: Where shall the backup be stored?"));
    rbWindows = Radio(tsDest, "rbWindows", gtx("&Local drive or Windows network"), 16, 48, 560);
    rbFtp = Radio(tsDest, "rbFtp", gtx("&FTP server"), 16, 74, 560);
    pcDest = new QStackedWidget(tsDest);
    pcDest->setObjectName(QStringLiteral("pcDest"));
    SetBounds(pcDest, 16, 108, 568, 200);
    tsDir = new QWidget(pcDest);
    tsDir->setObjectName(QStringLiteral("tsDir"));
    pcDest->addWidget(tsDir);
    tsFtp = new QWidget(pcDest);
    tsFtp->setObjectName(QStringLiteral("tsFtp"));
    pcDest->addWidget(tsFtp);
    laDir = Label(tsDir, "laDir",
                  gtx("Destination directory (a new, empty folder on another drive is recommended):"), 0, 0, 568, 36);
    laDir->setWordWrap(true);
    edTargetDir = Edit(tsDir, "edTargetDir", 0, 42, 440);
    btnTargetDir = Button(tsDir, "btnTargetDir", gtx("Selec&t..."), rsSelectDest(), 446, 40, 64);
    btnTargetPh = Button(tsDir, "btnTargetPh", QStringLiteral("%"),
                         gtx("Insert placeholder for date and/or time into name of the destination directory"), 514,
                         40, 26);
    btnVolume = Button(tsDir, "btnVolume", QStringLiteral(":V:"), gtx("Use volume name instead of drive letter"), 542,
                       40, 26);
    laFtp = Label(tsFtp, "laFtp", gtx("The backup is stored on this FTP server:"), 0, 0, 568, 36);
    laFtp->setWordWrap(true);
    edFtp = Edit(tsFtp, "edFtp", 0, 42, 420);
    // The text is only a display of FtpPar, made by GetFtpUrl. Typing here would let the two drift
    // apart, so changes go through the settings dialog.
    edFtp->setReadOnly(true);
    btnFtpSettings = Button(tsFtp, "btnFtpSettings", gtx("FTP &settings"), QString(), 426, 40, 142);
    stepButtons(tsDest, 2, btnBack2, btnNext2, btnCancel2, gtx("&Next >"));
}

void TWizardDialog::createSourceStep()
{
    tsSource = addStep("tsSource");
    stepHeading(tsSource, "laStep3", gtx("Step 2: Which directories shall be backed up?"));
    lbDirectories = new QListWidget(tsSource);
    lbDirectories->setObjectName(QStringLiteral("lbDirectories"));
    lbDirectories->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetBounds(lbDirectories, 16, 44, 296, 190);
    btFolder = Button(tsSource, "btFolder", gtx("Select and add &another directory"), QString(), 320, 44, 264, 28);
    btProgData = Button(tsSource, "btProgData", gtx("Select and add \"&Program Data\" subdirectory"), QString(), 320,
                        78, 264, 28);
    btRemove = Button(tsSource, "btRemove", gtx("&Remove"), gtx("Remove selected directories from list"), 320, 206,
                      264, 28);
    paFolder = Group(tsSource, "paFolder", gtx("User directories"), 16, 242, 400, 128);
    // The position in this list is the index passed to UserFolder. Inserting or moving a caption
    // means changing the cases of defaultUserFolder and the preselection in Execute as well.
    const char *const captions[12] = {"Documents", "Application Data", "Music",     "Pictures", "Videos",   "Desktop",
                                      "Downloads", "Saved Games",      "Favorites", "Contacts", "Links", "Searches"};
    for (int i = 0; i < 12; ++i) {
        // Two columns of six, filled downwards. Box 8 has 8 / 6 = 1 and 8 % 6 = 2, so it sits at x
        // = 10 + 190 = 200 and y = 20 + 34 = 54.
        QCheckBox *c = Check(paFolder, qPrintable(QStringLiteral("cbFolder%1").arg(i)), gtx(captions[i]),
                             10 + (i / 6) * 190, 20 + (i % 6) * 17, 186);
        // The same 17 as the row distance, so neighbouring boxes don't overlap.
        c->setFixedHeight(17);
        FolderBoxes << c;
    }
    btMyFiles = Button(tsSource, "btMyFiles", gtx("Add selected &user directories"), QString(), 420, 250, 172, 44);
    stepButtons(tsSource, 3, btnBack3, btnNext3, btnCancel3, gtx("&Next >"));
}

// Radio buttons exclude each other by parent, which gives four independent choices here: the
// storage kind on the page, layout and compression in their group boxes, and the archive split on
// tsZip. Moving a button to another parent would change its group.
void TWizardDialog::createMethodStep()
{
    tsMethod = addStep("tsMethod");
    stepHeading(tsMethod, "laStep4", gtx("Step 3: How shall the files be stored?"));
    rbSingleFiles = Radio(tsMethod, "rbSingleFiles", gtx("As separate &files"), 16, 44, 270);
    rbZipFiles = Radio(tsMethod, "rbZipFiles", gtx("Into &zip archive(s)"), 300, 44, 284);
    pcMethod = new QStackedWidget(tsMethod);
    pcMethod->setObjectName(QStringLiteral("pcMethod"));
    SetBounds(pcMethod, 16, 72, 568, 220);
    tsFiles = new QWidget(pcMethod);
    tsFiles->setObjectName(QStringLiteral("tsFiles"));
    pcMethod->addWidget(tsFiles);
    tsZip = new QWidget(pcMethod);
    tsZip->setObjectName(QStringLiteral("tsZip"));
    pcMethod->addWidget(tsZip);
    gbLayout = Group(tsFiles, "gbLayout", gtx("Directory structure"), 0, 0, 296, 140);
    rbDrives = Radio(gbLayout, "rbDrives", gtx("Separate &directories for drives"), 10, 24, 280);
    rbOrigin = Radio(gbLayout, "rbOrigin", gtx("Full &original directory structure"), 10, 52, 280);
    rbRoot = Radio(gbLayout, "rbRoot", gtx("Separated by &root directory"), 10, 80, 280);
    rbOneDir = Radio(gbLayout, "rbOneDir", gtx("One director&y without full path"), 10, 108, 280);
    SetHint(rbDrives, gtx("recommended"));
    gbProcess = Group(tsFiles, "gbProcess", gtx("File processing"), 304, 0, 264, 140);
    rbNoCompress = Radio(gbProcess, "rbNoCompress", gtx("Copy &without compression"), 10, 24, 248);
    rbZipCompress = Radio(gbProcess, "rbZipCompress", gtx("Compress as zi&p"), 10, 52, 248);
    rbGzCompress = Radio(gbProcess, "rbGzCompress", gtx("Compress as &gz"), 10, 80, 248);
    rbZip = Radio(tsZip, "rbZip", gtx("All files into &one zip archive"), 0, 4, 400);
    rbZipRoot = Radio(tsZip, "rbZipRoot", gtx("Separated by roo&t directory"), 0, 30, 400);
    rbZipDir = Radio(tsZip, "rbZipDir", gtx("Separated by drive and &subdirectory"), 0, 56, 400);
    rbZipOrg = Radio(tsZip, "rbZipOrg", gtx("Separated by subdire&ctory"), 0, 82, 400);
    laZipName = Label(tsZip, "laZipName", gtx("N&ame of zip archive:"), 0, 116, 400);
    edZipName = Edit(tsZip, "edZipName", 0, 138, 400);
    laZipName->setBuddy(edZipName);
    btnZipPh = Button(tsZip, "btnZipPh", QStringLiteral("%"), gtx("Insert placeholder for date and/or time"), 404, 136, 26);
    // This box and the next stand outside pcMethod, so they stay visible and count for both
    // storage kinds.
    cbVerify = Check(tsMethod, "cbVerify", gtx("&Verify files after backup"), 16, 300, 400);
    cbEncrypt = Check(tsMethod, "cbEncrypt", gtx("&Encrypt files"), 16, 326, 400);
    stepButtons(tsMethod, 4, btnBack4, btnNext4, btnCancel4, gtx("&Next >"));
}

void TWizardDialog::createAutoStep()
{
    tsAuto = addStep("tsAuto");
    stepHeading(tsAuto, "laStep5", gtx("Step 4: Shall the backup start automatically?"));
    rbNot = Radio(tsAuto, "rbNot", gtx("N&o"), 16, 44, 560);
    rbSched = Radio(tsAuto, "rbSched", gtx("&Using following time schedule"), 16, 70, 560);
    gbAutoStart = Group(tsAuto, "gbAutoStart", gtx("Automatic start"), 16, 100, 568, 240);
    cbAutoStart = new QComboBox(gbAutoStart);
    cbAutoStart->setObjectName(QStringLiteral("cbAutoStart"));
    // The order must match the values of TAutoStart: the chosen index is cast straight to the enum
    // in connectAutoStep, and Ord turns the enum back into an index in AutoStartClick.
    for (const char *k : {"Never", "Always on logon", "Daily on logon", "Daily at selected time", "Always on logoff",
                          "On first logon", "On first logoff", "By request"})
        cbAutoStart->addItem(QLatin1Char(' ') + gtx(k));
    SetBounds(cbAutoStart, 10, 26, 300, 26);
    laAutoTime = Label(gbAutoStart, "laAutoTime", gtx("Start backup at"), 10, 66, 200);
    dtpAutoTime = new QTimeEdit(gbAutoStart);
    dtpAutoTime->setObjectName(QStringLiteral("dtpAutoTime"));
    dtpAutoTime->setDisplayFormat(QStringLiteral("HH:mm"));
    SetBounds(dtpAutoTime, 220, 62, 90, 26);
    laWeekdays = Label(gbAutoStart, "laWeekdays", gtx("on these days of the week"), 10, 100, 400);
    ccWeekdays = new QWidget(gbAutoStart);
    ccWeekdays->setObjectName(QStringLiteral("ccWeekdays"));
    SetBounds(ccWeekdays, 10, 117, 548, 26);
    // Keeps the row's full position, the y just given to ccWeekdays, because SetAutoMode moves the
    // row up for some modes and has to bring it back.
    WeekdaysPos = 117;
    const char *const days[7] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    const char *const longDays[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // The position of a box is its bit number in Weekdays, so Monday must stay first.
    for (int i = 0; i < 7; ++i) {
        QCheckBox *c = Check(ccWeekdays, qPrintable(QStringLiteral("ccWeekday%1").arg(i)), gtx(days[i]), i * 70, 2, 66);
        SetHint(c, gtx(longDays[i]));
        DayBoxes << c;
    }
    cbRunIfMissed = Check(gbAutoStart, "cbRunIfMissed", gtx("Run on next logon if scheduled start was &missed"), 10,
                          156, 548);
    stepButtons(tsAuto, 5, btnBack5, btnFinish, btnCancel5, gtx("&Done"));
    // stepButtons has just named it btnNext5; the last page's button gets a name of its own.
    btnFinish->setObjectName(QStringLiteral("btnFinish"));
    // The only button that ends the dialog with mrYes. CloseQuery still holds the close back until
    // a file name is chosen.
    btnFinish->SetModalResult(mrYes);
}

// The destination step's controls, and the start step's "Start wizard" that leads to it.
void TWizardDialog::connectDestStep()
{
    connect(btnWizard, &QPushButton::clicked, this, [this] { ShowStep(2); });
    // One connection covers both directions, since toggled also fires when rbFtp takes the check
    // away from rbWindows.
    connect(rbWindows, &QRadioButton::toggled, this, [this](bool) { destKindClick(); });
    // Uses clicked, not toggled, so the setChecked in Execute doesn't open the FTP settings. Only
    // a user who picks FTP while no server is shown is taken there at once.
    connect(rbFtp, &QRadioButton::clicked, this, [this] {
        if (isVisible() && edFtp->text().isEmpty())
            btnFtpSettings->click();
    });
    connect(btnFtpSettings, &QPushButton::clicked, this, [this] {
        // The settings are edited in a copy, so a cancel leaves FtpPar as it was. A cancel also
        // moves the choice back to the local or network destination, even if a server had been set
        // before.
        TFtpParams p = FtpPar;
        if (EditFtp && EditFtp(p)) {
            FtpPar = p;
            edFtp->setText(GetFtpUrl(FtpPar));
        } else
            rbWindows->setChecked(true);
    });
    connect(btnTargetDir, &QPushButton::clicked, this, [this] { SelectTargetDir(); });
    // Both helper buttons need a path to work on. If the field is empty, this reports it, offers
    // the folder picker once and tells whether a path is there afterwards.
    auto needDest = [this] {
        if (!edTargetDir->text().isEmpty())
            return true;
        ErrorDialog(rsNoDest());
        SelectTargetDir();
        return !edTargetDir->text().isEmpty();
    };
    connect(btnTargetPh, &QPushButton::clicked, this, [this, needDest] {
        if (!needDest())
            return;
        const QString ph = ShowPlaceholderDialog(btnTargetPh->mapToGlobal(btnTargetPh->rect().bottomRight()), TPhType::Path);
        if (ph.isEmpty())
            return;
        edTargetDir->insert(ph); // replaces the selection, else at the cursor
        edTargetDir->setFocus();
    });
    connect(btnVolume, &QPushButton::clicked, this, [this, needDest] {
        if (!needDest())
            return;
        // The field changes only if MakeLabelPath succeeds with a text; otherwise the path with
        // its drive letter stays.
        QString label;
        if (MakeLabelPath(edTargetDir->text(), label) && !label.isEmpty())
            edTargetDir->setText(label);
    });
    connect(btnNext2, &QPushButton::clicked, this, [this] { Next2Click(); });
    connect(btnBack2, &QPushButton::clicked, this, [this] { ShowStep(1); });
}

void TWizardDialog::connectSourceStep()
{
    connect(btFolder, &QPushButton::clicked, this, [this] {
        const QString start = GetExistingDir(LastPath, m_program.UserDocsDir);
        const QStringList dirs = PickFolders(rsSelectSource(), start);
        if (dirs.isEmpty())
            return;
        // The next pick starts from here. The "Program Data" button below has its own fixed start
        // folder and leaves LastPath alone.
        LastPath = dirs.first();
        for (const QString &d : dirs)
            AddDirectory(d);
    });
    connect(btProgData, &QPushButton::clicked, this, [this] {
        for (const QString &d : PickFolders(rsSelectSource(), win::knownFolderPath(win::KnownFolder::ProgramData)))
            AddDirectory(d);
    });
    connect(btMyFiles, &QPushButton::clicked, this, [this] { MyFilesClick(); });
    connect(btRemove, &QPushButton::clicked, this, [this] { RemoveClick(); });
    connect(btnNext3, &QPushButton::clicked, this, [this] { Next3Click(); });
    connect(btnBack3, &QPushButton::clicked, this, [this] { ShowStep(2); });
}

void TWizardDialog::connectMethodStep()
{
    // A switch fires toggled twice, once for each button. That does no harm, as methodClick only
    // reads the current state and shows the matching page.
    for (QRadioButton *r : {rbSingleFiles, rbZipFiles})
        connect(r, &QRadioButton::toggled, this, [this](bool) { methodClick(); });
    // setChecked doesn't emit clicked, so code that changes the archive split itself has to call
    // zipModeClick too, as checkMethod does.
    for (QRadioButton *r : {rbZip, rbZipRoot, rbZipDir, rbZipOrg})
        connect(r, &QRadioButton::clicked, this, [this] { zipModeClick(); });
    connect(btnZipPh, &QPushButton::clicked, this, [this] {
        // Asks with TPhType::Time, while the destination folder's button asks with TPhType::Path.
        const QString ph = ShowPlaceholderDialog(btnZipPh->mapToGlobal(btnZipPh->rect().bottomRight()), TPhType::Time);
        if (!ph.isEmpty())
            edZipName->insert(ph);
    });
    connect(btnNext4, &QPushButton::clicked, this, [this] { Next4Click(); });
    connect(btnBack4, &QPushButton::clicked, this, [this] { ShowStep(3); });
}

void TWizardDialog::connectAutoStep()
{
    connect(rbNot, &QRadioButton::clicked, this, [this] { AutoStartClick(); });
    connect(rbSched, &QRadioButton::clicked, this, [this] { AutoStartClick(); });
    // activated fires for a choice by the user only. AutoStartClick therefore calls SetAutoMode
    // itself next to its setCurrentIndex.
    connect(cbAutoStart, &QComboBox::activated, this, [this](int i) { SetAutoMode(TAutoStart(i)); });
    connect(btnBack5, &QPushButton::clicked, this, [this] { ShowStep(4); });
}

// The pickers and questions of the program; tests replace them.
void TWizardDialog::installProgramPickers()
{
    PickFolder = [](const QString &title, const QString &start) {
        QString dir;
        return SelectDirectory(title, false, false, start, dir) ? dir : QString();
    };
    // Goes through PickFolder, so replacing that one picker also changes this one. A cancelled
    // pick gives an empty list and not a list with one empty path.
    PickFolders = [this](const QString &title, const QString &start) {
        const QString d = PickFolder(title, start);
        return d.isEmpty() ? QStringList() : QStringList{d};
    };
    PickSaveName = [this](const QString &title, const QString &folder) {
        return AskFileName(this, true, title, folder,
                           BackupTasksFilter(),
                           QStringLiteral("buj"));
    };
    // The leading :: names the global function. The answer goes into the copy that the button
    // handler passes in.
    EditFtp = [this](TFtpParams &p) { return ::EditFtpSettings(m_program, this, p, true, 0); };
    AskPassword = [this](QByteArray &pwd) {
        return ShowNewPwdDialogAnsi(gtx("File encryption"), pwd, true, true, m_program.Settings.OtherSettings.MinPwdLength);
    };
    // Gives the number of a free schedule. Without a link to the main window the result is -1,
    // which AutoStartClick treats like a full schedule list.
    FreeAutoTask = [] {
        const TMainWindowLinks &links = MainWindowLinks();
        return links.FreeAutoTask ? links.FreeAutoTask() : -1;
    };
    UserFolder = [](int index) { return defaultUserFolder(index); };
}

// The screen position of the widget's lower left corner, where the messages about the method step
// appear.
QPoint TWizardDialog::below(QWidget *w) const { return w->mapToGlobal(QPoint(0, w->height())); }

void TWizardDialog::ShowStep(int Step)
{
    QWidget *pages[] = {tsStart, tsDest, tsSource, tsMethod, tsAuto};
    // Steps count from 1 to 5, and a number outside is pulled to the nearest end, so the array is
    // never read out of bounds.
    QWidget *page = pages[qBound(1, Step, 5) - 1];
    pcSteps->setCurrentWidget(page);
    // The keyboard goes on in the step shown, on its first control: never on a button of the
    // hidden step, nor on the "< Back" or "Cancel" that the focus of a hidden button passes to.
    // Enter on a focused button presses it, so Enter must go on to the step's default button.
    if (Step == 2 && !rbFtp->isChecked()) {
        // Goes straight to the path field and not to the first control, which would be a radio
        // button.
        edTargetDir->setFocus(Qt::TabFocusReason);
    } else {
        // The passed-over buttons belong to steps 2 to 5. The start page needs none, because
        // btnWizard comes before its "Cancel".
        const QList<QWidget *> passOver = {btnBack2, btnBack3, btnBack4, btnBack5,
                                           btnCancel2, btnCancel3, btnCancel4, btnCancel5};
        QWidget *first = nullptr;
        // Follows the tab order from the page and stops on leaving it or coming round to it.
        // isVisibleTo asks whether a control would show once the page does, so this also works
        // before the dialog is on screen and skips controls on the hidden page of an inner stack.
        for (QWidget *w = page->nextInFocusChain(); w != page && page->isAncestorOf(w); w = w->nextInFocusChain())
            if (w->isVisibleTo(page) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !passOver.contains(w)) {
                first = w;
                break;
            }
        if (first)
            first->setFocus(Qt::TabFocusReason);
    }
    // An empty destination opens the folder picker at once, both on the way forward and when
    // coming back. The isVisible test keeps it closed while the dialog isn't on screen.
    if (Step == 2 && !rbFtp->isChecked() && edTargetDir->text().isEmpty() && isVisible())
        SelectTargetDir();
}

// Returns the modal result. Unless that is mrYes, the task is left as it was, except that
// NewTaskName is cleared.
int TWizardDialog::Execute(TBackupTask &Task)
{
    laProg->setText(ProgramVersionText(3));
    ShowStep(1);
    pcDest->setCurrentWidget(tsDir);
    edFtp->clear();
    lbDirectories->clear();
    // Ticks the first five boxes, Documents to Videos; the rest start unticked.
    for (int i = 0; i < FolderBoxes.size(); ++i)
        FolderBoxes[i]->setChecked(i < 5);
    rbSingleFiles->setChecked(true);
    // Called directly because toggled stays silent if the button was already checked.
    methodClick();
    rbDrives->setChecked(true);
    // 0 selects plain copies and 2 selects gz; every other value selects zip.
    const int comp = m_program.Settings.CopySettings.CompMode;
    (comp == 0 ? rbNoCompress : comp == 2 ? rbGzCompress : rbZipCompress)->setChecked(true);
    rbZip->setChecked(true);
    edZipName->clear();
    rbNot->setChecked(true);
    // Must come before the time and weekday presets below: it runs SetAutoMode, which leaves only
    // Monday ticked for TAutoStart::None.
    AutoStartClick();
    dtpAutoTime->setTime(toTime(minuteOfNow()));
    for (QCheckBox *c : DayBoxes)
        c->setChecked(true);
    edTargetDir->setText(Task.TargetDir);
    // The dialog works on its own copy of the FTP settings, with the directory preset to "Backup".
    // The task gets it back only if FTP is the final choice.
    FtpPar = Task.FtpSettings;
    FtpPar.Directory = QStringLiteral("Backup");
    edFtp->setText(GetFtpUrl(FtpPar));
    (Task.FtpTarget ? rbFtp : rbWindows)->setChecked(true);
    destKindClick();
    Task.NewTaskName.clear();
    LastPath.clear();
    Pwd.clear();
    FName.clear();

    m_executing = true;
    // mrYes passes through CloseQuery first, so FName holds a file name when the code below copies
    // it.
    const int result = ShowModal();
    m_executing = false;
    if (result != mrYes)
        return result;
    Task.NewTaskName = FName;
    Task.TargetDir = edTargetDir->text();
    Task.FtpTarget = rbFtp->isChecked();
    if (Task.FtpTarget)
        Task.FtpSettings = FtpPar;
    Task.DirList = WizardDirListText(Directories());
    // Starts from an empty set, so options the task had before don't survive the wizard.
    Task.Options = TBackupOptions();
    // The compression buttons belong to separate files. They keep their check while zip archives
    // are chosen, so without this test a leftover choice would end up in the options.
    if (rbSingleFiles->isChecked()) {
        if (rbZipCompress->isChecked())
            Task.Options.include(TBackupOption::ZipCompress);
        else if (rbGzCompress->isChecked())
            Task.Options.include(TBackupOption::GzipCompress);
    }
    if (cbVerify->isChecked())
        Task.Options.include(TBackupOption::Verify);
    if (cbEncrypt->isChecked())
        Task.Options.include(TBackupOption::Encrypt);
    Task.TargetMode = TargetMode();
    Task.EncPwd = Pwd;
    // Separate files need no archive name. With rbZipRoot the field holds only the display text
    // from zipModeClick, which must not be stored as a name.
    Task.ZipName = rbSingleFiles->isChecked() || rbZipRoot->isChecked() ? QString() : edZipName->text();
    // -1 if no schedule was chosen, else the number from FreeAutoTask.
    Task.AutoNr = AtNr;
    Task.AutoMode = FAutoMode;
    const QTime t = dtpAutoTime->time();
    Task.AutoTime = (t.hour() * 60 + t.minute()) / 1440.0;
    Task.AutoDays = Weekdays();
    Task.Resume = cbRunIfMissed->isChecked();
    return result;
}

void TWizardDialog::destKindClick()
{
    const bool ftp = rbFtp->isChecked();
    pcDest->setCurrentWidget(ftp ? tsFtp : tsDir);
    laDir->setVisible(!ftp);
    laFtp->setVisible(ftp);
}

// Returns false and leaves the field alone if the user cancels the picker.
bool TWizardDialog::SelectTargetDir()
{
    QString path = PathBeforePlaceholder(edTargetDir->text());
    QString start, labelDrive, label;
    // A leading colon marks a path by volume name. The picker needs a real drive, so the label is
    // looked up first; if that fails, start stays empty and the picker opens without a start
    // folder.
    if (path.startsWith(QLatin1Char(':'))) {
        QString p = path;
        if (FindVolumeByLabel(p, label, true) == vlFound) {
            labelDrive = ExtractFileDrive(p);
            start = GetExistingDir(p, QString());
        }
    } else
        start = GetExistingDir(path, QString());
    QString dir = PickFolder(rsSelectDest(), start);
    if (dir.isEmpty())
        return false;
    // Restores the volume form if the user stayed on the same drive. With label Data on E:, the
    // pick E:\Backup becomes Data:\Backup and then :Data:\Backup. A pick on another drive keeps
    // its letter.
    if (!labelDrive.isEmpty() && ExtractFileDrive(dir).compare(labelDrive, Qt::CaseInsensitive) == 0)
        dir = QLatin1Char(':') + QString(dir).replace(labelDrive, label + QLatin1Char(':'), Qt::CaseInsensitive);
    edTargetDir->setText(WizardPickedTargetDir(dir));
    return true;
}

void TWizardDialog::Next2Click()
{
    const bool ftp = rbFtp->isChecked();
    const QString dest = ftp ? edFtp->text() : edTargetDir->text();
    if (dest.isEmpty()) {
        ErrorDialog(rsNoDest());
        return;
    }
    // A root destination isn't refused, only confirmed. For FTP the directory in FtpPar is passed
    // along, since the displayed text is a URL.
    if (WizardDestIsRoot(dest, ftp, FtpPar.Directory) && !ConfirmDialog(rsRootDest()))
        return;
    ShowStep(3);
}

// A folder that is already listed is ignored silently. The comparison ignores case, as Windows
// paths do, so C:\Data and c:\data count as one; apart from case the texts must be equal.
void TWizardDialog::AddDirectory(const QString &Dir)
{
    for (int i = 0; i < lbDirectories->count(); ++i)
        if (lbDirectories->item(i)->text().compare(Dir, Qt::CaseInsensitive) == 0)
            return;
    lbDirectories->addItem(Dir);
    // The tooltip shows the whole path when the list is too narrow for it.
    lbDirectories->item(lbDirectories->count() - 1)->setToolTip(Dir);
}

QStringList TWizardDialog::Directories() const
{
    QStringList dirs;
    for (int i = 0; i < lbDirectories->count(); ++i)
        dirs << lbDirectories->item(i)->text();
    return dirs;
}

// Goes on after a missing folder, so the others that are ticked still get added. Repeated clicks
// add nothing twice, thanks to AddDirectory.
void TWizardDialog::MyFilesClick()
{
    for (int i = 0; i < FolderBoxes.size(); ++i) {
        if (!FolderBoxes[i]->isChecked())
            continue;
        const QString dir = UserFolder(i);
        if (dir.isEmpty())
            ErrorDialog(SafeFormat(rsDirNotFoundFor(), plain(FolderBoxes[i])));
        else
            AddDirectory(dir);
    }
}

void TWizardDialog::RemoveClick()
{
    if (lbDirectories->selectedItems().isEmpty() || !ConfirmDialog(gtx("Remove selected directories from list?")))
        return;
    // Runs from the end because taking a row out moves the later ones up, and a forward loop would
    // skip the row after each removal. takeItem hands over ownership, hence the delete.
    for (int i = lbDirectories->count() - 1; i >= 0; --i)
        if (lbDirectories->item(i)->isSelected())
            delete lbDirectories->takeItem(i);
}

void TWizardDialog::Next3Click()
{
    const QStringList dirs = Directories();
    if (dirs.isEmpty()) {
        ErrorDialog(rsNoSource());
        return;
    }
    // Only a local or network destination can overlap a source folder. One overlapping folder is
    // enough to stay on this step.
    if (!rbFtp->isChecked())
        for (const QString &d : dirs)
            if (WizardSourceOverlapsDest(edTargetDir->text(), d)) {
                ErrorDialog(rsOverlap());
                return;
            }
    ShowStep(4);
}

void TWizardDialog::methodClick()
{
    pcMethod->setCurrentWidget(rbZipFiles->isChecked() ? tsZip : tsFiles);
}

// With one archive per root directory the name isn't the user's to choose, so the field is locked
// and shows a fixed text. That text starts with <, which a Windows file name can't contain, so the
// same character tells it apart from a typed name when the mode changes back.
void TWizardDialog::zipModeClick()
{
    const bool root = rbZipRoot->isChecked();
    edZipName->setEnabled(!root);
    btnZipPh->setEnabled(!root);
    if (root)
        edZipName->setText(gtx("<root directory>"));
    else if (edZipName->text().startsWith(QLatin1Char('<')))
        edZipName->clear();
}

// 0 to 3 stand for separate files and 4 to 7 for zip archives. Only the group of the chosen
// storage kind is read, whatever is still checked on the hidden page. The last value of each line,
// 0 or 4, covers rbDrives and rbZip.
int TWizardDialog::TargetMode() const
{
    if (rbSingleFiles->isChecked())
        return rbOneDir->isChecked() ? 2 : rbOrigin->isChecked() ? 1 : rbRoot->isChecked() ? 3 : 0;
    return rbZipDir->isChecked() ? 6 : rbZipRoot->isChecked() ? 5 : rbZipOrg->isChecked() ? 7 : 4;
}

// One bit per day, Monday being bit 0: Monday, Wednesday and Friday give 1 + 4 + 16 = 21, and all
// seven days give 127.
quint32 TWizardDialog::Weekdays() const
{
    quint32 m = 0;
    for (int i = 0; i < DayBoxes.size(); ++i)
        if (DayBoxes[i]->isChecked())
            m |= 1u << i;
    return m;
}

// Checks whether the chosen method suits the source folders. On a conflict it reports the reason,
// selects another method and returns false, so the user sees the change and has to press "Next"
// again.
bool TWizardDialog::checkMethod()
{
    const TWizardMethodCheck c = CheckWizardMethod(Directories(), TargetMode());
    if (c == TWizardMethodCheck::Ok)
        return true;
    const QString text = c == TWizardMethodCheck::NamesNotUnique
        ? SafeFormat(rsUniqueNames(), plain(rbRoot))
        : SafeFormat(rsSourceDrives(), plain(rbSingleFiles), plain(rbDrives), plain(rbZipFiles), plain(rbZipDir));
    ErrorDialogAt(below(btnNext4), text);
    // Stays with the chosen storage kind and switches only the layout within it.
    if (rbSingleFiles->isChecked())
        rbDrives->setChecked(true);
    else {
        rbZipDir->setChecked(true);
        // setChecked doesn't trigger the clicked handler. Without this call the name field would
        // stay locked with its fixed text after a switch away from rbZipRoot.
        zipModeClick();
    }
    return false;
}

// The method is checked first, because the later checks depend on TargetMode, which checkMethod
// may change.
void TWizardDialog::Next4Click()
{
    if (!checkMethod())
        return;
    if (!rbFtp->isChecked() && WizardDestOnSourceDriveRoot(edTargetDir->text(), Directories(), TargetMode())) {
        ErrorDialogAt(below(btnNext4), SafeFormat(rsDestOnSourceRoot(), plain(rbDrives)));
        return;
    }
    // A name of blanks only counts as missing.
    if (WizardNeedsZipName(TargetMode()) && edZipName->text().trimmed().isEmpty()) {
        ErrorDialog(rsNoZipName());
        return;
    }
    cbAutoStart->setEnabled(false);
    ShowStep(5);
    if (cbEncrypt->isChecked()) {
        // The prompt gets a copy, so declining it keeps the password entered earlier. It comes up
        // after step 5 is shown, so declining doesn't hold the user on the method step.
        QByteArray pwd = Pwd;
        if (AskPassword(pwd))
            Pwd = pwd;
    }
}

// Brings the schedule controls, FAutoMode and AtNr in line with the two radio buttons. Turning the
// schedule on reserves a number and starts with TAutoStart::DailyAt; turning it off sets the
// number to -1.
void TWizardDialog::AutoStartClick()
{
    const bool on = !rbNot->isChecked();
    gbAutoStart->setEnabled(on);
    // Enabling the group box alone isn't enough: Qt keeps a child disabled that was disabled by
    // itself, as Next4Click does with cbAutoStart.
    for (QWidget *w : gbAutoStart->findChildren<QWidget *>())
        w->setEnabled(on);
    SetAutoMode(TAutoStart::None);
    if (!on) {
        cbAutoStart->setCurrentIndex(Ord(TAutoStart::None));
        AtNr = -1;
        return;
    }
    AtNr = FreeAutoTask();
    if (AtNr < 0) {
        ErrorDialog(rsMaxSchedules());
        rbNot->setChecked(true);
        // Runs once more for the "No" just set, since setChecked emits no clicked. The second run
        // takes the branch for off and returns, so the recursion ends there.
        AutoStartClick();
        return;
    }
    cbAutoStart->setCurrentIndex(Ord(TAutoStart::DailyAt));
    SetAutoMode(TAutoStart::DailyAt);
}

// Stores the mode and shows just the controls it needs. It also resets the weekdays and, where a
// time is shown, the time, so choosing a mode again discards earlier changes to them.
void TWizardDialog::SetAutoMode(TAutoStart Mode)
{
    FAutoMode = Mode;
    const bool timeShown = Mode == TAutoStart::DailyAt || Mode == TAutoStart::Logoff;
    if (Mode == TAutoStart::DailyAt) {
        dtpAutoTime->setTime(toTime(minuteOfNow()));
        laAutoTime->setText(gtx("Start backup at"));
    } else if (Mode == TAutoStart::Logoff) {
        dtpAutoTime->setTime(QTime(8, 0));
        laAutoTime->setText(gtx("Start backup not before"));
    }
    dtpAutoTime->setVisible(timeShown);
    laAutoTime->setVisible(timeShown);
    // The isVisible test keeps the focus where it is while Execute is still presetting the dialog.
    if (timeShown && isVisible())
        dtpAutoTime->setFocus();
    // Modes other than these two start with only Monday ticked, including those that hide the day
    // boxes.
    const bool all = Mode == TAutoStart::DailyAt || Mode == TAutoStart::ByRequest;
    for (int i = 0; i < DayBoxes.size(); ++i)
        DayBoxes[i]->setChecked(all || i == 0);
    const bool days = Mode == TAutoStart::DailyAt || Mode == TAutoStart::Weekly || Mode == TAutoStart::WeekDay || Mode == TAutoStart::ByRequest;
    ccWeekdays->setVisible(days);
    laWeekdays->setVisible(days);
    // Without the time row above them, the days move up into its place. TAutoStart::DailyAt puts
    // the row at 117 and its label at 100; the other modes use the y of the time field, laid out
    // at 62, and so 45 for the label.
    ccWeekdays->move(ccWeekdays->x(), Mode == TAutoStart::DailyAt ? WeekdaysPos : dtpAutoTime->y());
    laWeekdays->move(laWeekdays->x(), ccWeekdays->y() - 17);
    // Catching up on a missed start is offered only for modes with weekdays, and not for
    // TAutoStart::ByRequest. The box is ticked whenever it is shown and cleared when hidden, so
    // Execute reads false for the other modes.
    const bool missed = days && Mode != TAutoStart::ByRequest;
    cbRunIfMissed->setVisible(missed);
    cbRunIfMissed->setChecked(missed);
}

// Cancel and "Configure task" close at once. "Done" needs a file name first: cancelling the save
// dialog refuses the close, and the user is back in the wizard with the entries intact.
bool TWizardDialog::CloseQuery()
{
    if (ModalResult() != mrYes)
        return true;
    QString name = PickSaveName(rsSaveCurrentTask(), m_program.TaskFolder);
    if (name.isEmpty())
        return false;
    // Adds the extension only if the name has none: Docs becomes Docs.buj, while Docs.txt stays as
    // typed.
    if (GetExt(name).isEmpty())
        name += QStringLiteral(".buj");
    FName = name;
    return true;
}

// Each call builds a new dialog, so no answers carry over from an earlier run except through the
// task.
int ShowWizardDialog(const TProgramContext &Program, TBackupTask &Task)
{
    TWizardDialog dlg(Program);
    return dlg.Execute(Task);
}

// Hands the wizard on as a function instead of opening it here, so the caller decides what fills
// in the task. The FTP settings passed along are just the initial ones from InitFtpParams.
QString NewTaskWithWizard(const TProgramContext &Program, TTaskWindowSettings *Settings, QWidget *Parent,
                          const std::function<int(TBackupTask &)> &Wizard)
{
    TFtpParams ftp;
    InitFtpParams(ftp);
    return NewBackupTask(Program, Settings, Parent, QString(), false, ftp, true, Wizard);
}

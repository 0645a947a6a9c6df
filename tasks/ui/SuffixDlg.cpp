/*
 * Lets the user choose where security copies go and how they are named, in two modal dialogs, one
 * for backups and one for synchronisation. Both build the same location group, keep dependent
 * controls consistent through signal handlers, and leave the translation between controls and
 * settings to separate rule functions. Execute loads the settings and brings the dependent
 * controls into line itself, because Qt emits no clicked signal for changes made in code, and then
 * runs the form modally. On OK the control values are applied to a copy of the settings, which
 * then replaces the caller's.
 */
#include "SuffixDlg.h"

#include "OptionDlgKit.h"

#include "foundation/GetText.h"
#include "ui/OrvFormUtils.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

using namespace optdlg;

namespace {

// Fills c with the widgets of the location group, whose top edge lies at y. The four radio buttons
// share one parent, so Qt keeps them mutually exclusive, and Location() relies on that. No signals
// are connected here, because each dialog attaches its own LocationClick.
void buildLocation(TForm *form, TSecLocationControls &c, int y)
{
    c.gbLocation = Group(form, "gbLocation", gtx("Location of security copies"), 8, y, 524, 124);
    QWidget *g = c.gbLocation;
    c.rbNone = Radio(g, "rbNone", gtx("&Leave in original directory"), 10, 22, 250);
    c.rbSubDir = Radio(g, "rbSubDir", gtx("Move to s&ubdirectory"), 10, 46, 250);
    c.rbSepDir = Radio(g, "rbSepDir", gtx("Move to se&parate directory"), 10, 70, 250);
    c.rbRootDir = Radio(g, "rbRootDir", gtx("Move to subdirectory in &root"), 10, 94, 250);
    c.cbRootDate = Check(g, "cbRootDate", gtx("Separated by backup &date"), 270, 70, 246);
    c.cbRootDrive = Check(g, "cbRootDrive", gtx("Separated by dri&ve"), 270, 94, 246);
    c.laPrefix = Label(g, "laPrefix", gtx("Directory pre&fix:"), 270, 20, 246);
    c.edPrefix = Edit(g, "edPrefix", 270, 38, 120);
    c.laPrefix->setBuddy(c.edPrefix);
    c.edtDir = Edit(g, "edtDir", 394, 38, 120);
    // Display only: each dialog's Execute fills this field and nothing here reads it back.
    c.edtDir->setReadOnly(true);
}

} // namespace

TSecLocation TSecLocationControls::Location() const
{
    if (rbSubDir->isChecked())
        return TSecLocation::SubDir;
    if (rbSepDir->isChecked())
        return TSecLocation::SepDir;
    if (rbRootDir->isChecked())
        return TSecLocation::RootDir;
    // Reached for rbNone and also when no button is checked, so the caller gets a defined value
    // either way.
    return TSecLocation::Nowhere;
}

// Checks the matching button, with rbNone for any value not named here. setChecked emits no
// clicked signal, so LocationClick does not run and the caller has to update the dependent fields.
void TSecLocationControls::SetLocation(TSecLocation L)
{
    (L == TSecLocation::SubDir ? rbSubDir : L == TSecLocation::SepDir ? rbSepDir : L == TSecLocation::RootDir ? rbRootDir : rbNone)->setChecked(true);
}

// ---- backups -----------------------------------------------------------------------------------

TSuffixDialog::TSuffixDialog(const TOrvSecCopySettings &Names, QWidget *parent) : TForm(parent), m_names(Names)
{
    setObjectName(QStringLiteral("SuffixDialog"));
    setWindowTitle(gtx("Security copies during backups"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(540, 396);
    buildLocation(this, Loc, 6);

    gbFiles = Group(this, "gbFiles", gtx("Rename older file versions"), 8, 136, 524, 96);
    laSuffix = Label(gbFiles, "laSuffix", gtx("&Suffix:"), 10, 25, 70);
    edtSuffix = Edit(gbFiles, "edtSuffix", 84, 22, 160);
    laSuffix->setBuddy(edtSuffix);
    btFDate = Button(gbFiles, "btFDate", gtx("File da&te"), gtx("Insert file date"), 250, 21, 86);
    btBDate = Button(gbFiles, "btBDate", gtx("&Backup date"), gtx("Insert backup date"), 340, 21, 86);
    btBTime = Button(gbFiles, "btBTime", gtx("Backup t&ime"), gtx("Insert backup time"), 430, 21, 86);
    laNote = Label(gbFiles, "laNote", gtx("For automatic history copies no placeholders are allowed, use a fixed suffix."),
                   10, 54, 506, 34);
    laNote->setWordWrap(true);

    gbHist = Group(this, "gbHist", gtx("History copies"), 8, 238, 256, 112);
    laMaxHist = Label(gbHist, "laMaxHist", gtx("Ma&ximum number of copies:"), 10, 25, 170);
    // The limits 1 and 99 recur in the qBound calls of Execute, so both places must change
    // together.
    reMaxHist = Range(gbHist, "reMaxHist", 1, 99, 184, 22, 62);
    laMaxHist->setBuddy(reMaxHist);
    laMinHist = Label(gbHist, "laMinHist", gtx("Mi&nimum number to keep:"), 10, 57, 170);
    reMinHist = Range(gbHist, "reMinHist", 1, 99, 184, 54, 62);
    laMinHist->setBuddy(reMinHist);

    gbAge = Group(this, "gbAge", gtx("Maximum age of older versions"), 272, 238, 260, 112);
    auto *laAge = Label(gbAge, "laAge", gtx("&Weeks:"), 10, 25, 100);
    reAge = Range(gbAge, "reAge", 0, 999, 114, 22, 70);
    laAge->setBuddy(reAge);
    laAgeNote = Label(gbAge, "laAgeNote", gtx("Set to 0 to retain all older versions"), 10, 54, 240, 34);
    laAgeNote->setWordWrap(true);
    OkCancel(this, OKBtn, CancelBtn, 540, 362);

    // Qt also emits clicked for a radio button that is already checked, so clicking the current
    // location again runs LocationClick and resets the two root boxes.
    for (QRadioButton *r : {Loc.rbNone, Loc.rbSubDir, Loc.rbSepDir, Loc.rbRootDir})
        connect(r, &QRadioButton::clicked, this, [this] { LocationClick(); });
    connect(Loc.cbRootDate, &QCheckBox::clicked, this, [this] { RootDateClick(); });
    // A placeholder locks the maximum count. The insert buttons work only at a maximum of 1, so
    // after inserting "%bdate%" the count stays at 1 until the last percent sign is removed from
    // the suffix.
    connect(edtSuffix, &QLineEdit::textChanged, this, [this](const QString &t) {
        const bool ph = t.contains(u'%');
        reMaxHist->setEnabled(!ph);
        laMaxHist->setEnabled(!ph);
    });
    // The minimum's upper limit and the state of the insert buttons depend on these numbers, so
    // they are worked out again on each change of the text, not just when a field is left.
    for (TRangeEdit *e : {reMaxHist, reMinHist, reAge})
        connect(e, &QLineEdit::textChanged, this, [this] { CountsChanged(); });
    connect(btFDate, &QPushButton::clicked, this, [this] { AppendToEdit(edtSuffix, QStringLiteral("%fdate%")); });
    connect(btBDate, &QPushButton::clicked, this, [this] { AppendToEdit(edtSuffix, QStringLiteral("%bdate%")); });
    connect(btBTime, &QPushButton::clicked, this, [this] { AppendToEdit(edtSuffix, QStringLiteral("%btime%")); });
}

// Adapts the form to a newly clicked location. The prefix and directory fields make sense only
// when copies are moved, and the two root boxes only for the root location.
void TSuffixDialog::LocationClick()
{
    const TSecLocation l = Loc.Location();
    const bool move = l != TSecLocation::Nowhere;
    Loc.edPrefix->setVisible(move);
    Loc.edtDir->setVisible(move);
    Loc.laPrefix->setVisible(move);
    Loc.cbRootDate->setVisible(l == TSecLocation::RootDir);
    // Unticking in code emits no clicked signal, so RootDateClick is called by hand. Without it
    // the suffix and history groups would stay hidden after leaving the root location.
    if (Loc.cbRootDate->isChecked()) {
        Loc.cbRootDate->setChecked(false);
        RootDateClick();
    }
    if (edtSuffix->text().isEmpty())
        edtSuffix->setText(m_names.BakSuffix);
    // The drive box needs the root location and a task with drive separation. It starts unticked
    // and enabled after each location change.
    Loc.cbRootDrive->setVisible(l == TSecLocation::RootDir && m_driveSep);
    Loc.cbRootDrive->setEnabled(true);
    Loc.cbRootDrive->setChecked(false);
}

// Switches between dated backup folders and individually renamed files. With the date box ticked,
// the suffix and history groups disappear and the age limit is titled as applying to whole
// backups.
void TSuffixDialog::RootDateClick()
{
    const bool date = Loc.cbRootDate->isChecked();
    gbFiles->setVisible(!date);
    gbHist->setVisible(!date);
    // A folder per date implies a folder per drive: the drive box is ticked and locked with the
    // date box, and unticked and released with it.
    Loc.cbRootDrive->setChecked(date);
    Loc.cbRootDrive->setEnabled(!date);
    if (date) {
        edtSuffix->clear();
        gbAge->setTitle(gtx("Maximum age of backup"));
    } else {
        if (edtSuffix->text().isEmpty())
            edtSuffix->setText(m_names.BakSuffix);
        gbAge->setTitle(gtx("Maximum age of older versions"));
    }
    CountsChanged();
}

// Recomputes which controls are usable from the maximum count, the age and the visibility of the
// suffix group. With maximum 3 and age 4 the insert buttons are off and the minimum is editable;
// with maximum 1 and the suffix group shown it is the other way round.
void TSuffixDialog::CountsChanged()
{
    const qint64 max = reMaxHist->Value();
    // isHidden reports only an explicit hide. isVisible would be false here when Execute calls
    // this before the form is on screen.
    const bool filesOn = !gbFiles->isHidden() && gbFiles->isEnabled();
    const bool single = max == 1 && filesOn;
    btBDate->setEnabled(single);
    btBTime->setEnabled(single);
    // The file date is offered for the default kind of backup only, unlike the two backup stamps.
    btFDate->setEnabled(single && m_options == TBakOptions::Default);
    // The minimum number to keep matters only when an age limit could remove copies, so an age of
    // 0 disables it.
    const bool minOn = (max != 1 || !filesOn) && reAge->Value() > 0;
    reMinHist->setEnabled(minOn);
    laMinHist->setEnabled(minOn);
    // Several copies need a suffix to be told apart from the original. Filling the field fires
    // textChanged, but that handler only switches the maximum field, so there is no recursion.
    if (max > 1 && edtSuffix->text().isEmpty())
        edtSuffix->setText(m_names.BakSuffix);
    // The minimum may not exceed the maximum: a maximum of 5 caps it at 5. A value below 1,
    // possible while the field is being edited, leaves the cap alone.
    if (max >= 1 && reMinHist->MaxValue() != max)
        reMinHist->SetMaxValue(max);
}

// Checks the input only when the form closes with OK, so Cancel works with invalid entries too.
// Returning false refuses the close.
bool TSuffixDialog::CloseQuery()
{
    if (ModalResult() != mrOk)
        return true;
    if (!CheckRanges({reMaxHist, reMinHist, reAge}))
        return false;
    // The check is told whether copies are moved, because the suffix rules depend on the location.
    if (!IsValidBakSuffixText(edtSuffix->text(), Loc.Location() != TSecLocation::Nowhere)) {
        ErrorDialog(gtx("Invalid suffix for backup copies!"));
        edtSuffix->setFocus();
        return false;
    }
    return true;
}

bool TSuffixDialog::Execute(TBakOptions Options, bool DriveSeparation, TSecSettings &Settings)
{
    // Both members must be set before any control changes, since CountsChanged and LocationClick
    // read them.
    m_options = Options;
    m_driveSep = DriveSeparation;
    PlaceForm(this, CenterMainFormPos);
    Loc.edtDir->setText(Settings.DirSuffix);
    gbAge->setVisible(Options != TBakOptions::FTP);
    // The separate and root locations are offered for the default kind only.
    Loc.rbSepDir->setVisible(Options == TBakOptions::Default);
    Loc.rbRootDir->setVisible(Options == TBakOptions::Default);
    for (TButton *b : {btFDate, btBDate, btBTime})
        b->setVisible(Options != TBakOptions::Zip);

    const TSuffixView v = SuffixViewOf(Settings, Options, DriveSeparation);
    Loc.SetLocation(v.Location);
    Loc.cbRootDate->setVisible(v.RootBoxesShown);
    Loc.cbRootDate->setChecked(v.RootDate);
    Loc.cbRootDrive->setVisible(v.RootBoxesShown && DriveSeparation);
    Loc.cbRootDrive->setChecked(v.RootDrive);
    // The same lock as in RootDateClick: a ticked date box keeps the drive box fixed.
    Loc.cbRootDrive->setEnabled(v.RootBoxesShown && !v.RootDate);
    const bool move = v.Location != TSecLocation::Nowhere;
    Loc.edPrefix->setVisible(move);
    Loc.edtDir->setVisible(move);
    Loc.laPrefix->setVisible(move);
    Loc.edPrefix->setText(Settings.DirPrefix);
    gbFiles->setVisible(!v.RootDate);
    gbHist->setVisible(!v.RootDate);
    gbAge->setTitle(v.RootDate ? gtx("Maximum age of backup") : gtx("Maximum age of older versions"));
    // Stored values outside the field's range are pulled in: 0 becomes 1 and 150 becomes 99.
    reMaxHist->SetValue(qBound(1, Settings.MaxHist, 99));
    // Setting the maximum above can run CountsChanged and lower this cap, so it is opened to 99
    // again before the stored minimum goes in. The last CountsChanged call narrows it to the
    // maximum.
    reMinHist->SetMaxValue(99);
    reMinHist->SetValue(qBound(1, Settings.MinHist, 99));
    reAge->SetValue(qBound(0, Settings.AgeInWeeks, 999));
    // Comes after the counts, because their change handler may put the default suffix into a still
    // empty field. The stored text has to win.
    edtSuffix->setText(v.SuffixText);
    // Needed once more, because the suffix handler does not recompute the buttons and the minimum.
    CountsChanged();

    if (ShowModal() != mrOk)
        return false;
    TSecSettings s = Settings;
    ApplySuffixDialog(s, m_names, Loc.Location(), Loc.cbRootDate->isChecked(), Loc.cbRootDrive->isChecked(), edtSuffix->text(),
                      Loc.edPrefix->text(), int(reMaxHist->Value()), int(reMinHist->Value()), int(reAge->Value()));
    Settings = s;
    return true;
}

// ---- synchronisation ---------------------------------------------------------------------------

TSyncSuffixDialog::TSyncSuffixDialog(const TOrvSecCopySettings &Names, QWidget *parent) : TForm(parent), m_names(Names)
{
    setObjectName(QStringLiteral("SyncSuffixDialog"));
    setWindowTitle(gtx("Security copies during synchronization"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(540, 326);
    buildLocation(this, Loc, 6);
    // The shared group brings a date box that this dialog does not offer.
    Loc.cbRootDate->hide();

    gbFiles = Group(this, "gbFiles", gtx("Rename files to be deleted"), 8, 136, 524, 58);
    laSuffix = Label(gbFiles, "laSuffix", gtx("&Suffix:"), 10, 25, 70);
    edtSuffix = Edit(gbFiles, "edtSuffix", 84, 22, 160);
    laSuffix->setBuddy(edtSuffix);
    btFDate = Button(gbFiles, "btFDate", gtx("File da&te"), gtx("Insert file date"), 250, 21, 86);
    btBDate = Button(gbFiles, "btBDate", gtx("&Backup date"), gtx("Insert backup date"), 340, 21, 86);
    btBTime = Button(gbFiles, "btBTime", gtx("Backup t&ime"), gtx("Insert backup time"), 430, 21, 86);

    gbDirs = Group(this, "gbDirs", gtx("Rename directories to be deleted"), 8, 200, 524, 86);
    laPrefix1 = Label(gbDirs, "laPrefix1", gtx("Pr&efix"), 10, 25, 70);
    edPrefix1 = Edit(gbDirs, "edPrefix1", 84, 22, 160);
    laPrefix1->setBuddy(edPrefix1);
    laDirSuffix = Label(gbDirs, "laDirSuffix", gtx("Suffi&x:"), 10, 55, 70);
    edDirSuffix = Edit(gbDirs, "edDirSuffix", 84, 52, 140);
    laDirSuffix->setBuddy(edDirSuffix);
    btDirFDate = Button(gbDirs, "btDirFDate", gtx("Directory date"), gtx("Insert time stamp of the directory"), 230,
                        51, 104);
    btDirBDate = Button(gbDirs, "btDirBDate", gtx("Backup date"), gtx("Insert backup date"), 338, 51, 88);
    btDirBTime = Button(gbDirs, "btDirBTime", gtx("Backup time"), gtx("Insert backup time"), 430, 51, 88);
    OkCancel(this, OKBtn, CancelBtn, 540, 294);

    for (QRadioButton *r : {Loc.rbNone, Loc.rbSubDir, Loc.rbSepDir, Loc.rbRootDir})
        connect(r, &QRadioButton::clicked, this, [this] { LocationClick(true); });
    // the two prefix fields mirror each other
    connect(Loc.edPrefix, &QLineEdit::textEdited, this, [this](const QString &t) { edPrefix1->setText(t); });
    connect(edPrefix1, &QLineEdit::textEdited, this, [this](const QString &t) { Loc.edPrefix->setText(t); });
    // The three arrays run in parallel, so their order must match: index 1 ties "%bdate%" to
    // btBDate and btDirBDate.
    const QString ph[] = {QStringLiteral("%fdate%"), QStringLiteral("%bdate%"), QStringLiteral("%btime%")};
    TButton *fileBtns[] = {btFDate, btBDate, btBTime};
    TButton *dirBtns[] = {btDirFDate, btDirBDate, btDirBTime};
    for (int i = 0; i < 3; ++i) {
        // The handlers outlive this constructor, so each captures its own copy of the placeholder
        // and not a reference to the local array.
        const QString p = ph[i];
        connect(fileBtns[i], &QPushButton::clicked, this, [this, p] { AppendToEdit(edtSuffix, p); });
        connect(dirBtns[i], &QPushButton::clicked, this, [this, p] { AppendToEdit(edDirSuffix, p); });
    }
}

// Shows one of the two prefix fields: the one beside the location when copies are moved, the one
// in the directory group when they stay. UncheckDrive is true for a user's click and false from
// Execute, which has just loaded the drive box.
void TSyncSuffixDialog::LocationClick(bool UncheckDrive)
{
    const TSecLocation l = Loc.Location();
    const bool none = l == TSecLocation::Nowhere;
    Loc.edPrefix->setVisible(!none);
    Loc.edtDir->setVisible(!none);
    Loc.laPrefix->setVisible(!none);
    edPrefix1->setVisible(none);
    laPrefix1->setVisible(none);
    if (none && edtSuffix->text().isEmpty())
        edtSuffix->setText(m_names.SyncSuffix);
    Loc.cbRootDrive->setVisible(l == TSecLocation::RootDir && m_driveSep);
    if (UncheckDrive)
        Loc.cbRootDrive->setChecked(false);
}

bool TSyncSuffixDialog::Execute(bool Ftp, bool DriveSeparation, TSecSettings &Settings)
{
    m_driveSep = DriveSeparation;
    PlaceForm(this, CenterMainFormPos);
    Loc.edtDir->setText(m_names.SyncSuffix);
    Loc.rbSepDir->setVisible(!Ftp);
    Loc.rbRootDir->setVisible(!Ftp);
    btDirFDate->setEnabled(!Ftp);
    btFDate->setEnabled(!Ftp);
    const TSecDirMode mode = SyncModeShown(Settings.DirMode, Ftp, DriveSeparation);
    // RootDate has no control in this dialog, so it is shown as leaving the copies in place.
    Loc.SetLocation(mode == TSecDirMode::RootDate ? TSecLocation::Nowhere : SecLocationOf(mode));
    Loc.cbRootDrive->setChecked(mode == TSecDirMode::RootDrive);
    Loc.edPrefix->setText(Settings.DirPrefix);
    edPrefix1->setText(Settings.DirPrefix);
    edDirSuffix->setText(Settings.DirSuffix);
    edtSuffix->setText(Settings.FileSuffix);
    // Run after the fields are loaded, so that the default suffix is filled in only if the stored
    // one is empty and the copies stay in place.
    LocationClick(false);
    if (ShowModal() != mrOk)
        return false;
    TSecSettings s = Settings;
    // A tick counts only while the box is offered. isHidden still answers correctly after the form
    // has closed, when isVisible would be false for its children.
    ApplySyncSuffixDialog(s, m_names, Loc.Location(), Loc.cbRootDrive->isChecked() && !Loc.cbRootDrive->isHidden(),
                          edtSuffix->text(), Loc.edPrefix->text(), edDirSuffix->text());
    Settings = s;
    return true;
}

bool ShowSuffixDialog(const TOrvSecCopySettings &Names, TBakOptions Options, bool DriveSeparation, TSecSettings &Settings)
{
    // The dialog lives on the stack for the modal call and keeps its own copy of Names.
    TSuffixDialog dlg(Names);
    return dlg.Execute(Options, DriveSeparation, Settings);
}

bool ShowSyncSuffixDialog(const TOrvSecCopySettings &Names, bool Ftp, bool DriveSeparation, TSecSettings &Settings)
{
    TSyncSuffixDialog dlg(Names);
    return dlg.Execute(Ftp, DriveSeparation, Settings);
}

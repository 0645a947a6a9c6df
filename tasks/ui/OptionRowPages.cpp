// The fifteen option pages of "Miscellaneous" on "Other options", one function per page or
// group of related pages; what they show and take over is in OptionRowValues.cpp.
#include "OptionPages.h"
#include "OptionPagesParts.h"

#include "BackupForm.h"

#include "ui/PlaceholderDlg.h"
#include "foundation/ProgramContext.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>

using namespace optionpages;

namespace {

// Child coordinates are fixed and count from this width: on the log file row the name field ends
// at W - 124 = 156, the placeholder button runs from 162 to 196 and the reset button from 200 to
// 280. A change here has to keep such sums free of overlap.
constexpr int W = 280; // the width of a page's controls

} // namespace

// Adds the page and its list entry in one step, so that the row in lbOptions and the index in
// pcOptions stay the same number; ShowOptionsPage sets both from one Row. The page is created
// without a parent because addWidget makes the stack its owner.
QWidget *TOptionPages::newOptionPage(const char *Name, const QString &Row)
{
    auto *p = withName(new QWidget, Name);
    pcOptions->addWidget(p);
    lbOptions->addItem(Row);
    return p;
}

// The order of these calls, and of the newOptionPage calls inside them, fixes the row numbers 0 to
// 14 that the switches in ShowOptionsPage and ApplyClick use: description 0, security 1, log file
// 2, log settings 3, file names 4, junctions 5, copying 6 to 9, switches 10 to 14. Moving or
// inserting a page means renumbering the cases in both.
void TOptionPages::buildOptionRows()
{
    buildDescriptionPages();
    buildLogFilePage();
    buildLogSettingsPage();
    buildFilenamePage();
    buildJunctionPage();
    buildCopyPages();
    buildSwitchPages();
}

// "Task description" and "Task security".
void TOptionPages::buildDescriptionPages()
{
    auto change = [this] { optionsChange(); };
    QWidget *p = newOptionPage("tsDesc", Gs("Task description"));
    meDesc = withName(new QPlainTextEdit(p), "meDesc");
    SetBounds(meDesc, 0, 0, W, 200);
    // textChanged also fires when ShowOptionsPage fills the text by program; the m_loading test in
    // optionsChange keeps that from enabling Apply.
    connect(meDesc, &QPlainTextEdit::textChanged, this, change);

    p = newOptionPage("tsSecurity", Gs("Task security"));
    Label(p, Gs("Password:"), 0, 0, W);
    edTaskPwd = withName(new QLineEdit(p), "edTaskPwd");
    edTaskPwd->setEchoMode(QLineEdit::Password);
    SetBounds(edTaskPwd, 0, 20, W, 24);
    Label(p, Gs("Confirm password:"), 0, 52, W);
    edConfPwd = withName(new QLineEdit(p), "edConfPwd");
    edConfPwd->setEchoMode(QLineEdit::Password);
    SetBounds(edConfPwd, 0, 72, W, 24);
    // textEdited reports typing only, so filling both fields from the task raises no change.
    for (QLineEdit *e : {edTaskPwd, edConfPwd})
        connect(e, &QLineEdit::textEdited, this, change);
}

// "Log file": the default log or one of the task's own, and its folder.
void TOptionPages::buildLogFilePage()
{
    auto change = [this] { optionsChange(); };
    QWidget *p = newOptionPage("tsLogFile", Gs("Log file"));
    rbDefLog = Radio(p, "rbDefLog", Gs("Default log file"), 0, 0, W);
    rbTaskLog = Radio(p, "rbTaskLog", Gs("Log file of this task:"), 0, 24, W);
    edLogname = withName(new QLineEdit(p), "edLogname");
    SetBounds(edLogname, 0, 48, W - 124, 24);
    btLogPh = Btn(p, "btLogPh", QStringLiteral("%"), Gs("Insert placeholder"), W - 118, 47, 34, 26);
    btLogReset = Btn(p, "btLogReset", Gs("Default"), Gs("Reset to default name"), W - 80, 47, 80, 26);
    cbDelLog = Check(p, "cbDelLog", Gs("Delete previous log entries"), 0, 80, W);
    Label(p, Gs("Folder:"), 0, 108, W)->setObjectName(QStringLiteral("laDirLabel"));
    laLogDir = withName(Label(p, QString(), 0, 126, W), "laLogDir");
    // Mirrors what ApplyClick stores for the default log, an empty name and no delete flag. The
    // typed name is lost here, so going back to the task's own log starts from the default name
    // again.
    connect(rbDefLog, &QRadioButton::clicked, this, [this] {
        edLogname->clear();
        edLogname->setEnabled(false);
        btLogPh->setEnabled(false);
        cbDelLog->setEnabled(false);
        cbDelLog->setChecked(false);
        optionsChange();
    });
    connect(rbTaskLog, &QRadioButton::clicked, this, [this] {
        edLogname->setEnabled(true);
        btLogPh->setEnabled(true);
        cbDelLog->setEnabled(true);
        // Only an empty field gets the default name; a name that is already there survives a click
        // on the button.
        if (edLogname->text().isEmpty())
            edLogname->setText(QStringLiteral("%taskname%.log"));
        optionsChange();
    });
    connect(btLogReset, &QPushButton::clicked, this, [this] {
        // The simulated click selects the task's own log and runs the handler above, which enables
        // the field. That has to come first, since a disabled field cannot take the focus. The
        // handler leaves an existing name alone, so the text is set again here.
        rbTaskLog->click();
        edLogname->setText(QStringLiteral("%taskname%.log"));
        edLogname->setFocus();
        optionsChange();
    });
    connect(btLogPh, &QPushButton::clicked, this, [this] {
        // An FTP destination gets a different set of placeholders from the other destinations. An
        // empty result leaves the name untouched; otherwise the placeholder goes in at the cursor
        // and replaces any selected text.
        const QString ph = ShowPlaceholderDialog(at(btLogPh, true, true), settings().BuFtp() ? TPhType::OtherLog : TPhType::BuLog);
        if (!ph.isEmpty()) {
            edLogname->insert(ph);
            optionsChange();
        }
    });
    connect(edLogname, &QLineEdit::textEdited, this, change);
    connect(cbDelLog, &QCheckBox::clicked, this, change);
}

// "Log settings": the log mode and its options.
void TOptionPages::buildLogSettingsPage()
{
    auto change = [this] { optionsChange(); };
    QWidget *p = newOptionPage("tsLog", Gs("Log settings"));
    rgMode = Group(p, "rgMode", Gs("Log mode"), 0, 0, W, 72);
    rbLogOff = Radio(rgMode, "rbLogOff", Gs("Off"), 10, 22, 120);
    rbLogShort = Radio(rgMode, "rbLogShort", Gs("Short"), 140, 22, 130);
    rbLogLong = Radio(rgMode, "rbLogLong", Gs("Long"), 10, 46, 120);
    rbLogVerbose = Radio(rgMode, "rbLogVerbose", Gs("Verbose"), 140, 46, 130);
    // The position in this array is the log mode itself: 0 off, 1 short, 2 long, 3 verbose.
    // showLogOptions indexes its own array in the same order and ApplyClick writes the same
    // numbers, so all three must change together.
    const QRadioButton *modes[] = {rbLogOff, rbLogShort, rbLogLong, rbLogVerbose};
    for (int i = 0; i < 4; ++i)
        connect(modes[i], &QRadioButton::clicked, this, [this, i] { logModeClick(i); });
    // A plain container, so that mode 0 can hide the three boxes in one step. The reset button
    // lies on the page itself and stays within reach when logging is off.
    gbLogOptions = withName(new QWidget(p), "gbLogOptions");
    SetBounds(gbLogOptions, 0, 80, W, 80);
    // Created without a caption because the text depends on the mode; showLogOptions and
    // logModeClick set it.
    cbWarning = Check(gbLogOptions, "cbWarning", QString(), 0, 0, W);
    cbPrint = Check(gbLogOptions, "cbPrint", Gs("Print automatically after backup"), 0, 26, W);
    cbErrSummary = Check(gbLogOptions, "cbErrSummary", Gs("Error summary"), 0, 52, W);
    for (QCheckBox *c : {cbWarning, cbPrint, cbErrSummary})
        connect(c, &QCheckBox::clicked, this, change);
    bbLogReset = Btn(p, "bbLogReset", Gs("Program default"), Gs("Log settings of the program"), 0, 170, 150);
    connect(bbLogReset, &QPushButton::clicked, this, [this] {
        // Only the controls change here; the task keeps its mode until Apply. Setting check marks
        // by program emits no clicked signal, hence the explicit optionsChange.
        showLogOptions(m_form->Program.Settings.LogSettings.LogMode);
        optionsChange();
    });
}

// "Filename processing": the case of names and the characters a destination refuses.
void TOptionPages::buildFilenamePage()
{
    auto change = [this] { optionsChange(); };
    QWidget *p = newOptionPage("tsFilenames", Gs("Filename processing"));
    // The two sets of radio buttons have separate group boxes as parents, because Qt makes radio
    // buttons exclusive among those with the same parent. On one parent, choosing a case would
    // clear the choice about replacing.
    auto *gbCase = Group(p, "gbCase", Gs("Case of filenames"), 0, 0, W, 96);
    rbChgNot = Radio(gbCase, "rbChgNot", Gs("Unchanged"), 10, 22, W - 20);
    rbChgLower = Radio(gbCase, "rbChgLower", Gs("Lower case"), 10, 46, W - 20);
    rbChgUpper = Radio(gbCase, "rbChgUpper", Gs("Upper case"), 10, 70, W - 20);
    gbReplMode = Group(p, "gbReplMode", Gs("Illegal characters in filenames"), 0, 104, W, 76);
    rbNoRepl = Radio(gbReplMode, "rbNoRepl", Gs("Do not replace"), 10, 22, W - 20);
    rbRepl = Radio(gbReplMode, "rbRepl", Gs("Replace by:"), 10, 46, 150);
    edReplChar = withName(new QLineEdit(gbReplMode), "edReplChar");
    // The task holds a single replacement character, and ApplyClick reads just the first one of
    // this field.
    edReplChar->setMaxLength(1);
    SetBounds(edReplChar, 166, 44, 40, 24);
    for (QRadioButton *r : {rbChgNot, rbChgLower, rbChgUpper})
        connect(r, &QRadioButton::clicked, this, change);
    // The character stays in the disabled field, so switching back to replacing finds it again.
    connect(rbNoRepl, &QRadioButton::clicked, this, [this] {
        edReplChar->setEnabled(false);
        optionsChange();
    });
    connect(rbRepl, &QRadioButton::clicked, this, [this] {
        edReplChar->setEnabled(true);
        optionsChange();
    });
    connect(edReplChar, &QLineEdit::textEdited, this, change);
}

// "Junction points".
void TOptionPages::buildJunctionPage()
{
    auto change = [this] { optionsChange(); };
    QWidget *p = newOptionPage("tsJunction", Gs("Junction points"));
    cbIgnoreJunctions = Check(p, "cbIgnoreJunctions", Gs("Ignore junctions and symbolic links"), 0, 0, W);
    cbJunctions = Check(p, "cbJunctions", Gs("Copy junctions as links"), 0, 26, W);
    cbFollowJunction = Check(p, "cbFollowJunction", Gs("Follow junctions"), 0, 52, W);
    connect(cbIgnoreJunctions, &QCheckBox::clicked, this, [this](bool on) {
        // The box is disabled but keeps its tick, which is usable again once "Ignore" is cleared.
        // ApplyClick stores UseJunctions as false for as long as "Ignore" is ticked.
        cbJunctions->setEnabled(!on);
        optionsChange();
    });
    connect(cbJunctions, &QCheckBox::clicked, this, [this](bool on) {
        // Following needs junctions copied as links, a destination mode with drive folders and no
        // FTP destination. ShowOptionsPage tests the same three conditions when it loads the page,
        // so keep both in step. A box that becomes disabled also loses its tick.
        cbFollowJunction->setEnabled(on && settings().DestMode.HasDriveFolders() && !settings().BuFtp());
        if (!cbFollowJunction->isEnabled())
            cbFollowJunction->setChecked(false);
        optionsChange();
    });
    connect(cbFollowJunction, &QCheckBox::clicked, this, change);
}

// "Copy settings", "Copy time out", "Copy priority" and "Transfer speed".
void TOptionPages::buildCopyPages()
{
    auto change = [this] { optionsChange(); };
    QWidget *p = newOptionPage("tsBuffer", Gs("Copy settings"));
    laBuffer = withName(Label(p, QString(), 0, 0, W), "laBuffer");
    // The field counts KiB while the task holds bytes. The upper limit of 524288 KiB is 536870912
    // bytes, which still fits an int when ApplyClick multiplies by 1024. For FTP the limit is
    // lowered to 16384 when the page is loaded.
    reBuffer = Spin(p, "reBuffer", 1, 524288, 64, 0, 20, 120);
    Label(p, QStringLiteral("KiB"), 126, 24, 40);
    btnRestBuf = Btn(p, "btnRestBuf", Gs("Default"), Gs("Buffer size of the program settings"), 170, 19, 100);
    cbUseCache = Check(p, "cbUseCache", Gs("Use write cache"), 0, 56, W);
    cbNoAttributes = Check(p, "cbNoAttributes", Gs("Do not copy file attributes"), 0, 82, W);
    connect(reBuffer, &QSpinBox::valueChanged, this, change);
    connect(cbUseCache, &QCheckBox::clicked, this, change);
    connect(btnRestBuf, &QPushButton::clicked, this, [this] {
        const bool ftp = settings().BuFtp();
        // The limit has to be set before the value, because a spin box cuts a value down to its
        // current maximum. The program settings hold bytes: 1048576 becomes 1024 in the field.
        reBuffer->setMaximum(ftp ? 16384 : 524288);
        reBuffer->setValue((ftp ? m_form->Program.Settings.CopySettings.FTPBufferSize : m_form->Program.Settings.CopySettings.BufferSize) / 1024);
        optionsChange();
    });
    // Neither ShowOptionsPage nor ApplyClick handles this box in its case 6, so it does not take
    // part in the Apply step of the page around it.
    bindCheck(cbNoAttributes, &TTaskSettings::NoAttributes); // stored from the box itself

    p = newOptionPage("tsTimeout", Gs("Copy time out"));
    Label(p, Gs("Time out (s, 0 = off):"), 0, 4, 170);
    reTimeout = Spin(p, "reTimeout", 0, 3600, 10, 176, 0, 100);
    Label(p, Gs("Maximum number:"), 0, 36, 170);
    reTimeoutMax = Spin(p, "reTimeoutMax", 1, 1000, 1, 176, 32, 100);
    // A time-out of 0 means off, and the maximum number then has nothing to limit. ShowOptionsPage
    // sets the enabled state itself as well, since valueChanged stays silent when the loaded value
    // equals the one already shown.
    connect(reTimeout, &QSpinBox::valueChanged, this, [this](int v) {
        reTimeoutMax->setEnabled(v != 0);
        optionsChange();
    });
    connect(reTimeoutMax, &QSpinBox::valueChanged, this, change);

    p = newOptionPage("tsPriority", Gs("Copy priority"));
    auto *rgPriority = Group(p, "rgPriority", Gs("Priority"), 0, 0, W, 140);
    rbPrioNormal = Radio(rgPriority, "rbPrioNormal", Gs("Normal"), 10, 22, W - 20);
    rbPrioVeryLow = Radio(rgPriority, "rbPrioVeryLow", Gs("Very low"), 10, 44, W - 20);
    rbPrioLow = Radio(rgPriority, "rbPrioLow", Gs("Low"), 10, 66, W - 20);
    rbPrioHigh = Radio(rgPriority, "rbPrioHigh", Gs("High"), 10, 88, W - 20);
    rbPrioVeryHigh = Radio(rgPriority, "rbPrioVeryHigh", Gs("Very high"), 10, 110, W - 20);
    cbReduceLoad = Check(p, "cbReduceLoad", Gs("Reduce system load"), 0, 148, W);
    // The list type is spelled out because radio buttons and a check box have different pointer
    // types, from which the compiler cannot deduce a common one.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{rbPrioNormal, rbPrioVeryLow, rbPrioLow, rbPrioHigh,
                                                                       rbPrioVeryHigh, cbReduceLoad})
        connect(b, &QAbstractButton::clicked, this, change);

    p = newOptionPage("tsSpeed", Gs("Transfer speed"));
    Label(p, Gs("Maximum (kByte/s, 0 = unlimited):"), 0, 0, W);
    reSpeed = Spin(p, "reSpeed", 0, 500000, 100, 0, 20, 120);
    connect(reSpeed, &QSpinBox::valueChanged, this, change);
}

// The pages of one or two switches: timestamp file, skipped and scanned directories, status
// display, removable media.
void TOptionPages::buildSwitchPages()
{
    auto change = [this] { optionsChange(); };
    // ptr is the address of the class member that receives the new box. The texts are kept
    // untranslated in the table and pass through gtx when the page is built.
    struct One { const char *page, *row, *box, *caption; QCheckBox **ptr; };
    const One ones[] = {
        {"tsTimestamp", "Timestamp file", "cbTimestamp", "Write timestamp file to destination", &cbTimestamp},
        {"tsSkip", "Skip directories", "cbSkipDir", "Skip unavailable source directories", &cbSkipDir},
        {"tsScanDirs", "Scan directories", "cbScanDirs", "Scan directories before backup", &cbScanDirs},
    };
    // The table order yields rows 10, 11 and 12. The member is filled before the connect, which
    // reads the box back through it.
    for (const One &o : ones) {
        QWidget *p = newOptionPage(o.page, gtx(o.row));
        *o.ptr = Check(p, o.box, gtx(o.caption), 0, 0, W);
        connect(*o.ptr, &QCheckBox::clicked, this, change);
    }
    QWidget *p = newOptionPage("tsDisplay", Gs("Status display"));
    cbNoDisplay = Check(p, "cbNoDisplay", Gs("Allow the display to switch off"), 0, 0, W);
    cbErrorList = Check(p, "cbErrorList", Gs("Show list of errors during backup"), 0, 26, W);
    // p is reused for the next page, so boxes created from here on belong to row 14 and no longer
    // to row 13.
    p = newOptionPage("tsMedia", Gs("Removable media"));
    cbNoVolume = Check(p, "cbNoVolume", Gs("Do not check the volume name"), 0, 0, W);
    for (QCheckBox *c : {cbNoDisplay, cbErrorList, cbNoVolume})
        connect(c, &QCheckBox::clicked, this, change);
}

// Common end of the change handlers on these pages: it enables Apply and stores nothing. m_loading
// is above zero while ShowOptionsPage fills the controls, and changes made before the form is
// visible do not count as edits either.
void TOptionPages::optionsChange()
{
    if (!m_loading && m_form->isVisible())
        btnApply->setEnabled(true);
}

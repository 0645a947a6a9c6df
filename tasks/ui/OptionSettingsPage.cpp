// The controls of the page "Task settings" (destination row, backup method and mode, file
// processing, miscellaneous switches, the task's log mode) and their handlers.
#include "OptionPages.h"
#include "OptionPagesParts.h"

#include "BackupForm.h"

#include "tasks/TaskFileConsts.h"

#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/NumberUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/StringUtils.h"
#include "ui/AccountDlg.h"
#include "ui/ConfirmDeleteDlg.h"
#include "ui/CryptPwdDlg.h"
#include "ui/InputStringDlg.h"
#include "ui/OrvFormUtils.h"
#include "ui/PasswordDlg.h"
#include "ui/PlaceholderDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStackedWidget>

using namespace OptionPagesConsts;
using namespace optionpages;

namespace {

// The first entry of cbZipSize. SetZipSizeText compares the typed text with item 0 of that box, so
// this entry has to stay first in the list. Like the texts below it is a function, so gtx runs at
// each use and not during static initialisation.
QString rsUnlimited() { return gtx("unlimited"); }
QString rsDisableEncryption() { return gtx("Do you really want to disable the encryption?"); }
QString rsUseFixedPwd() { return gtx("Use fixed password"); }
QString rsChangePwd() { return gtx("Do you really want to change the password?"); }
QString rsRemovePwd() { return gtx("Do you really want to remove the password?"); }
QString rsInvalidPwd() { return gtx("The entered password is invalid!"); }
QString rsFileEncryption() { return gtx("File encryption"); }
QString rsDriveIdDesc() { return gtx("Use ? as placeholder for drive letter"); }
QString rsVolumePlaceholder()
{
    return gtx("Placeholder for volume name is only available for source directories on same drive!");
}
QString rsDataBackup() { return gtx("Data backup"); }
QString rsAccountFor() { return gtx("User account for connection to"); }
QString rsSyncOff() { return gtx("Synchronization will be disabled by the program - continue?"); }

} // namespace

// ---- Task settings --------------------------------------------------------------------------

void TOptionPages::buildSettingsPage()
{
    buildDestinationRow();
    buildMethodGroup();
    buildProcessGroup();
    buildMiscGroup();
    buildTaskLogButton();
}

// The destination row: the FTP destination beside the local one, the buttons of the local one.
void TOptionPages::buildDestinationRow()
{
    TBackupForm *f = m_form;
    edtFtp = withName(new QLineEdit(f->gbDest), "edtFtp");
    edtFtp->setReadOnly(true);
    SetBounds(edtFtp, 112, 50, 690, 24);
    SetAnchors(edtFtp, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    btnFTP = Btn(f->gbDest, "btnFTP", QStringLiteral("..."), Gs("FTP settings"), 810, 49, 44, 26);
    SetAnchors(btnFTP, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    // The FTP field and the local DestCombo both start at 112, 50 in the same box. The FTP pair
    // therefore starts hidden; shown together, the two would cover each other.
    edtFtp->hide();
    btnFTP->hide();
    // placeholder, volume label and account beside the local destination
    SetBounds(f->DestCombo, 112, 50, 540, 24);
    const TAnchors rightTop = TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop;
    // The row is laid out by hand: the combo ends at 112 + 540 = 652, the buttons start at 658,
    // 696 and 754, and the last one ends at 806. Widening one of them means moving its neighbours
    // too.
    PhDirBtn = Btn(f->gbDest, "PhDirBtn", QStringLiteral("%"), Gs("Insert placeholder"), 658, 49, 34, 26);
    btnVolume = Btn(f->gbDest, "btnVolume", Gs("Label"), Gs("Replace drive letter by volume name"), 696, 49, 54, 26);
    btnAccount = Btn(f->gbDest, "btnAccount", Gs("User"), Gs("Connect to network resource using different credentials"),
                     754, 49, 52, 26);
    for (TButton *b : {PhDirBtn, btnVolume, btnAccount})
        SetAnchors(b, rightTop);
    // Tab along the row as it reads: the field, its buttons, "..." at the end
    QWidget::setTabOrder(f->DestCombo, PhDirBtn);
    // setTabOrder places its second widget directly after the first, so the pairs have to be
    // linked from front to back. In another order a later call would tear apart a link made
    // before.
    QWidget::setTabOrder(PhDirBtn, btnVolume);
    QWidget::setTabOrder(btnVolume, btnAccount);
    QWidget::setTabOrder(btnAccount, f->btnDir);
    connect(PhDirBtn, &QPushButton::clicked, this, &TOptionPages::PhDirBtnClick);
    connect(btnVolume, &QPushButton::clicked, this, &TOptionPages::VolumeBtnClick);
    connect(btnAccount, &QPushButton::clicked, this, &TOptionPages::AccountBtnClick);
    f->rbFtp->setEnabled(true);
    connect(f->rbWin, &QRadioButton::clicked, this, [this] { SetDestinationPage(false, false); });
    // SetDestinationPage can refuse the switch to FTP, in which case the selection goes back to
    // rbWin. setChecked emits toggled but not clicked, so this reset does not run the rbWin
    // handler as well.
    connect(f->rbFtp, &QRadioButton::clicked, this, [this] {
        if (!SetDestinationPage(true, true))
            m_form->rbWin->setChecked(true);
    });
    connect(btnFTP, &QPushButton::clicked, this, [this] {
        // The dialog edits a copy, so a cancelled dialog leaves the task as it was. Accepting it
        // stores the parameters and also makes FTP the destination kind. Without an assigned
        // FtpDialog the click has no effect.
        TFtpParams p = settings().FtpPar;
        if (FtpDialog && FtpDialog(p)) {
            settings().FtpPar = p;
            settings().DestKind = TDestKind::Ftp;
            changed();
            UpdateSettingsView();
        }
    });
    // editTextChanged also fires when code sets the text, for example from VolumeBtnClick. The two
    // conditions keep the view from being refreshed while controls are being filled or before the
    // form is on screen.
    connect(f->DestCombo, &QComboBox::editTextChanged, this, [this] {
        if (!m_loading && m_form->isVisible())
            UpdateSettingsView();
    });
}

// The backup method and mode.
void TOptionPages::buildMethodGroup()
{
    TBackupForm *f = m_form;
    QGroupBox *g = f->gbDestMode;
    SetBounds(g, 8, 112, 428, 270);
    rbSingle = Radio(g, "rbSingle", Gs("Separate files"), 10, 22, 190);
    rbZip = Radio(g, "rbZip", Gs("Zip archive(s)"), 214, 22, 200);
    pcMethod = withName(new QStackedWidget(g), "pcMethod");
    SetBounds(pcMethod, 10, 44, 408, 88);
    tsSingle = withName(new QWidget, "tsSingle");
    tsZip = withName(new QWidget, "tsZip");
    pcMethod->addWidget(tsSingle);
    pcMethod->addWidget(tsZip);
    // Radio buttons exclude each other within one parent widget. The four on tsSingle, the four on
    // tsZip and the pair rbSingle/rbZip are thus three independent groups, and each page keeps its
    // own choice while the other is in front. The handlers of rbSingle and rbZip rely on this to
    // find the layout to return to.
    rbDrives = Radio(tsSingle, "rbDrives", Gs("Separate directories for drives"), 10, 0, 390);
    rbOrigin = Radio(tsSingle, "rbOrigin", Gs("Full original directory structure"), 10, 22, 390);
    rbOneDir = Radio(tsSingle, "rbOneDir", Gs("One directory without full path"), 10, 44, 390);
    rbRoot = Radio(tsSingle, "rbRoot", Gs("Separated by root directory"), 10, 66, 390);
    rbOneZip = Radio(tsZip, "rbOneZip", Gs("All files into one zip archive"), 10, 0, 390);
    rbZipRoot = Radio(tsZip, "rbZipRoot", Gs("Separated by root directory"), 10, 22, 390);
    rbZipDir = Radio(tsZip, "rbZipDir", Gs("Separated by drive and subdirectory"), 10, 44, 390);
    rbZipOrg = Radio(tsZip, "rbZipOrg", Gs("Separated by subdirectory"), 10, 66, 390);
    const std::pair<QRadioButton *, TStorageMode> methods[] = {
        {rbDrives, StorageModes::Drives},   {rbOrigin, StorageModes::Origin}, {rbOneDir, StorageModes::OneDir},
        {rbRoot, StorageModes::Root},       {rbOneZip, StorageModes::OneZip}, {rbZipRoot, StorageModes::ZipRoot},
        {rbZipDir, StorageModes::ZipDir},   {rbZipOrg, StorageModes::ZipOrg},
    };
    // Each lambda takes its own copy of the mode, because the table is local and gone by the time
    // a button is clicked.
    for (const auto &[rb, mode] : methods)
        connect(rb, &QRadioButton::clicked, this, [this, m = mode] { MethodClick(m); });
    connect(rbSingle, &QRadioButton::clicked, this, [this] {
        // Going back to separate files restores the layout still marked on that page: 1 for
        // rbOrigin, 2 for rbOneDir, 3 for rbRoot. With none of these marked it is 0, the place of
        // rbDrives. The zip side below counts on from there with 4 to 7.
        const int i = rbOrigin->isChecked() ? 1 : rbOneDir->isChecked() ? 2 : rbRoot->isChecked() ? 3 : 0;
        MethodClick(StorageModeFromNumber(i));
    });
    connect(rbZip, &QRadioButton::clicked, this, [this] {
        // Cleared before MethodClick, so that the view refresh at the end of that method already
        // works with the new value.
        settings().CopySummary = false;
        const int i = rbZipRoot->isChecked() ? 5 : rbZipDir->isChecked() ? 6 : rbZipOrg->isChecked() ? 7 : 4;
        MethodClick(StorageModeFromNumber(i));
    });

    pnZip = withName(new QWidget(g), "pnZip");
    SetBounds(pnZip, 10, 134, 408, 54);
    Label(pnZip, Gs("Zip name:"), 0, 4, 80);
    ZipNameEdit = withName(new QLineEdit(pnZip), "ZipNameEdit");
    SetBounds(ZipNameEdit, 84, 0, 282, 24);
    PhZipBtn = Btn(pnZip, "PhZipBtn", QStringLiteral("%"), Gs("Insert placeholder"), 372, 0, 34, 24);
    Label(pnZip, Gs("Split size:"), 0, 32, 80);
    cbZipSize = withName(new QComboBox(pnZip), "cbZipSize");
    cbZipSize->setEditable(true);
    cbZipSize->addItems({rsUnlimited(), QStringLiteral("10 MiB"), QStringLiteral("100 MiB"), QStringLiteral("250 MiB"),
                         QStringLiteral("650 MiB"), QStringLiteral("2 GiB"), QStringLiteral("4 GiB")});
    SetBounds(cbZipSize, 84, 29, 150, 24);
    // textEdited reports typing, not setText, so filling the field from the settings does not mark
    // the task as changed.
    connect(ZipNameEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
        settings().ZipName = t;
        // A name beginning with "<" goes into ZipName alone and leaves UserZipName untouched:
        // after typing "docs" and then replacing it by "<x", UserZipName is still "docs".
        if (!t.startsWith(QLatin1Char('<')))
            settings().UserZipName = t;
        changed();
    });
    connect(PhZipBtn, &QPushButton::clicked, this, [this] {
        const QString ph = ShowPlaceholderDialog(at(PhZipBtn, true, true), TPhType::Time);
        if (ph.isEmpty())
            return;
        // With one archive for each root directory the placeholder does not go in at the caret:
        // the whole name is replaced by the root directory text, a hyphen and the placeholder. In
        // the other modes what the user has typed is kept around the insertion.
        if (settings().DestMode == StorageModes::ZipRoot)
            ZipNameEdit->setText(rsRootDir() + QLatin1Char('-') + ph);
        else
            ZipNameEdit->insert(ph);
        // setText does not emit textEdited, so the handler above would miss the new name; it is
        // stored here.
        settings().ZipName = ZipNameEdit->text();
        changed();
    });
    connect(cbZipSize, &QComboBox::activated, this, [this] { SetZipSizeText(cbZipSize->currentText()); });
    // editingFinished comes with Enter and with the loss of focus, even if the text is the same as
    // before. That is harmless because SetZipSizeText reports a change just when the size differs
    // from the stored one.
    connect(cbZipSize->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!m_loading)
            SetZipSizeText(cbZipSize->currentText());
    });

    Label(g, Gs("Backup mode:"), 10, 196, 100);
    BuModeCB = withName(new QComboBox(g), "BuModeCB");
    // The order of the entries is part of the logic: BuModeChanged takes the index apart into
    // bits. A new or moved entry would switch the wrong archive settings.
    BuModeCB->addItems({Gs("Update"), Gs("Full (new)"), Gs("Differential"), Gs("Incremental")});
    SetBounds(BuModeCB, 112, 192, 150, 24);
    btnCompare = Btn(g, "btnCompare", Gs("Comparison..."), Gs("Comparison settings"), 270, 191, 148, 26);
    UseArchiveCB = Check(g, "UseArchiveCB", Gs("Use archive bit"), 10, 222, 180);
    ResetArchiveCB = Check(g, "ResetArchiveCB", Gs("Reset archive bit"), 200, 222, 218);
    cbArchFile = Check(g, "cbArchFile", Gs("Only files with archive bit set"), 10, 244, 408);
    connect(BuModeCB, &QComboBox::activated, this, &TOptionPages::BuModeChanged);
    // The two other archive settings depend on this one, so switching it off clears both in the
    // task. Switching it on leaves them as they are. The view is refreshed because the backup mode
    // is expressed through the same fields.
    connect(UseArchiveCB, &QCheckBox::clicked, this, [this](bool on) {
        settings().UseArchive = on;
        if (!on) {
            settings().ResetArchive = false;
            settings().ArchiveOnly = false;
        }
        UpdateSettingsView();
        changed();
    });
    bindCheck(ResetArchiveCB, &TTaskSettings::ResetArchive);
    bindCheck(cbArchFile, &TTaskSettings::ArchiveOnly);
    connect(btnCompare, &QPushButton::clicked, this, [this] {
        // The dialog gets a copy of all settings, and the copy replaces the task's settings as a
        // whole when it is accepted. Cancelling needs no undo.
        TTaskSettings t = settings();
        if (CompareDialog && CompareDialog(t)) {
            settings() = t;
            changed();
        }
    });

}

// File processing: encryption and compression.
void TOptionPages::buildProcessGroup()
{
    TBackupForm *f = m_form;
    QGroupBox *g = f->gbProcess;
    SetBounds(g, 446, 112, 428, 270);
    cbEncrypt = Check(g, "cbEncrypt", Gs("Encrypt files"), 10, 24, 200);
    pnZipEnc = withName(new QWidget(g), "pnZipEnc");
    SetBounds(pnZipEnc, 28, 48, 390, 22);
    rbEncAuto = Radio(pnZipEnc, "rbEncAuto", Gs("Automatic"), 0, 0, 130);
    rbEnc128 = Radio(pnZipEnc, "rbEnc128", Gs("128 bit"), 136, 0, 110);
    rbEnc256 = Radio(pnZipEnc, "rbEnc256", Gs("256 bit"), 252, 0, 110);
    cbFixPwd = Check(g, "cbFixPwd", rsUseFixedPwd(), 10, 76, 220);
    btnCryptPassword = Btn(g, "btnCryptPassword", Gs("Password..."), Gs("Change the fixed password"), 270, 73, 148, 26);
    cbEncNames = Check(g, "cbEncNames", Gs("Encrypt filenames"), 10, 104, 300);
    cbCompress = Check(g, "cbCompress", Gs("Compress files"), 10, 140, 200);
    cbZipCompress = Check(g, "cbZipCompress", Gs("as zip"), 220, 140, 190);
    lbComp = Label(g, Gs("Do not compress:"), 10, 168, 400);
    lbComp->setObjectName(QStringLiteral("lbComp"));
    NoCompList = withName(new QLabel(g), "NoCompList");
    NoCompList->setWordWrap(true);
    NoCompList->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetBounds(NoCompList, 10, 188, 408, 74);
    connect(cbEncrypt, &QCheckBox::clicked, this, &TOptionPages::EncryptClick);
    connect(cbFixPwd, &QCheckBox::clicked, this, &TOptionPages::FixPwdClick);
    connect(btnCryptPassword, &QPushButton::clicked, this, &TOptionPages::CryptPasswordClick);
    const std::pair<QRadioButton *, TEncKeyMode> keys[] = {{rbEncAuto, TEncKeyMode::Auto}, {rbEnc128, TEncKeyMode::Aes128}, {rbEnc256, TEncKeyMode::Aes256}};
    for (const auto &[rb, k] : keys)
        connect(rb, &QRadioButton::clicked, this, [this, key = k] {
            settings().EncKeyMode = key;
            changed();
        });
    // These three boxes set one field each and need no further steps. cbEncrypt and cbFixPwd have
    // handlers of their own, since they ask questions and change several fields.
    bindCheck(cbEncNames, &TTaskSettings::EncNames);
    bindCheck(cbCompress, &TTaskSettings::Compress);
    bindCheck(cbZipCompress, &TTaskSettings::ZipCompress);

}

// The miscellaneous switches, with the drive identifier below the left column.
void TOptionPages::buildMiscGroup()
{
    TBackupForm *f = m_form;
    QGroupBox *g = f->gbOther;
    SetBounds(g, 8, 388, 866, 112);
    cbVerify = Check(g, "cbVerify", Gs("Verify copied files"), 10, 20, 280);
    cbSourceDelete = Check(g, "cbSourceDelete", Gs("Delete source files after backup"), 10, 42, 280);
    cbDelDir = Check(g, "cbDelDir", Gs("Delete empty directories at destination"), 10, 64, 280);
    cbCopySummary = Check(g, "cbCopySummary", Gs("Copy document summary"), 300, 20, 270);
    cbAltStreams = Check(g, "cbAltStreams", Gs("Copy alternate data streams"), 300, 42, 270);
    cbCopyPerms = Check(g, "cbCopyPerms", Gs("Copy permissions"), 300, 64, 270);
    cbCreationTime = Check(g, "cbCreationTime", Gs("Copy creation time"), 300, 86, 270);
    cbUseVss = Check(g, "cbUseVss", Gs("Use volume shadow copy"), 580, 20, 276);
    laVssReason = withName(new QLabel(g), "laVssReason");
    laVssReason->setWordWrap(true);
    laVssReason->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont small = laVssReason->font();
    // pixelSize() returns -1 for a font whose size was set in points; 11 pixels are used then.
    // Otherwise the text becomes one pixel smaller but not below 9: 13 gives 12, and 9 stays 9.
    small.setPixelSize(qMax(9, small.pixelSize() > 0 ? small.pixelSize() - 1 : 11));
    laVssReason->setFont(small);
    SetBounds(laVssReason, 598, 42, 258, 44);
    // The label belongs to the form and is moved into this group, so the bounds in the next line
    // count from the group's corner. At y = 86 it follows cbDelDir, which stands at 64.
    f->paDriveId->setParent(g);
    SetBounds(f->paDriveId, 10, 86, 280, 20);
    // A QLabel takes no focus by default and has no clicked signal. The focus policy makes it
    // reachable with Tab and mouse, and the event filter turns a mouse release into a call of
    // DriveIdClick.
    f->paDriveId->setFocusPolicy(Qt::StrongFocus);
    f->paDriveId->setCursor(Qt::PointingHandCursor);
    f->paDriveId->installEventFilter(this);
    // its place in the Tab order is its place in the group: below the left column
    QWidget::setTabOrder(cbDelDir, f->paDriveId);
    QWidget::setTabOrder(f->paDriveId, cbCopySummary);
    bindCheck(cbVerify, &TTaskSettings::Verify);
    bindCheck(cbDelDir, &TTaskSettings::DelEmptyDirs);
    bindCheck(cbCopySummary, &TTaskSettings::CopySummary);
    bindCheck(cbAltStreams, &TTaskSettings::AltStreams);
    bindCheck(cbCopyPerms, &TTaskSettings::CopyPerms);
    bindCheck(cbCreationTime, &TTaskSettings::CreationTime);
    bindCheck(cbUseVss, &TTaskSettings::UseVss);
    // Not bound directly to its field like the boxes above: deleting the source has to be
    // confirmed first and then changes the verify and synchronisation settings too.
    connect(cbSourceDelete, &QCheckBox::clicked, this, &TOptionPages::SourceDeleteClick);
}

// The task's log mode, below the destination.
void TOptionPages::buildTaskLogButton()
{
    paTaskLog = Btn(m_form->gbDest, "paTaskLog", QString(), Gs("Log settings of this task"), 10, 0, 300, 20);
    paTaskLog->setFlat(true);
    paTaskLog->setStyleSheet(QStringLiteral("text-align: left; padding-left: 0px;"));
    // The final place, to the right on the upper line of the box; it replaces the bounds passed to
    // Btn above.
    SetBounds(paTaskLog, 430, 20, 424, 22);
    connect(paTaskLog, &QPushButton::clicked, this, [this] {
        TTaskSettings t = settings();
        if (LogDialog && LogDialog(t)) {
            settings() = t;
            changed();
            UpdateSettingsView();
        }
    });
}

// Gives the drive identifier label its click and its focus mark. A return value of true ends the
// handling of an event here; everything else goes on to the base class.
bool TOptionPages::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_form->paDriveId && e->type() == QEvent::MouseButtonRelease) {
        DriveIdClick();
        return true;
    }
    if (o == m_form->paDriveId && e->type() == QEvent::Paint && m_form->paDriveId->hasFocus()) {
        // a text that takes the focus (Enter or Space edits it) shows it with a focus rectangle
        QLabel *l = m_form->paDriveId;
        // The label has to paint itself first, since the rectangle would otherwise be drawn over
        // by its text. Calling event() directly goes past the installed filters, whereas sending
        // the event again would end up here once more. Returning true afterwards prevents a second
        // painting by the label.
        o->event(e);
        QPainter p(l);
        p.setPen(QPen(l->palette().color(QPalette::WindowText), 1, Qt::DotLine));
        // With a pen one pixel wide, drawRect covers one pixel more than the width and height it
        // is given. For a label of 280 x 20 the rectangle is therefore 279 x 19; otherwise its
        // right and bottom edges would fall outside.
        p.drawRect(l->rect().adjusted(0, 0, -1, -1));
        return true;
    }
    return QObject::eventFilter(o, e);
}

void TOptionPages::DriveIdClick()
{
    QString id = settings().DriveId;
    if (!InputStringAt(at(m_form->paDriveId, false, true), rsDriveId(), rsDriveIdDesc(), id))
        return;
    // The identifier needs the drive letter placeholder somewhere, so a missing one is appended:
    // "disk" becomes "disk?", "?_disk" stays, and an empty text becomes "?".
    if (!id.contains(QLatin1Char('?')))
        id += QLatin1Char('?');
    settings().DriveId = id;
    changed();
    UpdateSettingsView();
}

// Returns the volume label shared by all sources, or an empty string if there is no source, a
// label can't be found or two labels differ. PhDirBtnClick uses the empty result to refuse the
// volume placeholder.
QString TOptionPages::SourceVolumeLabel() const
{
    QString label;
    TSourceList &list = m_form->Editor.Sources();
    for (int i = 0; i < list.Count(); ++i) {
        const TExtensionList &e = list[i];
        // A volume name stored with the source takes precedence; the drive is asked just when
        // there is none. A drive part that is not two characters long, as "C:" is, yields no label
        // and ends the search.
        QString v = e.VName;
        if (v.isEmpty()) {
            const QString drive = ExtractFileDrive(e.SPath);
            if (drive.size() != 2)
                return QString();
            v = GetVolumeName(drive + QLatin1Char('\\'));
        }
        // The first source has nothing to be compared with, hence i > 0. Case is ignored: "DATA"
        // and "data" count as the same volume and the later spelling is returned, while "DATA"
        // followed by "WORK" gives an empty result.
        if (v.isEmpty() || (i > 0 && v.compare(label, Qt::CaseInsensitive) != 0))
            return QString();
        label = v;
    }
    return label;
}

void TOptionPages::PhDirBtnClick()
{
    QLineEdit *edit = m_form->DestCombo->lineEdit();
    const QString ph = ShowPlaceholderDialog(at(PhDirBtn, true, true), TPhType::Time);
    if (!ph.isEmpty()) {
        // The volume placeholder stands for one name, so it is accepted just when the sources
        // agree on a label. The test comes before the insertion, which leaves the destination text
        // untouched on refusal.
        if (ph.compare(QLatin1String("%volume%"), Qt::CaseInsensitive) == 0 && SourceVolumeLabel().isEmpty()) {
            ErrorDialogAt(at(PhDirBtn, true, true), rsVolumePlaceholder());
            return;
        }
        edit->insert(ph); // at the caret the field kept when it lost the focus
        changed();
    }
    m_form->DestCombo->setFocus();
}

void TOptionPages::VolumeBtnClick()
{
    QString label;
    // The field keeps its text unless a label path could be made. Setting the text emits
    // editTextChanged, through which the handler from buildDestinationRow refreshes the view.
    if (MakeLabelPath(m_form->DestCombo->currentText(), label) && !label.isEmpty())
        m_form->DestCombo->setEditText(label);
    m_form->Editor.Changed();
}

void TOptionPages::AccountBtnClick()
{
    TTaskSettings &s = settings();
    // User and password are edited in local copies and written back together, so cancelling can't
    // leave a new user with the old password.
    QString user = s.UserAccount, pwd = s.UserPwd;
    if (!ShowAccountDialog(rsDataBackup(), rsAccountFor() + QStringLiteral("\r\n") + m_form->DestCombo->currentText(), user,
                           pwd, false, false, 0))
        return;
    s.UserAccount = user;
    s.UserPwd = pwd;
    m_form->Editor.Changed();
}

// ---- Task settings handlers ----------------------------------------------------------------

void TOptionPages::MethodClick(TStorageMode Mode)
{
    TTaskSettings &s = settings();
    // The new method has to be in the settings before the checks, because MethodAllowsSync and
    // BackupModeOf below judge the task by it.
    s.DestMode = Mode;
    m_form->Editor.Checks.CheckChangedMethod();
    const int sources = m_form->Editor.Sources().Count();
    // A method that can't be synchronised switches synchronisation off without a question, along
    // with the settings that SetSyncMode clears in that case.
    if (!MethodAllowsSync(s.DestMode, sources))
        SetSyncMode(0);
    // For separate files, ClearDest survives unless the backup mode is Update. This line can
    // switch it off but not on; for zip methods it stays as it is.
    if (!s.DestMode.IsZip())
        s.ClearDest = s.ClearDest && BackupModeOf(s, sources) != TBackupMode::Update;
    UpdateSettingsView();
    m_form->Editor.Changed();
}

// Translates the entry of BuModeCB into settings. Bit 2 of the index is UseArchive and bit 1 is
// ResetArchive: Update (0) sets neither, Full (1) resets the archive bit, Differential (2) uses it
// without a reset, and Incremental (3) does both. ClearDest is set for every mode but Update, and
// those modes also end synchronisation.
void TOptionPages::BuModeChanged(int Index)
{
    TTaskSettings &s = settings();
    s.UseArchive = (Index & 2) != 0;
    s.ResetArchive = (Index & 1) != 0;
    s.ClearDest = Index != 0;
    if (Index != 0)
        SetSyncMode(0);
    UpdateSettingsView();
    changed();
}

void TOptionPages::SetZipSizeText(const QString &Text)
{
    TTaskSettings &s = settings();
    // 0 stands for unlimited and is also the result for a rejected entry. Text that can't be
    // parsed, or a size below MinZipPartSize, thus brings a message, and a limit set earlier is
    // replaced by unlimited, in line with what the field then shows.
    qint64 size = 0;
    if (Text.trimmed().compare(cbZipSize->itemText(0), Qt::CaseInsensitive) != 0) {
        quint64 parsed = 0;
        if (TryParseSizeText(Text.trimmed(), parsed) && parsed >= quint64(MinZipPartSize))
            size = qint64(parsed);
        else {
            ErrorDialogAt(at(cbZipSize, true, true), rsInvalidSize());
            // m_loading is a counter and not a flag, so this pair can run inside another loading
            // phase without ending it. While it is above zero, the editingFinished handler ignores
            // the field.
            ++m_loading;
            cbZipSize->setCurrentIndex(0);
            cbZipSize->setEditText(cbZipSize->itemText(0));
            --m_loading;
        }
    }
    if (size != s.MaxZipSize) {
        s.MaxZipSize = size;
        changed();
        UpdateSettingsView();
    }
}

void TOptionPages::EncryptClick()
{
    TTaskSettings &s = settings();
    const bool on = cbEncrypt->isChecked();
    // The box has already changed when clicked arrives. A question is needed just when switching
    // off would discard a stored password; on refusal the tick is put back, which emits no
    // clicked, and the settings have not been touched yet.
    if (!on && !s.CryptPwd.isEmpty()) {
        if (!ConfirmDialogAt(at(btnCryptPassword, true, false), rsDisableEncryption())) {
            cbEncrypt->setChecked(true);
            return;
        }
        s.CryptPwd.clear();
        s.FixPwd = false;
    }
    s.Encrypt = on;
    // For an encrypted and compressed task with FTP destination, compare modes above 1 fall back
    // to 0. Modes 0 and 1 are kept.
    if (on && s.BuFtp() && s.Compress && s.CompareMode > 1)
        s.CompareMode = 0;
    // Notes whether the new state differs from LastCrypt, and just for zip compression. With
    // LastCrypt at 0, ticking the box gives true and unticking it again gives false; with another
    // value it is the other way round.
    s.EncChg = s.ZipCompress ? (on != (s.LastCrypt != 0)) : false;
    UpdateSettingsView();
    changed();
}

// The stored password, not the box, decides the way. If there is one, it must be typed to be
// removed; if there is none and the box is ticked, a new one is asked for; otherwise just the flag
// is cleared. Each failed step sets the box back and leaves before the settings change.
void TOptionPages::FixPwdClick()
{
    TTaskSettings &s = settings();
    const QPoint pos = at(btnCryptPassword, true, false);
    if (!s.CryptPwd.isEmpty()) { // unchecking: the current password confirms it
        QString typed;
        if (!InputPasswordStrAt(pos, rsUseFixedPwd(), rsRemovePwd() + QStringLiteral("\r\n") + rsConfirmChange(), typed)) {
            cbFixPwd->setChecked(true);
            return;
        }
        if (typed != s.CryptPwd) {
            ErrorDialogAt(pos, rsInvalidPwd());
            cbFixPwd->setChecked(true);
            return;
        }
        s.CryptPwd.clear();
        s.FixPwd = false;
    } else if (cbFixPwd->isChecked()) {
        QByteArray pwd;
        // An accepted but empty password counts as cancelled, so FixPwd is not set here without a
        // password.
        if (!ShowCryptPwdDialog(rsFileEncryption(), QString(), pwd, m_form->Program.Settings.OtherSettings.MinPwdLength)
            || pwd.isEmpty()) {
            cbFixPwd->setChecked(false);
            return;
        }
        s.SetCryptPwd(QString::fromUtf8(pwd));
        // fromUtf8 has already made its own copy of the text, so the byte buffer can be
        // overwritten before it is released.
        pwd.fill('\0');
        s.FixPwd = true;
    } else
        s.FixPwd = false;
    UpdateSettingsView();
    changed();
}

void TOptionPages::CryptPasswordClick()
{
    TTaskSettings &s = settings();
    const QPoint pos = at(btnCryptPassword, true, false);
    QString typed;
    if (!InputPasswordStrAt(pos, rsUseFixedPwd(), rsChangePwd() + QStringLiteral("\r\n") + rsConfirmChange(), typed))
        return;
    // The current password must be typed before a new one may be set. The dialog then starts from
    // the stored password as UTF-8, and its result replaces that one if it is not empty.
    if (typed != s.CryptPwd) {
        ErrorDialogAt(pos, rsInvalidPwd());
        return;
    }
    QByteArray pwd = s.CryptPwd.toUtf8();
    const bool ok = ShowCryptPwdDialog(rsFileEncryption(), QString(), pwd, m_form->Program.Settings.OtherSettings.MinPwdLength)
                    && !pwd.isEmpty();
    if (ok)
        s.SetCryptPwd(QString::fromUtf8(pwd));
    // Stands before the check of ok, so that the buffer is overwritten after a cancelled dialog
    // too.
    pwd.fill('\0');
    if (!ok)
        return;
    changed();
}

void TOptionPages::SourceDeleteClick()
{
    TTaskSettings &s = settings();
    // Switching off needs no confirmation and keeps DelSourceDelDir, which is the starting value
    // for the dialog next time.
    if (!cbSourceDelete->isChecked()) {
        s.SourceDelete = false;
        changed();
        return;
    }
    int delDirs = s.DelSourceDelDir;
    bool ok = ConfirmDeletion(m_form->windowTitle(), delDirs);
    // Source deletion and synchronisation exclude each other. The second question comes just when
    // synchronisation is on and the first was accepted; SyncComboChanged settles the same conflict
    // from the other side.
    if (ok && s.SyncMode != 0)
        ok = ConfirmDialogAt(at(cbSourceDelete, false, true),
                             rsDeleteAndSync() + QStringLiteral("\r\n") + rsSyncOff());
    if (!ok) {
        cbSourceDelete->setChecked(false);
        s.SourceDelete = false;
        s.DelSourceDelDir = 0;
        return;
    }
    s.DelSourceDelDir = delDirs;
    s.SourceDelete = true;
    // Deleting the sources forces verification on and synchronisation off. The refresh afterwards
    // brings the boxes for these settings into line.
    s.Verify = true;
    SetSyncMode(0);
    UpdateSettingsView();
    changed();
}

#include "OptionPages.h"

#include "BackupForm.h"

#include "tasks/FtpSettings.h"
#include "tasks/TaskFileConsts.h"

#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/LogNames.h"
#include "foundation/NumberUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/DriveUtils.h"
#include "ui/AccountDlg.h"
#include "ui/ConfirmDeleteDlg.h"
#include "ui/InputStringDlg.h"
#include "ui/NamedControls.h"
#include "ui/CryptPwdDlg.h"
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
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>

using namespace OptionPagesConsts;

namespace {

QString Gs(const char *text) { return gtx(text); }

constexpr int kProgOn = 0x2000; // "switched on" flag in the wait value of an external program

template <class T>
T *withName(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

using named::Check;
using named::Group;
using named::Radio;

TButton *Btn(QWidget *p, const char *name, const QString &caption, const QString &hint, int x, int y, int w, int h = 25)
{
    return named::Button(p, name, caption, hint, x, y, w, h);
}

QLabel *Label(QWidget *p, const QString &caption, int x, int y, int w, int h = 18)
{
    auto *l = new QLabel(caption, p);
    SetBounds(l, x, y, w, h);
    return l;
}

QSpinBox *Spin(QWidget *p, const char *name, int lo, int hi, int step, int x, int y, int w)
{
    auto *s = withName(new QSpinBox(p), name);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    SetBounds(s, x, y, w, 24);
    return s;
}

void setState(QWidget *w, const TOptionState &st)
{
    w->setEnabled(st.Enabled);
    w->setVisible(st.Visible);
    if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->isCheckable())
        b->setChecked(st.Checked);
}

// Path relative to Folder when it lies on Folder's drive ("..\" steps for places outside it);
// other paths as they are.
QString relativeToFolder(const QString &Folder, const QString &Path)
{
    const QString drive = ExtractFileDrive(Path);
    if (drive.isEmpty() || drive.compare(ExtractFileDrive(Folder), Qt::CaseInsensitive) != 0)
        return Path;
    const QStringList base = Folder.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    const QStringList target = Path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    int common = 0;
    while (common < base.size() && common < target.size() - 1
           && base[common].compare(target[common], Qt::CaseInsensitive) == 0)
        ++common;
    QStringList out;
    for (int i = common; i < base.size(); ++i)
        out << QStringLiteral("..");
    out << target.mid(common);
    return out.join(QLatin1Char('\\'));
}

// A part size as the size combo shows it ("10 MiB"; bytes when it is no whole unit).
QString zipSizeText(qint64 Size)
{
    static const char *const units[] = {"GiB", "MiB", "KiB"};
    for (int i = 0; i < 3; ++i) {
        const qint64 unit = qint64(1) << (10 * (3 - i));
        if (Size % unit == 0)
            return QStringLiteral("%1 %2").arg(Size / unit).arg(QLatin1String(units[i]));
    }
    return QString::number(Size);
}

QString rsLogLabel() { return gtx("Log: "); }
QString rsRootDir() { return gtx("<root directory>"); }
QString rsUnlimited() { return gtx("unlimited"); }
QString rsDisableEncryption() { return gtx("Do you really want to disable the encryption?"); }
QString rsUseFixedPwd() { return gtx("Use fixed password"); }
QString rsChangePwd() { return gtx("Do you really want to change the password?"); }
QString rsRemovePwd() { return gtx("Do you really want to remove the password?"); }
QString rsConfirmChange() { return gtx("Type the current password to confirm the change!"); }
QString rsInvalidPwd() { return gtx("The entered password is invalid!"); }
QString rsFileEncryption() { return gtx("File encryption"); }
QString rsTaskPwdTitle() { return gtx("Password protection of task file"); }
QString rsDriveId() { return gtx("Drive identifier"); }
QString rsDriveIdDesc() { return gtx("Use ? as placeholder for drive letter"); }
QString rsDriveIdHint() { return gtx("Drive identifier = %s"); }
QString rsSyncWarning()
{
    return gtx("Enabling synchronization will delete files at your backup directory.\r\nTo retain a copy of these "
               "files you can check either the option\r\n\"Security backup on synchronization\" to rename these "
               "files\r\nto \"<name>.sync.<ext>\" instead of deleting them or,\r\nif the destination is on a local "
               "drive, the option \"Use Recycle Bin\".\r\n=> Enable synchronization?");
}
QString rsDeleteAndSync() { return gtx("Deleting of files at source and synchronization are incompatible!"); }
QString rsDeleteOff() { return gtx("Deleting of files at source will be disabled by the program - continue?"); }
QString rsVolumePlaceholder()
{
    return gtx("Placeholder for volume name is only available for source directories on same drive!");
}
QString rsDataBackup() { return gtx("Data backup"); }
QString rsAccountFor() { return gtx("User account for connection to"); }
QString rsSyncOff() { return gtx("Synchronization will be disabled by the program - continue?"); }

} // namespace

namespace OptionPagesConsts {
QString rsPwdMismatch() { return gtx("Passwords do not match!"); }
QString rsPwdUnauthorized() { return gtx("Unauthorized attempt to change the password!"); }
QString rsInvalidSize() { return TaskFileConsts::rsInvalidSize(); }
} // namespace OptionPagesConsts

TOptionPages::TOptionPages(TBackupForm *Form) : QObject(Form), m_form(Form)
{
    setObjectName(QStringLiteral("OptionPages"));
    if (TaskDialogAvailable(TTaskDialog::ExternalPrograms))
        ExternalProgramsDialog = [this](TTaskSettings &s) { return EditExternalPrograms(m_form->Program, ExtBtn, s); };
    if (TaskDialogAvailable(TTaskDialog::LogSettings))
        LogDialog = [this](TTaskSettings &s) { return EditLogSettings(m_form->Program, paTaskLog, s); };
    if (TaskDialogAvailable(TTaskDialog::BackupSecurityCopies))
        BakSecDialog = [this](TTaskSettings &s) {
            const int kind = s.BuFtp() ? 1 : s.DestMode == StorageModes::OneZip ? 2 : 0;
            return EditBackupSecurityCopies(m_form->Program, BakNameBtn, s, kind, s.DestMode == StorageModes::Drives);
        };
    if (TaskDialogAvailable(TTaskDialog::SyncSecurityCopies))
        SyncSecDialog = [this](TTaskSettings &s) {
            return EditSyncSecurityCopies(m_form->Program, SyncNameBtn, s, s.BuFtp(), s.DestMode == StorageModes::Drives);
        };
    if (TaskDialogAvailable(TTaskDialog::CompareSettings))
        CompareDialog = [this](TTaskSettings &s) {
            return EditTaskCompareSettings(btnCompare, s, m_form->Editor.Checks.SourceType);
        };
    if (TaskDialogAvailable(TTaskDialog::MailSettings))
        MailDialog = [this](TTaskSettings &s) { return EditMailSettings(m_form->Program, MailBtn, s, m_form->laTaskName->text()); };
    if (TaskDialogAvailable(TTaskDialog::FtpSettings))
        FtpDialog = [this](TFtpParams &p) { return ::EditFtpSettings(m_form->Program, btnFTP, p); };

    buildSettingsPage();
    buildOptionsPage();
    UpdateDialogButtons();
}

TTaskSettings &TOptionPages::settings() const { return m_form->Editor.Settings(); }

void TOptionPages::changed()
{
    if (!m_loading)
        m_form->Editor.Changed();
}

QPoint TOptionPages::at(QWidget *w, bool Right, bool Bottom) const
{
    return w->mapToGlobal(QPoint(Right ? w->width() : 0, Bottom ? w->height() : 0));
}

void TOptionPages::bindCheck(QCheckBox *Box, bool TTaskSettings::*Field)
{
    connect(Box, &QCheckBox::clicked, this, [this, Box, Field] {
        settings().*Field = Box->isChecked();
        UpdateSettingsView();
        changed();
    });
}

// ---- Task settings --------------------------------------------------------------------------

void TOptionPages::buildSettingsPage()
{
    TBackupForm *f = m_form;
    // FTP destination beside the local one
    edtFtp = withName(new QLineEdit(f->gbDest), "edtFtp");
    edtFtp->setReadOnly(true);
    SetBounds(edtFtp, 112, 50, 690, 24);
    SetAnchors(edtFtp, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    btnFTP = Btn(f->gbDest, "btnFTP", QStringLiteral("..."), Gs("FTP settings"), 810, 49, 44, 26);
    SetAnchors(btnFTP, TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop);
    edtFtp->hide();
    btnFTP->hide();
    // placeholder, volume label and account beside the local destination
    SetBounds(f->DestCombo, 112, 50, 540, 24);
    const TAnchors rightTop = TAnchors(TAnchorKind::akRight) | TAnchorKind::akTop;
    PhDirBtn = Btn(f->gbDest, "PhDirBtn", QStringLiteral("%"), Gs("Insert placeholder"), 658, 49, 34, 26);
    btnVolume = Btn(f->gbDest, "btnVolume", Gs("Label"), Gs("Replace drive letter by volume name"), 696, 49, 54, 26);
    btnAccount = Btn(f->gbDest, "btnAccount", Gs("User"), Gs("Connect to network resource using different credentials"),
                     754, 49, 52, 26);
    for (TButton *b : {PhDirBtn, btnVolume, btnAccount})
        SetAnchors(b, rightTop);
    // Tab along the row as it reads: the field, its buttons, "..." at the end
    QWidget::setTabOrder(f->DestCombo, PhDirBtn);
    QWidget::setTabOrder(PhDirBtn, btnVolume);
    QWidget::setTabOrder(btnVolume, btnAccount);
    QWidget::setTabOrder(btnAccount, f->btnDir);
    connect(PhDirBtn, &QPushButton::clicked, this, &TOptionPages::PhDirBtnClick);
    connect(btnVolume, &QPushButton::clicked, this, &TOptionPages::VolumeBtnClick);
    connect(btnAccount, &QPushButton::clicked, this, &TOptionPages::AccountBtnClick);
    f->rbFtp->setEnabled(true);
    connect(f->rbWin, &QRadioButton::clicked, this, [this] { SetDestinationPage(false, false); });
    connect(f->rbFtp, &QRadioButton::clicked, this, [this] {
        if (!SetDestinationPage(true, true))
            m_form->rbWin->setChecked(true);
    });
    connect(btnFTP, &QPushButton::clicked, this, [this] {
        TFtpParams p = settings().FtpPar;
        if (FtpDialog && FtpDialog(p)) {
            settings().FtpPar = p;
            settings().DestKind = TDestKind::Ftp;
            changed();
            UpdateSettingsView();
        }
    });
    connect(f->DestCombo, &QComboBox::editTextChanged, this, [this] {
        if (!m_loading && m_form->isVisible())
            UpdateSettingsView();
    });

    // backup method and mode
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
    for (const auto &[rb, mode] : methods)
        connect(rb, &QRadioButton::clicked, this, [this, m = mode] { MethodClick(m); });
    connect(rbSingle, &QRadioButton::clicked, this, [this] {
        const int i = rbOrigin->isChecked() ? 1 : rbOneDir->isChecked() ? 2 : rbRoot->isChecked() ? 3 : 0;
        MethodClick(StorageModeFromNumber(i));
    });
    connect(rbZip, &QRadioButton::clicked, this, [this] {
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
    connect(ZipNameEdit, &QLineEdit::textEdited, this, [this](const QString &t) {
        settings().ZipName = t;
        if (!t.startsWith(QLatin1Char('<')))
            settings().UserZipName = t;
        changed();
    });
    connect(PhZipBtn, &QPushButton::clicked, this, [this] {
        const QString ph = ShowPlaceholderDialog(at(PhZipBtn, true, true), ptTime);
        if (ph.isEmpty())
            return;
        if (settings().DestMode == StorageModes::ZipRoot)
            ZipNameEdit->setText(rsRootDir() + QLatin1Char('-') + ph);
        else
            ZipNameEdit->insert(ph);
        settings().ZipName = ZipNameEdit->text();
        changed();
    });
    connect(cbZipSize, &QComboBox::activated, this, [this] { SetZipSizeText(cbZipSize->currentText()); });
    connect(cbZipSize->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (!m_loading)
            SetZipSizeText(cbZipSize->currentText());
    });

    Label(g, Gs("Backup mode:"), 10, 196, 100);
    BuModeCB = withName(new QComboBox(g), "BuModeCB");
    BuModeCB->addItems({Gs("Update"), Gs("Full (new)"), Gs("Differential"), Gs("Incremental")});
    SetBounds(BuModeCB, 112, 192, 150, 24);
    btnCompare = Btn(g, "btnCompare", Gs("Comparison..."), Gs("Comparison settings"), 270, 191, 148, 26);
    UseArchiveCB = Check(g, "UseArchiveCB", Gs("Use archive bit"), 10, 222, 180);
    ResetArchiveCB = Check(g, "ResetArchiveCB", Gs("Reset archive bit"), 200, 222, 218);
    cbArchFile = Check(g, "cbArchFile", Gs("Only files with archive bit set"), 10, 244, 408);
    connect(BuModeCB, &QComboBox::activated, this, &TOptionPages::BuModeChanged);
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
        TTaskSettings t = settings();
        if (CompareDialog && CompareDialog(t)) {
            settings() = t;
            changed();
        }
    });

    // file processing
    g = f->gbProcess;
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
    const std::pair<QRadioButton *, TEncKeyMode> keys[] = {{rbEncAuto, ekAuto}, {rbEnc128, ek128}, {rbEnc256, ek256}};
    for (const auto &[rb, k] : keys)
        connect(rb, &QRadioButton::clicked, this, [this, key = k] {
            settings().EncKeyMode = key;
            changed();
        });
    bindCheck(cbEncNames, &TTaskSettings::EncNames);
    bindCheck(cbCompress, &TTaskSettings::Compress);
    bindCheck(cbZipCompress, &TTaskSettings::ZipCompress);

    // miscellaneous
    g = f->gbOther;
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
    small.setPixelSize(qMax(9, small.pixelSize() > 0 ? small.pixelSize() - 1 : 11));
    laVssReason->setFont(small);
    SetBounds(laVssReason, 598, 42, 258, 44);
    f->paDriveId->setParent(g);
    SetBounds(f->paDriveId, 10, 86, 280, 20);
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
    connect(cbSourceDelete, &QCheckBox::clicked, this, &TOptionPages::SourceDeleteClick);

    // the task's log mode, below the destination
    paTaskLog = Btn(f->gbDest, "paTaskLog", QString(), Gs("Log settings of this task"), 10, 0, 300, 20);
    paTaskLog->setFlat(true);
    paTaskLog->setStyleSheet(QStringLiteral("text-align: left; padding-left: 0px;"));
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

bool TOptionPages::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_form->paDriveId && e->type() == QEvent::MouseButtonRelease) {
        DriveIdClick();
        return true;
    }
    if (o == m_form->paDriveId && e->type() == QEvent::Paint && m_form->paDriveId->hasFocus()) {
        // a text that takes the focus (Enter or Space edits it) shows it with a focus rectangle
        QLabel *l = m_form->paDriveId;
        o->event(e);
        QPainter p(l);
        p.setPen(QPen(l->palette().color(QPalette::WindowText), 1, Qt::DotLine));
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
    if (!id.contains(QLatin1Char('?')))
        id += QLatin1Char('?');
    settings().DriveId = id;
    changed();
    UpdateSettingsView();
}

QString TOptionPages::SourceVolumeLabel() const
{
    QString label;
    TSourceList &list = m_form->Editor.Sources();
    for (int i = 0; i < list.Count(); ++i) {
        const TExtensionList &e = list[i];
        QString v = e.VName;
        if (v.isEmpty()) {
            const QString drive = ExtractFileDrive(e.SPath);
            if (drive.size() != 2)
                return QString();
            v = GetVolumeName(drive + QLatin1Char('\\'));
        }
        if (v.isEmpty() || (i > 0 && v.compare(label, Qt::CaseInsensitive) != 0))
            return QString();
        label = v;
    }
    return label;
}

void TOptionPages::PhDirBtnClick()
{
    QLineEdit *edit = m_form->DestCombo->lineEdit();
    const QString ph = ShowPlaceholderDialog(at(PhDirBtn, true, true), ptTime);
    if (!ph.isEmpty()) {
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
    if (MakeLabelPath(m_form->DestCombo->currentText(), label) && !label.isEmpty())
        m_form->DestCombo->setEditText(label);
    m_form->Editor.Changed();
}

void TOptionPages::AccountBtnClick()
{
    TTaskSettings &s = settings();
    QString user = s.UserAccount, pwd = s.UserPwd;
    if (!ShowAccountDialog(rsDataBackup(), rsAccountFor() + QStringLiteral("\r\n") + m_form->DestCombo->currentText(), user,
                           pwd, false, false, 0))
        return;
    s.UserAccount = user;
    s.UserPwd = pwd;
    m_form->Editor.Changed();
}

// ---- Other options --------------------------------------------------------------------------

void TOptionPages::buildOptionsPage()
{
    TBackupForm *f = m_form;
    QWidget *page = f->tsOptions;
    QGroupBox *g = f->gbSync;
    g->setTitle(Gs("Synchronize backup directory"));
    SetBounds(g, 8, 8, 380, 106);
    cbSync = withName(new QComboBox(g), "cbSync");
    cbSync->addItems({Gs("Off"), Gs("All files"), Gs("Selected files - retain others"),
                      Gs("Selected files - delete others")});
    SetBounds(cbSync, 10, 24, 360, 24);
    rbSyncBefore = Radio(g, "rbSyncBefore", Gs("Before backup"), 10, 54, 170);
    rbSyncAfter = Radio(g, "rbSyncAfter", Gs("After backup"), 190, 54, 180);
    cbSyncRecycle = Check(g, "cbSyncRecycle", Gs("Use Recycle Bin"), 10, 78, 360);
    connect(cbSync, &QComboBox::activated, this, &TOptionPages::SyncComboChanged);
    connect(rbSyncBefore, &QRadioButton::clicked, this, [this] {
        settings().SyncBefore = true;
        changed();
    });
    connect(rbSyncAfter, &QRadioButton::clicked, this, [this] {
        settings().SyncBefore = false;
        changed();
    });
    bindCheck(cbSyncRecycle, &TTaskSettings::SyncRecycle);

    gbSecure = Group(page, "gbSecure", Gs("Security backup of old file versions"), 8, 120, 380, 84);
    KeepBakCB = Check(gbSecure, "KeepBakCB", Gs("During backup"), 10, 24, 230);
    BakNameBtn = Btn(gbSecure, "BakNameBtn", Gs("Settings..."), Gs("Names and retention of security copies"), 250, 21, 120);
    KeepSyncCB = Check(gbSecure, "KeepSyncCB", Gs("Security backup on synchronization"), 10, 52, 236);
    SyncNameBtn = Btn(gbSecure, "SyncNameBtn", Gs("Settings..."), Gs("Names and retention of security copies"), 250, 49, 120);
    bindCheck(KeepBakCB, &TTaskSettings::KeepBak);
    bindCheck(KeepSyncCB, &TTaskSettings::KeepSync);
    auto runDialog = [this](std::function<bool(TTaskSettings &)> &dlg) {
        TTaskSettings t = settings();
        if (dlg && dlg(t)) {
            settings() = t;
            changed();
        }
    };
    connect(BakNameBtn, &QPushButton::clicked, this, [this, runDialog] { runDialog(BakSecDialog); });
    connect(SyncNameBtn, &QPushButton::clicked, this, [this, runDialog] { runDialog(SyncSecDialog); });

    gbMail = Group(page, "gbMail", Gs("Mail notification"), 8, 210, 380, 56);
    cbMail = Check(gbMail, "cbMail", Gs("Send mail report"), 10, 24, 230);
    MailBtn = Btn(gbMail, "MailBtn", Gs("Settings..."), Gs("Mail settings"), 250, 21, 120);
    connect(cbMail, &QCheckBox::clicked, this, &TOptionPages::MailClick);
    connect(MailBtn, &QPushButton::clicked, this, &TOptionPages::MailBtnClick);

    gbExtProg = Group(page, "gbExtProg", Gs("External programs"), 8, 272, 380, 84);
    cbPreC = Check(gbExtProg, "cbPreC", Gs("Before backup"), 10, 24, 230);
    cbPostC = Check(gbExtProg, "cbPostC", Gs("After backup"), 10, 52, 230);
    ExtBtn = Btn(gbExtProg, "ExtBtn", Gs("Settings..."), Gs("External programs before and after the backup"), 250, 35, 120);
    connect(cbPreC, &QCheckBox::clicked, this, [this] { ProgramClick(false); });
    connect(cbPostC, &QCheckBox::clicked, this, [this] { ProgramClick(true); });
    connect(ExtBtn, &QPushButton::clicked, this, [this] {
        TTaskSettings t = settings();
        if (ExternalProgramsDialog && ExternalProgramsDialog(t)) {
            settings() = t;
            updateProgramBoxes();
            changed();
        }
    });

    gbOptions = Group(page, "gbOptions", Gs("Miscellaneous"), 396, 8, 480, 490);
    lbOptions = withName(new QListWidget(gbOptions), "lbOptions");
    SetBounds(lbOptions, 10, 24, 170, 456);
    pcOptions = withName(new QStackedWidget(gbOptions), "pcOptions");
    SetBounds(pcOptions, 188, 24, 284, 418);
    btnApply = Btn(gbOptions, "btnApply", Gs("Apply changes"), Gs("Take the changes of this page over into the task"),
                   188, 452, 160, 28);
    btnApply->setEnabled(false);
    buildOptionRows();
    connect(lbOptions, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_loading && row >= 0)
            ShowOptionsPage(row);
    });
    connect(btnApply, &QPushButton::clicked, this, &TOptionPages::ApplyClick);
}

void TOptionPages::buildOptionRows()
{
    auto newPage = [this](const char *name, const QString &row) {
        auto *p = withName(new QWidget, name);
        pcOptions->addWidget(p);
        lbOptions->addItem(row);
        return p;
    };
    auto change = [this] { optionsChange(); };
    const int W = 280;

    QWidget *p = newPage("tsDesc", Gs("Task description"));
    meDesc = withName(new QPlainTextEdit(p), "meDesc");
    SetBounds(meDesc, 0, 0, W, 200);
    connect(meDesc, &QPlainTextEdit::textChanged, this, change);

    p = newPage("tsSecurity", Gs("Task security"));
    Label(p, Gs("Password:"), 0, 0, W);
    edTaskPwd = withName(new QLineEdit(p), "edTaskPwd");
    edTaskPwd->setEchoMode(QLineEdit::Password);
    SetBounds(edTaskPwd, 0, 20, W, 24);
    Label(p, Gs("Confirm password:"), 0, 52, W);
    edConfPwd = withName(new QLineEdit(p), "edConfPwd");
    edConfPwd->setEchoMode(QLineEdit::Password);
    SetBounds(edConfPwd, 0, 72, W, 24);
    for (QLineEdit *e : {edTaskPwd, edConfPwd})
        connect(e, &QLineEdit::textEdited, this, change);

    p = newPage("tsLogFile", Gs("Log file"));
    rbDefLog = Radio(p, "rbDefLog", Gs("Default log file"), 0, 0, W);
    rbTaskLog = Radio(p, "rbTaskLog", Gs("Log file of this task:"), 0, 24, W);
    edLogname = withName(new QLineEdit(p), "edLogname");
    SetBounds(edLogname, 0, 48, W - 124, 24);
    btLogPh = Btn(p, "btLogPh", QStringLiteral("%"), Gs("Insert placeholder"), W - 118, 47, 34, 26);
    btLogReset = Btn(p, "btLogReset", Gs("Default"), Gs("Reset to default name"), W - 80, 47, 80, 26);
    cbDelLog = Check(p, "cbDelLog", Gs("Delete previous log entries"), 0, 80, W);
    Label(p, Gs("Folder:"), 0, 108, W)->setObjectName(QStringLiteral("laDirLabel"));
    laLogDir = withName(Label(p, QString(), 0, 126, W), "laLogDir");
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
        if (edLogname->text().isEmpty())
            edLogname->setText(QStringLiteral("%taskname%.log"));
        optionsChange();
    });
    connect(btLogReset, &QPushButton::clicked, this, [this] {
        rbTaskLog->click();
        edLogname->setText(QStringLiteral("%taskname%.log"));
        edLogname->setFocus();
        optionsChange();
    });
    connect(btLogPh, &QPushButton::clicked, this, [this] {
        const QString ph = ShowPlaceholderDialog(at(btLogPh, true, true), settings().BuFtp() ? ptOtherLog : ptBuLog);
        if (!ph.isEmpty()) {
            edLogname->insert(ph);
            optionsChange();
        }
    });
    connect(edLogname, &QLineEdit::textEdited, this, change);
    connect(cbDelLog, &QCheckBox::clicked, this, change);

    p = newPage("tsLog", Gs("Log settings"));
    rgMode = Group(p, "rgMode", Gs("Log mode"), 0, 0, W, 72);
    rbLogOff = Radio(rgMode, "rbLogOff", Gs("Off"), 10, 22, 120);
    rbLogShort = Radio(rgMode, "rbLogShort", Gs("Short"), 140, 22, 130);
    rbLogLong = Radio(rgMode, "rbLogLong", Gs("Long"), 10, 46, 120);
    rbLogVerbose = Radio(rgMode, "rbLogVerbose", Gs("Verbose"), 140, 46, 130);
    const QRadioButton *modes[] = {rbLogOff, rbLogShort, rbLogLong, rbLogVerbose};
    for (int i = 0; i < 4; ++i)
        connect(modes[i], &QRadioButton::clicked, this, [this, i] { logModeClick(i); });
    gbLogOptions = withName(new QWidget(p), "gbLogOptions");
    SetBounds(gbLogOptions, 0, 80, W, 80);
    cbWarning = Check(gbLogOptions, "cbWarning", QString(), 0, 0, W);
    cbPrint = Check(gbLogOptions, "cbPrint", Gs("Print automatically after backup"), 0, 26, W);
    cbErrSummary = Check(gbLogOptions, "cbErrSummary", Gs("Error summary"), 0, 52, W);
    for (QCheckBox *c : {cbWarning, cbPrint, cbErrSummary})
        connect(c, &QCheckBox::clicked, this, change);
    bbLogReset = Btn(p, "bbLogReset", Gs("Program default"), Gs("Log settings of the program"), 0, 170, 150);
    connect(bbLogReset, &QPushButton::clicked, this, [this] {
        showLogOptions(m_form->Program.Settings.LogSettings.LogMode);
        optionsChange();
    });

    p = newPage("tsFilenames", Gs("Filename processing"));
    auto *gbCase = Group(p, "gbCase", Gs("Case of filenames"), 0, 0, W, 96);
    rbChgNot = Radio(gbCase, "rbChgNot", Gs("Unchanged"), 10, 22, W - 20);
    rbChgLower = Radio(gbCase, "rbChgLower", Gs("Lower case"), 10, 46, W - 20);
    rbChgUpper = Radio(gbCase, "rbChgUpper", Gs("Upper case"), 10, 70, W - 20);
    gbReplMode = Group(p, "gbReplMode", Gs("Illegal characters in filenames"), 0, 104, W, 76);
    rbNoRepl = Radio(gbReplMode, "rbNoRepl", Gs("Do not replace"), 10, 22, W - 20);
    rbRepl = Radio(gbReplMode, "rbRepl", Gs("Replace by:"), 10, 46, 150);
    edReplChar = withName(new QLineEdit(gbReplMode), "edReplChar");
    edReplChar->setMaxLength(1);
    SetBounds(edReplChar, 166, 44, 40, 24);
    for (QRadioButton *r : {rbChgNot, rbChgLower, rbChgUpper})
        connect(r, &QRadioButton::clicked, this, change);
    connect(rbNoRepl, &QRadioButton::clicked, this, [this] {
        edReplChar->setEnabled(false);
        optionsChange();
    });
    connect(rbRepl, &QRadioButton::clicked, this, [this] {
        edReplChar->setEnabled(true);
        optionsChange();
    });
    connect(edReplChar, &QLineEdit::textEdited, this, change);

    p = newPage("tsJunction", Gs("Junction points"));
    cbIgnoreJunctions = Check(p, "cbIgnoreJunctions", Gs("Ignore junctions and symbolic links"), 0, 0, W);
    cbJunctions = Check(p, "cbJunctions", Gs("Copy junctions as links"), 0, 26, W);
    cbFollowJunction = Check(p, "cbFollowJunction", Gs("Follow junctions"), 0, 52, W);
    connect(cbIgnoreJunctions, &QCheckBox::clicked, this, [this](bool on) {
        cbJunctions->setEnabled(!on);
        optionsChange();
    });
    connect(cbJunctions, &QCheckBox::clicked, this, [this](bool on) {
        cbFollowJunction->setEnabled(on && settings().DestMode.HasDriveFolders() && !settings().BuFtp());
        if (!cbFollowJunction->isEnabled())
            cbFollowJunction->setChecked(false);
        optionsChange();
    });
    connect(cbFollowJunction, &QCheckBox::clicked, this, change);

    p = newPage("tsBuffer", Gs("Copy settings"));
    laBuffer = withName(Label(p, QString(), 0, 0, W), "laBuffer");
    reBuffer = Spin(p, "reBuffer", 1, 524288, 64, 0, 20, 120);
    Label(p, QStringLiteral("KiB"), 126, 24, 40);
    btnRestBuf = Btn(p, "btnRestBuf", Gs("Default"), Gs("Buffer size of the program settings"), 170, 19, 100);
    cbUseCache = Check(p, "cbUseCache", Gs("Use write cache"), 0, 56, W);
    cbNoAttributes = Check(p, "cbNoAttributes", Gs("Do not copy file attributes"), 0, 82, W);
    connect(reBuffer, &QSpinBox::valueChanged, this, change);
    connect(cbUseCache, &QCheckBox::clicked, this, change);
    connect(btnRestBuf, &QPushButton::clicked, this, [this] {
        const bool ftp = settings().BuFtp();
        reBuffer->setMaximum(ftp ? 16384 : 524288);
        reBuffer->setValue((ftp ? m_form->Program.Settings.CopySettings.FTPBufferSize : m_form->Program.Settings.CopySettings.BufferSize) / 1024);
        optionsChange();
    });
    bindCheck(cbNoAttributes, &TTaskSettings::NoAttributes); // stored from the box itself

    p = newPage("tsTimeout", Gs("Copy time out"));
    Label(p, Gs("Time out (s, 0 = off):"), 0, 4, 170);
    reTimeout = Spin(p, "reTimeout", 0, 3600, 10, 176, 0, 100);
    Label(p, Gs("Maximum number:"), 0, 36, 170);
    reTimeoutMax = Spin(p, "reTimeoutMax", 1, 1000, 1, 176, 32, 100);
    connect(reTimeout, &QSpinBox::valueChanged, this, [this](int v) {
        reTimeoutMax->setEnabled(v != 0);
        optionsChange();
    });
    connect(reTimeoutMax, &QSpinBox::valueChanged, this, change);

    p = newPage("tsPriority", Gs("Copy priority"));
    auto *rgPriority = Group(p, "rgPriority", Gs("Priority"), 0, 0, W, 140);
    rbPrioNormal = Radio(rgPriority, "rbPrioNormal", Gs("Normal"), 10, 22, W - 20);
    rbPrioVeryLow = Radio(rgPriority, "rbPrioVeryLow", Gs("Very low"), 10, 44, W - 20);
    rbPrioLow = Radio(rgPriority, "rbPrioLow", Gs("Low"), 10, 66, W - 20);
    rbPrioHigh = Radio(rgPriority, "rbPrioHigh", Gs("High"), 10, 88, W - 20);
    rbPrioVeryHigh = Radio(rgPriority, "rbPrioVeryHigh", Gs("Very high"), 10, 110, W - 20);
    cbReduceLoad = Check(p, "cbReduceLoad", Gs("Reduce system load"), 0, 148, W);
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{rbPrioNormal, rbPrioVeryLow, rbPrioLow, rbPrioHigh,
                                                                       rbPrioVeryHigh, cbReduceLoad})
        connect(b, &QAbstractButton::clicked, this, change);

    p = newPage("tsSpeed", Gs("Transfer speed"));
    Label(p, Gs("Maximum (kByte/s, 0 = unlimited):"), 0, 0, W);
    reSpeed = Spin(p, "reSpeed", 0, 500000, 100, 0, 20, 120);
    connect(reSpeed, &QSpinBox::valueChanged, this, change);

    struct One { const char *page, *row, *box, *caption; QCheckBox **ptr; };
    const One ones[] = {
        {"tsTimestamp", "Timestamp file", "cbTimestamp", "Write timestamp file to destination", &cbTimestamp},
        {"tsSkip", "Skip directories", "cbSkipDir", "Skip unavailable source directories", &cbSkipDir},
        {"tsScanDirs", "Scan directories", "cbScanDirs", "Scan directories before backup", &cbScanDirs},
    };
    for (const One &o : ones) {
        p = newPage(o.page, gtx(o.row));
        *o.ptr = Check(p, o.box, gtx(o.caption), 0, 0, W);
        connect(*o.ptr, &QCheckBox::clicked, this, change);
    }
    p = newPage("tsDisplay", Gs("Status display"));
    cbNoDisplay = Check(p, "cbNoDisplay", Gs("Allow the display to switch off"), 0, 0, W);
    cbErrorList = Check(p, "cbErrorList", Gs("Show list of errors during backup"), 0, 26, W);
    p = newPage("tsMedia", Gs("Removable media"));
    cbNoVolume = Check(p, "cbNoVolume", Gs("Do not check the volume name"), 0, 0, W);
    for (QCheckBox *c : {cbNoDisplay, cbErrorList, cbNoVolume})
        connect(c, &QCheckBox::clicked, this, change);
}

void TOptionPages::optionsChange()
{
    if (!m_loading && m_form->isVisible())
        btnApply->setEnabled(true);
}

// ---- loading and the rules --------------------------------------------------------------------

TFileSystem TOptionPages::TargetType() const
{
    const TTaskSettings &s = settings();
    if (s.BuFtp())
        return fsRemote;
    // a label path counts with the drive that holds its medium now
    const QString dest =
        ResolveLabelPath(PathBeforePlaceholder(ReplacePathPlaceholders(m_form->DestCombo->currentText())), false);
    if (dest.isEmpty())
        return fsNotAvail;
    return TFileSystem(GetFileSystemKind(dest));
}

void TOptionPages::LoadFromTask()
{
    ++m_loading;
    const TTaskSettings &s = settings();
    ZipNameEdit->setText(s.ZipName);
    cbZipSize->setCurrentIndex(0);
    if (s.MaxZipSize > 0)
        cbZipSize->setEditText(zipSizeText(s.MaxZipSize));
    (s.EncKeyMode == ek128 ? rbEnc128 : s.EncKeyMode == ek256 ? rbEnc256 : rbEncAuto)->setChecked(true);
    (s.SyncBefore ? rbSyncBefore : rbSyncAfter)->setChecked(true);
    UpdateSettingsView();
    ShowOptionsPage(m_optionRow);
    --m_loading;
}

void TOptionPages::updateProgramBoxes()
{
    const TTaskSettings &s = settings();
    cbPreC->setChecked(s.BuPreCmd.Wait & kProgOn);
    cbPostC->setChecked(s.BuPostCmd.Wait & kProgOn);
    SetHint(cbPreC, cbPreC->isChecked() ? s.BuPreCmd.Command : QString());
    SetHint(cbPostC, cbPostC->isChecked() ? s.BuPostCmd.Command : QString());
}

void TOptionPages::UpdateDialogButtons()
{
    btnCompare->setEnabled(bool(CompareDialog));
    BakNameBtn->setEnabled(BakNameBtn->isEnabled() && bool(BakSecDialog));
    SyncNameBtn->setEnabled(SyncNameBtn->isEnabled() && bool(SyncSecDialog));
    MailBtn->setEnabled(bool(MailDialog));
    ExtBtn->setEnabled(bool(ExternalProgramsDialog));
    btnFTP->setEnabled(bool(FtpDialog));
    paTaskLog->setEnabled(bool(LogDialog));
}

void TOptionPages::updateDestinationControls()
{
    const bool ftp = settings().BuFtp();
    TBackupForm *f = m_form;
    f->rbWin->setChecked(!ftp);
    f->rbFtp->setChecked(ftp);
    edtFtp->setVisible(ftp);
    btnFTP->setVisible(ftp);
    for (QWidget *w : {static_cast<QWidget *>(f->DestCombo), static_cast<QWidget *>(f->btnDir),
                       static_cast<QWidget *>(PhDirBtn), static_cast<QWidget *>(btnVolume)})
        w->setVisible(!ftp);
    if (ftp)
        edtFtp->setText(GetFtpUrl(settings().FtpPar));
}

bool TOptionPages::SetDestinationPage(bool Ftp, bool Force)
{
    TTaskSettings &s = settings();
    const TOrvCopySettings &cs = m_form->Program.Settings.CopySettings;
    if (!Ftp) {
        if (s.BuFtp())
            changed();
        s.DestKind = TDestKind::Local;
        if (s.TaskBufferSize == cs.FTPBufferSize && cs.BufferSize > 0)
            s.TaskBufferSize = cs.BufferSize;
    } else {
        if (s.FtpPar.Host.isEmpty() || s.FtpPar.Username.isEmpty() || Force) {
            TFtpParams p = s.FtpPar;
            if (!FtpDialog || !FtpDialog(p)) {
                s.DestKind = TDestKind::Local;
                UpdateSettingsView();
                return false;
            }
            s.FtpPar = p;
            changed();
        }
        s.DestKind = TDestKind::Ftp;
        if (s.TaskBufferSize == cs.BufferSize && cs.FTPBufferSize > 0)
            s.TaskBufferSize = cs.FTPBufferSize;
    }
    UpdateSettingsView();
    return true;
}

void TOptionPages::UpdateSettingsView()
{
    ++m_loading;
    TTaskSettings &s = settings();
    TOptionContext ctx;
    ctx.SourceCount = m_form->Editor.Sources().Count();
    ctx.SourcesOnOneDrive = m_form->Editor.Checks.SourcesOnOneDrive();
    ctx.SourceType = m_form->Editor.Checks.SourceType;
    ctx.IsAdmin = IsElevated();
    ctx.VssAvailable = false; // no shadow-copy service on this platform
    if (SystemFacts)
        SystemFacts(ctx);
    const TFileSystem target = TargetType();
    s.TargetType = target;
    const TOptionStates r = OptionAvailability(s, target, ctx);
    ApplyOptionStates(s, r);

    updateDestinationControls();

    // method
    const int dm = DestModeNumber(s.DestMode);
    rbSingle->setChecked(!r.ZipMode);
    rbZip->setChecked(r.ZipMode);
    pcMethod->setCurrentWidget(r.ZipMode ? tsZip : tsSingle);
    QRadioButton *const byMode[] = {rbDrives, rbOrigin, rbOneDir, rbRoot, rbOneZip, rbZipRoot, rbZipDir, rbZipOrg};
    byMode[dm]->setChecked(true);
    setState(pnZip, r.ZipPanel);
    if (s.DestMode == StorageModes::ZipRoot) {
        if (!s.ZipName.startsWith(QLatin1Char('<'))) {
            if (!s.ZipName.isEmpty())
                s.UserZipName = s.ZipName;
            s.ZipName = rsRootDir();
        }
    } else if (r.ZipMode && s.ZipName.startsWith(QLatin1Char('<')))
        s.ZipName = s.UserZipName;
    if (ZipNameEdit->text() != s.ZipName)
        ZipNameEdit->setText(s.ZipName);
    ZipNameEdit->setEnabled(r.ZipName.Enabled);
    PhZipBtn->setEnabled(r.PhZipBtn.Enabled);
    BuModeCB->setCurrentIndex(r.BackupMode);
    BuModeCB->setEnabled(r.BackupModeEnabled);
    setState(UseArchiveCB, r.UseArchive);
    setState(ResetArchiveCB, r.ResetArchive);
    setState(cbArchFile, r.ArchiveOnly);
    setState(btnCompare, r.CompareBtn);
    btnCompare->setEnabled(bool(CompareDialog));

    // processing
    setState(cbEncrypt, r.Encrypt);
    setState(pnZipEnc, r.EncKeyPanel);
    setState(cbEncNames, r.EncNames);
    setState(cbFixPwd, r.FixPwd);
    setState(btnCryptPassword, r.CryptPasswordBtn);
    setState(cbCompress, r.Compress);
    setState(cbZipCompress, r.ZipCompress);
    setState(lbComp, r.NoCompList);
    setState(NoCompList, r.NoCompList);
    NoCompList->setText(s.NoCompressTypes.join(QStringLiteral(", ")));

    // miscellaneous
    setState(cbVerify, r.Verify);
    setState(cbSourceDelete, r.SourceDelete);
    setState(cbDelDir, r.DelEmptyDirs);
    setState(cbCopySummary, r.CopySummary);
    setState(cbAltStreams, r.AltStreams);
    setState(cbCopyPerms, r.CopyPerms);
    setState(cbCreationTime, r.CreationTime);
    setState(cbNoAttributes, r.NoAttributes);
    setState(cbUseVss, r.UseVss);
    laVssReason->setText(VssBlockText(r.VssBlock));
    SetHint(cbUseVss, VssBlockText(r.VssBlock));
    QLabel *drive = m_form->paDriveId;
    drive->setText(rsDriveId() + QStringLiteral(": ") + s.DriveId);
    drive->setVisible(r.DriveIdPanel.Visible);
    SetHint(m_form->gbDestMode, SafeFormat(rsDriveIdHint(), s.DriveId));
    SetHint(rbDrives, SafeFormat(rsDriveIdHint(), s.DriveId));
    paTaskLog->setText(rsLogLabel() + LogModeText(s.TaskLogMode));
    paTaskLog->setEnabled(bool(LogDialog));

    // other options
    cbSync->setCurrentIndex(r.SyncMode);
    cbSync->setEnabled(r.Sync.Enabled);
    rbSyncBefore->setEnabled(r.SyncWhen.Enabled);
    rbSyncAfter->setEnabled(r.SyncWhen.Enabled);
    (s.SyncBefore ? rbSyncBefore : rbSyncAfter)->setChecked(true);
    setState(cbSyncRecycle, r.SyncRecycle);
    setState(KeepBakCB, r.KeepBak);
    setState(KeepSyncCB, r.KeepSync);
    BakNameBtn->setEnabled(r.BakNameBtn.Enabled && bool(BakSecDialog));
    SyncNameBtn->setEnabled(r.SyncNameBtn.Enabled && bool(SyncSecDialog));
    cbMail->setChecked(s.MailMode != mmNone);
    cbMail->setEnabled(bool(MailDialog) || s.MailMode != mmNone);
    MailBtn->setEnabled(bool(MailDialog));
    updateProgramBoxes();
    ExtBtn->setEnabled(bool(ExternalProgramsDialog));
    btnFTP->setEnabled(bool(FtpDialog));
    gbReplMode->setVisible(r.ReplGroup.Visible);
    --m_loading;
}

// ---- Task settings handlers ----------------------------------------------------------------

void TOptionPages::MethodClick(TStorageMode Mode)
{
    TTaskSettings &s = settings();
    s.DestMode = Mode;
    m_form->Editor.Checks.CheckChangedMethod();
    const int sources = m_form->Editor.Sources().Count();
    if (!MethodAllowsSync(s.DestMode, sources))
        SetSyncMode(0);
    if (!s.DestMode.IsZip())
        s.ClearDest = s.ClearDest && BackupModeOf(s, sources) != bmUpdate;
    UpdateSettingsView();
    m_form->Editor.Changed();
}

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
    qint64 size = 0;
    if (Text.trimmed().compare(cbZipSize->itemText(0), Qt::CaseInsensitive) != 0) {
        quint64 parsed = 0;
        if (TryParseSizeText(Text.trimmed(), parsed) && parsed >= quint64(MinZipPartSize))
            size = qint64(parsed);
        else {
            ErrorDialogAt(at(cbZipSize, true, true), rsInvalidSize());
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
    if (!on && !s.CryptPwd.isEmpty()) {
        if (!ConfirmDialogAt(at(btnCryptPassword, true, false), rsDisableEncryption())) {
            cbEncrypt->setChecked(true);
            return;
        }
        s.CryptPwd.clear();
        s.FixPwd = false;
    }
    s.Encrypt = on;
    if (on && s.BuFtp() && s.Compress && s.CompareMode > 1)
        s.CompareMode = 0;
    s.EncChg = s.ZipCompress ? (on != (s.LastCrypt != 0)) : false;
    UpdateSettingsView();
    changed();
}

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
        if (!ShowCryptPwdDialog(rsFileEncryption(), QString(), pwd, m_form->Program.Settings.OtherSettings.MinPwdLength)
            || pwd.isEmpty()) {
            cbFixPwd->setChecked(false);
            return;
        }
        s.SetCryptPwd(QString::fromUtf8(pwd));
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
    if (typed != s.CryptPwd) {
        ErrorDialogAt(pos, rsInvalidPwd());
        return;
    }
    QByteArray pwd = s.CryptPwd.toUtf8();
    const bool ok = ShowCryptPwdDialog(rsFileEncryption(), QString(), pwd, m_form->Program.Settings.OtherSettings.MinPwdLength)
                    && !pwd.isEmpty();
    if (ok)
        s.SetCryptPwd(QString::fromUtf8(pwd));
    pwd.fill('\0');
    if (!ok)
        return;
    changed();
}

void TOptionPages::SourceDeleteClick()
{
    TTaskSettings &s = settings();
    if (!cbSourceDelete->isChecked()) {
        s.SourceDelete = false;
        changed();
        return;
    }
    int delDirs = s.DelSourceDelDir;
    bool ok = ConfirmDeletion(m_form->windowTitle(), delDirs);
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
    s.Verify = true;
    SetSyncMode(0);
    UpdateSettingsView();
    changed();
}

// ---- Other options handlers ----------------------------------------------------------------

void TOptionPages::SetSyncMode(int Mode)
{
    TTaskSettings &s = settings();
    if (Mode == 0) {
        s.SyncMode = 0;
        s.KeepSync = false;
        s.SyncRecycle = false;
        return;
    }
    if (s.SyncMode == 0 && m_form->pcMain->currentWidget() == m_form->tsOptions
        && !ConfirmDialogAt(at(cbSync, false, true), rsSyncWarning())) {
        cbSync->setCurrentIndex(0);
        return;
    }
    if (m_form->Editor.Selected >= 0)
        for (int i = 0; i < m_form->Editor.Sources().Count(); ++i)
            m_form->Editor.Sources()[i].SyncCount = 0;
    s.SyncMode = Mode;
}

void TOptionPages::SyncComboChanged(int Index)
{
    TTaskSettings &s = settings();
    if (s.SourceDelete && Index != 0) {
        if (ConfirmDialogAt(at(cbSync, false, true), rsDeleteAndSync() + QStringLiteral("\r\n") + rsDeleteOff()))
            s.SourceDelete = false;
        else
            Index = 0;
    }
    if (Index != s.SyncMode)
        SetSyncMode(Index);
    UpdateSettingsView();
    changed();
}

void TOptionPages::MailClick()
{
    TTaskSettings &s = settings();
    if (!cbMail->isChecked()) {
        s.MailMode = mmNone;
        changed();
        return;
    }
    if (s.MailMode != mmNone)
        return;
    // the dialog works on a copy: cancelling it leaves the task, and its edit state, as they were
    TTaskSettings t = s;
    t.MailMode = mmAlways;
    if (MailDialog && MailDialog(t)) {
        s.MailData = t.MailData;
        s.MailMode = t.MailMode;
        cbMail->setChecked(s.MailMode != mmNone);
        changed();
    } else
        cbMail->setChecked(false);
}

void TOptionPages::MailBtnClick()
{
    if (!cbMail->isChecked()) {
        cbMail->setChecked(true);
        MailClick();
        return;
    }
    TTaskSettings t = settings();
    if (MailDialog && MailDialog(t)) {
        settings().MailData = t.MailData;
        settings().MailMode = t.MailMode;
        cbMail->setChecked(t.MailMode != mmNone);
        changed();
    }
}

void TOptionPages::ProgramClick(bool Post)
{
    TTaskSettings &s = settings();
    QCheckBox *box = Post ? cbPostC : cbPreC;
    TExternalProg &prog = Post ? s.BuPostCmd : s.BuPreCmd;
    if (box->isChecked()) {
        prog.Wait |= kProgOn;
        if (prog.Command.isEmpty()) {
            TTaskSettings t = s;
            if (ExternalProgramsDialog && ExternalProgramsDialog(t))
                s = t;
            else
                (Post ? s.BuPostCmd : s.BuPreCmd).Wait &= kProgOn - 1;
        }
    } else
        prog.Wait &= kProgOn - 1;
    updateProgramBoxes();
    if (m_form->isVisible())
        changed();
}

// ---- option pages ---------------------------------------------------------------------------

void TOptionPages::showLogOptions(int Mode)
{
    const int level = Mode & 3;
    QRadioButton *const levels[] = {rbLogOff, rbLogShort, rbLogLong, rbLogVerbose};
    levels[level]->setChecked(true);
    cbPrint->setChecked(Mode & 0x40);
    gbLogOptions->setVisible(level != 0);
    cbWarning->setVisible(level < 3);
    cbWarning->setText(level == 1 ? Gs("Show warnings and detailed error messages") : Gs("Show skipped files in log"));
    cbWarning->setChecked(level < 3 && (Mode & 0x4));
    cbErrSummary->setVisible(level >= 2);
    cbErrSummary->setChecked(level >= 2 && (Mode & 0x80));
}

void TOptionPages::logModeClick(int Mode)
{
    gbLogOptions->setVisible(Mode != 0);
    cbWarning->setVisible(Mode < 3);
    cbWarning->setText(Mode == 1 ? Gs("Show warnings and detailed error messages") : Gs("Show skipped files in log"));
    cbWarning->setChecked(false);
    cbErrSummary->setVisible(Mode >= 2);
    if (Mode < 2)
        cbErrSummary->setChecked(false);
    optionsChange();
}

void TOptionPages::ShowOptionsPage(int Row)
{
    if (Row < 0 || Row > 14)
        Row = 0;
    ++m_loading;
    m_optionRow = Row;
    lbOptions->setCurrentRow(Row);
    pcOptions->setCurrentIndex(Row);
    const TTaskSettings &s = settings();
    const bool ftp = s.BuFtp();
    switch (Row) {
    case 0:
        meDesc->setPlainText(SplitCommaText(s.TaskNote).join(QLatin1Char('\n')));
        break;
    case 1:
        edTaskPwd->setText(s.TaskPwd);
        edConfPwd->setText(s.TaskPwd);
        break;
    case 2: {
        const bool task = !s.TaskLogName.isEmpty();
        (task ? rbTaskLog : rbDefLog)->setChecked(true);
        edLogname->setText(s.TaskLogName);
        edLogname->setEnabled(task);
        btLogPh->setEnabled(task);
        cbDelLog->setEnabled(task);
        cbDelLog->setChecked(task && (s.TaskLogMode & 0x100));
        QString folder = GetLogFolder(m_form->Program);
        if (task) {
            const QString expanded = ExpandLogPlaceholders(s.TaskLogName, ftp ? QString() : m_form->DestCombo->currentText());
            if (!ExtractFileDrive(expanded).isEmpty() || expanded.startsWith(QLatin1Char('\\')))
                folder.clear();
        }
        laLogDir->setText(folder);
        laLogDir->setVisible(!folder.isEmpty());
        if (QLabel *l = pcOptions->currentWidget()->findChild<QLabel *>(QStringLiteral("laDirLabel")))
            l->setVisible(!folder.isEmpty());
        const QString shown = MinimizeName(folder, QFontMetrics(laLogDir->font()), pcOptions->width() - 20);
        laLogDir->setText(shown);
        SetHint(laLogDir, shown != folder ? folder : QString());
        break;
    }
    case 3:
        showLogOptions(s.TaskLogMode);
        break;
    case 4: {
        const TTextChange c = ftp ? s.FtpPar.CaseMode : s.FnMode;
        (c == tcLower ? rbChgLower : c == tcUpper ? rbChgUpper : rbChgNot)->setChecked(true);
        (s.ReplMode == cpNot ? rbNoRepl : rbRepl)->setChecked(true);
        edReplChar->setText(QString(QChar(s.ReplChar)));
        edReplChar->setEnabled(s.ReplMode != cpNot);
        gbReplMode->setVisible(!ftp);
        break;
    }
    case 5: {
        cbIgnoreJunctions->setChecked(s.IgnoreJunctions);
        cbJunctions->setEnabled(!s.IgnoreJunctions);
        cbJunctions->setChecked(s.UseJunctions);
        const bool follow = s.UseJunctions && s.DestMode.HasDriveFolders() && !ftp;
        cbFollowJunction->setEnabled(follow);
        cbFollowJunction->setChecked(follow && s.FollowJunctions);
        break;
    }
    case 6: {
        laBuffer->setText(ftp ? Gs("Size of FTP buffer:") : Gs("Size of Windows buffer:"));
        const int max = ftp ? 16384 : 524288;
        reBuffer->setMaximum(max);
        reBuffer->setValue(qMin(s.TaskBufferSize / 1024, max));
        cbUseCache->setVisible(!ftp);
        cbUseCache->setChecked(!s.NoWriteCache);
        break;
    }
    case 7:
        reTimeout->setValue(s.CopyTimeout);
        reTimeoutMax->setValue(s.TimeOutMax);
        reTimeoutMax->setEnabled(s.CopyTimeout != 0);
        break;
    case 8: {
        QRadioButton *b = rbPrioNormal;
        switch (s.TaskPriority) {
        case tpLowest: b = rbPrioVeryLow; break;
        case tpLower: b = rbPrioLow; break;
        case tpHigher: b = rbPrioHigh; break;
        case tpHighest: b = rbPrioVeryHigh; break;
        default: break;
        }
        b->setChecked(true);
        cbReduceLoad->setChecked(!s.FullSpeed);
        break;
    }
    case 9: reSpeed->setValue(s.MaxRate); break;
    case 10: cbTimestamp->setChecked(s.WriteTsFile); break;
    case 11: cbSkipDir->setChecked(s.SkipDir); break;
    case 12: cbScanDirs->setChecked(s.ScanDirs); break;
    case 13:
        cbNoDisplay->setChecked(s.DisplayOff);
        cbErrorList->setChecked(s.ShowErrors);
        break;
    case 14: cbNoVolume->setChecked(s.NoVolCheck); break;
    }
    btnApply->setEnabled(false);
    --m_loading;
}

void TOptionPages::ApplyClick()
{
    TTaskSettings &s = settings();
    const QPoint pos = at(btnApply, true, true);
    switch (m_optionRow) {
    case 0: {
        QStringList lines = meDesc->toPlainText().split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        s.TaskNote = CommaTextOf(lines);
        const TTaskCaption c = m_form->Editor.Caption();
        m_form->laTaskName->setText(c.Label);
        SetHint(m_form->paTop, c.Hint);
        break;
    }
    case 1: {
        const QString pwd = edTaskPwd->text();
        if (pwd != edConfPwd->text()) {
            ErrorDialogAt(pos, rsPwdMismatch());
            edTaskPwd->setFocus();
            return;
        }
        if (!s.TaskPwd.isEmpty() && pwd != s.TaskPwd) {
            QString typed;
            if (!InputPasswordStrAt(pos, rsTaskPwdTitle(), rsConfirmChange(), typed) || typed != s.TaskPwd) {
                ErrorDialogAt(pos, rsPwdUnauthorized());
                return;
            }
        }
        s.TaskPwd = pwd;
        break;
    }
    case 2:
        if (rbDefLog->isChecked()) {
            s.TaskLogName.clear();
            s.TaskLogMode &= ~0x100;
        } else {
            QString name = edLogname->text().trimmed();
            if (GetExt(name).isEmpty())
                name += QStringLiteral(".log");
            s.TaskLogName = relativeToFolder(GetLogFolder(m_form->Program), name);
            s.TaskLogMode = cbDelLog->isChecked() ? (s.TaskLogMode | 0x100) : (s.TaskLogMode & ~0x100);
        }
        break;
    case 3: {
        int mode = rbLogShort->isChecked() ? 1 : rbLogLong->isChecked() ? 2 : rbLogVerbose->isChecked() ? 3 : 0;
        if (cbWarning->isVisible() && cbWarning->isChecked())
            mode |= 0x4;
        if (cbPrint->isChecked() && mode != 0)
            mode |= 0x40;
        if (cbErrSummary->isVisible() && cbErrSummary->isChecked())
            mode |= 0x80;
        // the log-file page's "delete previous entries" is not this page's to change
        s.TaskLogMode = mode | (s.TaskLogMode & 0x100);
        break;
    }
    case 4: {
        const TTextChange c = rbChgLower->isChecked() ? tcLower : rbChgUpper->isChecked() ? tcUpper : tcNone;
        (s.BuFtp() ? s.FtpPar.CaseMode : s.FnMode) = c;
        s.ReplMode = rbNoRepl->isChecked() ? cpNot : cpSimple;
        if (rbRepl->isChecked() && !edReplChar->text().isEmpty())
            s.ReplChar = edReplChar->text().at(0).unicode();
        break;
    }
    case 5:
        s.IgnoreJunctions = cbIgnoreJunctions->isChecked();
        s.UseJunctions = !s.IgnoreJunctions && cbJunctions->isChecked();
        s.FollowJunctions = cbFollowJunction->isEnabled() && cbFollowJunction->isChecked();
        break;
    case 6:
        s.TaskBufferSize = reBuffer->value() * 1024;
        s.NoWriteCache = !cbUseCache->isChecked();
        break;
    case 7:
        s.CopyTimeout = reTimeout->value();
        s.TimeOutMax = reTimeoutMax->value();
        break;
    case 8:
        s.TaskPriority = rbPrioVeryLow->isChecked() ? tpLowest
                         : rbPrioLow->isChecked()   ? tpLower
                         : rbPrioHigh->isChecked()  ? tpHigher
                         : rbPrioVeryHigh->isChecked() ? tpHighest
                                                       : tpNormal;
        s.FullSpeed = !cbReduceLoad->isChecked();
        break;
    case 9: s.MaxRate = reSpeed->value(); break;
    case 10: s.WriteTsFile = cbTimestamp->isChecked(); break;
    case 11: s.SkipDir = cbSkipDir->isChecked(); break;
    case 12: s.ScanDirs = cbScanDirs->isChecked(); break;
    case 13:
        s.DisplayOff = cbNoDisplay->isChecked();
        if (cbErrorList->isChecked() && !s.ShowErrors)
            s.TaskLogMode |= 0x80;
        s.ShowErrors = cbErrorList->isChecked();
        break;
    case 14:
        s.NoVolCheck = cbNoVolume->isChecked();
        m_form->UpdateSourceStates();
        m_form->FillSourceList();
        break;
    }
    m_form->Editor.Changed();
    btnApply->setEnabled(false);
    UpdateSettingsView();
}

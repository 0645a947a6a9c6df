// The option controls' object: the dialogs of its pages, the controls loaded from the task and the
// rules applied to them. The controls of each page are made in OptionSettingsPage.cpp,
// OtherOptionsPage.cpp and OptionRowPages.cpp.
#include "OptionPages.h"
#include "OptionPagesParts.h"

#include "BackupForm.h"

#include "tasks/FtpSettings.h"
#include "tasks/TaskFileConsts.h"

#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/LogNames.h"
#include "foundation/OrvUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

using namespace OptionPagesConsts;
using namespace optionpages;

namespace {

// A part size as the size combo shows it ("10 MiB"; bytes when it is no whole unit).
QString zipSizeText(qint64 Size)
{
    // The largest unit that divides the size without remainder wins: 10485760 is no multiple of 1
    // GiB but is 10 times 1 MiB, so "10 MiB"; 1572864 gives "1536 KiB" and 1000 stays "1000". Zero
    // would divide by the first unit, but the caller passes sizes above zero only.
    static const char *const units[] = {"GiB", "MiB", "KiB"};
    for (int i = 0; i < 3; ++i) {
        const qint64 unit = qint64(1) << (10 * (3 - i));
        if (Size % unit == 0)
            return QStringLiteral("%1 %2").arg(Size / unit).arg(QLatin1String(units[i]));
    }
    return QString::number(Size);
}

QString rsLogLabel() { return gtx("Log: "); }
QString rsDriveIdHint() { return gtx("Drive identifier = %s"); }

} // namespace

namespace OptionPagesConsts {
QString rsPwdMismatch() { return gtx("Passwords do not match!"); }
QString rsPwdUnauthorized() { return gtx("Unauthorized attempt to change the password!"); }
QString rsInvalidSize() { return TaskFileConsts::rsInvalidSize(); }
} // namespace OptionPagesConsts

// Each dialog is held as a function object that is set only when the program offers that dialog.
// An empty one means "not available", and the view code disables the matching button by testing
// it. The pages must be built before UpdateDialogButtons, which touches their controls.
TOptionPages::TOptionPages(TBackupForm *Form) : QObject(Form), m_form(Form)
{
    setObjectName(QStringLiteral("OptionPages"));
    if (TaskDialogAvailable(TTaskDialog::ExternalPrograms))
        ExternalProgramsDialog = [this](TTaskSettings &s) { return EditExternalPrograms(m_form->Program, ExtBtn, s); };
    if (TaskDialogAvailable(TTaskDialog::LogSettings))
        LogDialog = [this](TTaskSettings &s) { return EditLogSettings(m_form->Program, paTaskLog, s); };
    if (TaskDialogAvailable(TTaskDialog::BackupSecurityCopies))
        BakSecDialog = [this](TTaskSettings &s) {
            // FTP is tested first, so an FTP task gets kind 1 even when its mode is OneZip.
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

// Marks the task as changed unless controls are being filled from it. The count m_loading is above
// zero during that time.
void TOptionPages::changed()
{
    if (!m_loading)
        m_form->Editor.Changed();
}

QPoint TOptionPages::at(QWidget *w, bool Right, bool Bottom) const
{
    return w->mapToGlobal(QPoint(Right ? w->width() : 0, Bottom ? w->height() : 0));
}

// Ties a check box to a bool of the task settings. It listens to clicked, which setChecked does
// not emit, so refreshing the box from the settings does not come back here. The field is written
// before the refresh, because UpdateSettingsView derives the control states from the settings.
void TOptionPages::bindCheck(QCheckBox *Box, bool TTaskSettings::*Field)
{
    connect(Box, &QCheckBox::clicked, this, [this, Box, Field] {
        settings().*Field = Box->isChecked();
        UpdateSettingsView();
        changed();
    });
}

// ---- loading and the rules --------------------------------------------------------------------

TFileSystem TOptionPages::TargetType() const
{
    // FTP needs no path. Otherwise the path is read from the destination box, not from the
    // settings: known placeholders are replaced, the rest is cut at the first one left, and a
    // label is resolved to its drive. An empty result means no file system can be asked.
    const TTaskSettings &s = settings();
    if (s.BuFtp())
        return TFileSystem::Remote;
    // a label path counts with the drive that holds its medium now
    const QString dest =
        ResolveLabelPath(PathBeforePlaceholder(ReplacePathPlaceholders(m_form->DestCombo->currentText())), false);
    if (dest.isEmpty())
        return TFileSystem::NotAvailable;
    return TFileSystem(GetFileSystemKind(dest));
}

void TOptionPages::LoadFromTask()
{
    // A count rather than a flag, because UpdateSettingsView below raises and lowers it too; a
    // plain flag would be cleared by that inner call. Each increment needs its decrement on every
    // way out.
    ++m_loading;
    const TTaskSettings &s = settings();
    ZipNameEdit->setText(s.ZipName);
    // The first entry stands for a task without a part size; a size above zero then replaces the
    // text, whether or not the list holds it.
    cbZipSize->setCurrentIndex(0);
    if (s.MaxZipSize > 0)
        cbZipSize->setEditText(zipSizeText(s.MaxZipSize));
    (s.EncKeyMode == TEncKeyMode::Aes128 ? rbEnc128 : s.EncKeyMode == TEncKeyMode::Aes256 ? rbEnc256 : rbEncAuto)->setChecked(true);
    (s.SyncBefore ? rbSyncBefore : rbSyncAfter)->setChecked(true);
    UpdateSettingsView();
    ShowOptionsPage(m_optionRow);
    --m_loading;
}

void TOptionPages::updateProgramBoxes()
{
    const TTaskSettings &s = settings();
    // The on state is one bit of Wait, so the other bits do not affect the box. The command
    // appears as a hint only while the bit is set.
    cbPreC->setChecked(s.BuPreCmd.Wait & kProgOn);
    cbPostC->setChecked(s.BuPostCmd.Wait & kProgOn);
    SetHint(cbPreC, cbPreC->isChecked() ? s.BuPreCmd.Command : QString());
    SetHint(cbPostC, cbPostC->isChecked() ? s.BuPostCmd.Command : QString());
}

void TOptionPages::UpdateDialogButtons()
{
    btnCompare->setEnabled(bool(CompareDialog));
    // Can only switch the button off: a state already disabled by the option rules is kept.
    // UpdateSettingsView later sets both conditions afresh.
    BakNameBtn->setEnabled(BakNameBtn->isEnabled() && bool(BakSecDialog));
    SyncNameBtn->setEnabled(SyncNameBtn->isEnabled() && bool(SyncSecDialog));
    MailBtn->setEnabled(bool(MailDialog));
    ExtBtn->setEnabled(bool(ExternalProgramsDialog));
    btnFTP->setEnabled(bool(FtpDialog));
    paTaskLog->setEnabled(bool(LogDialog));
}

void TOptionPages::updateDestinationControls()
{
    // The path controls and the FTP controls exclude each other: exactly one of the two sets is
    // made visible.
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

// Switches the task between a local and an FTP destination. The FTP settings dialog opens when
// host or user name is missing, or when Force is set. False means that no FTP settings were
// obtained and the destination is local.
bool TOptionPages::SetDestinationPage(bool Ftp, bool Force)
{
    TTaskSettings &s = settings();
    const TOrvCopySettings &cs = m_form->Program.Settings.CopySettings;
    if (!Ftp) {
        if (s.BuFtp())
            changed();
        s.DestKind = TDestKind::Local;
        // The buffer size follows the destination only while it equals the default of the kind
        // being left; a size chosen for this task stays. With defaults of 64 for local and 32 for
        // FTP, a task at 32 goes to 64 here, while one at 48 is kept. A default of zero is not
        // taken over.
        if (s.TaskBufferSize == cs.FTPBufferSize && cs.BufferSize > 0)
            s.TaskBufferSize = cs.BufferSize;
    } else {
        if (s.FtpPar.Host.isEmpty() || s.FtpPar.Username.isEmpty() || Force) {
            // The dialog edits a copy, so cancelling leaves the task's FTP parameters as they
            // were. A missing dialog counts as cancelled.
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

// Brings the settings and the controls into agreement. It gathers the facts about sources, target
// and rights, lets OptionAvailability work out the states, applies these to the settings and only
// then fills the controls. The order matters: the controls below read settings that the rules may
// just have corrected.
void TOptionPages::UpdateSettingsView()
{
    ++m_loading;
    TTaskSettings &s = settings();
    TOptionContext ctx;
    ctx.SourceCount = m_form->Editor.Sources().Count();
    ctx.SourcesOnOneDrive = m_form->Editor.Checks.SourcesOnOneDrive();
    ctx.SourceType = m_form->Editor.Checks.SourceType;
    ctx.IsAdmin = IsElevated();
    const std::function<bool()> &vss = MainWindowLinks().ShadowCopiesAvailable;
    // The link may be unset, and calling an empty std::function throws; unset counts as no shadow
    // copies.
    ctx.VssAvailable = vss && vss();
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
    // The order of this array must match the numbers DestModeNumber returns, which have to stay
    // within 0 to 7.
    QRadioButton *const byMode[] = {rbDrives, rbOrigin, rbOneDir, rbRoot, rbOneZip, rbZipRoot, rbZipDir, rbZipOrg};
    byMode[dm]->setChecked(true);
    setState(pnZip, r.ZipPanel);
    // In ZipRoot mode the name field holds a fixed text in place of a file name, and the user's
    // own name is put aside. "data.zip" moves to UserZipName here and returns when another zip
    // mode is chosen. A leading "<" tells the fixed text from a user's name, so a second refresh
    // does not save the fixed text over it.
    if (s.DestMode == StorageModes::ZipRoot) {
        if (!s.ZipName.startsWith(QLatin1Char('<'))) {
            if (!s.ZipName.isEmpty())
                s.UserZipName = s.ZipName;
            s.ZipName = rsRootDir();
        }
    } else if (r.ZipMode && s.ZipName.startsWith(QLatin1Char('<')))
        s.ZipName = s.UserZipName;
    // Setting the text moves the cursor to the end, so it is left alone when equal; otherwise each
    // refresh would disturb typing in the field.
    if (ZipNameEdit->text() != s.ZipName)
        ZipNameEdit->setText(s.ZipName);
    ZipNameEdit->setEnabled(r.ZipName.Enabled);
    PhZipBtn->setEnabled(r.PhZipBtn.Enabled);
    BuModeCB->setCurrentIndex(Ord(r.BackupMode));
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
    // The reason why shadow copies are blocked is shown both as a label and as the box's hint.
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
    // Needs both the option rules and an available dialog.
    BakNameBtn->setEnabled(r.BakNameBtn.Enabled && bool(BakSecDialog));
    SyncNameBtn->setEnabled(r.SyncNameBtn.Enabled && bool(SyncSecDialog));
    cbMail->setChecked(s.MailMode != TMailMode::Off);
    // Without the mail dialog the box stays enabled as long as the task has a mail mode set, and
    // is disabled once the mode is Off.
    cbMail->setEnabled(bool(MailDialog) || s.MailMode != TMailMode::Off);
    MailBtn->setEnabled(bool(MailDialog));
    updateProgramBoxes();
    ExtBtn->setEnabled(bool(ExternalProgramsDialog));
    btnFTP->setEnabled(bool(FtpDialog));
    gbReplMode->setVisible(r.ReplGroup.Visible);
    --m_loading;
}

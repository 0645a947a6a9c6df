/*
 * Runs the controls shared by tool windows that read a backup: its storage kind and location, the
 * target folder and the password. backupMode() turns the storage buttons into a number;
 * selectSource() uses it to choose between a folder and a zip file dialog, and showBackupKind()
 * takes the same number to decide what is enabled and visible. The widgets must exist before these
 * functions use them.
 */
#include "tools/ui/BackupToolForm.h"

#include "tools/ui/ToolFormKit.h"

#include "foundation/GetText.h"
#include "tasks/FtpSettings.h"
#include "ui/NewPwdDlg.h"
#include "ui/ShowMessageDlg.h"

#include <QButtonGroup>

using namespace toolform;

int TBackupToolForm::backupMode() const
{
    return rbFolderZip->isChecked() ? 1 : rbZip->isChecked() ? 2 : 0;
}

void TBackupToolForm::groupBackupChoices()
{
    // Radio buttons with one parent exclude one another by default in Qt; separate groups let a
    // storage kind and a location stay checked together.
    auto *modes = new QButtonGroup(this);
    for (QRadioButton *r : {rbSingle, rbFolderZip, rbZip})
        modes->addButton(r);
    auto *kinds = new QButtonGroup(this);
    kinds->addButton(rbLocal);
    kinds->addButton(rbFtp);
}

void TBackupToolForm::createTargetRows(QGroupBox *Group, int y, int NoteY, const QString &DriveIdHint,
                                       QString &DriveId)
{
    rbtOrigin = Radio(Group, "rbtOrigin", gtx("Source directory"), 10, y, 180);
    rbtSelect = Radio(Group, "rbtSelect", gtx("Selected directory"), 195, y, 195);
    // The folder box and the drive identifier row share the place at NoteY, so showBackupKind()
    // must keep one of them hidden.
    cbDest = HistoryBox(Group, "cbDest", gtx("Select destination directory"), 10, NoteY + 4, 300);
    btDest = Button(Group, "btDest", gtx("Select..."), gtx("Select destination directory"), 316, NoteY + 3, 76);
    createDriveIdRow(Group, DriveIdHint, NoteY, 284, DriveId);
    auto *targets = new QButtonGroup(this);
    targets->addButton(rbtOrigin);
    targets->addButton(rbtSelect);
}

void TBackupToolForm::createPasswordButton(const QString &Hint, int x, int y, QString &Password)
{
    bbPassword = Button(this, "bbPassword", gtx("&Password"), Hint, x, y, 130);
    // The lambda holds a reference to the caller's string, which must outlive the button. The
    // dialog edits a copy, so Password changes only when it returns true.
    connect(bbPassword, &QPushButton::clicked, this, [this, &Password] {
        QString pwd = Password;
        if (ShowNewPwdDialogStr(gtx("Use fixed password"), pwd, true, false, 0)) {
            Password = pwd;
            SetEditStatus(TEditStatus::Changed);
        }
    });
}

void TBackupToolForm::selectSource(const QString &FolderTitle, const QString &FolderZipTitle,
                                   const QString &ZipTitle)
{
    const int mode = backupMode();
    if (mode == 0)
        pickFolder(cbSource, FolderTitle);
    else
        cbSource->setEditText(AskToolTaskFile(this, false, cbSource->currentText(), ProgramTaskFolder(Program),
                                              mode == 1 ? FolderZipTitle : ZipTitle,
                                              gtx("Zip archives|*.zip|all|*.*"), QStringLiteral("zip")));
}

void TBackupToolForm::selectDest()
{
    pickFolder(cbDest, gtx("Select directory to which to restore files"));
}

void TBackupToolForm::showBackupKind(int Mode, bool Ftp)
{
    // the FTP road knows separated files only
    rbFtp->setEnabled(Mode == 0);
    rbFolderZip->setEnabled(!Ftp);
    rbZip->setEnabled(!Ftp);
    showLocationRow(cbSource, btSource, Ftp);
    rbtOrigin->setVisible(Mode < 2);
    rbtSelect->setVisible(Mode < 2);
    // With Mode 2 both target buttons are hidden, so a leftover origin choice could not be undone
    // by the user; selecting the folder here also makes cbDest appear below.
    if (Mode == 2 && !rbtSelect->isChecked())
        rbtSelect->setChecked(true);
    const bool origin = rbtOrigin->isChecked() && Mode < 2;
    cbDest->setVisible(!origin);
    btDest->setVisible(!origin);
    bbtDriveId->setVisible(origin);
    laOrigin->setVisible(origin);
}

bool TBackupToolForm::checkBackupAndTarget(const QString &Source, bool Origin, const QString &DestDir,
                                           const QString &NoSource, const QString &NoDest)
{
    if (Source.isEmpty()) {
        ErrorDialog(NoSource);
        return false;
    }
    if (!Origin && DestDir.isEmpty()) {
        ErrorDialog(NoDest);
        return false;
    }
    // Reached only after both checks pass, so a rejected start leaves the histories alone.
    AddTextToHistory(cbSource);
    if (!Origin)
        AddTextToHistory(cbDest);
    return true;
}

QString TBackupToolForm::ftpUrl(const TFtpParams &Params)
{
    return GetFtpUrl(Params);
}

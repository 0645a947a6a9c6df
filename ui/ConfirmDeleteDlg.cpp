/*
 * Asks for confirmation before source files are deleted and lets the user extend the deletion to
 * empty folders. ConfirmDeletion builds the dialog on the stack and calls Execute, which loads the
 * two check boxes from the bits of delDirs, runs the form modally and packs the boxes back into
 * the same variable. The buttons carry their modal results, so no click handlers are needed here.
 */
#include "ConfirmDeleteDlg.h"

#include "Application.h"
#include "WinUtils.h"
#include "foundation/GetText.h"

#include <QStyle>

TConfirmDeleteDialog::TConfirmDeleteDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("ConfirmDeleteDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(380, 150);
    imgWarning = new QLabel(this);
    imgWarning->setObjectName(QStringLiteral("imgWarning"));
    SetBounds(imgWarning, 10, 10, 32, 32);
    imgWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    laWarning = new QLabel(gtx("Files will be deleted at source after backup!"), this);
    QFont bold = laWarning->font();
    bold.setBold(true);
    laWarning->setFont(bold);
    SetBounds(laWarning, 55, 10, 315, 15);
    laQuestion = new QLabel(gtx("Are you sure you wish to do this?"), this);
    SetBounds(laQuestion, 55, 30, 315, 15);
    cbDeleteDirs = new QCheckBox(gtx("Delete also empty subdirectories at source"), this);
    cbDeleteDirs->setObjectName(QStringLiteral("cbDeleteDirs"));
    SetBounds(cbDeleteDirs, 55, 60, 315, 17);
    cbDelRootDir = new QCheckBox(gtx("Delete also empty root directories at source"), this);
    cbDelRootDir->setObjectName(QStringLiteral("cbDelRootDir"));
    SetBounds(cbDelRootDir, 55, 82, 315, 17);
    YesBtn = new TButton(this, gtx("Yes"));
    YesBtn->setObjectName(QStringLiteral("YesBtn"));
    SetBounds(YesBtn, 214, 115, 75, 25);
    YesBtn->SetModalResult(mrOk);
    YesBtn->SetDefault(true);
    NoBtn = new TButton(this, gtx("No"));
    NoBtn->setObjectName(QStringLiteral("NoBtn"));
    SetBounds(NoBtn, 295, 115, 75, 25);
    NoBtn->SetModalResult(mrCancel);
    // Escape clicks this button, so leaving by the keyboard counts as No.
    NoBtn->SetCancel(true);
    SetF11Hints(false);
    if (Application().Tag() == 0)
        ScaleImage(imgWarning, DesignPpi, MonitorPpi(screen()));
}

bool TConfirmDeleteDialog::Execute(const QString &title, int &delDirs)
{
    setWindowTitle(title);
    cbDeleteDirs->setChecked((delDirs & 1) != 0);
    cbDelRootDir->setChecked((delDirs & 2) != 0);
    // A No leaves before the packing below, so the caller's value survives boxes that were ticked
    // and then abandoned.
    if (ShowModal() != mrOk)
        return false;
    // Both boxes give 1 + 2 = 3, the root box alone 2 and neither 0; bits above these two are
    // dropped.
    delDirs = (cbDeleteDirs->isChecked() ? 1 : 0) + (cbDelRootDir->isChecked() ? 2 : 0);
    return true;
}

bool ConfirmDeletion(const QString &title, int &delDirs)
{
    TConfirmDeleteDialog dlg;
    return dlg.Execute(title, delDirs);
}

/*
 * Asks a yes or no question about two folders and encodes the state of a check box in the result
 * of the Yes button. Execute stores the full paths and resets the answer, then FormShow and
 * resizeEvent fit the paths into their labels. The result of Yes is changed only by toggling the
 * box, so the reset in Execute must come after the box is cleared.
 */
#include "ConfirmDelDirDlg.h"

#include "Application.h"
#include "WinUtils.h"
#include "foundation/GetText.h"

#include <QAccessible>
#include <QStyle>

TConfirmDelDirDialog::TConfirmDelDirDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("ConfirmDelDirDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    // Removes the close button from the title bar, leaving Yes and No as the visible answers.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    setWindowTitle(gtx("Confirmation"));
    SetClientSize(420, 170);
    imgQuestion = new QLabel(this);
    imgQuestion->setObjectName(QStringLiteral("imgQuestion"));
    SetBounds(imgQuestion, 10, 10, 32, 32);
    imgQuestion->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    laSDirCaption = new QLabel(gtx("Do not backup this directory anymore:"), this);
    SetBounds(laSDirCaption, 55, 10, 355, 15);
    laSDir = new QLabel(this);
    laSDir->setObjectName(QStringLiteral("laSDir"));
    // Plain text, so characters in a folder name that look like markup are shown as they are.
    laSDir->setTextFormat(Qt::PlainText);
    SetBounds(laSDir, 65, 28, 345, 15);
    laDDirCaption = new QLabel(gtx("Assigned backup directory:"), this);
    SetBounds(laDDirCaption, 55, 52, 355, 15);
    laDDir = new QLabel(this);
    laDDir->setObjectName(QStringLiteral("laDDir"));
    laDDir->setTextFormat(Qt::PlainText);
    SetBounds(laDDir, 65, 70, 345, 15);
    cbConfirm = new QCheckBox(gtx("Delete all files backed-up from this directory"), this);
    cbConfirm->setObjectName(QStringLiteral("cbConfirm"));
    SetBounds(cbConfirm, 55, 100, 355, 17);
    YesBtn = new TButton(this, gtx("Yes"));
    YesBtn->setObjectName(QStringLiteral("YesBtn"));
    SetBounds(YesBtn, 254, 135, 75, 25);
    YesBtn->SetModalResult(mrOk);
    YesBtn->SetDefault(true);
    NoBtn = new TButton(this, gtx("No"));
    NoBtn->setObjectName(QStringLiteral("NoBtn"));
    SetBounds(NoBtn, 335, 135, 75, 25);
    NoBtn->SetModalResult(mrCancel);
    NoBtn->SetCancel(true);
    // Reacts to changes only: ticking gives mrYes, clearing again mrNo. A box that was never
    // touched leaves the mrOk set in Execute.
    connect(cbConfirm, &QCheckBox::toggled, this, [this](bool on) { YesBtn->SetModalResult(on ? mrYes : mrNo); });
    SetF11Hints(false);
    SetReadOnlyTabStops(this, QAccessible::isActive());
    if (Application().Tag() == 0) {
        ScaleButtonGlyphs(this, DesignPpi, MonitorPpi(screen()));
        ScaleImage(imgQuestion, DesignPpi, MonitorPpi(screen()));
    }
}

TModalResult TConfirmDelDirDialog::Execute(const QPoint &pos, const QString &sDir, const QString &dDir)
{
    // A negative coordinate in either direction selects the centre of the screen.
    if (pos.x() >= 0 && pos.y() >= 0)
        PlaceForm(this, pos);
    else
        PlaceForm(this, CenterScreenPos);
    FSDir = sDir;
    FDDir = dDir;
    cbConfirm->setChecked(false);
    // Must follow setChecked: if the box was still ticked from an earlier call, clearing it fires
    // the toggled handler, which sets mrNo.
    YesBtn->SetModalResult(mrOk);
    return ShowModal();
}

// Shortens from the stored full paths, never from the label texts, so repeated calls do not cut an
// already shortened path further.
void TConfirmDelDirDialog::showPaths()
{
    laSDir->setText(MinimizeName(FSDir, laSDir->fontMetrics(), laSDir->width()));
    laDDir->setText(MinimizeName(FDDir, laDDir->fontMetrics(), laDDir->width()));
}

void TConfirmDelDirDialog::FormShow()
{
    showPaths();
}

void TConfirmDelDirDialog::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    showPaths();
}

TModalResult ConfirmDeleteDirectory(const QPoint &pos, const QString &sDir, const QString &dDir)
{
    TConfirmDelDirDialog dlg;
    return dlg.Execute(pos, sDir, dDir);
}

/*
 * Shows a list of strings in one shared dialog, created at first use and kept for later calls. It
 * runs either modally with a complete list, a status text and a close button, or modelessly
 * without the bottom panel, while the caller adds items one at a time. Both ways use the same list
 * widget and clear it at the start, so one use replaces the content of the other. In the modeless
 * case the order is ShowStringListPos, then AddStringListItem, then CloseStringList.
 */
#include "ShowStringList.h"

#include "foundation/ProgressConsts.h"
#include "WinUtils.h"

#include <QGuiApplication>
#include <QScreen>

TShowStringListDialog *ShowStringListDialog = nullptr;

TShowStringListDialog::TShowStringListDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("ShowStringListDialog"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    // With CustomizeWindowHint only the listed parts of the title bar are requested, so there is
    // no system close button among them.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    SetClientSize(449, 265);

    paTop = new QWidget(this);
    paTop->setObjectName(QStringLiteral("paTop"));
    SetBounds(paTop, 0, 0, 449, 26);
    SetAlign(paTop, TAlign::alTop);
    laDesc = new QLabel(paTop);
    laDesc->setObjectName(QStringLiteral("laDesc"));
    laDesc->setTextFormat(Qt::PlainText);
    SetBounds(laDesc, 8, 6, 433, 15);
    SetAnchors(laDesc, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);

    paBottom = new QWidget(this);
    paBottom->setObjectName(QStringLiteral("paBottom"));
    SetBounds(paBottom, 0, 224, 449, 41);
    // Remembers the design height, which showBottom restores when the panel comes back.
    bh = paBottom->height();
    laStatus = new QLabel(paBottom);
    laStatus->setObjectName(QStringLiteral("laStatus"));
    laStatus->setTextFormat(Qt::PlainText);
    laStatus->setWordWrap(true);
    SetBounds(laStatus, 8, 4, 330, 33);
    SetAnchors(laStatus, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    CancelBtn = new TButton(paBottom, ProgressConsts::rsListClose());
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    SetBounds(CancelBtn, 346, 5, 95, 31);
    SetAnchors(CancelBtn, TAnchors(TAnchorKind::akTop) | TAnchorKind::akRight);
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
    CancelBtn->SetDefault(true);
    SetAlign(paBottom, TAlign::alBottom);

    lbStrings = new QListWidget(this);
    lbStrings->setObjectName(QStringLiteral("lbStrings"));
    // Lets the view assume one height for all rows, which speeds up long lists; items must
    // therefore not differ in height.
    lbStrings->setUniformItemSizes(true);
    SetBounds(lbStrings, 0, 26, 449, 198);
    SetAlign(lbStrings, TAlign::alClient);
}

// Switches between the modal layout and the list-only one. The layout is arranged again at the end
// so that the list takes up or gives back the room of the panel.
void TShowStringListDialog::showBottom(bool on)
{
    paBottom->setVisible(on);
    if (on && paBottom->height() != bh)
        paBottom->resize(paBottom->width(), bh);
    TAnchorLayout::Of(this)->Arrange();
}

void TShowStringListDialog::Execute(const QPoint &APos, const QString &Title, const QString &Desc,
                                    const QString &Status, const QStringList &StrList)
{
    PlaceForm(this, APos);
    setWindowTitle(Title);
    laDesc->setText(Desc);
    laStatus->setText(Status);
    lbStrings->clear();
    lbStrings->addItems(StrList);
    showBottom(true);
    ShowModal();
}

void TShowStringListDialog::Execute(const QPoint &APos, const QString &Title, const QString &Desc,
                                    const QStringList &StrList)
{
    // An empty status leaves the label blank, but the bottom panel with the close button is still
    // shown.
    Execute(APos, Title, Desc, QString(), StrList);
}

// Shows the empty list without blocking; the caller fills it afterwards.
void TShowStringListDialog::ShowList(TStatusListPos APos, const QString &Title, const QString &Desc)
{
    setWindowTitle(Title);
    laDesc->setText(Desc);
    lbStrings->clear();
    showBottom(false);
    setModal(false);
    // The sizes do not matter yet: this call only asks whether the position yields a point at all.
    // If not, the dialog is centered on the screen.
    SetPosition(StatusListWindowPos(APos, QSize(), QSize()) ? TPosition::poDesigned : TPosition::poScreenCenter);
    show();
    // Placed once shown, when the size of the window frame is known.
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without a screen the area is empty, and the size passed for the window includes its frame.
    const QSize area = s ? s->availableGeometry().size() : QSize();
    if (const std::optional<QPoint> pt = StatusListWindowPos(APos, area, QSize(OuterWidth(), OuterHeight())))
        SetLeftTop(pt->x(), pt->y());
}

void TShowStringListDialog::AddListItem(const QString &s)
{
    lbStrings->addItem(s);
}

void TShowStringListDialog::CloseList()
{
    close();
}

void TShowStringListDialog::FormShow()
{
    // Only for the modal use; ShowList places the window itself after show.
    if (Position() == TPosition::poDesigned && isModal())
        FitControlToWorkArea(this);
}

namespace {
TShowStringListDialog *sharedList()
{
    // The pointer is not reset on closing, so the next call reuses the same dialog.
    if (!ShowStringListDialog)
        ShowStringListDialog = new TShowStringListDialog();
    return ShowStringListDialog;
}
} // namespace

void ShowStringListAt(const QPoint &APos, const QString &Title, const QString &Desc, const QString &Status,
                      const QStringList &StrList)
{
    sharedList()->Execute(APos, Title, Desc, Status, StrList);
}

void ShowStringListPos(TStatusListPos Pos, const QString &Title, const QString &Desc)
{
    sharedList()->ShowList(Pos, Title, Desc);
}

void AddStringListItem(const QString &s)
{
    // Does nothing before the first list was shown, so adding an item does not create the dialog.
    if (ShowStringListDialog)
        ShowStringListDialog->AddListItem(s);
}

void CloseStringList()
{
    // Closes the window but keeps the pointer for the next list; without a dialog it does nothing.
    if (ShowStringListDialog)
        ShowStringListDialog->CloseList();
}

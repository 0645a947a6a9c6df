/*
 * Keeps one small progress window that a running job updates from outside. ShowStatus takes one of
 * two paths: a hidden window gets its bar mode, place and Cancel position before it is shown,
 * while a visible one only gets new texts and Cancel state and is repainted. The other setters
 * change single parts in between. Cancelling is cooperative: the button only raises Stopped, which
 * the job has to poll.
 */
#include "StatusWindow.h"

#include "NewProgressBar.h"
#include "foundation/ProgressConsts.h"
#include "WinUtils.h"

#include <QResizeEvent>

TStatusWindow *StatusWindow = nullptr;

TStatusWindow::TStatusWindow(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("StatusWindow"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    // No border icons: the window is closed by its caller.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    SetKeyPreview(true);
    SetClientSize(441, 106);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    // Plain text shows names literally; with Qt's automatic detection, a text containing tags
    // could be rendered as markup.
    StatusLabel->setTextFormat(Qt::PlainText);
    SetBounds(StatusLabel, 10, 10, 421, 15);
    ProgLabel = new QLabel(this);
    ProgLabel->setObjectName(QStringLiteral("ProgLabel"));
    ProgLabel->setTextFormat(Qt::PlainText);
    SetBounds(ProgLabel, 10, 28, 421, 15);
    pbStatus = new TNewProgressBar(this);
    pbStatus->setObjectName(QStringLiteral("pbStatus"));
    SetBounds(pbStatus, 10, 45, 421, 11);
    pbStatus->SetBackColor(clBtnHighlight);
    pbStatus->SetBarWidth(50);
    pbStatus->SetBorder(0);
    pbStatus->SetInterval(10);
    pbStatus->SetStyle(TNewProgressBarStyle::Normal);
    SetAnchors(StatusLabel, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    SetAnchors(ProgLabel, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
    SetAnchors(pbStatus, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);

    btnCancel = new TButton(this, ProgressConsts::rsStatCancel());
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setFocusPolicy(Qt::TabFocus);
    SetBounds(btnCancel, 172, 70, 96, 31);
    btnCancel->SetCancel(true);
    // The click neither hides the window nor interrupts anything.
    connect(btnCancel, &QPushButton::clicked, this, [this] { Stopped = true; });
}

void TStatusWindow::ShowStatus(const QPoint &APos, const QString &Title, const QString &Stat, bool AllowBreak,
                               int AInterval)
{
    // Read before anything is shown, since it decides below whether AInterval and APos are used at
    // all; both are ignored while the window is visible.
    const bool first = !isVisible();
    Stopped = false;
    if (AllowBreak) {
        // With the button the height is 70 + 31 + 5 = 106, the design height; without it the
        // window ends at the button's top edge, 70.
        SetClientHeight(btnCancel->y() + btnCancel->height() + 5);
        btnCancel->show();
    } else {
        SetClientHeight(btnCancel->y());
        btnCancel->hide();
    }
    // An empty title keeps the current one while the window is visible, but clears it on a new
    // showing.
    if (first || !Title.isEmpty())
        setWindowTitle(Title);
    ProgLabel->clear();
    StatusLabel->setText(Stat);
    if (first) {
        if (AInterval >= 1) {
            pbStatus->SetStyle(TNewProgressBarStyle::Continuous);
            pbStatus->SetInterval(AInterval);
            pbStatus->show();
        } else if (AInterval < 0) {
            pbStatus->SetStyle(TNewProgressBarStyle::Normal);
            pbStatus->SetPosition(0);
            pbStatus->show();
        } else {
            pbStatus->hide();
        }
        PlaceForm(this, APos);
        centerCancel();
        show();
    } else {
        // Draws the new texts immediately, even if the caller goes on working without returning to
        // the event loop.
        repaint();
    }
}

void TStatusWindow::SetStatus(const QString &text)
{
    StatusLabel->setText(MinimizeName(text, StatusLabel->fontMetrics(), pbStatus->width()));
}

void TStatusWindow::SetInfo(const QString &text)
{
    ProgLabel->setText(MinimizeName(text, ProgLabel->fontMetrics(), pbStatus->width()));
}

void TStatusWindow::SetProgress(int value)
{
    // The inner qMax keeps the upper bound from falling below the lower one, which qBound
    // requires.
    pbStatus->SetPosition(qBound(pbStatus->Min(), value, qMax(pbStatus->Min(), pbStatus->Max())));
}

void TStatusWindow::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    centerCancel();
}

void TStatusWindow::FormShow()
{
    FitControlToWorkArea(this);
}

void TStatusWindow::centerCancel()
{
    // At the design width this gives (441 - 96) / 2 = 172, the x set in the constructor.
    btnCancel->move((width() - btnCancel->width()) / 2, btnCancel->y());
}

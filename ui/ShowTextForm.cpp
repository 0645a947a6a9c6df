/*
 * Shows a text in a read-only, unwrapped box and returns only when the display is over.
 * ShowTextForm builds a fresh window on the stack for each call, publishes it through frmShow
 * while Execute runs and resets the pointer before the window is destroyed. Execute then either
 * runs modally or stays in a counted loop that pauses and handles events; the pause goes through a
 * function that SetShowTextSleep can replace.
 */
#include "ShowTextForm.h"

#include "foundation/ProgressConsts.h"

#include <QApplication>
#include <QThread>

TfrmShow *frmShow = nullptr;

namespace {
// A function-local static is built on first use, so the pause can be replaced at any time, even
// during static initialisation elsewhere.
TWaitSleep &showTextSleep()
{
    static TWaitSleep sleep;
    return sleep;
}
} // namespace

void SetShowTextSleep(TWaitSleep sleep)
{
    showTextSleep() = std::move(sleep);
}

TfrmShow::TfrmShow(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("frmShow"));
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    setWindowTitle(ProgressConsts::rsShowText());
    QFont f = font();
    f.setBold(true);
    setFont(f);
    SetKeyPreview(true);
    SetPosition(TPosition::poScreenCenter);
    SetClientSize(496, 283);

    panButtons = new QWidget(this);
    panButtons->setObjectName(QStringLiteral("panButtons"));
    SetBounds(panButtons, 0, 242, 496, 41);
    SetAlign(panButtons, TAlign::alBottom);
    btnOK = new TButton(panButtons);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    SetBounds(btnOK, 208, 5, 80, 31);
    SetAnchors(btnOK, TAnchors(TAnchorKind::akTop));
    btnOK->SetModalResult(mrOk);
    btnOK->SetDefault(true);
    btnOK->SetCancel(true);

    memShow = new QPlainTextEdit(this);
    memShow->setObjectName(QStringLiteral("memShow"));
    memShow->setReadOnly(true);
    memShow->setFont(MakeFont(QStringLiteral("Lucida Console"), -11));
    memShow->setLineWrapMode(QPlainTextEdit::NoWrap);
    memShow->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memShow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memShow->setFocusPolicy(Qt::NoFocus);
    SetBounds(memShow, 0, 0, 496, 242);
    SetAlign(memShow, TAlign::alClient);
}

void TfrmShow::Execute(const QString &ATitle, const QString &AText, int Delay)
{
    if (AText.isEmpty())
        return;
    setWindowTitle(ATitle);
    btnOK->setText(ProgressConsts::rsShowOK());
    memShow->clear();
    memShow->setPlainText(AText);
    if (Delay != 0) {
        panButtons->hide();
        // The layout is arranged after the panel's visibility has changed and before the window
        // appears.
        TAnchorLayout::Of(this)->Arrange();
        show();
        // Painted at once, because the loop pauses before it first handles events.
        repaint();
        // Ten rounds of 100 ms make a second, so a Delay of 3 gives 30 rounds; time spent handling
        // events comes on top.
        for (int i = 0; i < Delay * 10; ++i) {
            if (showTextSleep())
                showTextSleep()(100);
            else
                QThread::msleep(100);
            QApplication::processEvents();
        }
        close();
    } else {
        panButtons->show();
        TAnchorLayout::Of(this)->Arrange();
        ShowModal();
    }
}

void ShowTextForm(const QString &ATitle, const QString &AText, int Delay)
{
    TfrmShow form;
    frmShow = &form;
    form.Execute(ATitle, AText, Delay);
    frmShow = nullptr;
}

#include "ShowMessageDlg.h"

#include "Application.h"
#include "KitConsts.h"
#include "WinUtils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>

TShowMsgDialog *ShowMsgDialog = nullptr;

namespace {

// Design of the box (96-PPI pixels).
constexpr int kInfoLeft = 45;
constexpr int kInfoTop = 15;
constexpr int kIconSize = 32;
constexpr int kLeftWidth = 87;
constexpr int kCenterWidth = 87;
constexpr int kCloseWidth = 112;
constexpr int kButtonHeight = 32;
constexpr int kDesignClientWidth = 551;
constexpr int kDesignClientHeight = 137;

enum Glyph { glClose, glCancel, glYes, glNo, glRetry };
enum Icon { icWarning, icError, icInformation, icConfirmation };

void setupButton(TButton *b, const QString &caption, TModalResult mr, const TImageList &glyphs, int glyph)
{
    b->setText(caption);
    b->SetModalResult(mr);
    b->SetGlyph(glyphs.Get(glyph));
    b->setVisible(true);
}

} // namespace

void SplitCaption(const QString &text, QString &caption, QString &message)
{
    const qsizetype p = text.indexOf(QLatin1Char('|'));
    if (p < 0) {
        caption.clear();
        message = text;
    } else {
        caption = text.left(p);
        message = text.mid(p + 1);
    }
}

QSize MessageBoxClientSize(const QSize &textSize, TMsgDialogType dlgType)
{
    int minWidth = kCenterWidth + kCloseWidth;
    if (dlgType == mdtConfirmYesNo)
        minWidth += kLeftWidth;
    const int minHeight = dlgType == mdtCustom ? 2 * kInfoTop : kInfoTop + kIconSize;
    const int w = qMax(textSize.width(), minWidth) + 2 * kInfoTop + kInfoLeft;
    const int infoHeight = qMax(textSize.height(), minHeight);
    return QSize(w, 3 * kInfoTop + infoHeight + kButtonHeight);
}

int MessageBoxTimerInterval(const QString &message, int timeout, TMsgDialogType dlgType)
{
    if (dlgType != mdtCustom && timeout <= 0)
        return 0;
    return timeout > 0 ? timeout * 1000 : 2000 + 120 * int(message.size());
}

TShowMsgDialog::TShowMsgDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("ShowMsgDialog"));
    SetBorderStyle(TFormBorderStyle::bsToolWindow);
    SetClientSize(kDesignClientWidth, kDesignClientHeight);
    SetKeyPreview(true);
    SetF11Hints(false);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    SetBounds(imgIcon, 5, kInfoTop, kIconSize, kIconSize);
    imgIcon->setAttribute(Qt::WA_TranslucentBackground);

    stInfo = new QLabel(this);
    stInfo->setObjectName(QStringLiteral("stInfo"));
    stInfo->setTextFormat(Qt::PlainText);
    stInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stInfo->setFocusPolicy(Qt::TabFocus);
    stInfo->setTextInteractionFlags(Qt::NoTextInteraction);
    SetBounds(stInfo, kInfoLeft, kInfoTop, 491, 66);
    SetAnchors(stInfo, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);

    btLeft = new TButton(this);
    btLeft->setObjectName(QStringLiteral("btLeft"));
    SetBounds(btLeft, 249, 90, kLeftWidth, kButtonHeight);
    SetAnchors(btLeft, akRightBottom);
    btCenter = new TButton(this);
    btCenter->setObjectName(QStringLiteral("btCenter"));
    SetBounds(btCenter, 339, 90, kCenterWidth, kButtonHeight);
    SetAnchors(btCenter, akRightBottom);
    btClose = new TButton(this);
    btClose->setObjectName(QStringLiteral("btClose"));
    SetBounds(btClose, 429, 90, kCloseWidth, kButtonHeight);
    SetAnchors(btClose, akRightBottom);
    btClose->SetCancel(true);
    btClose->SetModalResult(mrCancel);

    Timer = new TTimer(this, 5000);
    Timer->SetEnabled(false);
    Timer->SetOnTimer([this] { SetModalResult(mrCancel); });

    QStyle *st = style();
    ilIcons.AddIcon(st->standardIcon(QStyle::SP_MessageBoxWarning));
    ilIcons.AddIcon(st->standardIcon(QStyle::SP_MessageBoxCritical));
    ilIcons.AddIcon(st->standardIcon(QStyle::SP_MessageBoxInformation));
    ilIcons.AddIcon(st->standardIcon(QStyle::SP_MessageBoxQuestion));
    ilGlyphs.AddIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    ilGlyphs.AddIcon(st->standardIcon(QStyle::SP_DialogCancelButton));
    ilGlyphs.AddIcon(st->standardIcon(QStyle::SP_DialogYesButton));
    ilGlyphs.AddIcon(st->standardIcon(QStyle::SP_DialogNoButton));
    ilGlyphs.AddIcon(st->standardIcon(QStyle::SP_BrowserReload));
    if (Application().Tag() == 0) {
        const int ppi = MonitorPpi(screen());
        ScaleImageList(ilIcons, DesignPpi, ppi);
        ScaleImageList(ilGlyphs, DesignPpi, ppi);
    }
}

TModalResult TShowMsgDialog::Execute(const QPoint &pos, const QString &text, int timeout, TMsgDialogType dlgType,
                                     TMsgDlgBtn defaultButton, TDefaultMonitor monitor)
{
    if (text.isEmpty())
        return mrNone;
    SetDefaultMonitor(monitor);
    btLeft->hide();
    btCenter->hide();
    btClose->show();
    btClose->SetCancel(true);
    btClose->SetDefault(false);
    btClose->SetModalResult(mrCancel);
    btCenter->SetDefault(false);
    btLeft->SetDefault(false);

    QString word;
    int icon = -1;
    switch (dlgType) {
    case mdtInformation:
    case mdtWarning:
    case mdtError:
        icon = dlgType == mdtInformation ? icInformation : dlgType == mdtWarning ? icWarning : icError;
        word = dlgType == mdtInformation ? KitConsts::Information()
               : dlgType == mdtWarning   ? KitConsts::Warning()
                                         : KitConsts::Error();
        setupButton(btClose, KitConsts::BtnClose(), mrCancel, ilGlyphs, glClose);
        btClose->SetDefault(true);
        break;
    case mdtConfirm:
        icon = icConfirmation;
        word = KitConsts::Confirm();
        setupButton(btCenter, KitConsts::BtnYes(), mrYes, ilGlyphs, glYes);
        setupButton(btClose, KitConsts::BtnNo(), mrNo, ilGlyphs, glNo);
        btCenter->SetDefault(defaultButton == mbYes);
        btClose->SetDefault(defaultButton == mbNo);
        break;
    case mdtConfirmError:
        icon = icError;
        word = KitConsts::Error();
        setupButton(btCenter, KitConsts::BtnYes(), mrOk, ilGlyphs, glYes);
        setupButton(btClose, KitConsts::BtnCancel(), mrCancel, ilGlyphs, glCancel);
        btCenter->SetDefault(defaultButton == mbYes);
        break;
    case mdtConfirmRetry:
        icon = icError;
        word = KitConsts::Error();
        setupButton(btCenter, KitConsts::BtnRetry(), mrRetry, ilGlyphs, glRetry);
        setupButton(btClose, KitConsts::BtnCancel(), mrCancel, ilGlyphs, glCancel);
        btCenter->SetDefault(defaultButton == mbRetry);
        break;
    case mdtConfirmCancel:
        icon = icConfirmation;
        word = KitConsts::Confirm();
        setupButton(btCenter, KitConsts::BtnYes(), mrYes, ilGlyphs, glYes);
        setupButton(btClose, KitConsts::BtnCancel(), mrCancel, ilGlyphs, glCancel);
        btCenter->SetDefault(defaultButton == mbYes);
        break;
    case mdtConfirmYesNo:
        icon = icConfirmation;
        word = KitConsts::Confirm();
        setupButton(btLeft, KitConsts::BtnYes(), mrYes, ilGlyphs, glYes);
        setupButton(btCenter, KitConsts::BtnNo(), mrNo, ilGlyphs, glNo);
        setupButton(btClose, KitConsts::BtnCancel(), mrCancel, ilGlyphs, glCancel);
        btLeft->SetDefault(defaultButton == mbYes);
        btCenter->SetDefault(defaultButton == mbNo);
        break;
    case mdtCustom:
        btClose->hide();
        break;
    }
    if (icon >= 0) {
        imgIcon->setPixmap(ilIcons.Get(icon));
        imgIcon->show();
    } else {
        imgIcon->hide();
    }

    QString caption;
    SplitCaption(text, caption, FCaption);
    setWindowTitle(caption.isEmpty() ? word : caption);

    const int interval = MessageBoxTimerInterval(FCaption, timeout, dlgType);
    RunTimer = interval > 0;
    if (RunTimer)
        Timer->SetInterval(interval);
    FDlgType = dlgType;
    stInfo->setFocus();
    PlaceForm(this, pos);
    const TModalResult mr = ShowModal();
    Timer->SetEnabled(false);
    return mr;
}

void TShowMsgDialog::FormShow()
{
    const QSize textSize = GetTextSize(FCaption, stInfo->font());
    const QSize client = MessageBoxClientSize(textSize, FDlgType);
    const int minHeight = FDlgType == mdtCustom ? 2 * kInfoTop : kInfoTop + kIconSize;
    SetClientSize(client.width(), client.height());
    stInfo->setText(FCaption);
    SetBounds(stInfo, kInfoLeft, kInfoTop, stInfo->width(), qMax(textSize.height(), minHeight));
    if (Position() == TPosition::poDesigned)
        FitControlToWorkArea(this);
    if (RunTimer)
        Timer->SetEnabled(true);
}

void TShowMsgDialog::KeyDown(QKeyEvent *event)
{
    if (RunTimer || event->key() == Qt::Key_F11) {
        SetModalResult(mrCancel);
        event->accept();
    }
}

TModalResult ShowMessageBox(const QPoint &pos, const QString &text, int timeout, TMsgDialogType dlgType,
                            TMsgDlgBtn defaultButton, TDefaultMonitor monitor)
{
    auto *dlg = new TShowMsgDialog(nullptr);
    ShowMsgDialog = dlg;
    const TModalResult mr = dlg->Execute(pos, text, timeout, dlgType, defaultButton, monitor);
    ShowMsgDialog = nullptr;
    delete dlg;
    return mr;
}

TModalResult MessageDialog(const QString &text, TMsgDialogType dlgType)
{
    return ShowMessageBox(CenterMainFormPos, text, 0, dlgType, mbYes, dmActiveForm);
}

void ErrorDialog(const QString &text, int timeout)
{
    ShowMessageBox(CenterMainFormPos, text, timeout, mdtError, mbYes, dmActiveForm);
}

TModalResult ErrorDialogAt(const QPoint &pos, const QString &text, TDefaultMonitor monitor)
{
    return ShowMessageBox(pos, text, 0, mdtError, mbCancel, monitor);
}

void InfoDialog(const QString &text, int timeout)
{
    ShowMessageBox(CenterMainFormPos, text, timeout, mdtInformation, mbYes, dmActiveForm);
}

void InfoDialogAt(const QPoint &pos, const QString &text, TDefaultMonitor monitor)
{
    ShowMessageBox(pos, text, 0, mdtInformation, mbCancel, monitor);
}

bool ConfirmDialog(const QString &text)
{
    return ShowMessageBox(CenterMainFormPos, text, 0, mdtConfirm, mbYes, dmActiveForm) == mrYes;
}

bool ConfirmDialogAt(const QPoint &pos, const QString &text, TMsgDlgBtn defaultButton, TDefaultMonitor monitor)
{
    return ShowMessageBox(pos, text, 0, mdtConfirm, defaultButton, monitor) == mrYes;
}

bool ConfirmCancelDialog(const QString &text)
{
    return ShowMessageBox(CenterMainFormPos, text, 0, mdtConfirmCancel, mbYes, dmActiveForm) == mrCancel;
}

bool ErrorConfirmDialogAt(const QPoint &pos, const QString &text, TMsgDlgBtn defaultButton, TDefaultMonitor monitor)
{
    return ShowMessageBox(pos, text, 0, mdtConfirmError, defaultButton, monitor) == mrOk;
}

bool RetryDialog(const QString &text)
{
    return ShowMessageBox(CenterMainFormPos, text, 0, mdtConfirmRetry, mbYes, dmActiveForm) == mrRetry;
}

bool RetryDialogAt(const QPoint &pos, const QString &text, TMsgDlgBtn defaultButton, TDefaultMonitor monitor)
{
    return ShowMessageBox(pos, text, 0, mdtConfirmRetry, defaultButton, monitor) == mrRetry;
}

TModalResult YesNoCancelDialogAt(const QPoint &pos, const QString &text, TMsgDlgBtn defaultButton,
                                 TDefaultMonitor monitor)
{
    return ShowMessageBox(pos, text, 0, mdtConfirmYesNo, defaultButton, monitor);
}

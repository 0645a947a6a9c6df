/*
 * Shows a modal message box with up to three buttons, an icon and an optional timer, and returns
 * the answer as a modal result. The typed functions at the end all go through ShowMessageBox,
 * which creates a box, runs Execute and deletes the box. Execute sets up the buttons and stores
 * the message, its type and the timer flag; FormShow then reads these to size the box and start
 * the timer, so they must be set before ShowModal. Buttons, the timer and KeyDown end the box by
 * setting a modal result, which the typed functions compare with the one they wait for.
 */
#include "ShowMessageDlg.h"

#include "Application.h"
#include "KitConsts.h"
#include "WinUtils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include <optional>

TShowMsgDialog *ShowMsgDialog = nullptr;

namespace {

// Design of the box (96-PPI pixels).
constexpr int kInfoLeft = 45;
// Also the general margin: the box height counts it three times, above the text, between text and
// buttons, and below the buttons.
constexpr int kInfoTop = 15;
constexpr int kIconSize = 32;
// The button widths also set the least width of the box in MessageBoxClientSize, so a wider button
// widens small boxes too.
constexpr int kLeftWidth = 87;
constexpr int kCenterWidth = 87;
constexpr int kCloseWidth = 112;
constexpr int kButtonHeight = 32;
constexpr int kDesignClientWidth = 551;
constexpr int kDesignClientHeight = 137;

// The images of the buttons and the icons, in the order of their image lists.
enum class Glyph { Close, Cancel, Yes, No, Retry };
// The ordinals of Glyph and Icon are indexes into ilGlyphs and ilIcons. A new value needs its
// AddIcon call at the same place in the constructor.
enum class Icon { Warning, Error, Information, Confirmation };

// Also makes the button visible, because Execute hides the left and center buttons before it picks
// those a type needs.
void setupButton(TButton *b, const QString &caption, TModalResult mr, const TImageList &glyphs, Glyph glyph)
{
    b->setText(caption);
    b->SetModalResult(mr);
    b->SetGlyph(glyphs.Get(Ord(glyph)));
    b->setVisible(true);
}

} // namespace

void SplitCaption(const QString &text, QString &caption, QString &message)
{
    // Later bars stay in the message: "Copy|a|b" gives the caption "Copy" and the message "a|b".
    const qsizetype p = text.indexOf(QLatin1Char('|'));
    if (p < 0) {
        caption.clear();
        message = text;
    } else {
        caption = text.left(p);
        message = text.mid(p + 1);
    }
}

// Width is the wider of text and buttons plus 75 for the margins and the icon column. A Confirm
// text of 300 x 20 gives 300 + 75 = 375 wide and 45 + 47 + 32 = 124 high, since the text area is
// at least 47 high.
QSize MessageBoxClientSize(const QSize &textSize, TMsgDialogType dlgType)
{
    int minWidth = kCenterWidth + kCloseWidth;
    // Only this type shows the left button, which raises the least width from 199 to 286.
    if (dlgType == TMsgDialogType::ConfirmYesNo)
        minWidth += kLeftWidth;
    // A Custom box has no icon, so its text area may shrink to 30; the others need 47 to hold the
    // icon.
    const int minHeight = dlgType == TMsgDialogType::Custom ? 2 * kInfoTop : kInfoTop + kIconSize;
    const int w = qMax(textSize.width(), minWidth) + 2 * kInfoTop + kInfoLeft;
    const int infoHeight = qMax(textSize.height(), minHeight);
    return QSize(w, 3 * kInfoTop + infoHeight + kButtonHeight);
}

// A positive timeout is in seconds and wins for every type. Without one only a Custom box gets an
// interval, as it has no button to close it: 2 seconds plus 120 ms per character, so 10 characters
// give 3200 ms.
int MessageBoxTimerInterval(const QString &message, int timeout, TMsgDialogType dlgType)
{
    if (dlgType != TMsgDialogType::Custom && timeout <= 0)
        return 0;
    return timeout > 0 ? timeout * 1000 : 2000 + 120 * int(message.size());
}

TShowMsgDialog::TShowMsgDialog(QWidget *parent)
    : TForm(parent)
{
    setObjectName(QStringLiteral("ShowMsgDialog"));
    SetBorderStyle(TFormBorderStyle::bsToolWindow);
    // The bounds below are laid out for this client size; the anchors carry the controls along
    // when FormShow sets the final size.
    SetClientSize(kDesignClientWidth, kDesignClientHeight);
    SetKeyPreview(true);
    SetF11Hints(false);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    SetBounds(imgIcon, 5, kInfoTop, kIconSize, kIconSize);
    imgIcon->setAttribute(Qt::WA_TranslucentBackground);

    stInfo = new QLabel(this);
    stInfo->setObjectName(QStringLiteral("stInfo"));
    // Plain text keeps a message that contains markup characters from being rendered as rich text.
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

    // The 5000 ms are only a starting value: Execute sets the real interval, and FormShow starts
    // the timer.
    Timer = new TTimer(this, 5000);
    Timer->SetEnabled(false);
    // Running out counts as Cancel, even in a box whose close button returns mrNo.
    Timer->SetOnTimer([this] { SetModalResult(mrCancel); });

    QStyle *st = style();
    // Added in the order of Icon, then of Glyph, because Execute fetches the images by ordinal.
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

// Prepares the box for one message, blocks in ShowModal until it is answered and returns the
// result. The defaultButton counts only for the confirming types; Information, Warning and Error
// make their single button the default.
TModalResult TShowMsgDialog::Execute(const QPoint &pos, const QString &text, int timeout, TMsgDialogType dlgType,
                                     TMsgDlgBtn defaultButton, TDefaultMonitor monitor)
{
    // Nothing is shown for an empty text. As mrNone is not an answer, the typed functions that
    // return bool then report false.
    if (text.isEmpty())
        return mrNone;
    SetDefaultMonitor(monitor);
    // Back to a known state first: each case below turns on only what its type needs.
    btLeft->hide();
    btCenter->hide();
    btClose->show();
    btClose->SetCancel(true);
    btClose->SetDefault(false);
    btClose->SetModalResult(mrCancel);
    btCenter->SetDefault(false);
    btLeft->SetDefault(false);

    QString word;
    // Stays empty for Custom, which hides the icon further down.
    std::optional<Icon> icon;
    switch (dlgType) {
    case TMsgDialogType::Information:
    case TMsgDialogType::Warning:
    case TMsgDialogType::Error:
        icon = dlgType == TMsgDialogType::Information ? Icon::Information : dlgType == TMsgDialogType::Warning ? Icon::Warning : Icon::Error;
        word = dlgType == TMsgDialogType::Information ? KitConsts::Information()
               : dlgType == TMsgDialogType::Warning   ? KitConsts::Warning()
                                         : KitConsts::Error();
        setupButton(btClose, KitConsts::BtnClose(), mrCancel, ilGlyphs, Glyph::Close);
        btClose->SetDefault(true);
        break;
    case TMsgDialogType::Confirm:
        icon = Icon::Confirmation;
        word = KitConsts::Confirm();
        setupButton(btCenter, KitConsts::BtnYes(), mrYes, ilGlyphs, Glyph::Yes);
        // This button keeps the cancel role set above, so cancelling by keyboard answers No here,
        // not Cancel.
        setupButton(btClose, KitConsts::BtnNo(), mrNo, ilGlyphs, Glyph::No);
        btCenter->SetDefault(defaultButton == TMsgDlgBtn::Yes);
        btClose->SetDefault(defaultButton == TMsgDlgBtn::No);
        break;
    case TMsgDialogType::ConfirmError:
        icon = Icon::Error;
        word = KitConsts::Error();
        // The button reads Yes but returns mrOk, which is the value ErrorConfirmDialogAt tests
        // for.
        setupButton(btCenter, KitConsts::BtnYes(), mrOk, ilGlyphs, Glyph::Yes);
        setupButton(btClose, KitConsts::BtnCancel(), mrCancel, ilGlyphs, Glyph::Cancel);
        btCenter->SetDefault(defaultButton == TMsgDlgBtn::Yes);
        break;
    case TMsgDialogType::ConfirmRetry:
        icon = Icon::Error;
        word = KitConsts::Error();
        setupButton(btCenter, KitConsts::BtnRetry(), mrRetry, ilGlyphs, Glyph::Retry);
        setupButton(btClose, KitConsts::BtnCancel(), mrCancel, ilGlyphs, Glyph::Cancel);
        btCenter->SetDefault(defaultButton == TMsgDlgBtn::Retry);
        break;
    case TMsgDialogType::ConfirmCancel:
        icon = Icon::Confirmation;
        word = KitConsts::Confirm();
        setupButton(btCenter, KitConsts::BtnYes(), mrYes, ilGlyphs, Glyph::Yes);
        setupButton(btClose, KitConsts::BtnCancel(), mrCancel, ilGlyphs, Glyph::Cancel);
        btCenter->SetDefault(defaultButton == TMsgDlgBtn::Yes);
        break;
    case TMsgDialogType::ConfirmYesNo:
        icon = Icon::Confirmation;
        word = KitConsts::Confirm();
        setupButton(btLeft, KitConsts::BtnYes(), mrYes, ilGlyphs, Glyph::Yes);
        setupButton(btCenter, KitConsts::BtnNo(), mrNo, ilGlyphs, Glyph::No);
        // Cancel is a third answer here, so callers have to tell mrNo and mrCancel apart.
        setupButton(btClose, KitConsts::BtnCancel(), mrCancel, ilGlyphs, Glyph::Cancel);
        btLeft->SetDefault(defaultButton == TMsgDlgBtn::Yes);
        btCenter->SetDefault(defaultButton == TMsgDlgBtn::No);
        break;
    case TMsgDialogType::Custom:
        // No button is left: the box ends through its timer, which always has an interval for this
        // type, or through a key press.
        btClose->hide();
        break;
    }
    if (icon) {
        imgIcon->setPixmap(ilIcons.Get(Ord(*icon)));
        imgIcon->show();
    } else {
        imgIcon->hide();
    }

    QString caption;
    // Despite its name, m_caption receives the message; the local caption goes to the window
    // title.
    SplitCaption(text, caption, m_caption);
    // Without a caption of its own the box is titled with the word for its type, which is empty
    // for Custom.
    setWindowTitle(caption.isEmpty() ? word : caption);

    // Measured on the message alone, so a caption before the bar does not lengthen the display
    // time.
    const int interval = MessageBoxTimerInterval(m_caption, timeout, dlgType);
    RunTimer = interval > 0;
    if (RunTimer)
        Timer->SetInterval(interval);
    m_dlgType = dlgType;
    stInfo->setFocus();
    PlaceForm(this, pos);
    const TModalResult mr = ShowModal();
    // The user may have answered before the interval ran out, which leaves the timer running.
    Timer->SetEnabled(false);
    return mr;
}

// Fits the box to the message once it is about to be seen, using the type and text that Execute
// stored.
void TShowMsgDialog::FormShow()
{
    const QSize textSize = GetTextSize(m_caption, stInfo->font());
    const QSize client = MessageBoxClientSize(textSize, m_dlgType);
    // The same least height as in MessageBoxClientSize; the two have to change together, or the
    // label and the box no longer match.
    const int minHeight = m_dlgType == TMsgDialogType::Custom ? 2 * kInfoTop : kInfoTop + kIconSize;
    // Comes before the label's bounds, which take over the width that the label has after the
    // resize.
    SetClientSize(client.width(), client.height());
    stInfo->setText(m_caption);
    SetBounds(stInfo, kInfoLeft, kInfoTop, stInfo->width(), qMax(textSize.height(), minHeight));
    if (Position() == TPosition::poDesigned)
        FitControlToWorkArea(this);
    // Started here and not in Execute, so that the preparation does not use up display time.
    if (RunTimer)
        Timer->SetEnabled(true);
}

// In a box with a timer any key closes it as cancelled, even Enter. Without a timer only F11 does
// so; other keys are not accepted here and stay available to the buttons.
void TShowMsgDialog::KeyDown(QKeyEvent *event)
{
    if (RunTimer || event->key() == Qt::Key_F11) {
        SetModalResult(mrCancel);
        event->accept();
    }
}

// The box has no parent, so it is deleted here; the shared pointer is cleared first and never
// refers to a deleted box.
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

// With a timeout of 0 a Custom message still closes by itself, after a time that depends on its
// length.
TModalResult MessageDialog(const QString &text, TMsgDialogType dlgType)
{
    return ShowMessageBox(CenterMainFormPos, text, 0, dlgType, TMsgDlgBtn::Yes, TDefaultMonitor::ActiveForm);
}

// The timeout is in seconds; 0 keeps the box open until it is answered.
void ErrorDialog(const QString &text, int timeout)
{
    ShowMessageBox(CenterMainFormPos, text, timeout, TMsgDialogType::Error, TMsgDlgBtn::Yes, TDefaultMonitor::ActiveForm);
}

TModalResult ErrorDialogAt(const QPoint &pos, const QString &text, TDefaultMonitor monitor)
{
    return ShowMessageBox(pos, text, 0, TMsgDialogType::Error, TMsgDlgBtn::Cancel, monitor);
}

void InfoDialog(const QString &text, int timeout)
{
    ShowMessageBox(CenterMainFormPos, text, timeout, TMsgDialogType::Information, TMsgDlgBtn::Yes, TDefaultMonitor::ActiveForm);
}

void InfoDialogAt(const QPoint &pos, const QString &text, TDefaultMonitor monitor)
{
    ShowMessageBox(pos, text, 0, TMsgDialogType::Information, TMsgDlgBtn::Cancel, monitor);
}

// True only for Yes; No, a cancelled box and an empty text all give false.
bool ConfirmDialog(const QString &text)
{
    return ShowMessageBox(CenterMainFormPos, text, 0, TMsgDialogType::Confirm, TMsgDlgBtn::Yes, TDefaultMonitor::ActiveForm) == mrYes;
}

bool ConfirmDialogAt(const QPoint &pos, const QString &text, TMsgDlgBtn defaultButton, TDefaultMonitor monitor)
{
    return ShowMessageBox(pos, text, 0, TMsgDialogType::Confirm, defaultButton, monitor) == mrYes;
}

// Answers the opposite question to ConfirmDialog: true means that the user cancelled, and Yes
// gives false.
bool ConfirmCancelDialog(const QString &text)
{
    return ShowMessageBox(CenterMainFormPos, text, 0, TMsgDialogType::ConfirmCancel, TMsgDlgBtn::Yes, TDefaultMonitor::ActiveForm) == mrCancel;
}

bool ErrorConfirmDialogAt(const QPoint &pos, const QString &text, TMsgDlgBtn defaultButton, TDefaultMonitor monitor)
{
    return ShowMessageBox(pos, text, 0, TMsgDialogType::ConfirmError, defaultButton, monitor) == mrOk;
}

bool RetryDialog(const QString &text)
{
    return ShowMessageBox(CenterMainFormPos, text, 0, TMsgDialogType::ConfirmRetry, TMsgDlgBtn::Yes, TDefaultMonitor::ActiveForm) == mrRetry;
}

bool RetryDialogAt(const QPoint &pos, const QString &text, TMsgDlgBtn defaultButton, TDefaultMonitor monitor)
{
    return ShowMessageBox(pos, text, 0, TMsgDialogType::ConfirmRetry, defaultButton, monitor) == mrRetry;
}

// Returns mrYes, mrNo or mrCancel, or mrNone when the text is empty and no box appeared.
TModalResult YesNoCancelDialogAt(const QPoint &pos, const QString &text, TMsgDlgBtn defaultButton,
                                 TDefaultMonitor monitor)
{
    return ShowMessageBox(pos, text, 0, TMsgDialogType::ConfirmYesNo, defaultButton, monitor);
}

// The form base of every window of both programs, with the classic dialog semantics:
// - Esc presses the visible, enabled button with the Cancel role; nothing without one;
// - Enter presses the focused push button, else the button with the Default role
//   (auto-default is off on every button, so no other button is ever pressed by Enter);
// - a button with a modal result ends a modal form with that result, after the close
//   query agreed; the close box gives Cancel (2) unless a result is already set;
// - key preview: KeyDown sees every key before the focused control;
// - F11 shows the focused control's hint in the self-closing hint box.
// Geometry is in 96-PPI design pixels, which are Qt's device-independent pixels.
//
// A dialog, as the forms of the programs are written:
//     class TMyDialog : public TForm {
//     public:
//         TMyDialog() {
//             SetBorderStyle(TFormBorderStyle::bsDialog);
//             SetClientSize(300, 120);
//             edName = new QLineEdit(this);
//             SetBounds(edName, 10, 10, 280, 21);
//             SetAnchors(edName, TAnchors(TAnchorKind::akLeft) | TAnchorKind::akTop | TAnchorKind::akRight);
//             SetHint(edName, dgtx("dialogs", "Name of the task"));   // F11 shows it
//             btOk = new TButton(this, dgtx("dialogs", "OK"));
//             SetBounds(btOk, 130, 85, 75, 25);
//             btOk->SetModalResult(mrOk);
//             btOk->SetDefault(true);                                // Enter
//             btCancel = new TButton(this, dgtx("dialogs", "Cancel"));
//             SetBounds(btCancel, 215, 85, 75, 25);
//             btCancel->SetModalResult(mrCancel);
//             btCancel->SetCancel(true);                             // Esc
//         }
//     protected:
//         bool CloseQuery() override { return ModalResult() != mrOk || !edName->text().isEmpty(); }
//     };
//     TMyDialog dlg; PlaceForm(&dlg, CenterMainFormPos); if (dlg.ShowModal() == mrOk) ...
#pragma once

#include "Anchors.h"
#include "Graphics.h"

#include <QDialog>
#include <QPointer>
#include <QPushButton>

class QKeyEvent;
class QScreen;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrClose = 8;
constexpr TModalResult mrHelp = 9;
constexpr TModalResult mrTryAgain = 10;
constexpr TModalResult mrContinue = 11;
constexpr TModalResult mrAll = 12;
constexpr TModalResult mrNoToAll = 13;
constexpr TModalResult mrYesToAll = 14;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TPosition { poDesigned, poDefault, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum class TDefaultMonitor { Desktop = 0, Primary = 1, MainForm = 2, ActiveForm = 3 };

// A push button (also the bitmap button: give it an icon as glyph) with a modal result,
// the Default role (Enter) and the Cancel role (Esc).
class TButton : public QPushButton
{
    Q_OBJECT
public:
    explicit TButton(QWidget *parent = nullptr, const QString &caption = QString());

    TModalResult ModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult mr) { m_modalResult = mr; }
    bool Default() const { return m_default; }
    void SetDefault(bool on);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool on) { m_cancel = on; }
    // Glyph: the icon shown left of the caption, made readable for the active style
    // (StyleGlyph) now and whenever the style or the palette changes.
    void SetGlyph(const QPixmap &glyph);
    // The glyph as it was given.
    QPixmap Glyph() const { return m_glyph; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyGlyph();
    QPixmap m_glyph;
    TModalResult m_modalResult = mrNone;
    bool m_default = false;
    bool m_cancel = false;
};

class TForm : public QDialog
{
    Q_OBJECT
public:
    // Forms owned by the application object have no parent.
    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    // Shows the form modally and returns its modal result.
    TModalResult ShowModal();
    bool InModal() const { return m_inModal; }
    TModalResult ModalResult() const { return m_modalResult; }
    // A result other than mrNone ends a modal form when the close query agrees.
    void SetModalResult(TModalResult mr);

    void SetClientSize(int width, int height);
    void SetClientWidth(int width) { SetClientSize(width, ClientHeight()); }
    void SetClientHeight(int height) { SetClientSize(ClientWidth(), height); }
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    // Outer bounds (with the window frame) in screen coordinates.
    int Left() const;
    int Top() const;
    int OuterWidth() const;
    int OuterHeight() const;
    void SetLeftTop(int left, int top);

    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    void SetStayOnTop(bool on);

    TPosition Position() const { return m_position; }
    // Where the form is placed when it is shown next.
    void SetPosition(TPosition position) { m_position = position; }
    TDefaultMonitor DefaultMonitor() const { return m_defaultMonitor; }
    void SetDefaultMonitor(TDefaultMonitor monitor) { m_defaultMonitor = monitor; }
    // The screen the default monitor setting names.
    QScreen *DefaultScreen() const;
    // Places the form by its position setting now (done on every show).
    void ApplyPosition();

    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool on) { m_keyPreview = on; }
    // F11 shows the hint of the focused control (on by default).
    bool F11Hints() const { return m_f11Hints; }
    void SetF11Hints(bool on) { m_f11Hints = on; }

    // The visible, enabled buttons that Esc and Enter press (null when none).
    TButton *CancelButton() const;
    TButton *DefaultButton() const;

    // The text F11 shows for a control; the hint (tool tip) unless a form says otherwise.
    virtual QString HintOf(QWidget *control) const;
    // Shows a hint text in the self-closing hint box (nothing for an empty text).
    static void ShowHintBox(const QString &text);

protected:
    // False keeps the form open (a settings dialog after a failed check).
    virtual bool CloseQuery() { return true; }
    // Key preview: called before the focused control sees the key. Accept the event
    // to swallow the key; it arrives ignored.
    virtual void KeyDown(QKeyEvent *event) { Q_UNUSED(event); }
    // Called each time the form is shown, before it is placed and painted.
    virtual void FormShow() {}

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void accept() override { SetModalResult(mrOk); }
    void reject() override { SetModalResult(mrCancel); }

private:
    void applyBorder();
    TModalResult m_modalResult = mrNone;
    bool m_inModal = false;
    TFormBorderStyle m_borderStyle = TFormBorderStyle::bsSizeable;
    bool m_stayOnTop = false;
    TPosition m_position = TPosition::poDesigned;
    TDefaultMonitor m_defaultMonitor = TDefaultMonitor::ActiveForm;
    bool m_keyPreview = false;
    bool m_f11Hints = true;
    const QEvent *m_lastPreviewed = nullptr;
    int m_lastKey = 0;
    Qt::KeyboardModifiers m_lastModifiers;
    quint64 m_lastTimestamp = 0;
};

// Hint (tool tip) of a control.
void SetHint(QWidget *control, const QString &hint);
QString Hint(const QWidget *control);

// The rectangle of the given size centred in another (pure).
QRect CenterRect(const QRect &outer, const QSize &size);

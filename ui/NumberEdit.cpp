/*
 * Keeps a number and its text in step while the user types, steps or leaves a field. A typed key
 * is first judged by IsValidChar. The key release then parses the text into m_value without
 * touching the text, and a real loss of focus parses it again and rewrites it through SetValue.
 * The format setters also go through SetValue, so a changed setting redraws the stored number. The
 * range edit adds its limits on that same path, and the up-down widget steps its sibling edit
 * through IncrementValue, which starts from m_value.
 */
#include "NumberEdit.h"

#include "Application.h"
#include "StyleUtils.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

namespace {
constexpr unsigned MB_ICONHAND = 0x10;
}

// --- TCustomNumEdit ------------------------------------------------------------------------

TCustomNumEdit::TCustomNumEdit(QWidget *parent) : QLineEdit(parent) {}

// Accepts every character; keyPressEvent asks this virtual method, so a derived edit filters its
// typing by overriding it alone.
bool TCustomNumEdit::IsValidChar(QChar)
{
    return true;
}

void TCustomNumEdit::keyPressEvent(QKeyEvent *event)
{
    const QString t = event->text();
    // typed characters only: the editing keys (Delete gives DEL) and shortcuts pass
    if (t.size() == 1 && t[0].unicode() != 0x7F && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        !IsValidChar(t[0])) {
        MessageBeep(MB_ICONHAND);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TCustomNumEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // A mouse click keeps the caret where the user put it; selecting everything there would undo
    // the click.
    if (m_autoSelect && event->reason() != Qt::MouseFocusReason)
        selectAll();
}

bool TCustomNumEdit::IsRealFocusChange(const QFocusEvent *event)
{
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

// --- TNumberEdit ---------------------------------------------------------------------------

TNumberEdit::TNumberEdit(QWidget *parent) : TCustomNumEdit(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setText(QStringLiteral("0"));
}

TNumberFormat TNumberEdit::format() const
{
    return TNumberFormat{m_numMode, m_bits, m_digits, m_groupDigits, m_prefix, m_bytes};
}

// Parses the text as it stands and leaves m_value alone; a caller that wants the result stored
// passes it to SetValue, as focusOutEvent does.
qint64 TNumberEdit::Value()
{
    const qint64 v = ParseNumberText(text(), m_prefix, m_inpNumMd, m_convertError);
    if (m_convertError)
        MessageBeep(MB_ICONHAND);
    return v;
}

void TNumberEdit::SetValue(qint64 value)
{
    // Read before setText, which resets the modified flag of a QLineEdit. Redrawing the same
    // number in another format therefore keeps the flag as it was, while a different number sets
    // it.
    const bool modified = isModified() || value != m_value;
    m_value = value;
    setText(FormatNumberText(m_value, format()));
    setModified(modified);
    deselect();
    setCursorPosition(int(text().size()));
}

void TNumberEdit::IncrementValue(int delta)
{
    // Steps from the stored number, not from a fresh parse. SetValue is virtual, so in a range
    // edit of 0..100 a step of 1 from 100 stays at 100.
    SetValue(m_value + delta);
}

bool TNumberEdit::IsValidChar(QChar key)
{
    const QString t = text().trimmed();
    const bool wholeSelected = hasSelectedText() && selectedText() == text();
    // The first character of the text decides the input mode. If the field is empty or wholly
    // selected, the typed key will become that first character, so it decides instead: with "0" in
    // the field, typing 5 asks about '0', but with that "0" selected it asks about '5'.
    const QChar decider = (!t.isEmpty() && !wholeSelected) ? t[0] : key;
    if (m_prefix)
        m_inpNumMd = NumModeOfPrefix(decider);
    // Control characters such as Backspace (8) and Enter (13), and the space (32), pass in every
    // mode.
    if (key.unicode() < 33)
        return true;
    return NumModeAcceptsChar(m_inpNumMd, key);
}

void TNumberEdit::keyReleaseEvent(QKeyEvent *event)
{
    TCustomNumEdit::keyReleaseEvent(event);
    // A local flag, so half-typed text neither beeps nor changes CheckError; that is left to
    // Value(). The text is not reformatted here either, as that would move the caret during
    // typing.
    bool error = false;
    m_value = ParseNumberText(text(), m_prefix, m_inpNumMd, error);
}

void TNumberEdit::focusOutEvent(QFocusEvent *event)
{
    TCustomNumEdit::focusOutEvent(event);
    if (IsRealFocusChange(event))
        SetValue(Value());
}

void TNumberEdit::SetBits(int bits)
{
    // Zero stands for the default width of 32 bits.
    if (bits == 0)
        bits = 32;
    if (bits != m_bits) {
        m_bits = bits;
        // Formats the stored number again under the new setting, as the setters below do. The call
        // is virtual, so a range edit also clamps here.
        SetValue(m_value);
    }
}

void TNumberEdit::SetDigits(int digits)
{
    if (digits != m_digits) {
        m_digits = digits;
        SetValue(m_value);
    }
}

void TNumberEdit::SetPrefix(bool on)
{
    if (on != m_prefix) {
        m_prefix = on;
        SetValue(m_value);
    }
}

void TNumberEdit::SetBytes(bool on)
{
    if (on != m_bytes) {
        m_bytes = on;
        SetValue(m_value);
    }
}

void TNumberEdit::SetGroupDigits(int n)
{
    if (n != m_groupDigits) {
        m_groupDigits = n;
        SetValue(m_value);
    }
}

void TNumberEdit::SetNumMode(TNumMode mode)
{
    // Set even when the display mode stays the same, because typing a prefix may have moved the
    // input mode away from it.
    m_inpNumMd = mode;
    if (mode != m_numMode) {
        m_numMode = mode;
        SetValue(m_value);
    }
}

// --- TRangeEdit ----------------------------------------------------------------------------

TRangeEdit::TRangeEdit(QWidget *parent) : TNumberEdit(parent) {}

// Equal bounds switch the limit off: 150 becomes 100 in the range 0..100 but stays 150 when both
// bounds are 0. Key releases write m_value directly, so the stored number can lie outside the
// range until the next call.
void TRangeEdit::SetValue(qint64 value)
{
    if (m_minValue != m_maxValue) {
        if (value < m_minValue)
            value = m_minValue;
        else if (value > m_maxValue)
            value = m_maxValue;
    }
    TNumberEdit::SetValue(value);
}

void TRangeEdit::SetMinValue(qint64 v)
{
    m_minValue = v;
    // Applies the new bound to the stored number at once: raising the minimum from 0 to 10 turns a
    // stored 5 into 10.
    SetValue(m_value);
}

// Set the bounds before the value. A value of 500 given while the maximum is still 100 is stored
// as 100, and raising the maximum to 1000 afterwards does not bring it back.
void TRangeEdit::SetMaxValue(qint64 v)
{
    m_maxValue = v;
    SetValue(m_value);
}

void TRangeEdit::CheckRange()
{
    const qint64 v = Value();
    // With the range check off, an outside value is not an error and the SetValue below clamps it,
    // so 150 in 0..100 becomes 100. With it on, the throw comes before SetValue and the typed text
    // stays for correction.
    if (m_rangeCheck && m_minValue != m_maxValue && (v < m_minValue || v > m_maxValue)) {
        m_rangeError = true;
        throw EUserRangeError(m_minValue, m_maxValue, NumMode());
    }
    m_rangeError = false;
    SetValue(v);
}

void TRangeEdit::focusOutEvent(QFocusEvent *event)
{
    // Calls past TNumberEdit on purpose: its handler would run SetValue(Value()), which clamps the
    // number before CheckRange could see that it was out of range.
    TCustomNumEdit::focusOutEvent(event);
    if (!IsRealFocusChange(event))
        return;
    try {
        CheckRange();
    } catch (const EUserRangeError &e) {
        MessageBeep(MB_ICONHAND);
        // Copied because the exception object is gone by the time the timer fires.
        const QString message = e.Message();
        // back into the control, then the error box; the focus the box takes is no
        // reason to check again
        QPointer<TRangeEdit> self(this);
        // Runs once the current focus change is finished, as taking the focus back inside the
        // focus-out event would clash with it. Passing this as context drops the call if the edit
        // is destroyed first.
        QTimer::singleShot(0, this, [self, message] {
            if (!self)
                return;
            // Not a mouse reason, so with auto-select on the rejected text is selected and the
            // next key replaces it.
            self->setFocus(Qt::OtherFocusReason);
            Application().ShowException(message);
        });
    }
}

// --- TFloatEdit ----------------------------------------------------------------------------

TFloatEdit::TFloatEdit(QWidget *parent) : TCustomNumEdit(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetValue(0);
    setModified(false);
}

double TFloatEdit::GetValue()
{
    const QString t = text();
    // Text that is only the start of a number yields the last number read. Deleting "12" one
    // character at a time stores 1 after the first key release, so leaving the empty field brings
    // back 1.
    if (t.isEmpty() || t == u" " || t == u"+" || t == u"-")
        return m_value;
    double v = 0;
    if (!ParseFloatEditText(t, m_floatFormat, v))
        throw EConvertError(SafeFormat(dgtx("dialogs", "'%s' is not a valid floating point value"), t));
    return v;
}

void TFloatEdit::SetValue(double value)
{
    // Taken before setText clears the flag, as in TNumberEdit::SetValue.
    const bool modified = isModified() || value != m_value;
    m_value = value;
    setText(FloatEditText(m_value, m_floatFormat, m_digits, m_decimal, m_thSep));
    setModified(modified);
}

bool TFloatEdit::IsValidChar(QChar key)
{
    return FloatEditAcceptsChar(key);
}

void TFloatEdit::IncrementValue(int delta)
{
    // The step is delta times the multiplier: with a multiplier of 0.5, one step up from 2 gives
    // 2.5.
    SetValue(delta * m_mult + m_value);
}

void TFloatEdit::keyReleaseEvent(QKeyEvent *event)
{
    TCustomNumEdit::keyReleaseEvent(event);
    try {
        m_value = GetValue();
    } catch (const EConvertError &) {
        // half-typed text; checked when the focus leaves
    }
}

void TFloatEdit::focusOutEvent(QFocusEvent *event)
{
    TCustomNumEdit::focusOutEvent(event);
    if (!IsRealFocusChange(event))
        return;
    // If GetValue raises, SetValue is not reached, so the text stays as typed and m_value keeps
    // the last number that could be read.
    Application().Guard([this] { SetValue(GetValue()); });
}

void TFloatEdit::SetDigits(int digits)
{
    if (digits != m_digits) {
        m_digits = digits;
        SetValue(m_value);
    }
}

void TFloatEdit::SetDecimal(int decimals)
{
    if (decimals != m_decimal) {
        m_decimal = decimals;
        SetValue(m_value);
    }
}

void TFloatEdit::SetFloatFormat(TNumFloatFormat format)
{
    if (format != m_floatFormat) {
        m_floatFormat = format;
        SetValue(m_value);
    }
}

void TFloatEdit::SetThSeparator(QChar sep)
{
    if (sep != m_thSep) {
        m_thSep = sep;
        SetValue(m_value);
    }
}

// --- TNumUpDown ----------------------------------------------------------------------------

TNumUpDown::TNumUpDown(QWidget *parent) : QWidget(parent)
{
    resize(16, 21);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Called directly because Qt holds back the resize event of a hidden widget until it is shown.
    calcRects();
}

// The duplicate check throws before anything changes, so the previous association survives. Only a
// number edit with the same parent is taken, since place() copies its coordinates; anything else,
// null included, clears the association.
void TNumUpDown::SetAssociate(QWidget *control)
{
    if (control && parentWidget()) {
        for (TNumUpDown *other : parentWidget()->findChildren<TNumUpDown *>(Qt::FindDirectChildrenOnly)) {
            if (other != this && other->m_associate && other->m_associate == control)
                throw Exception(SafeFormat(dgtx("dialogs", "%s is already associated with %s"), control->objectName(),
                                           other->objectName()));
        }
    }
    auto *edit = qobject_cast<TCustomNumEdit *>(control);
    if (edit && edit->parentWidget() == parentWidget()) {
        m_associate = edit;
        place();
    } else {
        m_associate = nullptr;
    }
}

void TNumUpDown::SetAlignButton(TUDAlignButton a)
{
    if (a != m_alignButton) {
        m_alignButton = a;
        place();
    }
}

// Runs when the associate or the side is set, so the edit needs its final geometry by then. For an
// edit at x 100 and 60 wide, the buttons go to x 160 on the right or 84 on the left.
void TNumUpDown::place()
{
    if (!m_associate)
        return;
    const QRect g = m_associate->geometry();
    const int x = m_alignButton == TUDAlignButton::Right ? g.x() + g.width() : g.x() - 16;
    setGeometry(x, g.y(), 16, g.height());
}

void TNumUpDown::calcRects()
{
    // The halves share one row so that their borders fall on a single line. At height 21, half is
    // 10: the upper covers rows 0 to 10 and the lower rows 10 to 20.
    const int half = height() / 2;
    m_rUp = QRect(0, 0, width(), half + 1);
    m_rDown = QRect(0, half, width(), height() - half);
}

void TNumUpDown::UpClick()
{
    // The edit is stepped first, so the handler already sees the new number; the handler also runs
    // when no edit is associated.
    if (m_associate)
        m_associate->IncrementValue(m_increment);
    if (m_onUpClick)
        m_onUpClick(this);
}

void TNumUpDown::DownClick()
{
    if (m_associate)
        m_associate->IncrementValue(-m_increment);
    if (m_onDownClick)
        m_onDownClick(this);
}

void TNumUpDown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    auto drawHalf = [&](const QRect &r, bool pressed, QStyle::PrimitiveElement arrow) {
        QStyleOption opt;
        opt.initFrom(this);
        opt.rect = r;
        if (pressed)
            opt.state |= QStyle::State_Sunken;
        if (!isEnabled())
            opt.state &= ~QStyle::State_Enabled;
        p.fillRect(r, palette().color(pressed ? QPalette::Mid : QPalette::Button));
        opt.rect = r.adjusted(3, 2, -3, -2);
        style()->drawPrimitive(arrow, &opt, &p, this);
        p.setPen(ColorToQColor(StyleSystemColor(isEnabled() ? clBtnShadow : clActiveBorder)));
        p.setBrush(Qt::NoBrush);
        // One less in each direction, because drawRect with a one-pixel pen paints one pixel
        // beyond the given width and height.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    };
    drawHalf(m_rUp, m_upDown, QStyle::PE_IndicatorArrowUp);
    drawHalf(m_rDown, m_downDown, QStyle::PE_IndicatorArrowDown);
}

void TNumUpDown::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPoint pt = event->position().toPoint();
    // The shared middle row counts as the upper half on a press. Pressing only records the half;
    // the step is made on release.
    if (pt.y() < height() / 2 + 1 && m_rUp.contains(pt))
        m_upDown = true;
    else if (m_rDown.contains(pt))
        m_downDown = true;
    update();
}

void TNumUpDown::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    const QPoint pt = event->position().toPoint();
    const bool up = m_upDown, down = m_downDown;
    // Cleared before the click is carried out, so a handler that opens a window does not leave the
    // button drawn as pressed. A release outside the pressed half cancels the step.
    m_upDown = m_downDown = false;
    update();
    if (up && m_rUp.contains(pt))
        UpClick();
    else if (down && m_rDown.contains(pt))
        DownClick();
}

void TNumUpDown::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Plus) {
        UpClick();
        return;
    }
    if (event->key() == Qt::Key_Minus) {
        DownClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TNumUpDown::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    calcRects();
    update();
}

void TNumUpDown::changeEvent(QEvent *event)
{
    // The colours and arrows depend on the enabled state, so a change needs a repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void TNumUpDown::enterEvent(QEnterEvent *event)
{
    m_mouseInControl = true;
    update();
    QWidget::enterEvent(event);
}

void TNumUpDown::leaveEvent(QEvent *event)
{
    m_mouseInControl = false;
    update();
    QWidget::leaveEvent(event);
}

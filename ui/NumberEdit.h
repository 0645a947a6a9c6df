// Single-line edits for numbers: TNumberEdit (64-bit integers in decimal, hexadecimal, octal
// or binary), TRangeEdit (integers limited to a range), TFloatEdit (floating-point values) and
// TNumUpDown (two small arrow buttons stepping an associated number edit). The edits filter
// the typed characters, keep value and text in step and reformat the text when the focus
// leaves them. The texts themselves follow the rules of foundation/NumberModes.
#pragma once

#include "foundation/Exceptions.h"
#include "foundation/NumberModes.h"

#include <QLineEdit>
#include <QPointer>
#include <functional>

// A value left outside the range of a TRangeEdit.
class EUserRangeError : public Exception
{
public:
    EUserRangeError(qint64 minValue, qint64 maxValue, TNumMode mode)
        : Exception(RangeErrorText(minValue, maxValue, mode))
    {
    }
};

class TCustomNumEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TCustomNumEdit(QWidget *parent = nullptr);

    virtual bool IsValidChar(QChar key);
    virtual void IncrementValue(int delta) { Q_UNUSED(delta); }

    // The text is selected when the control is entered other than by a mouse click.
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool on) { m_autoSelect = on; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    // Focus losses that validate: not the ones to a popup or another window (such as the
    // control's own error box).
    static bool IsRealFocusChange(const QFocusEvent *event);

private:
    bool m_autoSelect = true;
};

class TNumberEdit : public TCustomNumEdit
{
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget *parent = nullptr);

    // Parses the text (beeps and sets CheckError on a group that cannot be read).
    qint64 Value();
    virtual void SetValue(qint64 value);
    // The stored value (follows the text after each key release).
    qint64 StoredValue() const { return m_value; }
    bool CheckError() const { return m_convertError; }
    void IncrementValue(int delta) override;
    bool IsValidChar(QChar key) override;

    int Bits() const { return m_bits; }
    void SetBits(int bits);
    int Digits() const { return m_digits; }
    void SetDigits(int digits);
    bool Prefix() const { return m_prefix; }
    void SetPrefix(bool on);
    bool Bytes() const { return m_bytes; }
    void SetBytes(bool on);
    int GroupDigits() const { return m_groupDigits; }
    void SetGroupDigits(int n);
    TNumMode NumMode() const { return m_numMode; }
    void SetNumMode(TNumMode mode);
    // The mode of the text being typed.
    TNumMode InputMode() const { return m_inpNumMd; }
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment a) { setAlignment(a); }

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    TNumberFormat format() const;
    qint64 m_value = 0;

private:
    int m_bits = 32;
    int m_digits = 0;
    int m_groupDigits = 0;
    bool m_convertError = false;
    bool m_prefix = true;
    bool m_bytes = false;
    TNumMode m_inpNumMd = TNumMode::Decimal;
    TNumMode m_numMode = TNumMode::Decimal;
};

class TRangeEdit : public TNumberEdit
{
    Q_OBJECT
public:
    explicit TRangeEdit(QWidget *parent = nullptr);

    // Clamps into MinValue..MaxValue when the two differ.
    void SetValue(qint64 value) override;
    qint64 MinValue() const { return m_minValue; }
    void SetMinValue(qint64 v);
    qint64 MaxValue() const { return m_maxValue; }
    void SetMaxValue(qint64 v);
    bool RangeCheck() const { return m_rangeCheck; }
    void SetRangeCheck(bool on) { m_rangeCheck = on; }
    bool RangeError() const { return m_rangeError; }

    // The check made when the focus leaves: parses the text; a value outside the range
    // sets RangeError and raises EUserRangeError, one inside is formatted again.
    void CheckRange();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    qint64 m_minValue = 0;
    qint64 m_maxValue = 100;
    bool m_rangeError = false;
    bool m_rangeCheck = true;
};

class TFloatEdit : public TCustomNumEdit
{
    Q_OBJECT
public:
    explicit TFloatEdit(QWidget *parent = nullptr);

    // Raises EConvertError on a text that is not a number.
    virtual double GetValue();
    virtual void SetValue(double value);
    double Value() { return GetValue(); }
    bool IsValidChar(QChar key) override;
    void IncrementValue(int delta) override;

    int Digits() const { return m_digits; }
    void SetDigits(int digits);
    int Decimal() const { return m_decimal; }
    void SetDecimal(int decimals);
    TNumFloatFormat FloatFormat() const { return m_floatFormat; }
    void SetFloatFormat(TNumFloatFormat format);
    QChar ThSeparator() const { return m_thSep; }
    void SetThSeparator(QChar sep);
    double StepMultiplier() const { return m_mult; }
    void SetStepMultiplier(double mult) { m_mult = mult; }

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_digits = 10;
    int m_decimal = 2;
    double m_mult = 1.0;
    double m_value = 0;
    TNumFloatFormat m_floatFormat = TNumFloatFormat::Fixed;
    QChar m_thSep;
};

enum class TUDAlignButton { Left, Right };

class TNumUpDown : public QWidget
{
    Q_OBJECT
public:
    explicit TNumUpDown(QWidget *parent = nullptr);

    TCustomNumEdit *Associate() const { return m_associate; }
    // Raises Exception when another up-down button of the same parent has the control.
    void SetAssociate(QWidget *control);
    int Increment() const { return m_increment; }
    void SetIncrement(int n) { m_increment = n; }
    TUDAlignButton AlignButton() const { return m_alignButton; }
    void SetAlignButton(TUDAlignButton a);
    void SetOnUpClick(std::function<void(TNumUpDown *)> h) { m_onUpClick = std::move(h); }
    void SetOnDownClick(std::function<void(TNumUpDown *)> h) { m_onDownClick = std::move(h); }

    void UpClick();
    void DownClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void place();
    void calcRects();
    QPointer<TCustomNumEdit> m_associate;
    int m_increment = 1;
    bool m_upDown = false;
    bool m_downDown = false;
    QRect m_rUp, m_rDown;
    bool m_mouseInControl = false;
    TUDAlignButton m_alignButton = TUDAlignButton::Right;
    std::function<void(TNumUpDown *)> m_onUpClick, m_onDownClick;
};

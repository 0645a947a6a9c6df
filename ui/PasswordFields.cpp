/*
 * Paints a red, yellow and green strength bar and sets up line edits for passwords. The bar widget
 * keeps a number and repaints when it changes; the drawing routine colours each column by its
 * position, then covers the part beyond the quality. The length limit for stored passwords counts
 * UTF-8 bytes, not characters. The validator that refuses over-long input and the function that
 * trims a text share one byte count and one limit, so they agree on what fits.
 */
#include "PasswordFields.h"

#include "foundation/PasswordCipher.h"
#include "foundation/PasswordQuality.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QValidator>
#include <cmath>

namespace {

int interpolate(int from, int to, int step, int steps)
{
    // Fractions are kept until the final rounding: from 255 to 0 at step 1 of 4 gives 191.25, so
    // 191.
    return int(std::lround(double(to - from) * step / steps + from));
}

TColor ramp(TColor a, TColor b, int step, int steps)
{
    // A bar 0 or 1 pixel wide has a half of 0; returning the first colour avoids a division by
    // zero.
    if (steps <= 0)
        return a;
    return RGB(interpolate(GetRValue(a), GetRValue(b), step, steps),
               interpolate(GetGValue(a), GetGValue(b), step, steps),
               interpolate(GetBValue(a), GetBValue(b), step, steps));
}

int storedBytes(const QString &text)
{
    return int(text.toUtf8().size());
}

// Refuses every change that makes a too long text longer; a text that is too long already
// (set by the program) can still be shortened.
class TStoredPasswordValidator : public QValidator
{
public:
    explicit TStoredPasswordValidator(QLineEdit *edit) : QValidator(edit)
    {
        // Qt emits textChanged after validating, so during validate the field still holds the size
        // of the text before the change.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &t) { m_lastBytes = storedBytes(t); });
        m_lastBytes = storedBytes(edit->text());
    }
    State validate(QString &input, int &) const override
    {
        // The second comparison is strict: in a text already over the limit, deleting a letter
        // passes, but replacing it with one of equal size is refused.
        const int bytes = storedBytes(input);
        return bytes <= PasswordByteLimit() || bytes < m_lastBytes ? Acceptable : Invalid;
    }

private:
    int m_lastBytes = 0;
};

} // namespace

TColor QualityBarColor(int x, int width)
{
    const int half = width / 2;
    if (x <= half)
        return ramp(clRed, clYellow, x, half);
    return ramp(clYellow, clGreen, x - half, half);
}

void DrawQualityBar(QPainter &painter, const QRect &rect, int quality, const QColor &background)
{
    const QPen savedPen = painter.pen();
    const QBrush savedBrush = painter.brush();
    const int w = rect.width();
    for (int x = 0; x < w; ++x) {
        painter.setPen(ColorToQColor(QualityBarColor(x, w)));
        painter.drawLine(rect.left() + x, rect.top(), rect.left() + x, rect.bottom());
    }
    // At width 200 and quality 45 the background starts at column 90. At 100 it would start past
    // the right edge, so nothing is covered.
    const int filled = rect.left() + w * quality / 100;
    if (filled <= rect.right())
        painter.fillRect(QRect(QPoint(filled, rect.top()), rect.bottomRight()), background);
    // The frame lies inside the rectangle, one pixel wide.
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.drawText(rect, Qt::AlignCenter, QString::number(quality) + QLatin1Char('%'));
    painter.setPen(savedPen);
    painter.setBrush(savedBrush);
}

TQualityBar::TQualityBar(QWidget *parent)
    : QWidget(parent)
{
}

void TQualityBar::SetQuality(int quality)
{
    if (quality == m_quality)
        return;
    m_quality = quality;
    update();
}

void TQualityBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QWidget *w = window();
    DrawQualityBar(p, rect(), m_quality, w->palette().color(QPalette::Window));
}

int ShownPasswordQuality(const QString &password, int minLength)
{
    return password.size() < minLength ? 0 : PasswordQuality(password);
}

QString FitPasswordToStore(const QString &text)
{
    QString s = text;
    // Each chop removes one UTF-16 unit, which can split a surrogate pair; the high half left at
    // the end is then dropped too.
    while (!s.isEmpty() && storedBytes(s) > PasswordByteLimit()) {
        s.chop(1);
        if (!s.isEmpty() && s.back().isHighSurrogate())
            s.chop(1);
    }
    return s;
}

void LimitPasswordField(QLineEdit *edit)
{
    edit->setValidator(new TStoredPasswordValidator(edit));
}

QLineEdit *NewStoredPasswordEdit(QWidget *parent, const QString &objectName, const QString &placeholder,
                                 QLabel *label)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    MakePasswordField(edit);
    LimitPasswordField(edit);
    edit->setPlaceholderText(placeholder);
    label->setBuddy(edit);
    return edit;
}

void MakePasswordField(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    // 42 is the character code of the asterisk. The call replaces any style sheet the field had
    // before.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}

void ConnectRevealToggle(QAbstractButton *toggle, const QList<QLineEdit *> &fields)
{
    toggle->setCheckable(true);
    // The lambda copies plain pointers, so the fields must live as long as the toggle can change.
    QObject::connect(toggle, &QAbstractButton::toggled, toggle, [fields](bool down) {
        for (QLineEdit *e : fields)
            e->setEchoMode(down ? QLineEdit::Normal : QLineEdit::Password);
    });
}

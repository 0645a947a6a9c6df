/*
 * Paints the notification icons at run time from discs, arrows and letters, so no image files are
 * read. TrayIconImage hands a name to draw, which picks the shapes by that name and paints them
 * from back to front; an unknown name comes back as a null pixmap and ends as a null icon.
 * NotifyIconName and AnimationFrameName build names that draw understands, so the spelling must
 * stay the same on both sides.
 */
#include "TrayIconImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace {

// A circular arrow around the centre, starting at the angle given (degrees).
void drawArrow(QPainter &p, int size, const QColor &color, double startDeg)
{
    const double c = size / 2.0;
    const double r = size * 0.30;
    QPen pen(color, size * 0.11, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF box(c - r, c - r, 2 * r, 2 * r);
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The arc
    // covers 270 degrees and leaves a quarter open.
    p.drawArc(box, int(startDeg * 16), int(270 * 16));
    // the head at the end of the arc
    const double end = (startDeg + 270) * M_PI / 180.0;
    // The sine is subtracted because y grows downwards. With size 32 and start 60 the arc ends at
    // 330 degrees, which puts the tip near (24.3, 20.8), right of and below the centre.
    const QPointF tip(c + r * std::cos(end), c - r * std::sin(end));
    const double a = size * 0.14;
    const QPointF dirTangent(-std::sin(end), -std::cos(end)); // direction of travel
    const QPointF normal(std::cos(end), -std::sin(end));
    QPainterPath head;
    head.moveTo(tip + dirTangent * a);
    head.lineTo(tip + normal * a * 0.9);
    head.lineTo(tip - normal * a * 0.9);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
}

void drawDisc(QPainter &p, int size, const QColor &fill)
{
    p.setPen(QPen(fill.darker(150), size / 32.0 + 0.5));
    p.setBrush(fill);
    // The inset of 1.5 leaves room for half the outline, which is 2.5 wide at size 64, so the edge
    // is not cut off.
    p.drawEllipse(QRectF(1.5, 1.5, size - 3.0, size - 3.0));
}

void drawLetter(QPainter &p, int size, const QString &letter, const QColor &color)
{
    QFont f = p.font();
    f.setBold(true);
    // The minimum matters at size 16, where 36 per cent would give only 5 pixels.
    f.setPixelSize(qMax(6, int(size * 0.36)));
    p.setFont(f);
    p.setPen(color);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, letter);
}

QColor kindColor(QChar letter)
{
    switch (letter.unicode()) {
    case 'R': return QColor(0x2e, 0x8b, 0x57); // restore: green
    case 'V': return QColor(0x6a, 0x4c, 0x9c); // verify: violet
    case 'C': return QColor(0xc0, 0x6c, 0x10); // clean-up: orange
    default: return QColor(0x1f, 0x5f, 0xb0);  // backup: blue
    }
}

QPixmap draw(const QString &name, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("BIC") || name == QLatin1String("BICC")) {
        drawDisc(p, size, kindColor(QLatin1Char('B')));
        drawArrow(p, size, name == QLatin1String("BIC") ? Qt::white : QColor(0xff, 0xd7, 0x00), 60);
    } else if (name == QLatin1String("BICB")) {
        // old style: a drive with a green light
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), size / 32.0 + 0.5));
        p.setBrush(QColor(0xb0, 0xb0, 0xb8));
        p.drawRoundedRect(QRectF(size * 0.08, size * 0.28, size * 0.84, size * 0.44), size * 0.06, size * 0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0xc0, 0x20));
        p.drawEllipse(QRectF(size * 0.70, size * 0.44, size * 0.12, size * 0.12));
    } else if (name == QLatin1String("BICA")) {
        drawDisc(p, size, QColor(0xc6, 0x28, 0x28));
        drawLetter(p, size, QStringLiteral("!"), Qt::white);
    } else if (name.size() == 3 && name.endsWith(QLatin1String("IC"))) {
        // "BIC" also has this form but was taken by the first branch, so B need not be accepted
        // here.
        const QChar k = name.at(0);
        if (k != QLatin1Char('R') && k != QLatin1Char('V') && k != QLatin1Char('C'))
            return QPixmap();
        drawDisc(p, size, kindColor(k));
        drawLetter(p, size, QString(k), Qt::white);
    } else if (name.size() == 3 && name.at(1) == QLatin1Char('M') && name.at(2) >= QLatin1Char('0')
               && name.at(2) <= QLatin1Char('5')) {
        const QChar k = name.at(0);
        if (!QStringLiteral("BRVC").contains(k))
            return QPixmap();
        const int frame = name.at(2).unicode() - '0';
        drawDisc(p, size, kindColor(k));
        // Each frame turns the arrow 60 degrees clockwise: frame 0 starts at 90, frame 1 at 30,
        // frame 5 at -210. Six frames make a full turn, so frame 0 follows frame 5 without a jump.
        drawArrow(p, size, QColor(255, 255, 255, 170), 90 - frame * 60);
        drawLetter(p, size, QString(k), Qt::white);
    } else {
        return QPixmap();
    }
    return pm;
}

} // namespace

QIcon TrayIconImage(const QString &name, bool large)
{
    const QPixmap pm = draw(name, large ? 64 : 32);
    if (pm.isNull())
        return QIcon();
    QIcon icon(pm);
    // The small icon carries a separately painted 16 pixel image, so its lines and letter are
    // sized for that instead of being scaled down from 32.
    if (!large)
        icon.addPixmap(draw(name, 16));
    return icon;
}

QString NotifyIconName(int oldIcon)
{
    switch (oldIcon) {
    case 1: return QStringLiteral("BICC");
    case 2: return QStringLiteral("BICB");
    default: return QStringLiteral("BIC");
    }
}

QString AnimationFrameName(const QString &letter, int frame)
{
    // The double remainder keeps the digit within 0 to 5 for negative numbers too: 7 gives 1, and
    // -1 gives 5.
    return letter.left(1) + QLatin1Char('M') + QString::number(((frame % 6) + 6) % 6);
}

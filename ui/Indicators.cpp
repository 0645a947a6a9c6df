/*
 * Paints round status lamps whose colour follows an on/off flag. TCustomIndicator holds the flag
 * and both colours, and its setters request a repaint; the two derived classes choose the starting
 * colours and draw the circles. The diameter comes from the height alone, so extra width stays
 * empty on the right.
 */
#include "Indicators.h"

#include <QEvent>
#include <QPainter>

namespace {
// A circle in the box from (left, top) to (right, bottom), the right and bottom edge
// excluded, as the classic ellipse call draws it.
QRectF circleBox(int left, int top, int right, int bottom)
{
    // The half pixel centres a one-pixel pen on the pixels: a box from 0 to 16 gives a 15 wide
    // rectangle at 0.5, whose outline covers exactly 0 to 16.
    return QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
}
} // namespace

TColor SpotIndicatorColor(bool enabled, bool indicate, TColor colorOn, TColor colorOff)
{
    if (!enabled)
        return clBtnFace;
    return indicate ? colorOn : colorOff;
}

QRect SpotIndicatorInnerRect(int height, int border)
{
    // Height 16 and border 2 give an inset of 3 and a 10 by 10 square, from 3 to 13.
    const int b = border + 1;
    return QRect(b, b, height - 2 * b, height - 2 * b);
}

TCustomIndicator::TCustomIndicator(QWidget *parent) : QWidget(parent)
{
    resize(16, 16);
}

void TCustomIndicator::SetColorOff(TColor c)
{
    m_colorOff = c;
    update();
}

void TCustomIndicator::SetColorOn(TColor c)
{
    m_colorOn = c;
    update();
}

void TCustomIndicator::setIndicate(bool on)
{
    m_indicate = on;
    update();
}

void TCustomIndicator::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

TSpotIndicator::TSpotIndicator(QWidget *parent) : TCustomIndicator(parent)
{
    m_colorOff = clWhite;
    m_colorOn = clRed;
}

void TSpotIndicator::SetBorder(int border)
{
    m_border = border;
    update();
}

void TSpotIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const int h = height();
    p.setPen(QPen(ColorToQColor(clGray), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(circleBox(0, 0, h, h));
    // the lower-right rim, from the bottom-left to the top-right point
    p.setPen(QPen(ColorToQColor(clSilver), 1));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so the
    // arc runs from 225 degrees through the bottom and the right to 45.
    p.drawArc(circleBox(0, 0, h, h), 225 * 16, 180 * 16);
    p.setPen(QPen(ColorToQColor(clSilver), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(circleBox(1, 1, h - 1, h - 1));
    const QRect inner = SpotIndicatorInnerRect(h, m_border);
    p.setBrush(ColorToQColor(SpotIndicatorColor(isEnabled(), m_indicate, m_colorOn, m_colorOff)));
    // QRect::right() would be one less than left + width, while circleBox expects the excluded
    // edge.
    p.drawEllipse(circleBox(inner.left(), inner.top(), inner.left() + inner.width(), inner.top() + inner.height()));
}

TLamp::TLamp(QWidget *parent) : TCustomIndicator(parent)
{
    m_colorOff = clGray;
    // Blue comes first in a TColor, so this is red E4, green BC, blue 1B: an amber tone.
    m_colorOn = 0x1BBCE4;
    m_indicate = true;
}

void TLamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const int h = height();
    // A pen of width 0 is cosmetic in Qt: one pixel wide under any scaling.
    p.setPen(QPen(ColorToQColor(clGray), 0));
    p.setBrush(ColorToQColor(m_indicate ? m_colorOn : m_colorOff));
    p.drawEllipse(circleBox(0, 0, h - 1, h - 1));
}

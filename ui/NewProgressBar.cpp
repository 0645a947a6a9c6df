/*
 * Draws an animated stripe pattern, a position bar or a moving block, with the geometry kept in
 * free functions. A timer tick or enough nudges lead to Step, which advances m_current and asks
 * for a repaint. Painting then passes m_current by reference to the geometry, which wraps it and,
 * for the bouncing block, flips the direction. So Step only adds, and the wrapping happens when
 * the widget is painted.
 */
#include "NewProgressBar.h"

#include "StyleUtils.h"
#include "Timer.h"
#include "WinUtils.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int FramePenWidth = 1;

// Right and bottom are exclusive here, unlike QRect::right(): edges 2 and 27 give a width of 25.
QRect fromEdges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}
} // namespace

// Height 11 with pen 1 and border 1 gives 2. A border of 9 would give 10, more than 11 / 2 = 5, so
// the inset becomes 4 and three rows remain for the bar.
int ProgressBarInset(int height, int penWidth, int border)
{
    int m = penWidth + border;
    if (m > height / 2)
        m = height / 2 - 1;
    return m;
}

// Position 25 of 0..100 in a width of 104 with inset 2 fills 25 of the 100 inner pixels, from 2 to
// 27. Expects a position within min..max, as nothing here clamps it.
QRect NormalBarRect(int width, int height, int inset, int position, int min, int max)
{
    const int m = inset;
    return fromEdges(m, m, m + MulDiv(position - min, width - 2 * m, max - min), height - m);
}

// The offset counts from the end where the current run began, so the flip happens at both ends.
// Width 151, block 50, inset 2: at offset 98 the block starts at 100; at 99 the offset returns to
// 0, the direction flips and the block starts at 151 - 50 - 2 = 99, close to where it was.
QRect ReverseBlockRect(int width, int height, int inset, int blockWidth, int &offset, bool &forward)
{
    const int m = inset;
    if (offset >= width - blockWidth - 2) {
        offset = 0;
        forward = !forward;
    }
    const int left = forward ? offset + m : width - blockWidth - m - offset;
    return fromEdges(left, m, left + blockWidth, height - m);
}

// The offset is the block's right edge before clipping, so the block grows in at the left and
// shrinks out at the right. Width 151, block 50, inset 2: offset 30 draws 2..30, offset 100 draws
// 50..100, offset 180 draws 130..149, and at 196 it restarts at 5.
QRect ContinuousBlockRect(int width, int height, int inset, int blockWidth, int &offset)
{
    const int m = inset;
    if (offset >= width + blockWidth - blockWidth / 10)
        offset = blockWidth / 10;
    int right = offset;
    if (right > width - m)
        right = width - m;
    int left = offset - blockWidth;
    if (left < 2)
        left = m;
    return fromEdges(left, m, right, height - m);
}

QList<int> StripePositions(int width, int height, int &offset)
{
    QList<int> xs;
    // Without this a height of 0 would make the loop step 0 and the loop endless.
    if (height <= 0)
        return xs;
    if (offset >= 2 * height)
        offset = 0;
    // Width 150 and height 14 give a step of 28 and six stripes, at 0 to 140 plus the offset.
    for (int i = 0; i <= width + height; i += 2 * height)
        xs.append(i + offset);
    return xs;
}

// --- TCustomProgress -----------------------------------------------------------------------

TCustomProgress::TCustomProgress(QWidget *parent)
    : QWidget(parent), m_timer(new TTimer(this, 10))
{
    resize(150, 14);
    m_timer->SetEnabled(false);
    m_timer->SetInterval(m_interval);
    m_timer->SetOnTimer([this] { Step(); });
}

TCustomProgress::~TCustomProgress() = default;

// An unchanged status returns early, so Start() does not wake a bar that was paused while On;
// Pause(false) does. In the status Nudge the timer is off and steps come from Nudge().
void TCustomProgress::SetProgressStatus(TProgressStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    m_timer->SetEnabled(status == TProgressStatus::On);
    if (status == TProgressStatus::Nudge)
        m_nudgeCounter = 0;
    update();
}

// Resuming enables the timer without looking at the status.
void TCustomProgress::Pause(bool paused)
{
    m_timer->SetEnabled(!paused);
}

void TCustomProgress::Nudge()
{
    if (m_status != TProgressStatus::Nudge)
        return;
    // The interval serves as a count here: with 10, the eleventh nudge makes the step.
    ++m_nudgeCounter;
    if (m_nudgeCounter > m_interval) {
        Step();
        m_nudgeCounter = 0;
    }
}

// The handler sees the offset already advanced but not yet wrapped.
void TCustomProgress::Step()
{
    m_current += m_incr;
    if (m_onIncrement)
        m_onIncrement(this);
    update();
}

void TCustomProgress::SetProgressForeColor(TColor c)
{
    if (c != m_foreColor) {
        m_foreColor = c;
        update();
    }
}

void TCustomProgress::SetProgressBackColor(TColor c)
{
    if (c != m_backColor) {
        m_backColor = c;
        update();
    }
}

void TCustomProgress::SetInterval(int ms)
{
    if (ms != m_interval) {
        m_interval = ms;
        m_timer->SetInterval(ms);
        update();
    }
}

void TCustomProgress::SetIncrement(int pixels)
{
    if (pixels != m_incr) {
        m_incr = pixels;
        update();
    }
}

void TCustomProgress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), ColorToQColor(m_backColor));
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor fore = ColorToQColor(m_foreColor);
    p.setPen(fore);
    p.setBrush(fore);
    for (int x : StripePositions(w, h, m_current)) {
        // A slanted stripe h wide; as stripes repeat every 2 * h, the gaps are equally wide.
        const QPointF pts[4] = {QPointF(x - h, 1), QPointF(x, 1), QPointF(x - h, h - 1), QPointF(x - 2 * h, h - 1)};
        p.drawPolygon(pts, 4);
    }
}

// --- TNewProgressBar -----------------------------------------------------------------------

TNewProgressBar::TNewProgressBar(QWidget *parent) : TCustomProgress(parent)
{
    resize(151, 11);
    m_backColor = clBtnFace;
    Reset();
}

void TNewProgressBar::SetBarColor(TColor c)
{
    if (c != m_barColor) {
        m_barColor = c;
        update();
    }
}

void TNewProgressBar::SetBackColor(TColor c)
{
    SetProgressBackColor(c);
}

void TNewProgressBar::SetBarWidth(int w)
{
    if (w != m_barWidth) {
        m_barWidth = w;
        update();
    }
}

void TNewProgressBar::SetBorder(int b)
{
    if (b != m_border) {
        m_border = b;
        update();
    }
}

void TNewProgressBar::SetFlat(bool on)
{
    if (on != m_flat) {
        m_flat = on;
        update();
    }
}

void TNewProgressBar::SetTransparent(bool on)
{
    if (on != m_trans) {
        m_trans = on;
        update();
    }
}

void TNewProgressBar::SetMin(int v)
{
    if (v != m_min) {
        m_min = v;
        update();
    }
}

void TNewProgressBar::SetMax(int v)
{
    if (v != m_max) {
        m_max = v;
        update();
    }
}

void TNewProgressBar::SetPosition(int v)
{
    if (v != m_pos) {
        m_pos = v;
        update();
    }
}

// Resets even when the style is unchanged, so setting it again restarts the animation or puts a
// position bar back to 0.
void TNewProgressBar::SetStyle(TNewProgressBarStyle s)
{
    if (s != m_style) {
        m_style = s;
        update();
    }
    Reset();
}

void TNewProgressBar::Reset()
{
    if (m_style == TNewProgressBarStyle::Normal) {
        m_pos = 0;
        SetProgressStatus(TProgressStatus::Off);
    } else {
        SetProgressStatus(TProgressStatus::On);
        if (m_style == TNewProgressBarStyle::Reverse) {
            m_current = 0;
            m_barFwd = true;
        } else {
            // The same offset at which ContinuousBlockRect starts its next pass, 5 for a block of
            // 50.
            m_current = m_barWidth / 10;
        }
    }
    update();
}

int TNewProgressBar::inset() const
{
    return ProgressBarInset(height(), FramePenWidth, m_border);
}

QRect TNewProgressBar::BarRect()
{
    const int w = width(), h = height(), m = inset();
    switch (m_style) {
    case TNewProgressBarStyle::Reverse: return ReverseBlockRect(w, h, m, m_barWidth, m_current, m_barFwd);
    case TNewProgressBarStyle::Continuous: return ContinuousBlockRect(w, h, m, m_barWidth, m_current);
    default: return NormalBarRect(w, h, m, m_pos, m_min, m_max);
    }
}

void TNewProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int w = width(), h = height();

    TColor back = m_backColor, bar = m_barColor;
    if (StyleIsActive()) {
        back = StyleColor(TStyleColor::Panel, back);
        bar = StyleColor(TStyleColor::ComboBox, bar);
        // When the themed colours are too close for the bar to stand out, the bar's own colour is
        // used instead.
        if (ColorDistance(back, bar) < 50)
            bar = StyleSystemColor(m_barColor);
    }

    // Frame: a one-pixel outline filled with the parent's colour or the back colour.
    QColor fill = ColorToQColor(back);
    if (m_trans)
        fill = parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                              : ColorToQColor(StyleSystemColor(clBtnFace));
    p.fillRect(rect(), fill);
    p.setPen(QPen(ColorToQColor(StyleSystemColor(clBtnShadow)), FramePenWidth));
    p.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel beyond the given size, hence the - 1 to stay inside the
    // widget.
    p.drawRect(0, 0, w - 1, h - 1);
    // Lighter right and bottom edges over the shadow outline make the bar look sunken.
    if (!m_flat) {
        p.setPen(QPen(ColorToQColor(StyleSystemColor(clBtnHighlight)), FramePenWidth));
        p.drawLine(w - 1, 0, w - 1, h - 1);
        p.drawLine(0, h - 1, w - 1, h - 1);
    }

    const QRect r = BarRect();
    if (r.width() > 0 && r.height() > 0)
        p.fillRect(r, ColorToQColor(bar));
}

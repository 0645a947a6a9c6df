// The program's own progress bar: a position bar between a minimum and a maximum, or, for
// work of open length, a block that bounces back and forth or slides across and starts again.
// TCustomProgress supplies the animation timer; painted on its own it shows moving stripes.
// The geometry of the bar is a set of pure functions below, so that it is tested without a
// screen; the widgets only call them when they paint.
#pragma once

#include "Graphics.h"

#include <QRect>
#include <QWidget>
#include <functional>

class TTimer;

enum class TProgressStatus { On, Off, Nudge };
enum class TNewProgressBarStyle { Normal = 0, Reverse = 1, Continuous = 2 };

// --- geometry (pure) -----------------------------------------------------------------------

// Inset of the bar from the frame: pen width + border, at most height div 2 - 1.
int ProgressBarInset(int height, int penWidth, int border);
// The filled part of a position bar (left, top, right, bottom as drawn; right below left
// draws nothing, which is what a zero range gives).
QRect NormalBarRect(int width, int height, int inset, int position, int min, int max);
// The bouncing block. Restarts the offset and flips the direction at the right end.
QRect ReverseBlockRect(int width, int height, int inset, int blockWidth, int &offset, bool &forward);
// The sliding block. Restarts the offset at blockWidth div 10 after it left the bar.
QRect ContinuousBlockRect(int width, int height, int inset, int blockWidth, int &offset);
// Stripes of the plain animation: wraps the offset at 2 * height and gives the x of every stripe.
QList<int> StripePositions(int width, int height, int &offset);

// --- controls ------------------------------------------------------------------------------

class TCustomProgress : public QWidget
{
    Q_OBJECT
public:
    explicit TCustomProgress(QWidget *parent = nullptr);
    ~TCustomProgress() override;

    TProgressStatus ProgressStatus() const { return m_status; }
    void SetProgressStatus(TProgressStatus status);
    void Start() { SetProgressStatus(TProgressStatus::On); }
    void Stop() { SetProgressStatus(TProgressStatus::Off); }
    // Holds the timer while paused; the status stays.
    void Pause(bool paused);
    // One animation step per Interval + 1 nudges, only in the status TProgressStatus::Nudge.
    void Nudge();

    TColor ProgressForeColor() const { return m_foreColor; }
    void SetProgressForeColor(TColor c);
    TColor ProgressBackColor() const { return m_backColor; }
    void SetProgressBackColor(TColor c);
    int Interval() const { return m_interval; }
    void SetInterval(int ms);
    int Increment() const { return m_incr; }
    void SetIncrement(int pixels);
    void SetOnIncrement(std::function<void(TCustomProgress *)> handler) { m_onIncrement = std::move(handler); }

    // Animation offset in pixels.
    int ProgressCurrent() const { return m_current; }
    TTimer *ProgressTimer() const { return m_timer; }
    // One tick of the timer.
    void Step();

protected:
    void paintEvent(QPaintEvent *event) override;

    TProgressStatus m_status = TProgressStatus::Off;
    TTimer *m_timer;
    TColor m_foreColor = 0xFF0000;
    TColor m_backColor = 0x0000FF;
    std::function<void(TCustomProgress *)> m_onIncrement;
    int m_interval = 10;
    int m_current = 0;
    int m_incr = 2;
    int m_nudgeCounter = 0;
};

class TNewProgressBar : public TCustomProgress
{
    Q_OBJECT
public:
    explicit TNewProgressBar(QWidget *parent = nullptr);

    TColor BarColor() const { return m_barColor; }
    void SetBarColor(TColor c);
    TColor BackColor() const { return m_backColor; }
    void SetBackColor(TColor c);
    // Width of the moving block.
    int BarWidth() const { return m_barWidth; }
    void SetBarWidth(int w);
    int Border() const { return m_border; }
    void SetBorder(int b);
    bool Flat() const { return m_flat; }
    void SetFlat(bool on);
    // The frame is filled with the parent's colour.
    bool Transparent() const { return m_trans; }
    void SetTransparent(bool on);
    int Min() const { return m_min; }
    void SetMin(int v);
    int Max() const { return m_max; }
    void SetMax(int v);
    int Position() const { return m_pos; }
    void SetPosition(int v);
    TNewProgressBarStyle Style() const { return m_style; }
    void SetStyle(TNewProgressBarStyle s);
    bool BarForward() const { return m_barFwd; }

    void Reset();
    // The rectangle the bar or block takes at the next paint (advances the bounce state the
    // way painting does).
    QRect BarRect();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int inset() const;
    int m_barWidth = 50;
    int m_border = 1;
    int m_pos = 0;
    int m_min = 0;
    int m_max = 100;
    bool m_barFwd = true;
    bool m_flat = true;
    bool m_trans = true;
    TNewProgressBarStyle m_style = TNewProgressBarStyle::Normal;
    TColor m_barColor = 0xA07000;
};

// Small round status lamps: TSpotIndicator, a lamp with a sunken rim, and TLamp, a plain
// filled circle. Both paint themselves on their parent (no background of their own).
#pragma once

#include "Graphics.h"

#include <QRect>
#include <QWidget>

// Colour of the inner circle of a spot indicator: the on or off colour, the button face
// when the control is disabled.
TColor SpotIndicatorColor(bool enabled, bool indicate, TColor colorOn, TColor colorOff);
// The coloured circle of a spot indicator of the given height (left, top, right, bottom as
// drawn): from Border + 1 to Height - (Border + 1).
QRect SpotIndicatorInnerRect(int height, int border);

class TCustomIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit TCustomIndicator(QWidget *parent = nullptr);

    TColor ColorOff() const { return m_colorOff; }
    void SetColorOff(TColor c);
    TColor ColorOn() const { return m_colorOn; }
    void SetColorOn(TColor c);

protected:
    bool indicate() const { return m_indicate; }
    void setIndicate(bool on);
    void changeEvent(QEvent *event) override;

    TColor m_colorOff = clBlack;
    TColor m_colorOn = clWhite;
    bool m_indicate = false;
};

class TSpotIndicator : public TCustomIndicator
{
    Q_OBJECT
public:
    explicit TSpotIndicator(QWidget *parent = nullptr);

    int Border() const { return m_border; }
    void SetBorder(int border);
    bool Indicate() const { return m_indicate; }
    void SetIndicate(bool on) { setIndicate(on); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_border = 2;
};

class TLamp : public TCustomIndicator
{
    Q_OBJECT
public:
    explicit TLamp(QWidget *parent = nullptr);

    bool LightOn() const { return m_indicate; }
    void SetLightOn(bool on) { setIndicate(on); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Colours, fonts and image lists of the form kit.
// Colours are stored as blue-green-red values (0x00BBGGRR: red in the low byte), the way the
// settings files keep them; values with a non-zero high byte name a system colour that is
// resolved through the application's palette.
#pragma once

#include "foundation/FontStyles.h"

#include <QColor>
#include <QFont>
#include <QFlags>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>

class QPainter;

using TColor = quint32;

// Plain colours.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours: 0xFF000000 + the index of the system colour.
constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;

inline constexpr bool IsSystemColor(TColor c) { return (c & 0xFF000000u) != 0; }
inline constexpr int GetRValue(TColor c) { return int(c & 0xFF); }
inline constexpr int GetGValue(TColor c) { return int((c >> 8) & 0xFF); }
inline constexpr int GetBValue(TColor c) { return int((c >> 16) & 0xFF); }
inline constexpr TColor RGB(int r, int g, int b)
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}

// The screen colour of a value: plain values directly, system colours from the
// application's current palette (so they follow the light and the dark style).
QColor ColorToQColor(TColor color);
// A screen colour as a blue-green-red value (alpha is dropped).
TColor QColorToColor(const QColor &color);
// A system colour resolved to its plain value under the current palette; plain values stay.
TColor ColorToRGB(TColor color);


// A font as the form designer gives it: a negative height is a size in pixels ("Tahoma -11"
// is pixel size 11), a positive one a size in points. A missing family is substituted
// by fontconfig.
QFont MakeFont(const QString &family, int height, TFontStyles style = {});
void SetFontStyle(QFont &font, TFontStyles style);
TFontStyles FontStyleOf(const QFont &font);
// The height in the designer's sense: minus the pixel size, or the point size when the
// font was given in points.
int FontHeight(const QFont &font);

// A list of equally sized images, addressed by index.
class TImageList
{
public:
    TImageList(int width = 16, int height = 16) : m_width(width), m_height(height) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return int(m_images.size()); }
    // Adds an image, scaled to the list's size when it differs; returns its index.
    int Add(const QPixmap &image);
    int AddIcon(const QIcon &icon);
    void Clear() { m_images.clear(); }
    // The image at an index (a null pixmap when out of range).
    QPixmap Get(int index) const;
    QIcon Icon(int index) const;
    void Draw(QPainter &painter, int x, int y, int index, bool enabled = true) const;
    // Changes the size; the images are redrawn stretched to it.
    void SetSize(int width, int height);

private:
    int m_width;
    int m_height;
    QList<QPixmap> m_images;
};

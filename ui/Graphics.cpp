/*
 * Converts packed colour values and font settings to and from their Qt forms, and keeps a list of
 * pictures that share one size. System colours are looked up in the application palette on each
 * call, so the same value can give another colour after a palette change. In the image list,
 * pictures are brought to the list's size when they are added or when that size changes. Icon and
 * Draw both read through Get, which turns a bad index into a null picture that they then skip.
 */
#include "Graphics.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QStyle>

QColor ColorToQColor(TColor color)
{
    // Tested before the system colours, so these two give transparent whatever the later tests
    // would make of them.
    if (color == clNone || color == clDefault)
        return QColor(Qt::transparent);
    if (!IsSystemColor(color))
        return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
    const QPalette pal = QApplication::palette();
    // The low byte is the system colour's index. An index without a case, such as 25, gets the
    // window colour.
    switch (color & 0xFF) {
    case 0: return pal.color(QPalette::Button);                       // scroll bar
    case 1: return pal.color(QPalette::Window);                       // desktop
    case 2: return pal.color(QPalette::Highlight);                    // active caption
    case 3: return pal.color(QPalette::Mid);                          // inactive caption
    case 4: return pal.color(QPalette::Window);                       // menu
    case 5: return pal.color(QPalette::Base);                         // window
    case 6: return pal.color(QPalette::Shadow);                       // window frame
    case 7: return pal.color(QPalette::WindowText);                   // menu text
    case 8: return pal.color(QPalette::Text);                         // window text
    case 9: return pal.color(QPalette::HighlightedText);              // caption text
    case 10: return pal.color(QPalette::Mid);                         // active border
    case 11: return pal.color(QPalette::Midlight);                    // inactive border
    case 12: return pal.color(QPalette::Dark);                        // application work space
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);                      // button face
    case 16: return pal.color(QPalette::Dark);                        // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);    // gray text
    case 18: return pal.color(QPalette::ButtonText);
    case 19: return pal.color(QPalette::Disabled, QPalette::WindowText);
    case 20: return pal.color(QPalette::Light);                       // button highlight
    case 21: return pal.color(QPalette::Shadow);
    case 22: return pal.color(QPalette::Midlight);
    case 23: return pal.color(QPalette::ToolTipText);                 // info text
    case 24: return pal.color(QPalette::ToolTipBase);                 // info background
    case 26: return pal.color(QPalette::Link);                        // hot light
    default: return pal.color(QPalette::Window);
    }
}

TColor QColorToColor(const QColor &color)
{
    // Alpha is dropped, so a fully transparent Qt colour, whose parts are all zero, comes back as
    // black.
    return RGB(color.red(), color.green(), color.blue());
}

TColor ColorToRGB(TColor color)
{
    return IsSystemColor(color) ? QColorToColor(ColorToQColor(color)) : color;
}

void SetFontStyle(QFont &font, TFontStyles style)
{
    // Each attribute is set either way, so a style missing from the set is also cleared from a
    // font that had it.
    font.setBold(style.contains(TFontStyle::Bold));
    font.setItalic(style.contains(TFontStyle::Italic));
    font.setUnderline(style.contains(TFontStyle::Underline));
    font.setStrikeOut(style.contains(TFontStyle::StrikeOut));
}

TFontStyles FontStyleOf(const QFont &font)
{
    TFontStyles s;
    if (font.bold())
        s.include(TFontStyle::Bold);
    if (font.italic())
        s.include(TFontStyle::Italic);
    if (font.underline())
        s.include(TFontStyle::Underline);
    if (font.strikeOut())
        s.include(TFontStyle::StrikeOut);
    return s;
}

QFont MakeFont(const QString &family, int height, TFontStyles style)
{
    QFont f(family);
    // The sign picks the unit: -13 means 13 pixels and 10 means 10 points. Zero sets neither, as
    // Qt rejects a size of zero, and the font keeps its default size.
    if (height < 0)
        f.setPixelSize(-height);
    else if (height > 0)
        f.setPointSize(height);
    SetFontStyle(f, style);
    return f;
}

int FontHeight(const QFont &font)
{
    // Qt reports -1 as the pixel size of a font set in points. Such a font gives its points as a
    // positive number, rounded to a whole one: 8.25 becomes 8.
    if (font.pixelSize() > 0)
        return -font.pixelSize();
    return qRound(font.pointSizeF());
}

int TImageList::Add(const QPixmap &image)
{
    // A null picture is stored as it is and still takes an index, so the pictures after it keep
    // the numbers their callers expect. Others are stretched to the exact list size without
    // keeping their proportions.
    if (image.isNull() || (image.width() == m_width && image.height() == m_height))
        m_images.append(image);
    else
        m_images.append(image.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return int(m_images.size()) - 1;
}

int TImageList::AddIcon(const QIcon &icon)
{
    // An icon may hand back a smaller picture than asked for; Add then scales it up to the list's
    // size.
    return Add(icon.pixmap(QSize(m_width, m_height)));
}

QPixmap TImageList::Get(int index) const
{
    // An index out of range, such as -1 for no image, gives a null pixmap instead of failing.
    return index >= 0 && index < m_images.size() ? m_images.at(index) : QPixmap();
}

QIcon TImageList::Icon(int index) const
{
    const QPixmap p = Get(index);
    return p.isNull() ? QIcon() : QIcon(p);
}

void TImageList::Draw(QPainter &painter, int x, int y, int index, bool enabled) const
{
    const QPixmap p = Get(index);
    if (p.isNull())
        return;
    if (enabled) {
        painter.drawPixmap(x, y, p);
    } else {
        // The greyed picture comes from the current style and is made anew on each draw, so it
        // follows a style change.
        const QPixmap d = QApplication::style()->generatedIconPixmap(QIcon::Disabled, p, nullptr);
        painter.drawPixmap(x, y, d);
    }
}

void TImageList::SetSize(int width, int height)
{
    // Leaving early spares the pictures a needless resampling.
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    // Pictures are replaced in place, so indexes given out earlier stay valid, and null entries
    // stay null.
    for (QPixmap &p : m_images)
        if (!p.isNull())
            p = p.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

/*
 * Switches the application between its starting style and a dark one, and maps colours and glyphs
 * so that they stay readable. ApplyDarkStyle is the central step: it records the new name, sets
 * the style and then the palette, and finally emits StyleApplied; the start-up and system-mode
 * functions only decide which way to call it. All names, the starting palette and the registry
 * substitute live in one shared state. The colour functions compare the active name with the
 * starting one: while they match, callers' colours pass through unchanged, otherwise colours come
 * from the application palette.
 */
#include "StyleUtils.h"
#include "StartStyle.h"

#include "platform/WinRegistry.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <cmath>
#include <memory>

namespace {

// The names are compared without regard to case. ActiveName equal to StartName means that no
// colour mapping takes place.
struct StyleState
{
    bool Initialised = false;
    QString StartName;  // active at start
    QString LightName;
    QString DarkName;
    QString ActiveName;
    QPalette StartPalette;
    TDarkModeReader Reader;
};

StyleState &state()
{
    static StyleState s;
    // The starting style and palette can only be read once an application object exists, so the
    // capture waits for the first call after that. It has to happen before the first switch, or
    // the dark look would be recorded as the starting one.
    if (!s.Initialised && qApp) {
        s.Initialised = true;
        s.StartName = QApplication::style() ? QApplication::style()->name() : QString();
        s.LightName = s.DarkName = s.ActiveName = s.StartName;
        s.StartPalette = QApplication::palette();
        // When the application goes, the names are emptied. Active and starting name are then
        // equal, so StyleIsActive reports false, and ApplyDarkStyle returns at its empty-name
        // test.
        QObject::connect(qApp, &QObject::destroyed, [] {
            StyleState &st = state();
            st.StartName.clear();
            st.LightName.clear();
            st.DarkName.clear();
            st.ActiveName.clear();
        });
    }
    return s;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool setStyleByName(const QString &name)
{
    StyleState &s = state();
    // Only this one name leads to the built-in dark style; any other is looked up in Qt's style
    // factory, which returns null for a name it doesn't know.
    if (sameName(name, DarkStyleName)) {
        QStyle *st = CreateDarkStyle();
        if (!st)
            return false;
        QApplication::setStyle(st);
        QApplication::setPalette(DarkPalette());
        return true;
    }
    QStyle *st = QStyleFactory::create(name);
    if (!st)
        return false;
    QApplication::setStyle(st);
    // The starting style gets back the palette captured at start, which may differ from the
    // style's standard palette. QApplication owns st by now, but it is still alive and can be
    // asked.
    QApplication::setPalette(sameName(name, s.StartName) ? s.StartPalette : st->standardPalette());
    return true;
}

// Reads the application palette on each call, so a colour follows a palette change without any
// cache to refresh.
QColor role(QPalette::ColorRole r, QPalette::ColorGroup g = QPalette::Active)
{
    return QApplication::palette().color(g, r);
}

// Lightness and saturation of a colour in the HSL model (0..1).
double lightnessOf(const QColor &c) { return c.toHsl().lightnessF(); }
// HSL saturation is relative to lightness, so dark tints count as coloured early: (51, 32, 32) has
// (51 - 32) / (51 + 32) = 0.23, above the grey limit of 0.2.
double saturationOf(const QColor &c) { return c.toHsl().hslSaturationF(); }

// Colours this close to grey count as colourless.
constexpr double kGreySaturation = 0.2;

// The same hue with the lightness mirrored, at least minLightness.
QColor mirroredLightness(const QColor &c, double minLightness)
{
    const QColor hsl = c.toHsl();
    // Black (0) becomes 1.0 and a lightness of 0.2 becomes 0.8. A minLightness of 0.75 also lifts
    // a colour of lightness 0.4, which would otherwise only reach 0.6.
    const double l = qMax(1.0 - hsl.lightnessF(), minLightness);
    // Qt reports a hue of -1 for greys, which fromHslF doesn't accept, so 0 stands in; without
    // saturation the hue has no effect.
    QColor r = QColor::fromHslF(hsl.hslHueF() < 0 ? 0 : hsl.hslHueF(), hsl.hslSaturationF(), qMin(l, 1.0));
    r.setAlpha(c.alpha());
    return r;
}

// The dark style: Fusion whose indicators and standard icons stay readable on the dark palette.
class TDarkStyle : public QProxyStyle
{
public:
    explicit TDarkStyle(QStyle *base)
        : QProxyStyle(base)
    {
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton) {
            // Fusion draws the indicator's outline a shade darker than the window colour,
            // which vanishes on a dark window: it gets a window colour whose shade is a mid grey.
            std::unique_ptr<QStyleOption> copy;
            // The option is const, so the palette is changed on a copy. A button option is copied
            // as its own type, because a copy as plain QStyleOption would cut off the button
            // fields.
            if (auto *b = qstyleoption_cast<const QStyleOptionButton *>(option))
                copy = std::make_unique<QStyleOptionButton>(*b);
            else
                copy = std::make_unique<QStyleOption>(*option);
            const QColor text = option->palette.color(QPalette::WindowText);
            const QColor window = option->palette.color(QPalette::Window);
            if (lightnessOf(window) < 0.5) {
                const QColor outline((text.red() + window.red()) / 2, (text.green() + window.green()) / 2,
                                     (text.blue() + window.blue()) / 2);
                // With text 240 and window 32 the middle is 136, raised by lighter(140) to about
                // 190, so that Fusion's darkening ends near the middle again. A window of
                // lightness 0.5 or more keeps its colour.
                copy->palette.setColor(QPalette::Window, outline.lighter(140));
            }
            QProxyStyle::drawPrimitive(element, copy.get(), painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        return StyleIcon(QProxyStyle::standardIcon(standardIcon, option, widget));
    }

    QPixmap standardPixmap(StandardPixmap standardPixmap, const QStyleOption *option,
                           const QWidget *widget) const override
    {
        return StyleGlyph(QProxyStyle::standardPixmap(standardPixmap, option, widget));
    }
};

} // namespace

TStyleNotifier *StyleNotifier()
{
    static TStyleNotifier notifier;
    return &notifier;
}

QStyle *CreateDarkStyle()
{
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    // The proxy takes ownership of the Fusion style. Null is passed on when Fusion can't be
    // created, and setStyleByName then reports failure.
    return fusion ? new TDarkStyle(fusion) : nullptr;
}

TColor StyleTextColor(TColor color, TStyleFont element)
{
    // clNone and clDefault are markers rather than colours to be adjusted, so they leave before
    // any distance is computed.
    if (!StyleIsActive() || color == clNone || color == clDefault)
        return color;
    if (IsSystemColor(color))
        return StyleSystemColor(color);
    const TColor font = StyleFontColor(element, clWindowText);
    const TColor back = StyleColor(TStyleColor::Window, clBtnFace);
    // A colour at least as far from the background as the font colour is stays. With the dark
    // palette, maroon (128, 0, 0) is 61 from the window (32) and 206 from the font (240), so it
    // goes on to be changed.
    if (ColorDistance(color, back) >= ColorDistance(color, font))
        return color;
    const QColor c = ColorToQColor(color);
    if (saturationOf(c) < kGreySaturation)
        return font;
    // Maroon has lightness 0.25, mirrored to just under 0.75 and raised to that minimum, which
    // gives roughly (255, 128, 128).
    return QColorToColor(mirroredLightness(c, 0.75));
}

void SetStyledFontColor(QWidget *control, TColor color, TStyleFont element)
{
    if (!control)
        return;
    QPalette p = control->palette();
    const QColor c = ColorToQColor(StyleTextColor(color, element));
    // Both roles are set because labels draw with WindowText and edit controls with Text. Without
    // a colour group, setColor covers the disabled state too. The result suits the style active
    // now and is not recomputed here after a switch.
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    control->setPalette(p);
}

QPixmap StyleGlyph(const QPixmap &glyph)
{
    if (glyph.isNull() || !qApp)
        return glyph;
    // This format holds colours not multiplied by alpha, so half-transparent edge pixels count
    // with their true colour.
    QImage img = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    // The glyph's colour: the mean of its visible pixels, weighted by their opacity.
    double r = 0, g = 0, b = 0, weight = 0, colourful = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const double a = qAlpha(line[x]) / 255.0;
            if (a <= 0)
                continue;
            const QColor px = QColor::fromRgb(line[x]);
            r += a * px.red();
            g += a * px.green();
            b += a * px.blue();
            colourful += a * saturationOf(px);
            weight += a;
        }
    }
    // A fully transparent glyph has no colour to judge, and the divisions below would be by zero.
    if (weight <= 0)
        return glyph;
    const QColor mean(int(r / weight), int(g / weight), int(b / weight));
    const QPalette pal = QApplication::palette();
    const TColor button = QColorToColor(pal.color(QPalette::Button));
    const TColor text = QColorToColor(pal.color(QPalette::ButtonText));
    const TColor meanColor = QColorToColor(mean);
    // On the dark palette a black glyph is 51 from the button (51) and 240 from its text (240), so
    // it is mirrored to white. White is then 204 from the button and 15 from the text, so a second
    // pass returns it unchanged.
    if (colourful / weight >= kGreySaturation || ColorDistance(meanColor, button) >= ColorDistance(meanColor, text))
        return glyph;
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            QColor px = QColor::fromRgba(line[x]);
            // No minimum lightness here: each pixel is mirrored exactly, so differences in shade
            // survive in reverse and the alpha stays.
            line[x] = mirroredLightness(px, 0.0).rgba();
        }
    }
    QPixmap out = QPixmap::fromImage(img);
    // Keeps the logical size of a glyph made for a high-density screen.
    out.setDevicePixelRatio(glyph.devicePixelRatio());
    return out;
}

QIcon StyleIcon(const QIcon &icon)
{
    if (icon.isNull())
        return icon;
    QList<QSize> sizes = icon.availableSizes();
    // An icon without fixed sizes, such as a scalable one, reports none; these sizes are then
    // rendered, as the loop would otherwise give an empty icon.
    if (sizes.isEmpty())
        sizes = {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
    QIcon out;
    for (const QSize &size : sizes)
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            // Each mode is fetched and judged separately, so a greyed Disabled picture may stay
            // while the Normal one is mirrored.
            const QPixmap pm = icon.pixmap(size, mode);
            if (!pm.isNull())
                out.addPixmap(StyleGlyph(pm), mode);
        }
    return out;
}

QPalette DarkPalette()
{
    QPalette p;
    const QColor window(0x20, 0x20, 0x20), base(0x19, 0x19, 0x19), text(0xF0, 0xF0, 0xF0),
        button(0x33, 0x33, 0x33), disabled(0x7F, 0x7F, 0x7F);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x2B, 0x2B, 0x2B));
    p.setColor(QPalette::ToolTipBase, QColor(0x2B, 0x2B, 0x2B));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x8A, 0x8A));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xFF, 0x50, 0x50));
    p.setColor(QPalette::Link, QColor(0x4A, 0xA3, 0xDF));
    p.setColor(QPalette::Highlight, QColor(0x00, 0x78, 0xD7));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Midlight, QColor(0x38, 0x38, 0x38));
    p.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
    p.setColor(QPalette::Dark, QColor(0x15, 0x15, 0x15));
    p.setColor(QPalette::Shadow, Qt::black);
    // setColor without a group writes all groups, so the disabled colours have to come after the
    // general ones or they would be overwritten.
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, r, disabled);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
    return p;
}

void SetDarkStyleName(const QString &name)
{
    StyleState &s = state();
    // Nothing is switched here; the names take effect at the next ApplyDarkStyle. Until this call
    // the dark name equals the starting one, so asking for dark at start changes nothing.
    s.LightName = s.StartName;
    s.DarkName = name;
}

void ApplyDarkStyle(bool dark)
{
    StyleState &s = state();
    const QString name = dark ? s.DarkName : s.LightName;
    if (name.isEmpty() || sameName(name, s.ActiveName))
        return;
    // The controls re-read their colours and glyphs while the style changes: the new name is
    // in force by then.
    const QString previous = s.ActiveName;
    s.ActiveName = name;
    if (!setStyleByName(name)) {
        // Undone on failure, since StyleIsActive would otherwise report a style that isn't in
        // force and colours would be mapped for it.
        s.ActiveName = previous;
        return;
    }
    // Reached only after a successful switch, with style and palette both replaced; a request for
    // the style already active sends no signal.
    emit StyleNotifier()->StyleApplied();
}

void ApplyWindowsColorMode()
{
    // The setting is read once, at this call; a later change in the system takes effect only when
    // this is called again.
    ApplyDarkStyle(SystemUsesDarkMode());
}

void ApplyStartStyle(bool DarkOption, bool AllowDarkMode)
{
    // DarkOption wins without reading the system setting. With both false no switch is made and
    // the current style stays.
    if (DarkOption)
        ApplyDarkStyle(true);
    else if (AllowDarkMode)
        ApplyWindowsColorMode();
}

void SetDarkModeReader(TDarkModeReader reader)
{
    state().Reader = std::move(reader);
}

// The user's setting in the registry.
static bool readAppsUseLightTheme(quint32 &appsUseLightTheme)
{
    win::RegValue value;
    // A missing key or value, or one that isn't a DWORD, counts as no setting, and the caller's
    // variable is left untouched.
    if (win::regQueryValue(win::HkeyCurrentUser,
                           QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
                           QStringLiteral("AppsUseLightTheme"), &value) != 0 ||
        value.type != win::RegDword)
        return false;
    appsUseLightTheme = value.data.toUInt();
    return true;
}

bool SystemUsesDarkMode()
{
    const TDarkModeReader &reader = state().Reader;
    quint32 value = 1;
    // An empty reader means the registry. Without a setting the answer is light, whatever value
    // holds.
    if (!(reader ? reader(value) : readAppsUseLightTheme(value)))
        return false;
    return value == 0;
}

QString ActiveStyleName()
{
    return state().ActiveName;
}

bool StyleIsActive()
{
    const StyleState &s = state();
    return !sameName(s.ActiveName, s.StartName);
}

TColor StyleColor(TStyleColor element, TColor defaultColor)
{
    if (!StyleIsActive())
        return defaultColor;
    QColor c;
    switch (element) {
    case TStyleColor::Border: c = role(QPalette::Mid); break;
    case TStyleColor::ButtonDisabled: c = role(QPalette::Button, QPalette::Disabled); break;
    case TStyleColor::ButtonFocused:
    case TStyleColor::ButtonHot: c = role(QPalette::Light); break;
    case TStyleColor::ButtonNormal: c = role(QPalette::Button); break;
    case TStyleColor::ButtonPressed: c = role(QPalette::Highlight); break;
    // Disabled fields take the disabled Base, which DarkPalette sets to the window colour (0x20),
    // so they blend into the window instead of showing the field colour 0x19.
    case TStyleColor::ComboBoxDisabled:
    case TStyleColor::EditDisabled:
    case TStyleColor::ListBoxDisabled:
    case TStyleColor::PanelDisabled: c = role(QPalette::Base, QPalette::Disabled); break;
    case TStyleColor::ComboBox:
    case TStyleColor::Edit:
    case TStyleColor::Grid:
    case TStyleColor::ListBox:
    case TStyleColor::ListView:
    case TStyleColor::TreeView: c = role(QPalette::Base); break;
    case TStyleColor::HintGradientBase:
    case TStyleColor::HintGradientEnd: c = role(QPalette::ToolTipBase); break;
    case TStyleColor::Splitter: c = role(QPalette::Mid); break;
    // Elements without a case of their own, panels and toolbar gradients among them, get the
    // window colour.
    default: c = role(QPalette::Window); break;
    }
    return QColorToColor(c);
}

TColor StyleFontColor(TStyleFont element, TColor defaultColor)
{
    if (!StyleIsActive())
        return defaultColor;
    QColor c;
    switch (element) {
    case TStyleFont::ButtonTextDisabled:
    case TStyleFont::CheckBoxTextDisabled:
    case TStyleFont::ComboBoxItemDisabled:
    case TStyleFont::EditBoxTextDisabled:
    case TStyleFont::GroupBoxTextDisabled:
    case TStyleFont::HeaderSectionTextDisabled:
    case TStyleFont::ListItemTextDisabled:
    case TStyleFont::MenuItemTextDisabled:
    case TStyleFont::PanelTextDisabled:
    case TStyleFont::PopupMenuItemTextDisabled:
    case TStyleFont::RadioButtonTextDisabled:
    case TStyleFont::TabTextActiveDisabled:
    case TStyleFont::TabTextInactiveDisabled:
    case TStyleFont::TextLabelDisabled:
    case TStyleFont::ToolItemTextDisabled:
    case TStyleFont::TreeItemTextDisabled:
    // All disabled texts share the disabled Text colour, 0x7F grey in the dark palette, whatever
    // control they belong to.
    case TStyleFont::WindowTextDisabled: c = role(QPalette::Text, QPalette::Disabled); break;
    case TStyleFont::ComboBoxItemSelected:
    case TStyleFont::EditBoxTextSelected:
    case TStyleFont::GridItemSelected:
    case TStyleFont::ListItemTextSelected:
    case TStyleFont::MenuItemTextSelected:
    case TStyleFont::PopupMenuItemTextSelected:
    case TStyleFont::ToolItemTextSelected:
    case TStyleFont::TreeItemTextSelected: c = role(QPalette::HighlightedText); break;
    case TStyleFont::ButtonTextFocused:
    case TStyleFont::ButtonTextHot:
    case TStyleFont::ButtonTextNormal:
    case TStyleFont::ButtonTextPressed: c = role(QPalette::ButtonText); break;
    case TStyleFont::ComboBoxItemFocused:
    case TStyleFont::ComboBoxItemHot:
    case TStyleFont::ComboBoxItemNormal:
    case TStyleFont::EditBoxTextFocused:
    case TStyleFont::EditBoxTextHot:
    case TStyleFont::EditBoxTextNormal:
    case TStyleFont::GridItemNormal:
    case TStyleFont::ListItemTextFocused:
    case TStyleFont::ListItemTextHot:
    case TStyleFont::ListItemTextNormal:
    case TStyleFont::TreeItemTextFocused:
    case TStyleFont::TreeItemTextHot:
    case TStyleFont::TreeItemTextNormal: c = role(QPalette::Text); break;
    // Labels, captions, check boxes and fixed grid cells are among those that end here.
    default: c = role(QPalette::WindowText); break;
    }
    return QColorToColor(c);
}

TColor StyleSystemColor(TColor color)
{
    if (!StyleIsActive())
        return color;
    return ColorToRGB(color);
}

int ColorDistance(TColor a, TColor b)
{
    if (a == b)
        return 0;
    // A system colour is an index rather than red, green and blue bytes, so comparing it with a
    // plain colour would mean nothing; the largest distance is returned instead.
    if (IsSystemColor(a) != IsSystemColor(b))
        return 255;
    const int dr = GetRValue(a) - GetRValue(b);
    const int dg = GetGValue(a) - GetGValue(b);
    const int db = GetBValue(a) - GetBValue(b);
    // Dividing by 3 keeps the result within 0 to 255: black and white give 255, and two greys give
    // their plain difference, such as 51 for 0 and 0x33.
    return int(std::lround(std::sqrt((dr * dr + dg * dg + db * db) / 3.0)));
}

// Light and dark styles and the colour helpers.
#include "ui/Graphics.h"
#include "ui/StartStyle.h"
#include "ui/StyleUtils.h"
#include "platform/WinRegistry.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <gtest/gtest.h>

TEST(StyleUtils, SwitchingNeedsADarkStyleNameAndIgnoresCase)
{
    // The start style is read at run time because it depends on the platform. The first checks
    // also rely on no dark style name having been set earlier in the process, since that name is
    // shared state.
    const QString start = ActiveStyleName();
    ASSERT_FALSE(start.isEmpty());
    ApplyDarkStyle(true); // no dark style named yet
    EXPECT_EQ(ActiveStyleName(), start);
    EXPECT_FALSE(StyleIsActive());

    const QPalette lightPalette = QApplication::palette();
    SetDarkStyleName(start.toUpper()); // the active style in other letters: no switch
    // Comparing the style object, not just its name, shows that nothing was installed again.
    QStyle *before = QApplication::style();
    ApplyDarkStyle(true);
    EXPECT_EQ(QApplication::style(), before);

    SetDarkStyleName(DarkStyleName);
    ApplyDarkStyle(true);
    EXPECT_TRUE(StyleIsActive());
    EXPECT_EQ(ActiveStyleName(), DarkStyleName);
    QStyle *active = QApplication::style();
    // The application style may be a proxy around the real one, so it is unwrapped before its name
    // is compared.
    if (auto *proxy = qobject_cast<QProxyStyle *>(active))
        active = proxy->baseStyle();
    EXPECT_EQ(active->name().toLower(), QStringLiteral("fusion"));
    // Lightness runs from 0 to 255, so a value under 60 means a clearly dark window.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 60);
    // The second argument is the caller's own colour for the light style. With the dark style
    // active it is ignored in favour of the dark palette; after switching back, the same helpers
    // return it unchanged.
    EXPECT_EQ(StyleColor(TStyleColor::ListBox, clWhite), QColorToColor(DarkPalette().color(QPalette::Base)));
    EXPECT_EQ(StyleFontColor(TStyleFont::ListItemTextNormal, clBlack), QColorToColor(DarkPalette().color(QPalette::Text)));
    EXPECT_EQ(StyleSystemColor(clWindow), QColorToColor(DarkPalette().color(QPalette::Base)));

    ApplyDarkStyle(false);
    EXPECT_FALSE(StyleIsActive());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), lightPalette.color(QPalette::Window));
    EXPECT_EQ(StyleColor(TStyleColor::ButtonPressed, 0xF0CAA6), TColor(0xF0CAA6));
    EXPECT_EQ(StyleFontColor(TStyleFont::ComboBoxItemSelected, clNavy), clNavy);
    EXPECT_EQ(StyleSystemColor(clWindow), clWindow);

    SetDarkStyleName(QStringLiteral("No such style"));
    ApplyDarkStyle(true); // cannot be set: the active one stays
    EXPECT_FALSE(StyleIsActive());
    // Puts a usable name back, because the setting outlasts this test.
    SetDarkStyleName(DarkStyleName);
}

TEST(StyleUtils, SystemDarkModeFlag)
{
    SetDarkModeReader(nullptr);
    EXPECT_FALSE(SystemUsesDarkMode());
    // A reader that returns false means there is no value, which counts as light. When it
    // succeeds, 0 means dark and 1 means light.
    SetDarkModeReader([](quint32 &) { return false; }); // key or value missing
    EXPECT_FALSE(SystemUsesDarkMode());
    SetDarkModeReader([](quint32 &v) { v = 1; return true; });
    EXPECT_FALSE(SystemUsesDarkMode());
    SetDarkModeReader([](quint32 &v) { v = 0; return true; });
    EXPECT_TRUE(SystemUsesDarkMode());

    SetDarkStyleName(DarkStyleName);
    // Follows the system flag in both directions: it turns the dark style on here and off again
    // below.
    ApplyWindowsColorMode();
    EXPECT_TRUE(StyleIsActive());
    SetDarkModeReader(nullptr);
    ApplyWindowsColorMode();
    EXPECT_FALSE(StyleIsActive());
}

// Both programs start with this rule, so the same settings give the same style in each.
TEST(StyleUtils, StartStyleFromOptionSettingAndSystem)
{
    SetDarkStyleName(DarkStyleName);
    struct Case
    {
        // The expected result is option || (allow && systemDark). The option alone forces dark,
        // and a dark system counts only when following it is allowed.
        bool option, allow, systemDark, dark;
    } cases[] = {
        {false, true, false, false}, // a fresh account: allowed, the system asks for light
        {false, true, true, true},   {false, false, true, false}, {true, false, false, true},
        {true, true, false, true},
    };
    for (const Case &c : cases) {
        // Each row starts from the light style, so a dark result can't be left over from the row
        // before.
        ApplyDarkStyle(false);
        const bool systemDark = c.systemDark;
        // The flag is captured by value, so the stored reader doesn't depend on the loop's
        // variables.
        SetDarkModeReader([systemDark](quint32 &v) {
            v = systemDark ? 0 : 1;
            return true;
        });
        ApplyStartStyle(c.option, c.allow);
        EXPECT_EQ(StyleIsActive(), c.dark) << c.option << c.allow << c.systemDark;
    }
    SetDarkModeReader(nullptr);
    ApplyDarkStyle(false);
}

TEST(StyleUtils, ColorDistance)
{
    // The distance is the root of the mean squared channel difference, rounded to the nearest
    // integer, so 2.89 gives 3. Dividing by 3 keeps black to white at 255. A system colour has no
    // channels to compare: it is 0 from itself and 255 from clRed.
    struct Case
    {
        TColor a, b;
        int expected;
    } cases[] = {
        {clBlack, clWhite, 255},
        {clRed, clRed, 0},
        {clRed, clWindow, 255},
        {clWindow, clWindow, 0},
        {RGB(10, 20, 30), RGB(13, 24, 30), 3},      // sqrt((9+16)/3) = 2.89
        {RGB(0, 0, 0), RGB(255, 0, 0), 147},        // sqrt(65025/3) = 147.2
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColorDistance(c.a, c.b), c.expected) << std::hex << c.a << " " << c.b;
}

TEST(StyleUtils, DarkModeFromTheUsersRegistry)
{
    orvtest::TempDir dir;
    // Points the registry functions at a temporary folder, so the test neither reads nor changes
    // the user's real settings.
    win::setRegistryFolder(dir.path());
    // Without a custom reader the flag comes from the registry, which is the path tested here.
    SetDarkModeReader(nullptr);
    EXPECT_FALSE(SystemUsesDarkMode());    // no value
    const QString key = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");
    // The registry functions return 0 on success. Asserting it keeps a failed write from looking
    // like a wrong flag.
    ASSERT_EQ(win::regCreateKey(win::HkeyCurrentUser, key), 0u);
    ASSERT_EQ(win::regSetValue(win::HkeyCurrentUser, key, QStringLiteral("AppsUseLightTheme"), win::RegValue::dword(0)), 0u);
    EXPECT_TRUE(SystemUsesDarkMode());
    ASSERT_EQ(win::regSetValue(win::HkeyCurrentUser, key, QStringLiteral("AppsUseLightTheme"), win::RegValue::dword(1)), 0u);
    EXPECT_FALSE(SystemUsesDarkMode());
    win::setRegistryFolder(QString());
}

TEST(StyleUtils, CallerTextColoursAndGlyphsFollowTheStyle)
{
    // A glyph: a filled square of one colour on a transparent ground.
    auto square = [](const QColor &c) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        // The square covers pixels 4 to 11 both ways, so (8, 8) samples the glyph and (0, 0) the
        // transparent ground.
        p.fillRect(4, 4, 8, 8, c);
        return pm;
    };
    auto centre = [](const QPixmap &pm) { return pm.toImage().pixelColor(8, 8); };
    auto colourOf = [](TColor c) { return ColorToQColor(c); };

    SetDarkStyleName(DarkStyleName);
    ApplyDarkStyle(false);
    // TColor stores blue in the high byte, so 0x503000 is red 0, green 0x30, blue 0x50: a dark
    // blue.
    for (TColor c : {clMaroon, clBlack, TColor(0x503000), clYellow, clWindowText})
        EXPECT_EQ(StyleTextColor(c), c) << std::hex << c; // the light style keeps every colour
    EXPECT_EQ(centre(StyleGlyph(square(Qt::black))), QColor(Qt::black));

    ApplyDarkStyle(true);
    const TColor font = StyleFontColor(TStyleFont::TextLabelNormal, clWindowText);
    struct Case
    {
        TColor in;
        bool keepsHue;  // a coloured value keeps its hue
        bool sameAsIn;  // already readable: unchanged
    } cases[] = {
        {clMaroon, true, false}, {TColor(0x503000), true, false}, {clNavy, true, false},
        {clYellow, false, true}, {clWhite, false, true},          {clBlack, false, false},
    };
    for (const Case &c : cases) {
        // There are three outcomes on the dark style: readable colours such as yellow come back
        // unchanged, dark coloured ones are lightened with their hue kept, and black, which has no
        // hue, becomes the style's label colour. The hue check allows 0.01 because channels are
        // rounded to whole numbers.
        const TColor out = StyleTextColor(c.in);
        if (c.sameAsIn) {
            EXPECT_EQ(out, c.in) << std::hex << c.in;
            continue;
        }
        EXPECT_GT(colourOf(out).lightnessF(), 0.7) << std::hex << c.in;
        if (c.keepsHue)
            EXPECT_NEAR(colourOf(out).hslHueF(), colourOf(c.in).hslHueF(), 0.01) << std::hex << c.in;
        else
            EXPECT_EQ(out, font);
    }
    // A system colour is resolved through the style itself, not lightened like a fixed colour.
    EXPECT_EQ(StyleTextColor(clWindowText), StyleSystemColor(clWindowText));
    // A black glyph turns light; a red one and a light one stay as they are.
    EXPECT_GT(centre(StyleGlyph(square(Qt::black))).lightnessF(), 0.9);
    // Red is as dark as many greys but stays, because recolouring is meant for glyphs without a
    // colour of their own.
    EXPECT_EQ(centre(StyleGlyph(square(Qt::red))), QColor(Qt::red));
    EXPECT_EQ(centre(StyleGlyph(square(QColor(230, 230, 230)))), QColor(230, 230, 230));
    EXPECT_EQ(StyleGlyph(square(Qt::black)).toImage().pixelColor(0, 0).alpha(), 0); // the ground stays clear
    // The style belongs to the whole application, so the light one is restored for whatever runs
    // next.
    ApplyDarkStyle(false);
}

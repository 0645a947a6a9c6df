// Light and dark styles. The light style is the style active when the program starts; the
// dark style ("Windows10 Dark" in the programs) is Fusion with a dark palette. Owner-drawn
// controls take their colours from here so that they stay readable in both.
#pragma once

#include "Graphics.h"

#include <QIcon>
#include <QObject>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <functional>

class QStyle;
class QWidget;

enum class TStyleColor {
    Border, ButtonDisabled, ButtonFocused, ButtonHot, ButtonNormal, ButtonPressed,
    CategoryButtons, CategoryButtonsGradientBase, CategoryButtonsGradientEnd, CategoryPanelGroup,
    ComboBox, ComboBoxDisabled, Edit, EditDisabled, Grid, GenericBackground,
    GenericGradientBase, GenericGradientEnd, HintGradientBase, HintGradientEnd,
    ListBox, ListBoxDisabled, ListView, Panel, PanelDisabled, Splitter,
    ToolBarGradientBase, ToolBarGradientEnd, TreeView, Window
};

enum class TStyleFont {
    ButtonTextDisabled, ButtonTextFocused, ButtonTextHot, ButtonTextNormal, ButtonTextPressed,
    CaptionTextInactive, CaptionTextNormal,
    CheckBoxTextDisabled, CheckBoxTextFocused, CheckBoxTextHot, CheckBoxTextNormal, CheckBoxTextPressed,
    ComboBoxItemDisabled, ComboBoxItemFocused, ComboBoxItemHot, ComboBoxItemNormal, ComboBoxItemSelected,
    EditBoxTextDisabled, EditBoxTextFocused, EditBoxTextHot, EditBoxTextNormal, EditBoxTextSelected,
    GridItemFixedHot, GridItemFixedNormal, GridItemFixedPressed, GridItemNormal, GridItemSelected,
    GroupBoxTextDisabled, GroupBoxTextNormal,
    HeaderSectionTextDisabled, HeaderSectionTextHot, HeaderSectionTextNormal, HeaderSectionTextPressed,
    ListItemTextDisabled, ListItemTextFocused, ListItemTextHot, ListItemTextNormal, ListItemTextSelected,
    MenuItemTextDisabled, MenuItemTextHot, MenuItemTextNormal, MenuItemTextSelected,
    PanelTextDisabled, PanelTextNormal,
    PopupMenuItemTextDisabled, PopupMenuItemTextHot, PopupMenuItemTextNormal, PopupMenuItemTextSelected,
    RadioButtonTextDisabled, RadioButtonTextFocused, RadioButtonTextHot, RadioButtonTextNormal,
    RadioButtonTextPressed,
    TabTextActiveDisabled, TabTextActiveHot, TabTextActiveNormal, TabTextInactiveDisabled,
    TabTextInactiveHot, TabTextInactiveNormal,
    TextLabelDisabled, TextLabelFocused, TextLabelHot, TextLabelNormal,
    ToolItemTextDisabled, ToolItemTextHot, ToolItemTextNormal, ToolItemTextSelected,
    TreeItemTextDisabled, TreeItemTextFocused, TreeItemTextHot, TreeItemTextNormal, TreeItemTextSelected,
    WindowTextDisabled, WindowTextNormal
};

// The name under which the dark style is known to the kit.
inline const QString DarkStyleName = QStringLiteral("Windows10 Dark");

// Light style := the style active at start; dark style := name.
void SetDarkStyleName(const QString &name);
// Switches to the dark or the light style when its name differs (ignoring case) from the
// active style's; a style that cannot be set leaves the active one.
void ApplyDarkStyle(bool dark);
void ApplyWindowsColorMode();
// True when the user's setting "AppsUseLightTheme" of the key
// "Software\Microsoft\Windows\CurrentVersion\Themes\Personalize" exists and is 0.
bool SystemUsesDarkMode();
// Where SystemUsesDarkMode reads the setting: the reader returns false when the key or the
// value is missing, else true with the value. nullptr: the user's registry (the default).
using TDarkModeReader = std::function<bool(quint32 &appsUseLightTheme)>;
void SetDarkModeReader(TDarkModeReader reader);

QString ActiveStyleName();
// A style other than the one active at start is active.
bool StyleIsActive();
TColor StyleColor(TStyleColor element, TColor defaultColor);
TColor StyleFontColor(TStyleFont element, TColor defaultColor);
TColor StyleSystemColor(TColor color);
// 0 for equal values; 255 when exactly one is a system colour; else the root mean square
// of the byte differences of red, green and blue.
int ColorDistance(TColor a, TColor b);

// Tells controls that keep style-dependent pictures (button glyphs) that a style switch is
// complete and the new palette is in force.
class TStyleNotifier : public QObject
{
    Q_OBJECT
signals:
    void StyleApplied();
};
TStyleNotifier *StyleNotifier();

// A text colour that a caller gives (a status line, a message) made readable under the
// active style. Under the light style it stays as it is. Under another style a system colour
// takes the style's mapping; a colourless value (black, grey) takes the style's font colour of
// the element when it lies nearer to the window background than that font colour does; a
// coloured one as near to the background keeps its hue and gets the mirrored lightness (at
// least 0.75), so maroon turns light red on a dark background.
TColor StyleTextColor(TColor color, TStyleFont element = TStyleFont::TextLabelNormal);
// A caller's text colour on a label or another text control, through StyleTextColor.
void SetStyledFontColor(QWidget *control, TColor color, TStyleFont element = TStyleFont::TextLabelNormal);

// A button or tool glyph made readable on the buttons of the active palette: a dark glyph
// without colour (a black cross, a minimise bar, pause bars) that lies nearer to the button
// colour than to the button text colour is drawn with mirrored lightness, keeping its shape,
// shading and transparency. Coloured glyphs and glyphs that already stand out stay as they are,
// so the mapping may be applied more than once.
QPixmap StyleGlyph(const QPixmap &glyph);
QIcon StyleIcon(const QIcon &icon);

// The dark palette of the dark style.
QPalette DarkPalette();
// The style behind the dark style: Fusion with the dark palette, whose check box and radio
// button indicators get an outline that stands out from the dark window and whose standard
// icons pass StyleIcon.
QStyle *CreateDarkStyle();

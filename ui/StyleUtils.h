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

enum TStyleColor {
    scBorder, scButtonDisabled, scButtonFocused, scButtonHot, scButtonNormal, scButtonPressed,
    scCategoryButtons, scCategoryButtonsGradientBase, scCategoryButtonsGradientEnd, scCategoryPanelGroup,
    scComboBox, scComboBoxDisabled, scEdit, scEditDisabled, scGrid, scGenericBackground,
    scGenericGradientBase, scGenericGradientEnd, scHintGradientBase, scHintGradientEnd,
    scListBox, scListBoxDisabled, scListView, scPanel, scPanelDisabled, scSplitter,
    scToolBarGradientBase, scToolBarGradientEnd, scTreeView, scWindow
};

enum TStyleFont {
    sfButtonTextDisabled, sfButtonTextFocused, sfButtonTextHot, sfButtonTextNormal, sfButtonTextPressed,
    sfCaptionTextInactive, sfCaptionTextNormal,
    sfCheckBoxTextDisabled, sfCheckBoxTextFocused, sfCheckBoxTextHot, sfCheckBoxTextNormal, sfCheckBoxTextPressed,
    sfComboBoxItemDisabled, sfComboBoxItemFocused, sfComboBoxItemHot, sfComboBoxItemNormal, sfComboBoxItemSelected,
    sfEditBoxTextDisabled, sfEditBoxTextFocused, sfEditBoxTextHot, sfEditBoxTextNormal, sfEditBoxTextSelected,
    sfGridItemFixedHot, sfGridItemFixedNormal, sfGridItemFixedPressed, sfGridItemNormal, sfGridItemSelected,
    sfGroupBoxTextDisabled, sfGroupBoxTextNormal,
    sfHeaderSectionTextDisabled, sfHeaderSectionTextHot, sfHeaderSectionTextNormal, sfHeaderSectionTextPressed,
    sfListItemTextDisabled, sfListItemTextFocused, sfListItemTextHot, sfListItemTextNormal, sfListItemTextSelected,
    sfMenuItemTextDisabled, sfMenuItemTextHot, sfMenuItemTextNormal, sfMenuItemTextSelected,
    sfPanelTextDisabled, sfPanelTextNormal,
    sfPopupMenuItemTextDisabled, sfPopupMenuItemTextHot, sfPopupMenuItemTextNormal, sfPopupMenuItemTextSelected,
    sfRadioButtonTextDisabled, sfRadioButtonTextFocused, sfRadioButtonTextHot, sfRadioButtonTextNormal,
    sfRadioButtonTextPressed,
    sfTabTextActiveDisabled, sfTabTextActiveHot, sfTabTextActiveNormal, sfTabTextInactiveDisabled,
    sfTabTextInactiveHot, sfTabTextInactiveNormal,
    sfTextLabelDisabled, sfTextLabelFocused, sfTextLabelHot, sfTextLabelNormal,
    sfToolItemTextDisabled, sfToolItemTextHot, sfToolItemTextNormal, sfToolItemTextSelected,
    sfTreeItemTextDisabled, sfTreeItemTextFocused, sfTreeItemTextHot, sfTreeItemTextNormal, sfTreeItemTextSelected,
    sfWindowTextDisabled, sfWindowTextNormal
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
TColor StyleTextColor(TColor color, TStyleFont element = sfTextLabelNormal);
// A caller's text colour on a label or another text control, through StyleTextColor.
void SetStyledFontColor(QWidget *control, TColor color, TStyleFont element = sfTextLabelNormal);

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

#include "StyleUtils.h"

#include "platform/WinRegistry.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <cmath>

namespace {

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
    if (!s.Initialised && qApp) {
        s.Initialised = true;
        s.StartName = QApplication::style() ? QApplication::style()->name() : QString();
        s.LightName = s.DarkName = s.ActiveName = s.StartName;
        s.StartPalette = QApplication::palette();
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
    if (sameName(name, DarkStyleName)) {
        QStyle *st = QStyleFactory::create(QStringLiteral("Fusion"));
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
    QApplication::setPalette(sameName(name, s.StartName) ? s.StartPalette : st->standardPalette());
    return true;
}

QColor role(QPalette::ColorRole r, QPalette::ColorGroup g = QPalette::Active)
{
    return QApplication::palette().color(g, r);
}

} // namespace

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
    for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, r, disabled);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
    return p;
}

void SetDarkStyleName(const QString &name)
{
    StyleState &s = state();
    s.LightName = s.StartName;
    s.DarkName = name;
}

void ApplyDarkStyle(bool dark)
{
    StyleState &s = state();
    const QString name = dark ? s.DarkName : s.LightName;
    if (name.isEmpty() || sameName(name, s.ActiveName))
        return;
    if (setStyleByName(name))
        s.ActiveName = name;
}

void ApplyWindowsColorMode()
{
    ApplyDarkStyle(SystemUsesDarkMode());
}

void SetDarkModeReader(TDarkModeReader reader)
{
    state().Reader = std::move(reader);
}

// The user's setting in the registry.
static bool readAppsUseLightTheme(quint32 &appsUseLightTheme)
{
    win::RegValue value;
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
    case scBorder: c = role(QPalette::Mid); break;
    case scButtonDisabled: c = role(QPalette::Button, QPalette::Disabled); break;
    case scButtonFocused:
    case scButtonHot: c = role(QPalette::Light); break;
    case scButtonNormal: c = role(QPalette::Button); break;
    case scButtonPressed: c = role(QPalette::Highlight); break;
    case scComboBoxDisabled:
    case scEditDisabled:
    case scListBoxDisabled:
    case scPanelDisabled: c = role(QPalette::Base, QPalette::Disabled); break;
    case scComboBox:
    case scEdit:
    case scGrid:
    case scListBox:
    case scListView:
    case scTreeView: c = role(QPalette::Base); break;
    case scHintGradientBase:
    case scHintGradientEnd: c = role(QPalette::ToolTipBase); break;
    case scSplitter: c = role(QPalette::Mid); break;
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
    case sfButtonTextDisabled:
    case sfCheckBoxTextDisabled:
    case sfComboBoxItemDisabled:
    case sfEditBoxTextDisabled:
    case sfGroupBoxTextDisabled:
    case sfHeaderSectionTextDisabled:
    case sfListItemTextDisabled:
    case sfMenuItemTextDisabled:
    case sfPanelTextDisabled:
    case sfPopupMenuItemTextDisabled:
    case sfRadioButtonTextDisabled:
    case sfTabTextActiveDisabled:
    case sfTabTextInactiveDisabled:
    case sfTextLabelDisabled:
    case sfToolItemTextDisabled:
    case sfTreeItemTextDisabled:
    case sfWindowTextDisabled: c = role(QPalette::Text, QPalette::Disabled); break;
    case sfComboBoxItemSelected:
    case sfEditBoxTextSelected:
    case sfGridItemSelected:
    case sfListItemTextSelected:
    case sfMenuItemTextSelected:
    case sfPopupMenuItemTextSelected:
    case sfToolItemTextSelected:
    case sfTreeItemTextSelected: c = role(QPalette::HighlightedText); break;
    case sfButtonTextFocused:
    case sfButtonTextHot:
    case sfButtonTextNormal:
    case sfButtonTextPressed: c = role(QPalette::ButtonText); break;
    case sfComboBoxItemFocused:
    case sfComboBoxItemHot:
    case sfComboBoxItemNormal:
    case sfEditBoxTextFocused:
    case sfEditBoxTextHot:
    case sfEditBoxTextNormal:
    case sfGridItemNormal:
    case sfListItemTextFocused:
    case sfListItemTextHot:
    case sfListItemTextNormal:
    case sfTreeItemTextFocused:
    case sfTreeItemTextHot:
    case sfTreeItemTextNormal: c = role(QPalette::Text); break;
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
    if (IsSystemColor(a) != IsSystemColor(b))
        return 255;
    const int dr = GetRValue(a) - GetRValue(b);
    const int dg = GetGValue(a) - GetGValue(b);
    const int db = GetBValue(a) - GetBValue(b);
    return int(std::lround(std::sqrt((dr * dr + dg * dg + db * db) / 3.0)));
}

// What the windows of both programs share: placing forms inside the work area of their
// monitor, scaling to a monitor's pixels per inch, measuring texts, screen positions next
// to controls, tab stops for screen readers, ending the session, the list of code pages.
//
// Coordinates are Qt's device-independent pixels, which are the 96-PPI design pixels of
// the forms: Qt scales them to the device. The pixels per inch of a monitor in these
// coordinates (MonitorPpi) are therefore 96 on a high-density screen that Qt scales, and
// the scaling functions leave sizes alone there, so nothing is scaled twice.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QLabel;
class QScreen;
class QWidget;
class TForm;
class TImageList;

// Special positions for PlaceForm.
inline const QPoint CenterScreenPos(-1, 0);
inline const QPoint CenterMainFormPos(-1, -1);

constexpr int DesignPpi = 96;

int MulDiv(int number, int numerator, int denominator);

// --- placement ---------------------------------------------------------------------------

// The placement rule on a work area given in the same units as the rectangle, for a
// monitor of the given pixels per inch (pure function).
void FitRectToWorkArea(const QRect &workArea, int ppi, int &left, int &top, int height, int width);
// The screen nearest to a point (the one that holds it, else the closest).
QScreen *ScreenNearest(const QPoint &pt);
// Keeps a rectangle inside the work area of the monitor nearest to (left, top).
void FitToWorkArea(int &left, int &top, int height, int width);
// FitToWorkArea on a control's bounds (a window's outer bounds), then moves it.
void FitControlToWorkArea(QWidget *control);
// Centres on the screen for CenterScreenPos, on the main form for CenterMainFormPos
// (when shown next); else moves the form to the point (negative x or y keep the current
// Left or Top; Above opens the form above the point) and keeps it in the work area.
void PlaceForm(TForm *form, const QPoint &pos, bool above = false);
void FitClientToControl(TForm *form, QWidget *control, int margin);
void FitClientWidthToControl(TForm *form, QWidget *control, int margin);

// --- scaling -----------------------------------------------------------------------------

// Pixels per inch of a monitor in the kit's coordinates.
int MonitorPpi(const QScreen *screen);
int ScaleToMonitor(int v, const QScreen *screen);
int ScaleToForm(int v, const QWidget *form);
QPoint ScalePointToForm(int x, int y, const QWidget *form);
// True when images are rescaled from OldPpi to NewPpi: NewPpi*100/OldPpi rounded is 120 or more.
bool ImageScaleNeeded(int oldPpi, int newPpi);
void ScaleButtonGlyph(QAbstractButton *button, int oldPpi, int newPpi);
void ScaleButtonGlyphs(QWidget *parent, int oldPpi, int newPpi);
void ScaleImage(QLabel *image, int oldPpi, int newPpi);
void ScaleImageList(TImageList &list, int oldPpi, int newPpi);
// Item heights of owner-drawn combo boxes (property "itemHeight" on the combo box).
void ScaleComboItemHeights(QWidget *parent, int oldPpi, int newPpi);

// --- text measuring ----------------------------------------------------------------------

// Lines are separated by CR LF (a lone LF or CR also breaks a line).
QStringList SplitLines(const QString &text);
int LineCount(const QString &text);
int MaxLineWidth(const QString &text, const QFontMetrics &metrics);
int TextWidthOfFont(const QString &text, const QFont &font);
int MaxLineWidthOfFont(const QString &text, const QFont &font);
int MaxItemWidth(const QStringList &items, const QFont &font);
// Width of the widest line, height of "X" times the line count.
QSize GetTextSize(const QString &text, const QFont &font);
// Cuts a text at the end with "..." so that it fits MaxWidth; see the rules in the source.
QString EllipsisText(const QString &text, const std::function<int(const QString &)> &width, int maxWidth);
QString EllipsisText(const QString &text, const QFontMetrics &metrics, int maxWidth);
// Shortens a Windows path to MaxWidth by replacing leading folders with "...", keeping
// the file name ("C:\...\Docs\file.txt", then "...\file.txt", then the file name).
QString MinimizeName(const QString &fileName, const std::function<int(const QString &)> &width, int maxWidth);
QString MinimizeName(const QString &fileName, const QFontMetrics &metrics, int maxWidth);

// --- screen positions --------------------------------------------------------------------

QPoint ControlTopLeft(const QWidget *control);
QPoint ControlTopLeftPt(const QWidget *control, const QPoint &offset);
QPoint ControlBottomLeft(const QWidget *control);
QPoint ControlBottomLeftPt(const QWidget *control, const QPoint &offset);
QPoint ControlBottomLeftXY(const QWidget *control, int x, int y);
QPoint ControlTopRight(const QWidget *control);
QPoint ControlTopRightPt(const QWidget *control, const QPoint &offset);
QPoint ControlTopRightXY(const QWidget *control, int x, int y);
QPoint ControlBottomRight(const QWidget *control);
QPoint ControlBottomRightPt(const QWidget *control, const QPoint &offset);
QPoint GetCursorPoint();
QPoint CursorPosOffset(const QPoint &offset);

// --- other window functions --------------------------------------------------------------

void PressSpeedButton(QAbstractButton *button);
void SetReadOnlyTabStops(QWidget *parent, bool flag);
// 1-based number of the first description|pattern pair whose pattern holds Ext (ignoring
// case); the number of pairs when none does.
int GetFilterIndex(const QString &filter, const QString &ext);

// --- system actions ----------------------------------------------------------------------

constexpr unsigned EWX_LOGOFF = 0x00;
constexpr unsigned EWX_SHUTDOWN = 0x01;
constexpr unsigned EWX_REBOOT = 0x02;
constexpr unsigned EWX_FORCE = 0x04;
constexpr unsigned EWX_POWEROFF = 0x08;
constexpr unsigned EWX_FORCEIFHUNG = 0x10;

bool EnableShutdownPrivilege();
bool ExitWindowsPrompt(const QString &prompt, unsigned flags, unsigned reason);
bool ShutdownPrompt(const QString &prompt, bool reboot, unsigned reason);
bool StandbyOrHibernate(bool hibernate);
bool CanStandby();

// --- code pages --------------------------------------------------------------------------

struct TCodePageEntry
{
    QString Text;
    int CodePage = 0;
};
// One entry "<name> - (<number>)" per code page this system can convert, sorted by text;
// FirstEntry (when given) first with a leading blank and code page 0.
bool GetCodePageList(QList<TCodePageEntry> &list, const QString &firstEntry = QString());

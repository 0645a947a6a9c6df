// Program services that work on windows (the form-position functions are in FormPositions.cpp,
// which sees the settings types): placing forms on their monitors and remembering
// their positions, scaling, hints, style-dependent values, the help file, edits.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <functional>

class QComboBox;
class QLineEdit;
class THistoryList;
class QScreen;
class QWidget;
struct TFormPos;
struct TRecentEntry;

// With one monitor: (xprim, yprim) and the primary monitor; with several: (xmult, ymult) and
// the monitor nearest to that point.
QScreen *MonitorOfFormPos(const TFormPos &formPos, int &x, int &y);
// The placement rule on a work area (pure): the stored size shrinks to the work area less 100
// in each direction, and a position outside moves 50 pixels inside.
void FitFormPosToWorkArea(TFormPos &formPos, int &x, int &y, const QRect &workArea);
// Places the form (whose position setting is "designed") at its stored position on its monitor. The stored client size is used when
// the monitor's pixels per inch are those it was stored at; otherwise the form keeps its size
// and the stored size takes it over.
void FitFormToMonitor(TFormPos &formPos, QWidget *form);
// Stores the position and client size of a visible form (nothing for a hidden one).
void SaveFormPosition(TFormPos &formPos, const QWidget *form);
// Pixels scaled to the form's monitor.
int ScaleForMonitor(int pixels, const QWidget *form);
// Sets the show-hint flag of every child control, recursively: a control whose flag is off
// shows no tool tip.
void SetShowHintAll(QWidget *control, bool flag);
// The dark value while a style other than the system style is active, else the light value.
bool StyleIsActiveForChoice();
template <class T>
T ChooseForStyle(const T &lightValue, const T &darkValue)
{
    return StyleIsActiveForChoice() ? darkValue : lightValue;
}

// Opens the help file, at a topic when one is given ("file::/topic"). The opener receives the
// help file's host path and the topic and tells whether the help viewer could be called; when
// it could not, the error box "Help is not available on this system!" appears. The default
// opener hands the file to the desktop's opener.
using THelpOpener = std::function<bool(const QString &hostFile, const QString &topic)>;
void SetHelpOpener(THelpOpener opener);
// The help location as the help viewer takes it: file name, and "::/" + topic when given.
QString HelpTopicLocation(const QString &fileName, const QString &topic);
void ShowHelpTopic(const QString &topic = QString());

// Appends the text, selects nothing and puts the caret at the end.
void AppendToEdit(QLineEdit *edit, const QString &text);

// Takes the file out of a recent-file list and puts it at the top, relative to the task
// folder when it lies inside it.
void AddRecentFile(THistoryList *list, const QString &fileName, const QString &taskFolder);
// Empties the history list and fills it with the entries that carry no object, in their order.
void ListToHistory(const QList<TRecentEntry> &strings, THistoryList *list);
// A text, or the box's current text, put at the top of a combo box's history.
void UpdateComboHistory(QComboBox *combo, const QString &text);
void AddComboTextToHistory(QComboBox *combo);

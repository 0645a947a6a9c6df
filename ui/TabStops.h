// Tab and Shift+Tab as the form kit defines them: they go from control to control. A memo or a
// date and time picker passes them on instead of taking them, and a group of radio buttons is one
// stop, entered at its checked button (the arrows move inside the group). Every form applies
// this to the keys of its window.
#pragma once

#include <QList>

class QAbstractItemView;
class QWidget;

// The button of a radio group that takes the group's Tab stop: the checked one, else the focused
// one, else the first enabled one. Its index in the group, -1 when none can take the focus.
struct TRadioStopState
{
    bool Checked = false;
    bool Enabled = true;
    bool Focused = false;
};
int RadioTabStop(const QList<TRadioStopState> &group);

// Gives each radio group of a window (the buttons of an exclusive button group, or the
// auto-exclusive radio buttons of one parent) its one Tab stop; the other buttons of the group
// keep only the click focus.
void SetRadioTabStops(QWidget *window);

// True for a focused control that would keep Tab for itself (a date and time picker steps through
// its fields, an editable memo types a tab character): the form moves the focus on instead.
bool PassesTabOn(QWidget *focused);

// An item list is a Tab stop only while it has items: an empty one has no item to show the
// focus on. Kept up to date as items come and go.
void TabStopWhileFilled(QAbstractItemView *view);

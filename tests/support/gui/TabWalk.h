// Walking a window with Tab as a keyboard user does: where the focus goes, and whether each
// stop shows that it has the focus.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace orvtest {

// The stops Tab reaches from a control, in order, the control first, until the walk comes back
// (at most Max stops): the object name of each, "<class>" for a control without one.
QStringList TabChain(QWidget *from, int Max = 200);

// The stops of the same walk whose look does not change while they have the focus: each is
// drawn with the focus, Tab is pressed, and it is drawn again.
QStringList StopsShowingNoFocus(QWidget *from, int Max = 200);

} // namespace orvtest

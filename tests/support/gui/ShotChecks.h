// Screenshots of windows with the checks every screenshot makes: visible controls lie inside
// their window, captions of buttons, check boxes, radio buttons and labels are not cut off, and
// no two controls of a window share an accelerator.
#pragma once

#include <QString>

class QWidget;

namespace orvtest {

// "1.0", "1.5": the scale the screenshots are taken at (QT_SCALE_FACTOR).
QString scaleTag();
// Checks the window as above (test failures name the control).
void checkReadable(QWidget *window);
// checkReadable, then a PNG "<name>-<scale>.png" in the screenshot folder.
void shoot(QWidget *window, const QString &name);

} // namespace orvtest

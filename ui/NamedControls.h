// Controls made with their object name at their design bounds: the small builders the forms share.
#pragma once

#include "ui/Form.h"

#include <QRect>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace named {

// Any control given its object name, design bounds and hint (none when empty).
template <class T>
T *Place(T *w, const char *name, int x, int y, int wd, int h, const QString &hint = QString())
{
    w->setObjectName(QLatin1String(name));
    SetBounds(w, x, y, wd, h);
    if (!hint.isEmpty())
        SetHint(w, hint);
    return w;
}

QLabel *Label(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h);
QCheckBox *Check(QWidget *parent, const char *name, const QString &caption, int x, int y, int w);
QRadioButton *Radio(QWidget *parent, const char *name, const QString &caption, int x, int y, int w);
QGroupBox *Group(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h);
QLineEdit *Edit(QWidget *parent, const char *name, int x, int y, int w, bool readOnly = false);
// A button with its hint (none when empty).
TButton *Button(QWidget *parent, const char *name, const QString &caption, const QString &hint, int x, int y, int w,
                int h = 25);

// The OK (default, Enter) and Cancel (Esc) buttons of a dialog, named "btOk" and "btCancel", at
// their bounds (x, y, width, height each).
void OkCancel(QWidget *parent, TButton *&ok, TButton *&cancel, const QRect &okBounds, const QRect &cancelBounds);

} // namespace named

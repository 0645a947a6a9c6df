/*
 * Creates child controls that get their object name and bounds in the same call, so that form code
 * needs one line per control. Each builder constructs the widget under the given parent, which
 * then owns it, and hands it to place().
 */
#include "ui/NamedControls.h"

#include "foundation/GetText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace named {

namespace {

// Returns the pointer with its own type, so a caller can go on setting properties. The name is
// copied into a QString and need not outlive the call.
template <typename T>
T *place(T *control, const char *name, int x, int y, int w, int h)
{
    control->setObjectName(QLatin1String(name));
    SetBounds(control, x, y, w, h);
    return control;
}

} // namespace

QLabel *Label(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h)
{
    return place(new QLabel(caption, parent), name, x, y, w, h);
}

// The height is fixed at 20, as for Radio; Edit uses 23.
QCheckBox *Check(QWidget *parent, const char *name, const QString &caption, int x, int y, int w)
{
    return place(new QCheckBox(caption, parent), name, x, y, w, 20);
}

QRadioButton *Radio(QWidget *parent, const char *name, const QString &caption, int x, int y, int w)
{
    return place(new QRadioButton(caption, parent), name, x, y, w, 20);
}

QGroupBox *Group(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h)
{
    return place(new QGroupBox(caption, parent), name, x, y, w, h);
}

QLineEdit *Edit(QWidget *parent, const char *name, int x, int y, int w, bool readOnly)
{
    auto *e = place(new QLineEdit(parent), name, x, y, w, 23);
    e->setReadOnly(readOnly);
    return e;
}

TButton *Button(QWidget *parent, const char *name, const QString &caption, const QString &hint, int x, int y, int w,
                int h)
{
    auto *b = new TButton(parent, caption);
    if (!hint.isEmpty())
        SetHint(b, hint);
    return place(b, name, x, y, w, h);
}

// Overwrites both pointers with new buttons. The object names are fixed, so a second pair under
// the same parent could not be told apart by name.
void OkCancel(QWidget *parent, TButton *&ok, TButton *&cancel, const QRect &okBounds, const QRect &cancelBounds)
{
    ok = place(new TButton(parent, gtx("OK")), "btOk", okBounds.x(), okBounds.y(), okBounds.width(), okBounds.height());
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    cancel = place(new TButton(parent, gtx("Cancel")), "btCancel", cancelBounds.x(), cancelBounds.y(),
                   cancelBounds.width(), cancelBounds.height());
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
}

} // namespace named

// The small builders, the flag and the texts the source files of the task window's option
// controls share (OptionPages.cpp, OptionSettingsPage.cpp, OtherOptionsPage.cpp,
// OptionRowPages.cpp, OptionRowValues.cpp).
#pragma once

#include "tasks/OptionRules.h"

#include "foundation/GetText.h"
#include "ui/NamedControls.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSpinBox>

namespace optionpages {

inline QString Gs(const char *text) { return gtx(text); }

constexpr int kProgOn = 0x2000; // "switched on" flag in the wait value of an external program

template <class T>
T *withName(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

using named::Check;
using named::Group;
using named::Radio;

inline TButton *Btn(QWidget *p, const char *name, const QString &caption, const QString &hint, int x, int y, int w,
                    int h = 25)
{
    return named::Button(p, name, caption, hint, x, y, w, h);
}

inline QLabel *Label(QWidget *p, const QString &caption, int x, int y, int w, int h = 18)
{
    auto *l = new QLabel(caption, p);
    SetBounds(l, x, y, w, h);
    return l;
}

inline QSpinBox *Spin(QWidget *p, const char *name, int lo, int hi, int step, int x, int y, int w)
{
    auto *s = withName(new QSpinBox(p), name);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    SetBounds(s, x, y, w, 24);
    return s;
}

inline void setState(QWidget *w, const TOptionState &st)
{
    w->setEnabled(st.Enabled);
    w->setVisible(st.Visible);
    if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->isCheckable())
        b->setChecked(st.Checked);
}

// Texts more than one of the files show.
inline QString rsRootDir() { return gtx("<root directory>"); }
inline QString rsConfirmChange() { return gtx("Type the current password to confirm the change!"); }
inline QString rsDriveId() { return gtx("Drive identifier"); }
inline QString rsDeleteAndSync() { return gtx("Deleting of files at source and synchronization are incompatible!"); }

} // namespace optionpages

// What the source files of the scheduled-task wizard share (TaskSchedDlg.cpp,
// TaskSchedDlgPages.cpp, TaskSchedDlgValues.cpp, TaskSchedDlgSession.cpp): the steps of the
// schedule page, a format of one argument and the builders of the controls.
#pragma once

#include "ui/Form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>

namespace taskscheddlg {

// The steps of the schedule page: one per cycle (logon and waking up share one), then the account.
enum { stDaily, stWeekly, stMonthly, stOneTime, stEvent, stUser };

inline QString fmt(QString format, const QString &arg) { return format.replace(QStringLiteral("%s"), arg); }

// Controls with their object name at their design bounds.
inline QLabel *label(QWidget *parent, const QString &text, int x, int y, int w)
{
    auto *l = new QLabel(text, parent);
    SetBounds(l, x, y, w, 22);
    return l;
}

inline QCheckBox *check(QWidget *parent, const QString &name, const QString &text, int x, int y, int w)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    SetBounds(c, x, y, w, 22);
    return c;
}

inline QRadioButton *radio(QWidget *parent, const QString &name, const QString &text, int x, int y, int w)
{
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(name);
    SetBounds(r, x, y, w, 22);
    return r;
}

inline QLineEdit *edit(QWidget *parent, const QString &name, int x, int y, int w)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    SetBounds(e, x, y, w, 26);
    return e;
}

inline QSpinBox *number(QWidget *parent, const QString &name, int lo, int hi, int x, int y)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    SetBounds(s, x, y, 64, 26);
    return s;
}

inline TButton *pushButton(QWidget *parent, const QString &name, const QString &text, int x, int y, int w)
{
    auto *b = new TButton(parent, text);
    b->setObjectName(name);
    SetBounds(b, x, y, w, 28);
    return b;
}

} // namespace taskscheddlg

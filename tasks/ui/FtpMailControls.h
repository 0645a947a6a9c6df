// Small builders of the controls of the FTP and mail dialogs: each control with its object name,
// placed at its design bounds.
#pragma once

#include "ui/Anchors.h"
#include "ui/Form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace ftpmailui {

inline TButton *NewButton(QWidget *parent, const char *name, const QString &caption, int x, int y, int w,
                          int h = 25, const QString &hint = QString())
{
    auto *b = new TButton(parent, caption);
    b->setObjectName(QLatin1String(name));
    if (!hint.isEmpty())
        SetHint(b, hint);
    SetBounds(b, x, y, w, h);
    return b;
}

inline QLabel *NewLabel(QWidget *parent, const QString &caption, int x, int y, int w, QWidget *buddy = nullptr,
                        int h = 17)
{
    auto *l = new QLabel(caption, parent);
    SetBounds(l, x, y, w, h);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

inline QLineEdit *NewEdit(QWidget *parent, const char *name, int x, int y, int w, bool readOnly = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    SetBounds(e, x, y, w, 23);
    return e;
}

inline QCheckBox *NewCheck(QWidget *parent, const char *name, const QString &caption, int x, int y, int w)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    SetBounds(c, x, y, w, 20);
    return c;
}

inline QRadioButton *NewRadio(QWidget *parent, const char *name, const QString &caption, int x, int y, int w)
{
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(QLatin1String(name));
    SetBounds(r, x, y, w, 20);
    return r;
}

// A row of black circles as long as the password.
inline QString PasswordDots(int length)
{
    return QString(length, QChar(0x25CF));
}

} // namespace ftpmailui

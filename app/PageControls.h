// The controls of the main window and its pages, made with their object name for a layout to
// place (no design bounds): buttons with their hint, labels and read-only fields.
#pragma once

#include "ui/Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QString>

namespace pagecontrols {

inline TButton *button(QWidget *parent, const QString &name, const QString &caption, const QString &hint = {})
{
    auto *b = new TButton(parent, caption);
    b->setObjectName(name);
    if (!hint.isEmpty())
        SetHint(b, hint);
    return b;
}

inline QLabel *label(QWidget *parent, const QString &name, const QString &text = {})
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

inline QLineEdit *field(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

} // namespace pagecontrols

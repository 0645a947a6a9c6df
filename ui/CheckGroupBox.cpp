/*
 * Ties the enabled state of a group box's direct children to its check mark; Qt passes the state
 * on to deeper widgets.
 */
#include "CheckGroupBox.h"


TCheckGroupBox::TCheckGroupBox(QWidget *parent) : QGroupBox(parent)
{
    setCheckable(true);
    setChecked(false);
    // clicked comes only from the user, so SetChecked called from code does not run the handler.
    connect(this, &QGroupBox::clicked, this, [this](bool checked) {
        SetChecked(checked);
        if (m_onCheckClick)
            m_onCheckClick(this);
    });
}

void TCheckGroupBox::SetChecked(bool on)
{
    setChecked(on);
    Invalidate();
}

void TCheckGroupBox::Invalidate()
{
    const bool on = isChecked();
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->setEnabled(on);
    update();
}

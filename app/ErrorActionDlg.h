// "Subsequent action": the kinds of failed run after which the chosen subsequent action of a
// scheduled task is not performed, as a bit mask.
#pragma once

#include "ui/Form.h"

class QCheckBox;
class QGroupBox;

class TErrorActionDialog : public TForm
{
    Q_OBJECT
public:
    TErrorActionDialog();
    // Placed at the point; true and the mask of the boxes (other bits dropped) for OK.
    bool Execute(const QPoint &pos, const QString &action, int &mask);

    QGroupBox *gbErrors = nullptr;
    QCheckBox *cbErrors[5] = {};
    TButton *btOk = nullptr, *btCancel = nullptr;
};

bool ErrorActions(const QPoint &pos, const QString &action, int &mask);

/*
 * Shows five check boxes for kinds of backup error and converts them to and from a bit mask. The
 * constructor builds the boxes once; Execute loads them from the mask, runs the dialog modally and
 * writes the mask back on OK. ErrorActions does this with a temporary dialog.
 */
#include "ErrorActionDlg.h"
#include "ui/NamedControls.h"

#include "foundation/GetText.h"
#include "ui/Anchors.h"
#include "ui/WinUtils.h"

#include <QCheckBox>
#include <QGroupBox>

TErrorActionDialog::TErrorActionDialog()
{
    setObjectName(QStringLiteral("ErrorActionDialog"));
    setWindowTitle(gtx("Subsequent action"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(300, 206);
    gbErrors = new QGroupBox(this);
    gbErrors->setObjectName(QStringLiteral("gbErrors"));
    SetBounds(gbErrors, 8, 6, 284, 156);
    const QString captions[5] = {gtx("Task file not found"), gtx("Destination not accessible"),
                                 gtx("Source directory not found"), gtx("Invalid task configuration"),
                                 gtx("Other errors during backup")};
    for (int i = 0; i < 5; ++i) {
        cbErrors[i] = new QCheckBox(captions[i], gbErrors);
        // The object name carries the box's bit value, not its index: cbError1, cbError2,
        // cbError4, cbError8 and cbError16.
        cbErrors[i]->setObjectName(QStringLiteral("cbError%1").arg(1 << i));
        SetBounds(cbErrors[i], 12, 24 + i * 25, 262, 22);
    }
    named::OkCancel(this, btOk, btCancel, QRect(106, 170, 88, 28), QRect(204, 170, 88, 28));
}

bool TErrorActionDialog::Execute(const QPoint &pos, const QString &action, int &mask)
{
    gbErrors->setTitle(gtx("No %s on these errors").replace(QStringLiteral("%s"), action));
    for (int i = 0; i < 5; ++i)
        cbErrors[i]->setChecked(mask & (1 << i));
    PlaceForm(this, pos);
    if (ShowModal() != mrOk)
        return false;
    // Cancel returns before this point, so the caller's mask stays untouched. With the first and
    // third boxes checked the result is 1 + 4 = 5.
    mask = 0;
    for (int i = 0; i < 5; ++i)
        if (cbErrors[i]->isChecked())
            mask |= 1 << i;
    return true;
}

bool ErrorActions(const QPoint &pos, const QString &action, int &mask)
{
    TErrorActionDialog dlg;
    return dlg.Execute(pos, action, mask);
}

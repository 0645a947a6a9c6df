/*
 * Builds the number fields and closing buttons of option dialogs and checks the fields' ranges. A
 * dialog makes its fields with Range and passes them to CheckRanges before it accepts its values.
 */
#include "OptionDlgKit.h"


#include "ui/KitConsts.h"
#include "ui/ShowMessageDlg.h"

namespace optdlg {

QLabel *Label(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h)
{
    return named::Label(parent, name, caption, x, y, w, h);
}






TRangeEdit *Range(QWidget *parent, const char *name, qint64 Min, qint64 Max, int x, int y, int w, TNumUpDown **UpDown)
{
    auto *e = new TRangeEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->SetMinValue(Min);
    e->SetMaxValue(Max);
    e->SetValue(Min);
    e->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The width is shared with the up-down button: for w = 80 the field gets 63 and the button the
    // last 17.
    SetBounds(e, x, y, w - 17, 23);
    auto *ud = new TNumUpDown(parent);
    ud->setObjectName(QLatin1String(name) + QStringLiteral("UpDown"));
    SetBounds(ud, x + w - 17, y, 17, 23);
    ud->SetAssociate(e);
    if (UpDown)
        *UpDown = ud;
    return e;
}

void OkCancel(TForm *form, TButton *&ok, TButton *&cancel, int clientWidth, int y)
{
    // For a client width of 400, OK spans 230 to 310 and Cancel 315 to 395.
    ok = Button(form, "OKBtn", KitConsts::BtnOK(), QString(), clientWidth - 170, y, 80);
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    cancel = Button(form, "CancelBtn", KitConsts::BtnCancel(), QString(), clientWidth - 85, y, 80);
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
}

bool CheckRanges(std::initializer_list<TRangeEdit *> edits)
{
    for (TRangeEdit *e : edits) {
        // Visibility is asked relative to the window, so a field counts even while the window
        // itself is not shown. Checking stops at the first field that fails.
        if (!e || !e->isVisibleTo(e->window()) || !e->isEnabled())
            continue;
        try {
            e->CheckRange();
        } catch (const EUserRangeError &err) {
            ErrorDialog(err.Message());
            e->setFocus();
            e->selectAll();
            return false;
        }
    }
    return true;
}

} // namespace optdlg

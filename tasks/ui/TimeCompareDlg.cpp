/*
 * Lets the user edit the comparison mode, the time tolerance and the one-hour rule. The
 * constructor stacks three panels at fixed pixel positions; Execute then loads the values, hides
 * what the caller does not want, moves the lower panels up and runs the dialog. After OK it writes
 * the values back. The two free functions create a dialog for each call, and EditCompareSettings
 * lends it copies of the caller's variables.
 */
#include "TimeCompareDlg.h"

#include "OptionDlgKit.h"

#include "tasks/OptionDialogRules.h"

#include "foundation/GetText.h"
#include "ui/WinUtils.h"

using namespace optdlg;

TTimeCompareDialog::TTimeCompareDialog(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("TimeCompareDialog"));
    setWindowTitle(gtx("Settings for file comparison"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(470, 270);

    paTop = new QWidget(this);
    paTop->setObjectName(QStringLiteral("paTop"));
    SetBounds(paTop, 0, 0, 470, 136);
    // The full height of the mode panel, from which Execute works out the shortened layout.
    BHeight = 136;
    gbMode = Group(paTop, "gbMode", gtx("Compare mode"), 8, 6, 454, 126);
    rbNewer = Radio(gbMode, "rbNewer", gtx("Backup only files with &newer timestamps"), 10, 22, 436);
    rbExact = Radio(gbMode, "rbExact", gtx("Backup all files with &differing timestamps"), 10, 46, 436);
    rbTimeSize =
        Radio(gbMode, "rbTimeSize", gtx("Backup all files with differing timestamps or differing si&zes"), 10, 70, 436);
    rbSizeOnly = Radio(gbMode, "rbSizeOnly", gtx("Backup all files with differing sizes, ignore ti&msteamps"), 10, 94, 436);

    paCenter = new QWidget(this);
    paCenter->setObjectName(QStringLiteral("paCenter"));
    // The panels adjoin: 136 + 92 = 228 is the top of the button panel, and 228 + 42 = 270 the
    // client height.
    SetBounds(paCenter, 0, 136, 470, 92);
    gbTime = Group(paCenter, "gbTime", gtx("Time comparison"), 8, 4, 454, 84);
    auto *l = Label(gbTime, "laTimeDiff", gtx("&Time comparison tolerance in s:"), 10, 27, 330);
    reTimeDiff = Range(gbTime, "reTimeDiff", 1, 7200, 350, 24, 80);
    l->setBuddy(reTimeDiff);
    cbDstIgnore = Check(gbTime, "cbDstIgnore", gtx("&Ignore 1 hour winter/summer time difference"), 10, 54, 436);

    paBottom = new QWidget(this);
    paBottom->setObjectName(QStringLiteral("paBottom"));
    SetBounds(paBottom, 0, 228, 470, 42);
    TButton *ok, *cancel;
    OkCancel(this, ok, cancel, 470, 0);
    // The buttons become children of the bottom panel, so they move along when Execute shifts it.
    ok->setParent(paBottom);
    cancel->setParent(paBottom);
    ok->move(ok->x(), 8);
    cancel->move(cancel->x(), 8);
    OKBtn = ok;
    CancelBtn = cancel;
}

// The range is checked only for OK, so a number outside 1 to 7200 does not keep the user from
// cancelling.
bool TTimeCompareDialog::CloseQuery() { return ModalResult() != mrOk || CheckRanges({reTimeDiff}); }

bool TTimeCompareDialog::Execute(const QPoint &Pos, bool Above, bool Backup, bool NoSizeCompare, int &Mode,
                                 int &Tolerance, bool &IgnoreHour)
{
    reTimeDiff->SetValue(Tolerance);
    cbDstIgnore->setChecked(IgnoreHour);
    int top = 0;
    if (Backup) {
        rbTimeSize->setVisible(!NoSizeCompare);
        rbSizeOnly->setVisible(!NoSizeCompare);
        // Without the two size options the panel shrinks from 136 to 94 and its group to 84, which
        // still holds the second button at 46.
        const int h = NoSizeCompare ? BHeight - 42 : BHeight;
        gbMode->resize(gbMode->width(), h - 10);
        paTop->resize(paTop->width(), h);
        top = h;
    } else {
        paTop->hide();
        // The group lies at 4 inside its panel, so top becomes 1 and the group appears 5 pixels
        // below the window's edge.
        top = 5 - paCenter->findChild<QGroupBox *>()->y();
        // Mode is overwritten before the dialog is shown, so a cancelled call changes it too.
        // EditCompareSettings therefore has to pass a copy.
        Mode = 0;
    }
    paCenter->move(0, top);
    paBottom->move(0, top + paCenter->height());
    SetClientHeight(top + paCenter->height() + paBottom->height());
    const int shown = CompareModeShown(Mode);
    // The order is that of the mode numbers 0 to 3 read back after OK; both places must change
    // together.
    QRadioButton *buttons[] = {rbNewer, rbExact, rbTimeSize, rbSizeOnly};
    buttons[shown]->setChecked(true);

    // A negative coordinate asks for the centre of the screen.
    if (Pos.x() >= 0 && Pos.y() >= 0)
        PlaceForm(this, Pos, Above);
    else
        PlaceForm(this, CenterScreenPos);
    if (ShowModal() != mrOk)
        return false;
    Tolerance = int(reTimeDiff->Value());
    IgnoreHour = cbDstIgnore->isChecked();
    if (Backup)
        Mode = rbExact->isChecked() ? 1 : rbTimeSize->isChecked() ? 2 : rbSizeOnly->isChecked() ? 3 : 0;
    return true;
}

bool EditCompareSettings(const QPoint &Pos, bool Above, bool Backup, bool NoSizeCompare, int &Mode, int &Tolerance,
                         bool &IgnoreHour)
{
    TTimeCompareDialog dlg;
    int mode = Mode, tolerance = Tolerance;
    bool ignore = IgnoreHour;
    if (!dlg.Execute(Pos, Above, Backup, NoSizeCompare, mode, tolerance, ignore))
        return false;
    Mode = mode;
    Tolerance = tolerance;
    IgnoreHour = ignore;
    return true;
}

bool ShowTimeCompareDialog(const QPoint &Pos, int &Tolerance, bool &IgnoreHour)
{
    // Only a placeholder: with Backup false the mode group is hidden and the value is dropped.
    int mode = 0;
    return EditCompareSettings(Pos, false, false, false, mode, Tolerance, IgnoreHour);
}

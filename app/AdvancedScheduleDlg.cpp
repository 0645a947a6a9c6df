/*
 * Lets the user edit the advanced trigger options held in a TAdvancedSettings record. The
 * constructor builds the controls and their connections; Execute then fills them from the record,
 * shows the window modally and writes the record back only after OK. Periods are stored in minutes
 * but shown as a number plus a unit, so each pair is loaded through a "MinutesShown" function and
 * read back through the matching "MinutesRead" one. Controls that depend on an unticked box are
 * greyed out, both after loading and while the user clicks.
 */
#include "AdvancedScheduleDlg.h"
#include "ui/NamedControls.h"

#include "foundation/GetText.h"
#include "ui/Anchors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

// The parent owns the box, and x and y count from the parent's corner, so boxes inside pnRepeat
// have their own origin.
QCheckBox *check(QWidget *parent, const char *name, const QString &caption, int x, int y, int w)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    SetBounds(c, x, y, w, 22);
    return c;
}

void showUnit(QSpinBox *edit, QComboBox *units, const TUnitNumber &n)
{
    // Without the blocker, selecting the unit would fire the handler connected in unitPair, which
    // replaces the number with the unit's reset value.
    const QSignalBlocker block(units);
    units->setCurrentIndex(n.Unit);
    // The range must come before the value, because a spin box clamps to its current limits: under
    // Qt's default maximum of 99, a value of 120 set first would end up as 99.
    edit->setRange(1, n.Maximum);
    edit->setSingleStep(n.Step);
    edit->setValue(qMax(1, n.Number));
    SetHint(edit, gtx("Number of ") + units->currentText());
}

// A number field with its unit list; changing the unit resets the number.
void unitPair(QWidget *parent, const char *editName, const char *unitName, const QStringList &units, int x, int y,
              QSpinBox *&edit, QComboBox *&list, TUnitNumber (*reset)(int))
{
    edit = new QSpinBox(parent);
    edit->setObjectName(QLatin1String(editName));
    SetBounds(edit, x, y, 70, 26);
    list = new QComboBox(parent);
    list->setObjectName(QLatin1String(unitName));
    // The items go in before the handler is connected, since the first item added to an empty list
    // already moves the current index from -1 to 0.
    list->addItems(units);
    SetBounds(list, x + 76, y, 100, 26);
    QObject::connect(list, &QComboBox::currentIndexChanged, edit, [edit, list, reset](int unit) {
        if (unit >= 0)
            showUnit(edit, list, reset(unit));
    });
}

} // namespace

TAdvancedScheduleDialog::TAdvancedScheduleDialog()
{
    setObjectName(QStringLiteral("AdvancedScheduleDialog"));
    setWindowTitle(gtx("Advanced Schedule Options"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(500, 392);
    // The position in the list is what the conversion functions receive: hours are 0 here but 1 in
    // cbxLimit, so a list and its functions must change together.
    const QStringList hm = {gtx("hour(s)"), gtx("minute(s)")};

    cbExpire = check(this, "cbExpire", gtx("Expire:"), 12, 12, 130);
    dpExpire = new QDateEdit(this);
    dpExpire->setObjectName(QStringLiteral("dpExpire"));
    dpExpire->setCalendarPopup(true);
    SetBounds(dpExpire, 150, 10, 130, 26);
    tpExpire = new QTimeEdit(this);
    tpExpire->setObjectName(QStringLiteral("tpExpire"));
    tpExpire->setDisplayFormat(QStringLiteral("HH:mm"));
    SetBounds(tpExpire, 288, 10, 90, 26);

    cbRepeat = check(this, "cbRepeat", gtx("Repeat task:"), 12, 48, 470);
    pnRepeat = new QWidget(this);
    SetBounds(pnRepeat, 30, 74, 460, 92);
    auto *laEvery = new QLabel(gtx("Every:"), pnRepeat);
    SetBounds(laEvery, 0, 4, 170, 22);
    unitPair(pnRepeat, "edInterval", "cbxInterval", hm, 176, 0, edInterval, cbxInterval, RepeatUnitReset);
    auto *laDuration = new QLabel(gtx("for a duration of:"), pnRepeat);
    SetBounds(laDuration, 0, 34, 170, 22);
    unitPair(pnRepeat, "edDuration", "cbxDuration", hm, 176, 30, edDuration, cbxDuration, RepeatUnitReset);
    cbStopAtEnd = check(pnRepeat, "cbStopAtEnd", gtx("Stop all running tasks at end of repetition duration"), 0, 64, 460);

    cbLimit = check(this, "cbLimit", gtx("Stop task if it runs longer than:"), 12, 180, 290);
    unitPair(this, "edLimit", "cbxLimit", {gtx("day(s)"), gtx("hour(s)"), gtx("minute(s)")}, 306, 178, edLimit,
             cbxLimit, LimitUnitReset);
    cbReRun = check(this, "cbReRun", gtx("Run task as soon as possible after a scheduled start is missed"), 12, 214, 480);
    cbPower = check(this, "cbPower", gtx("Start the task only if the computer is on AC power"), 12, 242, 480);
    cbOnBatteries = check(this, "cbOnBatteries", gtx("Stop if the computer switches to battery power"), 30, 268, 460);
    cbWakeUp = check(this, "cbWakeUp", gtx("Wake the computer to run this task"), 12, 296, 480);
    cbNetwork = check(this, "cbNetwork", gtx("Start the task only if a network connection is available"), 12, 322, 480);

    named::OkCancel(this, btOk, btCancel, QRect(306, 356, 88, 28), QRect(402, 356, 88, 28));

    dpExpire->setDate(QDate::currentDate());
    tpExpire->setTime(QTime(12, 0));
    showUnit(edInterval, cbxInterval, RepeatUnitReset(0));
    connect(cbExpire, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    connect(cbRepeat, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    connect(cbLimit, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    // Reacts to clicked, not toggled, because setChecked does not emit it: loading a record with
    // PowerOnly set therefore cannot overwrite the stored StopBattery choice.
    connect(cbPower, &QCheckBox::clicked, this, [this](bool on) {
        cbOnBatteries->setChecked(on);
        updateEnabled();
    });
}

// Disabling pnRepeat also disables its children, which are both number and unit pairs and
// cbStopAtEnd. Disabled controls keep their values, so Execute can still read them.
void TAdvancedScheduleDialog::updateEnabled()
{
    dpExpire->setEnabled(cbExpire->isChecked());
    tpExpire->setEnabled(cbExpire->isChecked());
    pnRepeat->setEnabled(cbRepeat->isChecked());
    edLimit->setEnabled(cbLimit->isChecked());
    cbxLimit->setEnabled(cbLimit->isChecked());
    cbOnBatteries->setEnabled(cbPower->isChecked());
}

bool TAdvancedScheduleDialog::Execute(TAdvancedSettings &s)
{
    cbExpire->setChecked(s.UseEndDate);
    const TDateTime expiry = s.UseEndDate ? s.EndDate : DefaultExpiry(Now());
    dpExpire->setDate(PickerDate(expiry));
    tpExpire->setTime(s.UseEndDate ? PickerTime(expiry) : QTime(12, 0));
    cbRepeat->setChecked(s.RepeatTask);
    showUnit(edInterval, cbxInterval, RepeatMinutesShown(s.MinutesInterval));
    showUnit(edDuration, cbxDuration, RepeatMinutesShown(s.MinutesDuration));
    cbStopAtEnd->setChecked(s.StopEndDuration);
    cbLimit->setChecked(s.UseLimit);
    showUnit(edLimit, cbxLimit, LimitMinutesShown(s.MinutesLimit));
    cbReRun->setChecked(s.ReRun);
    cbPower->setChecked(s.PowerOnly);
    cbOnBatteries->setChecked(s.PowerOnly && s.StopBattery);
    cbWakeUp->setChecked(s.WakeUp);
    cbNetwork->setChecked(s.NetworkOnly);
    // The toggled handlers alone are not enough: they stay silent when a box already has the
    // loaded state, and cbPower has no such handler.
    updateEnabled();
    if (ShowModal() != mrOk)
        return false;
    s.UseEndDate = cbExpire->isChecked();
    // With expiry unticked, EndDate keeps its former value, whereas the interval, duration and
    // limit are stored even when their boxes are off.
    if (s.UseEndDate)
        s.EndDate = PickedDateTime(dpExpire->date(), tpExpire->time());
    s.MinutesInterval = RepeatMinutesRead(cbxInterval->currentIndex(), edInterval->value());
    s.MinutesDuration = RepeatMinutesRead(cbxDuration->currentIndex(), edDuration->value());
    s.RepeatTask = cbRepeat->isChecked();
    s.StopEndDuration = cbStopAtEnd->isChecked();
    s.MinutesLimit = LimitMinutesRead(cbxLimit->currentIndex(), edLimit->value());
    s.UseLimit = cbLimit->isChecked();
    s.ReRun = cbReRun->isChecked();
    s.PowerOnly = cbPower->isChecked();
    s.StopBattery = cbOnBatteries->isChecked();
    s.WakeUp = cbWakeUp->isChecked();
    s.NetworkOnly = cbNetwork->isChecked();
    return true;
}

bool AdvancedSchedule(TAdvancedSettings &settings)
{
    TAdvancedScheduleDialog dlg;
    return dlg.Execute(settings);
}

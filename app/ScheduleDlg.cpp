/*
 * Edits a TSchedule in a modal dialog. Execute copies the schedule, formShow loads the controls
 * from the copy, and the click and change handlers keep step count, current step and the full
 * backup groups consistent while the user works. After OK, Choice gathers the control states into
 * a plain TScheduleChoice and WriteBackSchedule converts it into the schedule's fields; after a
 * cancel the caller's schedule is untouched. m_filling keeps stepsChanged quiet while code sets
 * the spin boxes.
 */
#include "ScheduleDlg.h"
#include "ui/NamedControls.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Turns a count that starts at Sunday = 1 into one from Monday = 1 to Sunday = 7: 2 gives (2 + 5)
// % 7 + 1 = 1, and 1 gives 6 % 7 + 1 = 7.
int todayWeekday() { return (DayOfWeek(Today()) + 5) % 7 + 1; }

// These two modes store a cycle twice as long as the steps shown in the dialog; formShow halves
// the length and WriteBackSchedule doubles it again.
bool twoFull(TSchedMode mode) { return mode == TSchedMode::Diff2 || mode == TSchedMode::Incr2; }

QString dayName(int index)
{
    const char *const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    // The index counts from Monday = 0 and is clamped, so the -1 of a combo box without selection
    // gives Monday.
    return gtx(names[qBound(0, index, 6)]);
}

} // namespace

// Works without the dialog: weekday and last step are passed in, so the same arguments give the
// same schedule.
void WriteBackSchedule(TSchedule &sched, const TScheduleChoice &choice, int lastCycleStep, int todayWeekday)
{
    sched.StepMode = choice.Recurrence;
    sched.SchedMode = TSchedMode(choice.Mode);
    sched.CycleLength = twoFull(TSchedMode(choice.Mode)) ? 2 * choice.Steps : choice.Steps;
    // In a cycle of whole weeks the step is tied to the weekday and the chosen step is ignored. 7
    // steps in a doubled mode give 14, and 14 % 7 is 0, so a Wednesday stores step 3; a length of
    // 10 stores the chosen step.
    sched.CycleStep = sched.CycleLength % 7 == 0 ? todayWeekday : choice.CurrentStep;
    sched.FullBackupDay = choice.Recurrence == 1 ? choice.FullDay : 0;
    // The start choice counts only while its group is shown. "Immediately" is checked from the
    // start, so without the first test a hidden group would restart the cycle on each OK. In the
    // other branch CycleWeek keeps its value.
    if (choice.FullVisible && choice.Immediately) {
        sched.CycleWeek = 0;
        sched.LastCycleStep = 0;
    } else {
        sched.LastCycleStep = lastCycleStep;
    }
}

TScheduleDialog::TScheduleDialog(QWidget *parent) : TForm(parent)
{
    setObjectName(QStringLiteral("ScheduleDialog"));
    setWindowTitle(gtx("Alternating schedule"));
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientSize(440, 330);

    rgSched = new QGroupBox(gtx("Recurrence"), this);
    rgSched->setObjectName(QStringLiteral("rgSched"));
    SetBounds(rgSched, 10, 8, 420, 70);
    const QString recur[] = {gtx("None"), gtx("Daily"), gtx("Weekly"), gtx("1 per week")};
    for (int i = 0; i < 4; ++i) {
        rbRecurrence[i] = new QRadioButton(recur[i], rgSched);
        rbRecurrence[i]->setObjectName(QStringLiteral("rbRecurrence%1").arg(i));
        SetBounds(rbRecurrence[i], 10 + (i % 2) * 205, 20 + (i / 2) * 24, 200, 22);
        // clicked comes from the user and not from setChecked, so formShow can check buttons
        // without running the handlers.
        connect(rbRecurrence[i], &QRadioButton::clicked, this, [this] { recurrenceClicked(); });
    }

    rgCycle = new QGroupBox(gtx("Steps"), this);
    rgCycle->setObjectName(QStringLiteral("rgCycle"));
    SetBounds(rgCycle, 10, 84, 150, 130);
    auto *laCycleLength = new QLabel(gtx("Steps per cycle:"), rgCycle);
    SetBounds(laCycleLength, 10, 20, 130, 18);
    reCycleLength = new QSpinBox(rgCycle);
    reCycleLength->setObjectName(QStringLiteral("reCycleLength"));
    reCycleLength->setRange(1, 31);
    SetHint(reCycleLength, gtx("Number of recurrent cycles"));
    SetBounds(reCycleLength, 10, 40, 80, 26);
    auto *laCycleStep = new QLabel(gtx("Current step:"), rgCycle);
    SetBounds(laCycleStep, 10, 72, 130, 18);
    reCycleStep = new QSpinBox(rgCycle);
    reCycleStep->setObjectName(QStringLiteral("reCycleStep"));
    reCycleStep->setRange(1, 31);
    SetHint(reCycleStep, gtx("Number of current cycle"));
    SetBounds(reCycleStep, 10, 92, 80, 26);
    // Connected after both spin boxes exist, since setRange can already change the value and
    // stepsChanged works on reCycleStep.
    connect(reCycleLength, &QSpinBox::valueChanged, this, [this] { stepsChanged(); });

    rgMode = new QGroupBox(gtx("Backup mode"), this);
    rgMode->setObjectName(QStringLiteral("rgMode"));
    SetBounds(rgMode, 170, 84, 260, 130);
    const QString modes[] = {gtx("As defined in task"), gtx("1x As defined in task + Differential"),
                             gtx("1x As defined in task + Incremental"), gtx("2x As defined in task + Differential"),
                             gtx("2x As defined in task + Incremental")};
    for (int i = 0; i < 5; ++i) {
        rbMode[i] = new QRadioButton(modes[i], rgMode);
        rbMode[i]->setObjectName(QStringLiteral("rbMode%1").arg(i));
        SetBounds(rbMode[i], 10, 20 + i * 21, 245, 21);
        connect(rbMode[i], &QRadioButton::clicked, this, [this] { modeClicked(); });
    }

    gbFull = new QGroupBox(gtx("Full backup on"), this);
    gbFull->setObjectName(QStringLiteral("gbFull"));
    SetBounds(gbFull, 10, 220, 150, 60);
    cbFull = new QComboBox(gbFull);
    cbFull->setObjectName(QStringLiteral("cbFull"));
    for (int i = 0; i < 7; ++i)
        cbFull->addItem(QLatin1Char(' ') + dayName(i));
    SetBounds(cbFull, 10, 24, 130, 26);
    // Connected after the items are added: the first item changes the current index, and
    // fullChanged would then write to rbSched, which is created further down.
    connect(cbFull, &QComboBox::currentIndexChanged, this, [this] { fullChanged(); });

    gbStart = new QGroupBox(gtx("Start backup cycle"), this);
    gbStart->setObjectName(QStringLiteral("gbStart"));
    SetBounds(gbStart, 170, 220, 260, 60);
    rbImmediate = new QRadioButton(gtx("Immediately"), gbStart);
    rbImmediate->setObjectName(QStringLiteral("rbImmediate"));
    SetBounds(rbImmediate, 10, 26, 110, 22);
    rbSched = new QRadioButton(gbStart);
    rbSched->setObjectName(QStringLiteral("rbSched"));
    SetBounds(rbSched, 124, 26, 132, 22);
    rbImmediate->setChecked(true);

    named::OkCancel(this, btOk, btCancel, QRect(246, 292, 88, 28), QRect(342, 292, 88, 28));
}

// The button's index is the StepMode value itself, so the order of the buttons must not change; 0
// when none is checked.
int TScheduleDialog::recurrence() const
{
    for (int i = 0; i < 4; ++i)
        if (rbRecurrence[i]->isChecked())
            return i;
    return 0;
}

int TScheduleDialog::mode() const
{
    for (int i = 0; i < 5; ++i)
        if (rbMode[i]->isChecked())
            return i;
    return 0;
}

void TScheduleDialog::setFullVisible(bool on)
{
    gbFull->setVisible(on);
    gbStart->setVisible(on);
}

// Sets the step to today's weekday and locks it. The caller has to set the range first, because
// the value is cut to the maximum.
void TScheduleDialog::showToday()
{
    reCycleStep->setValue(qMin(todayWeekday(), reCycleStep->maximum()));
    reCycleStep->setEnabled(false);
}

void TScheduleDialog::formShow()
{
    m_filling = true;
    const TSchedule &s = m_sched;
    rbMode[qBound(0, int(s.SchedMode), 4)]->setChecked(true);
    // A stored length of 14 in a doubled mode shows as 7 steps.
    const int steps = twoFull(s.SchedMode) ? s.CycleLength / 2 : s.CycleLength;
    // Range before value, as a spin box cuts a value to its present range. The step's range
    // follows from the length set here.
    reCycleLength->setRange(1, s.StepMode == 1 ? 366 : 52);
    reCycleLength->setValue(qMax(1, steps));
    reCycleStep->setRange(1, reCycleLength->value());
    reCycleStep->setValue(1);
    rbRecurrence[qBound(0, s.StepMode, 3)]->setChecked(true);
    cbFull->setCurrentIndex(qBound(0, s.FullBackupDay, 6));
    if (s.StepMode == 0) {
        reCycleLength->setEnabled(false);
        reCycleStep->setEnabled(false);
        rgMode->setEnabled(false);
    } else {
        // The stored length may be doubled, but doubling does not change whether a number divides
        // by 7, so this agrees with the test on the shown steps in stepsChanged.
        const bool stepEnabled = !(s.StepMode == 1 && s.CycleLength % 7 == 0);
        if (stepEnabled) {
            reCycleStep->setEnabled(true);
            reCycleStep->setValue(qBound(1, s.CycleStep, reCycleStep->maximum()));
        } else {
            showToday();
        }
        reCycleLength->setEnabled(true);
        rgMode->setEnabled(true);
    }
    setFullVisible(s.SchedMode != TSchedMode::Normal && s.CycleLength % 7 == 0 && s.StepMode != 0);
    // Called directly because setting an index that is already current sends no signal, and the
    // caption of rbSched would stay empty.
    fullChanged();
    m_lastCycleStep = s.LastCycleStep;
    m_filling = false;
}

void TScheduleDialog::recurrenceClicked()
{
    const int r = recurrence();
    // A click on the recurrence already chosen must not reset steps the user has entered.
    // m_lastMode holds the recurrence, not the backup mode.
    if (r == m_lastMode)
        return;
    m_filling = true;
    setFullVisible(false);
    // Replaces the loaded value; WriteBackSchedule stores it unless the cycle starts immediately.
    m_lastCycleStep = 1000;
    if (r == 0) {
        reCycleLength->setEnabled(false);
        reCycleStep->setEnabled(false);
        rgMode->setEnabled(false);
        // The mode group is locked without a recurrence, so a mode chosen earlier has to be taken
        // back here.
        rbMode[0]->setChecked(true);
    } else {
        if (r == 1) {
            reCycleLength->setMaximum(366);
            reCycleLength->setValue(7);
            reCycleStep->setRange(1, 7);
            showToday();
            setFullVisible(mode() != Ord(TSchedMode::Normal));
        } else {
            reCycleLength->setMaximum(52);
            reCycleLength->setValue(4);
            reCycleStep->setRange(1, 4);
            reCycleStep->setEnabled(true);
            reCycleStep->setValue(1);
        }
        reCycleLength->setEnabled(true);
        rgMode->setEnabled(true);
    }
    m_lastMode = r;
    m_filling = false;
}

void TScheduleDialog::stepsChanged()
{
    if (m_filling)
        return;
    // The range follows the length first, so that the step set below cannot lie beyond the cycle:
    // with 5 steps it ends at 5.
    reCycleStep->setRange(1, reCycleLength->value());
    if (recurrence() == 1 && reCycleLength->value() % 7 == 0) {
        showToday();
    } else {
        reCycleStep->setValue(1);
        reCycleStep->setEnabled(true);
    }
    // At this point the step box is disabled exactly when a daily cycle spans whole weeks, so its
    // state stands for that test.
    setFullVisible(mode() != Ord(TSchedMode::Normal) && !reCycleStep->isEnabled());
}

void TScheduleDialog::modeClicked()
{
    m_filling = true;
    reCycleLength->setMaximum(366);
    reCycleLength->setValue(7);
    reCycleStep->setRange(1, 7);
    showToday();
    setFullVisible(mode() != Ord(TSchedMode::Normal) && reCycleLength->value() % 7 == 0);
    m_filling = false;
}

void TScheduleDialog::fullChanged() { rbSched->setText(gtx("On next ") + dayName(cbFull->currentIndex())); }

TScheduleChoice TScheduleDialog::Choice() const
{
    TScheduleChoice c;
    c.Recurrence = recurrence();
    c.Mode = mode();
    c.Steps = reCycleLength->value();
    c.CurrentStep = reCycleStep->value();
    c.FullDay = cbFull->currentIndex();
    // isHidden tells whether the group itself was hidden. isVisible would be false for every
    // control here, because the dialog is already closed when Execute calls this.
    c.FullVisible = !gbFull->isHidden();
    c.Immediately = rbImmediate->isChecked();
    return c;
}

bool TScheduleDialog::Execute(TSchedule &sched)
{
    m_sched = sched;
    // Set before the dialog opens, so that recurrenceClicked compares the first click with the
    // loaded recurrence.
    m_lastMode = sched.StepMode;
    formShow();
    SetPosition(TPosition::poScreenCenter);
    if (ShowModal() != mrOk)
        return false;
    WriteBackSchedule(sched, Choice(), m_lastCycleStep, todayWeekday());
    return true;
}

// Gives false after a cancel, with sched unchanged; the dialog lives just for this call.
bool EditSchedule(TSchedule &sched, QWidget *parent)
{
    TScheduleDialog dlg(parent);
    return dlg.Execute(sched);
}

// What the controls of the scheduled-task wizard show and give: the program page and the
// trigger values read from and shown in them, the command line the program page makes, the
// controls enabled by the choices.
#include "TaskSchedDlg.h"
#include "TaskSchedDlgParts.h"

#include "foundation/GetText.h"
#include "foundation/Ordinals.h"
#include "foundation/WinApiUtils.h"
#include "ui/CheckComboBox.h"
#include "ui/WinUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

using namespace taskscheddlg;

// Moves values between the wizard's controls and two plain structures, one for the program page
// and one for the trigger. The show methods limit the values to what the controls accept and then
// update which controls are enabled; programPage and triggerValues read them back. ActErr, wut and
// AdvSet hold settings that these controls do not show, so they are carried beside them. Filling a
// page for a task starts from a reset, since values the task does not give stay as they are.
void TTaskScheduleDialog::resetProgramPage()
{
    TSchedProgramPage page;
    page.OrvAction = OrvAction;
    showProgramPage(page);
    ActErr = 0;
}

// Also resets the account fields, so the values of a task must be entered after this call.
void TTaskScheduleDialog::resetSchedule(TDateTime start)
{
    TSchedTriggerValues v;
    v.Start = start;
    // a new session starts from the default query, not from the one edited last
    wut = DefaultWakeUpQuery();
    showTriggerValues(v);
    AdvSet = TAdvancedSettings();
    // Gives the end date a usable value, equal to the start.
    AdvSet.EndDate = start;
    rbLoggedOn->setChecked(true);
    edUser->setText(GetDomainUserName());
    cbHighest->setChecked(false);
    edPassword->clear();
}

TSchedProgramPage TTaskScheduleDialog::programPage() const
{
    TSchedProgramPage p;
    p.OrvAction = OrvAction;
    p.Tasks = edTasks->text().trimmed();
    p.NoSplash = cbHide->isChecked();
    p.Parallel = cbParallel->isChecked();
    // A combo box without a selection reports -1, which counts as the first entry, 0.
    p.Status = qMax(0, cbxPrompt->currentIndex());
    // The same two entries for which updateEnabled opens the wait field.
    p.WaitEnabled = p.Status == 1 || p.Status == 3;
    p.WaitSeconds = reWait->value();
    p.ErrActions = ActErr;
    p.Priority = qMax(0, cbxPriority->currentIndex());
    p.IniFile = edIniFile->text().trimmed();
    p.LogMode = qMax(0, cbLog->currentIndex());
    // If no button is checked, the structure's own default remains.
    for (int i = 0; i < 6; ++i)
        if (rbEnd[i]->isChecked())
            p.EndAction = i;
    p.UserOptions = edUserOptions->text().trimmed();
    return p;
}

void TTaskScheduleDialog::showProgramPage(const TSchedProgramPage &p)
{
    // Keeps these two controls from signalling while the page is only half filled; the updates at
    // the end run once for all of them.
    const QSignalBlocker b1(cbxPrompt), b2(reWait);
    edTasks->setText(p.Tasks);
    cbHide->setChecked(p.NoSplash);
    cbParallel->setChecked(p.Parallel);
    // Values outside the lists are limited to the nearest entry: a status of 7 selects 4, and a
    // wait of 0 seconds becomes 1.
    cbxPrompt->setCurrentIndex(qBound(0, p.Status, 4));
    reWait->setValue(qBound(1, p.WaitSeconds, 99));
    ActErr = p.ErrActions;
    cbxPriority->setCurrentIndex(qBound(0, p.Priority, 2));
    edIniFile->setText(p.IniFile);
    cbLog->setCurrentIndex(qBound(0, p.LogMode, 3));
    rbEnd[qBound(0, p.EndAction, 5)]->setChecked(true);
    edUserOptions->setText(p.UserOptions);
    updateEnabled();
    updateOptions();
}

void TTaskScheduleDialog::fillProgramPage(const QString &arguments)
{
    // Starts from what the controls show, then lets the arguments change it. The wait of 3 seconds
    // is set before parsing, so it is only a preset, and the kind is set again afterwards so that
    // the session's kind holds.
    TSchedProgramPage p = programPage();
    p.WaitSeconds = 3;
    SetArguments(p, arguments, FPath);
    p.OrvAction = OrvAction;
    showProgramPage(p);
}

void TTaskScheduleDialog::updateOptions()
{
    // Tolerates a call while the options field does not exist.
    if (edOptions)
        edOptions->setText(GetArguments(programPage(), false).trimmed());
}

void TTaskScheduleDialog::updateEnabled()
{
    const int status = cbxPrompt->currentIndex();
    reWait->setEnabled(status == 1 || status == 3);
    // End action 0 leaves nothing to disable on errors, so the button is off and has no hint. For
    // the others the hint quotes the button's text without its shortcut mark.
    int end = 0;
    for (int i = 0; i < 6; ++i)
        if (rbEnd[i]->isChecked())
            end = i;
    bbErrorAction->setEnabled(end > 0);
    SetHint(bbErrorAction, end > 0 ? fmt(gtx("Disable %s on errors"), rbEnd[end]->text().remove(QLatin1Char('&')))
                                   : QString());
    edRandom->setEnabled(cbRandom->isChecked());
    cbxRandomUnit->setEnabled(cbRandom->isChecked());
    edDelay->setEnabled(cbDelay->isChecked());
    cbxDelayUnit->setEnabled(cbDelay->isChecked());
    dpStart[stEvent]->setEnabled(cbActivate->isChecked());
    tpStart[stEvent]->setEnabled(cbActivate->isChecked());
    const bool withPassword = rbWithPassword->isChecked();
    edUser->setEnabled(withPassword);
    edPassword->setVisible(withPassword);
    // The password's label is found by its object name and may be absent.
    if (QWidget *l = tsUser->findChild<QWidget *>(QStringLiteral("laPassword")))
        l->setVisible(withPassword);
}

TSchedTriggerValues TTaskScheduleDialog::triggerValues() const
{
    TSchedTriggerValues v;
    v.Cycle = FromOrd(cycle(), TSchedCycle::Daily, TSchedCycle::WakeUp, TSchedCycle::Daily);
    v.Enabled = cbEnabled->isChecked();
    v.Start = PickedDateTime(dpStart[0]->date(), tpStart[0]->time());
    v.EveryDay = rbEveryDay->isChecked();
    v.DaysInterval = edDays->value();
    v.WeeksInterval = edWeeks->value();
    v.WeekDays = 0;
    // One bit for each checked box: the first and third days give 1 + 4 = 5. The months below work
    // alike, so the first and last give 1 + 2048 = 2049.
    for (int i = 0; i < 7; ++i)
        if (cbWeekDay[i]->isChecked())
            v.WeekDays |= 1 << i;
    v.MonthByDays = rbMonthDays->isChecked();
    v.MonthDays = ccMonthDays->Selected();
    v.MonthWeeks = int(ccMonthStart->Selected());
    v.MonthWeekDays = int(ccWeekdays->Selected());
    v.Months = 0;
    for (int i = 0; i < 12; ++i)
        if (cbMonth[i]->isChecked())
            v.Months |= 1 << i;
    v.UseRandomDelay = cbRandom->isChecked();
    v.RandomDelay = DelaySecondsRead(cbxRandomUnit->currentIndex(), edRandom->value());
    v.Activate = cbActivate->isChecked();
    v.UseDelay = cbDelay->isChecked();
    v.Delay = DelaySecondsRead(cbxDelayUnit->currentIndex(), edDelay->value());
    v.Subscription = wut;
    // The user is kept as a property of the label, where showTriggerValues puts it. If it is
    // empty, the account field is used.
    v.LogonUser = laUser->property("user").toString();
    if (v.LogonUser.isEmpty())
        v.LogonUser = edUser->text().trimmed();
    return v;
}

void TTaskScheduleDialog::showTriggerValues(const TSchedTriggerValues &v)
{
    cbEnabled->setChecked(v.Enabled);
    // All five steps get the same start, with signals blocked so that no picker reacts to another
    // being set.
    for (int i = 0; i < 5; ++i) {
        const QSignalBlocker b1(dpStart[i]), b2(tpStart[i]);
        dpStart[i]->setDate(PickerDate(v.Start));
        tpStart[i]->setTime(PickerTime(v.Start));
    }
    (v.EveryDay ? rbEveryDay : rbEveryN)->setChecked(true);
    // The smallest interval is 2, because every single day has its own button; an interval of 1 is
    // shown as 2.
    edDays->setValue(qBound(2, v.DaysInterval, 99));
    edDays->setEnabled(!v.EveryDay);
    edWeeks->setValue(qBound(1, v.WeeksInterval, 99));
    for (int i = 0; i < 7; ++i) {
        const QSignalBlocker b(cbWeekDay[i]);
        cbWeekDay[i]->setChecked(v.WeekDays & (1 << i));
    }
    (v.MonthByDays ? rbMonthDays : rbMonthOn)->setChecked(true);
    ccMonthDays->SetSelected(v.MonthDays);
    ccMonthStart->SetSelected(quint32(v.MonthWeeks));
    ccWeekdays->SetSelected(quint32(v.MonthWeekDays));
    ccMonthDays->setEnabled(v.MonthByDays);
    ccMonthStart->setEnabled(!v.MonthByDays);
    ccWeekdays->setEnabled(!v.MonthByDays);
    for (int i = 0; i < 12; ++i) {
        const QSignalBlocker b(cbMonth[i]);
        cbMonth[i]->setChecked(v.Months & (1 << i));
    }
    cbRandom->setChecked(v.UseRandomDelay);
    showDelay(edRandom, cbxRandomUnit, DelaySecondsShown(v.RandomDelay));
    cbActivate->setChecked(v.Activate);
    cbDelay->setChecked(v.UseDelay);
    showDelay(edDelay, cbxDelayUnit, DelaySecondsShown(v.Delay));
    // An empty query keeps the one already in wut, so resetSchedule sets its default before
    // calling this method.
    if (!v.Subscription.isEmpty())
        wut = v.Subscription;
    laUser->setProperty("user", v.LogonUser);
    // Blocks the group's signals until the method ends, so choosing the cycle here is not reported
    // as a click. m_onUser is true only during the selection and false afterwards, whatever it was
    // before.
    const QSignalBlocker b(rgCycle);
    m_onUser = true;
    rbCycle[Ord(v.Cycle)]->setChecked(true);
    m_onUser = false;
    // Comes last because it reads the check boxes set above.
    updateEnabled();
}

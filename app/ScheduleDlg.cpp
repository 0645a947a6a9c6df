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

int todayWeekday() { return (DayOfWeek(Today()) + 5) % 7 + 1; }

bool twoFull(int mode) { return mode == smDiff2 || mode == smIncr2; }

QString dayName(int index)
{
    const char *const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return gtx(names[qBound(0, index, 6)]);
}

} // namespace

void WriteBackSchedule(TSchedule &sched, const TScheduleChoice &choice, int lastZyk, int todayWeekday)
{
    sched.StepMode = choice.Recurrence;
    sched.SchedMode = TSchedMode(choice.Mode);
    sched.NumZyk = twoFull(choice.Mode) ? 2 * choice.Steps : choice.Steps;
    sched.AktZyk = sched.NumZyk % 7 == 0 ? todayWeekday : choice.CurrentStep;
    sched.FullZyk = choice.Recurrence == 1 ? choice.FullDay : 0;
    if (choice.FullVisible && choice.Immediately) {
        sched.WeekZyk = 0;
        sched.LastZyk = 0;
    } else {
        sched.LastZyk = lastZyk;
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
        connect(rbRecurrence[i], &QRadioButton::clicked, this, [this] { recurrenceClicked(); });
    }

    rgZyk = new QGroupBox(gtx("Steps"), this);
    rgZyk->setObjectName(QStringLiteral("rgZyk"));
    SetBounds(rgZyk, 10, 84, 150, 130);
    auto *laZyk = new QLabel(gtx("Steps per cycle:"), rgZyk);
    SetBounds(laZyk, 10, 20, 130, 18);
    reZyklus = new QSpinBox(rgZyk);
    reZyklus->setObjectName(QStringLiteral("reZyklus"));
    reZyklus->setRange(1, 31);
    SetHint(reZyklus, gtx("Number of recurrent cycles"));
    SetBounds(reZyklus, 10, 40, 80, 26);
    auto *laAkt = new QLabel(gtx("Current step:"), rgZyk);
    SetBounds(laAkt, 10, 72, 130, 18);
    reAktZyk = new QSpinBox(rgZyk);
    reAktZyk->setObjectName(QStringLiteral("reAktZyk"));
    reAktZyk->setRange(1, 31);
    SetHint(reAktZyk, gtx("Number of current cycle"));
    SetBounds(reAktZyk, 10, 92, 80, 26);
    connect(reZyklus, &QSpinBox::valueChanged, this, [this] { stepsChanged(); });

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

void TScheduleDialog::showToday()
{
    reAktZyk->setValue(qMin(todayWeekday(), reAktZyk->maximum()));
    reAktZyk->setEnabled(false);
}

void TScheduleDialog::formShow()
{
    m_filling = true;
    const TSchedule &s = m_sched;
    rbMode[qBound(0, int(s.SchedMode), 4)]->setChecked(true);
    const int steps = twoFull(s.SchedMode) ? s.NumZyk / 2 : s.NumZyk;
    reZyklus->setRange(1, s.StepMode == 1 ? 366 : 52);
    reZyklus->setValue(qMax(1, steps));
    reAktZyk->setRange(1, reZyklus->value());
    reAktZyk->setValue(1);
    rbRecurrence[qBound(0, s.StepMode, 3)]->setChecked(true);
    cbFull->setCurrentIndex(qBound(0, s.FullZyk, 6));
    if (s.StepMode == 0) {
        reZyklus->setEnabled(false);
        reAktZyk->setEnabled(false);
        rgMode->setEnabled(false);
    } else {
        const bool aktEnabled = !(s.StepMode == 1 && s.NumZyk % 7 == 0);
        if (aktEnabled) {
            reAktZyk->setEnabled(true);
            reAktZyk->setValue(qBound(1, s.AktZyk, reAktZyk->maximum()));
        } else {
            showToday();
        }
        reZyklus->setEnabled(true);
        rgMode->setEnabled(true);
    }
    setFullVisible(s.SchedMode != smNormal && s.NumZyk % 7 == 0 && s.StepMode != 0);
    fullChanged();
    m_lastZyk = s.LastZyk;
    m_filling = false;
}

void TScheduleDialog::recurrenceClicked()
{
    const int r = recurrence();
    if (r == m_lastMode)
        return;
    m_filling = true;
    setFullVisible(false);
    m_lastZyk = 1000;
    if (r == 0) {
        reZyklus->setEnabled(false);
        reAktZyk->setEnabled(false);
        rgMode->setEnabled(false);
        rbMode[0]->setChecked(true);
    } else {
        if (r == 1) {
            reZyklus->setMaximum(366);
            reZyklus->setValue(7);
            reAktZyk->setRange(1, 7);
            showToday();
            setFullVisible(mode() != smNormal);
        } else {
            reZyklus->setMaximum(52);
            reZyklus->setValue(4);
            reAktZyk->setRange(1, 4);
            reAktZyk->setEnabled(true);
            reAktZyk->setValue(1);
        }
        reZyklus->setEnabled(true);
        rgMode->setEnabled(true);
    }
    m_lastMode = r;
    m_filling = false;
}

void TScheduleDialog::stepsChanged()
{
    if (m_filling)
        return;
    reAktZyk->setRange(1, reZyklus->value());
    if (recurrence() == 1 && reZyklus->value() % 7 == 0) {
        showToday();
    } else {
        reAktZyk->setValue(1);
        reAktZyk->setEnabled(true);
    }
    setFullVisible(mode() != smNormal && !reAktZyk->isEnabled());
}

void TScheduleDialog::modeClicked()
{
    m_filling = true;
    reZyklus->setMaximum(366);
    reZyklus->setValue(7);
    reAktZyk->setRange(1, 7);
    showToday();
    setFullVisible(mode() != smNormal && reZyklus->value() % 7 == 0);
    m_filling = false;
}

void TScheduleDialog::fullChanged() { rbSched->setText(gtx("On next ") + dayName(cbFull->currentIndex())); }

TScheduleChoice TScheduleDialog::Choice() const
{
    TScheduleChoice c;
    c.Recurrence = recurrence();
    c.Mode = mode();
    c.Steps = reZyklus->value();
    c.CurrentStep = reAktZyk->value();
    c.FullDay = cbFull->currentIndex();
    c.FullVisible = !gbFull->isHidden();
    c.Immediately = rbImmediate->isChecked();
    return c;
}

bool TScheduleDialog::Execute(TSchedule &sched)
{
    m_sched = sched;
    m_lastMode = sched.StepMode;
    formShow();
    SetPosition(TPosition::poScreenCenter);
    if (ShowModal() != mrOk)
        return false;
    WriteBackSchedule(sched, Choice(), m_lastZyk, todayWeekday());
    return true;
}

bool EditSchedule(TSchedule &sched, QWidget *parent)
{
    TScheduleDialog dlg(parent);
    return dlg.Execute(sched);
}

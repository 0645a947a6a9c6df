// The dialog "Alternating schedule": whether the runs of one automatic backup step through a
// cycle, its length, the backup modes of the steps, the weekday of the full backup and whether
// the cycle starts at once or on the next full-backup day.
#pragma once

#include "foundation/ProgramSettings.h"
#include "ui/Form.h"

class QComboBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;

// What the dialog shows when OK is pressed.
struct TScheduleChoice
{
    int Recurrence = 0; // 0 none, 1 daily, 2 weekly, 3 once per week
    int Mode = 0;       // TSchedMode
    int Steps = 1;      // the steps box (half the cycle in the two-full-backup modes)
    int CurrentStep = 1;
    int FullDay = 0;    // 0 = Monday
    bool FullVisible = false;
    bool Immediately = true;
};
// Writes the choice into sched; lastCycleStep is the cycle position to keep; today's weekday 1 .. 7.
void WriteBackSchedule(TSchedule &sched, const TScheduleChoice &choice, int lastCycleStep, int todayWeekday);

class TScheduleDialog : public TForm
{
    Q_OBJECT
public:
    explicit TScheduleDialog(QWidget *parent = nullptr);
    bool Execute(TSchedule &sched);
    // The dialog's state as OK would store it.
    TScheduleChoice Choice() const;

    QRadioButton *rbRecurrence[4] = {};
    QGroupBox *rgSched = nullptr, *rgCycle = nullptr, *rgMode = nullptr, *gbFull = nullptr, *gbStart = nullptr;
    QSpinBox *reCycleLength = nullptr, *reCycleStep = nullptr;
    QRadioButton *rbMode[5] = {};
    QComboBox *cbFull = nullptr;
    QRadioButton *rbImmediate = nullptr, *rbSched = nullptr;
    TButton *btOk = nullptr, *btCancel = nullptr;

private:
    void formShow();
    void recurrenceClicked();
    void stepsChanged();
    void modeClicked();
    void fullChanged();
    int recurrence() const;
    int mode() const;
    void setFullVisible(bool on);
    void showToday();

    TSchedule m_sched;
    int m_lastMode = 0;
    int m_lastCycleStep = 0;
    bool m_filling = false;
};

// Edits an alternating schedule; true when OK stored the dialog into sched.
bool EditSchedule(TSchedule &sched, QWidget *parent = nullptr);

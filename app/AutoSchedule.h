// The clock behind the automatic backups: which of the 16 entries are due on each occasion
// (program start with "auto", a request, the end of the session, the schedule timer), the
// catch-up of missed runs, the alternating full/differential/incremental cycle, the next start
// of each entry and the saving of its state. All time comes from an injectable clock; every run
// goes through the run service of the controller.
#pragma once

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "tasks/TaskSettings.h"

#include <QString>

#include <functional>

class TAutoTask;
class TMainConfig;
class TRunControl;

// Occasions of RunBackups.
enum : quint8 { okStartUp = 0, okRequest = 1, okEndSession = 2, okEdit = 4 };

// Date helpers of the schedule: weekdays 1 = Monday .. 7 = Sunday, weeks start on Monday.
int IsoWeekday(TDateTime value);
TDateTime StartOfTheWeek(TDateTime value);
// The number 1 .. 7 of the lowest set bit among bits 0 .. 6; 0 when none.
int FirstWeekdayInSet(quint32 weekDays);
// The first selected weekday from value on (inclusive) or from the next day, with value's time.
TDateTime NextRunTime(quint32 weekDays, bool inclusive, TDateTime value);

class TAutoScheduler
{
public:
    TAutoScheduler(TRunControl &control, TMainConfig &config);

    // The clock (local date-time); the system clock unless a test sets one.
    std::function<TDateTime()> Now;
    // Writes the run state of an entry (default: the configuration's SaveAutoTask; a failure
    // goes to ReportError and scheduling goes on).
    std::function<void(int index)> SaveAutoTask;
    std::function<void(const QString &)> ReportError;
    // Opens a task for editing (occasion edit).
    std::function<void(const QString &)> EditBackupTask;
    // Lets the user choose the default task for one-click backups; empty when none was chosen.
    std::function<QString()> ChooseDefaultTask;

    // Whether the schedule timer is on (it ticks every 10 s while the program waits).
    bool ScheduleEnabled = false;

    TBuResult RunBackups(const QString &tasks, quint8 kind, TThreadPriority priority, TInteraction interaction);
    // One tick of the schedule timer.
    void ScheduleTimerTick();

    int GetCycleMode(int index, TAutoStart kind, TDateTime date);
    int GetCycleStep(int index, int code);
    void AdvanceCycle(int index, int code);
    void UpdateCycle(int index, TInteraction interaction, TDateTime date);
    // An active entry for the task file whose alternating schedule is on.
    bool CheckSchedule(const QString &taskFile) const;

private:
    TAutoTask &entry(int index) const;
    bool used(int index) const;
    TDateTime now() const;
    // One run of an entry (or of a plain task) through the run service; TBuResult::Repeat repeats it.
    TBuResult runJob(int number, TInteraction interaction, const QString &file, TThreadPriority priority);
    TBuResult runEntry(int index, TInteraction interaction);
    void save(int index);
    bool cancelledAll() const;
    TBuResult runRequested(int n, TInteraction interaction, TDateTime date);

    TRunControl &m_rc;
    TMainConfig &m_config;
};

#include "AutoSchedule.h"

#include "CmdLine.h"
#include "MainConfig.h"
#include "RunControl.h"

#include "foundation/AutoTask.h"
#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/ProgramContext.h"

#include <cmath>

namespace {

constexpr double OneSecond = 1.0 / 86400;
constexpr double TenthSecond = 1.0 / 864000;
constexpr double OneMinute = 1.0 / 1440;

double dayOf(TDateTime v) { return std::floor(v); }
double frac(TDateTime v) { return v - std::floor(v); }

TThreadPriority priorityOf(int thPr) { return TThreadPriority(qBound(0, thPr, int(TThreadPriority::TimeCritical))); }

int cycleLength(const TSchedule &s) { return s.CycleLength < 1 ? 1 : s.CycleLength; }

} // namespace

int IsoWeekday(TDateTime value) { return (DayOfWeek(value) + 5) % 7 + 1; }

TDateTime StartOfTheWeek(TDateTime value) { return dayOf(value) - (IsoWeekday(value) - 1); }

int FirstWeekdayInSet(quint32 weekDays)
{
    for (int i = 0; i < 7; ++i)
        if ((weekDays & (1u << i)) != 0)
            return i + 1;
    return 0;
}

TDateTime NextRunTime(quint32 weekDays, bool inclusive, TDateTime value)
{
    const int d = IsoWeekday(value + OneSecond);
    int j = inclusive ? d - 1 : d;
    for (int k = 0; k < 7; ++k) {
        if ((weekDays & (1u << (j % 7))) != 0)
            break;
        ++j;
    }
    return StartOfTheWeek(value) + j + frac(value);
}

TAutoScheduler::TAutoScheduler(TRunControl &control, TMainConfig &config) : m_rc(control), m_config(config) {}

TAutoTask &TAutoScheduler::entry(int index) const { return *m_config.AutoTasks[size_t(index)]; }

bool TAutoScheduler::used(int index) const
{
    return index >= 0 && size_t(index) < m_config.AutoTasks.size() && !entry(index).TaskPath.isEmpty();
}

TDateTime TAutoScheduler::now() const { return Now ? Now() : ::Now(); }

bool TAutoScheduler::cancelledAll() const
{
    return m_rc.RunService() && m_rc.RunService()->RunStatus() == TBuStatus::CancelAll;
}

void TAutoScheduler::save(int index)
{
    if (SaveAutoTask) {
        SaveAutoTask(index);
        return;
    }
    const bool ok = m_rc.RunService() && m_rc.RunService()->RunStatus() == TBuStatus::OK;
    QString error;
    if (!m_config.SaveAutoTask(index, m_rc.ResultCode(), ok, error) && ReportError)
        ReportError(error);
}

TBuResult TAutoScheduler::runJob(int number, TInteraction interaction, const QString &file, TThreadPriority priority)
{
    TRunService *service = m_rc.RunService();
    if (!service) {
        m_rc.SetExitCode(5, qMax(number, 0));
        return TBuResult::Error;
    }
    TAutoTask *e = number > 0 && used(number - 1) ? &entry(number - 1) : nullptr;
    TRunRequest request = m_rc.NewRunRequest(file, number, priority, interaction);
    request.AutoEntry = e;
    TBuResult r;
    do {
        const TDateTime start = now();
        r = service->DoBackupJob(request);
        // A run that was carried out marks the entry's last run and step.
        if (e && r != TBuResult::Error) {
            e->LastTime = start;
            if (e->SchedProps.StepMode > 0)
                e->SchedProps.LastCycleStep = e->SchedProps.CycleStep;
        }
    } while (r == TBuResult::Repeat);
    if (number > 0 && m_rc.ResultCode() != 0)
        m_rc.FailedTask = number;
    return r;
}

TBuResult TAutoScheduler::runEntry(int index, TInteraction interaction)
{
    TAutoTask &e = entry(index);
    return runJob(index + 1, interaction, e.TaskPath, priorityOf(e.ThPr));
}

int TAutoScheduler::GetCycleMode(int index, TAutoStart kind, TDateTime date)
{
    TAutoTask &e = entry(index);
    TSchedule &s = e.SchedProps;
    const int num = cycleLength(s);
    const TDateTime d = dayOf(date);
    if (s.StepMode <= 0)
        return 0;
    if (s.StepMode == 1) {
        if (dayOf(e.LastTime) >= d && kind != TAutoStart::Logoff && kind != TAutoStart::Logon)
            return -1;
        if (num % 7 != 0)
            return s.CycleStep % num + 1;
        const int w = IsoWeekday(d);
        if (s.LastCycleStep == 1000)
            return s.SchedMode == TSchedMode::Normal || w == s.FullBackupDay + 1 ? 4096 + w : -1;
        if (d + frac(e.NextTime) <= e.LastTime)
            return -1;
        if (s.CycleWeek * 7 + w != s.LastCycleStep && w < s.CycleStep)
            s.CycleWeek = (s.CycleWeek + 1) % qMax(1, num / 7);
        return 4096 + w + s.CycleWeek * 7;
    }
    if (s.StepMode == 2) {
        if (s.LastCycleStep == 1000)
            return 4096 + s.CycleStep;
        if (d + OneSecond > StartOfTheWeek(e.LastTime + 7))
            return 4097 + s.CycleStep % num;
        return 4096 + s.CycleStep;
    }
    if (s.LastCycleStep == 1000)
        return 4096 + s.CycleStep;
    if (e.BuProcess == TAutoStart::Logon || e.BuProcess == TAutoStart::Daily || e.BuProcess == TAutoStart::Logoff)
        return d + OneSecond > StartOfTheWeek(e.LastTime + 7) ? 4097 + s.CycleStep % num : -1;
    if (IsoWeekday(d + OneSecond) > FirstWeekdayInSet(e.WeekDay))
        return -1;
    return 4097 + s.CycleStep % num;
}

int TAutoScheduler::GetCycleStep(int index, int code)
{
    TSchedule &s = entry(index).SchedProps;
    if (code > 4096) {
        if (s.StepMode > 0)
            s.CycleStep = code & 4095;
        if (s.StepMode == 1)
            return s.CycleStep + 1;
    }
    return code;
}

void TAutoScheduler::AdvanceCycle(int index, int code)
{
    TSchedule &s = entry(index).SchedProps;
    if (code <= 0 || s.StepMode <= 0)
        return;
    const int num = cycleLength(s);
    if (s.StepMode == 1 && num % 7 == 0) {
        s.CycleWeek = (s.CycleStep - 1) / 7;
        s.CycleStep = (s.CycleStep - 1) % 7 + 1;
    } else {
        s.CycleStep = ((code & 4095) - 1) % num + 1;
    }
}

void TAutoScheduler::UpdateCycle(int index, TInteraction interaction, TDateTime date)
{
    TAutoTask &e = entry(index);
    TSchedule &s = e.SchedProps;
    if (s.SchedMode == TSchedMode::Normal)
        return;
    const int num = cycleLength(s);
    const int w = IsoWeekday(date);
    const bool twoFull = s.SchedMode == TSchedMode::Diff2 || s.SchedMode == TSchedMode::Incr2;
    bool missed;
    if (s.StepMode == 1 && num % 7 == 0) {
        const int f = s.FullBackupDay + 1;
        if (f == w || s.LastCycleStep == 1000) {
            missed = false;
        } else if (s.LastCycleStep == 0) {
            missed = true;
        } else {
            const int l = (s.LastCycleStep - 1) % 7 + 1;
            missed = f < w && l > w;
        }
    } else {
        missed = !((s.LastCycleStep - 1) / num == (s.CycleStep - 1) / num || s.CycleStep % num == 1);
    }
    if (!missed)
        return;
    const int cycleStep = s.CycleStep;
    const TDateTime lastTime = e.LastTime;
    if (num % 7 == 0) {
        if (!twoFull)
            s.CycleStep = s.FullBackupDay + 1;
        else if (w < s.FullBackupDay + 1)
            s.CycleStep = (1 - s.CycleWeek) * 7 + s.FullBackupDay + 1;
        else
            s.CycleStep = s.CycleWeek * 7 + s.FullBackupDay + 1;
    } else {
        s.CycleStep = twoFull ? (cycleStep - 1) % qMax(1, num / 2) + 1 : 1;
    }
    runJob(index + 1, interaction == TInteraction::None ? e.AutoEnd : interaction, e.TaskPath, priorityOf(e.ThPr));
    s.CycleStep = cycleStep;
    e.LastTime = lastTime;
}

bool TAutoScheduler::CheckSchedule(const QString &taskFile) const
{
    for (size_t i = 0; i < m_config.AutoTasks.size(); ++i) {
        const TAutoTask &e = *m_config.AutoTasks[i];
        if (e.BuProcess != TAutoStart::None && e.TaskPath.compare(taskFile, Qt::CaseInsensitive) == 0
            && e.SchedProps.StepMode > 0)
            return true;
    }
    return false;
}

TBuResult TAutoScheduler::runRequested(int n, TInteraction interaction, TDateTime date)
{
    TBuResult overall = TBuResult::OK;
    auto runOne = [&](int i) {
        TAutoTask &e = entry(i);
        const TInteraction ia = interaction == TInteraction::None ? e.AutoEnd : interaction;
        int c = GetCycleMode(i, TAutoStart::Logon, date);
        if (c > 0) {
            UpdateCycle(i, ia, date);
            c = GetCycleStep(i, c);
        }
        const TBuResult r = runEntry(i, ia);
        if (r != TBuResult::Error)
            AdvanceCycle(i, c);
        save(i);
        return r;
    };
    if (n <= 0) {
        for (int i = 0; i < int(m_config.AutoTasks.size()); ++i) {
            if (!used(i))
                continue;
            const TAutoTask &e = entry(i);
            if (!((n < 0 && e.BuProcess != TAutoStart::None) || (e.BuProcess == TAutoStart::ByRequest && e.WeekdayInSchedule(date))))
                continue;
            if (runOne(i) == TBuResult::Error)
                overall = TBuResult::Error;
            if (cancelledAll())
                break;
        }
    } else if (n <= MaxAutoTasks && used(n - 1)) {
        overall = runOne(n - 1);
    }
    return overall;
}

TBuResult TAutoScheduler::RunBackups(const QString &tasksIn, quint8 kind, TThreadPriority priority,
                                     TInteraction interaction)
{
    QString tasks = tasksIn;
    if (!m_rc.SDir.isEmpty() && tasks.isEmpty()) {
        TOrvOtherSettings &os = m_config.Program.Settings.OtherSettings;
        if (!os.DefaultTask.isEmpty() && FileExists(ExpandTaskFilePath(m_config.Program.TaskFolder, os.DefaultTask, QStringLiteral("buj")))) {
            tasks = os.DefaultTask;
        } else if (ChooseDefaultTask) {
            const QString chosen = ChooseDefaultTask();
            if (!chosen.isEmpty()) {
                tasks = chosen;
                os.DefaultTask = chosen;
                QString error;
                if (!m_config.SaveDefaultTask(error) && ReportError)
                    ReportError(error);
            }
        }
    }
    const QStringList items = SplitTaskList(tasks);
    const QString first = tasks.startsWith(QLatin1Char('#')) || items.isEmpty()
                              ? QString()
                              : ExpandTaskFilePath(m_config.Program.TaskFolder, items.first(), QStringLiteral("buj"));
    m_rc.SetExitCode(0, 0);
    const TDateTime n = now();
    const TDateTime d = dayOf(n);
    TBuResult overall = TBuResult::OK;

    switch (kind) {
    case okEdit:
        if (!first.isEmpty() && EditBackupTask)
            EditBackupTask(first);
        return TBuResult::OK;
    case okRequest: {
        ScheduleEnabled = false;
        if (tasks.isEmpty())
            return TBuResult::OK;
        if (tasks.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            int num = tasks.mid(1, 2).trimmed().toInt(&ok);
            if (!ok)
                num = -1;
            return runRequested(num, interaction, d);
        }
        return m_rc.RunTaskList(tasks, priority, interaction);
    }
    case okEndSession: {
        ScheduleEnabled = false;
        m_rc.FailedTask = 0;
        for (int i = 0; i < int(m_config.AutoTasks.size()); ++i) {
            if (!used(i))
                continue;
            if (TRunService *s = m_rc.RunService())
                s->SetRunStatus(TBuStatus::Canceled);
            TAutoTask &e = entry(i);
            TBuResult r = TBuResult::OK;
            bool ran = false;
            if (e.BuProcess == TAutoStart::Logoff) {
                const bool earlierSession = dayOf(m_rc.LogonTime) < d;
                const bool due = frac(e.NextTime) <= frac(n) || frac(e.NextTime) < OneMinute || earlierSession;
                if (!due)
                    continue;
                const TDateTime day = earlierSession ? d - 1 : d;
                int c = GetCycleMode(i, TAutoStart::Logoff, day);
                if (c < 0)
                    continue;
                if (c > 0)
                    UpdateCycle(i, TInteraction::None, day);
                c = GetCycleStep(i, c);
                r = runEntry(i, e.AutoEnd);
                if (r != TBuResult::Error) {
                    e.NextTime = day + 1 + frac(e.NextTime);
                    AdvanceCycle(i, c);
                }
                save(i);
                ran = true;
            } else if (e.BuProcess == TAutoStart::WeekDay) {
                if (!(d + OneSecond > e.NextTime))
                    continue;
                int c = GetCycleMode(i, TAutoStart::WeekDay, d);
                if (c < 0) {
                    save(i);
                    continue;
                }
                UpdateCycle(i, TInteraction::None, d);
                c = GetCycleStep(i, c);
                r = runEntry(i, e.AutoEnd);
                if (r != TBuResult::Error) {
                    e.NextTime = NextRunTime(e.WeekDay, false, d + TenthSecond);
                    AdvanceCycle(i, c);
                }
                save(i);
                ran = true;
            } else {
                continue;
            }
            if (ran) {
                if (r == TBuResult::Error)
                    overall = TBuResult::Error;
                if (m_rc.ResultCode() != 0)
                    m_rc.LastError = m_rc.ResultCode() + m_rc.FailedTask * 100;
            }
            if (cancelledAll())
                break;
        }
        return overall;
    }
    case okStartUp: {
        bool wait = false;
        for (int i = 0; i < int(m_config.AutoTasks.size()); ++i) {
            if (!used(i))
                continue;
            if (TRunService *s = m_rc.RunService())
                s->SetRunStatus(TBuStatus::Canceled);
            TAutoTask &e = entry(i);
            bool due = false;
            bool weekly = false;
            switch (e.BuProcess) {
            case TAutoStart::Logon: due = true; break;
            case TAutoStart::Daily: due = dayOf(e.LastTime) < d; break;
            case TAutoStart::DailyAt:
                wait = true;
                if (e.NextTime < n) {
                    const TDateTime t = frac(e.NextTime);
                    e.NextTime = (dayOf(e.NextTime) == d ? d + 1 : d) + t;
                    e.NextTime = NextRunTime(e.WeekDay, true, e.NextTime);
                    due = e.RunIfMissed;
                }
                break;
            case TAutoStart::Logoff: wait = true; break;
            case TAutoStart::Weekly:
                due = d + OneSecond > e.NextTime && (e.RunIfMissed || e.WeekdayInSchedule(d));
                weekly = true;
                break;
            case TAutoStart::WeekDay:
                if (dayOf(e.NextTime) < d) {
                    if (e.RunIfMissed)
                        due = true;
                    else
                        e.NextTime = NextRunTime(e.WeekDay, true, d + TenthSecond);
                }
                if (dayOf(e.NextTime) - d < 2)
                    wait = true;
                break;
            default: break;
            }
            if (!due)
                continue;
            int c = GetCycleMode(i, e.BuProcess, d);
            if (c < 0)
                continue;
            UpdateCycle(i, TInteraction::None, d);
            c = GetCycleStep(i, c);
            const TBuResult r = runEntry(i, e.AutoEnd);
            if (r != TBuResult::Error) {
                if (weekly)
                    e.NextTime = NextRunTime(e.WeekDay, false, d + TenthSecond);
                AdvanceCycle(i, c);
                // An end action chosen in a run is the result of the occasion.
                if (r != TBuResult::OK && overall == TBuResult::OK)
                    overall = r;
            } else {
                overall = TBuResult::Error;
            }
            save(i);
            if (cancelledAll())
                break;
        }
        if (wait && (overall == TBuResult::OK || overall == TBuResult::Error))
            overall = TBuResult::Wait;
        ScheduleEnabled = m_rc.WaitActive;
        return overall;
    }
    default: return TBuResult::OK;
    }
}

void TAutoScheduler::ScheduleTimerTick()
{
    if (!m_rc.WaitActive)
        return;
    ScheduleEnabled = false;
    m_rc.SetExitCode(0, 0);
    m_rc.TaskActive = true;
    for (int i = 0; i < int(m_config.AutoTasks.size()); ++i) {
        if (!used(i))
            continue;
        TAutoTask &e = entry(i);
        const TDateTime n = now();
        const TDateTime d = dayOf(n);
        if (e.BuProcess != TAutoStart::DailyAt || n < e.NextTime)
            continue;
        if (e.WeekdayInSchedule(d) && frac(e.NextTime) > frac(n)) {
            e.NextTime = d + frac(e.NextTime);
            continue;
        }
        e.NextTime = NextRunTime(e.WeekDay, true, d + 1 + frac(e.NextTime));
        int c = GetCycleMode(i, TAutoStart::DailyAt, d);
        if (c < 0)
            continue;
        UpdateCycle(i, TInteraction::None, d);
        c = GetCycleStep(i, c);
        m_rc.InterActiveMode = e.AutoEnd;
        const TBuResult r = runEntry(i, e.AutoEnd);
        m_rc.InterActiveMode = TInteraction::None;
        if (r != TBuResult::Error)
            AdvanceCycle(i, c);
        save(i);
    }
    m_rc.TaskActive = false;
    ScheduleEnabled = true;
}

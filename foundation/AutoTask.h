// One automatic backup: its task file, how and when it starts, what happens at its end, its last
// and next start and the state of its alternating schedule; stored in one section of the main
// configuration file. The scheduler computes the next start and advances the cycle.
#pragma once

#include "ProgramSettings.h"
#include "DateTimeUtils.h"

#include <QString>

class TUnicodeIniFile;

class TAutoTask
{
public:
    explicit TAutoTask(const QString &AName);

    TAutoStart BuProcess = TAutoStart::None;
    int ThPr = 3; // thread priority of the run, 3 = normal
    TInteraction AutoEnd = TInteraction::Delay;
    int ErrStatus = 0;
    TSchedule SchedProps;
    quint32 WeekDay = 0x7F; // bit 0 = Monday .. bit 6 = Sunday
    bool RunIfMissed = true;
    TDateTime LastTime = 0;
    TDateTime NextTime = 1.0 / 3;
    QString TaskName;
    QString TaskPath;

    void Reset();
    void LoadFromIni(const TUnicodeIniFile &IniFile, const QString &Section);
    void SaveToIni(TUnicodeIniFile &IniFile, const QString &Section);
    // After a run: the exit code always, the schedule keys only after a successful run.
    void SaveScheduleToIni(TUnicodeIniFile &IniFile, const QString &Section, int ExitCode, bool BuSucceeded);
    bool WeekdayInSchedule(TDateTime dt) const;
    bool IsActive() const { return BuProcess != TAutoStart::None; }
    QString GetScheduleDesc() const;
    QString GetScheduleInfo() const;
    QString GetAltSchedDesc() const;
};

// What a run is asked to do: the one record the controller fills for every run it starts (the
// command line, the schedule, a window, a parallel child) and hands unchanged to the backup run
// or to a restore, verify or clean-up run. Every value of the command line that a run takes
// over is a field here; nothing reaches a run beside this record.
#pragma once

#include "foundation/ProgramSettings.h"
#include "foundation/ThreadPriority.h"
#include "tasks/TimePeriod.h"

#include <QString>

class TAutoTask;

struct TRunRequest
{
    // ---- the run ----------------------------------------------------------------------------
    QString TaskFile;
    // > 0: automatic backup AutoIndex (1-based), whose alternating schedule decides full,
    // differential or incremental mode; 0: a plain run; < 0: a plain run whose progress offers
    // the end actions.
    int AutoIndex = 0;
    // The automatic backup AutoIndex: its schedule's mode step and last run (null for others).
    TAutoTask *AutoEntry = nullptr;
    TInteraction Interaction = TInteraction::Delay;
    TThreadPriority CopyPriority = TThreadPriority::Normal; // "speed": priority of the run's copy workers
    int PendingAction = 0;   // end action offered at the end: 0 none, 1 shut down .. 4 hibernate
    int StartAppKind = 0;    // "sched", "startapp": 0 none, 1 Task Scheduler .. 5
    int Instance = 0;        // "xinst": number of a parallel child, 0 for a normal start
    int WaitTime = 0;        // seconds an unattended status or message stays ("wait" or the setting)

    // ---- values of the command line --------------------------------------------------------
    QString CmdZip;          // "zipname" without ".zip"; empty: the task's own
    QString BuDir;           // "backupdir": destination subfolder
    int SpecMode = 0;        // "mode": 1 full, 2 differential, 3 incremental, 0 the task's own
    bool InvalidTimeSlot = false; // "timeslot" could not be read
    // "timeslot" / "gap": the period that selects the files of every entry (Mode TTimeMode::Off: none).
    TTimePeriod CmdTmPeriod{TTimeMode::Off, TTimeRef::Modify, 1, 0, 0, 0};
    QString ReplSourceDrv;   // "repldrive": a source drive read through another one ("C=D:")
    QString ReplSourceDir;   // "directory": a source folder in place of the task's
    QString AltUser;         // "user": account of the destination
    QString AltPassword;
    int LogMode = -1;        // "logmode", -1 none
    bool DelTemp = true;     // "retain" clears it: temporary files of failed copies are kept
    bool SoundOn = true;     // "nosound" clears it
};

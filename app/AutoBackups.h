// The rules of the automatic backups page without widgets: finding, adding and describing the 16
// entries, the flags derived from them, the values the page stores into an entry and the defaults
// of a new start kind, the rows of the schedule list, the list for the clipboard and the autostart
// entry that starts the program at log-on.
#pragma once

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/ThreadPriority.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TAutoTask;
struct TProgramContext;

using TAutoTaskList = std::vector<std::unique_ptr<TAutoTask>>;

// First index >= start of a used entry whose task file is taskFile (case ignored); -1 when
// taskFile is empty or none is found.
int AutoTaskIndexOf(const TAutoTaskList &list, const QString &taskFile, int start = 0);
// The index is within the list and the entry is not deactivated.
bool AutoTaskIsActive(const TAutoTaskList &list, int index);
// First unused entry; -1 when all are used.
int GetFreeAutoTask(const TAutoTaskList &list);
// The schedule description of an entry; empty out of range.
QString GetSchedule(const TAutoTaskList &list, int index);
// All used entries as text (the schedule window of the notification icon).
QString GetSchedulesAsText(const TAutoTaskList &list);

// What adding a schedule for a task file comes to: nothing (no file), the limit message (all 16
// used), or the free entry, which then holds the task file.
enum class TAddSchedule { Nothing, Full, Added };
TAddSchedule AddScheduleEntry(TAutoTaskList &list, const QString &taskFile, int *index);

// The entry (0-based) runs the task file as it is written now: its task path and name follow the
// file (an entry found without regard to case keeps the spelling of the list otherwise).
void RepointAutoTaskEntry(TAutoTaskList &list, int index, const QString &taskFile);

// A new task of the wizard becomes entry index (reset, then the wizard's kind, time, days and
// catch-up).
void SetAutoTaskEntry(TAutoTaskList &list, int index, const QString &taskFile, TAutoStart mode, TDateTime time,
                      quint32 days, bool resume);

struct TAutoFlags
{
    bool AutoActive = false;   // some used entry is not deactivated
    bool WaitActive = false;   // some entry waits for a time or the end of the session
    bool LogOffActive = false; // some entry runs at the end of the session
};
TAutoFlags UpdateAutoFlags(const TAutoTaskList &list);

// The rows of the schedule list: for each used entry a head row (data = number) and a detail
// row (data = number + 128 when active, + 256 when the last run failed); one row without data
// when no entry is used.
struct TScheduleRow
{
    QString Caption;
    QString Text;
    QString Extra;
    int Data = 0;
    bool Head = false;
};
constexpr int SchedActiveBit = 128, SchedErrorBit = 256;
QList<TScheduleRow> ScheduleRows(const TAutoTaskList &list);
// The entry index a row's data stands for; -1 for none.
inline int ScheduleRowIndex(int data) { return data > 0 ? (data & ~(SchedActiveBit | SchedErrorBit)) - 1 : -1; }

// The combo box indices of the copy priority and the interaction and back.
int PriorityIndex(int threadPriority);
int PriorityFromIndex(int index);
int InteractionIndex(TInteraction interaction);
TInteraction InteractionFromIndex(int index);

// What the page holds of one entry.
struct TAutoPageValues
{
    QString TaskName;
    TAutoStart Mode = TAutoStart::None;
    TDateTime PickerTime = 0; // time of day of the picker
    quint32 Days = 0x7F;
    bool RunIfMissed = true;
    int Interaction = 1; // index of the interaction box
    int Priority = 0;    // index of the priority box
};
// Stores the page into an entry.
void StoreAutoTask(TAutoTask &entry, const TAutoPageValues &page, TDateTime now);

// What the page shows for a start kind (visibility, the caption of the time label).
struct TAutoModeView
{
    bool TimeVisible = false;
    bool NotBefore = false; // "not before" instead of "at"
    bool DaysVisible = false;
    bool RunIfMissedVisible = false;
};
TAutoModeView AutoModeView(TAutoStart mode);
// The page's defaults for a newly chosen start kind.
struct TAutoModeDefaults
{
    TDateTime PickerTime = 0;
    quint32 Days = 1;
    bool RunIfMissed = true;
    int Interaction = 0;
};
TAutoModeDefaults AutoModeDefaults(TAutoStart mode, TDateTime now);
// The next start after the time or the weekdays of the page changed.
TDateTime PickerNextTime(TAutoStart mode, TDateTime pickerTime, quint32 days, TDateTime now);

// The text of "Copy list of schedules to clipboard".
QString ScheduleListText(const TAutoTaskList &list, const QString &programTitle);

// The log mode of a task file: 0 when it does not exist, else its "LogFile" key (missing: the
// level and option bits of programLogMode, the program's log mode).
int ReadTaskLogMode(const TProgramContext &program, const QString &taskFile);

// The autostart entry: removed when nothing is active and the program does not stay in the
// background, else written when missing, unreadable, for another program or with another
// elevation. Returns what was done.
enum class TStartupLink { Kept, Written, Removed, Failed };
struct TStartupLinkSpec
{
    QString LinkFile;    // folder + program name + ".lnk"
    QString ProgramFile;
    QString ProfileFolder;
    QString Description;
    bool AutoActive = false;
    bool KeepRunning = false;
    bool Elevated = false;
};
TStartupLink UpdateStartupShortcut(const TStartupLinkSpec &spec);
// Some active entry's existing task file uses shadow copies.
bool ActiveTaskUsesShadowCopies(const TProgramContext &program, const TAutoTaskList &list);

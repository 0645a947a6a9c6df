// The small rules of a run's backup mode: the mode settled from the task, the schedule and the
// command line, the cycle folder's name and text, the "%mode%" placeholder.
#include "BackupRun.h"

#include "EngineConsts.h"
#include "ExternalProgs.h"
#include "FtpDest.h"
#include "SecurityCopies.h"
#include "VssThread.h"
#include "RunDest.h"
#include "ZipDest.h"

#include "foundation/AesLib.h"
#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/LogNames.h"
#include "foundation/FileUtils.h"
#include "foundation/NetShareUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/WinApiUtils.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "platform/WinPath.h"
#include "platform/WinExecState.h"
#include "tasks/SelectionText.h"
#include "tasks/TaskChecks.h"
#include "transfer/FileErrors.h"
#include "transfer/WinCopyThread.h"
#include "transfer/WorkerQueue.h"
#include "foundation/ProgramContext.h"

#include <cstring>

using namespace EngineConsts;

// ---- small rules -------------------------------------------------------------------------------

bool ExtActive(int PreWait, int PostWait)
{
    // The two values are merged before the test, so the bit counts when either the wait before or
    // the wait after carries it.
    return ((PreWait | PostWait) & 0x2000) != 0;
}

// The index is held to 0..3 before the lookup, so a negative value gives "Updt" and one above 3
// gives "Incr". Each occurrence is replaced whatever its case.
QString ReplaceModePlaceholder(const QString &Text, int ModeIndex)
{
    static const char *names[] = {"Updt", "Full", "Diff", "Incr"};
    QString s = Text;
    s.replace(QStringLiteral("%mode%"), QLatin1String(names[qBound(0, ModeIndex, 3)]), Qt::CaseInsensitive);
    return s;
}

// The order of the branches is the order of precedence: an alternating schedule, then any other
// schedule, then SpecMode, then synchronisation. With a schedule present SpecMode is therefore not
// looked at. TaskIndex keeps the task's own mode even where Index is changed.
TRunMode SettleRunMode(TBackupMode TaskMode, const TSchedule *Schedule, int SpecMode, bool SyncAllowed)
{
    TRunMode m;
    const int taskIndex = Ord(TaskMode);
    m.Index = taskIndex;
    m.TaskIndex = taskIndex;
    if (Schedule && Schedule->StepMode > 0 && Schedule->SchedMode != TSchedMode::Normal) {
        // In cycles of whole weeks the steps are counted from FullBackupDay: with a length of 14
        // and FullBackupDay 2, step 3 gives n = 1 and is the full backup. In other cycles step 1
        // is.
        const int n = Schedule->CycleLength % 7 == 0 ? Schedule->CycleStep - Schedule->FullBackupDay : Schedule->CycleStep;
        bool full = n == 1;
        // The two-full modes add a second full backup at half the cycle: a length of 14 gives n =
        // 8, a length of 10 gives n = 6. Cycles shorter than 6 keep a single one.
        if ((Schedule->SchedMode == TSchedMode::Diff2 || Schedule->SchedMode == TSchedMode::Incr2) && Schedule->CycleLength >= 6
            && n == Schedule->CycleLength / 2 + 1)
            full = true;
        const bool diff = Schedule->SchedMode == TSchedMode::Diff || Schedule->SchedMode == TSchedMode::Diff2;
        m.Index = full ? 1 : (diff ? 2 : 3);
        m.Letter = full ? QStringLiteral(" (F)") : (diff ? QStringLiteral(" (D)") : QStringLiteral(" (I)"));
        m.Full = full;
        // Differential follows the schedule's mode and stays set on a full step too, so readers
        // must test Full first, as CycleFolderName does.
        m.Differential = diff;
        m.Alternating = true;
    } else if (Schedule) {
        static const char *letters[] = {"", " (F)", " (D)", " (I)"};
        m.Letter = SyncAllowed ? QStringLiteral(" (S)") : QLatin1String(letters[qBound(0, taskIndex, 3)]);
    } else if (SpecMode > 0) {
        m.Letter = SpecMode == 2 ? QStringLiteral(" (D)") : SpecMode == 3 ? QStringLiteral(" (I)") : QStringLiteral(" (F)");
        m.Index = qBound(1, SpecMode, 3);
        // For SpecMode 3 both flags end up false, which is how an incremental run shows in them.
        m.Full = SpecMode == 1;
        m.Differential = SpecMode == 2;
    } else if (SyncAllowed) {
        m.Letter = QStringLiteral(" (S)");
    }
    return m;
}

// StepMode 1, step 5, length 14 and a differential run give "BD05D"; a length of 100 or more gives
// "BD005D". The zero padding keeps the names of one cycle equally wide, so they sort in step
// order.
QString CycleFolderName(const TSchedule &Schedule, const TRunMode &Mode)
{
    QString name = Schedule.StepMode == 1 ? QStringLiteral("BD") : QStringLiteral("BW");
    name += QString::number(Schedule.CycleStep).rightJustified(Schedule.CycleLength > 99 ? 3 : 2, QLatin1Char('0'));
    if (Schedule.SchedMode != TSchedMode::Normal)
        name += Mode.Full ? QStringLiteral("F") : (Mode.Differential ? QStringLiteral("D") : QStringLiteral("I"));
    return name;
}

QString CycleText(const TSchedule &Schedule)
{
    QString text;
    // The test for a length above 0 is needed because 0 % 7 is 0 as well. In a cycle of 14, step 9
    // gives day name 2 with "2. " before it, as (9 - 1) / 7 + 1 is 2.
    if (Schedule.StepMode == 1 && Schedule.CycleLength > 0 && Schedule.CycleLength % 7 == 0) {
        text = GetLongDayName((Schedule.CycleStep - 1) % 7 + 1);
        if (Schedule.CycleLength != 7)
            text = QString::number((Schedule.CycleStep - 1) / 7 + 1) + QStringLiteral(". ") + text;
    } else if (Schedule.StepMode == 1) {
        text = rsDay() + QLatin1Char(' ') + QString::number(Schedule.CycleStep);
    } else {
        text = rsWeek() + QLatin1Char(' ') + QString::number(Schedule.CycleStep);
    }
    return QStringLiteral(" (") + text + QLatin1Char(')');
}

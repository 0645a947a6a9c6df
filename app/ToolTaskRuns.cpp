#include "app/ToolTaskRuns.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/StringUtils.h"
#include "tools/CleanupTool.h"
#include "tools/RestoreTool.h"
#include "tools/VerifyTool.h"

#include <cstdio>

TBuResult RunToolTaskList(TToolKind Kind, const QString &Tasks, int PendingAction, TInteraction Interaction)
{
    const QString ext = Kind == TToolKind::Restore ? QStringLiteral("rsj")
        : Kind == TToolKind::Verify               ? QStringLiteral("vfj")
                                                  : QStringLiteral("cuj");
    QString list = Tasks;
    TBuResult result = brOK;
    while (!list.trimmed().isEmpty() && result != brError) {
        const QString item = CutNextQuotedItem(list, QLatin1Char(','));
        if (item.trimmed().isEmpty())
            continue;
        const QString file = ExpandTaskFilePath(item.trimmed(), ext);
        if (!FileExists(file)) {
            // no window tells it here: the message goes to the error output
            std::fprintf(stderr, "%s\n", qPrintable(SafeFormat(gtx("File\r\n\"%s\"\r\nnot found!"), file)));
            RunResultCode = 1;
            continue;
        }
        TToolRunOptions o;
        o.Interaction = Interaction;
        o.WaitTime = GlobalSettings.ViewSettings.AutoWaitTime;
        o.Action = PendingAction;
        TToolRunResult r;
        switch (Kind) {
        case TToolKind::Restore:
            r = RunRestoreTaskFile(file, o);
            break;
        case TToolKind::Verify:
            o.LogMode = LogModeFor(8);
            r = RunVerifyTaskFile(file, o);
            break;
        case TToolKind::Cleanup:
            r = RunCleanupTaskFile(file, o);
            break;
        }
        RunResultCode = r.ExitCode;
        result = r.Result;
    }
    return result;
}

/*
 * Walks a comma list of task files and hands one after the other to the restore, verify or
 * clean-up tool, picked by the kind. An item is cut off the list, turned into a path and checked;
 * a missing file is reported and leaves the loop's result alone, while a run replaces it. Two
 * values go through the loop side by side: the result, which ends it on an error, and the list
 * code, built from the exit codes and written over the last one at the end.
 */
#include "app/ToolTaskRuns.h"
#include "app/RunControl.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "tools/CleanupTool.h"
#include "tools/RestoreTool.h"
#include "tools/VerifyTool.h"
#include "foundation/ProgramContext.h"

#include <cstdio>

TBuResult RunToolTaskList(TToolKind Kind, const QString &Tasks, const TRunRequest &Request, int &ResultCode,
                          const TProgramContext &Program, TToolUi *Ui)
{
    const int PendingAction = Request.PendingAction;
    const TInteraction Interaction = Request.Interaction;
    const QString ext = Kind == TToolKind::Restore ? QStringLiteral("rsj")
        : Kind == TToolKind::Verify               ? QStringLiteral("vfj")
                                                  : QStringLiteral("cuj");
    QString list = Tasks;
    TBuResult result = TBuResult::OK;
    // The code of the first failed run stays the list's code; each run keeps its own log.
    int listCode = 0;
    while (!list.trimmed().isEmpty() && result != TBuResult::Error) {
        const QString item = CutNextQuotedItem(list, QLatin1Char(','));
        // An empty item, as between the commas of "a,,b", is passed over and leaves the result
        // code untouched.
        if (item.trimmed().isEmpty())
            continue;
        const QString file = ExpandTaskFilePath(Program.TaskFolder, item.trimmed(), ext);
        if (!FileExists(file)) {
            if (!IsQuietMode(Interaction) && Request.StartAppKind == 0) {
                // no window tells it here: the message goes to the error output
                QString text = SafeFormat(gtx("File\r\n\"%s\"\r\nnot found!"), file);
                text.replace(QLatin1String("\r\n"), QLatin1String(" "));
                std::fprintf(stderr, "%s\n", qPrintable(text));
            } else if (Program.UseEventLog) {
                const quint32 event = Kind == TToolKind::Restore ? 0xC000000F
                    : Kind == TToolKind::Verify                 ? 0xC0000014
                                                                : 0xC0000010;
                WriteEventLog(QStringLiteral("Orvane"), 1, 1, {file}, event);
            }
            ResultCode = 1;
            listCode = ListResultCode(listCode, ResultCode);
            continue;
        }
        // A copy for this run: the task file set below must not get into the caller's request,
        // which is the pattern for the next file too.
        TRunRequest request = Request;
        request.TaskFile = file;
        TToolRunOptions o;
        o.Ui = Ui;
        o.Program = &Program;
        TToolRunResult r;
        switch (Kind) {
        case TToolKind::Restore:
            r = RunRestoreTaskFile(request, o);
            break;
        case TToolKind::Verify:
            o.LogMode = LogModeFor(Program.Settings, 8);
            r = RunVerifyTaskFile(request, o);
            break;
        case TToolKind::Cleanup:
            r = RunCleanupTaskFile(request, o);
            break;
        }
        ResultCode = r.ExitCode;
        listCode = ListResultCode(listCode, ResultCode);
        result = r.Result;
        // Nobody can change the action offered at the end of an unattended run: the pending
        // action comes back, as the progress window's countdown would have left it.
        if (result == TBuResult::OK && PendingAction >= 1 && PendingAction <= 4)
            result = TBuResult(PendingAction);
    }
    // ResultCode holds the code of the last file here. After the codes 2 and 0 it would be 0, so
    // the 2 kept in listCode is put back. When nothing failed or nothing ran, it stays as it is.
    if (listCode != 0)
        ResultCode = listCode;
    return result;
}

// The progress window's commands to a run (pause, cancel) and the run's status line and total
// progress.
// The walk of a source folder tree: folder selection and links, the local destination's
// copy decision of every file, handed to the run's copies (CopyPipeline.h) while the next files
// are decided.
#include "BackupRun.h"

#include "DestListing.h"
#include "EngineConsts.h"
#include "SecurityCopies.h"
#include "StoredNames.h"
#include "ZipDest.h"

#include "foundation/AesLib.h"
#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/NumberModes.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinShell.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "platform/WinPath.h"
#include "tasks/SecCopyNames.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/FileErrors.h"
#include "transfer/WinCopyThread.h"
#include "transfer/ZipUtils.h"
#include "foundation/ProgramContext.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <cmath>
#include <future>
#include <memory>

using namespace EngineConsts;

// ---- progress, pause, cancel -----------------------------------------------------------------------

void TBackupRun::PauseJob(bool Pause)
{
    Copies().Pause(Pause);
    if (m_dest)
        m_dest->Pause(Pause);
}

void TBackupRun::CancelJob(bool All)
{
    Copies().Cancel();
    if (m_dest)
        m_dest->Cancel();
    BuStatus = All ? TBuStatus::CancelAll : TBuStatus::Canceled;
    m_display.SetStopped(true);
}

QString TBackupRun::statusLine(int Pending) const
{
    QString s = CountText(rsNoFilesCopied(), rsOneFileCopied(), rsFilesCopied(), FilesCopied + Pending, true);
    if (ErrorCount > 0)
        s += QStringLiteral(" - ") + CountText(QString(), rsOneError(), rsErrors(), ErrorCount, true);
    else if (WarningCount > 0)
        s += QStringLiteral(" - ") + CountText(QString(), rsOneWarning(), rsWarnings(), WarningCount, true);
    return s;
}

void TBackupRun::showTotalProgress()
{
    if (TotalSize <= 0)
        return;
    const double part = m_ctx.Program.Settings.ViewSettings.SizeProgress ? double(BytesProcessed) : double(FilesProcessed);
    m_display.SetTotalProgress(int(std::lround(100.0 / double(TotalSize) * part)));
}

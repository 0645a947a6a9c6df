// The head of a run's log: the task, the caller, the computer, the storage method, the settings
// and options of the task, and the lines of the backup mode.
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

// Writes the head in two parts: who and what runs, for every log mode, then the settings and
// options from mode 2 on. For a scheduled run the task's file name is mailed too; otherwise it
// goes only to the log.
void TBackupRun::writeHeader(int AutoIndex, const QString &TaskFile)
{
    if (AutoIndex > 0) {
        const QString line = QStringLiteral("      ") + rsFilename() + QLatin1Char(' ') + m_ctx.Task.LoadedTaskName;
        m_log.WriteToLog(llLong, line);
        mail(line);
        // The schedule line is left out when there is no schedule entry to describe.
        if (TAutoTask *a = m_ctx.Options.AutoEntry)
            m_log.WriteToLog(llLong, QStringLiteral("      ") + rsTimeSchedule() + QStringLiteral(": ") + a->GetScheduleDesc());
    } else {
        m_log.WriteToLog(llVerbose, QStringLiteral("  ") + rsFilename() + QLatin1Char(' ') + TaskFile);
        QString caller;
        // Any other value, such as 0, leaves caller empty and writes no line.
        switch (m_ctx.Options.StartAppKind) {
        case 1: caller = rsCallerScheduler(); break;
        case 2: caller = rsCallerMailSaver(); break;
        case 3: caller = rsCallerStarter(); break;
        case 4: caller = rsCallerAgenda(); break;
        case 5: caller = rsCallerWatch(); break;
        default: break;
        }
        if (!caller.isEmpty())
            m_log.WriteToLog(llShort, QStringLiteral("  ->  ") + caller);
    }
    const QString computer = QStringLiteral("  ") + rsComputer() + GetLocalComputerName();
    m_log.WriteToLog(llLong, computer);
    mail(computer);
    m_log.WriteToLog(llShort, QStringLiteral("  ") + rsMethod() + m_methodText);
    // Written at the short level and before the return below, so that notes from loading the task
    // do not depend on the detailed part.
    for (const QString &note : std::as_const(m_ctx.Task.LoadNotes))
        m_log.WriteToLog(llShort, QStringLiteral("  *** ") + note);
    if (m_log.CurrentLogMode() < 2)
        return;

    // Only settings that are switched on are collected. The first group is listed just for
    // destinations that store separate files, the others for archives as well.
    QStringList settings;
    if (m_dest->StoresSeparateFiles()) {
        if (S.Compress)
            settings << (S.ZipCompress ? rsCompressFiles() + QLatin1Char(' ') + rsAsZip() : rsCompressFiles());
        if (S.AltStreams)
            settings << rsCopyAltStreams();
        if (S.CopySummary)
            settings << rsCopySummary();
        if (S.CopyPerms)
            settings << rsCopyPerms();
        if (S.CreationTime)
            settings << rsCopyCreationTime();
    }
    if (S.NoAttributes)
        settings << rsNoAttributes();
    if (Encrypt)
        settings << rsEncryptFiles();
    // Encrypted names are listed only together with encryption; the setting alone has no line.
    if (S.EncNames && Encrypt)
        settings << rsEncryptNames();
    if (S.Verify)
        settings << rsVerifyFiles();
    if (S.DelEmptyDirs)
        settings << rsDelEmptyDirs();
    if (S.SourceDelete)
        settings << rsDelSource();

    // Keeps the command text out of the log when CmdEnc is 1; a fixed wording takes its place.
    auto commandText = [this](const QString &cmd) { return S.CmdEnc == 1 ? rsHiddenCommand() : cmd; };
    QStringList options;
    if (SyncAllowed)
        options << rsSynchronize() + QStringLiteral(" - ") + ClearModeName(S.SyncMode);
    // Both cases share one line: with KeepBak and KeepSync set, the two wordings are joined by the
    // word for and.
    if (S.KeepBak || S.KeepSync) {
        QStringList when;
        if (S.KeepBak)
            when << rsDuringBackup();
        if (S.KeepSync)
            when << rsDuringSync();
        options << rsSecurityBackup() + QStringLiteral(": ") + when.join(rsAnd());
    }
    if (S.MailMode != TMailMode::Off)
        options << rsSendMail();
    // The bit that switches a program on, the same one runProgramAfter tests before it runs the
    // second program.
    const bool pre = S.BuPreCmd.Wait & 0x2000, post = S.BuPostCmd.Wait & 0x2000;
    if (pre || post) {
        // The label stands once. The program before the backup takes its line if there is one, and
        // the other then follows on a line indented by the label's length; a program after the
        // backup alone moves up beside the label.
        QString first = rsExternalPrograms();
        if (pre)
            first += SafeFormat(rsBeforeBackup(), commandText(S.BuPreCmd.Command));
        else
            first += SafeFormat(rsAfterBackup(), commandText(S.BuPostCmd.Command));
        options << first;
        if (pre && post)
            options << Spaces(rsExternalPrograms().size()) + SafeFormat(rsAfterBackup(), commandText(S.BuPostCmd.Command));
    }
    // Writes the first item beside the label and the others below it, indented by the label and
    // the two leading spaces: a label of 10 characters gives 12 spaces. An empty list writes
    // nothing, not even the label.
    auto writeItems = [this](const QString &label, const QStringList &items) {
        if (items.isEmpty())
            return;
        const QString indent = Spaces(2 + label.size());
        m_log.WriteToLog(llLong, QStringLiteral("  ") + label + items.first());
        for (int i = 1; i < items.size(); ++i)
            m_log.WriteToLog(llLong, indent + items.at(i));
    };
    writeItems(rsSettings(), settings);
    writeItems(rsOptions(), options);
}

// Writes the backup mode to log and mail. It also reads DestStamp, so it has to run before
// processEntries, which compares that stamp before clearing.
void TBackupRun::logModeLines()
{
    const int taskIndex = Mode.TaskIndex;
    // Also true for a run without a schedule entry that was started with a special mode in the
    // options.
    const bool fromSchedule = Mode.Alternating || (m_autoIndex <= 0 && m_ctx.Options.SpecMode > 0);
    // Names the mode really used. With task index 0 and an alternating run at index 2 the line
    // names mode 2, but when that run is a full one it names the task's own mode 0.
    const int textIndex = fromSchedule && !Mode.Full ? Mode.Index : taskIndex;
    QString line = QStringLiteral("  ") + rsBackupModeLabel() + QStringLiteral(": ");
    if (m_dest->StoresSeparateFiles())
        line += BackupModeName(textIndex) + rsTo() + QLatin1Char('"') + BaseDir + QLatin1Char('"');
    else
        line += rsNewZipArchives();
    m_log.WriteToLog(line);
    mail(line);
    // Read only when clearing is asked for, the one case in which the entry loop compares it.
    if (ClearDest)
        DestStamp = m_dest->ReadTimestamp();
    // The details of file selection belong to log mode 3, and for separate files only to task
    // index 0; a run that clears first does not list them.
    if (m_log.CurrentLogMode() == 3 && !ClearDest && (taskIndex == 0 || !m_dest->StoresSeparateFiles())) {
        // The 4 stands for the two leading spaces and the colon with its space, so the text starts
        // below the mode's name.
        const QString indent = Spaces(rsBackupModeLabel().size() + 4);
        if (UseArchive) {
            QString t = rsArchiveBit() + QLatin1Char(' ') + rsUse();
            if (ResetArchive)
                t += QStringLiteral(" + ") + rsReset();
            if (S.ArchiveOnly)
                t += QStringLiteral(" (") + rsOnlyArchive() + QLatin1Char(')');
            m_log.WriteToLog(llVerbose, indent + t);
        } else if (m_dest->StoresSeparateFiles()) {
            // Without the archive bit, time stamps decide; resetting the bit is still mentioned if
            // it is done. Archives get no line in this case.
            QString t = rsCompareTimestamps();
            if (ResetArchive)
                t += QStringLiteral(" (") + rsArchiveBit() + QLatin1Char(' ') + rsReset() + QLatin1Char(')');
            m_log.WriteToLog(llVerbose, indent + t);
        }
    }
}

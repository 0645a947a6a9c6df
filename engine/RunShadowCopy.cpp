// The shadow copy of a backup run: made for the drive of the first source entry before the
// destination is prepared, read through by the walk while it exists, its components document
// stored beside the backup, and completed and released at the end of the run.
#include "BackupRun.h"

#include "EngineConsts.h"
#include "FtpDest.h"
#include "VssThread.h"

#include "foundation/Destinations.h"

#include "foundation/Exceptions.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "transfer/FileErrors.h"
#include "transfer/ZipWrite.h"
#include "foundation/ProgramContext.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

using namespace EngineConsts;

namespace {

QString rsVssCreated() { return gtx("Volume Shadow Copy was created: %s"); }
QString rsDeletingVss() { return gtx("Deleting Volume Shadow Copy for drive %s"); }

// The folder of the program's temporary work files, made when missing.
QString workFolder(const TProgramContext &Program)
{
    QString dir = Program.WorkTempDir;
    if (dir.isEmpty())
        dir = ForceDirectoryOrDefault(Program.Settings.Directories.TempDir, Program.ProgTempDir);
    if (dir.isEmpty())
        dir = GetProgramTempFolder();
    if (!dir.isEmpty())
        ForceDirectories(RemovePathDelimiter(dir));
    return AddPathDelimiter(dir);
}

} // namespace

void TBackupRun::createShadowCopy()
{
    const QString drive = ExtractFileDrive(m_ctx.Task.Sources[0].SPath);
    const QString text = SafeFormat(rsCreatingVss(), drive);
    m_log.WriteToLog(QStringLiteral("  ### ") + text);
    mail(QStringLiteral("  ### ") + text);
    m_display.SetDestination(BaseDest);
    m_display.UpdatePrompt(QString(), text, 0);
    // The per-file bar slides while the copy is made, and is a position bar again afterwards.
    m_display.SetStepStyle(2);
    struct TStyleBack
    {
        TRunDisplay &Display;
        ~TStyleBack() { Display.SetStepStyle(0); }
    } styleBack{m_display};
    m_vssDrive = drive;

    auto failed = [&] {
        const QString line = QStringLiteral("  *** ") + SafeFormat(rsVssFailed(), drive);
        m_log.WriteToLog(line);
        mail(line);
        m_vss.reset();
        // the sources are read as without a shadow copy: through the drive the command line
        // gives for them, when it gives one
        ReplSourceDrv = m_ctx.Options.ReplSourceDrv;
    };
    try {
        m_vss = CreateVssThread(AddPathDelimiter(drive), true);
    } catch (const Exception &e) {
        m_log.WriteToLog(llVerbose, QStringLiteral("      ") + e.Message());
        failed();
        return;
    }

    const QString logFolder = RemovePathDelimiter(GetLogFolder(m_ctx.Program));
    ForceDirectories(logFolder);
    m_vss->SetLogFileName(AddPathDelimiter(logFolder) + QStringLiteral("OrvVss.log"));
    m_vss->SetWriteLog(m_ctx.Program.Settings.OtherSettings.VssLog);
    // The status lines come from the shadow-copy thread; the prompt is set on this thread. Calls
    // still queued when the receiver goes are dropped with it.
    QObject receiver;
    m_vss->SetShowStatus([this, &receiver](const QString &Line) {
        QMetaObject::invokeMethod(
            &receiver, [this, Line] { m_display.UpdatePrompt(QString(), Line, 0); }, Qt::QueuedConnection);
    });
    m_vss->WriteLineToLog(QStringLiteral("Orvane is creating a Volume Shadow Copy: ") + DateTimeToStr(Now()));
    m_vss->Start();
    while (!m_vss->IsTerminated()) {
        m_display.ProcessMessages();
        QThread::msleep(1);
    }
    m_vss->wait();
    QCoreApplication::sendPostedEvents(&receiver);
    m_vss->SetShowStatus(TOutputString());

    if (!m_vss->Success()) {
        m_vss->WriteLineToLog(QStringLiteral("\r\nSnapshot creation failed"));
        failed();
        return;
    }
    // Without its components document the copy still serves the backup; the failure is logged.
    const QString doc = workFolder(m_ctx.Program) + ShadowDocumentName;
    try {
        m_vss->SaveBackupComponentsDocument(doc);
        VssDocument = doc;
    } catch (const Exception &e) {
        m_log.WriteErrorToLog(llShort, QStringLiteral("B"), e.Message());
        VssDocument.clear();
    }
    ReplSourceDrv = drive.left(1) + QLatin1Char('=') + m_vss->ShadowDeviceName();
    m_log.WriteToLog(QStringLiteral("  ### ") + SafeFormat(rsVssCreated(), m_vss->ShadowDeviceName()));
}

QString TBackupRun::shadowDocument() const
{
    return S.UseVss ? VssDocument : QString();
}

QString TBackupRun::shadowReadName(const QString &SourceName) const
{
    return ReplSourceDrv.isEmpty() ? SourceName : MapDrive(SourceName, ReplSourceDrv);
}

bool TBackupRun::inShadowCopy(const QString &Folder, const QString &Name) const
{
    return ReplSourceDrv.isEmpty() || FileExists(MapDrive(Folder + Name, ReplSourceDrv), true);
}

void TBackupRun::addShadowDocument(TZipWrite &Archive)
{
    if (!S.UseVss || VssDocument.isEmpty())
        return;
    // Entries still being compressed go first; an archive that failed on them takes nothing more.
    Archive.FlushQueue();
    if (Archive.ErrorFlag() || BuStatus != TBuStatus::OK)
        return;
    try {
        int ratio = -1;
        Archive.AddFile(VssDocument, ShadowDocumentName, ratio, true);
    } catch (const EZipError &e) {
        m_log.WriteErrorToLog(llShort, QStringLiteral("B"), FormatCopyError(e.ZipError, ShadowDocumentName), e.SysErrorMsg);
    }
}

void TBackupRun::releaseShadowCopy()
{
    if (!m_vss)
        return;
    ReplSourceDrv.clear();
    m_log.WriteToLog(QStringLiteral("  ### ") + SafeFormat(rsDeletingVss(), m_vssDrive));
    try {
        m_vss->DeleteShadowCopy();
    } catch (...) {
    }
    m_vss.reset();
}

// A backup run into a folder on an FTP server (see FtpDest.h): the connection, the run's folder
// and time-stamp file, each entry's folder and the walk's folders. One file's upload is in
// FtpUpload.cpp, the archives in FtpArchives.cpp.
#include "FtpDest.h"

#include "CopyPipeline.h"

#include "tasks/FtpBrowser.h"
#include "BackupRun.h"
#include "EngineConsts.h"
#include "WorkerPriority.h"
#include "FtpDestConsts.h"
#include "SecurityCopies.h"
#include "StoredNames.h"
#include "ZipDest.h"

#include "foundation/AesLib.h"
#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/StringUtils.h"
#include "foundation/UserPrompter.h"
#include "platform/WinFile.h"
#include "platform/WinError.h"
#include "platform/WinFind.h"
#include "tasks/FtpSettings.h"
#include "tasks/SecCopyNames.h"
#include "tasks/TaskFileConsts.h"
#include "transfer/FileErrors.h"
#include "transfer/FtpConsts.h"
#include "transfer/FtpThreads.h"
#include "transfer/FtpUtils.h"
#include "transfer/TempNames.h"
#include "transfer/ZipUtils.h"
#include "foundation/ProgramContext.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstring>
#include <utility>

using namespace EngineConsts;
namespace fc = FtpDestConsts;

namespace {

const QString kB = QStringLiteral("B");
const QString kSix = QStringLiteral("      ");

} // namespace

TFtpDest::TFtpDest(TDestRun &Run) : R(Run) {}

QString TFtpDest::TaskDestination() const
{
    return R.Settings.FtpPar.Host;
}

TFtpDest::~TFtpDest()
{
    if (m_ftp) {
        try {
            m_ftp->Disconnect();
        } catch (...) {
        }
    }
}

// ---- connection --------------------------------------------------------------------------------

bool TFtpDest::Prepare()
{
    const TTaskSettings &S = R.Settings;
    TLogService &log = R.Log;
    const TFtpParams &params = S.FtpPar;
    TFtpClientSetup setup;
    setup.TempDir = ForceDirectoryOrDefault(R.Program.Settings.Directories.TempDir, R.Program.ProgTempDir);
    setup.LogName = FtpLogFileName(R.Program);
    setup.Program = &R.Program;
    // Passwords typed here serve this connection only; nobody is asked in quiet runs.
    if (!IsQuietMode(R.Interaction()))
        setup.AskPassword = [](const QString &text, QString &pwd) {
            IUserPrompter *p = UserPrompter();
            return p && p->AskPassword(TaskFileConsts::rsFtpConnection(), text, pwd);
        };
    const TFtpClientSetupResult prepared = SetUpFtpClient(params, setup, m_ftp);
    if (prepared == TFtpClientSetupResult::NoTls) {
        // TLS was asked for and cannot be had: the run does not log in at all.
        log.WriteToLog(QStringLiteral("  *** ") + SafeFormat(fc::rsTlsNotAvailable(), QStringLiteral(" "), params.Host));
        R.Mail(QStringLiteral("  *** ") + SafeFormat(fc::rsTlsNotAvailable(), QStringLiteral("\r\n"), params.Host));
        R.Host.SetExitCode(2, R.AutoIndex());
        R.FailureText = fc::rsConnectFailed();
        R.ErrorLogStatus = SafeFormat(fc::rsTlsNotAvailable(), QStringLiteral(" "), params.Host);
        return false;
    }
    if (params.SecureMode > 0)
        log.WriteToLog(llLong, QStringLiteral("   => ") + fc::rsUsingTls());
    R.Display.SetDestination(R.BaseDest);
    R.Display.UpdatePrompt(fc::rsTryingToConnect(), QString(), 0);
    R.Display.ProcessMessages();
    if (prepared != TFtpClientSetupResult::Ready) {
        R.Host.SetExitCode(2, R.AutoIndex());
        const QString line = QStringLiteral("  *** ") + fc::rsConnectFailed();
        R.Mail(line);
        log.WriteToLog(line + QStringLiteral(" (") + rsCanceledByUser() + QLatin1Char(')'));
        R.FailureText = fc::rsConnectFailed();
        R.ErrorLogStatus = fc::rsConnectFailed() + QStringLiteral(" (") + rsCanceledByUser() + QLatin1Char(')');
        return false;
    }
    // A certificate left to the user's judgement is shown to whoever is there; an unattended run
    // asks nobody, and the certificate is refused.
    if (!IsQuietMode(R.Interaction()))
        if (TConfirmPeerCert confirm = FtpCertConfirmer())
            m_ftp->SetOnConfirmCert(std::move(confirm));
    const QString user = m_ftp->Username;
    log.WriteToLog(llLong, QStringLiteral("   => ") + fc::rsTryingToConnect() + QStringLiteral(": ") + GetFtpUrl(S.FtpPar));
    if (!m_ftp->DoConnect(qMax(1, params.ConnAttempts), params.CertVerify != 0)) {
        R.Host.SetExitCode(2, R.AutoIndex());
        R.Display.UpdatePrompt(fc::rsConnectFailed(), QString(), 0);
        const QString line = QStringLiteral("  *** ") + fc::rsConnectFailed();
        R.Mail(line);
        // the reason once, in the run's log and in the error log
        R.ErrorLogStatus = fc::rsConnectFailed() + QStringLiteral(" (") + m_ftp->GetIndyError() + QLatin1Char(')');
        log.WriteToLog(QStringLiteral("  *** ") + R.ErrorLogStatus);
        R.FailureText = fc::rsConnectFailed();
        return false;
    }
    R.Display.UpdatePrompt(fc::rsConnectEstablished(), QString(), 0);
    log.WriteToLog(llLong, QStringLiteral("   => ") + fc::rsConnectEstablished());
    log.WriteToLog(llLong, QStringLiteral("   => ") + fc::rsUserName() + user);
    if (log.CurrentLogMode() == 3) {
        if (m_ftp->Greeting().Code == 220) {
            log.WriteToLog(llVerbose, QStringLiteral("   => ") + FtpConsts::rsFtpWelcome());
            for (const QString &l : m_ftp->Greeting().Lines)
                log.WriteToLog(llVerbose, kSix + l);
        }
        try {
            const int code = m_ftp->SendCmd(QStringLiteral("STAT"), {211, 212, 213, 500});
            if (code != 500) {
                log.WriteToLog(llVerbose, QStringLiteral("   => ") + FtpConsts::rsFtpStatus());
                log.WriteToLog(llVerbose, kSix + FtpConsts::rsFtpResponseCode() + QString::number(code));
                for (const QString &l : m_ftp->LastCmdResult().Lines)
                    log.WriteToLog(llVerbose, kSix + l);
            }
        } catch (const ENetError &) {
        }
        log.WriteToLog(llVerbose, QStringLiteral("   => ") + FtpConsts::rsFtpFeatures() + m_ftp->CapabilitiesString());
    }

    QString folder = ExpandNamePlaceholders(params.Directory, R.FirstVolume(), S.BackupCount);
    QString display = MakeFtpUrl(S.FtpPar, folder);
    const QString &buDir = R.Options.BuDir;
    bool dirOk = m_ftp->SetRemoteDir(folder);
    if (dirOk) {
        if (!buDir.isEmpty()) {
            if (IsAbsolutePath(buDir) || IsAbsoluteFtpPath(DosPathToFtpPath(buDir))) {
                log.WriteToLog(QStringLiteral("  *** ") + fc::rsInvalidFtpDir() + buDir);
            } else {
                const QString sub = DosPathToFtpPath(buDir);
                folder = folder.isEmpty() ? sub : IncludeTrailingSlash(folder) + sub;
                display = IncludeTrailingSlash(display) + sub;
                if (m_ftp->ForceDir(sub)) {
                    log.WriteToLog(llVerbose, QStringLiteral("   => ") + fc::rsDirectoryWord() + QStringLiteral(": ") + folder);
                } else {
                    dirOk = false;
                    log.WriteErrorToLog(llShort, kB, SafeFormat(rsCouldNotCreateDir(), folder),
                                        FtpConsts::rsFtpResponseCode() + QString::number(m_ftp->LastResponseCode()));
                }
            }
        } else {
            log.WriteToLog(llVerbose, QStringLiteral("      => ") + fc::rsDirectoryWord() + QStringLiteral(": ") + folder);
        }
    } else {
        R.Mail(QStringLiteral("  *** ") + SafeFormat(rsCouldNotCreateDir(), folder));
        log.WriteErrorToLog(llShort, kB, SafeFormat(rsCouldNotCreateDir(), folder),
                            FtpConsts::rsFtpResponseCode() + QString::number(m_ftp->LastResponseCode()));
    }
    if (!dirOk) {
        R.Host.SetExitCode(2, R.AutoIndex());
        R.FailureText = SafeFormat(rsCouldNotCreateDirBox(), folder);
        return false;
    }
    RemoteRoot = m_ftp->CurrentDir();
    R.BaseDir = display;
    R.TaskDestDir = display;
    return true;
}

bool TFtpDest::EnterCycleFolder(const QString &Folder)
{
    if (!m_ftp->ChangeToDir(RemoteRoot) || !m_ftp->ForceDir(Folder))
        return false;
    RemoteRoot = m_ftp->CurrentDir();
    R.BaseDir = IncludeTrailingSlash(R.BaseDir) + Folder;
    return true;
}

// ---- time-stamp file -----------------------------------------------------------------------------

TDateTime TFtpDest::ReadTimestamp()
{
    if (!m_ftp->ChangeToDir(RemoteRoot) || !m_ftp->FtpFileExists(TimeStampFileName))
        return 0;
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    if (m_ftp->Fill(TimeStampFileName, &buf) != 0)
        return 0;
    QByteArray bytes = buf.data().left(8);
    bytes.resize(8, '\0');
    double v = 0;
    std::memcpy(&v, bytes.constData(), 8);
    return v;
}

bool TFtpDest::WriteTimestamp(TDateTime Stamp)
{
    if (!m_ftp->ChangeToDir(RemoteRoot))
        return false;
    QByteArray bytes(8, '\0');
    const double v = Stamp;
    std::memcpy(bytes.data(), &v, 8);
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    return m_ftp->Flush(&buf, TimeStampFileName, false) == 0;
}

bool TFtpDest::PrepareRun(bool MediaAsk, int FinalTimeout)
{
    (void)MediaAsk, (void)FinalTimeout;
    return Prepare();
}

void TFtpDest::ReportUnavailable(const QString &BaseDest)
{
    // Prepare logged why; the run's failure text stays empty (the server's reply is the reason).
    const QString line = QStringLiteral("  ==> ") + SafeFormat(gtx("FTP server: %s"), BaseDest);
    R.Mail(line);
    R.Log.WriteToLog(line);
}

void TFtpDest::storeShadowDocument(const QString &Document)
{
    if (Document.isEmpty())
        return;
    quint32 code = 0;
    try {
        if (!m_ftp->ReConnect(RemoteRoot, true, false)
            || (!R.TreeRoot.isEmpty() && m_ftp->ChangeToNewDir(R.TreeRoot) < 0))
            code = ceSevError | ceOpCopy | ceFtpWrite;
        else
            code = m_ftp->CopyFile(Document, ShadowDocumentName);
    } catch (const std::exception &) {
        code = ceSevError | ceOpCopy | ceFtpWrite;
    }
    if (code != 0)
        R.Log.WriteErrorToLog(llShort, QStringLiteral("B"), FormatCopyError(code, ShadowDocumentName));
}

void TFtpDest::FinishRun(bool WriteStamp, const QString &ShadowDocument)
{
    if (!m_ftp)
        return;
    storeShadowDocument(ShadowDocument);
    if (WriteStamp && R.BuStatus == TBuStatus::OK)
        WriteTimestamp(R.StartTime);
    try {
        m_ftp->Disconnect();
    } catch (...) {
    }
    m_ftp->SetWriteLogFile(false);
}

// ---- one source entry ----------------------------------------------------------------------------

TWalkDest::TEntryStart TFtpDest::BeginEntry(const QString &Source, const QString &Drive, const QString &RelPath,
                                            TEntryPlace &Place)
{
    (void)Source;
    const TTaskSettings &S = R.Settings;
    QString sub = EntryTargetSubPath(S.DestMode.Layout, S.DriveId, Drive, RelPath);
    if (S.DestMode.HasDriveFolders())
        R.TreeRoot = DriveFolderFor(S.DriveId, Drive);
    else
        R.TreeRoot.clear();
    sub = DosPathToFtpPath(sub);
    const QString ftpDir = sub.isEmpty() ? RemoteRoot : IncludeTrailingSlash(RemoteRoot) + sub;
    if (!m_ftp->ReConnect(RemoteRoot, true, false) || !m_ftp->ForceDir(ftpDir)) {
        R.Log.WriteErrorToLog(llShort, kB, fc::rsErrorChangingDir() + ftpDir, m_ftp->GetIndyError());
        ++R.ErrorCount;
        return TEntryStart::Next;
    }
    R.Log.WriteToLog(llVerbose, kSix + SafeFormat(fc::rsCurrentFtpDir(), ftpDir));
    const QString shown = sub.isEmpty() ? R.BaseDir : IncludeTrailingSlash(R.BaseDir) + sub;
    R.Display.SetDestination(shown + R.CycleText);
    R.Display.ProcessMessages();
    R.LogDestination(shown);
    Place.SubPath = sub;
    Place.WalkDir = ftpDir;
    Place.Shown = shown;
    // The remote folder in the form of the run's written folders.
    Place.Folder = QString(ftpDir).replace(QLatin1Char('/'), QLatin1Char('\\'));
    return TEntryStart::Go;
}

bool TFtpDest::ClearEntry(const TEntryPlace &Place, const TExtensionList &Entry, int &Deleted, QString &Detail,
                          bool &Ready)
{
    (void)Entry;
    const bool ok = m_ftp->DeleteTree(Place.WalkDir, true, Deleted);
    if (ok) {
        R.Display.WriteStatus(2, CountText(rsNoFilesDeleted(), rsOneFileDeleted(), rsFilesDeleted(),
                                             R.FilesDeletedClear + Deleted, true));
    } else {
        Detail = m_ftp->GetIndyError();
        R.Display.WriteStatus(2, SafeFormat(rsErrorDeletingContents(), Place.Shown));
        ++R.ErrorCount;
    }
    // The cleared folder is entered again for the copy.
    Ready = m_ftp->ForceDir(Place.WalkDir);
    if (!Ready) {
        R.Log.WriteErrorToLog(llShort, kB, fc::rsErrorChangingDir() + Place.WalkDir, m_ftp->GetIndyError());
        ++R.ErrorCount;
    }
    return ok;
}

bool TFtpDest::SyncEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place)
{
    return RunFtpSync(Entry, Source, Place.SubPath, Place.WalkDir);
}

void TFtpDest::WalkEntry(TExtensionList &Entry, const QString &Source, const TEntryPlace &Place)
{
    if (R.SyncAllowed && !R.ClearDest)
        m_ftp->ChangeToDir(Place.WalkDir);
    m_walked = true;
    R.Walk(*this, Source, Place.WalkDir, Entry);
}

void TFtpDest::FinishEntry(const QString &Source, const TEntryPlace &Place)
{
    (void)Source;
    // The empty folders the walk of the entry left (not when the folder archives took the walk:
    // they upload into the folders they need).
    const bool walked = std::exchange(m_walked, false);
    if (walked && !Place.SubPath.isEmpty() && R.Settings.DelEmptyDirs && R.BuStatus == TBuStatus::OK && !R.Display.Stopped()) {
        R.Display.UpdatePrompt(fc::rsDeletingEmptyDirs(), Place.Shown, 0);
        R.Log.WriteToLog(llLong, QStringLiteral("   => ") + fc::rsDeletingEmptyDirs());
        int n = 0;
        if (m_ftp->ChangeToDir(Place.WalkDir))
            m_ftp->DeleteEmptyDirs(QString(), false, n, [this] { return R.BuStatus != TBuStatus::OK; });
        R.Log.WriteToLog(llVerbose,
                           kSix + CountText(fc::rsNoDirDeleted(), fc::rsOneDirDeleted(), fc::rsDirsDeleted(), n, true));
    }
    m_ftp->ChangeToDir(RemoteRoot);
}

// ---- the walk ------------------------------------------------------------------------------------

void TFtpDest::WriteLinkInfo(const TWalkFolder &F, const QString &Target, int Kind)
{
    if (!m_ftp->ReConnect(m_ftp->CurrentDir(), true, false))
        return;
    QString file = ExtractLastPathPart(QStringLiteral("\\/"), F.SubPath);
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        file.truncate(dot);
    file += QStringLiteral(".orvlink");
    QByteArray data = QByteArray("\xEF\xBB\xBF# Junction\r\n") + Target.toUtf8() + "\r\n" + QByteArray::number(Kind)
                      + "\r\n";
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    m_ftp->Flush(&buf, file, false); // a link that cannot be recorded leaves no trace, as locally on FTP
}

bool TFtpDest::listed(const QString &Name)
{
    return m_ftp->FileList().IndexOf(m_ftp->RetrieveName(m_ftp->ModifyName(Name))) >= 0;
}

QString TFtpDest::listedOtherwise(const QString &Name)
{
    const QString remote = m_ftp->RetrieveName(m_ftp->ModifyName(Name));
    for (const QString &n : m_ftp->FileList().Names())
        if (n.size() == remote.size() && n.compare(remote, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

TWalkDest::TEnter TFtpDest::EnterFolder(TWalkFolder &F)
{
    // The remote folder is entered (and made) below the current one.
    TLogService &log = R.Log;
    F.EntryDir = m_ftp->CurrentDir();
    F.RemoteDir = F.EntryDir;
    if (!m_ftp->ReConnect(F.EntryDir, true, true)) {
        log.WriteToLog(QStringLiteral("  *** ") + rsFtpLost());
        ++R.ErrorCount;
        R.Display.SetStopped(true);
        R.BuStatus = TBuStatus::Broken;
        return TEnter::Stop;
    }
    if (F.SubPath.isEmpty()) {
        F.RemoteDir = m_ftp->CurrentDir();
        return TEnter::Files;
    }
    const QString target = IncludeTrailingSlash(F.DestDir) + DosPathToFtpPath(F.SubPath);
    QString rel = ExtractRelativeFtpPath(IncludeTrailingSlash(m_ftp->CurrentDir()), target);
    QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (rel.isEmpty()) {
        // Not below the current folder (a walk that left it): from the entry's folder.
        if (m_ftp->ChangeToDir(F.DestDir)) {
            F.EntryDir = m_ftp->CurrentDir();
            parts = DosPathToFtpPath(F.SubPath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        }
    }
    bool last = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        int r = m_ftp->ChangeToNewDir(part);
        if (r < 0 && i == parts.size() - 1) {
            // A file where the folder goes: the stored copy of a file that is a folder at the
            // source now, an orphan of its old kind that makes room.
            m_ftp->SetValidDirectoryListing(false);
            if (m_ftp->GetFileList() && listed(part)) {
                const qsizetype cut = F.SubPath.lastIndexOf(QLatin1Char('\\'));
                if (dropOldKind(F.DestDir, cut < 0 ? QString() : F.SubPath.left(cut), part, false))
                    r = m_ftp->ChangeToNewDir(part);
            }
        }
        if (r < 0) {
            log.WriteErrorToLog(llShort, kB, fc::rsErrorChangingDir() + part, m_ftp->GetIndyError());
            last = false;
            break;
        }
        ++F.Levels;
        if (r == 1)
            log.WriteToLog(llVerbose, kSix + SafeFormat(rsCreatingSubdir(), part));
    }
    F.RemoteDir = m_ftp->CurrentDir();
    if (!last) {
        log.WriteErrorToLog(llShort, kB, fc::rsErrorChangingDir() + target);
        R.CountFolderError(F.SubPath, true);
        return TEnter::NoFiles;
    }
    return TEnter::Files;
}

bool TFtpDest::ListFolder(TWalkFolder &F)
{
    (void)F;
    TLogService &log = R.Log;
    m_ftp->SetValidDirectoryListing(false);
    if (!m_ftp->GetFileList()) {
        log.WriteErrorToLog(llShort, kB, rsFtpLost(), m_ftp->GetIndyError());
        ++R.ErrorCount;
        R.Display.SetStopped(true);
        R.BuStatus = TBuStatus::Broken;
        return false;
    }
    log.WriteToLog(llVerbose, kSix + SafeFormat(fc::rsCurrentFtpDir(), m_ftp->CurrentDir()));
    return true;
}

void TFtpDest::DropChangedKinds(TWalkFolder &F, const QStringList &Subs, const QStringList &Files,
                                const TStoredNames &Names)
{
    // The listing ListFolder read: files under the names of source subfolders, folders under
    // the stored names of source files.
    bool dropped = false;
    for (const QString &sub : Subs) {
        const QString base = Names.FormOf(sub).Base;
        for (const QString &suffix : TStoredNames::StorageSuffixes()) {
            const QString name = base + suffix;
            if (listed(name) && !Names.IsStoredName(name)) {
                dropOldKind(F.DestDir, F.SubPath, name, false);
                dropped = true;
            }
        }
    }
    TDirectoryList dirs;
    if (!Files.isEmpty() && m_ftp->GetDirList(dirs) && dirs.Count() > 0) {
        QSet<QString> subKeys;
        for (const QString &sub : Subs)
            subKeys.insert(sub.toLower());
        for (const QString &file : Files) {
            const TStoredForm form = Names.FormOf(file);
            for (const QString &name : {form.Name(), form.Base}) {
                if (subKeys.contains(name.toLower()) || dirs.IndexOf(m_ftp->RetrieveName(m_ftp->ModifyName(name))) < 0)
                    continue;
                dropOldKind(F.DestDir, F.SubPath, name, true);
                dropped = true;
                m_ftp->GetDirList(dirs);
            }
        }
    }
    if (dropped) {
        m_ftp->ChangeToDir(F.RemoteDir);
        m_ftp->SetValidDirectoryListing(false);
        m_ftp->GetFileList();
    }
}

bool TFtpDest::FilesEnd(TWalkFolder &F, bool &ArchivePending)
{
    (void)F, (void)ArchivePending;
    m_ftp->SetValidDirectoryListing(false);
    return true;
}

void TFtpDest::LeaveFolder(TWalkFolder &F)
{
    // Back to the remote folder the walk came from.
    TRunDisplay &display = R.Display;
    if (F.SubPath.isEmpty() || F.Levels == 0 || display.Stopped())
        return;
    bool ok;
    QString where;
    if (!F.EntryDir.isEmpty()) {
        ok = m_ftp->ChangeToDir(F.EntryDir);
        where = fc::rsErrorChangingDir() + F.EntryDir;
    } else {
        ok = true;
        for (int i = 0; i < F.Levels && ok; ++i)
            ok = m_ftp->ChangeOneDirUp();
        where = fc::rsDirUpError();
    }
    if (ok) {
        R.Log.WriteToLog(llVerbose, QStringLiteral("      <- ") + SafeFormat(fc::rsCurrentFtpDir(), m_ftp->CurrentDir()));
    } else {
        R.Log.WriteErrorToLog(llShort, kB, where, m_ftp->GetIndyError());
        ++R.ErrorCount;
        display.SetStopped(true);
        R.BuStatus = TBuStatus::Broken;
    }
}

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
#include "foundation/LongPathUtils.h"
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
const QString kTen = QStringLiteral("          ");

// Waits while the GUI thread keeps turning.
void waitSeconds(TRunDisplay &Display, int Seconds)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Seconds * 1000) {
        Display.ProcessMessages();
        QThread::msleep(20);
    }
}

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
    if (WriteStamp && R.BuStatus == bsOK)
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
        return esNext;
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
    return esGo;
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
    if (walked && !Place.SubPath.isEmpty() && R.Settings.DelEmptyDirs && R.BuStatus == bsOK && !R.Display.Stopped()) {
        R.Display.UpdatePrompt(fc::rsDeletingEmptyDirs(), Place.Shown, 0);
        R.Log.WriteToLog(llLong, QStringLiteral("   => ") + fc::rsDeletingEmptyDirs());
        int n = 0;
        if (m_ftp->ChangeToDir(Place.WalkDir))
            m_ftp->DeleteEmptyDirs(QString(), false, n, [this] { return R.BuStatus != bsOK; });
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
        R.BuStatus = bsBroken;
        return weStop;
    }
    if (F.SubPath.isEmpty()) {
        F.RemoteDir = m_ftp->CurrentDir();
        return weFiles;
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
        return weNoFiles;
    }
    return weFiles;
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
        R.BuStatus = bsBroken;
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
        R.BuStatus = bsBroken;
    }
}

// ---- one file ------------------------------------------------------------------------------------

int TFtpDest::ProcessFile(TWalkFolder &F, const TFileInfo &Info, const TFileTimestamps &Times,
                          const TStoredNames &Names, const QString &Rel, const QString &Ext, bool &ArchivePending)
{
    (void)Ext;
    const TTaskSettings &S = R.Settings;
    TLogService &log = R.Log;
    const bool verbose = log.CurrentLogMode() >= 3;
    const QString &CurSrc = F.CurSrc;
    const QString &SubPath = F.SubPath;
    const QString &RemoteDir = F.RemoteDir;
    const QString &rel = Rel;
    const bool archBit = (Info.Attr & faArchive) != 0;
    auto countProcessed = [&] {
        ++R.FilesProcessed;
        R.BytesProcessed += Info.Size;
        R.ShowTotalProgress();
    };
    // The stored name, settled with those of the folder's other files.
    const TStoredForm form = Names.FormOf(Info.Name);
    QString base = form.Base;
    const bool compress = form.Compress;
    const bool asZip = S.ZipCompress;
    const bool enc = R.Encryption != nullptr;
    const bool plain = !compress && !asZip && !enc;
    const QString suffix = form.Suffix;
    QString eName = base + suffix;
    bool respelled = false;
    if (!listed(eName)) {
        // The source's name changed in case only: the stored copy takes the new spelling where the
        // server renames it, else it keeps the one it has (never a second copy beside it). A gzip
        // or zip copy holds the old spelling inside and is stored again.
        const QString spelled = listedOtherwise(eName);
        if (!spelled.isEmpty()) {
            if (m_ftp->RenameFile(spelled, eName, true)) {
                log.WriteToLog(llVerbose, kSix + SafeFormat(rsWasRenamed(), rsFile(), spelled, eName));
                m_ftp->GetFileList();
                respelled = compress || asZip;
            } else {
                base = spelled.left(spelled.size() - suffix.size());
                eName = spelled;
            }
        }
    }
    // The new data always goes to a temporary name first. It is never the stored name of a file
    // of the folder, so what lies under it is a leftover of an earlier run, which goes.
    const QString tName = Names.TemporaryName(eName);
    // While the new copy takes the stored name, the stored copy steps aside under a name that no
    // source file of the folder is stored under (and that is not the upload's).
    const QString side = TemporaryNameFor(eName, [&](const QString &n) {
        return Names.IsStoredName(n) || n.compare(tName, Qt::CaseInsensitive) == 0;
    });
    if (listed(side))
        settleSide(eName, side);
    const bool exists = listed(eName);
    if (verbose)
        log.WriteToLog(llVerbose, kSix + SafeFormat(fc::rsExaminedAtFtp(), IncludeTrailingSlash(RemoteDir) + eName));

    // The FTP rule of the copy decision.
    bool copy = false;
    int reason = 0;
    TDateTime remoteTime = 0;
    if (respelled || (exists && form.Contested && (!plain || m_ftp->CheckSize(eName, Info.Size)))) {
        // Another source file gave way to this name, or was stored under it in another form:
        // what lies under it may be that file's copy from a run before, so this file is stored
        // again (a plain copy of this file has its size; another file's packed copy hardly ever).
        copy = true;
    } else if (R.UseArchive) {
        reason = exists ? 4 : 0;
        copy = archBit || (!exists && !S.ArchiveOnly && !R.ClearDest);
    } else if (!exists) {
        copy = true;
    } else if (S.CompareMode == 3) {
        reason = 2;
        copy = plain && m_ftp->CheckSize(eName, Info.Size);
    } else {
        int r = 0;
        try {
            r = m_ftp->CheckTimeStamp(eName, Info.DateTime, S.DeltaTime, remoteTime, false);
        } catch (const ENetError &e) {
            m_ftp->SetIndyError(e.Message);
        }
        if (r == 2) {
            reason = 2;
            copy = S.CompareMode >= 2 && plain && m_ftp->CheckSize(eName, Info.Size);
        } else {
            reason = 1;
            copy = S.CompareMode == 0 ? (r == 0 || r == 1) : true;
        }
    }

    if (!copy) {
        R.FileUpToDate(CurSrc, rel, Info, reason == 4, remoteTime, ArchivePending);
        return 0;
    }

    countProcessed();
    if (R.Display.Stopped()) {
        TCopyProps p;
        p.SInfo = Info;
        return R.Copies().Report(1, p, ArchivePending, QString(), SubPath);
    }
    TCopyProps props;
    props.Timestamps = Times;
    props.SName = CurSrc + Info.Name;
    props.RName = R.ShadowReadName(props.SName);
    props.DName = base;
    props.EName = eName;
    props.DDir = IncludeTrailingSlash(RemoteDir);
    props.Rel = rel;
    props.SInfo = Info;
    props.DExist = exists;
    props.Compress = compress;
    props.Names = F.Names;
    props.TName = tName;
    if (verbose) {
        QString letters = compress ? QStringLiteral("C") : QStringLiteral("N");
        if (enc)
            letters += QLatin1Char('E');
        if (S.Verify)
            letters += QLatin1Char('V');
        log.WriteToLog(llVerbose, kSix + SafeFormat(CopyOperationText(false, compress || asZip, enc), rel,
                                                    SizeText(Info.Size), props.TName)
                                      + QStringLiteral(" [") + letters + QLatin1Char(']'));
        QString why;
        switch (reason) {
        case 0: why = rsNotPresent(); break;
        case 4: why = rsArchiveBitSet(); break;
        case 2: why = QLatin1Char('(') + SizeText(Info.Size) + QLatin1Char(')'); break;
        default: why = remoteTime > 0 ? TimestampText(remoteTime) : QString(); break;
        }
        log.WriteToLog(llVerbose, (reason == 2 ? QStringLiteral("         ") : kTen) + AttributeLetters(Info.Attr)
                                      + QLatin1Char(' ') + TimestampText(Info.DateTime) + QStringLiteral(" -> ") + why);
    }
    R.Display.UpdatePrompt(QString(), rel, Info.Size);
    if (form.Moved) {
        // Both files are kept; the one that gave way is named in the log.
        log.WriteErrorToLog(llWarning, kB, SafeFormat(rsStoredUnderOtherName(), rel, eName, form.NaturalName));
        ++R.WarningCount;
    }

    // Other stored forms of the name go, unless one is the stored copy of another source file;
    // they stay until the new copy is in place, so that a broken-off run never leaves none.
    props.OtherForms << Names.OtherForms(base, suffix, [this](const QString &n) { return listed(n); });
    if (listed(props.TName))
        m_ftp->DeleteFile(props.TName, true);

    const int code = uploadFile(props, RemoteDir, exists, side);
    // The detailed log names a failed copy here, as the local copy does (the other modes get
    // their line from the report of the copy).
    if (verbose && code >= 5 && ((code & 0x100) || (code & 0xFF) >= 128))
        log.WriteErrorToLog(llVerbose, kB, FormatCopyErrorOf(rel, props.TName, quint32(code)), props.ErrMsg);
    const bool inPlace = code == 2 || (quint32(code) & 0x300) == ceSevWarning;
    if (inPlace && !props.OtherForms.isEmpty()) {
        m_ftp->ChangeToDir(RemoteDir);
        for (const QString &other : std::as_const(props.OtherForms))
            m_ftp->DeleteExistingFile(other);
    }
    return R.Copies().Report(code, props, ArchivePending, QString(), SubPath) == 1 ? 1 : 0;
}

void TFtpDest::settleSide(const QString &EName, const QString &Side)
{
    // A run broken off while the stored copy stood aside: the copy comes back to its name when
    // no new one took it, else it is the previous version and goes.
    TLogService &log = R.Log;
    if (!listed(EName)) {
        if (m_ftp->RenameFile(Side, EName, true))
            log.WriteToLog(llVerbose, kSix + SafeFormat(rsWasRenamed(), rsFile(), Side, EName));
        else
            log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorRenaming(), rsFile(), Side, EName), m_ftp->GetIndyError());
    } else if (m_ftp->DeleteFile(Side, true)) {
        log.WriteToLog(llVerbose, kSix + SafeFormat(rsFileDeleted(), Side));
    } else {
        log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorDeletingFile(), Side), m_ftp->GetIndyError());
    }
    m_ftp->SetValidDirectoryListing(false);
    m_ftp->GetFileList();
}

quint32 TFtpDest::runUpload(const QString &Source, const QString &RemoteDir, const QString &Name, quint32 Flags,
                            QString &ErrMsg, bool UseEncryption)
{
    auto *worker = new TWriteFtpThread(m_ftp.get(), Source, RemoteDir, Name, UseEncryption ? R.Encryption.get() : nullptr,
                                       TCopyOptions(Flags), true, quint32(R.Settings.CopyBufferSize()),
                                       HostThreadPriority(R.Options.CopyPriority));
    worker->SetTempDir(ForceDirectoryOrDefault(R.Program.Settings.Directories.TempDir, R.Program.ProgTempDir));
    int ratio = -1;
    const quint32 code = R.Copies().RunWorker(worker, ErrMsg, ratio);
    if (code != 0) {
        const QString detail = m_ftp->GetIndyError();
        if (ErrMsg.isEmpty())
            ErrMsg = detail;
    }
    return code;
}

int TFtpDest::uploadFile(TCopyProps &Props, const QString &RemoteDir, bool Exists, const QString &Side)
{
    const TTaskSettings &S = R.Settings;
    TLogService &log = R.Log;
    if (!m_ftp->ReConnect(RemoteDir, true, true))
        return int(ceSevError | ceFtpClosed);
    quint32 flags = 0;
    if (Props.Compress)
        flags |= CopyOptionBit(coCompress);
    if (S.ZipCompress)
        flags |= CopyOptionBit(coZipCompress);
    if (S.Verify) {
        flags |= CopyOptionBit(coVerify);
        log.WriteToLog(llVerbose, kSix + fc::rsVerifying() + QStringLiteral(": \"") + Props.TName + QLatin1Char('"'));
    }
    quint32 code = runUpload(Props.RName, RemoteDir, Props.TName, flags, Props.ErrMsg, true);
    if ((code & 0xFF) == ceFtpClosed) {
        waitSeconds(R.Display, 2);
        log.WriteToLog(llVerbose, QStringLiteral("   => ") + fc::rsConnectionBroken() + QStringLiteral(" (")
                                      + DateTimeToStr(Now()) + QLatin1Char(')'));
        if (m_ftp->ReConnect(RemoteDir, true, true)) {
            m_ftp->DeleteFile(Props.TName, true);
            log.WriteToLog(llVerbose, QStringLiteral("   => ") + SafeFormat(fc::rsCurrentFtpDir(), RemoteDir));
            code = runUpload(Props.RName, RemoteDir, Props.TName, flags, Props.ErrMsg, true);
        }
    }
    int result = code == 0 ? 2 : int(code);
    if ((code & 0xFF) == ceFtpClosed)
        log.WriteErrorToLog(llShort, kB, rsFtpLost(), Props.ErrMsg);

    // The temporary upload never stays where the copy does not take its name: a later restore
    // would take it for a file of the source. (A connection that broke is renewed for that.)
    const auto dropTemp = [&] {
        m_ftp->SetValidDirectoryListing(false);
        const bool there = (m_ftp->Connected() || m_ftp->ReConnect(RemoteDir, false, false)) && m_ftp->ChangeToDir(RemoteDir);
        if (!there || m_ftp->DeleteExistingFile(Props.TName) < 0)
            log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorDeletingFile(), Props.TName), m_ftp->GetIndyError());
    };
    const bool failed = code != 0 && (code & 0x300) != ceSevWarning;
    if (failed) {
        // The old version is untouched.
        dropTemp();
        return result;
    }
    m_ftp->SetValidDirectoryListing(false);
    m_ftp->GetFileList();
    // The old version only steps aside (to its security copy, or to the side name): it comes back
    // when the new copy cannot take the name, so that a server refusing the rename never loses it.
    bool moved = true;
    QString aside;
    if (Exists) {
        if (S.KeepBak) {
            moved = makeSecurityCopy(Props.EName, Props.Names.get(), &aside);
        } else if (m_ftp->RenameFile(Props.EName, Side, true)) {
            aside = Side;
        } else {
            log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorRenaming(), rsFile(), Props.EName, Side),
                                m_ftp->GetIndyError());
            moved = false;
        }
    }
    if (!moved) {
        // The previous version stays in place; the new data is not left under a second name.
        log.WriteErrorToLog(llShort, kB, SafeFormat(fc::rsOldVersionKept(), Props.EName));
        dropTemp();
        return int(ceSevError | (S.KeepBak ? ceDelete : ceRename));
    }
    // The new copy takes the source's time stamp before it takes the final name (a rename keeps
    // it): a run broken off between the two never leaves the final name with the server's own
    // time, which a later run would take for a copy newer than any change of the source.
    if (!m_ftp->SetTimeStampFromFile(Props.SName, Props.TName, !R.UseArchive && S.CompareMode == 0))
        log.WriteErrorToLog(llWarning, kB,
                            QStringLiteral("   => ") + FormatCopyError(ceOpCopy | ceSevWarning | ceTimestamp, Props.EName),
                            m_ftp->GetIndyError());
    if (m_ftp->RenameFile(Props.TName, Props.EName, true)) {
        log.WriteToLog(llVerbose, kSix + SafeFormat(rsWasRenamed(), rsFile(), Props.TName, Props.EName));
    } else {
        log.WriteErrorToLog(llVerbose, kB, SafeFormat(rsErrorRenaming(), rsFile(), Props.TName, Props.EName),
                            m_ftp->GetIndyError());
        if (!aside.isEmpty()) {
            if (m_ftp->RenameFile(aside, Props.EName, true))
                log.WriteToLog(llVerbose, kSix + SafeFormat(rsWasRenamed(), rsFile(), aside, Props.EName));
            else
                log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorRenaming(), rsFile(), aside, Props.EName),
                                    m_ftp->GetIndyError());
        }
        dropTemp();
        return int(ceSevError | ceRename);
    }
    // The stepped-aside old version is no security copy: it goes now.
    if (!S.KeepBak && !aside.isEmpty() && m_ftp->DeleteExistingFile(aside) < 0)
        log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorDeletingFile(), aside), m_ftp->GetIndyError());
    return result;
}

// ---- security copies on the server ---------------------------------------------------------------

bool TFtpDest::makeSecurityCopy(const QString &EName, const TStoredNames *Names, QString *CopyName)
{
    const TSecSettings &sec = R.Settings.BakSec;
    TLogService &log = R.Log;
    m_ftp->SetValidDirectoryListing(false);
    QString prefix;
    if (sec.DirMode != sdNone && !SecurityFolderName(sec).isEmpty()) {
        const QString secName = SecurityFolderName(sec);
        const int r = m_ftp->ChangeToNewDir(secName);
        if (r >= 0) {
            if (r == 1)
                log.WriteToLog(llVerbose, kSix + SafeFormat(rsCreatingSubdir(), secName));
            prefix = secName + QLatin1Char('/');
        } else {
            // The copy is made in place instead; the task's layout was not kept, an error of the run.
            log.WriteErrorToLog(llShort, kB, SafeFormat(rsCouldNotCreateDir(), secName), m_ftp->GetIndyError());
            ++R.ErrorCount;
        }
    }
    // Names of the copy: the suffix before the name's own extension, the storage suffix after it.
    QString plainName = EName, storage;
    for (const QString &suf : TStoredNames::StorageSuffixes()) {
        if (!suf.isEmpty() && EName.endsWith(suf, Qt::CaseInsensitive)) {
            plainName = EName.left(EName.size() - suf.size());
            storage = EName.right(suf.size());
            break;
        }
    }
    const QString suffix = RemoteCopySuffix(sec);
    // A copy in the file's own folder never takes the stored name of another file.
    const TStoredNames *names = prefix.isEmpty() ? Names : nullptr;
    auto formCopyName = [&](const QString &Suffix) {
        return names ? names->FreeName(SecurityCopyName(plainName, Suffix, QString()), storage)
                     : SecurityCopyName(plainName, Suffix, storage);
    };
    const TNumberedName nameOf = [&](int i, int d) { return formCopyName(NumberedSuffix(suffix, i, d)); };
    QString copyName;
    m_ftp->SetValidDirectoryListing(false);
    m_ftp->GetFileList();
    if (IsNumberedHistory(sec.MaxHist, suffix)) {
        const QList<TSecCopyOp> plan = PlanRemoteRotation(sec.MaxHist, nameOf, [this](const QString &n) { return listed(n); });
        for (const TSecCopyOp &op : plan) {
            if (op.Kind == TSecCopyOp::Delete) {
                if (m_ftp->DeleteFile(op.From, true))
                    log.WriteToLog(llVerbose, kSix + SafeFormat(rsFileDeleted(), prefix + op.From));
                else
                    log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorDeletingFile(), prefix + op.From),
                                        m_ftp->GetIndyError());
            } else if (m_ftp->RenameFile(op.From, op.To, true)) {
                log.WriteToLog(llVerbose, kSix + SafeFormat(rsWasRenamed(), rsFile(), prefix + op.From, prefix + op.To));
            } else {
                log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorRenaming(), rsFile(), prefix + op.From, prefix + op.To),
                                    m_ftp->GetIndyError());
            }
        }
        copyName = nameOf(1, HistoryDigits(sec.MaxHist));
    } else {
        copyName = suffix.isEmpty() ? EName : formCopyName(suffix);
        // Outside its folder a copy without a suffix would be the stored copy itself: that stays.
        if (prefix.isEmpty() && copyName.compare(EName, Qt::CaseInsensitive) == 0)
            return false;
        m_ftp->DeleteExistingFile(copyName);
    }
    copyName = prefix + copyName;
    if (!prefix.isEmpty())
        m_ftp->ChangeOneDirUp();
    if (m_ftp->RenameFile(EName, copyName, true)) {
        log.WriteToLog(llVerbose, kSix + SafeFormat(rsWasRenamed(), rsFile(), EName, copyName));
        if (CopyName)
            *CopyName = copyName;
        return true;
    }
    log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorRenaming(), rsFile(), EName, copyName), m_ftp->GetIndyError());
    return false;
}

// ---- archives ------------------------------------------------------------------------------------

namespace {

// The name of an archive without its extension, and the suffix of its segment i (".z01" on).
QString zipStem(const QString &ZipName)
{
    const QString ext = GetExt(ZipName);
    return ext.isEmpty() ? ZipName : ZipName.left(ZipName.size() - ext.size() - 1);
}

QString segmentSuffix(int i)
{
    return QStringLiteral(".z") + QString::number(i + 1).rightJustified(2, QLatin1Char('0'));
}

// Part i of an archive (-1 its main file, else its segment i), under its own name and under the
// name it waits under while a new archive takes the names.
QString zipPartOf(const QString &ZipName, int i)
{
    return i < 0 ? ZipName : zipStem(ZipName) + segmentSuffix(i);
}

QString zipAsideOf(const QString &ZipName, int i)
{
    const QString stem = zipStem(ZipName) + QStringLiteral(".old.tmp");
    if (i >= 0)
        return stem + segmentSuffix(i);
    return GetExt(ZipName).isEmpty() ? stem : stem + QLatin1Char('.') + GetExt(ZipName);
}

} // namespace

void TFtpDest::settleArchiveAside(const QString &ZipName)
{
    // What a run broken off while the previous archive stood aside left: it comes back when no
    // archive took the name, else it goes.
    if (!listed(zipAsideOf(ZipName, -1)))
        return;
    const bool back = !listed(ZipName);
    for (int i = -1; i < 99; ++i) {
        if (i >= 0 && !listed(zipAsideOf(ZipName, i)))
            break;
        if (back)
            m_ftp->RenameFile(zipAsideOf(ZipName, i), zipPartOf(ZipName, i), false);
        else
            m_ftp->DeleteExistingFile(zipAsideOf(ZipName, i));
    }
    m_ftp->SetValidDirectoryListing(false);
    m_ftp->GetFileList();
}

int TFtpDest::DeleteZipOnFtp(const QString &FtpDir, const QString &ZipName)
{
    if (!m_ftp->ReConnect(FtpDir, true, false))
        return int(ceSevError | ceFtpConnect);
    // A folder that is not on the server holds no archive.
    if (!m_ftp->ChangeToDir(FtpDir))
        return m_ftp->Connected() ? 0 : int(ceSevError | ceFtpConnect);
    m_ftp->SetValidDirectoryListing(false);
    if (!m_ftp->GetFileList()) {
        R.Log.WriteErrorToLog(llShort, kB, fc::rsErrorReadingDirList() + FtpDir, m_ftp->GetIndyError());
        return int(ceSevError | ceFtpConnect);
    }
    settleArchiveAside(ZipName);
    int code = 0;
    auto drop = [&](const QString &Name) {
        if (!listed(Name) || m_ftp->DeleteFile(Name, false))
            return true;
        code = int(ceSevError | ceDelete);
        R.Log.WriteErrorToLog(llShort, kB, FormatCopyError(quint32(code), IncludeTrailingSlash(FtpDir) + Name),
                              m_ftp->GetIndyError());
        return false;
    };
    // The main file first: its segments alone are no archive anyone could take for the folder's.
    if (drop(ZipName)) {
        const QString stem = zipStem(ZipName);
        for (int i = 0; i < 99 && listed(stem + segmentSuffix(i)); ++i)
            if (!drop(stem + segmentSuffix(i)))
                break;
    }
    m_ftp->SetValidDirectoryListing(false);
    return code;
}

int TFtpDest::UploadZipToFtp(const QString &LocalZip, const QString &FtpDir, const QString &ZipName, int &NumSeg,
                             qint64 &Size, bool DeleteLocal)
{
    TLogService &log = R.Log;
    int last = 0;
    try {
        last = GetLastSegmentNumber(LocalZip);
    } catch (...) {
        last = 0;
    }
    Size = GetZipTotalSize(LocalZip);
    NumSeg = last + 1;
    const QString zipExt = QLatin1Char('.') + GetExt(ZipName);
    const QString stem = zipStem(ZipName);
    const QString tmpName = stem + QStringLiteral(".tmp") + (GetExt(ZipName).isEmpty() ? QString() : zipExt);
    auto segExt = segmentSuffix;
    auto remoteTmpOf = [&](int i) { return i == last ? tmpName : stem + QStringLiteral(".tmp") + segExt(i); };
    auto remoteOf = [&](int i) { return i == last ? ZipName : stem + segExt(i); };

    // Every part goes up under its temporary name first; only when all of them arrived (and
    // compare equal when asked) do they replace the previous archive. So a failure leaves the
    // previous archive whole, never a mix of old and new parts.
    int code = 0;
    int uploaded = 0;
    for (int i = 0; i <= last; ++i) {
        const QString local = i == last ? LocalZip : GetSegmentName(LocalZip, i);
        const QString remoteTmp = remoteTmpOf(i);
        if (code == 0) {
            R.Display.UpdatePrompt(QString(), remoteOf(i), 0);
            // The folder of an archive per folder may not exist yet; a connection that went
            // idle while the archive was built is renewed once.
            bool there = m_ftp->ReConnect(FtpDir, true, true) && m_ftp->ForceDir(FtpDir);
            if (!there && i == 0)
                there = m_ftp->ReConnect(RemoteRoot, false, true) && m_ftp->ForceDir(FtpDir);
            if (!there) {
                code = int(ceSevError | ceFtpConnect);
                log.WriteErrorToLog(llShort, kB, fc::rsErrorChangingDir() + FtpDir, m_ftp->GetIndyError());
            } else if (listed(remoteTmp) && !m_ftp->DeleteFile(remoteTmp, true)) {
                code = int(ceSevError | ceDelete);
                log.WriteErrorToLog(llShort, kB, FormatCopyError(quint32(code), remoteTmp), m_ftp->GetIndyError());
            } else {
                QString err;
                const quint32 flags = R.Settings.Verify ? CopyOptionBit(coVerify) : 0;
                code = int(runUpload(local, FtpDir, remoteTmp, flags, err, false));
                if (code == 0) {
                    ++uploaded;
                } else {
                    log.WriteErrorToLog(llShort, kB, FormatCopyError(quint32(code), remoteTmp),
                                        err.isEmpty() ? m_ftp->GetIndyError() : err);
                    m_ftp->SetValidDirectoryListing(false);
                    // A part broken off with the connection goes too, once it is renewed.
                    if ((m_ftp->Connected() || m_ftp->ReConnect(FtpDir, false, false)) && m_ftp->ChangeToDir(FtpDir))
                        m_ftp->DeleteExistingFile(remoteTmp);
                }
            }
        }
        if (DeleteLocal && XlFileExists(local, false))
            XlDeleteFile(local, true);
    }
    if (code != 0) {
        // The parts that did arrive go again: the previous archive stays as it was.
        m_ftp->SetValidDirectoryListing(false);
        if (m_ftp->Connected() && m_ftp->ChangeToDir(FtpDir))
            for (int i = 0; i < uploaded; ++i)
                m_ftp->DeleteExistingFile(remoteTmpOf(i));
        return code;
    }
    // The previous archive steps aside (its main file first, so that no main file meets the
    // segments of another archive), the new parts take their names (the main file last), and
    // only then does the previous archive go. A part that cannot take its name brings the
    // previous archive back: a server refusing the renames never loses it.
    m_ftp->SetValidDirectoryListing(false);
    m_ftp->GetFileList();
    const auto asideOf = [&](int i) { return zipAsideOf(ZipName, i); };
    const auto finalOf = [&](int i) { return zipPartOf(ZipName, i); };
    settleArchiveAside(ZipName);
    QList<int> previous; // parts of the previous archive: -1 the main file, then its segments
    if (listed(ZipName))
        previous << -1;
    for (int i = 0; i < 99 && listed(finalOf(i)); ++i)
        previous << i;
    QList<int> movedAside;
    QList<int> placed;
    const auto giveUp = [&] {
        m_ftp->SetValidDirectoryListing(false); // (the renames left the listing as it was)
        for (const int i : std::as_const(placed))
            m_ftp->DeleteExistingFile(remoteOf(i));
        for (int i = 0; i <= last; ++i)
            m_ftp->DeleteExistingFile(remoteTmpOf(i));
        for (const int i : std::as_const(movedAside)) {
            if (!m_ftp->RenameFile(asideOf(i), finalOf(i), false))
                log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorRenaming(), rsFile(), asideOf(i), finalOf(i)),
                                    m_ftp->GetIndyError());
        }
        m_ftp->SetValidDirectoryListing(false);
        m_ftp->GetFileList();
    };
    for (const int i : std::as_const(previous)) {
        m_ftp->DeleteExistingFile(asideOf(i));
        if (!m_ftp->RenameFile(finalOf(i), asideOf(i), false)) {
            code = int(ceSevError | ceRename);
            log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorRenaming(), rsFile(), finalOf(i), asideOf(i)),
                                m_ftp->GetIndyError());
            giveUp();
            return code;
        }
        movedAside << i;
    }
    for (int i = 0; i <= last; ++i) {
        if (!m_ftp->RenameFile(remoteTmpOf(i), remoteOf(i), false)) {
            code = int(ceSevError | ceRename);
            log.WriteErrorToLog(llShort, kB, FormatCopyError(quint32(code), remoteTmpOf(i)), m_ftp->GetIndyError());
            giveUp();
            return code;
        }
        placed << i;
    }
    // The previous archive, all its parts (also those of a longer one), goes now.
    m_ftp->SetValidDirectoryListing(false);
    for (const int i : std::as_const(movedAside))
        m_ftp->DeleteExistingFile(asideOf(i));
    // The listing the caller reads next is the folder's as it is now.
    m_ftp->SetValidDirectoryListing(false);
    m_ftp->GetFileList();
    return code;
}

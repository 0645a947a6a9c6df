// One file of the walk into an FTP folder: its decision against the remote copy, the upload
// under a temporary name and its rename into place, the side name a replaced copy waits under,
// and the security copies of replaced files on the server.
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

// ---- one file ------------------------------------------------------------------------------------

int TFtpDest::ProcessFile(TWalkFolder &F, const TFileInfo &Info, const TFileTimestamps &Times,
                          const TStoredNames &Names, bool &ArchivePending)
{
    const TTaskSettings &S = R.Settings;
    TLogService &log = R.Log;
    const bool verbose = log.CurrentLogMode() >= 3;
    const QString &CurSrc = F.CurSrc;
    const QString &SubPath = F.SubPath;
    const QString &RemoteDir = F.RemoteDir;
    const QString rel = F.RelOf(Info.Name);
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
        R.FileUpToDate(F, Info, reason == 4, remoteTime, ArchivePending);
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

quint32 TFtpDest::runUpload(const QString &Source, const QString &RemoteDir, const QString &Name, TCopyOptions Flags,
                            QString &ErrMsg, bool UseEncryption)
{
    auto *worker = new TWriteFtpThread(m_ftp.get(), Source, RemoteDir, Name, UseEncryption ? R.Encryption.get() : nullptr,
                                       Flags, true, quint32(R.Settings.CopyBufferSize()),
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
    TCopyOptions flags;
    if (Props.Compress)
        flags |= TCopyOption::Compress;
    if (S.ZipCompress)
        flags |= TCopyOption::ZipCompress;
    if (S.Verify) {
        flags |= TCopyOption::Verify;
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
    if (sec.DirMode != TSecDirMode::None && !SecurityFolderName(sec).isEmpty()) {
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
            if (op.Kind == TSecCopyOp::TKind::Delete) {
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

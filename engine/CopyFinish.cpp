// The finishing of a copy whose worker has ended (the new copy takes its stored name with its
// times, a security copy of the old one, streams, permissions and attributes) and the report of
// every copy's result (log lines, counters, the source's archive bit, the source deleted where
// the task asks, a full medium, a time-out).
#include "CopyPipeline.h"

#include "EngineConsts.h"
#include "SecurityCopies.h"
#include "StoredNames.h"

#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinShell.h"
#include "transfer/FileErrors.h"

using namespace EngineConsts;

namespace {

const QString kB = QStringLiteral("B");
const QString kSix = QStringLiteral("      ");

} // namespace

bool TCopyPipeline::makeSecurityCopy(TCopyProps &Props)
{
    TSecurityCopies copies(r.Ops(), r.Log);
    copies.Sec = S.BakSec;
    copies.BaseDir = r.BaseDir;
    copies.Names = Props.Names.get();
    int renameErrors = 0, attrWarnings = 0;
    const bool ok = copies.MakeLocalCopy(Props.DDir, Props.DestRoot, Props.EName, Props.EName.mid(Props.DName.size()),
                                         Props.LwTime, renameErrors, attrWarnings);
    r.ErrorCount += renameErrors;
    r.WarningCount += attrWarnings;
    return ok;
}

quint32 TCopyPipeline::waitForCopy(TPendingCopy &Copy)
{
    TCopyProps &Props = Copy.Props;
    int ratio = -1;
    quint32 code;
    if (Copy.Queued) {
        code = waitForQueued(Copy, Props.ErrMsg, ratio);
    } else {
        // The wait frees the worker and processes messages after that: the pause and cancel
        // commands they carry find the worker only through m_worker, never through this record.
        m_worker = Copy.Worker;
        Copy.Worker = nullptr;
        code = waitForCopyThread(Props.ErrMsg, ratio, &Props);
    }
    Copy.Worker = nullptr;
    Props.CRatio = ratio;
    Props.Valid = false;
    return code;
}

int TCopyPipeline::resultOfCopy(quint32 Code, const TCopyProps &Props)
{
    if (Code == 0)
        return 2;
    if ((Code & 0xFF) == ceDiskFull) {
        const qint64 free = GetFreeSpace(Props.DDir);
        if (free < S.TaskBufferSize) {
            r.Log.WriteToLog(llVerbose, QStringLiteral("   => ")
                                            + SafeFormat(rsRemainingOnDrive(), SizeText(free), ExtractFileDrive(Props.DDir)));
            return 3;
        }
        return int((Code & 0xF00) | ceWrite);
    }
    return int(Code);
}

void TCopyPipeline::dropTemporary(const TCopyProps &Props)
{
    // A copy that never takes its stored name does not stay under its temporary one either (unless
    // "retain"): a later restore would take it for a file of the source.
    if (r.Options.DelTemp && FileExists(Props.TName, false)) {
        const int e = RemoveFile(Props.TName, true);
        if (e == 0)
            r.Log.WriteToLog(llVerbose, kSix + SafeFormat(rsFileDeleted(), Props.TName));
        else
            r.Log.WriteErrorToLog(llShort, kB, SafeFormat(rsErrorDeletingFile(), Props.TName), quint32(e));
    }
}

int TCopyPipeline::finishFileCopy(TPendingCopy &Copy)
{
    TCopyProps &Props = Copy.Props;
    int result = resultOfCopy(waitForCopy(Copy), Props);
    const bool failed = result == 3 || (result >= 5 && ((result & 0x100) || (result & 0xFF) >= 128));
    if (failed) {
        if (result != 3)
            r.Log.WriteErrorToLog(llVerbose, kB, FormatCopyErrorOf(MakeRelativePath(r.EntryRoot(), Props.SName), Props.TName,
                                                                   quint32(result)),
                                  Props.ErrMsg);
        dropTemporary(Props);
        return result;
    }
    // The times go on the new copy before it takes the stored name, so that a run broken off in
    // between never leaves a stored copy that carries the time of the copying (which the next
    // run would take for a newer file than the source). Times before attributes: a read-only
    // copy keeps its times too. A plain copy had them set through its handle before it closed.
    const bool timesSet = Props.TimesResult == 0;
    int keptOld = 0; // the error when the stored copy stays the old one
    int te = 0;
    if (const int e = takeStoredName(Props, timesSet, te, keptOld); e != 0)
        return e;
    if (te != 0) {
        result = 0x200;
        r.Log.WriteErrorToLog(llWarning, kB, FormatCopyError(ceSevWarning | ceTimestamp, Props.EName), quint32(te));
    }
    if (!finishStoredCopy(Props, timesSet))
        result = 0x200;
    return keptOld != 0 ? keptOld : result;
}

int TCopyPipeline::takeStoredName(TCopyProps &Props, bool TimesSet, int &TimesError, int &KeptOld)
{
    // A name the destination's listing did not hold is taken in one rename that never replaces:
    // a file that took the name meanwhile makes it fail, and so does a temporary copy that is gone;
    // either way the steps below run as if nothing had been tried.
    bool replaced = false;
    if (Props.Renamed) { // (by its worker, on the same conditions)
        r.Ops().LogRenamed(Props.DDir, Props.TName, Props.EName);
        replaced = true;
    } else if (TimesSet && !Props.DExist && r.Ops().TryRenameWithLog(Props.DDir, Props.TName, Props.EName) == 0) {
        replaced = true;
    } else {
        const bool haveNew = FileExists(Props.TName, false);
        if (!haveNew) {
            if (Props.DExist)
                r.Log.WriteToLog(llVerbose, kSix + SafeFormat(rsTempCopied(), Props.TName));
            return 0x123;
        }
    }
    TimesError = TimesSet ? 0
                          : SetFileTimestamps(Props.TName, Props.Timestamps, !r.UseArchive && S.CompareMode == 0,
                                                false, S.CreationTime);
    // Without security copies the new copy replaces the old one in one rename: a run broken off
    // at any point leaves the old copy or the new one under the stored name, never neither.
    if (replaced) {
        // in place already
    } else if (Props.DExist) {
        r.Log.WriteToLog(llVerbose, kSix + SafeFormat(rsTempCopied(), Props.TName));
        if (S.KeepBak) {
            makeSecurityCopy(Props);
        } else if (FileExists(Props.EName, false)) {
            const int e = r.Ops().ReplaceWithLog(Props.DDir, Props.TName, Props.EName);
            replaced = e == 0;
            if (!replaced && FileExists(Props.EName, false)) {
                r.Log.WriteErrorToLog(llLong, kB, SafeFormat(rsErrorDeletingFile(), MakeRelativePath(Props.DDir, Props.EName)),
                                      quint32(e));
                KeptOld = int(ceSevError | ceDelete);
            }
        }
    }
    // A folder under the stored name (the source's folder became a file) cannot make room either.
    const bool folderThere = !replaced && !FileExists(Props.EName, false) && DirectoryExists(Props.EName, false);
    if (!replaced && (folderThere || FileExists(Props.EName, false))) {
        // The old copy could not be moved away: the new one goes beside it, and the stored copy
        // stays old, which is an error of the run.
        if (Props.DExist || folderThere)
            KeptOld = int(ceSevError | ceDelete);
        // "-dup" before the name's own extension, never the stored name of another file.
        const QString storage = Props.EName.mid(Props.DName.size());
        const QString dupName = InsertNameSuffix(ExtractFileName(Props.DName), QStringLiteral("-dup"));
        const QString dup = AddPath(Props.DDir, Props.Names ? Props.Names->FreeName(dupName, storage) : dupName + storage);
        r.Log.WriteErrorToLog(llVerbose, kB, rsReplacementFile() + QStringLiteral(": ") + dup);
        if (!r.Ops().FileDelete(Props.DDir, dup)) {
            dropTemporary(Props);
            return 0x123;
        }
        Props.EName = dup;
    }
    QString err;
    if (!replaced && r.Ops().RenameWithLog(Props.DDir, Props.TName, Props.EName, err, llVerbose, -1) > 0) {
        dropTemporary(Props);
        return 0x123;
    }
    // Only now, with the new copy in place, do the other stored forms of the name go.
    for (const QString &other : std::as_const(Props.OtherForms))
        RemoveFileIfExists(other, true);
    return 0;
}

bool TCopyPipeline::finishStoredCopy(TCopyProps &Props, bool TimesSet)
{
    bool ok = true;
    QString options;
    if (S.AltStreams) {
        const int e = CopyAlternateStreams(Props.RName, Props.EName);
        if (e != 0) {
            ok = false;
            r.Log.WriteErrorToLog(llWarning, kB, FormatCopyError(ceSevWarning | ceAltStreams, Props.EName), quint32(e));
        } else {
            options = rsCopyAltStreams();
        }
    }
    if (S.CopyPerms && CopiesPermissionsOfKind(r.SourceType)) {
        const int e = CopyFileSecurity(Props.RName, Props.EName);
        if (e != 0) {
            ok = false;
            r.Log.WriteErrorToLog(llWarning, kB, FormatCopyError(ceSevWarning | cePermissions, Props.EName), quint32(e));
        } else {
            options += (options.isEmpty() ? QString() : QStringLiteral(", ")) + rsCopyPerms();
        }
    }
    if (!options.isEmpty())
        r.Log.WriteToLog(llVerbose, kSix + rsOptionsLine() + options);
    // Attributes read through the copy's handle still describe it: only the names changed since.
    const quint32 current = TimesSet && !S.AltStreams && !S.CopyPerms ? Props.AttrAtClose : faInvalid;
    if (!S.NoAttributes
        && r.Ops().SetAttributesWithLog(Props.EName, Props.SInfo.Attr & faSettable, false, kB, current) != 0)
        ok = false;
    return ok;
}

int TCopyPipeline::Report(int Code, TCopyProps &Props, bool &ArchivePending, const QString &DestRoot,
                               const QString &SubPath)
{
    const qint64 size = Props.SInfo.Size;
    bool archBit = (Props.SInfo.Attr & faArchive) != 0;
    if (Code == 3) {
        auto stop = [&] {
            r.Log.WriteToLog(QStringLiteral("  *** ") + rsCanceledFull());
            r.Display.SetStopped(true);
            r.BuStatus = TBuStatus::Full;
            return 1;
        };
        if (!r.MayAsk())
            return stop();
        for (;;) {
            r.Display.SetLockStatus(1);
            const bool go = r.Host.AskNewMedium(rsVolumeFullNewMedia() + Props.Rel);
            r.Display.SetLockStatus(0);
            if (!go)
                return stop();
            if (r.Ops().CreateDirWithLog(DestRoot, kB, false)
                && (SubPath.isEmpty() || r.Ops().CreateDirWithLog(AddPath(DestRoot, SubPath), kB, true))) {
                r.Log.WriteToLog(kSix + rsMediumChanged() + Props.Rel);
                return 2;
            }
        }
    }
    // The counts change below for every copy that ended; the line is written once they have.
    if (Code != 2 && Code < 5)
        r.Display.WriteStatus(1, r.StatusLine());
    // The file as the log names it (built only for a line the log takes).
    const auto path = [&] { return MakeRelativePath(r.EntryRoot(), Props.SName); };
    bool stopRun = false;
    if (Code == 2) {
        r.BytesCopied += size;
        ++r.FilesCopied;
        QString note;
        if (r.ResetArchive) {
            quint32 a = faInvalid;
            const int e = r.ClearSourceArchiveBit(Props.SName, Props.SInfo, a);
            if (e <= 0) {
                if (e == 0) {
                    note = QStringLiteral("(A");
                    archBit = false;
                } else {
                    archBit = a != faInvalid && (a & faArchive);
                }
            } else {
                r.Log.WriteErrorToLog(llShort, kB,
                                      SafeFormat(rsErrorSettingAttributes(), Props.SName) + QStringLiteral(" (")
                                          + AttributeLetters(a) + QLatin1Char(')'),
                                      quint32(e));
                r.CountFolderError(TDestRun::FolderOfRel(Props.Rel));
            }
        }
        if (Props.DExist)
            note += note.isEmpty() ? QStringLiteral("(U") : QStringLiteral(",U");
        if (Props.CRatio >= 0 && (Props.Compress || S.ZipCompress))
            note += (note.isEmpty() ? QStringLiteral("(") : QStringLiteral(" - "))
                    + QString::number(Props.CRatio / 10.0, 'f', 1) + QStringLiteral("%)");
        else if (!note.isEmpty())
            note += QLatin1Char(')');
        if (S.SourceDelete && !r.SourceUnchanged(Props.SName, Props.SInfo)) {
            // changed since it was read: the backup may hold older data, the file stays
            r.Log.WriteErrorToLog(llShort, kB, rsCouldNotDeleteSource() + Props.SName);
            r.CountFolderError(TDestRun::FolderOfRel(Props.Rel));
        } else if (S.SourceDelete) {
            const HRESULT hr = ShellDeleteFile(0, Props.SName, true, true);
            if (hr == 0) {
                note += rsSourceDeleted();
                r.Log.WriteToLog(llVerbose, kSix + SafeFormat(rsMovedToRecycleBin(), Props.SName));
            } else {
                r.Log.WriteErrorToLog(llShort, kB, rsCouldNotDeleteSource() + Props.SName, quint32(hr));
                r.CountFolderError(TDestRun::FolderOfRel(Props.Rel));
            }
        }
        writeStatusLine(false);
        if (r.Log.Takes(llLong))
            r.Log.WriteToLog(llLong, LogIndentText(r.Log.CurrentLogMode())
                                         + SafeFormat(S.Verify ? rsCopiedVerified() : rsCopied(), path(), note));
    } else if (Code >= 5) {
        const quint32 code = quint32(Code);
        const quint32 number = code & 0xFF;
        if (code & 0x100) {
            r.BytesSkipped += size;
            r.CountFolderError(TDestRun::FolderOfRel(Props.Rel));
        } else if (number != ceUserBreak) {
            r.BytesCopied += size;
            ++r.WarningCount;
            ++r.FilesCopied;
        } // a copy broken off by the user was not made: its partial file is gone, nothing counts

        writeStatusLine(true);
        if (number == ceTimeout || number == ceFtpTimeout) {
            --r.TimeOutCount;
            if (r.MayAsk()) {
                r.Display.SetLockStatus(1);
                stopRun = r.Host.Confirm(rsTimeoutCancel());
                r.Display.SetLockStatus(0);
            } else {
                stopRun = r.TimeOutCount <= 0;
            }
            if (stopRun)
                r.BuStatus = TBuStatus::Canceled;
        }
        if (r.Log.CurrentLogMode() == 3) {
            if (code == 0x200)
                r.Log.WriteToLog(llVerbose, QStringLiteral("     -> ") + SafeFormat(rsCopied(), path(), QString()));
        } else if (code & 0x100) {
            if (!(r.Log.CurrentLogMode() == 2 && number == ceDelete))
                r.Log.WriteErrorToLog(llShort, kB, FormatCopyErrorOf(path(), Props.TName, code), Props.ErrMsg);
        } else if (number != 0) {
            r.Log.WriteErrorToLog(llWarning, kB, FormatCopyErrorOf(path(), Props.TName, code), Props.ErrMsg);
        } else {
            r.Log.WriteToLog(llLong, kSix + SafeFormat(rsCopied(), path(), QString()));
        }
    }
    ArchivePending = ArchivePending || archBit;
    if (stopRun || r.BuStatus != TBuStatus::OK) {
        r.Display.SetStopped(true);
        return 1;
    }
    return 0;
}

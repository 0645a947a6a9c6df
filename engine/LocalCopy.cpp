// The local destination's decision of every file of the walk against its stored copy (the
// stored name settled with the folder's other files, a name changed in case only, a copy of
// another file under a contested name) and the copy handed to the run's copies.
#include "LocalDest.h"

#include "CopyPipeline.h"
#include "DestListing.h"
#include "DestRun.h"
#include "EngineConsts.h"
#include "SecurityCopies.h"
#include "StoredNames.h"

#include "foundation/AesLib.h"
#include "foundation/DriveUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/NumberModes.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/FileErrors.h"
#include "transfer/ZipUtils.h"

#include <cmath>

using namespace EngineConsts;

namespace {

const QString kB = QStringLiteral("B");
const QString kSix = QStringLiteral("      ");
const QString kNine = QStringLiteral("         ");

QString key(const QString &name) { return NameKey(name); }

QString nameOf(const QString &path)
{
    const int p = path.lastIndexOf(QLatin1Char('\\'));
    return p >= 0 ? path.mid(p + 1) : path;
}

} // namespace

TLocalDecision DecideLocalCopy(const TDestRun &Run, const TFileInfo &Src, const TFileInfo *Dest, const QString &EName,
                               bool Compress, bool AsZip, bool Enc)
{
    const TTaskSettings &S = Run.Settings;
    TLocalDecision d;
    const bool archBit = (Src.Attr & faArchive) != 0;
    bool copy = false;
    if (Run.UseArchive) {
        d.Reason = 4;
        copy = archBit || (!Dest && !S.ArchiveOnly && !Run.ClearDest);
    } else if (!Dest) {
        copy = true;
        d.Reason = 0;
    } else {
        if (!S.NoAttributes && ((Src.Attr ^ Dest->Attr) & 7))
            d.Result = 5;
        bool sizeCheck = false;
        if (S.CompareMode == 3) {
            sizeCheck = true;
        } else {
            const qint64 diff = FileTimeDiffMs(Src.FileTime, Dest->FileTime);
            const bool hourTolerance = Run.DstIgnore & 1;
            if (S.CompareMode == 0) {
                copy = CompareTimeDiff(diff, S.DeltaTime) > 0;
                if (copy && hourTolerance)
                    copy = CompareTimeDiff(diff - 3600000, S.DeltaTime) != 0;
            } else {
                copy = CompareTimeDiff(diff, S.DeltaTime) != 0;
                if (copy && hourTolerance)
                    copy = CompareTimeDiff(std::llabs(diff) - 3600000, S.DeltaTime) != 0;
            }
            if (copy)
                d.Reason = 1;
            else if (S.CompareMode == 2)
                sizeCheck = true;
        }
        if (sizeCheck) {
            d.Reason = 3;
            qint64 orig = 0;
            TGzFileInfo gi;
            if (AsZip)
                orig = GetZipFileInfo(EName, gi) == 0 ? gi.USize : 0;
            else if (Compress)
                orig = GetGzFileInfo(EName, gi) ? gi.USize : 0;
            else if (Enc)
                orig = GetEncFileInfo(EName, gi) ? gi.USize : 0;
            else
                orig = Dest->Size;
            d.OrigSize = orig;
            copy = Src.Size > 0 && orig > 0 && Src.Size != orig;
        }
        if (!copy && AsZip && S.EncChg) {
            TGzFileInfo gi;
            if (GetZipFileInfo(EName, gi) == 0 && gi.Encrypted != Enc)
                copy = true;
        }
    }
    if (copy) {
        d.Result = 0;
        if (!Compress && Src.Size > Q_INT64_C(4294967295) && (Run.TargetType == TFileSystem::NotAvailable || Run.TargetType == TFileSystem::Fat))
            d.Result = 4;
    } else if (d.Result != 5) {
        d.Result = 1;
    }
    return d;
}

int TLocalDest::ProcessFile(TWalkFolder &F, const TFileInfo &Info, const TFileTimestamps &Times,
                            const TStoredNames &Names, bool &ArchivePending)
{
    TLogService &log = r.Log;
    const bool verbose = log.CurrentLogMode() >= 3;
    const QString &CurSrc = F.CurSrc;
    const QString &CurDst = F.CurDst;
    const QString &SubPath = F.SubPath;
    TDestListing &Listing = F.Listing;
    bool archBit = (Info.Attr & faArchive) != 0;
    // The stored name, settled with those of the folder's other files.
    const TStoredForm form = Names.FormOf(Info.Name);
    const QString &base = form.Base;
    const bool compress = form.Compress;
    const bool asZip = S.ZipCompress;
    const bool enc = r.Encryption != nullptr;
    const QString &suffix = form.Suffix;
    // The stored copy's path, made where a step needs it: a file that its listing entry shows
    // up to date needs none.
    QString dName, eName;
    const auto paths = [&]() -> const QString & {
        if (dName.isNull()) {
            dName = AddPath(CurDst, base);
            eName = suffix.isEmpty() ? dName : dName + suffix;
        }
        return eName;
    };
    if (!F.DestListed) {
        F.DestKept = ReadDestListing(CurDst, Listing, false, &F.DestDirs, &F.DestError);
        F.DestListed = true;
    }
    if (F.DestError != 0) {
        // The destination folder is there but could not be read: every file would look new to
        // it and be copied beside its stored copy. The folder's files are left as they are.
        log.WriteErrorToLog(llShort, kB, SafeFormat(DirectoryErrorText(int(F.DestError)), CurDst), F.DestError);
        r.CountFolderError(SubPath, true);
        ++r.FilesProcessed;
        r.BytesProcessed += Info.Size;
        r.ShowTotalProgress();
        return 3;
    }
    // (a folder new to the destination lists nothing: no name to build for a look-up). The
    // stored name and its key are made once for the look-up and the comparison of spellings.
    auto found = Listing.constEnd();
    QString storedName, storedKey;
    if (!Listing.isEmpty()) {
        storedName = suffix.isEmpty() ? base : base + suffix;
        storedKey = key(storedName);
        found = Listing.constFind(storedKey);
    }
    // What lies under the stored name is compared with the source only when it is this file's
    // copy as the source now names it.
    bool destOfOther = false;
    if (found != Listing.constEnd() && found.value().Name != storedName && !found.value().Name.isEmpty()) {
        // The source's name changed in case only: the stored copy takes the new spelling (a copy
        // replaced later keeps the name it has). A gzip or zip copy holds the old spelling inside
        // and is written again, so that a restore gives the file back as it is named now.
        if (r.Ops().TryRenameWithLog(CurDst, AddPath(CurDst, found.value().Name), paths()) == 0) {
            const auto renamed = Listing.find(storedKey);
            renamed.value().Name = storedName;
            found = renamed;
            destOfOther = compress || asZip;
        }
    }
    const TFileInfo *dest = found != Listing.constEnd() ? &found.value() : nullptr;
    // A name that another source file gave way to may still hold that file's copy from a run
    // before the two met: only a copy of this file is compared with it.
    if (!destOfOther && dest && form.Contested) {
        if (compress) {
            TGzFileInfo gi;
            QString stored = GetGzFileInfo(paths(), gi) ? gi.Filename : QString();
            stored.replace(QLatin1Char('/'), QLatin1Char('\\'));
            destOfOther = ExtractFileName(stored).compare(Info.Name, Qt::CaseInsensitive) != 0;
        } else if (!asZip && !enc) {
            // (a plain copy of this file has its size; another file's packed copy hardly ever)
            destOfOther = dest->Size != Info.Size;
        }
    }
    // (the decision reads the stored copy itself only where it is packed, encrypted or zipped)
    if (dest && !destOfOther && (compress || asZip || enc))
        paths();
    const TLocalDecision d = DecideLocalCopy(r, Info, destOfOther ? nullptr : dest, eName, compress, asZip, enc);

    auto countProcessed = [&] {
        ++r.FilesProcessed;
        r.BytesProcessed += Info.Size;
        r.ShowTotalProgress();
    };
    if (d.Result == 5) {
        if (!S.NoAttributes) {
            if (verbose)
                log.WriteToLog(llVerbose, kNine + QLatin1Char(' ') + AttributeLetters(Info.Attr) + QLatin1Char(' ')
                                                + TimestampText(FileTimeToLocalDateTime(Info.FileTime)) + QStringLiteral(" -> ")
                                                + AttributeLetters(dest->Attr) + QLatin1Char(' ')
                                                + TimestampText(FileTimeToLocalDateTime(dest->FileTime)));
            r.Ops().SetAttributesWithLog(paths(), Info.Attr & faSettable, false, kB);
        }
        ArchivePending = ArchivePending || archBit;
        countProcessed();
        return 0;
    }
    if (d.Result == 4) {
        log.WriteErrorToLog(llShort, kB, SafeFormat(rsTooLargeForFat(), F.RelOf(Info.Name)) + QStringLiteral(" (") + SizeText(Info.Size)
                                               + QLatin1Char(')'));
        r.CountFolderError(SubPath);
        r.BytesSkipped += Info.Size;
        countProcessed();
        return 0;
    }
    if (d.Result == 1) {
        if (dest && S.KeepBak) {
            TSecurityCopies copies(r.Ops(), r.Log);
            copies.Sec = S.BakSec;
            copies.BaseDir = r.BaseDir;
            copies.Names = F.Names.get();
            copies.AgeOutLocal(CurDst, WalkDestRoot(CurDst, SubPath), paths(), suffix);
        }
        // (the copy's local time only for the verbose log's line that shows it)
        r.FileUpToDate(F, Info, d.Reason == 4,
                       dest && verbose ? FileTimeToLocalDateTime(dest->FileTime) : TDateTime(0), ArchivePending);
        return 0;
    }

    // To be copied. Copies still in flight that have ended are finished first; a file of one
    // block joins the queue behind them (up to a limit), any other copy waits for all of them.
    TCopyPipeline &copies = r.Copies();
    const bool queued = copies.QueuesCopy(Info.Size);
    if (copies.MakeRoom(queued) == 1)
        return 1;
    r.ShowTotalProgress();
    if (r.Display.Stopped()) {
        countProcessed();
        return 0;
    }

    paths();
    const QString rel = F.RelOf(Info.Name);
    TPendingCopy copy;
    copy.Queued = queued;
    TCopyProps &Props = copy.Props;
    Props.Timestamps = Times;
    Props.SName = CurSrc + Info.Name;
    Props.RName = r.ShadowReadName(Props.SName);
    Props.DName = dName;
    Props.EName = eName;
    Props.DDir = CurDst;
    // (the same for every file of the folder)
    if (CurDst != m_destRootOf.first || SubPath != m_destRootOf.second) {
        m_destRootOf = {CurDst, SubPath};
        m_destRoot = WalkDestRoot(CurDst, SubPath);
    }
    Props.DestRoot = m_destRoot;
    Props.Rel = rel;
    Props.SInfo = Info;
    Props.DExist = dest != nullptr;
    if (dest)
        Props.LwTime = dest->FileTime;
    Props.Compress = compress;
    Props.Names = F.Names;

    // The new data always goes to a temporary name first and takes the stored name only when it
    // is complete. The temporary name is never the stored name of a file of the folder, so what
    // lies under it is a leftover of an earlier run, which goes.
    const QString tempName = Names.TemporaryName(base + suffix);
    Props.TName = AddPath(CurDst, tempName);
    if (!Listing.isEmpty() && Listing.contains(key(tempName)))
        RemoveFileIfExists(Props.TName, true);

    if (verbose) {
        QString letters = compress ? QStringLiteral("C") : QStringLiteral("N");
        if (enc)
            letters += QLatin1Char('E');
        if (S.Verify)
            letters += QLatin1Char('V');
        if (S.CopySummary)
            letters += QLatin1Char('S');
        if (S.AltStreams)
            letters += QLatin1Char('A');
        if (S.CopyPerms)
            letters += QLatin1Char('P');
        if (S.CreationTime)
            letters += QLatin1Char('T');
        if (S.NoAttributes)
            letters += QLatin1Char('X');
        log.WriteToLog(llVerbose, kSix + SafeFormat(CopyOperationText(false, compress || asZip, enc), rel,
                                                      SizeText(Info.Size), Props.TName)
                                        + QStringLiteral(" [") + letters + QLatin1Char(']'));
        QString why;
        switch (d.Reason) {
        case 0: why = rsNotPresent(); break;
        case 4: why = rsArchiveBitSet(); break;
        case 3: why = QLatin1Char('(') + SizeText(d.OrigSize) + QLatin1Char(')'); break;
        default: why = dest ? TimestampText(FileTimeToLocalDateTime(dest->FileTime)) : QString(); break;
        }
        log.WriteToLog(llVerbose, kNine + QLatin1Char(' ') + AttributeLetters(Info.Attr) + QLatin1Char(' ')
                                        + TimestampText(FileTimeToLocalDateTime(Info.FileTime)) + QStringLiteral(" -> ") + why);
    }
    r.Display.UpdatePrompt(QString(), rel, Info.Size);
    if (form.Moved) {
        // Both files are kept; the one that gave way is named in the log.
        log.WriteErrorToLog(llWarning, kB, SafeFormat(rsStoredUnderOtherName(), rel, nameOf(eName), form.NaturalName));
        ++r.WarningCount;
    }

    // Other stored forms of the name go, unless one is the stored copy of another source file;
    // they stay until the new copy is in place, so that a broken-off run never leaves none.
    if (!Listing.isEmpty()) {
        for (const QString &other :
             Names.OtherForms(base, suffix, [&](const QString &n) { return Listing.contains(key(n)); })) {
            Props.OtherForms << AddPath(CurDst, other);
            Listing.remove(key(other));
        }
    }

    // The destination folder (made only now when empty folders are not kept).
    if (CurDst.compare(m_curDir, Qt::CaseInsensitive) != 0) {
        if (!makeWalkFolder(CurDst, F.DestDir, SubPath)) {
            r.CountFolderError(SubPath, true);
            countProcessed();
            return 3;
        }
        m_curDir = CurDst;
        // A folder made only now had no listing to keep: its names are kept from here on, so
        // that the names of the copies made in it are looked up without a look at each. (One
        // read for its listing keeps them already.)
        if (Listing.isEmpty() && !F.DestKept)
            KeepDestNames(CurDst);
    }

    // Large plain copies need room for the whole file.
    if (!compress && Info.Size >= Q_INT64_C(4294967296)) {
        const qint64 free = GetFreeSpace(CurDst);
        if (free <= Info.Size) {
            log.WriteErrorToLog(llShort, kB, SafeFormat(rsNotEnoughSpace(), ExtractFileDrive(CurDst), eName)
                                                   + QStringLiteral(" (") + SizeText(Info.Size) + QLatin1Char(')'));
            r.CountFolderError(SubPath);
            r.BytesSkipped += Info.Size;
            countProcessed();
            return 0;
        }
    }
    copy.DestRoot = F.DestDir;
    copy.SubPath = F.SubPath;
    copy.Folder = F.State;
    copies.Start(std::move(copy));
    ++r.FilesProcessed;
    r.BytesProcessed += Info.Size;
    return 0;
}

// One file of the walk: its selection, the archive-bit skip, its hand-over to the destination,
// and the lines and counters of a file the destination holds up to date.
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

namespace {

const QString kB = QStringLiteral("B");
// Indents of a file's log lines: six blanks for its own line, nine for the detail line below it.
const QString kSix = QStringLiteral("      ");
const QString kNine = QStringLiteral("         ");

} // namespace

// ---- one file ------------------------------------------------------------------------------------

int TBackupRun::walkFile(TWalkDest &Dest, TWalkFolder &F, const TFileInfo &Info, const TFileTimestamps &Times,
                         const TStoredNames &Names, bool &ArchivePending, TExtensionList &Entry)
{
    const bool verbose = m_log.CurrentLogMode() >= 3;
    // All three tests must hold, or the file is passed over with result 0. Such a file raises
    // neither FilesProcessed nor BytesProcessed, and its archive bit does not reach
    // ArchivePending.
    if (!MatchesExtension(Info.Name, Entry) || !IsFileSelected(Info, Entry, m_selTimes)
        || !inShadowCopy(F.CurSrc, Info.Name)) {
        if (verbose)
            m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsNotSelected(), F.RelOf(Info.Name)) + QStringLiteral(" (") + SizeText(Info.Size)
                                            + QLatin1Char(' ') + AttributeLetters(Info.Attr) + QLatin1Char(')'));
        return 0;
    }
    const bool archBit = (Info.Attr & faArchive) != 0;
    // A file without its archive bit is settled here when ArchiveOnly or ClearDest is set or the
    // destination keeps no separate files. Otherwise it still goes to ProcessFile, where the
    // destination decides. The skipped file counts as processed with its full size, because the
    // code that would count it later is not reached.
    if (UseArchive && (S.ArchiveOnly || ClearDest || !Dest.StoresSeparateFiles()) && !archBit) {
        ++FilesProcessed;
        BytesProcessed += Info.Size;
        if (verbose)
            m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsSkippedArchive(), F.RelOf(Info.Name)));
        return 0;
    }
    return Dest.ProcessFile(F, Info, Times, Names, ArchivePending);
}

// Accounts for a file that needs no copy. archBit follows whether the source still carries its
// archive bit at the end and is ORed into ArchivePending, so one flagged file keeps that true
// whatever later files say. With ResetArchive off, a flagged file stays flagged and counts as
// pending.
void TBackupRun::fileUpToDate(const TWalkFolder &F, const TFileInfo &Info, bool ArchiveSkip, TDateTime DestTime,
                              bool &ArchivePending)
{
    const QString &CurSrc = F.CurSrc;
    bool archBit = (Info.Attr & faArchive) != 0;
    QString note;
    if (!ArchiveSkip && ResetArchive && archBit) {
        // The destination holds this file as it is: its archive bit goes as after a copy.
        const QString sName = CurSrc + Info.Name;
        quint32 now = faInvalid;
        const int e = ClearSourceArchiveBit(sName, Info, now);
        if (e == 0) {
            note = QStringLiteral(" (A)");
            archBit = false;
        } else if (e < 0) {
            // A negative result brings neither a note nor an error; the attributes handed back in
            // now decide whether the bit is still pending. faInvalid has to be ruled out first, or
            // its bits would be read as real attributes.
            archBit = now != faInvalid && (now & faArchive);
        } else {
            // archBit keeps its value here, so a bit that could not be cleared leaves
            // ArchivePending set.
            m_log.WriteErrorToLog(llWarning, kB,
                                  FormatCopyError(ceSevWarning | ceAttributes, sName, AttributeLetters(Info.Attr)),
                                  quint32(e));
            ++ErrorCount;
        }
    }
    if (m_log.CurrentLogMode() >= 3) {
        if (ArchiveSkip) {
            m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsSkippedArchive(), F.RelOf(Info.Name)));
        } else {
            m_log.WriteToLog(llVerbose, kSix + SafeFormat(rsUpToDate(), F.RelOf(Info.Name)) + QStringLiteral(" (") + SizeText(Info.Size)
                                            + QLatin1Char(')') + note);
            // A DestTime of 0 means no time to show: the right side of the comparison stays blank.
            m_log.WriteToLog(llVerbose, kNine + QLatin1Char(' ') + AttributeLetters(Info.Attr) + QLatin1Char(' ')
                                            + TimestampText(FileTimeToLocalDateTime(Info.FileTime)) + QStringLiteral(" <-> ")
                                            + (DestTime != 0 ? TimestampText(DestTime) : QString()));
        }
    } else if (m_log.CurrentLogMode() == 2 && (m_log.ActMode & llExtra)) {
        // Log mode 2 gives one line, without attributes and times, and only when llExtra is
        // switched on.
        m_log.WriteToLog(llLong, QStringLiteral("      * ") + SafeFormat(rsUpToDate(), F.RelOf(Info.Name)) + QStringLiteral(" (")
                                     + SizeText(Info.Size) + QLatin1Char(')') + note);
    }
    ArchivePending = ArchivePending || archBit;
    ++FilesProcessed;
    BytesProcessed += Info.Size;
    showTotalProgress();
}

// The files of a zip archive on a local disk (ZipArchiveFiles.h): its size note and older
// versions, its deletion with its segment files, and the replacement of a previous archive by a
// new one that never leaves the final name without a whole archive.
#include "ZipArchiveFiles.h"

#include "EngineConsts.h"

#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/GetText.h"
#include "platform/WinError.h"
#include "transfer/Zip.h"
#include "transfer/ZipUtils.h"

#include <QThread>

using namespace EngineConsts;

namespace {

QString rsSegments() { return gtx("segments"); }

} // namespace

QString ZipSizeText(int NumSeg, qint64 Size)
{
    QString s = QStringLiteral(" (") + SizeText(Size);
    if (NumSeg > 1)
        s += QStringLiteral(" - ") + QString::number(NumSeg) + QLatin1Char(' ') + rsSegments();
    return s + QLatin1Char(')');
}

QString ZipVersionName(const QString &ArchiveName, const QString &FileSuffix, int Version)
{
    QString suffix = FileSuffix;
    suffix.replace(QLatin1Char('#'), QString::number(Version).rightJustified(2, QLatin1Char('0')));
    return InsertNameSuffix(ArchiveName, QLatin1Char('.') + suffix);
}

int DeleteArchiveWithSegments(const QString &ArchiveName)
{
    int e = DeleteZipSegments(ArchiveName, -1);
    if (e != 0)
        return e;
    // Segments whose main file is gone (or that a damaged end record does not count) would
    // block the names of a new archive: they go too.
    for (int i = 0; i < 100; ++i) {
        const QString seg = GetSegmentName(ArchiveName, i);
        if (!FileExists(seg, false))
            break;
        e = RemoveFile(seg, false);
        if (e != 0)
            return e;
    }
    return 0;
}

int ArchiveSegmentCount(const QString &ArchiveName)
{
    try {
        return GetLastSegmentNumber(ArchiveName);
    } catch (const EZipError &) {
        return 0;
    }
}

namespace {

// A refused rename is tried again for up to Timeout seconds (25 pauses in all).
int renameRetrying(const QString &From, const QString &To, int Timeout, bool Replace)
{
    for (int attempt = 0;; ++attempt) {
        const int e = Replace ? ReplaceFile(From, To) : RenameFile(From, To);
        if (e == 0 || Timeout <= 0 || attempt >= 25)
            return e;
        QThread::msleep(quint32(Timeout) * 1000 / 25);
    }
}

// Deletes the segment files of ArchiveName from number From on (left by a longer archive).
void deleteSegmentsFrom(const QString &ArchiveName, int From, int Known)
{
    for (int i = From; i < 100; ++i) {
        const QString seg = GetSegmentName(ArchiveName, i);
        if (!FileExists(seg, false)) {
            if (i >= Known)
                break;
            continue;
        }
        RemoveFile(seg, false);
    }
}

} // namespace

QString ArchiveAsideName(const QString &ArchiveName)
{
    return InsertNameSuffix(ArchiveName, QStringLiteral(".old.tmp"));
}

void RecoverArchive(const QString &ArchiveName)
{
    const QString aside = ArchiveAsideName(ArchiveName);
    if (!FileExists(aside, false))
        return;
    if (FileExists(ArchiveName, false)) {
        // The new archive took the name: what waits aside is a leftover.
        DeleteArchiveWithSegments(aside);
        return;
    }
    const int k = ArchiveSegmentCount(aside);
    // The previous segments move aside in order, and the new ones come only after the last of
    // them: a segment still missing aside is under its own name.
    for (int i = 0; i < k; ++i) {
        const QString from = GetSegmentName(ArchiveName, i), to = GetSegmentName(aside, i);
        if (!FileExists(to, false) && FileExists(from, false))
            RenameFile(from, to);
    }
    // The rest under the final segment names belongs to no archive (new segments of the run
    // that broke off); then the previous archive goes back, its main file last.
    deleteSegmentsFrom(ArchiveName, 0, 0);
    RenameZipSegments(aside, ArchiveName, 0);
}

int ReplaceArchive(const QString &Temp, const QString &Final, int Timeout, const TArchiveStep &Step)
{
    auto go = [&Step] { return !Step || Step(); };
    RecoverArchive(Final);
    const QString aside = ArchiveAsideName(Final);
    const int m = ArchiveSegmentCount(Temp);
    const bool hadOld = FileExists(Final, false);
    const int k = hadOld ? ArchiveSegmentCount(Final) : 0;
    bool movedAside = false;
    int placed = 0; // new segments under final names
    // Gives the new archive up: its segments go back to their temporary names and the previous
    // archive, when it stepped aside, comes back.
    auto giveUp = [&](int e) {
        for (int i = 0; i < placed; ++i)
            RenameFile(GetSegmentName(Final, i), GetSegmentName(Temp, i));
        if (movedAside)
            RecoverArchive(Final);
        return e;
    };
    if (hadOld && k > 0 && m > 0) {
        // Both split: the new segments need the old ones' names. The old main file steps aside
        // first, so that no main file meets segments of another archive, then its segments.
        if (!go())
            return -1;
        if (const int e = renameRetrying(Final, aside, Timeout, false); e != 0)
            return e;
        movedAside = true;
        for (int i = 0; i < k; ++i) {
            const QString seg = GetSegmentName(Final, i);
            if (!FileExists(seg, false))
                continue;
            if (!go())
                return -1;
            if (const int e = renameRetrying(seg, GetSegmentName(aside, i), Timeout, false); e != 0)
                return giveUp(e);
        }
    }
    // The new segments: what lies under their names now belongs to no archive in place (an
    // unsplit previous archive does not read them).
    for (; placed < m; ++placed) {
        const QString seg = GetSegmentName(Temp, placed);
        if (!FileExists(seg, false))
            continue;
        if (!go())
            return -1;
        if (const int e = renameRetrying(seg, GetSegmentName(Final, placed), Timeout, true); e != 0)
            return giveUp(e);
    }
    // The switch: the new main file takes the final name, over a previous one still there in
    // one step.
    if (!go())
        return -1;
    if (const int e = renameRetrying(Temp, Final, Timeout, true); e != 0)
        return giveUp(e);
    // Leftovers last: the previous archive aside, segments beyond the new ones.
    if (!go())
        return -1;
    if (movedAside)
        DeleteArchiveWithSegments(aside);
    deleteSegmentsFrom(Final, m, k);
    return 0;
}

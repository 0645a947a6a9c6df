/*
 * Loads a task file into a plain record and derives from it the texts and the log file name that
 * are shown for the task. ReadTaskSummary puts the defaults in place first and replaces them once
 * the file is open, so a caller gets usable settings even when it returns early; Exists and Read
 * tell how far it came. TaskSourcesText and TaskModeText then work on the filled record. One
 * TaskLogFileName takes such a record, the other reads the task file and passes the result on.
 */
#include "tasks/TaskSummary.h"

#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/LogNames.h"
#include "foundation/OrvConsts.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/ProgramContext.h"
#include "foundation/StringUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "tasks/BackupMode.h"
#include "tasks/TaskFile.h"

#include <memory>

namespace {

const QString kGlobal = QStringLiteral("Global");

// The width of three is a minimum: 7 gives "Dir007", 1234 gives "Dir1234".
QString entrySection(int Index) { return QStringLiteral("Dir%1").arg(Index, 3, 10, QLatin1Char('0')); }

} // namespace

// Entries skips sections that are absent, so its first element may belong to "Dir002", say; the
// test of Section keeps that volume from passing for the one of "Dir000".
QString TTaskSummary::FirstVolume() const
{
    // the volume of the section "Dir000", whether or not the entries after it are there
    return !Entries.isEmpty() && Entries.first().Section == 0 ? Entries.first().Volume : QString();
}

QString TTaskSummary::ZipFileName() const
{
    if (!Settings.DestMode.IsZip())
        return QString();
    QString zip = StoredZipName;
    // The test ignores case, so "Data.ZIP" stays as it is and "Data" becomes "Data.zip".
    if (!zip.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        zip += QStringLiteral(".zip");
    return zip;
}


TTaskSummary ReadTaskSummary(const TProgramContext &Program, const QString &TaskFile)
{
    TTaskSummary r;
    r.File = TaskFile;
    TTaskFile task(Program);
    // Must come before the first return below, since a missing or unreadable file leaves the
    // caller with exactly these values.
    task.ResetTask();
    r.Settings = task.Settings;
    r.LogMode = r.Settings.TaskLogMode;
    if (TaskFile.isEmpty() || !FileExists(TaskFile))
        return r;
    r.Exists = true;
    std::unique_ptr<TUnicodeIniFile> ini;
    // An exception while opening and a null result end alike: Exists is true, Read stays false and
    // no error reaches the caller.
    try {
        ini = TUnicodeIniFile::CreateForRead(TaskFile);
    } catch (...) {
        return r;
    }
    if (!ini)
        return r;
    r.Read = true;
    task.ReadTaskSettings(*ini);
    r.Settings = task.Settings;
    // The settings hold the error list as a flag of its own, so its bit is merged back here: mode
    // 1 with ShowErrors gives 0x401.
    r.LogMode = r.Settings.TaskLogMode | (r.Settings.ShowErrors ? lmShowErrors : 0);
    r.StoredZipName = ini->ReadString(kGlobal, QStringLiteral("ZipName"), DefaultZipName());
    r.DirCount = ini->ReadInteger(kGlobal, QStringLiteral("DirCount"), 0);
    // Gaps in the numbering are possible, so an entry's place in the list need not be its section
    // number; Section keeps the latter.
    for (int i : PresentEntryNumbers(r.DirCount, ini->ReadSections(), QStringLiteral("Dir"))) {
        const QString sect = entrySection(i);
        TTaskSummaryEntry e;
        e.Section = i;
        e.Source = ini->ReadString(sect, QStringLiteral("Source"), QString());
        e.Volume = ini->ReadString(sect, QStringLiteral("Volume"), QString());
        e.Enabled = ini->ReadBool(sect, QStringLiteral("Enabled"), false);
        e.FileCount = ini->ReadInteger(sect, QStringLiteral("FileCount"), 0);
        // The size is stored as two 32-bit halves. The cast to quint32 keeps a half read as
        // negative from spreading its sign into the upper bits: low -1 counts as 4294967295. High
        // 1 with low 0 gives 4294967296 bytes.
        const quint64 high = quint32(ini->ReadInteger(sect, QStringLiteral("ByteCountH"), 0));
        const quint64 low = quint32(ini->ReadInteger(sect, QStringLiteral("ByteCountL"), 0));
        e.Bytes = (high << 32) | low;
        r.Entries.append(e);
    }
    return r;
}

QString TaskSourcesText(const TTaskSummary &Summary)
{
    // Tests the declared count, not Entries: a file that declares entries but has none present or
    // enabled still gets the totals line.
    if (Summary.DirCount <= 0)
        return OrvConsts::rsNoDirectory();
    const QString crlf = QStringLiteral("\r\n");
    QString s;
    qint64 files = 0;
    quint64 bytes = 0;
    for (const TTaskSummaryEntry &e : Summary.Entries) {
        if (!e.Enabled)
            continue;
        const QString source = e.Volume.isEmpty() ? e.Source : ReplaceDriveByLabel(e.Source, e.Volume);
        s += QStringLiteral("  ") + RemovePathDelimiter(source) + crlf;
        files += e.FileCount;
        bytes += e.Bytes;
    }
    QString total;
    if (files == 0)
        total = OrvConsts::rsNoFiles();
    else if (files == 1)
        total = SafeFormat(OrvConsts::rsOneFileTotaling(), SizeText(qint64(bytes)));
    else
        total = SafeFormat(OrvConsts::rsNFilesTotaling(), files, SizeText(qint64(bytes)));
    return s + QStringLiteral("  ") + total;
}

QString TaskModeText(const TTaskSummary &Summary)
{
    const TTaskSettings &s = Summary.Settings;
    const QString label = OrvConsts::rsBackupModeLabel() + QStringLiteral(": ");
    const TBackupMode mode = BackupModeOf(s, Summary.DirCount);
    // Both conditions are needed; otherwise the plain mode name is shown and SyncMode does not
    // appear.
    if (mode == TBackupMode::Update && IsSyncAllowed(s, Summary.DirCount))
        return OrvConsts::rsUpdate() + QLatin1Char('/') + OrvConsts::rsSynchronize() + QStringLiteral(" - ")
               + ClearModeName(s.SyncMode);
    return label + BackupModeName(Ord(mode));
}

QString TaskLogFileName(const TProgramContext &Program, const TTaskSummary &Summary)
{
    // Without a successful read the settings are mere defaults, so they are not used to build a
    // name.
    if (!Summary.Read)
        return Program.DefaultLogName;
    return BackupLogFileName(Program, Summary.File, Summary.Settings.TaskLogName, Summary.Settings.Destination,
                             Summary.Settings.BackupCount, Summary.FirstVolume());
}

// Reads the whole task file on each call; a caller that already holds a summary can use the other
// overload.
QString TaskLogFileName(const TProgramContext &Program, const QString &TaskFile)
{
    return TaskLogFileName(Program, ReadTaskSummary(Program, TaskFile));
}

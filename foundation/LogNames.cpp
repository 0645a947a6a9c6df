/*
 * Turns the log-name pattern of a task into a file name. The task name and the date, user and
 * destination values are put in as text, and only the finished text is tested for being absolute,
 * because a leading "%dest%" can turn a relative-looking pattern into a full path. Names that stay
 * relative are placed in the log folder where the caller wants that. Patterns starting with
 * "%dest%" are special, as the destination may name its medium by label and has to be resolved
 * first.
 */
#include "LogNames.h"

#include "ProgramSettings.h"
#include "Destinations.h"
#include "DriveUtils.h"
#include "OrvUtils.h"
#include "PathUtils.h"
#include "Placeholders.h"
#include "UnicodeIniFile.h"
#include "ProgramContext.h"

#include <QDateTime>

namespace {

const QString TaskNamePlaceholder = QStringLiteral("%taskname%");
const QString DestPlaceholder = QStringLiteral("%dest%");

QString pad(int value, int digits) { return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0')); }

bool isAbsoluteName(const QString &name)
{
    // The leading backslash covers network paths as well as paths from the root of the current
    // drive.
    return name.startsWith(QLatin1Char('\\')) || name.contains(QLatin1Char(':'));
}

QString inLogFolder(const TProgramContext &program, const QString &name)
{
    // Joined without adding a delimiter, so this relies on GetLogFolder ending in one.
    return isAbsoluteName(name) ? name : GetLogFolder(program) + name;
}

QString taskName(const QString &taskFile)
{
    const QString name = ExtractFileName(taskFile);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes: "Docs.v2.ini" gives "Docs.v2". A name whose only dot comes
    // first, such as ".ini", stays whole.
    return dot > 0 ? name.left(dot) : name;
}

QString replaceTaskName(const QString &pattern, const QString &taskFile)
{
    QString s = pattern;
    return s.replace(TaskNamePlaceholder, taskName(taskFile), Qt::CaseInsensitive);
}

std::unique_ptr<TUnicodeIniFile> openTaskFile(const QString &taskFile)
{
    // A missing file reads as empty, which gives the default name as well.
    if (taskFile.isEmpty())
        return nullptr;
    try {
        return TUnicodeIniFile::CreateForRead(taskFile);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

QString ExpandLogPlaceholders(const QString &pattern, const QString &destination)
{
    if (!pattern.contains(QLatin1Char('%')))
        return pattern;
    const TPlaceholderSources &src = PlaceholderSources();
    // The clock is read once, so date and time in one name belong together even around midnight.
    const QDateTime now = src.Now ? src.Now() : QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    int isoYear = 0;
    // The ISO week can belong to the neighbouring year: 1 January 2021 lies in week 53 of 2020, so
    // "%yaw%" gives "2020-53" while "%year%" gives "2021".
    const int week = date.weekNumber(&isoYear);

    QString resolved = destination, volume;
    // A destination given by label has its path in resolved and its label in volume afterwards.
    // For an ordinary path the label is looked up below, on local drives only; for other results
    // it is left empty.
    const int found = FindVolumeByLabel(resolved, volume, false);
    if (found == vlOrdinaryPath) {
        if (!IsLocalDrivePath(destination) || !GetVolumeLabel(destination, volume))
            volume.clear();
    } else if (found != vlFound) {
        volume.clear();
    }

    // The order has to match LogNamePlaceholderNames, as names and values are paired by index.
    const QString values[] = {
        pad(date.year(), 4) + QLatin1Char('-') + pad(date.month(), 2) + QLatin1Char('-') + pad(date.day(), 2),
        pad(time.hour(), 2) + pad(time.minute(), 2) + pad(time.second(), 2),
        pad(isoYear, 4) + QLatin1Char('-') + pad(week, 2),
        pad(date.year(), 4) + QLatin1Char('-') + pad(date.month(), 2),
        pad(date.year(), 4),
        src.UserName ? src.UserName() : QString(),
        src.ComputerName ? src.ComputerName() : QString(),
        destination,
        found == vlNotFound ? QString() : ExtractFileDrive(resolved),
        volume,
    };
    QString s = pattern;
    // The replacements run one after another over the same text, so a destination containing
    // "%volume%" has that replaced too, because "%dest%" comes earlier.
    for (int i = 0; i < LogNamePlaceholderNames.size() && i < int(std::size(values)); ++i)
        s.replace(LogNamePlaceholderNames.at(i), values[i], Qt::CaseInsensitive);
    return s;
}

QString BackupLogFileName(const TProgramContext &program, const QString &taskFile, const QString &logName,
                          const QString &destination, int backupCount, const QString &firstVolume)
{
    if (logName.isEmpty())
        return program.DefaultLogName;
    const QString pattern = replaceTaskName(logName, taskFile);
    QString result;
    if (pattern.startsWith(DestPlaceholder, Qt::CaseInsensitive) && !destination.isEmpty()
        && IsLabelPathResolvable(destination)) {
        // The label is resolved before the name placeholders are expanded. With a destination that
        // comes out as "E:\Bak" and the task file "Docs.ini", "%dest%\%taskname%.log" ends as
        // "E:\Bak\Docs.log" and, being absolute, stays out of the log folder.
        const QString dest = ExpandNamePlaceholders(ResolveLabelPath(destination, false), firstVolume, backupCount);
        result = ExpandLogPlaceholders(pattern, dest);
    } else {
        // A destination that is empty or whose label cannot be resolved goes in as it stands,
        // whereas MakeLogFileName returns the default log name in that case.
        result = ExpandLogPlaceholders(pattern, destination);
    }
    return inLogFolder(program, result);
}

QString LogNameOfTaskFile(const TProgramContext &program, const QString &taskFile, const QString &section)
{
    const auto ini = openTaskFile(taskFile);
    if (!ini)
        return program.DefaultLogName;
    const QString pattern = ini->ReadString(section, QStringLiteral("LogName"), QString());
    if (pattern.isEmpty())
        return program.DefaultLogName;
    // The task name goes in last, so percent signs in the name of the task file are not taken for
    // placeholders. No destination is known here, and "%dest%" becomes empty.
    return inLogFolder(program, replaceTaskName(ExpandLogPlaceholders(pattern, QString()), taskFile));
}

QString MakeLogFileName(const TProgramContext &program, const QString &pattern, const QString &taskFile,
                        const QString &destination, bool putInLogFolder)
{
    if (pattern.isEmpty())
        return {};
    QString s = pattern;
    if (s.contains(TaskNamePlaceholder, Qt::CaseInsensitive)) {
        // Without a task file the name would lose its distinguishing part, so the result is empty
        // instead of the default log name.
        if (taskFile.isEmpty())
            return {};
        s = replaceTaskName(s, taskFile);
    }
    if (!s.startsWith(DestPlaceholder, Qt::CaseInsensitive)) {
        s = ExpandLogPlaceholders(s, destination);
    } else {
        QString resolved;
        // The default log name is returned as it is, whatever putInLogFolder says.
        if (destination.isEmpty() || !ResolveLabelPath(destination, false, resolved))
            return program.DefaultLogName;
        s = ExpandLogPlaceholders(s, resolved);
    }
    return putInLogFolder ? inLogFolder(program, s) : s;
}

QString LogFileNameOfTask(const TProgramContext &program, const QString &pattern, const QString &taskFile)
{
    // With no destination passed, a pattern starting with "%dest%" gives the default log name;
    // other relative names come back without the log folder.
    return MakeLogFileName(program, pattern, taskFile, QString(), false);
}

QString LogFileNameForDest(const TProgramContext &program, const QString &pattern, const QString &taskFile,
                           const QString &destination)
{
    return MakeLogFileName(program, pattern, taskFile, destination, false);
}

QString LogFileNameInFolder(const TProgramContext &program, const QString &pattern, const QString &taskFile,
                            bool putInLogFolder)
{
    return MakeLogFileName(program, pattern, taskFile, QString(), putInLogFolder);
}

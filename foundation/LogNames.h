// Log file names of tasks: the log-name placeholders and the log file derived from a task file's
// pattern. Replacement ignores case and replaces every occurrence. Nothing here raises: a task
// file that cannot be read gives the default log file name. The program context gives the log
// folder and the default log file name.
#pragma once

#include <QString>

struct TProgramContext;

// "%date%", "%time%", "%yaw%", "%yam%", "%year%", "%username%", "%computername%", "%dest%",
// "%drive%" and "%volume%" replaced for the destination.
QString ExpandLogPlaceholders(const QString &pattern, const QString &destination);
// The log file of a backup task (tasks/TaskSummary.h reads the values from its file): the default
// log without a pattern (its "LogName"); else the pattern with "%taskname%" and the log
// placeholders replaced, a pattern starting with "%dest%" for the destination with its label
// resolved and its name placeholders expanded (volume of the first entry, run count) when the
// label's medium is there; a name that is not absolute goes into the log folder.
QString BackupLogFileName(const TProgramContext &program, const QString &taskFile, const QString &logName,
                          const QString &destination, int backupCount, const QString &firstVolume);
// The log file named in the given section of a restore, verify or clean-up task file.
QString LogNameOfTaskFile(const TProgramContext &program, const QString &taskFile, const QString &section);
// A log file name from a pattern; empty for an empty pattern, or for a pattern with "%taskname%"
// when no task file is named.
QString MakeLogFileName(const TProgramContext &program, const QString &pattern, const QString &taskFile,
                        const QString &destination, bool putInLogFolder);
QString LogFileNameOfTask(const TProgramContext &program, const QString &pattern, const QString &taskFile);
QString LogFileNameForDest(const TProgramContext &program, const QString &pattern, const QString &taskFile,
                           const QString &destination);
QString LogFileNameInFolder(const TProgramContext &program, const QString &pattern, const QString &taskFile,
                            bool putInLogFolder);

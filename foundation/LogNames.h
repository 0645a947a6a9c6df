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
// The log file of a backup task file (section "Global", key "LogName").
QString LogFileName(const TProgramContext &program, const QString &taskFile);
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

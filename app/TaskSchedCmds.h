// The program's connection to the task service, opened on first use and kept, and the
// main window's command that makes a scheduled task for backup task files.
#pragma once

#include <QString>
#include <QStringList>

class TWinTaskScheduler;

// The connection (null when the service cannot be reached; status then holds its code).
TWinTaskScheduler *ProgramTaskScheduler(quint32 *status = nullptr);
// The comma list of task files, each quoted when it holds a blank or a comma.
QString TaskFileList(const QStringList &files);
// Runs the wizard for a new scheduled task of the task files (again while it asks for a
// retry); 1 when a task was registered.
int NewScheduledTask(const QString &taskFolder, const QStringList &files);

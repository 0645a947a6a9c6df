// The commands that show a run's log in the shared text viewer: the end of a backup run, the
// tools and the main window's "show log" use them.
#pragma once

#include <QString>

#include <functional>

struct TProgramContext;

// Program: the program's default log and printer settings.
// Shows a log file (an empty name: the default log) with sections, errors, search, print, font
// and encoding; its delete command only when AllowDelete. Non-modal when Modeless (the task
// window is visible), modal otherwise. A viewer already open is closed first. False when the
// file does not exist.
bool ShowLogViewer(const TProgramContext &Program, const QString &FileName, bool AllowDelete, bool Modeless = false);

// Shows the log of a run or task (LastLog). When that file does not exist, a box offers
// "Select" (SelectLog picks another file; false: nothing more) and "Default" (the default log).
// With CheckEnabled, a run that wrote no log (LogWritten false), like a log that cannot be shown,
// ends with the box "No log available!".
void ViewLastLog(const TProgramContext &Program, const QString &LastLog, bool CheckEnabled, bool AllowDelete,
              bool LogWritten, const std::function<bool(QString &)> &SelectLog, bool Modeless = false);

// Running the task files of the restore, verify and clean-up tools that the command line names
// ("orvane /restore x.rsj", "/verify", "/clean"): one unattended run per file of the list.
#pragma once

#include "foundation/ProgramSettings.h"
#include "engine/RunRequest.h"

#include <QString>

class TToolUi;
struct TProgramContext;

enum class TToolKind { Restore, Verify, Cleanup };

// Runs the files of a comma list (items may be quoted; placeholders expanded, resolved against the
// task folder with the tool's extension) one after the other until one returns TBuResult::Error, each
// with the request (its TaskFile set to the file). Each run sets the program result code
// (ResultCode, the controller's); a missing file sets 1 and is reported: with the error message when the user started the program
// (StartAppKind 0) in a mode that is not quiet, else as an error event (when the program's event
// source is registered). The program result code
// of the list is that of its first failed run (a later success does not hide it). Returns the
// last run's result (TBuResult::OK when nothing ran).
// Program: the program that starts the runs. Ui: the windows of the runs (null: none, the runs
// show nothing).
TBuResult RunToolTaskList(TToolKind Kind, const QString &Tasks, const TRunRequest &Request, int &ResultCode,
                          const TProgramContext &Program, TToolUi *Ui = nullptr);

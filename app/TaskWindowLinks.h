// The task window's commands that need the main window: the verify window for the open task's
// backup and the scheduled-task wizard for it.
#pragma once

#include <QString>

struct TMainWindowLinks;
struct TProgramContext;
struct TToolWindowHooks;

// Fills the links of those commands; Program (the task folder of the wizard) and Hooks (what the
// main window hands the verify window) outlive the links.
void SetTaskCommandLinks(TMainWindowLinks &Links, const TProgramContext &Program, const TToolWindowHooks &Hooks);

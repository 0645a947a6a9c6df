// The task window's commands that need the main window: the verify window for the open task's
// backup and the scheduled-task wizard for it.
#pragma once

#include <QString>

struct TMainWindowLinks;

// Fills the links of those commands.
void SetTaskCommandLinks(TMainWindowLinks &Links);

// The filter of the open and save dialogs of backup tasks.
#pragma once

#include <QString>

// "Backup tasks|*.buj|all|*.*", translated.
QString BackupTasksFilter();

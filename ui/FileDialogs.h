// The open and save dialogs of task and settings files.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// A filter in the program's form, "name|pattern|name|pattern" ("Backup tasks|*.buj|all|*.*"), as
// the name filters of a file dialog ("Backup tasks (*.buj)", "all (*.*)").
QStringList FileDialogFilters(const QString &filter);
// The open (save false) or save dialog of a task or settings file: its title, the folder or file
// it starts at (Windows path), the filter in the program's form and the extension a name without
// one gets. The dialog is wide enough for its name, size, type and date columns, which keep
// their texts whole. The chosen file as a Windows path; empty when cancelled.
QString AskFileName(QWidget *parent, bool save, const QString &title, const QString &start, const QString &filter,
                    const QString &defaultExt);

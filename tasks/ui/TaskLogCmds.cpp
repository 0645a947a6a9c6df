/*
 * Builds the log submenu of the task window and carries out its items. Each item's lambda passes
 * the form to one of the click functions. Showing a log goes through the two callbacks held in the
 * one shared TTaskLogViewer, which are tested before use because they may be unset; deleting works
 * on the file directly. LastLogFile of the open task links the commands: viewing and deleting
 * start from it, and both may set it anew, after a change of the log settings or after a deletion.
 */
#include "tasks/ui/TaskLogCmds.h"

#include "foundation/ProgramContext.h"
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/OptionPages.h"
#include "tasks/ui/TaskDialogs.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/InitProg.h"
#include "foundation/LogNames.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinPath.h"
#include "ui/ShowMessageDlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>

namespace {

// The option page of the log settings in the list of "Other options".
constexpr int LogSettingsRow = 3;

QString rsLogDisabled() { return gtx("Logging is disabled for opened task!\r\nChange settings?"); }
QString rsDeleteLogFile() { return gtx("Delete log file \"%s\"?"); }
QString rsNoLogAvailable() { return gtx("No log available!"); }
QString rsLoadLog() { return gtx("Load log"); }

// The place of the delete question: 250 pixels right of and 50 below the window's corner.
QPoint deletePos(const TBackupForm &Form)
{
    return Form.mapToGlobal(QPoint(250, 50));
}

} // namespace

// The single viewer record is created on the first call with both callbacks empty. It is returned
// by reference, so what is assigned to it here is seen by later callers.
TTaskLogViewer &TaskLogViewer()
{
    static TTaskLogViewer viewer;
    return viewer;
}

QString TaskLogToDelete(const QString &LastLog, const QString &DefaultLog)
{
    if (!LastLog.isEmpty() && FileExists(LastLog))
        return LastLog;
    if (!DefaultLog.isEmpty() && FileExists(DefaultLog))
        return DefaultLog;
    return QString();
}

// Has to be called after the file is removed, since it tests what is left: if the default log was
// the one deleted, the result is empty.
QString TaskLogAfterDelete(const QString &DefaultLog)
{
    return !DefaultLog.isEmpty() && FileExists(DefaultLog) ? DefaultLog : QString();
}

QMenu *AddTaskLogMenu(TBackupForm &Form, QMenu &Menu)
{
    QMenu *logs = Menu.addMenu(gtx("&Logs"));
    logs->setObjectName(QStringLiteral("pmLogs"));
    QMenu *current = logs->addMenu(gtx("&Current log"));
    current->setObjectName(QStringLiteral("pmCurrentLog"));
    // The lambda keeps a reference to the form. The form is also the context object of the
    // connection, so Qt drops the connection when the form is destroyed.
    QAction *show = current->addAction(gtx("&Show ..."), &Form, [&Form] { TaskLogViewClick(Form); });
    show->setObjectName(QStringLiteral("ShowLogItem"));
    QAction *del = current->addAction(gtx("&Delete ..."), &Form, [&Form] { TaskLogDeleteClick(Form); });
    del->setObjectName(QStringLiteral("DeleteLogItem"));
    QAction *other = logs->addAction(gtx("Show &other ..."), &Form, [&Form] { TaskLogShowOtherClick(Form); });
    other->setObjectName(QStringLiteral("ViewLogFileItem"));
    // Without the program's viewer there is nothing to show.
    QObject::connect(logs, &QMenu::aboutToShow, logs, [show, other] {
        // Read at each opening of the menu, so callbacks handed over after the menu was built
        // still enable the items.
        const TTaskLogViewer &v = TaskLogViewer();
        show->setEnabled(bool(v.ViewLastLog));
        other->setEnabled(bool(v.ShowLogViewer));
    });
    return logs;
}

void TaskLogViewClick(TBackupForm &Form)
{
    TTaskFile &task = Form.Editor.Task;
    TTaskSettings &s = task.Settings;
    // Only the two low bits decide whether logging counts as off: mode 4 gives 4 & 3 = 0 and asks,
    // mode 6 gives 2 and does not. Whoever declines still gets to the viewer below.
    if ((s.TaskLogMode & 3) == 0 && ConfirmDialog(rsLogDisabled())) {
        // The dialog works on a copy with mode 1 preset, so cancelling leaves the task's settings
        // as they were.
        TTaskSettings edited = s;
        edited.TaskLogMode = 1;
        const bool confirmed = Form.Pages && Form.Pages->LogDialog ? Form.Pages->LogDialog(edited)
                                                                  : EditLogSettings(Form.Program, Form.sbMenu, edited);
        if (confirmed) {
            s.TaskLogMode = edited.TaskLogMode;
            s.TaskLogName = edited.TaskLogName;
            // the log page, when it is shown, shows the new mode
            if (Form.Pages && Form.pcMain->currentWidget() == Form.tsOptions
                && Form.Pages->lbOptions->currentRow() == LogSettingsRow)
                Form.Pages->ShowOptionsPage(LogSettingsRow);
            // Worked out after TaskLogName is stored, because the new name goes into it. An empty
            // name leads to the default log, an absolute path is taken as it stands, and a bare
            // "daily.log" is put into the log folder.
            const QString name = LogFileNameForDest(Form.Program, s.TaskLogName, task.LoadedTaskName, s.Destination);
            task.LastLogFile = name.isEmpty()         ? Form.Program.DefaultLogName
                               : IsAbsolutePath(name) ? name
                                                      : AddPathDelimiter(GetLogFolder(Form.Program)) + name;
            Form.Editor.Changed();
            // Lets pending events such as repaints run before the viewer is called.
            QApplication::processEvents();
        }
    }
    if (TaskLogViewer().ViewLastLog)
        TaskLogViewer().ViewLastLog(task.LastLogFile, false, true);
}

void TaskLogDeleteClick(TBackupForm &Form)
{
    TTaskFile &task = Form.Editor.Task;
    const QString name = TaskLogToDelete(task.LastLogFile, Form.Program.DefaultLogName);
    if (name.isEmpty()) {
        ErrorDialogAt(deletePos(Form), rsNoLogAvailable());
        return;
    }
    // The question shows the bare file name, while the removal below gets the full path.
    if (!ConfirmDialogAt(deletePos(Form), SafeFormat(rsDeleteLogFile(), ExtractFileName(name))))
        return;
    RemoveFileForced(name);
    task.LastLogFile = TaskLogAfterDelete(Form.Program.DefaultLogName);
}

void TaskLogShowOtherClick(TBackupForm &Form)
{
    const QString folder = GetLogFolder(Form.Program);
    QString file;
    if (Form.PickOpenFile) {
        file = Form.PickOpenFile(rsLoadLog(), folder);
    } else {
        // Turns the "text|pattern" form into Qt's: "Log files|*.log" and "all|*.*" become "Log
        // files (*.log);;all (*.*)". Each bar becomes an opening bracket, and the closing ones are
        // added by hand.
        const QString filter = SafeFormat(gtx("Log files|*.%s"), QStringLiteral("log")).replace(u'|', QStringLiteral(" ("))
                               + QStringLiteral(");;") + gtx("all|*.*").replace(u'|', QStringLiteral(" (")) + u')';
        // Qt needs a path of the host system, the rest of the program a Windows path, hence the
        // conversion here and back again for the result.
        QFileDialog dlg(&Form, rsLoadLog(), win::toHostPath(folder), filter);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setDefaultSuffix(QStringLiteral("log"));
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            file = win::fromHostPath(dlg.selectedFiles().first());
    }
    if (!file.isEmpty() && TaskLogViewer().ShowLogViewer)
        TaskLogViewer().ShowLogViewer(file, true);
}

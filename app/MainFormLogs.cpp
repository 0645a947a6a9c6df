// The log commands of the main window: the task's log, the program's logs (errors, FTP, mail),
// another log chosen by the user, and the deletion of old logs.
#include "MainForm.h"
#include "MainFormParts.h"
#include "PrefsDialog.h"
#include "MainConsts.h"
#include "MainWindowConsts.h"
#include "SelectDateDlg.h"
#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinPath.h"
#include "ui/Application.h"
#include "ui/SelectDlg.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"
#include <QFileDialog>

using namespace MainWindowConsts;
using namespace mainform;

// An empty name stands for the default log. If the file is missing, the user can pick another log
// or take the default one; leaving that question without an answer ends the method and no viewer
// opens.
void TBuMainForm::ShowLogFile(const QString &logFile, bool modal)
{
    QString file = logFile.isEmpty() ? m_program->Context.DefaultLogName : logFile;
    if (!FileExists(file)) {
        const int r = ShowSelectDialogAt(ControlBottomRight(bbBuOpen), rsViewLog(),
                                         rsLogNotFound() + CrLf + file + CrLf + rsShowOtherLog(), TMsgDlgType::Confirmation, {},
                                         TButtonArray{rsSelect(), rsDefault()});
        // A negative answer means that nothing was chosen. Otherwise the low byte is the index of
        // the button: 0 for selecting a file, 1 for the default log.
        if (r < 0)
            return;
        if ((r & 0xFF) == 0) {
            // The missing name goes in as a starting point, so the file dialog opens in its folder
            // if that still exists.
            if (!selectLogFile(file))
                return;
        } else {
            file = m_program->Context.DefaultLogName;
        }
    }
    // A viewer opened with modal set to false may still be on the screen from an earlier call, so
    // it is closed before the next one opens.
    if (ShowTextDialog && ShowTextDialog->isVisible())
        ShowTextDialog->close();
    ShowTextFile(FormCaptionText(rsShowLogFile()), file, gtx("Previous section"), gtx("Next section"),
                 QStringLiteral("Orvane -"), gtx("Previous error"), gtx("Next error"), QStringLiteral("  *** "),
                 SafeFormat(rsLogFilesFilter(), QStringLiteral("log")) + QLatin1Char('|') + rsAllFilter(),
                 CenterMainFormPos, 0, modal ? TShowDlgType::Modal : TShowDlgType::Show,
                 TShowDlgButtons{TShowDlgBtn::Open, TShowDlgBtn::Erase, TShowDlgBtn::Print, TShowDlgBtn::Search, TShowDlgBtn::Section, TShowDlgBtn::Error, TShowDlgBtn::Font, TShowDlgBtn::Codepage},
                 m_program->Context.Settings.PrinterSettings, 0);
}

void TBuMainForm::showCurrentLog() { ShowLogFile(m_info.LogFile, false); }

void TBuMainForm::deleteCurrentLog()
{
    // A copy, so that the file deleted is the one named in the question even if m_info changes
    // while the dialog is open.
    const QString file = m_info.LogFile;
    if (file.isEmpty() || !FileExists(file)) {
        ErrorDialogAt(infoPaneBottomLeft(), rsNoLogAvailable());
        return;
    }
    if (ConfirmDialogAt(infoPaneBottomLeft(), SafeFormat(rsDeleteLogFile(), ExtractFileName(file))))
        RemoveFileForced(file);
}

// fileName is input and result: it gives the starting folder and is overwritten when the user
// picks a file. On cancel it keeps its value and the method returns false.
bool TBuMainForm::selectLogFile(QString &fileName)
{
    const QString folder = !fileName.isEmpty() && DirectoryExists(ExtractFilePath(fileName))
                               ? ExtractFilePath(fileName)
                               : GetLogFolder(m_program->Context);
    // Qt expects "Logs (*.log)" where a filter text has the form "Logs|*.log", so the bar becomes
    // an opening bracket, the closing one is added, and ";;" separates the two filters.
    const QString host = QFileDialog::getOpenFileName(
        this, rsLoadLog(), win::toHostPath(folder),
        SafeFormat(rsLogFilesFilter(), QStringLiteral("log")).replace(QLatin1Char('|'), QStringLiteral(" ("))
            + QStringLiteral(");;") + rsAllFilter().replace(QLatin1Char('|'), QStringLiteral(" (")) + QLatin1Char(')'));
    if (host.isEmpty())
        return false;
    fileName = win::fromHostPath(host);
    return true;
}

void TBuMainForm::selectAndShowLog()
{
    QString file = m_info.LogFile;
    if (selectLogFile(file))
        ShowLogFile(file, false);
}

// Unlike ShowLogFile, this offers no substitute for a missing file. It passes empty section and
// error texts and leaves out the two buttons that go with them.
void TBuMainForm::showProgramLog(const QString &fileName)
{
    const QString file = GetLogFolder(m_program->Context) + fileName;
    if (!FileExists(file)) {
        ErrorDialogAt(infoPaneBottomLeft(), SafeFormat(MainConsts::rsFileNotFound(), file));
        return;
    }
    ShowTextFile(FormCaptionText(rsShowLogFile()), file, {}, {}, {}, {}, {}, {},
                 SafeFormat(rsLogFilesFilter(), QStringLiteral("log")) + QLatin1Char('|') + rsAllFilter(),
                 CenterMainFormPos, 0, TShowDlgType::Modal,
                 TShowDlgButtons{TShowDlgBtn::Open, TShowDlgBtn::Erase, TShowDlgBtn::Print, TShowDlgBtn::Search, TShowDlgBtn::Font, TShowDlgBtn::Codepage},
                 m_program->Context.Settings.PrinterSettings, 0);
}

void TBuMainForm::deleteProgramLog(const QString &fileName, const QString &question)
{
    // Folder and name are joined without a separator, so the folder has to end with one.
    const QString file = GetLogFolder(m_program->Context) + fileName;
    if (!FileExists(file)) {
        ErrorDialogAt(infoPaneBottomLeft(), SafeFormat(MainConsts::rsFileNotFound(), file));
        return;
    }
    if (ConfirmDialog(question))
        RemoveFileForced(file);
}

void TBuMainForm::DeleteOldLogsAsked()
{
    TDateSelection selection = PresetLogDeleteSelection(m_program->Context.Settings.LogSettings.LogDelSettings, Now());
    if (!SelectLogDeleteDate(infoPaneBottomLeft(), rsDeleteLogsOlderThan(), selection))
        return;
    const QString folder = GetLogFolder(m_program->Context);
    // The time is read again here, so ages count from the moment after the dialog, not from when
    // it was opened.
    const int n = DeleteOldLogs(folder, selection, Now());
    InfoDialog(DeletedLogsText(folder, n));
}

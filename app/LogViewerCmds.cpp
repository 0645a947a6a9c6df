/*
 * Settles which log file to show and opens it in the shared text viewer. ViewLastLog starts from
 * the log of a run, asks for another one when that file is gone, and passes the name on to
 * ShowLogViewer. ShowLogViewer tests the file once more, closes a viewer that is still visible and
 * sets the buttons and the marks to jump to. Its false result comes back to ViewLastLog, which
 * then tells the user that there is no log.
 */
#include "LogViewerCmds.h"

#include "MainWindowConsts.h"

#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/InitProg.h"
#include "foundation/ProgramSettings.h"
#include "foundation/OrvUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/ExtSysUtils.h"
#include "ui/SelectDlg.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramContext.h"

using namespace MainWindowConsts;

bool ShowLogViewer(const TProgramContext &Program, const QString &FileName, bool AllowDelete, bool Modeless)
{
    const QString file = FileName.isEmpty() ? Program.DefaultLogName : FileName;
    // Tested before the open viewer is closed, so a missing file leaves that viewer on the screen.
    if (!FileExists(file))
        return false;
    if (ShowTextDialog && ShowTextDialog->isVisible())
        ShowTextDialog->close();
    TShowDlgButtons buttons{TShowDlgBtn::Open, TShowDlgBtn::Print, TShowDlgBtn::Search, TShowDlgBtn::Section, TShowDlgBtn::Error, TShowDlgBtn::Font, TShowDlgBtn::Codepage};
    if (AllowDelete)
        buttons.include(TShowDlgBtn::Erase);
    // every log header line begins with the product's internal name and " -"
    const QString &name = Program.Identity->VersionInfo.InternalName;
    // Without an internal name the mark would be just " -", which other lines may hold too; the
    // fallback makes it "Orvane -".
    const QString product = name.isEmpty() ? QStringLiteral("Orvane") : name;
    ShowTextFile(FormCaptionText(rsShowLogFile()), file, gtx("Previous section"), gtx("Next section"),
                 product + QStringLiteral(" -"), gtx("Previous error"), gtx("Next error"), QStringLiteral("  *** "),
                 SafeFormat(rsLogFilesFilter(), QStringLiteral("log")) + QLatin1Char('|') + rsAllFilter(),
                 CenterMainFormPos, 0, Modeless ? TShowDlgType::Show : TShowDlgType::Modal, buttons, Program.Settings.PrinterSettings, 0);
    return true;
}

void ViewLastLog(const TProgramContext &Program, const QString &LastLog, bool CheckEnabled, bool AllowDelete,
              bool LogWritten, const std::function<bool(QString &)> &SelectLog, bool Modeless)
{
    QString name = LastLog;
    if (!FileExists(name)) {
        const int r = ShowSelectDialog(rsViewLog(), rsLogNotFound() + QStringLiteral("\r\n") + name
                                                        + QStringLiteral("\r\n") + rsShowOtherLog(),
                                       TMsgDlgType::Confirmation, {}, TButtonArray{rsSelect(), rsDefault()});
        if (r < 0)
            return;
        // The low byte is the button's place in the array above: 0 is Select, 1 is Default. A
        // negative result has already left the method.
        if ((r & 0xFF) == 0) {
            if (!SelectLog || !SelectLog(name))
                return;
        } else {
            name = Program.DefaultLogName;
        }
    }
    // The left test comes first, so the viewer is not opened at all when a needed log was not
    // written.
    if ((CheckEnabled && !LogWritten) || !ShowLogViewer(Program, name, AllowDelete, Modeless))
        InfoDialog(rsNoLogAvailable(), 0);
}

// The main window's "Tasks and preferences" > "Export" and "Import": the questions before and the
// reports after the archive work of SettingsTransfer.
#include "MainForm.h"
#include "ProgramStart.h"
#include "SettingsTransfer.h"
#include "ToolsPage.h"
#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "platform/WinPath.h"
#include "ui/SelectDlg.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/ShowStringList.h"
#include "ui/WinUtils.h"

#include <QApplication>
#include <QFileDialog>

namespace {

QString rsExportTitle() { return gtx("Export program preferences and task files"); }
QString rsImportTitle() { return gtx("Import program preferences and task files"); }
QString rsContinue() { return gtx("Continue"); }

// The hourglass while the archive is written or read.
struct TBusyCursor
{
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

QString quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

} // namespace

void TBuMainForm::ExportSettingsAsked()
{
    const QPoint pos = infoPaneBottomLeft();
    const QString text = gtx("Export the program preferences and all configured tasks (backups, restores, etc.),")
                       + QStringLiteral("\r\n")
                       + gtx("preferably to a USB stick, so that you can import them later if necessary,")
                       + QStringLiteral("\r\n")
                       + gtx("e.g. in the event of problems or for use on another computer?");
    // The focus starts on "Continue", so that Enter goes on (the question has no option box,
    // which bit 8 of the preselection would tick; its low byte 0 names the first button).
    constexpr int FocusContinue = 0x100;
    if (ShowSelectDialogAt(pos, rsExportTitle(), text, TMsgDlgType::Confirmation, {}, TButtonArray{rsContinue()}, QString(), 0,
                           FocusContinue)
        != 0)
        return;
    TMainConfig &c = m_program->Config;
    QString folder = c.LastExpDir.isEmpty() ? m_program->Context.UserDocsDir : c.LastExpDir;
    if (!SelectDirectory(gtx("Select folder to which the program preferences and task files are to be exported"),
                         false, false, QString(), folder))
        return;
    c.LastExpDir = AddPathDelimiter(folder);
    const QString archive = c.LastExpDir + QLatin1String(ExportArchiveName);
    if (FileExists(archive)
        && !ConfirmDialogAt(pos, gtx("Archive ") + quoted(archive) + gtx(" already exists.") + QStringLiteral("\r\n")
                                     + gtx("Do you want to replace it?")))
        return;
    TExportResult r;
    {
        TBusyCursor busy;
        SaveConfig();
        r = ExportSettings(c.LastExpDir, Control().IniName, m_program->Context.TaskFolder);
    }
    // an archive that could not be written is no success, whatever went into it before
    if (!r.Error.isEmpty()) {
        ErrorDialogAt(pos, SafeFormat(gtx("Error writing to zip archive") + QStringLiteral(": %s"), r.Error));
        return;
    }
    const QString done = SafeFormat(gtx("%u tasks successfully exported to "), r.Count) + quoted(r.Archive);
    if (!r.Failed.isEmpty())
        ShowStringListAt(pos, rsExportTitle(), gtx("These tasks could not be exported:"), done, r.Failed);
    else if (r.Count == 0)
        ErrorDialogAt(pos, gtx("No tasks found in ") + quoted(m_program->Context.TaskFolder) + QLatin1Char('!'));
    else
        InfoDialogAt(pos, done);
}

void TBuMainForm::ImportSettingsAsked()
{
    const QString text = gtx("Do you want to import the formerly exported program preferences and task files?")
                       + QStringLiteral("\r\n")
                       + gtx("The current preferences (if selected) and all existing tasks of same name will be overwritten!");
    const int r = ShowSelectDialogAt(infoPaneBottomLeft(), rsImportTitle(), text, TMsgDlgType::Confirmation, {},
                                     TButtonArray{rsContinue()}, gtx("Import program preferences"));
    if (r < 0)
        return;
    ImportSettings((r & 256) != 0);
}

bool TBuMainForm::ImportSettings(bool withPrefs)
{
    const QPoint pos = infoPaneBottomLeft();
    TMainConfig &c = m_program->Config;
    const QString start = AddPathDelimiter(c.LastExpDir.isEmpty() ? m_program->Context.UserDocsDir : c.LastExpDir);
    QFileDialog dialog(this, rsImportTitle(), win::toHostPath(start),
                       gtx("Zip archives") + QStringLiteral(" (*.zip)"));
    dialog.setObjectName(QStringLiteral("ImportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("zip"));
    dialog.selectFile(QLatin1String(ExportArchiveName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString archive = win::fromHostPath(dialog.selectedFiles().constFirst());
    TImportResult r;
    {
        TBusyCursor busy;
        r = ::ImportSettings(archive, withPrefs, Control().IniName, m_program->Context.TaskFolder, [this] {
            m_program->Config.LoadFromIni(Control().IniName, Control());
            return m_program->Context.TaskFolder;
        });
    }
    if (r.PrefsImported) {
        // The task lists keep only entries whose files exist: read again now that they do, and
        // show the lists of the imported configuration (the old ones on the pages would be
        // taken over into it the next time a page is shown or the configuration saved).
        m_program->Config.LoadFromIni(Control().IniName, Control());
        LoadTaskList();
        if (m_toolsPage)
            m_toolsPage->ReloadLists();
    }
    if (r.PrefsMissing) {
        ErrorDialogAt(pos, gtx("Program preferences not found - Import canceled!"));
        return true;
    }
    if (!r.Error.isEmpty())
        ErrorDialogAt(pos, SafeFormat(gtx("Error reading from zip archive: %s"), r.Error));
    if (r.Count == 0)
        ErrorDialogAt(pos, gtx("No tasks imported from ") + quoted(archive) + QLatin1Char('!'));
    else
        InfoDialogAt(pos, SafeFormat(gtx("%u tasks successfully imported from "), r.Count) + quoted(archive)
                              + gtx(" to ") + quoted(r.TaskFolder));
    return true;
}

// The main window's menu and the commands behind its items that belong to no other part: the
// deletion of task files, the window placement, the web pages, the version and the update check.
#include "MainForm.h"
#include "MainFormParts.h"
#include "PrefsDialog.h"
#include "StartDlg.h"
#include "MainConsts.h"
#include "MainWindowConsts.h"
#include "AutoBackupsPage.h"
#include "ToolsPage.h"
#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "foundation/LanguageList.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinPath.h"
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/WizardDlg.h"
#include "ui/Application.h"
#include "ui/LanguageMenu.h"
#include "ui/OrvFormUtils.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "app/UpdateDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"
#include "ui/StatusWindow.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QToolButton>
#include <QUrl>

using namespace MainWindowConsts;
using namespace mainform;

namespace {

// Web pages of the help menu.
const QString HomePage = QStringLiteral("https://orvane.example.org/");
// Opened from the help menu and also by the update flow, which goes to this page whatever address
// it hands over.
const QString DownloadPage = QStringLiteral("https://orvane.example.org/download.html");
const QString DonatePage = QStringLiteral("https://orvane.example.org/donate.html");

} // namespace

// One QMenu is passed through the add methods, so the order of these calls is the order of the
// entries on the screen. The entries act through lambdas that call the window's methods at the
// time of the click.
void TBuMainForm::createMenus()
{
    m_mainMenu = new QMenu(this);
    m_mainMenu->setObjectName(QStringLiteral("pmMain"));
    QMenu *m = m_mainMenu;
    addTaskItems(m);
    addLogsMenu(m);
    addSettingsMenus(m);
    addHelpMenu(m);
    m->addSeparator();
    connect(item(m, QStringLiteral("pmiClose"), gtx("Close Orvane")), &QAction::triggered, this,
            [this] { EndProgram(); });
    // The menu opens at the lower right corner of the button. For a button 30 wide and 20 high
    // that is the point (30, 20) inside it, which mapToGlobal turns into the screen position popup
    // needs.
    connect(sbMenu, &QToolButton::clicked, this,
            [this] { m_mainMenu->popup(sbMenu->mapToGlobal(QPoint(sbMenu->width(), sbMenu->height()))); });

    // the utility programs come later
    createUtilsMenu();
    connect(sbUtils, &QToolButton::clicked, this,
            [this] { m_utilsMenu->popup(sbUtils->mapToGlobal(QPoint(sbUtils->width(), sbUtils->height()))); });
}

// The pages and the commands on backup tasks.
void TBuMainForm::addTaskItems(QMenu *m)
{
    connect(item(m, QStringLiteral("pmiBackups"), gtx("Manage backup tasks")), &QAction::triggered, this,
            [this] { ShowMainWindow(TMainPage::Backup); });
    connect(item(m, QStringLiteral("pmiAutoBackups"), gtx("Configure backup time schedules")), &QAction::triggered,
            this, [this] { ShowAutoBackups(); });
    connect(item(m, QStringLiteral("pmiTaskScheduler"), gtx("Use Windows Task Scheduler")), &QAction::triggered, this,
            [this] { ShowSchedulerPage(-1); });
    m->addSeparator();
    connect(item(m, QStringLiteral("pmiNewTask"), gtx("Create new backup task")), &QAction::triggered, this,
            [this] { EditBackupTask(QString()); });
    connect(item(m, QStringLiteral("pmiTbNewTask"), gtx("Create new Thunderbird backup")), &QAction::triggered, this,
            [this] {
                QString name;
                // NewMailProfileTask puts the name of the new task into name. The editor opens
                // when it returns true; otherwise the command ends here.
                if (NewMailProfileTask(m_program->Context, &m_program->Config.TaskWindow, this, name))
                    EditBackupTask(name);
            });
    connect(item(m, QStringLiteral("pmiEditTask"), gtx("Edit selected backup task")), &QAction::triggered, this,
            [this] {
                // The file name is tested as well because an empty name is what "Create new backup
                // task" passes to EditBackupTask; without the test this item could start a new
                // task instead of editing one.
                if (m_info.Shown && !m_info.File.isEmpty())
                    EditBackupTask(m_info.File);
            });
    connect(item(m, QStringLiteral("pmiStartTasks"), gtx("Start selected backup tasks")), &QAction::triggered, this,
            [this] { StartSelectedTasks(); });
    connect(item(m, QStringLiteral("pmiDelete"), gtx("Delete task files ...")), &QAction::triggered, this,
            [this] { deleteTaskFiles(); });
    m->addSeparator();
}

// "Logs": the selected task's log, the other logs of the program.
void TBuMainForm::addLogsMenu(QMenu *m)
{
    // The show and delete commands for the selected task take their file from m_info at the click.
    // The error, FTP and mail items pass a fixed name, which is looked up in the log folder.
    QMenu *logs = m->addMenu(gtx("Logs"));
    logs->setObjectName(QStringLiteral("pmiLogs"));
    QMenu *sel = logs->addMenu(gtx("Selected task"));
    sel->setObjectName(QStringLiteral("pmiSelectedTask"));
    connect(item(sel, QStringLiteral("pmiShowCurrentLog"), gtx("Show log ...")), &QAction::triggered, this,
            [this] { showCurrentLog(); });
    connect(item(sel, QStringLiteral("pmiDelCurrentLog"), gtx("Delete log ...")), &QAction::triggered, this,
            [this] { deleteCurrentLog(); });
    connect(item(sel, QStringLiteral("pmiLogSettings"), gtx("Edit log settings ...")), &QAction::triggered, this,
            [this] { editTaskLog(); });
    connect(item(logs, QStringLiteral("pmiSelectLog"), gtx("Show other log ...")), &QAction::triggered, this,
            [this] { selectAndShowLog(); });
    connect(item(logs, QStringLiteral("pmiErrorLog"), gtx("Show error log ...")), &QAction::triggered, this,
            [this] { showProgramLog(QStringLiteral("OrvErrors.log")); });
    connect(item(logs, QStringLiteral("pmiDeleteLogs"), gtx("Delete old log files ...")), &QAction::triggered, this,
            [this] { DeleteOldLogsAsked(); });
    QMenu *ftp = logs->addMenu(gtx("FTP communication log"));
    connect(item(ftp, QStringLiteral("pmiShowFtpLog"), gtx("Show ...")), &QAction::triggered, this,
            [this] { showProgramLog(QStringLiteral("OrvFtp.log")); });
    // Showing and deleting have to name the same file. The name is written out in both lambdas, so
    // a change to one needs the same change in the other; this holds for the mail log too.
    connect(item(ftp, QStringLiteral("pmiDelFtpLog"), gtx("Delete ...")), &QAction::triggered, this,
            [this] { deleteProgramLog(QStringLiteral("OrvFtp.log"), gtx("Delete FTP communication log file?")); });
    QMenu *mail = logs->addMenu(gtx("Mail delivery log"));
    connect(item(mail, QStringLiteral("pmiShowMailLog"), gtx("Show ...")), &QAction::triggered, this,
            [this] { showProgramLog(QStringLiteral("OrvSmtp.log")); });
    connect(item(mail, QStringLiteral("pmiDelMailLog"), gtx("Delete ...")), &QAction::triggered, this,
            [this] { deleteProgramLog(QStringLiteral("OrvSmtp.log"), gtx("Delete mail delivery log file?")); });
}

// "View", "Preferences", "Language", "Tasks and preferences" and the utility programs.
void TBuMainForm::addSettingsMenus(QMenu *m)
{
    QMenu *view = m->addMenu(gtx("View"));
    // The argument is a bit mask, 1 for the position and 2 for the size. Neither item sets both
    // bits, so the position kept in the configuration is not reset from here.
    connect(item(view, QStringLiteral("pmiDefPos"), gtx("Set to default position")), &QAction::triggered, this,
            [this] { resetWindows(1); });
    connect(item(view, QStringLiteral("pmiDefSize"), gtx("Set to default size")), &QAction::triggered, this,
            [this] { resetWindows(2); });
    QMenu *prefs = m->addMenu(gtx("Preferences"));
    prefs->setObjectName(QStringLiteral("pmiPreferences"));
    // The index in this array is the page number given to EditSettings, so the order has to match
    // the pages there. A new page needs an entry at the same place in both arrays: "Program start
    // ..." and "pmiStart" both stand at index 1 and lead to EditSettings(1).
    const char *const pages[] = {"View ...",          "Program start ...", "Shutdown ...",
                                 "Copy options ...",  "Security copies ...", "Log file ...",
                                 "Printer ...",       "Directories ...",   "Other ..."};
    const char *const pageItems[] = {"pmiView",    "pmiStart",   "pmiShutdown",    "pmiCopy", "pmiSecCopies",
                                     "pmiLogFile", "pmiPrinter", "pmiDirectories", "pmiOther"};
    // The count comes from pages alone, so a shorter pageItems would be read past its end. The
    // lambda captures i by value, as the loop variable is gone by the time of the click.
    for (int i = 0; i < int(std::size(pages)); ++i)
        connect(item(prefs, QLatin1String(pageItems[i]), gtx(pages[i])), &QAction::triggered, this,
                [this, i] { EditSettings(i); });
    QMenu *language = m->addMenu(gtx("Language"));
    language->setObjectName(QStringLiteral("pmiLanguage"));
    // The list is created once; if the menu is built again, the same list and its click handler
    // are used.
    if (!m_languages) {
        m_languages = std::make_unique<TLanguageList>(m_program->Context.Identity->Folder, QStringLiteral("Language.cfg"));
        m_languages->SetOnLanguageItemClick(
            [this](TLanguageMenuItems *, const TLangCodeString &code) { setLanguage(code); });
    }
    // The click handler is set and the menu attached before the names are loaded, so that whatever
    // the loading triggers finds both in place.
    new TLanguageMenu(language, m_languages.get());
    m_languages->LoadLanguageNames(m_program->Context.CurrentLangCode);
    QMenu *tasks = m->addMenu(gtx("Tasks and preferences"));
    connect(item(tasks, QStringLiteral("pmiExport"), gtx("Export")), &QAction::triggered, this,
            [this] { ExportSettingsAsked(); });
    connect(item(tasks, QStringLiteral("pmiImport"), gtx("Import")), &QAction::triggered, this,
            [this] { ImportSettingsAsked(); });
    connect(item(m, QStringLiteral("pmiUtilities"), gtx("Utility programs ...")), &QAction::triggered, this,
            [this] { EditUtilityPrograms(); });
}

void TBuMainForm::addHelpMenu(QMenu *m)
{
    QMenu *help = m->addMenu(gtx("Help"));
    help->setObjectName(QStringLiteral("pmiHelp"));
    // Qt shows the text after the tab in the shortcut column. It is display text and assigns no
    // shortcut, so the key itself has to be handled elsewhere.
    connect(item(help, QStringLiteral("pmiHelpContext"), rsDataBackups() + QStringLiteral("\tF1")),
            &QAction::triggered, this, [] { ShowHelpTopic(QStringLiteral("orv-panel.html")); });
    connect(item(help, QStringLiteral("pmiHelpOverview"), gtx("Overview") + QStringLiteral("\tF2")),
            &QAction::triggered, this, [] { ShowHelpTopic(); });
    connect(item(help, QStringLiteral("pmiLicense"), gtx("License")), &QAction::triggered, this,
            [] { ShowHelpTopic(QStringLiteral("orv-info.html#license")); });
    connect(item(help, QStringLiteral("pmiVersion"), rsVersion()), &QAction::triggered, this,
            [this] { ShowVersionInfo(); });
    connect(item(help, QStringLiteral("pmiChangelog"), gtx("Changelog")), &QAction::triggered, this, [this] {
        // The file name goes through gtx as well, so a translation can name a changelog in its own
        // language.
        const QString file = m_program->Context.Identity->Folder + gtx("changelog-e.txt");
        if (!FileExists(file)) {
            ErrorDialogAt(infoPaneBottomLeft(), SafeFormat(MainConsts::rsFileNotFound(), file));
            return;
        }
        ShowTextFileSimple(FormCaptionText(rsShowLogFile()), file, CenterMainFormPos, TShowDlgType::Modal,
                           TShowDlgButtons{TShowDlgBtn::Open, TShowDlgBtn::Print}, m_program->Context.Settings.PrinterSettings, false, 0);
    });
    connect(item(help, QStringLiteral("pmiRefs"), rsReferences()), &QAction::triggered, this,
            [] { InfoDialog(rsAcknowledgements()); });
    connect(item(help, QStringLiteral("pmiCheckUpdate"), gtx("Check for update ...")), &QAction::triggered, this,
            [this] { UpdateFlow()->CheckForUpdate(); });
    help->addSeparator();
    connect(item(help, QStringLiteral("pmiHomepage"), gtx("Homepage")), &QAction::triggered, this,
            [this] { openWebPage(HomePage); });
    connect(item(help, QStringLiteral("pmiDownload"), gtx("Download")), &QAction::triggered, this,
            [this] { openWebPage(DownloadPage); });
    QAction *donate = item(help, QStringLiteral("pmiDonate"), gtx("Donate"));
    donate->setVisible(false);
    connect(donate, &QAction::triggered, this, [this] { openWebPage(DonatePage); });
}

// Deletes the chosen task files one by one, with a question for each. The configuration and the
// task list follow the files that were really removed, so a refused or failed deletion changes
// neither.
void TBuMainForm::deleteTaskFiles()
{
    using namespace MainWindowConsts;
    // A lock file in this folder is taken as the sign of a running backup, and no task file may
    // disappear during one.
    if (LockFileExists(m_program->Context.IniDir)) {
        ErrorDialog(rsBackupRunningNoDelete());
        return;
    }
    syncListFromWidget();
    TMainConfig &c = m_program->Config;
    const QString start = c.CurrentTask.isEmpty() ? m_program->Context.TaskFolder : ExtractFilePath(c.CurrentTask);
    // Turns a filter such as "Tasks|*.buj" into the form Qt expects, "Tasks (*.buj)". The text is
    // copied first because replace changes the string it is called on.
    const auto filterOf = [](const QString &f) {
        QString s = f;
        return s.replace(QLatin1Char('|'), QStringLiteral(" (")) + QLatin1Char(')');
    };
    const QStringList filters = {filterOf(SafeFormat(rsBackupTasksFilter(), QStringLiteral("buj"))),
                                 filterOf(SafeFormat(rsRestoreTasksFilter(), QStringLiteral("rsj"))),
                                 filterOf(SafeFormat(rsCleanupTasksFilter(), QStringLiteral("cuj"))),
                                 filterOf(SafeFormat(rsVerifyTasksFilter(), QStringLiteral("vfj"))),
                                 filterOf(rsAllFilter())};
    // Only the backup page exists so far: it preselects backup tasks.
    QString selected = filters.first();
    const QStringList hosts = QFileDialog::getOpenFileNames(this, rsDeleteSelectedTasks(), win::toHostPath(start),
                                                            filters.join(QStringLiteral(";;")), &selected);
    if (hosts.isEmpty())
        return;
    QStringList files;
    // The dialog returns host paths. They are converted back because the comparisons with the
    // configuration and the deletion below work with the program's own form.
    for (const QString &h : hosts)
        files << win::fromHostPath(h);
    // Files with schedules are determined before the first deletion, so they are reported together
    // in one message and not between the questions. The loop works on the list as this call leaves
    // it.
    const QStringList scheduled = TakeScheduledTasks(files, c.AutoTasks);
    if (!scheduled.isEmpty())
        ErrorDialog(rsTasksHaveSchedules() + scheduled.join(CrLf));
    bool backupDeleted = false;
    for (const QString &file : files) {
        const TTaskFileKind kind = TaskFileKindOf(file);
        // Upper and lower case are treated as equal, as in Windows file names. The result goes
        // into the wording of the question, and it has to be found before ForgetDeletedTask
        // changes the configuration.
        const bool current = CurrentTaskOfKind(c, kind).compare(file, Qt::CaseInsensitive) == 0;
        if (!ConfirmDialog(DeleteTaskQuestion(file, current)))
            continue;
        // The result is 0 on success, otherwise a system error code that is shown as text. After
        // an error the loop goes on with the next file, and the configuration keeps its entries
        // for this one.
        const int error = RemoveFile(file, false);
        if (error != 0) {
            ErrorDialog(SystemErrorText(quint32(error)));
            continue;
        }
        ForgetDeletedTask(c, file);
        // Once true, this stays true, so a single deleted backup task is enough to fill the list
        // again, and that happens once after the loop. Deleting restore, cleanup or verify tasks
        // alone does not cause it.
        backupDeleted = backupDeleted || kind == TTaskFileKind::Backup;
    }
    if (backupDeleted) {
        fillList();
        SelectCurrentTask();
    }
}

// Bit 1 moves the window to (50, 50) and bit 2 gives it the default client size. The value 3 does
// both and also overwrites the stored FormPos, so that the old placement is not kept there.
void TBuMainForm::resetWindows(int bits)
{
    if (bits & 1)
        SetLeftTop(50, 50);
    if (bits & 2)
        SetClientSize(m_defWidth, m_defHeight);
    if ((bits & 3) == 3) {
        TFormPos &pos = m_program->Config.FormPos;
        pos.xprim = pos.yprim = pos.xmult = pos.ymult = 50;
        pos.w = m_defWidth;
        pos.h = m_defHeight;
    }
}

void TBuMainForm::openWebPage(const QString &url)
{
    // openUrl reports whether the address could be handed to the system. A page that then fails to
    // load in the browser gives no message here.
    if (!QDesktopServices::openUrl(QUrl(url)))
        ErrorDialog(SafeFormat(rsWebNotAvailable(), url));
}

void TBuMainForm::ShowVersionInfo()
{
    // name and bitness, the version once, the date the program was built
    QString text = ProgramTitle() + BitnessSuffix() + QStringLiteral(" (") + rsVersion() + QLatin1Char(' ')
                   + GetProgVersion(*m_program->Context.Identity, 3, QStringLiteral("0.0.0.0")) + QLatin1Char(')');
    // A value of 0 or less means that no build date is known; the dash and the date are then left
    // out.
    if (const TDateTime built = ProgramBuildDate(*m_program->Context.Identity); built > 0)
        text += QStringLiteral(" - ") + DateToStr(built);
    InfoDialog(text + CrLf + NoticeText());
}

// The object is created on the first call and shared by the menu item and the automatic check.
// Settings such as AutoStart and Portable are copied at that moment, so they must have their final
// values before the first call.
TUpdateFlow *TBuMainForm::UpdateFlow()
{
    if (!m_updateFlow) {
        TUpdateFlow::THost h;
        h.CfgFile = m_program->Context.CfgFileName;
        h.PasswordKey = m_program->Context.PasswordKey;
        h.ProgramVersion = m_program->Context.Identity->VersionInfo.Version;
        h.DocsDir = m_program->Context.UserDocsDir;
        h.AutoStart = Control().StartTask;
        h.Portable = Control().IsPortable;
        // Evaluated when the update flow asks, not now: the program is idle if this window has no
        // run active and no status window is visible. A status window that does not exist counts
        // as not visible.
        h.ProgramIdle = [this] { return !m_runActive && !(StatusWindow && StatusWindow->isVisible()); };
        h.OpenWebPage = [this](const QString &) { openWebPage(DownloadPage); };
        // The paths are put together here without a check that the files exist.
        h.Ssl.Root = m_program->Context.Identity->Folder + QStringLiteral("orvaneroot.pem");
        h.Ssl.Cert = m_program->Context.Identity->Folder + QStringLiteral("orvane.crt");
        h.Ssl.Key = m_program->Context.Identity->Folder + QStringLiteral("orvane.key");
        m_updateFlow = new TUpdateFlow(this, h, m_program->Context.Settings.StartSettings);
    }
    return m_updateFlow;
}

void TBuMainForm::AutoCheckForUpdate()
{
    // UpdateCheck is read at each call, unlike the values that UpdateFlow copies once.
    UpdateFlow()->AutoCheckForUpdate(Control().UpdateCheck);
}

// The utilities menu of the main window: the companion programs of the program folder, the
// restore program with the current task's destination, and the user's own utility programs.
#include "AppListDlg.h"
#include "ExternalPrograms.h"
#include "MainForm.h"
#include "ProgramStart.h"
#include "foundation/ProgramSettings.h"
#include "foundation/FileUtils.h"
#include "foundation/GetText.h"
#include "foundation/InitProg.h"
#include "platform/WinProcess.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

#include <QCheckBox>
#include <QFont>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

void TBuMainForm::StartProgram(const QString &name, const QString &arguments)
{
    const QString file = ExternalProgramHostFile(name, m_program->Context.Identity->Folder);
    if (!file.isEmpty()) {
        win::ProcessHandle process;
        win::ShellExecute(QStringLiteral("open"), file, arguments, QString(), process);
        win::CloseProcess(process);
        return;
    }
    const QPoint pos = cbSysTray ? ControlBottomLeft(cbSysTray) + QPoint(0, 10) : QPoint();
    ErrorDialogAt(pos, gtx("Program ") + QLatin1Char('"') + name + QLatin1Char('"') + gtx(" not found!"));
}

void TBuMainForm::EditUtilityPrograms()
{
    TAppList &list = m_program->Config.AppList;
    if (!ShowAppListDialog(ControlBottomRight(sbUtils), gtx("Edit list of utility programs"), list, m_program->Context.Identity->Folder))
        return;
    BuildAppMenu(m_utilsMenu, m_utilsMenuSize, list, [this](QAction *, const QString &file) { StartProgram(file); });
    SaveConfig();
}

void TBuMainForm::addCompanionItems(QMenu *m, bool tray)
{
    // The entries of the companion programs show only where the program stands beside orvane
    // (looked at whenever the menu opens): only the starter is part of this system.
    const QString folder = m_program->Context.Identity->Folder;
    const auto showWhenThere = [m, folder](QAction *a, const QString &program) {
        connect(m, &QMenu::aboutToShow, a, [a, program, folder] {
            a->setVisible(!ExternalProgramHostFile(program, folder).isEmpty());
        });
        a->setVisible(!ExternalProgramHostFile(program, folder).isEmpty());
    };
    // the notification menu's items carry "Tray" after the name, so that each name is found once
    const auto add = [this, tray, &showWhenThere](QMenu *menu, const char *name, const QString &caption,
                                                  const QString &program, auto handler) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name) + (tray ? QStringLiteral("Tray") : QString()));
        connect(a, &QAction::triggered, this, handler);
        showWhenThere(a, program);
        return a;
    };
    const QString agenda = QStringLiteral("OrvAgenda.exe"), restoreProgram = QStringLiteral("OrvRestore.exe");
    add(m, "pmiSched", gtx("Configure backup schedules"), agenda, [this, agenda] { StartProgram(agenda); });
    QMenu *restore = m->addMenu(gtx("External Restore program"));
    restore->menuAction()->setObjectName(QStringLiteral("pmiExtRestore") + (tray ? QStringLiteral("Tray") : QString()));
    showWhenThere(restore->menuAction(), restoreProgram);
    add(restore, "pmiRestoreSingleFiles", gtx("Restore files"), restoreProgram, [this, restoreProgram] {
        StartProgram(restoreProgram, RestoreFilesArguments(m_info.Ftp, edBuDest ? edBuDest->text() : QString()));
    });
    add(restore, "pmiRestoreFromZip", gtx("Restore from zip archive"), restoreProgram, [this, restoreProgram] {
        StartProgram(restoreProgram, RestoreFromZipArguments(m_program->Context, m_program->Config.CurrentTask));
    });
    const auto starts = [this](const QString &program) { return [this, program] { StartProgram(program); }; };
    const QString starter = QStringLiteral("OrvStarter.exe"), mail = QStringLiteral("MailSaver.exe"),
                  gadget = QStringLiteral("GadgetSaver.exe"), watch = QStringLiteral("OrvWatchdog.exe");
    add(m, "pmiOrvAgenda", gtx("Start Backup under different account"), starter, starts(starter));
    add(m, "pmiMailSaver", gtx("Thunderbird mail backup"), mail, starts(mail));
    add(m, "pmiGadgetSaver", gtx("Portable device backup"), gadget, starts(gadget));
    add(m, "pmiOrvWatch", tray ? gtx("Real time backup monitoring") : gtx("Real time backup with OrvWatchdog"), watch,
        starts(watch));
}

void TBuMainForm::createUtilsMenu()
{
    m_utilsMenu = new QMenu(this);
    m_utilsMenu->setObjectName(QStringLiteral("pmUtils"));
    QMenu *m = m_utilsMenu;
    QAction *header = m->addAction(gtx("Utilities"));
    QFont hf = header->font();
    hf.setBold(true);
    header->setFont(hf);
    m->addSeparator();
    addCompanionItems(m, false);
    m_utilsMenuSize = int(m->actions().size());
    // The list is read with the configuration after the menus are made (and again by an import):
    // its items are put in place whenever the menu opens.
    connect(m, &QMenu::aboutToShow, this, [this] {
        BuildAppMenu(m_utilsMenu, m_utilsMenuSize, m_program->Config.AppList,
                     [this](QAction *, const QString &file) { StartProgram(file); });
    });
}

// The gallery of the whole program: the main window with its pages, and every window and dialog a
// person reaches from it (its buttons, its menu, the task window, the wizard, the tool windows,
// the preferences, the logs, ...) and the dialogs behind their "..." buttons, in the light and the
// dark style, in English and German; CTest runs it at the scales 1.0 and 1.5. Each window is
// checked (controls inside the window, captions not cut off, no overlapping controls, no shared
// accelerator, Tab reaches every enabled control once, Enter and Esc as the form kit defines) and
// written to <build>/screenshots/gallery/ for a look.
#include "foundation/ProgramContext.h"
#include "support/ShippedLanguage.h"
#include "support/OwnProgramContext.h"
#include "app/MainForm.h"

#include "foundation/ProgramSettings.h"
#include "foundation/GetText.h"
#include "foundation/InitProg.h"
#include "foundation/OrvUtils.h"
#include "support/TempDrives.h"
#include "support/gui/Gallery.h"
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "tasks/ui/WizardDlg.h"
#include "ui/StyleUtils.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

// a desktop screen of 1920 x 1080 pixels (1280 x 720 at the scale 1.5)
ORV_GUI_SCREENS("one-screen-1080");

namespace {

const QString Ini = QStringLiteral("C:\\Cfg\\orvane.ini");

// Runs end at once: the gallery starts none, a stray click must not back anything up.
class NoRuns : public TRunService
{
public:
    int started = 0;
    TBuResult DoBackupJob(const TRunRequest &) override
    {
        ++started;
        return TBuResult::OK;
    }
};

class Gallery : public ::testing::TestWithParam<std::tuple<QString, QString>>
{
protected:
    void SetUp() override
    {
        const auto [style, lang] = GetParam();
        orvtest::useShippedLanguage(lang);
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(style == QLatin1String("dark"));
        tag = style + QLatin1Char('-') + lang;
        // the program's own name and version, as orvane sets them at its start (its windows and
        // status bar show them; the pictures of the README come from here)
        QApplication::setApplicationName(QStringLiteral("Orvane"));
        QApplication::setApplicationVersion(QStringLiteral(ORV_VERSION));
        QString title, buildDate;
        InitVersionInfo(own.program, QStringLiteral("Orvane"), BuildVersion(), NoticeText(), 3, title, buildDate);

        drives.write(QStringLiteral("C:\\Data\\Letters\\letter.txt"), "dear");
        drives.write(QStringLiteral("C:\\Data\\photo.jpg"), "jpeg");
        drives.write(QStringLiteral("C:\\Tasks\\Documents every evening.buj"),
                     "[Global]\r\nDestination=C:\\Backup\\Documents\\\r\nDestMode=4\r\nZipName=docs\r\n"
                     "Compress=1\r\nSendMail=1\r\nLastBackup=2026-01-02 21:00\r\n"
                     "Note=\"Documents and pictures\",\"every evening\"\r\n"
                     "DirCount=1\r\n[Dir000]\r\nEnabled=1\r\nSource=C:\\Data\r\n");
        drives.write(QStringLiteral("C:\\Tasks\\Photos.buj"),
                     "[Global]\r\nDestination=C:\\Backup\\Photos\\\r\nDirCount=1\r\n[Dir000]\r\nEnabled=1\r\n"
                     "Source=C:\\Data\r\n");
        drives.write(QStringLiteral("C:\\Backup\\Photos\\Data\\photo.jpg"), "jpeg");
        // tool tasks with long paths and the program's default security-copy names (the tool
        // windows show what they read, and must show it whole)
        const QByteArray longSource = "C:\\Backup\\Documents and pictures of the whole family\\Drive_C\\Users\\Family";
        const QByteArray longTarget = "C:\\Restored files of the whole family\\Documents and pictures";
        drives.write(QStringLiteral("C:\\Tasks\\Restore family documents.rsj"),
                     "[Restore]\r\nSource=" + longSource + "\r\nDestDir=" + longTarget + "\r\nOrigin=0\r\n");
        drives.write(QStringLiteral("C:\\Tasks\\Verify family documents.vfj"),
                     "[Verify]\r\nSource=" + longSource + "\r\nDestDir=" + longTarget + "\r\nOrigin=0\r\n");
        drives.write(QStringLiteral("C:\\Tasks\\Clean up family documents.cuj"),
                     "[Cleanup]\r\nDirectory=" + longSource + "\r\nSubject=2\r\nMode=3\r\nTimeCount=2\r\n");
        for (const char *log : {"OrvErrors.log", "OrvFtp.log", "OrvSmtp.log", "Photos.log"})
            drives.write(QStringLiteral("C:\\Logs\\") + QLatin1String(log), "2026-01-02 21:00 a line of the log\r\n");
        drives.write(Ini, "[Config]\r\nJobDir=C:\\Tasks\\\r\nProtDir=C:\\Logs\\\r\nTaskCount=1\r\n"
                          "[AutoTask0]\r\nName=C:\\Tasks\\Photos.buj\r\nMode=3\r\nTime=0.875\r\nWeekDays=127\r\n"
                          "[MyBackup]\r\nCount=3\r\nTask0=&==> Daily\r\nTask1=Documents every evening.buj\r\n"
                          "Task2=Photos.buj\r\n[Backup]\r\nLastFile=C:\\Tasks\\Photos.buj\r\n");

        form = std::make_unique<TBuMainForm>(own.program);
        form->Control().SetRunService(&runs);
        TCmdLineContext context;
        form->Program().Run({QStringLiteral("/ini:") + Ini}, context);
        ASSERT_TRUE(form->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

        gallery = std::make_unique<orvtest::Gallery>(tag);
        // buttons that open windows without saying so with "..."
        static const QRegularExpression opens(QStringLiteral(
            "^bb\\w*(Open|New|Edit|Comment|ViewLog|ShowLog|Shortcut|Scheduler|Schedule|AddSchedule|EditSchedule|"
            "LoadAutoTask|EditTask|AltSched)$"));
        gallery->follow = [](QAbstractButton *b) { return opens.match(b->objectName()).hasMatch(); };
        // nothing that starts a run, a program, a print or a download
        static const QRegularExpression leave(QStringLiteral("Start|Print|Run|Exec|Download|Update|Mail|Send|Test"),
                                              QRegularExpression::CaseInsensitiveOption);
        gallery->skip = [](QAbstractButton *b) { return leave.match(b->objectName()).hasMatch(); };
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        gallery.reset();
        if (form)
            form->EndProgram();
        form.reset();
        ApplyDarkStyle(false);
        UseLanguage(QString());
        SetCatalogueFolder(QString());
        own.program.TaskFolder.clear();
    }
    // Triggers an item of the main window's menu by its name and visits the window it opens.
    void menuItem(const char *name)
    {
        QAction *a = form->findChild<QAction *>(QLatin1String(name));
        ASSERT_NE(a, nullptr) << name;
        ASSERT_TRUE(a->isEnabled()) << name;
        EXPECT_TRUE(gallery->open([a] { a->trigger(); }, QLatin1String(name))) << name << " opened no window";
    }

    orvtest::TempDrives drives;
    NoRuns runs;
    // the program's state of the test: handed to the main window, installed for the rest
    orvtest::OwnProgramContext own;
    std::unique_ptr<TBuMainForm> form;
    std::unique_ptr<orvtest::Gallery> gallery;
    QString tag;
};

} // namespace

TEST_P(Gallery, MainWindowItsPagesAndEverythingTheirButtonsOpen)
{
    form->ShowMainWindow(TMainPage::Backup);
    gallery->visit(form.get(), QStringLiteral("main-backup"));
    form->ShowAutoBackups(0);
    gallery->visit(form.get(), QStringLiteral("main-auto"));
    for (int page = 0; page < 3; ++page) {
        form->ShowToolsPage(page);
        gallery->visit(form.get(), QStringLiteral("main-tools%1").arg(page));
    }
    EXPECT_EQ(runs.started, 0);
    EXPECT_GE(gallery->shots().size(), 12) << gallery->shots().join(QLatin1Char(' ')).toStdString();
}

TEST_P(Gallery, WindowsOfTheMainMenu)
{
    for (const char *item : {"pmiNewTask", "pmiEditTask", "pmiDelete", "pmiShowCurrentLog", "pmiSelectLog",
                             "pmiErrorLog", "pmiDeleteLogs", "pmiShowFtpLog", "pmiShowMailLog",
                             // the preferences: one dialog, its pages are shot one by one
                             "pmiView", "pmiExport", "pmiImport", "pmiUtilities", "pmiVersion", "pmiRefs"})
        menuItem(item);
    EXPECT_EQ(runs.started, 0);
}

TEST_P(Gallery, WizardAndToolWindows)
{
    TTaskWindowSettings settings;
    EXPECT_TRUE(gallery->open([&] { NewTaskWithWizard(ProgramContext(), &settings, form.get()); }, QStringLiteral("wizard")));
    for (TToolKind kind : {TToolKind::Restore, TToolKind::Verify, TToolKind::Cleanup})
        EXPECT_TRUE(gallery->open([&] { form->OpenToolTask(kind, QString()); },
                                  QStringLiteral("tool%1").arg(int(kind))));
    // the same windows with a task of long paths and the default names of security copies
    const QString tasks[] = {QStringLiteral("C:\\Tasks\\Restore family documents.rsj"),
                             QStringLiteral("C:\\Tasks\\Verify family documents.vfj"),
                             QStringLiteral("C:\\Tasks\\Clean up family documents.cuj")};
    int i = 0;
    for (TToolKind kind : {TToolKind::Restore, TToolKind::Verify, TToolKind::Cleanup}) {
        const QString file = tasks[i++];
        EXPECT_TRUE(gallery->open([&] { form->OpenToolTask(kind, file); },
                                  QStringLiteral("tooltask%1").arg(int(kind)), 1));
    }
    EXPECT_EQ(runs.started, 0);
}

INSTANTIATE_TEST_SUITE_P(StylesAndLanguages, Gallery,
                         ::testing::Combine(::testing::Values(QStringLiteral("light"), QStringLiteral("dark")),
                                            ::testing::Values(QStringLiteral("en"), QStringLiteral("de"))),
                         [](const auto &info) {
                             return (std::get<0>(info.param) + QLatin1Char('_') + std::get<1>(info.param))
                                 .toStdString();
                         });

// Screenshots of the Task Scheduler page of the main window and of the task picker, in the light
// and the dark style, in English and German, at the scale the test runs with (1.0, and 1.5
// through QT_SCALE_FACTOR), written into <build>/screenshots/ and checked for clipped captions.
#include "foundation/ProgramContext.h"
#include "support/ShippedLanguage.h"
#include "support/OwnProgramContext.h"
#include "app/MainForm.h"
#include "app/SchedTasksPage.h"
#include "app/SelectSchedTaskDlg.h"
#include "app/TaskSchedCmds.h"

#include "foundation/ProgramSettings.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "foundation/WinTask.h"
#include "support/TempDrives.h"
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "support/gui/ShotChecks.h"
#include "ui/StyleUtils.h"

#include <QDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include "OrvTestPaths.h"

// Builds a known set of scheduled tasks, shows it in the main window's scheduler page and in the
// task picker, and saves a picture of each, once for every pair of style and language. SetUp()
// chooses the style, the language and the folder of the task store before the test asks for the
// scheduler. The test then empties the store, starts the window with its own configuration file,
// registers two tasks through add() and only then shows the page. The picker is modal, so the step
// that takes its picture is queued before the call that opens it. TearDown() closes the windows
// first and then puts style and language back.
ORV_GUI_SCREENS("one-screen-1080");

namespace {

const QString Ini = QStringLiteral("C:\\Cfg\\orvane.ini");

class SchedPageShots : public ::testing::TestWithParam<std::tuple<QString, QString>>
{
protected:
    void SetUp() override
    {
        const auto [style, lang] = GetParam();
        orvtest::useShippedLanguage(lang);
        SetDarkStyleName(DarkStyleName);
        ApplyDarkStyle(style == QLatin1String("dark"));
        tag = style + QLatin1Char('-') + lang;
        // the program's one connection opens on this store for the whole test program
        // (one store per scale: the two programs run side by side)
        const QString store = QStringLiteral(ORV_BINARY_DIR "/test-home/schedshots-tasks-") + orvtest::scaleTag();
        QDir(store).removeRecursively();
        win::setTaskStoreFolder(store);
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        // The window was built on own.program, so it goes while that is still in place. The member
        // order gives the same guarantee: form is declared after own and is therefore destroyed
        // before it.
        form.reset();
        ApplyDarkStyle(false);
        UseLanguage(QString());
        SetCatalogueFolder(QString());
        own.program.TaskFolder.clear();
    }
    void add(TWinTaskScheduler &s, const QString &name, const QString &program, const QString &args,
             QList<TWinTaskTriggerType> triggers)
    {
        auto task = s.NewTask();
        task->SetLogonType(TLogonType::Token);
        task->SetAuthor(QStringLiteral("anna"));
        task->SetDate(46000.4);
        task->SetDescription(QStringLiteral("This task was created by Orvane"));
        TWinTaskAction *a = task->NewAction(TWinTaskActionType::Exec);
        a->SetApplicationPath(program);
        a->SetArguments(args);
        for (TWinTaskTriggerType type : triggers) {
            TWinTaskTrigger *t = task->NewTrigger(type);
            t->SetStartTime(46000.8125);
            // The mask has three bits set (2 | 8 | 32 = 42), so the weekly schedule names three
            // days; the other trigger types get no days.
            if (type == TWinTaskTriggerType::Weekly)
                t->SetDaysOfWeek(2 | 8 | 32);
            if (type == TWinTaskTriggerType::Logon)
                t->SetLogonUserId(QStringLiteral("anna"));
        }
        // A fatal assertion leaves only this helper, not the test that called it. After a failed
        // registration the test therefore goes on, until the row count on the page stops it.
        ASSERT_GE(s.TaskFolder()->RegisterTask(name, task.get(), QString(), QString()), 0)
            << s.TaskFolder()->ErrorMessage().toStdString();
    }

    orvtest::TempDrives drives;
    // the program's state of the test: handed to the main window, installed for the rest
    orvtest::OwnProgramContext own;
    std::unique_ptr<TBuMainForm> form;
    QString tag;
};

} // namespace

TEST_P(SchedPageShots, PageAndPicker)
{
    drives.write(Ini, "[Config]\r\nJobDir=C:\\Tasks\\\r\nProtDir=C:\\Logs\\\r\n");
    TWinTaskScheduler *s = ProgramTaskScheduler();
    ASSERT_TRUE(s);
    s->Refresh();
    // Every parameter registers the same two names through the same connection, so tasks of the
    // previous one have to go or the row count below would depend on them. Entry 0 is taken each
    // time and the count is read again, because the list shrinks with each deletion.
    while (s->TaskFolder()->TaskCount() > 0)
        s->TaskFolder()->DeleteTask(s->TaskFolder()->Tasks(0)->TaskName());
    form = std::make_unique<TBuMainForm>(own.program);
    TCmdLineContext context;
    form->Program().Run({QStringLiteral("/ini:") + Ini}, context);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The path ends in the page's own ProgramName, because the page lists only tasks that start
    // this program.
    const QString program = QStringLiteral("C:\\Program Files\\Orvane\\") + form->SchedPage()->ProgramName;
    add(*s, QStringLiteral("Backup-Daily Backup"), program,
        QStringLiteral("\"C:\\Tasks\\Daily Backup.buj\" C:\\Tasks\\Photos.buj /force /startapp:scheduler /hide"),
        {TWinTaskTriggerType::Weekly, TWinTaskTriggerType::Logon});
    add(*s, QStringLiteral("Verify-Documents"), program, QStringLiteral("C:\\Tasks\\Documents.vfj /hide"), {TWinTaskTriggerType::Daily});
    form->ShowSchedulerPage(-1);
    ASSERT_EQ(form->SchedPage()->lvTasks->topLevelItemCount(), 2);
    orvtest::shoot(form.get(), QStringLiteral("schedpage-") + tag);

    int trg = 0, idx = 0;
    orvtest::ModalDriver d;
    // Escape ends the modal picker once the picture is taken; without it the call below would not
    // return.
    d.step([this](QWidget *w) { orvtest::shoot(w, QStringLiteral("schedpicker-") + tag); }).key(Qt::Key_Escape);
    EXPECT_EQ(SelectScheduledTask(QStringLiteral("Backup"), s, form->SchedPage()->ProgramName, trg, idx), 2);
    EXPECT_TRUE(d.done());
}

INSTANTIATE_TEST_SUITE_P(StylesAndLanguages, SchedPageShots,
                         ::testing::Combine(::testing::Values(QStringLiteral("light"), QStringLiteral("dark")),
                                            ::testing::Values(QStringLiteral("en"), QStringLiteral("de"))),
                         [](const auto &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, hence "dark_de" here, while the picture tag is "dark-de".
                             return (std::get<0>(info.param) + QLatin1Char('_') + std::get<1>(info.param)).toStdString();
                         });

// The wizard's save on a full disk: the registration fails with the wizard's error, the old
// definition stays whole in the store, and a new task leaves nothing behind.
#include "app/TaskSchedUtils.h"

#include "foundation/WinTask.h"

#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(WizardSaveFullDisk, RegistrationFailsAndTheOldDefinitionStays)
{
    orvtest::TempDir dir;
    win::setTaskStoreFolder(dir.file(QStringLiteral("tasks")));
    std::unique_ptr<TWinTaskScheduler> scheduler;
    ASSERT_EQ(OpenTaskScheduler(scheduler), 0u);
    TWinTaskFolder &folder = *scheduler->TaskFolder();
    const QString program = QStringLiteral("C:\\Orvane\\orvane.exe");
    auto task = NewScheduledTaskDefinition(*scheduler, program, QStringLiteral("C:\\t\\a.buj /force"));
    task->NewTrigger(TWinTaskTriggerType::Daily);
    int nr = 0;
    QString error;
    ASSERT_EQ(RegisterScheduledTask(folder, QStringLiteral("Backup-a"), *task, QString(), QString(), nr, error), 1);

    // An edit larger than the disk allows: a definition that no longer fits and one that would.
    for (int size : {20000, 3000}) {
        SCOPED_TRACE(size);
        TWinTask *edit = folder.Tasks(nr - 1)->Definition();
        edit->SetDescription(QString(size, u'd'));
        edit->Actions(0)->SetArguments(QStringLiteral("C:\\t\\changed.buj /force"));
        int result;
        {
            orvtest::FileSizeLimit limit(2048);
            ASSERT_TRUE(limit.ok());
            result = RegisterScheduledTask(folder, QStringLiteral("Backup-a"), *edit, QString(), QString(), nr, error);
        }
        EXPECT_EQ(result, 2);
        EXPECT_TRUE(error.startsWith(QStringLiteral("Could not create or modify scheduled task!"))) << error.toStdString();
        ASSERT_EQ(folder.Refresh(), 0u);
        const int index = folder.IndexOfTask(QStringLiteral("Backup-a"));
        ASSERT_GE(index, 0);
        TWinTask *back = folder.Tasks(index)->Definition();
        EXPECT_EQ(back->Description(), QStringLiteral("This task was created by Orvane"));
        ASSERT_EQ(back->ActionCount(), 1);
        EXPECT_EQ(back->Actions(0)->Arguments(), QStringLiteral("C:\\t\\a.buj /force"));
        nr = index + 1;
    }

    // A new task on a full disk is not registered and leaves no file.
    auto fresh = NewScheduledTaskDefinition(*scheduler, program, QStringLiteral("C:\\t\\b.buj /force"));
    fresh->SetDescription(QString(20000, u'x'));
    fresh->NewTrigger(TWinTaskTriggerType::Daily);
    int freshNr = 0;
    {
        orvtest::FileSizeLimit limit(2048);
        ASSERT_TRUE(limit.ok());
        EXPECT_EQ(RegisterScheduledTask(folder, QStringLiteral("Backup-b"), *fresh, QString(), QString(), freshNr, error), 2);
    }
    EXPECT_EQ(freshNr, 0);
    EXPECT_LT(folder.IndexOfTask(QStringLiteral("Backup-b")), 0);
    EXPECT_TRUE(QDir(win::taskStoreFolder()).entryList({QStringLiteral("Backup-b*")}, QDir::Files | QDir::Hidden).isEmpty());
    scheduler.reset();
    win::setTaskStoreFolder(QString());
}

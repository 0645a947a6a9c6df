#pragma once
// A backup task of the run tests: C:\data into a destination, all files in one folder, with its
// own log "C:\logs\<name>.log"; saved as "C:\Tasks\<name>.buj" (the folder is made).

#include "foundation/ProgramContext.h"
#include "support/TempDrives.h"
#include "tasks/TaskFile.h"

#include <QDir>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

inline QString SaveDataTask(const orvtest::TempDrives &drives, const QString &name, const QString &dest,
                            const std::function<void(TTaskSettings &)> &adjust = {})
{
    TTaskFile task(ProgramContext());
    task.ResetTask();
    TTaskSettings &s = task.Settings;
    s.Destination = dest;
    s.DestMode = StorageModes::OneDir;
    s.TaskLogMode = 3;
    s.TaskLogName = QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log");
    if (adjust)
        adjust(s);
    auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
    e->SPath = e->VPath = QStringLiteral("C:\\data");
    e->Selected = true;
    task.Sources.Add(std::move(e));
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    const QString path = QStringLiteral("C:\\Tasks\\") + name + QStringLiteral(".buj");
    EXPECT_TRUE(task.SaveTaskFile(path));
    return path;
}

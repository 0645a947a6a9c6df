#pragma once
// Runs the real orvane on restore, verify and clean-up task files, headless, with drives C and E.

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/ProgramRun.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

class ToolRunTest : public ::testing::Test
{
protected:
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir;

    // The exit code of orvane started with /<action> and the task file.
    int orvane(const QString &action, const QString &taskFile)
    {
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        const QStringList args = QStringList{u'/' + action} + orvtest::headlessOptions(ini) + QStringList{taskFile};
        return orvtest::ProgramRun().args(args).drives(drives).workDir(dir.path()).run().exitCode;
    }

    // A task file's name in C:\Tasks (the folder is made).
    QString task(const QString &name)
    {
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        return QStringLiteral("C:\\Tasks\\") + name;
    }
};

// The clean-up tests' fixture: a clean-up task file run unattended (or with a window stand-in)
// as the program runs one, its log and what it leaves of a folder.
#pragma once

#include "ToolTestSupport.h"

#include "foundation/PasswordCipher.h"
#include "tasks/ToolTasks.h"
#include "tools/CleanupTool.h"

#include <QDateTime>
#include <QFile>

namespace tt {

// A time some days back (an hour more, so that the day's limit is passed).
inline qint64 daysAgo(int days)
{
    return QDateTime::currentSecsSinceEpoch() - qint64(days) * 86400 - 3600;
}

class Cleanup : public ToolFixture
{
protected:
    TCleanupSettings settings(const QString &dir)
    {
        TCleanupSettings s;
        InitCleanupSettings(s);
        s.Directory = dir;
        s.AgeMode = 0;
        s.LogName = QStringLiteral("C:\\Logs\\clean.log");
        s.LogMode = 3;
        return s;
    }

    TToolRunResult run(const TCleanupSettings &s, TToolUi *ui = nullptr, TInteraction i = TInteraction::Quiet)
    {
        makeDir(QStringLiteral("C:\\Tasks"));
        const QString path = QStringLiteral("C:\\Tasks\\c.cuj");
        EXPECT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), path, s));
        QFile::remove(host(s.LogName));
        TToolRunOptions o;
        o.Ui = ui;
        o.LogMode = 3;
        o.Program = &ProgramContext(); // the program whose settings the fixture set
        return RunCleanupTaskFile(ToolRequest(path, i), o);
    }

    QStringList left(const QString &dir) { return treeOf(host(dir)).keys(); }
    QStringList log() { return logLines(drives, QStringLiteral("C:\\Logs\\clean.log")); }
};

} // namespace tt

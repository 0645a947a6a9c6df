// Parallel children: each task file runs in its own process with its instance number, a task
// named twice runs once, nothing starts before the first resume, and the owner waits for all.
#include "app/RunTasks.h"
#include "platform/WinPath.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(RunTasks, ChildCommandLines)
{
    EXPECT_EQ(TRunTasks::ChildCommandLine(QStringLiteral("orvane /force"), 2, QStringLiteral("C:\\a b.buj")),
              QStringLiteral("orvane /force /xinst:2 \"C:\\a b.buj\""));
    EXPECT_EQ(TRunTasks::ChildCommandLine(QStringLiteral("x"), 1, QStringLiteral("C:\\a.buj")),
              QStringLiteral("x /xinst:1 C:\\a.buj"));
}

TEST(RunTasks, ChildrenRunWithTheirNumbersAndTheOwnerWaits)
{
    orvtest::TempDir dir;
    const QString out = dir.file("children.txt");
    // A child that sleeps a little and then records its arguments.
    const QString script = dir.write("child.py", "import sys, time\n"
                                                 "time.sleep(0.3)\n"
                                                 "open(sys.argv[1], 'a').write(' '.join(sys.argv[2:]) + '\\n')\n");
    const QString cmd = orvtest::peerPython() + QLatin1Char(' ') + script + QLatin1Char(' ') + out + QStringLiteral(" /force");
    TRunTasks runs(cmd);
    QStringList errors;
    runs.ShowError = [&](const QString &e) { errors << e; };
    runs.AddTask(QStringLiteral("C:\\one.buj"));
    runs.AddTask(QStringLiteral("C:\\two.buj"));
    runs.AddTask(QStringLiteral("c:\\ONE.buj")); // queued already
    runs.AddTask(QStringLiteral("C:\\three.buj"));
    runs.Step(); // paused: nothing starts
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(runs.Terminated());
    runs.SetPaused(false);
    runs.WaitForAll();
    EXPECT_TRUE(runs.Terminated());
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join('\n'));
    QStringList lines = QString::fromUtf8(orvtest::readFile(out)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"/force /xinst:1 C:\\one.buj", "/force /xinst:2 C:\\two.buj",
                                  "/force /xinst:3 C:\\three.buj"}));
}

TEST(RunTasks, ChildThatCannotStartIsReportedOnce)
{
    TRunTasks runs(QStringLiteral("/nonexistent/orvane-child"));
    QStringList errors;
    runs.ShowError = [&](const QString &e) { errors << e; };
    runs.AddTask(QStringLiteral("C:\\a.buj"));
    runs.SetPaused(false);
    runs.WaitForAll();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error on starting Orvane: "))) << qPrintable(errors[0]);
}

} // namespace

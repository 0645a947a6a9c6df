// The copy time-out of a backup run with its window, in the test process: a copy that hangs is
// given up after the task's time-out and the window asks whether to cancel the backup. "Yes"
// ends the run with code 5 before the files behind it, "No" lets them be copied (code 4: one
// error); each time the log names the time-out, and the hung copy leaves no file.
#include "RunWindowFixture.h"

#include "engine/BackupRun.h"
#include "engine/EngineConsts.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "transfer/FileErrors.h"
#include "transfer/WinCopyThread.h"
#include "ui/KitConsts.h"

#include <QSemaphore>

using namespace orvtest;

namespace {

// A worker whose source blocks: it reports nothing until it is told to stop (the engine gives
// it up, never kills it).
class HangingWorker : public TCopyThread
{
public:
    HangingWorker(const QString &Source, const QString &Dest) : TCopyThread(Source, Dest, true, 65536) {}

protected:
    void Execute() override
    {
        while (!UserBreak())
            QThread::msleep(5);
        FinishCopy(ceSevError | ceRead);
    }
};

// The run service of the main window, with the copy of every file named "*-hang*" hanging.
class HangingService : public TEngineRunService
{
public:
    using TEngineRunService::TEngineRunService;

protected:
    TBuResult RunEngine(TBackupContext &Context) override
    {
        Context.PrepareRun = [](TBackupRun &Run) {
            Run.Copies().WorkerFactory = [](const TCopyProps &p, TCopyOptions flags) -> TCopyThread * {
                if (p.RName.contains(QStringLiteral("-hang"), Qt::CaseInsensitive))
                    return new HangingWorker(p.RName, p.TName);
                return new TWinCopyThread(p.RName, p.TName, nullptr, flags, true, 65536);
            };
        };
        return TEngineRunService::RunEngine(Context);
    }
};

class RunWindowTimeout : public RunWindowTest
{
protected:
    void SetUp() override
    {
        RunWindowTest::SetUp();
        hanging.SetWindows(&windows);
        control.SetRunService(&hanging);
        // one hung copy first (larger than a buffer: it gets a worker of its own), then files
        // behind it
        drives.write(QStringLiteral("C:\\data\\a-hang.txt"), QByteArray(100 * 1024, 'h'));
        drives.write(QStringLiteral("C:\\data\\b.txt"), "b");
        drives.write(QStringLiteral("C:\\data\\c.txt"), "c");
    }
    QString timeoutTask(const QString &name)
    {
        return saveTask(name, [](TTaskSettings &s) {
            s.CopyTimeout = 1;
            s.TimeOutMax = 1; // unattended this would end the run; a person is asked instead
        });
    }

    HangingService hanging{control};
};

TEST_F(RunWindowTimeout, YesCancelsTheBackupAndNoGoesOn)
{
    const QString question = QString(EngineConsts::rsTimeoutCancel()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    struct Case
    {
        QString button;
        int code; // exit code
        int filesAfter;
    } cases[] = {
        {KitConsts::BtnYes(), 5, 0},
        {KitConsts::BtnNo(), 4, 2}, // the run goes on and ends with the one error
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        answered = 0;
        QString shown;
        bool lockedWhileAsked = false;
        answerClick(c.button, [&](QWidget *w) {
            shown = textsOf(w);
            lockedWhileAsked = windows.Progress()->LockStatus() != 0;
        });
        const QString name = QStringLiteral("timeout") + QString::number(c.code);
        EXPECT_EQ(runTask(timeoutTask(name)), c.code) << logOf(name).toStdString();
        EXPECT_EQ(answered, 1);
        EXPECT_TRUE(shown.contains(question)) << shown.toStdString();
        EXPECT_TRUE(lockedWhileAsked);
        EXPECT_TRUE(logOf(name).contains(QStringLiteral("Timeout error on copying file"))) << logOf(name).toStdString();
        EXPECT_EQ(filesBelow(QStringLiteral("E:\\backup")), c.filesAfter);
        EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("E:\\backup\\a-hang.txt"))));
    }
}

} // namespace

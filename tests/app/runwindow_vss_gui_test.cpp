// A backup with a shadow copy, started with its window: the status lines of the shadow-copy
// thread reach the progress window's prompt while the thread still works, the window stays
// responsive during the wait, and the run reads through the copy. Without a provider (this
// host's system binding) the window shows the failure line and the run backs up the live files.
#include "RunWindowFixture.h"

#include "engine/VssApi.h"
#include "support/VssFakes.h"
#include "engine/VolumeShadowCopy.h"

#include <QSemaphore>

using namespace orvtest;
using namespace vssfake;

namespace {

// The service holds the shadow copy back until the test has seen the window show the step
// before it (a handshake; the bounded wait only keeps a broken run from hanging).
class HeldService : public FakeService
{
public:
    VssHResult DoSnapshotSet(IVssAsyncPtr &a) override
    {
        released = seen.tryAcquire(1, 30000);
        return FakeService::DoSnapshotSet(a);
    }
    QSemaphore seen;
    bool released = false;
};

class RunWindowVss : public RunWindowTest
{
protected:
    void SetUp() override
    {
        RunWindowTest::SetUp();
        drives.addDrive(QChar(u'F'));
        service = std::make_shared<HeldService>();
        SetUpSystemWriterProvider(fns, service, QStringLiteral("F:"));
        drives.write(QStringLiteral("C:\\data\\a.txt"), "live a");
        drives.write(QStringLiteral("F:\\data\\a.txt"), "frozen a");
    }
    void TearDown() override
    {
        SetVssFunctions(nullptr);
        RunWindowTest::TearDown();
    }
    QString prompt() { return windows.Progress()->HintLabel->text(); }

    std::shared_ptr<HeldService> service;
    TVssFunctions fns;
};

TEST_F(RunWindowVss, StatusLinesOfTheThreadShowAsThePromptWhileItWorks)
{
    SetVssFunctions(&fns);
    const QString file = saveTask(QStringLiteral("vss"), [](TTaskSettings &s) { s.UseVss = true; });
    const QString creating = TVolumeShadowCopy::StepText(14, false);
    QStringList prompts;
    during = [&] {
        const QString p = prompt();
        if (prompts.isEmpty() || prompts.last() != p)
            prompts << p;
        if (p == creating && service->seen.available() == 0 && !service->released)
            service->seen.release();
    };
    EXPECT_EQ(runTask(file), 0) << logOf(QStringLiteral("vss")).toStdString();
    EXPECT_TRUE(service->released) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts.contains(creating));
    // read through the copy: the frozen content is the one backed up
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\a.txt")), QByteArray("frozen a"));
    EXPECT_TRUE(service->calls.contains(QStringLiteral("BackupComplete")));
}

TEST_F(RunWindowVss, WithoutAProviderTheWindowGoesOnWithTheLiveFiles)
{
    // the system binding of this host: no shadow-copy service
    const QString file = saveTask(QStringLiteral("novss"), [](TTaskSettings &s) { s.UseVss = true; });
    EXPECT_EQ(runTask(file), 0) << logOf(QStringLiteral("novss")).toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\a.txt")), QByteArray("live a"));
    EXPECT_TRUE(logOf(QStringLiteral("novss")).contains(QStringLiteral("  *** ")));
    EXPECT_EQ(endScreens.size(), 1);
}

} // namespace

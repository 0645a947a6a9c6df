// The real orvane decides on a second run, to a local folder and to a real FTP server (pyftpdlib),
// whether a file changed since its copy by the difference of the two modification times against
// the task's tolerance (2 s). Both destinations follow one rule, taken on the exact difference:
// a file changed 2.36 s after its copy is copied again on either, one changed 1.5 s after is not.
#include "PeerFtpTask.h"
#include "support/FtpPeer.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "foundation/ProgramContext.h"
#include "tasks/TaskFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

struct TimeCase
{
    const char *name;
    qint64 sourceLaterMs; // the source's time minus the copy's time
    bool copied;          // by the second run (task tolerance 2 s, copy when newer)
};

// The copy's time is a whole second; the source's lies the given amount after (or before) it.
const TimeCase kCases[] = {
    {"later1500.txt", 1500, false},  {"later2000.txt", 2000, false}, {"later2360.txt", 2360, true},
    {"later2900.txt", 2900, true},   {"later3000.txt", 3000, true},  {"earlier2360.txt", -2360, false},
};

class OrvaneTimeCompare : public orvtest::PeerBackupTest
{
protected:
    QString saveTask(bool ftp)
    {
        TTaskFile task(ProgramContext());
        TTaskSettings &s = task.Settings;
        setDestination(s, ftp);
        s.DestMode = StorageModes::Origin;
        s.DeltaTime = 2;
        s.CompareMode = 0;
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        const QString name = ftp ? QStringLiteral("C:\\Tasks\\ftp.buj") : QStringLiteral("C:\\Tasks\\local.buj");
        EXPECT_TRUE(task.SaveTaskFile(name));
        return name;
    }

    static bool setModified(const QString &hostPath, const QDateTime &when)
    {
        QFile f(hostPath);
        return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
    }

    // First run stores every file; then each copy gets a whole-second time and its source new
    // data with a time the case's amount later; the second run copies what changed by the rule.
    void secondRun(bool ftp)
    {
        for (const TimeCase &c : kCases)
            drives.write(QStringLiteral("C:\\data\\") + QLatin1String(c.name), "first");
        const QString task = saveTask(ftp);
        ASSERT_EQ(orvane(task), 0);
        auto copyOf = [&](const TimeCase &c) {
            return ftp ? server.file(QStringLiteral("nightly/data/") + QLatin1String(c.name))
                       : drives.host(QStringLiteral("C:\\backup\\data\\") + QLatin1String(c.name));
        };
        const QDateTime base = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 86400);
        for (const TimeCase &c : kCases) {
            ASSERT_EQ(orvtest::readFile(copyOf(c)), QByteArray("first")) << c.name;
            ASSERT_TRUE(setModified(copyOf(c), base)) << c.name;
            const QString src = QStringLiteral("C:\\data\\") + QLatin1String(c.name);
            drives.write(src, "second");
            ASSERT_TRUE(setModified(drives.host(src), base.addMSecs(c.sourceLaterMs))) << c.name;
        }
        ASSERT_EQ(orvane(task), 0);
        for (const TimeCase &c : kCases)
            EXPECT_EQ(orvtest::readFile(copyOf(c)), QByteArray(c.copied ? "second" : "first"))
                << c.name << (ftp ? " (FTP)" : " (local)");
    }
};

} // namespace

TEST_F(OrvaneTimeCompare, LocalSecondRunTakesTheExactDifference)
{
    secondRun(false);
}

TEST_F(OrvaneTimeCompare, FtpSecondRunTakesTheExactDifference)
{
    ASSERT_TRUE(peer.Start(orvtest::FtpPeer::Mode::Plain, server.path())) << peer.Errors().toStdString();
    secondRun(true);
}

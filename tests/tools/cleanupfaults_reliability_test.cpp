// A folder of the backup that the clean-up's scan cannot read (its listing meets an error of the
// host) selects nothing and is reported in the run's log with the host's error; nothing in it
// is deleted, the rest of the backup is cleaned up as ever, and the run ends with an error.
#include "CleanupFixture.h"
#include "FailingFolder.h"

#include <QDir>

#include <cerrno>

using namespace tt;

namespace {

struct CleanupFaults : Cleanup
{
};

TEST_F(CleanupFaults, AFolderTheScanCannotReadIsReportedAndKeepsItsFiles)
{
    const QStringList all = {"bad/b.txt", "bad/deeper/c.txt", "old/a.txt", "top.txt"};
    struct Case
    {
        const char *what;
        const char *folder; // whose reading fails
        int error;
        int subject;        // 0 files, 1 root folders
        QStringList left;
    };
    const Case cases[] = {
        {"a folder of the backup", "E:\\B\\bad", EIO, 0, {"bad/b.txt", "bad/deeper/c.txt"}},
        {"a folder below it, no memory", "E:\\B\\bad\\deeper", ENOMEM, 0, {"bad/deeper/c.txt"}},
        {"the backup folder itself", "E:\\B", EIO, 0, all},
        {"the backup folder itself, root folders", "E:\\B", EIO, 1, all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(host(QStringLiteral("E:\\B"))).removeRecursively();
        for (const QString &f : all)
            write(QStringLiteral("E:\\B\\") + QString(f).replace(u'/', u'\\'), "x", daysAgo(40));
        TCleanupSettings s = settings(QStringLiteral("E:\\B"));
        s.Subject = c.subject;
        const int exitCode =
            WithFailingFolder(host(QLatin1String(c.folder)), c.error, [&] { return run(s).ExitCode; });
        const QStringList lines = log();
        EXPECT_EQ(exitCode, 4) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(ReportsListingError(lines, QLatin1String(c.folder), c.error)) << lines.join(u'\n').toStdString();
        EXPECT_EQ(left(QStringLiteral("E:\\B")), c.left) << lines.join(u'\n').toStdString();
    }
}

} // namespace

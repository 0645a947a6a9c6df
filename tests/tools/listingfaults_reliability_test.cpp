// A folder that the restore or the verification cannot read (its listing meets an error of the
// host) is an error of the run, named in the log with the host's error, and never a folder without
// files: the rest is restored or verified as ever. Where a listing only spares the looks at single
// names (the targets of a restore, the references of a verification), each name is looked at by
// itself instead, and the run is no worse for it.
#include "FailingFolder.h"
#include "RestoreFixture.h"
#include "VerifyFixture.h"

#include "foundation/PathUtils.h"

#include <QDir>

#include <algorithm>
#include <cerrno>

using namespace tt;

namespace {

struct RestoreFaults : Restore
{
    // One archive of each folder of the source in E:\P, as the zip-per-folder mode stores them.
    void zipPerFolder(const QMap<QString, QByteArray> &Source)
    {
        for (const QString &folder : {QString(), QStringLiteral("sub\\"), QStringLiteral("sub\\deep\\")}) {
            makeDir(QStringLiteral("E:\\P\\") + folder);
            TZipWrite z(QStringLiteral("E:\\P\\") + folder + QStringLiteral("ORV-Zip.zip"),
                        QStringLiteral("C:\\Data\\") + folder, QString(), 0, 65536);
            for (auto it = Source.cbegin(); it != Source.cend(); ++it) {
                QString rel = it.key();
                rel.replace(u'/', u'\\');
                if (rel.left(rel.lastIndexOf(u'\\') + 1) == folder)
                    z.AddFile(QStringLiteral("C:\\Data\\") + rel, true);
            }
            z.WriteDirectory();
        }
    }
};

struct VerifyFaults : Verify
{
};

} // namespace

TEST_F(RestoreFaults, AFolderTheRestoreCannotReadIsAnErrorOfTheRun)
{
    const QMap<QString, QByteArray> source = makeSource();
    backupTree(Form::Plain); // E:\Bak
    zipPerFolder(source);    // E:\P
    const QStringList all = {"a.txt", "empty.bin", "sub/b.dat", "sub/deep/c c.txt"};
    struct Case
    {
        const char *what;
        const char *location;
        int mode;             // 0 separately stored files, 1 zip archives per folder
        const char *folder;   // whose reading fails
        int error;
        int exitCode;
        bool reported;
        QStringList restored; // what the destination holds after the run
        QStringList mine;     // files of the destination before the run: those left keep their contents
        int overwrite = 0;
        bool sync = false;
        bool origin = false;
    };
    const Case cases[] = {
        {"a folder of the backup", "E:\\Bak", 0, "E:\\Bak\\sub", EIO, 4, true, {"a.txt", "empty.bin"}, {}},
        {"the backup folder itself", "E:\\Bak", 0, "E:\\Bak", ENOMEM, 4, true, {}, {}},
        {"the location of drive folders, to the source", "E:\\Bak", 0, "E:\\Bak", EIO, 4, true, {}, {}, 0, false,
         true},
        {"a folder of zip archives", "E:\\P\\ORV-Zip.zip", 1, "E:\\P\\sub", EACCES, 4, true, {"a.txt", "empty.bin"},
         {}},
        {"the folder of zip archives named by a mask", "E:\\P\\ORV-Zip*.zip", 1, "E:\\P", EIO, 4, true, {}, {}},
        {"a folder of the destination being synchronised", "E:\\Bak", 0, "C:\\Out\\sub", EIO, 4, true,
         {"a.txt", "empty.bin", "sub/b.dat", "sub/deep/c c.txt", "sub/gone.txt"},
         {"gone.txt", "sub/gone.txt"}, 0, true},
        // the overwrite rule looks at each target by itself: nothing that is there is overwritten
        {"the destination under the rule of missing files only", "E:\\Bak", 0, "C:\\Out", EIO, 0, false, all,
         {"a.txt"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(host(QStringLiteral("C:\\Out"))).removeRecursively();
        makeDir(QStringLiteral("C:\\Out"));
        for (const QString &m : c.mine)
            write(QStringLiteral("C:\\Out\\") + QString(m).replace(u'/', u'\\'), "mine");
        TRestoreSettings s = settings(QLatin1String(c.location), QStringLiteral("C:\\Out"));
        s.RestoreMode = c.mode;
        s.Overwrite = c.overwrite;
        s.SyncMode = c.sync;
        s.Origin = c.origin;
        QFile::remove(host(s.LogName));
        const int exitCode =
            WithFailingFolder(host(QLatin1String(c.folder)), c.error, [&] { return run(s).ExitCode; });
        const QStringList lines = log();
        const std::string shown = lines.join(u'\n').toStdString();
        EXPECT_EQ(exitCode, c.exitCode) << shown;
        EXPECT_EQ(ReportsListingError(lines, QLatin1String(c.folder), c.error), c.reported) << shown;
        const QMap<QString, QByteArray> out = treeOf(host(QStringLiteral("C:\\Out")));
        EXPECT_EQ(out.keys(), c.restored) << shown;
        for (const QString &m : c.mine) {
            if (out.contains(m)) {
                EXPECT_EQ(out.value(m), QByteArray("mine")) << m.toStdString();
            }
        }
    }
}

TEST_F(VerifyFaults, AFolderTheVerificationCannotReadIsAnErrorOfTheRun)
{
    makeSource(); // a.txt, sub\b.bin, sub\empty.txt
    backupTree(Form::Plain, QStringLiteral("E:\\Bak\\"));
    backupTree(Form::Plain, QStringLiteral("E:\\Drv\\DrvC\\Data\\"));
    for (const QString &folder : {QString(), QStringLiteral("sub\\")}) {
        makeDir(QStringLiteral("E:\\P\\") + folder);
        TZipWrite z(QStringLiteral("E:\\P\\") + folder + QStringLiteral("ORV-Zip.zip"),
                    QStringLiteral("C:\\Data\\") + folder, QString(), 0, 65536);
        for (const char *name : folder.isEmpty() ? QList<const char *>{"a.txt"} : QList<const char *>{"b.bin", "empty.txt"})
            z.AddFile(QStringLiteral("C:\\Data\\") + folder + QLatin1String(name), true);
        z.WriteDirectory();
    }
    struct Case
    {
        const char *what;
        const char *location;
        const char *reference; // empty: the drive folders below the location give it
        int mode;              // 0 separately stored files, 1 zip archives per folder
        const char *folder;    // whose reading fails
        int error;
        int exitCode;
        bool reported;
        const char *verified;  // the count of the status line
        const char *filter = nullptr; // only the names it takes are selected
    };
    const Case cases[] = {
        {"a folder of the backup", "E:\\Bak", "C:\\Data", 0, "E:\\Bak\\sub", EIO, 4, true, "(1 file verified)"},
        {"the backup folder itself", "E:\\Bak", "C:\\Data", 0, "E:\\Bak", ENOMEM, 4, true, "(No files verified)"},
        // the files the count could read are none that are selected
        {"the folder of the only selected files", "E:\\Bak", "C:\\Data", 0, "E:\\Bak\\sub", EIO, 4, true,
         "(No files verified)", "*.bin"},
        {"the location of drive folders", "E:\\Drv", "", 0, "E:\\Drv", EACCES, 4, true, "(No files verified)"},
        {"a folder of zip archives", "E:\\P\\ORV-Zip.zip", "C:\\Data", 1, "E:\\P\\sub", EIO, 4, true,
         "(1 file verified)"},
        {"the folder of the only selected archive entries, named by a mask", "E:\\P\\ORV-Zip*.zip", "C:\\Data", 1,
         "E:\\P\\sub", EIO, 4, true, "(No files verified)", "*.bin"},
        // each reference is looked at by itself
        {"a folder of the reference", "E:\\Bak", "C:\\Data", 0, "C:\\Data\\sub", EIO, 0, false, "(3 files verified)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TVerifySettings s = settings(QLatin1String(c.location), QLatin1String(c.reference));
        s.VerifyMode = c.mode;
        if (c.filter) {
            s.Filter.Mode = TFilterMode::Include;
            s.Filter.Text = QLatin1String(c.filter);
        }
        const int exitCode =
            WithFailingFolder(host(QLatin1String(c.folder)), c.error, [&] { return run(s).ExitCode; });
        const QStringList lines = log();
        const std::string shown = lines.join(u'\n').toStdString();
        EXPECT_EQ(exitCode, c.exitCode) << shown;
        EXPECT_EQ(ReportsListingError(lines, QLatin1String(c.folder), c.error), c.reported) << shown;
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) {
            return l.contains(QStringLiteral("Status: ")) && l.endsWith(QLatin1String(c.verified));
        })) << shown;
    }
}

// Local clean-up end to end: what each subject and age mode selects and deletes, security copies
// named as the engine names them, the free-space mode, root folders, the origin guard, the trash
// and the exit codes.
#include "CleanupFixture.h"
#include "foundation/PasswordCipher.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/PathUtils.h"
#include "tasks/SecCopyNames.h"
#include "tools/CleanupTool.h"
#include "tasks/ToolTasks.h"
#include "platform/WinNet.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFile>
#include <QDir>

#include <unistd.h>

using namespace tt;

namespace {

// Most tests here build a small tree on the fixture's drives with write(), fill a settings record
// and start the clean-up through run(). They judge it from outside, by exit code, by the files
// left() still lists and by the lines in log(). A few checks call TCleanupTool directly, where a
// fixed date is needed to get an exact limit. RemovingUi lets a test step in between scan and
// deletion, or cancel the scan. Several tests run more than once on one tree, so a later step
// depends on what the earlier run left there.
class RemovingUi : public FakeUi
{
public:
    // A host path, not a drive-letter path, because QFile::remove works on it directly; while
    // empty, nothing is removed.
    QString victim;
    bool cancelScan = false;
    bool ScanCancelled() override { return cancelScan; }
    bool ConfirmFiles(const TConfirmRequest &r, TFileTransferList &l) override
    {
        // The list has already been built at this point, so it still names the file that
        // disappears here, and the deletion then meets a missing file.
        if (!victim.isEmpty())
            QFile::remove(victim);
        return FakeUi::ConfirmFiles(r, l);
    }
};

} // namespace

// Two runs over one tree: the second starts from the five files the first one left, so the order
// of the two parts matters.
TEST_F(Cleanup, FilesByAgeTypeAndSecurityCopies)
{
    const FILETIME ft = DateTimeToFileTime(EncodeDateTime(2020, 5, 1, 10, 0, 0));
    write(QStringLiteral("E:\\B\\old.txt"), "o", daysAgo(40));
    write(QStringLiteral("E:\\B\\new.txt"), "n", daysAgo(1));
    write(QStringLiteral("E:\\B\\old.log"), "l", daysAgo(40));
    write(QStringLiteral("E:\\B\\sub\\old.tmp"), "t", daysAgo(40));
    // The suffix goes in front of the extension: this file is the old.bak.txt of the expected
    // list.
    write(QStringLiteral("E:\\B\\") + InsertNameSuffix(QStringLiteral("old.txt"), QStringLiteral(".bak")), "b", daysAgo(40));
    // With the suffix "+old" the copy is named x.txt.old, as the expected list shows; the plus
    // sign is not part of the name.
    write(QStringLiteral("E:\\B\\") + MakeSyncCopyName(QStringLiteral("x.txt"), QStringLiteral("+old"), ft), "s", daysAgo(40));
    write(QStringLiteral("E:\\B\\~bak\\kept.bak.txt"), "k", daysAgo(40));

    // files older than 4 weeks, security copies kept
    TCleanupSettings s = settings(QStringLiteral("E:\\B"));
    s.AgeMode = 2;
    // Mode 2 counts in weeks, so the limit lies 28 days back: files of 40 days are old enough,
    // new.txt with one day is not.
    s.TimeCount = 4;
    s.BakSec.Selection = {TSecSelection::Dirs, TSecSelection::Files};
    s.BakSec.DirPrefix = QStringLiteral("~bak");
    s.SyncSec.Selection = {TSecSelection::Files};
    s.SyncSec.FileSuffix = QStringLiteral("+old");
    s.RetainEmptyDirs = true;
    // The type list works as an exception here: old.log is 40 days old but stays, which leaves
    // just old.txt and sub\old.tmp to delete.
    s.TypesMode = 2;
    s.TypeList = QStringLiteral("log");
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_EQ(left(QStringLiteral("E:\\B")),
              QStringList({"new.txt", "old.bak.txt", "old.log", "x.txt.old", "~bak/kept.bak.txt"}));
    EXPECT_TRUE(QFileInfo(host(QStringLiteral("E:\\B\\sub"))).isDir());

    // only security copies: the copy, the synchronisation copy and the security folder's file
    s.Subject = 2;
    // Without the type exception old.log could be selected again; it survives because this subject
    // takes security copies only.
    s.TypesMode = 0;
    // Now emptied folders go as well: ~bak, which this run empties, and sub, which has been empty
    // since the first run. E:\B itself still holds two files and stays.
    s.RetainEmptyDirs = false;
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_EQ(left(QStringLiteral("E:\\B")), QStringList({"new.txt", "old.log"}));
    EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("E:\\B\\sub"))));
    EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("E:\\B\\~bak"))));
    EXPECT_TRUE(QFileInfo(host(QStringLiteral("E:\\B"))).isDir());
}

// A share the clean-up connects with the task's account is the run's own: the run cleans it and
// cancels the connection at its end, and a share it cannot log on to stays untouched.
TEST_F(Cleanup, TheShareConnectedWithTheTasksAccountEndsWithTheRun)
{
    drives.addShare(QStringLiteral("server"), QStringLiteral("data"), QStringLiteral("bob"), QStringLiteral("secret"));
    // Connections are global state, so one left by an earlier test could decide the result of the
    // logon checks below.
    win::resetNetConnections();
    const QString root = drives.shareRoot(QStringLiteral("server"), QStringLiteral("data"));
    const QString share = QStringLiteral("\\\\server\\data");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/B")));
    // The files are written straight into the host folder behind the share, so preparing them
    // needs no connection.
    for (const char *name : {"old.txt", "new.txt"}) {
        QFile f(root + QStringLiteral("/B/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The times are set after the loop because each file is closed, and its byte flushed, at the
    // end of its pass; a later write would set the time to now again.
    setMTime(root + QStringLiteral("/B/old.txt"), daysAgo(40));
    setMTime(root + QStringLiteral("/B/new.txt"), daysAgo(1));
    TCleanupSettings s = settings(share + QStringLiteral("\\B"));
    s.AgeMode = 2;
    s.TimeCount = 4;
    s.Account.UserName = QStringLiteral("bob");
    // The failing logon comes first, while old.txt is still there to be deleted; its survival
    // shows that the run did not touch the share.
    s.Account.Password = QStringLiteral("wrong");
    EXPECT_NE(run(s).ExitCode, 0);
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/B/old.txt")));
    s.Account.Password = QStringLiteral("secret");
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_EQ(treeOf(root + QStringLiteral("/B")).keys(), QStringList({"new.txt"}));
    QString user;
    // 2250 is the Windows code ERROR_NOT_CONNECTED.
    EXPECT_EQ(win::WNetGetUser(share, &user), 2250u) << user.toStdString(); // not connected any more
    win::resetNetConnections();
}

// The five files are all one day old by their file time, so whatever is deleted must have been
// chosen by the date in a file or folder name.
TEST_F(Cleanup, ExpiredDatedCopiesAndFolders)
{
    write(QStringLiteral("E:\\B\\report.doc.2020-05-01"), "expired", daysAgo(1));
    write(QStringLiteral("E:\\B\\report.doc.2020-05-01x"), "no dated copy", daysAgo(1));
    write(QStringLiteral("E:\\B\\report.2099-01-01.doc"), "not yet", daysAgo(1));
    // The date of the folder decides for its whole content: any.name carries no date and lies a
    // level deeper, yet it goes too.
    write(QStringLiteral("E:\\B\\Backup-2020-01-01\\deep\\any.name"), "all of it", daysAgo(1));
    write(QStringLiteral("E:\\B\\Backup-2099-01-01\\keep.txt"), "young folder", daysAgo(1));
    TCleanupSettings s = settings(QStringLiteral("E:\\B"));
    s.Subject = 2;
    s.BakSec.Selection = {TSecSelection::Dirs, TSecSelection::Files};
    s.BakSec.FileSuffix = QStringLiteral("%bdate%");
    s.BakSec.DirPrefix = QStringLiteral("Backup-");
    s.SecOptions = EncodeSecOptions({1, 2, true}); // older than one year
    s.RetainEmptyDirs = true;
    TCleanupTool t;
    t.Settings = s;
    t.Settings.BakSec.GetBDateSeparator();
    // A fixed day makes the direct checks independent of the clock: one year before 2022-01-01
    // falls at the start of 2021, so the names with 2020-05-01 and 2019-12-31 lie before the
    // limit.
    const qint64 limit = t.GetSecCopyLimit(EncodeDate(2022, 1, 1));
    EXPECT_TRUE(t.IsExpiredSecurityCopy(QStringLiteral("report.doc.2020-05-01"), limit));
    EXPECT_FALSE(t.IsExpiredSecurityCopy(QStringLiteral("report.doc.2020-05-01x"), limit));
    EXPECT_TRUE(DirNameDateBefore(QStringLiteral("Backup-2019-12-31"), limit));
    // The second argument is the index to start from: the digits from position 3 on become
    // question marks, the 1 at position 1 stays.
    EXPECT_EQ(DigitsToWildcards(QStringLiteral("a1-2020"), 3), QStringLiteral("a1-????"));
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_EQ(left(QStringLiteral("E:\\B")), QStringList({"Backup-2099-01-01/keep.txt", "report.2099-01-01.doc",
                                                          "report.doc.2020-05-01x"}));
}

TEST_F(Cleanup, AgeModes)
{
    TCleanupTool t;
    t.Settings.TimeCount = 1;
    QString text;
    int cmp = 0;
    qint64 limit = 0;
    // The last day of March in a leap year tests the month step: February has no 31st, so one
    // month back gives 29 February. The 15:00 must vanish, as the limits fall on midnight.
    const TDateTime now = EncodeDateTime(2024, 3, 31, 15, 0, 0);
    // Modes 1 to 4 go back one day, week, month and year from now; 5 and 6 both take the date of
    // the settings and differ only in the comparison they return.
    const struct
    {
        int mode;
        TDateTime limit;
        int cmp;
    } cases[] = {{1, EncodeDate(2024, 3, 30), 1}, {2, EncodeDate(2024, 3, 24), 1}, {3, EncodeDate(2024, 2, 29), 1},
                 {4, EncodeDate(2023, 3, 31), 1}, {5, EncodeDate(2024, 1, 2), 1},  {6, EncodeDate(2024, 1, 2), 2}};
    for (const auto &c : cases) {
        t.Settings.AgeMode = c.mode;
        // 0.75 of a day is 18:00; the expected limit is midnight of that date, so the time of day
        // has to be cut off.
        t.Settings.Date = EncodeDate(2024, 1, 2) + 0.75;
        t.GetAgeLimit(now, text, cmp, limit);
        EXPECT_EQ(cmp, c.cmp) << c.mode;
        // 25569 is the TDateTime day number of 1970-01-01. For 2024-01-02, day 45293, this gives
        // 19724 days or 1704153600 seconds.
        EXPECT_EQ(limit, qint64((c.limit - 25569.0) * 86400.0)) << c.mode;
    }
    t.Settings.AgeMode = 0;
    t.GetAgeLimit(now, text, cmp, limit);
    EXPECT_EQ(cmp, 0);
    EXPECT_EQ(text, QStringLiteral("All files"));
}

// Links in the backup, at its top and below, are passed over: nothing is read or deleted through
// them, and they stay.
TEST_F(Cleanup, LinksInTheBackupAreNotWalked)
{
    write(QStringLiteral("E:\\B\\sub\\old.txt"), "o", daysAgo(40));
    // Old enough to be selected, so the file would be lost if the scan followed either link.
    write(QStringLiteral("E:\\Elsewhere\\deep\\far.txt"), "f", daysAgo(40));
    for (const char *link : {"E:\\B\\top", "E:\\B\\sub\\linked"})
        ASSERT_EQ(::symlink(QFile::encodeName(host(QStringLiteral("E:\\Elsewhere"))).constData(),
                            QFile::encodeName(host(QString::fromLatin1(link))).constData()),
                  0)
            << link;
    TCleanupSettings s = settings(QStringLiteral("E:\\B"));
    s.AgeMode = 2;
    s.TimeCount = 4;
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_EQ(left(QStringLiteral("E:\\Elsewhere")), QStringList({"deep/far.txt"}));
    EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("E:\\B\\sub\\old.txt"))));
    EXPECT_TRUE(QFileInfo(host(QStringLiteral("E:\\B\\top"))).isSymLink());
    EXPECT_TRUE(QFileInfo(host(QStringLiteral("E:\\B\\sub\\linked"))).isSymLink());
}

TEST_F(Cleanup, FreeSpaceTakesTheOldestUntilTheSizeIsReached)
{
    constexpr int MiB = 1 << 20;
    write(QStringLiteral("E:\\B\\a"), QByteArray(50 * MiB, 'a'), daysAgo(30));
    write(QStringLiteral("E:\\B\\b"), QByteArray(50 * MiB, 'b'), daysAgo(20));
    write(QStringLiteral("E:\\B\\c"), QByteArray(10 * MiB, 'c'), daysAgo(10));
    write(QStringLiteral("E:\\B\\d"), QByteArray(1 * MiB, 'd'), daysAgo(5));
    TCleanupSettings s = settings(QStringLiteral("E:\\B"));
    s.FreeSpace = true;
    // a and b together make exactly 100 MiB, yet c is expected to go too: the selection stops only
    // once the sum is above the amount, here at 110 MiB, and d stays.
    s.SpaceSize = 100LL * MiB;
    EXPECT_EQ(run(s).ExitCode, 0);
    EXPECT_EQ(left(QStringLiteral("E:\\B")), QStringList({"d"}));

    // an invalid space value
    s.SpaceValid = false;
    const QString path = QStringLiteral("C:\\Tasks\\c.cuj");
    EXPECT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), path, s));
    QString text = [&] {
        // the text of the file, not beyond its end
        const QByteArray b = drives.read(path);
        // The task file is UTF-16 with a two-byte mark at its start, hence the offset of 2 and
        // half the remaining bytes as the length.
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + 2), (b.size() - 2) / 2);
    }();
    // 104857600 is the 100 MiB set above, in bytes. If that size changes, this text must change
    // too, or the replacement finds nothing and the task keeps a readable number.
    text.replace(QStringLiteral("SpaceSize=104857600"), QStringLiteral("SpaceSize=much"));
    QByteArray b("\xFF\xFE", 2);
    b.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    drives.write(path, b);
    TToolRunOptions o;
    o.LogMode = 3;
    // The task is started from its file because the unreadable number exists only in the text
    // edited there, not in the settings record.
    EXPECT_EQ(RunCleanupTaskFile(ToolRequest(path), o).ExitCode, 6);
    EXPECT_TRUE(hasLine(log(), QStringLiteral("  *** Invalid task configuration")));
    EXPECT_EQ(left(QStringLiteral("E:\\B")), QStringList({"d"}));
}

TEST_F(Cleanup, RootDirectories)
{
    write(QStringLiteral("E:\\B\\Daily\\x.txt"), "x");
    write(QStringLiteral("E:\\B\\Daily.2\\y.txt"), "y");
    write(QStringLiteral("E:\\B\\Weekly\\z.txt"), "z");
    write(QStringLiteral("E:\\B\\loose.txt"), "file beside them");
    TCleanupSettings s = settings(QStringLiteral("E:\\B"));
    s.Subject = 1;
    s.Filter.Mode = TFilterMode::Include;
    // A filter without wildcards also matches Daily.2, so two folders go, while Weekly does not
    // match.
    s.Filter.Text = QStringLiteral("Daily");
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_EQ(left(QStringLiteral("E:\\B")), QStringList({"Weekly/z.txt", "loose.txt"}));
    EXPECT_FALSE(QFileInfo::exists(host(QStringLiteral("E:\\B\\Daily"))));
    EXPECT_TRUE(hasLine(log(), QStringLiteral("2 directories deleted")));
}

TEST_F(Cleanup, OriginGuardAndMissingAtTheOrigin)
{
    write(QStringLiteral("C:\\Data\\still.txt"), "s");
    write(QStringLiteral("E:\\B\\DrvC\\Data\\still.txt"), "s");
    write(QStringLiteral("E:\\B\\DrvC\\Data\\gone.txt"), "g");
    // In this mode the origin follows from the backup path: DrvC\Data stands for C:\Data, where
    // still.txt exists and gone.txt does not.
    TCleanupSettings s = settings(QStringLiteral("E:\\B\\DrvC\\Data"));
    s.SyncMode = 1;
    s.RetainEmptyDirs = true;
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_EQ(left(QStringLiteral("E:\\B")), QStringList({"DrvC/Data/still.txt"}));

    // the origin is gone: nothing is deleted, and a run that could do nothing is no success
    write(QStringLiteral("E:\\B\\DrvC\\Other\\a.txt"), "a");
    s = settings(QStringLiteral("E:\\B\\DrvC\\Other"));
    s.SyncMode = 1;
    EXPECT_EQ(run(s).ExitCode, 3);
    EXPECT_TRUE(hasLine(log(), QStringLiteral("No info found for synchronizing with origin!")));
    EXPECT_TRUE(QFile::exists(host(QStringLiteral("E:\\B\\DrvC\\Other\\a.txt"))));

    // an empty or missing folder to synchronise with deletes nothing either
    makeDir(QStringLiteral("C:\\Empty"));
    // Compared with an origin that has no files, each file of the backup would count as missing
    // there; the run has to stop with code 3 instead of emptying the backup.
    for (const char *origin : {"C:\\Empty", "C:\\Missing", ""}) {
        s = settings(QStringLiteral("E:\\B\\DrvC\\Other"));
        s.SyncMode = 2;
        s.SyncDir = QLatin1String(origin);
        EXPECT_EQ(run(s).ExitCode, 3) << origin;
        EXPECT_TRUE(QFile::exists(host(QStringLiteral("E:\\B\\DrvC\\Other\\a.txt")))) << origin;
    }
}

TEST_F(Cleanup, TrashMovesAreVisibleInTheUsersTrash)
{
    write(QStringLiteral("E:\\B\\to-trash.txt"), "t");
    TCleanupSettings s = settings(QStringLiteral("E:\\B"));
    s.UseRecycler = true;
    // The only file of E:\B leaves it, so without this the emptied backup folder could be removed
    // as well.
    s.RetainEmptyRoot = true;
    EXPECT_EQ(run(s).ExitCode, 0) << log().join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(host(QStringLiteral("E:\\B\\to-trash.txt"))));
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    bool found = false;
    // The file may land in the home trash or in a trash folder at the top of its own volume, so
    // both places are searched; one that does not exist simply yields no entries.
    for (const QString &trash : {data + QStringLiteral("/Trash/files"),
                                 host(QStringLiteral("E:\\")) + QStringLiteral("/.Trash-0/files")}) {
        QDirIterator it(trash, QDir::Files);
        // A part of the name is enough, since a trash may alter the name when it already holds a
        // file called the same.
        while (it.hasNext())
            if (it.next().contains(QStringLiteral("to-trash")))
                found = true;
    }
    EXPECT_TRUE(found);
    EXPECT_TRUE(hasLine(log(), QStringLiteral("File was moved to Recycle Bin")));
}

TEST_F(Cleanup, ExitCodes)
{
    TCleanupSettings s = settings(QStringLiteral("E:\\Missing"));
    EXPECT_EQ(run(s).ExitCode, 3);
    EXPECT_TRUE(hasLine(log(), QStringLiteral("  *** Could not find directory: \"E:\\Missing\"")));

    write(QStringLiteral("E:\\B\\a.txt"), "a");
    write(QStringLiteral("E:\\B\\b.txt"), "b");
    RemovingUi ui;
    ui.victim = host(QStringLiteral("E:\\B\\a.txt"));
    s = settings(QStringLiteral("E:\\B"));
    EXPECT_EQ(run(s, &ui, TInteraction::Prompt).ExitCode, 4); // a file that vanished cannot be deleted
    EXPECT_EQ(ui.confirmCalls, 1);

    // A new file for the two runs below; both must leave it in place, so its presence shows that
    // neither deleted anything.
    write(QStringLiteral("E:\\B\\c.txt"), "c");
    RemovingUi cancel;
    cancel.cancelScan = true;
    // A cancelled scan has its own code, 5, unlike the refused confirmation further down, which
    // ends with 0.
    EXPECT_EQ(run(s, &cancel, TInteraction::Delay).ExitCode, 5);
    EXPECT_TRUE(QFile::exists(host(QStringLiteral("E:\\B\\c.txt"))));

    // refused confirmation: nothing deleted, "Canceled by user" logged
    FakeUi refuse;
    refuse.confirmAnswer = 0;
    EXPECT_EQ(run(s, &refuse, TInteraction::Prompt).ExitCode, 0);
    EXPECT_TRUE(QFile::exists(host(QStringLiteral("E:\\B\\c.txt"))));
    EXPECT_TRUE(hasLine(log(), QStringLiteral("  ==> Canceled by user")));
}

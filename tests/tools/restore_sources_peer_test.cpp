// Restore rules over both kinds of backup location, a local folder and a directory of a real FTP
// server (pyftpdlib): the same task restores the same files with the same names, versions, times
// and deletions from both.
#include "FtpToolSupport.h"
#include "foundation/PasswordCipher.h"

#include "foundation/DateTimeUtils.h"
#include "tools/RestoreTool.h"

using namespace tt;

namespace {

// Parameter: the backup lies on the FTP server (else in the local folder F:\bak).
class RestoreSources : public FtpToolFixture, public ::testing::WithParamInterface<bool>
{
protected:
    TRestoreSettings settings()
    {
        TRestoreSettings s;
        InitRestoreSettings(s);
        s.LogMode = 3;
        s.DestDir = QStringLiteral("C:\\Out");
        s.Origin = false;
        s.Overwrite = 0;
        s.UnCompress = 3;
        s.Password = QStringLiteral("secret");
        if (GetParam()) {
            if (!started)
                startServer(false);
            started = true;
            s.FtpBackup = true;
            s.FtpParams = params(QStringLiteral("/bak"));
            s.Source = QStringLiteral("C:\\Last"); // the window keeps its last local location
        } else
            s.Source = QStringLiteral("F:\\bak");
        return s;
    }

    int run(const TRestoreSettings &s, KeptLog &log, TToolUi *ui = nullptr)
    {
        const QString task = QStringLiteral("C:\\Tasks\\r.rsj");
        EXPECT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), task, s));
        return RunRestoreTaskFile(ToolRequest(task), options(&log, ui)).ExitCode;
    }

    QStringList restored() { return treeOf(host(QStringLiteral("C:\\Out"))).keys(); }

    bool started = false;
};

// Moves a folder of the backup away when the scan comes to it, after its parent listed it.
class VanishingFolderUi : public FakeUi
{
public:
    QString folder, from, to; // the folder as the scan names it (its end), host paths
    void SetScanStatus(const QString &Line1, const QString &Line2) override
    {
        if (Line2.isEmpty() && !from.isEmpty() && (Line1.endsWith(folder) || Line1.endsWith(folder + u'\\'))) {
            QDir().rename(from, to);
            from.clear();
        }
    }
};

} // namespace

// Security copies: taken into account, a copy is an older version of its file (the newest that
// passes the age selection wins); left out, neither copies nor security folders come back, and the
// time-stamp file of the backup never does.
TEST_P(RestoreSources, SecurityCopiesAreVersionsOrLeftOut)
{
    write(QStringLiteral("F:\\bak\\a.txt"), "newest", 1700000000);
    write(QStringLiteral("F:\\bak\\a.bak.txt"), "older", 1600000000);
    write(QStringLiteral("F:\\bak\\~old\\x.txt"), "in a security folder", 1600000000);
    write(QStringLiteral("F:\\bak\\$TimeStamp.orvu"), "stamp", 1600000000);
    struct Case
    {
        const char *name;
        bool selected; // security copies of files and folders are taken into account
        int ageMode;
        QStringList files;
        QByteArray a;
    };
    const Case cases[] = {
        {"the newest version", true, 0, {QStringLiteral("a.txt"), QStringLiteral("x.txt")}, "newest"},
        {"the version before a date", true, 1, {QStringLiteral("a.txt"), QStringLiteral("x.txt")}, "older"},
        {"copies left out", false, 0, {QStringLiteral("a.txt")}, "newest"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(host(QStringLiteral("C:\\Out"))).removeRecursively();
        TRestoreSettings s = settings();
        s.SecurityCopies = true;
        s.BakSec.DirPrefix = QStringLiteral("~");
        s.BakSec.Selection = c.selected ? TSecSelections{TSecSelection::Dirs, TSecSelection::Files} : TSecSelections();
        s.SyncSec.Selection = TSecSelections();
        s.AgeMode = c.ageMode;
        s.Date = UnixTimeToDateTime(1650000000);
        KeptLog log;
        EXPECT_EQ(run(s, log), 0) << joined(log).toStdString();
        EXPECT_EQ(restored(), c.files) << joined(log).toStdString();
        EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\a.txt")), c.a);
    }
}

// How a copy is stored is read from its header, never guessed from its ending: a gzip file of the
// user's own (its header names another file) comes back as stored, and the age selection goes by
// the source time in the header of a gzip or encrypted copy, whatever time the location gives the
// stored file.
TEST_P(RestoreSources, StoredFormsAreReadFromTheirHeaders)
{
    write(QStringLiteral("C:\\Other\\inner.txt"), QByteArray("inner\n").repeated(100));
    backup(Form::Gz, QStringLiteral("C:\\Other\\inner.txt"), QStringLiteral("\\bak\\own.txt"));
    // copies larger than any header: a server's copy is read only up to its header
    QByteArray noise(300000, '\0');
    quint32 seed = 7;
    for (char &c : noise)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);
    write(QStringLiteral("C:\\Data\\g.txt"), noise, 1600000000);
    write(QStringLiteral("C:\\Data\\e.txt"), QByteArray("secret\n").repeated(30000), 1600000000);
    backup(Form::Gz, QStringLiteral("C:\\Data\\g.txt"), QStringLiteral("\\bak\\g.txt"));
    backup(Form::Enc, QStringLiteral("C:\\Data\\e.txt"), QStringLiteral("\\bak\\e.txt"));
    // an encrypted zip copy: a server's copy is known by its ending only, its encryption when read
    write(QStringLiteral("C:\\Data\\z.txt"), QByteArray("zipped\n").repeated(3000), 1600000000);
    backup(Form::ZipAes, QStringLiteral("C:\\Data\\z.txt"), QStringLiteral("\\bak\\z.txt"));
    setMTime(host(QStringLiteral("F:\\bak\\z.txt.zip")), 1600000000);
    // the stored files carry a later time than their sources (a location that keeps no times)
    for (const char *f : {"F:\\bak\\own.txt.gz", "F:\\bak\\g.txt.gz", "F:\\bak\\e.txt.enc"})
        setMTime(host(QLatin1String(f)), 1700000000);
    TRestoreSettings s = settings();
    s.AgeMode = 1; // before a date between the source time and the stored time
    s.Date = UnixTimeToDateTime(1650000000);
    KeptLog log;
    EXPECT_EQ(run(s, log), 0) << joined(log).toStdString();
    EXPECT_EQ(restored(), QStringList({QStringLiteral("e.txt"), QStringLiteral("g.txt"), QStringLiteral("z.txt")}))
        << joined(log).toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\g.txt")), drives.read(QStringLiteral("C:\\Data\\g.txt")));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\e.txt")), drives.read(QStringLiteral("C:\\Data\\e.txt")));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\z.txt")), drives.read(QStringLiteral("C:\\Data\\z.txt")));

    // all ages: the user's own gzip file comes back under its stored name, unchanged
    s.AgeMode = 0;
    KeptLog all;
    EXPECT_EQ(run(s, all), 0) << joined(all).toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\own.txt.gz")), drives.read(QStringLiteral("F:\\bak\\own.txt.gz")));
    EXPECT_FALSE(QFile::exists(host(QStringLiteral("C:\\Out\\own.txt"))));
}

// Restored folders take the times of the backup's folders; a destination folder that is a link
// is never written through, neither its files nor its times.
TEST_P(RestoreSources, FoldersGetTheirTimesButNeverThroughALink)
{
    write(QStringLiteral("F:\\bak\\sub\\deep\\f.txt"), "f");
    write(QStringLiteral("F:\\bak\\linked\\g.txt"), "g");
    setMTime(host(QStringLiteral("F:\\bak\\sub\\deep")), 1500000000);
    setMTime(host(QStringLiteral("F:\\bak\\sub")), 1510000000);
    setMTime(host(QStringLiteral("F:\\bak\\linked")), 1520000000);
    makeDir(QStringLiteral("C:\\Other"));
    setMTime(host(QStringLiteral("C:\\Other")), 1400000000);
    makeDir(QStringLiteral("C:\\Out"));
    ASSERT_TRUE(QFile::link(host(QStringLiteral("C:\\Other")), host(QStringLiteral("C:\\Out\\linked"))));
    KeptLog log;
    EXPECT_EQ(run(settings(), log), 4) << joined(log).toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\sub\\deep\\f.txt")), QByteArray("f"));
    EXPECT_EQ(mtime(host(QStringLiteral("C:\\Out\\sub\\deep"))), 1500000000);
    EXPECT_EQ(mtime(host(QStringLiteral("C:\\Out\\sub"))), 1510000000);
    EXPECT_TRUE(QDir(host(QStringLiteral("C:\\Other"))).isEmpty());
    EXPECT_EQ(mtime(host(QStringLiteral("C:\\Other"))), 1400000000);
}

// A folder of the backup that is a link (on the server: a symbolic link that the listing shows as
// one) is never walked: nothing below it comes back and it is no error (the FTP restore took the
// link for a file and failed on it).
TEST_P(RestoreSources, LinkedFolderOfTheBackupIsNeverWalked)
{
    if (GetParam()) {
        startServer(false, {QStringLiteral("--no-mlsd")}); // the listing that shows links
        started = true;
    }
    write(QStringLiteral("F:\\bak\\a.txt"), "a");
    write(QStringLiteral("F:\\outside\\o.txt"), "o");
    ASSERT_TRUE(QFile::link(host(QStringLiteral("F:\\outside")), host(QStringLiteral("F:\\bak\\lnk"))));
    KeptLog log;
    EXPECT_EQ(run(settings(), log), 0) << joined(log).toStdString();
    EXPECT_EQ(restored(), QStringList{QStringLiteral("a.txt")}) << joined(log).toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("F:\\outside\\o.txt")), QByteArray("o"));
}

// A folder of the backup that cannot be read is an error of the run, never an empty folder.
TEST_P(RestoreSources, FolderThatCannotBeReadIsAnError)
{
    write(QStringLiteral("F:\\bak\\a.txt"), "a");
    write(QStringLiteral("F:\\bak\\sub\\b.txt"), "b");
    VanishingFolderUi ui;
    ui.folder = QStringLiteral("sub");
    ui.from = host(QStringLiteral("F:\\bak\\sub"));
    ui.to = host(QStringLiteral("F:\\bak\\moved"));
    KeptLog log;
    EXPECT_EQ(run(settings(), log, &ui), 4) << joined(log).toStdString();
    EXPECT_TRUE(ui.from.isEmpty()) << "the folder was moved during the scan";
    EXPECT_EQ(restored(), QStringList{QStringLiteral("a.txt")});
    EXPECT_FALSE(log.Errors().isEmpty()) << joined(log).toStdString();
}

// Synchronisation: destination files that the backup no longer holds (in any stored form) are
// deleted; those it holds, and folders it never covered, stay.
TEST_P(RestoreSources, SynchronisationDeletesWhatTheBackupNoLongerHolds)
{
    write(QStringLiteral("F:\\bak\\a.txt"), "a");
    write(QStringLiteral("F:\\bak\\sub\\b.txt"), "b");
    write(QStringLiteral("C:\\Data\\p.txt"), QByteArray("p\n").repeated(50));
    backup(Form::Gz, QStringLiteral("C:\\Data\\p.txt"), QStringLiteral("\\bak\\sub\\p.txt"));
    write(QStringLiteral("C:\\Out\\gone.txt"), "gone");
    write(QStringLiteral("C:\\Out\\sub\\gone.txt"), "gone");
    write(QStringLiteral("C:\\Out\\mine\\kept.txt"), "not covered by the backup");
    TRestoreSettings s = settings();
    s.SyncMode = true;
    KeptLog log;
    EXPECT_EQ(run(s, log), 0) << joined(log).toStdString();
    EXPECT_EQ(restored(), QStringList({QStringLiteral("a.txt"), QStringLiteral("mine/kept.txt"),
                                       QStringLiteral("sub/b.txt"), QStringLiteral("sub/p.txt")}))
        << joined(log).toStdString();
    EXPECT_TRUE(hasLine(log.kept, QStringLiteral("2 files deleted"))) << joined(log).toStdString();
}

INSTANTIATE_TEST_SUITE_P(LocalAndFtp, RestoreSources, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "Ftp" : "Local"; });

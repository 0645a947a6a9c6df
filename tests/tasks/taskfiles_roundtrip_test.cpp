// Every kind of task file keeps its bytes: a record written by the program matches the golden file
// byte for byte, and a golden file (or the sample task) read and written again comes back
// unchanged. The golden files were written by the program before its task model was reshaped.
#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "tasks/FtpSettings.h"
#include "tasks/MailData.h"
#include "tasks/TaskFile.h"
#include "tasks/ToolTasks.h"

#include <QFile>

#include <ctime>

#include <gtest/gtest.h>

#include <functional>

#include "OrvTestPaths.h"
#include "foundation/ProgramContext.h"

namespace {

QByteArray readFile(const QString &HostPath)
{
    QFile f(HostPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Turns a bare name into a host path in the source tree: "full.rsj" becomes
// tests/tasks/data/full.rsj under the source folder.
QString golden(const QString &Name)
{
    return orvtest::sourceDir() + QStringLiteral("/tests/tasks/data/") + Name;
}

// Pins what could vary between machines or runs (time zone, program settings, version text,
// formats) before a test writes a file, so that the bytes can be compared with stored ones. The
// test framework builds a new fixture for each test, and the destructor puts the process-wide
// state back for the tests that follow.
class TaskFilesRoundTrip : public ::testing::Test
{
protected:
    TaskFilesRoundTrip() : formats(TFormatSettings::Fixed())
    {
        // the FTP defaults hold the local offset from UTC
        savedTz = qgetenv("TZ");
        qputenv("TZ", "UTC");
        // Changing the variable alone is not enough: the C library has to be told to read the zone
        // again.
        tzset();
        // The settings are shared by the whole process, so the copy must be taken before the next
        // line overwrites them.
        saved = ProgramContext().Settings;
        SetDefaultSettings(ProgramContext().Settings, QStringLiteral("C:\\Tasks"), QStringLiteral("Drv?"));
        // A fixed text, so that golden files need not change with the version of the program under
        // test.
        SetTaskFileVersionSource([] { return QStringLiteral("6.1.0.12"); });
        drives.write(QStringLiteral("C:\\Data\\a.txt"), "a");
        drives.write(QStringLiteral("C:\\Tasks\\readme.txt"), "task files");
    }
    // This body runs before the members are destroyed, so drives and formats are still alive while
    // the settings, version source and time zone are put back.
    ~TaskFilesRoundTrip() override
    {
        ProgramContext().Settings = saved;
        SetTaskFileVersionSource(nullptr);
        // Null means that TZ was not set at all, while a TZ that was set but empty is not null.
        // The first is removed again and the second is restored as empty.
        if (savedTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedTz);
        tzset();
    }

    // Compares a written file with its golden file; a difference leaves the written file in the
    // build folder to look at.
    void expectGolden(const QString &Written, const QString &Name)
    {
        const QByteArray actual = drives.read(Written);
        const QByteArray expected = readFile(golden(Name));
        // An ASSERT in a helper leaves only the helper, so the calling test goes on after a
        // failure here. The check also stops an unwritten file from matching a golden file that
        // could not be read, since both would be empty.
        ASSERT_FALSE(actual.isEmpty());
        if (actual != expected) {
            // ORV_BINARY_DIR has to be a string literal, because it is joined to the "/" at
            // compile time. For "full.rsj" the file is full.rsj.actual in that folder.
            QFile out(QStringLiteral(ORV_BINARY_DIR "/") + Name + QStringLiteral(".actual"));
            if (out.open(QIODevice::WriteOnly))
                out.write(actual);
        }
        EXPECT_EQ(actual, expected) << "actual file in " ORV_BINARY_DIR "/" << Name.toStdString() << ".actual";
    }

    // Sets the defaults first and then changes some fields; the others keep what InitFtpParams
    // gave them. The values are part of what full.rsj holds, so changing one here calls for a
    // matching golden file.
    static void fillFtp(TFtpParams &P)
    {
        InitFtpParams(P);
        P.Host = QStringLiteral("backup.example.net");
        P.Username = QStringLiteral("orv");
        P.Directory = QStringLiteral("/nightly/%date%");
        P.Port = 2121;
        P.SecureMode = 2;
        P.Passive = false;
        P.ConnAttempts = 3;
        P.CertVerify = 2;
        P.Fingerprint = QStringLiteral("AB:CD:EF");
        P.Proxy.Server = QStringLiteral("proxy.example.net");
        P.Proxy.Username = QStringLiteral("p");
        P.Proxy.Mode = TIdFtpProxyType::UserSite;
    }
    // Shared by the three tool task records, so a changed value here touches the golden files of
    // all three.
    static void fillMail(TMailData &M)
    {
        InitMailData(M);
        M.SMTP = QStringLiteral("mail.example.net");
        M.Port = 587;
        M.SecureMode = TSecTransfer::Required;
        M.Sender = QStringLiteral("orvane@example.net");
        M.Recipients = QStringLiteral("admin@example.net,#errors@example.net");
        M.Subject = QStringLiteral("Report %taskname%");
        M.LogMode = TMailMode::EveryRun;
        M.ZipMode = TZipMode::Yes;
    }
    // Unlike fillFtp and fillMail this sets no defaults, so the caller must have initialised the
    // record that holds both parts. The two parts get different values, so a writer or reader that
    // swaps them shows up as a difference.
    static void fillSec(TSecSettings &Bak, TSecSettings &Sync)
    {
        Bak.DirPrefix = QStringLiteral("$old");
        Bak.FileSuffix = QStringLiteral("old-%bdate%");
        Bak.Selection = {TSecSelection::Files};
        Sync.DirPrefix = QStringLiteral("$sync");
        Sync.FileSuffix = QStringLiteral("+gone");
        Sync.Selection = {TSecSelection::Dirs, TSecSelection::Files};
    }

    QByteArray savedTz;
    TOrvSettings saved;
    TFormatSettingsScope formats;
    // As a member it is ready before the constructor body writes its first files into it.
    orvtest::TempDrives drives;
};

// A kind of task file: its golden file, how a filled record is written, and how a file is read and
// written again.
struct FileKind
{
    // Serves both as the name of the golden file and as the ending of the working files' names.
    const char *Golden;
    std::function<bool(const QString &)> WriteFilled;
    // Takes the file to read first and the file to write second, and returns false if either step
    // fails.
    std::function<bool(const QString &, const QString &)> Rewrite;
};

TEST_F(TaskFilesRoundTrip, ToolTaskFilesKeepTheirBytes)
{
    const FileKind kinds[] = {
        {"full.rsj",
         [](const QString &File) {
             TRestoreSettings r;
             InitRestoreSettings(r);
             r.Source = QStringLiteral("E:\\Bak\\Nightly.zip");
             r.DestDir = QStringLiteral("C:\\Restored");
             r.Overwrite = 1;
             r.AgeMode = 5;
             r.TimeCount = 3;
             // Dates in the records are fixed days, so the written bytes do not depend on when the
             // test runs.
             r.Date = EncodeDate(2026, 2, 28);
             r.RestoreMode = 2;
             r.LogMode = 3;
             r.LogName = QStringLiteral("restore.log");
             r.CreationTime = false;
             r.CopyPermissions = r.AllowJunctions = r.CopySummary = r.CopyAltStreams = true;
             r.EmptyDirs = r.ArchBit = r.SyncMode = r.NoDecrypt = r.SecurityCopies = r.IgnoreDst = true;
             r.UnCompress = 2;
             fillSec(r.BakSec, r.SyncSec);
             r.Filter.Regular = true;
             r.Filter.Mode = TFilterMode::Exclude;
             // After C++ escaping the text is \.tmp$, so a backslash has to survive writing and
             // reading.
             r.Filter.Text = QStringLiteral("\\.tmp$");
             r.DriveId = QStringLiteral("Lw?");
             r.Timespan = 3;
             r.FtpBackup = true;
             fillFtp(r.FtpParams);
             fillMail(r.MailData);
             r.MailMode = TMailMode::OnError;
             r.Account.UserName = QStringLiteral("backup");
             return SaveRestoreTask(DefaultPasswordKeyText(), File, r);
         },
         [](const QString &In, const QString &Out) {
             TRestoreSettings r;
             // The record starts from the defaults, not from the filled values above. A value that
             // the reader drops therefore falls back to its default and changes the output, unless
             // the two happen to be equal.
             InitRestoreSettings(r);
             // The && keeps a record that failed to load from being written. Loading and saving
             // use the same key text as the first write.
             return LoadRestoreTask(DefaultPasswordKeyText(), In, r) && SaveRestoreTask(DefaultPasswordKeyText(), Out, r);
         }},
        {"full.vfj",
         [](const QString &File) {
             TVerifySettings v;
             InitVerifySettings(v);
             v.Source = QStringLiteral("E:\\Bak\\Drv_C\\Data\\ORV-Zip-*.zip");
             v.ZipBase = QStringLiteral("E:\\Bak");
             v.DestDir = QStringLiteral("C:\\Data");
             v.Origin = false;
             v.AgeMode = 6;
             v.TimeCount = 7;
             v.Date = EncodeDate(2025, 12, 31);
             v.VerifyMode = 1;
             v.LogMode = 2;
             v.LogName = QStringLiteral("verify %date%.log");
             v.UnCompress = false;
             v.NoDecrypt = true;
             fillSec(v.BakSec, v.SyncSec);
             v.Filter.Mode = TFilterMode::Include;
             v.Filter.Text = QStringLiteral("*.doc");
             v.DriveId = QStringLiteral("Drv_?");
             fillMail(v.MailData);
             v.MailMode = TMailMode::EveryRun;
             v.Account.UserName = QStringLiteral("checker");
             return SaveVerifyTask(DefaultPasswordKeyText(), File, v);
         },
         [](const QString &In, const QString &Out) {
             TVerifySettings v;
             InitVerifySettings(v);
             return LoadVerifyTask(DefaultPasswordKeyText(), In, v) && SaveVerifyTask(DefaultPasswordKeyText(), Out, v);
         }},
        {"full.cuj",
         [](const QString &File) {
             TCleanupSettings c;
             InitCleanupSettings(c);
             c.Directory = QStringLiteral("E:\\Bak");
             c.Subject = 1;
             c.AgeMode = 3;
             c.TimeCount = 6;
             c.Date = EncodeDate(2024, 7, 1);
             c.TypesMode = 2;
             c.TypeList = QStringLiteral("tmp,bak");
             c.Compressed = false;
             c.ConsiderEnc = false;
             c.Filter.Mode = TFilterMode::Exclude;
             c.Filter.Text = QStringLiteral("keep*");
             c.SyncMode = 2;
             c.SyncDir = QStringLiteral("C:\\Data");
             c.DriveId = QStringLiteral("Disk?");
             c.FreeSpace = true;
             // This is 5 * 1024^3, which does not fit in 32 bits, so a size cut short on the way
             // to or from the file would be noticed.
             c.SpaceSize = 5368709120LL;
             c.UseRecycler = c.RetainEmptyDirs = c.RetainEmptyRoot = true;
             fillSec(c.BakSec, c.SyncSec);
             c.SecOptions = EncodeSecOptions({12, 2, true});
             c.LogMode = 1;
             c.LogName = QStringLiteral("cleanup.log");
             fillMail(c.MailData);
             c.MailMode = TMailMode::OnError;
             c.Account.UserName = QStringLiteral("cleaner");
             return SaveCleanupTask(DefaultPasswordKeyText(), File, c);
         },
         [](const QString &In, const QString &Out) {
             TCleanupSettings c;
             InitCleanupSettings(c);
             return LoadCleanupTask(DefaultPasswordKeyText(), In, c) && SaveCleanupTask(DefaultPasswordKeyText(), Out, c);
         }},
    };
    for (const FileKind &k : kinds) {
        const QString name = QString::fromLatin1(k.Golden);
        SCOPED_TRACE(name.toStdString());
        // For "full.rsj" the loop uses written-full.rsj for the filled record, in-full.rsj for the
        // copy of the golden file and out-full.rsj for the result of reading and writing that
        // copy.
        const QString written = QStringLiteral("C:\\Tasks\\written-") + name;
        ASSERT_TRUE(k.WriteFilled(written));
        expectGolden(written, name);

        const QString in = QStringLiteral("C:\\Tasks\\in-") + name, out = QStringLiteral("C:\\Tasks\\out-") + name;
        // The input is the golden file and not the file just written, so reading is tested on the
        // stored bytes even when the comparison above has failed. It is copied because the loaders
        // are given paths on the test drives.
        drives.write(in, readFile(golden(name)));
        ASSERT_TRUE(k.Rewrite(in, out));
        EXPECT_EQ(drives.read(out), drives.read(in)) << "read and written again";
    }
}

// The sample task that comes with the program, read by the backup's one reader and written again:
// the program writes it in full (every key, the sections beside "Global"), and that file matches
// the golden file and comes back unchanged when it is read and written once more.
TEST_F(TaskFilesRoundTrip, SampleBackupTaskKeepsItsBytes)
{
    const QByteArray sample = readFile(orvtest::sourceDir() + QStringLiteral("/examples/backup-folder.buj"));
    ASSERT_FALSE(sample.isEmpty());
    drives.write(QStringLiteral("C:\\Tasks\\sample.buj"), sample);
    auto rewrite = [](const QString &In, const QString &Out) {
        // Each call builds its own task object, so the second pass can take its values only from
        // the file and not from what the first pass left in the object.
        TTaskFile t(ProgramContext());
        // the time period of entries without one starts from today: a fixed day instead
        t.NewPeriod.Dat1 = EncodeDate(2022, 1, 1);
        t.NewPeriod.Dat2 = EncodeDate(2026, 1, 1);
        return t.LoadTaskFile(In, true, TInteraction::None) && t.SaveTaskFile(Out);
    };
    ASSERT_TRUE(rewrite(QStringLiteral("C:\\Tasks\\sample.buj"), QStringLiteral("C:\\Tasks\\written.buj")));
    // The result is compared with the golden file and not with the sample, because the first pass
    // may add keys that the sample leaves out. Only from written.buj to again.buj must the bytes
    // stay equal.
    expectGolden(QStringLiteral("C:\\Tasks\\written.buj"), QStringLiteral("backup-folder.buj"));
    ASSERT_TRUE(rewrite(QStringLiteral("C:\\Tasks\\written.buj"), QStringLiteral("C:\\Tasks\\again.buj")));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Tasks\\again.buj")), drives.read(QStringLiteral("C:\\Tasks\\written.buj")));
}

} // namespace

// The backup task file: a task written by the program against a golden file, the defaults of
// missing keys, the rules for older keys and between fields, enciphered passwords, the update
// after a run and the safety of saving.
#include "foundation/ProgramSettings.h"
#include "foundation/FileUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/PasswordCipher.h"
#include "foundation/UnicodeIniFile.h"
#include "platform/WinDrives.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "tasks/FtpSettings.h"
#include "tasks/SecCopyNames.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskFileCoding.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include "OrvTestPaths.h"
#include "foundation/ProgramContext.h"

namespace {

// Stands in for the program around a task file: it collects log lines, errors and the entries
// whose folder masks were to be applied, and lets a test decide the result of a volume check.
// Nothing is shown and no masks are really applied.
class RecordingHost : public ITaskFileHost
{
public:
    QStringList log, errors, masked;
    std::function<int(const QString &)> volumeResult;
    int prompts = 0;
    int CheckVolume(const QString &Path, const QString &Volume, QString &Resolved, bool Prompt) override
    {
        // Counted before the result is decided, so a test can prove that a load asked the right
        // number of times, or not at all.
        if (Prompt)
            ++prompts;
        // A function set by the test replaces the real volume check and leaves the path as it is;
        // 0 stands for found and any other number for a failure. Without a function the base class
        // looks at the drives of the test.
        if (volumeResult) {
            Resolved = Path;
            return volumeResult(Path);
        }
        return ITaskFileHost::CheckVolume(Path, Volume, Resolved, Prompt);
    }
    void WriteToLog(const QString &Text) override { log.append(Text); }
    void ShowError(const QString &Text) override { errors.append(Text); }
    void ApplyDirMasks(TExtensionList &Entry) override { masked.append(Entry.SPath); }
};

// The program settings and formats every test starts from.
class TaskFileTest : public ::testing::Test
{
protected:
    // The formats for dates and numbers are fixed for the life of the fixture, because the task
    // file stores dates as text and would otherwise depend on the settings of the machine.
    TaskFileTest() : formats(TFormatSettings::Fixed())
    {
        SetDefaultSettings(program.Settings, QStringLiteral("C:\\Tasks"), QStringLiteral("Drv?"));
        // The version is written into each task file header, so the comparison with a golden file
        // needs a fixed one.
        SetTaskFileVersionSource([] { return QStringLiteral("6.1.0.12"); });
        // Writing these files also creates their folders. Entries count as available and subfolder
        // marks are kept on saving only if the folder is there, and C:\Tasks has to exist for a
        // save to work.
        drives.write(QStringLiteral("C:\\Data\\Docs\\Old\\a.txt"), "a");
        drives.write(QStringLiteral("C:\\Data\\Docs\\Temp\\b.txt"), "b");
        drives.write(QStringLiteral("C:\\Photos\\x.jpg"), "x");
        drives.write(QStringLiteral("C:\\Tasks\\readme.txt"), "tasks");
    }
    // The version source is shared by the whole test program and would otherwise stay in place for
    // the tests that run after this one.
    ~TaskFileTest() override { SetTaskFileVersionSource({}); }

    QString path(const QString &name) const { return QStringLiteral("C:\\Tasks\\") + name; }
    QByteArray bytes(const QString &windowsPath) const { return drives.read(windowsPath); }
    QString text(const QString &windowsPath) const
    {
        const QByteArray b = bytes(windowsPath);
        // Skips the two bytes of the byte order mark and halves the rest, as a UTF-16 character
        // takes two bytes. The file must hold at least the mark.
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(b.constData() + 2), (b.size() - 2) / 2);
    }
    // Writes a task file from ini lines (UTF-16LE with mark, as the program writes them).
    QString writeTask(const QString &name, const QString &lines)
    {
        const QString p = path(name);
        QByteArray data("\xFF\xFE", 2);
        // The tests write their lines with a bare line feed; the file gets carriage return and
        // line feed, as a Windows ini file has them.
        const QString t = QString(lines).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        // The size counts bytes and not characters, hence twice the length of the text.
        data.append(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
        drives.write(p, data);
        return p;
    }

    static TDateTime day(int y, int m, int d) { return EncodeDate(y, m, d); }
    static TDateTime clock(int h, int m)
    {
        TDateTime t = 0;
        TryEncodeTime(h, m, 0, 0, t);
        return t;
    }

    // A task with two entries that sets every key to a value other than its default.
    void fillTask(TTaskFile &t)
    {
        TTaskSettings &s = t.Settings;
        s.Destination = QStringLiteral("D:\\Backup\\%date%");
        // The note is stored as a comma text: two quoted items, the second with doubled quotes
        // around a word. It has to pass through the file without being quoted once more.
        s.TaskNote = QStringLiteral("\"Daily\",\"with \"\"quotes\"\"\"");
        s.DriveId = QStringLiteral("Lw?");
        s.FtpPar.Host = QStringLiteral("ftp.example.org");
        s.FtpPar.Port = 2121;
        s.FtpPar.Username = QStringLiteral("bob");
        s.FtpPar.Directory = QStringLiteral("/backups");
        s.FtpPar.TimeOffset = -300;
        s.FtpPar.UseTimeOffset = true;
        s.FtpPar.InvalidChars = QStringLiteral(":* ");
        s.FtpPar.CaseMode = TTextChange::Upper;
        s.MaxRate = 500;
        s.FullSpeed = false;
        s.TaskPriority = TThreadPriority::Lower;
        s.MailData.SMTP = QStringLiteral("smtp.example.org");
        s.MailData.Port = 587;
        s.MailData.Sender = QStringLiteral("Orvane");
        s.MailData.Recipients = QStringLiteral("#ops@example.org,*idle@example.org,me@example.org");
        s.MailData.Subject = QStringLiteral("Backup %taskname%");
        s.MailData.SecureMode = TSecTransfer::Explicit;
        s.MailData.LogMode = TMailMode::OnError;
        s.MailData.ZipMode = TZipMode::Yes;
        s.MailData.Attachments = QStringLiteral("C:\\a.txt,\"C:\\b, c.txt\"");
        s.MailMode = TMailMode::OnError;
        s.SourceDelete = true;
        s.DelSourceDelDir = 2;
        s.Verify = true;
        s.UseVss = true;
        s.Compress = true;
        s.ZipCompress = true;
        // The setter sorts the list and drops items that differ only in letter case: these four
        // become 7z, JPG, zip.
        s.SetNoComp({QStringLiteral("zip"), QStringLiteral("JPG"), QStringLiteral("7z"), QStringLiteral("Zip")});
        s.Encrypt = true;
        s.EncKeyMode = TEncKeyMode::Aes256;
        s.EncNames = true;
        s.FnMode = TTextChange::Lower;
        s.TaskBufferSize = 1048576;
        s.CopyTimeout = 90;
        s.TimeOutMax = 3;
        // The flag for the error list is not part of this number. It is kept in ShowErrors and
        // joined to the number when the file is written.
        s.TaskLogMode = 0x182;
        s.ShowErrors = true;
        s.TaskLogName = QStringLiteral("%taskname%-%date%.log");
        s.DeltaTime = 4;
        s.DstIgnore = 1;
        s.CompareMode = 3;
        s.IgnoreJunctions = false;
        s.UseJunctions = true;
        s.FollowJunctions = true;
        s.ScanDirs = true;
        s.NoWriteCache = true;
        s.WriteTsFile = true;
        s.SkipDir = true;
        s.DisplayOff = true;
        s.NoVolCheck = true;
        s.ReplMode = TCharRepl::Simple;
        s.ReplChar = '_';
        s.DestMode = StorageModes::OneZip;
        s.UserZipName = QStringLiteral("Arch-%date%");
        s.ZipName = QStringLiteral("Weekly");
        // 5 GiB, more than 32 bits can hold, so a loss of the upper part would show.
        s.MaxZipSize = 5368709120LL;
        s.SyncMode = 2;
        s.SyncBefore = true;
        s.SyncRecycle = true;
        s.KeepBak = true;
        s.BakSec.DirMode = TSecDirMode::SubDir;
        s.BakSec.DirPrefix = QStringLiteral("$bak");
        // Suffix, largest and smallest number of versions and age share one value in the file: the
        // suffix, then 5/4/2 for MaxHist, AgeInWeeks and MinHist, which is not the order of these
        // lines.
        s.BakSec.FileSuffix = QStringLiteral("old-#");
        s.BakSec.MaxHist = 5;
        s.BakSec.MinHist = 2;
        s.BakSec.AgeInWeeks = 4;
        s.KeepSync = true;
        s.SyncSec.DirMode = TSecDirMode::SepDir;
        s.SyncSec.DirPrefix = QStringLiteral("$sync");
        s.SyncSec.DirSuffix = QStringLiteral("%bdate%");
        s.SyncSec.FileSuffix = QStringLiteral("gone");
        s.CopySummary = true;
        s.AltStreams = true;
        s.CopyPerms = true;
        s.CreationTime = false;
        s.NoAttributes = true;
        s.DelEmptyDirs = true;
        s.BuPreCmd.Command = QStringLiteral("\"C:\\Program Files\\pre.exe\" -x");
        // One number holds the flag and the seconds. A stored value of 8222 is 8192 + 30 and reads
        // as enabled with a wait of 30 seconds.
        s.BuPreCmd.Wait = epEnabled | 30;
        s.BuPreCmd.ErrorLevel = 3;
        s.BuPostCmd.Command = QStringLiteral("post.cmd");
        s.BuPostCmd.Wait = epEnabled | epShowConsole;
        s.BuPostCmd.ErrorLevel = epcCanceled | epcErrors;
        s.UseArchive = true;
        s.ResetArchive = true;
        s.ArchiveOnly = true;
        s.BackupCount = 17;
        s.LastBuTime = DateTimeToStr(EncodeDateTime(2026, 3, 14, 21, 5, 9));
        // The empty mask in the middle does not survive: loading the golden file gives the other
        // two.
        s.MaskExprs = QStringList{QStringLiteral("*cache*"), QString(), QStringLiteral("tmp \"x\"")};

        // The first entry sets filters, times, sizes, counters, type lists and subfolders, so that
        // almost every key of an entry section is written.
        auto e = std::make_unique<TExtensionList>(t.NewPeriod, TSubDirMode::Normal);
        e->VPath = QStringLiteral("C:\\Data");
        e->SPath = e->VPath;
        e->FFilter.SetRegular(false);
        e->FFilter.SetMode(TFilterMode::Exclude);
        e->FFilter.SetFilter(QStringLiteral("*.tmp|~*"));
        e->EFilter.SetMode(TFilterMode::Include);
        e->EFilter.SetRegular(true);
        e->EFilter.SetFilter(QStringLiteral("^(doc|xls)$"));
        e->TmPeriod.Mode = TTimeMode::Span;
        e->TmPeriod.TmRef = TTimeRef::Both;
        e->TmPeriod.Days = 7;
        e->TmPeriod.DayTime = clock(18, 30);
        e->TmPeriod.Dat1 = day(2025, 1, 31);
        e->TmPeriod.Dat2 = day(2026, 2, 28);
        e->SizeLimits.Mode = TSizeMode::Between;
        e->SizeLimits.MinSize = 1024;
        e->SizeLimits.MaxSize = 8589934592LL;
        e->Attributes.Archive = TAttrMode::Include;
        e->Attributes.Hidden = TAttrMode::Exclude;
        e->ICount = 1234;
        // The size is stored as an upper and a lower half of 32 bits. Here the upper half is 1 and
        // the lower one 0x80000001, whose top bit would turn it negative if it were joined as a
        // signed number.
        e->IBytes = 0x1'8000'0001LL;
        e->SyncCount = 7;
        e->InclMode = TIncludeMode::Include;
        e->Include.AddType(QStringLiteral("DOC"));
        e->Include.AddType(QStringLiteral("<ohne>"));
        e->Exclude.AddType(QStringLiteral("TMP"));
        e->DirMask = QStringList{QStringLiteral("*cache*"), QStringLiteral("my temp")};
        e->IncludeDirs = true;
        e->SubDirList.Add(QStringLiteral("C:\\Data\\Docs\\Old"));
        e->SubDirList.Add(QStringLiteral("C:\\Data\\Docs\\Temp"), true); // from a mask: not stored
        e->SubDirList.Add(QStringLiteral("C:\\Data\\Gone"));              // missing: not stored
        e->SubDirList.Add(QStringLiteral("C:\\Data"));                    // the source itself
        // The list takes over the entry, so e is empty from here on and must not be used again.
        t.Sources.Add(std::move(e));

        auto f = std::make_unique<TExtensionList>(t.NewPeriod, TSubDirMode::Files);
        f->VPath = QStringLiteral("C:\\Photos");
        f->SPath = f->VPath;
        f->Selected = false;
        f->TmPeriod.Dat1 = day(2022, 6, 1);
        f->TmPeriod.Dat2 = day(2026, 6, 1);
        // -1 means that nothing was counted yet. An entry loaded with these values is marked for a
        // new count.
        f->ICount = -1;
        f->IBytes = -1;
        f->InclMode = TIncludeMode::Exclude;
        f->Exclude.AddType(QStringLiteral("RAW"));
        t.Sources.Add(std::move(f));
    }

    TProgramContext program; // the program's settings the task files are read and reset with
    orvtest::TempDrives drives;
    TFormatSettingsScope formats;
    RecordingHost host;
};

QString golden(const QString &name)
{
    // The golden files are read from the source tree of the project and not from the temporary
    // drives, so they are opened with QFile directly.
    return orvtest::sourceDir() + QStringLiteral("/tests/tasks/data/") + name;
}

} // namespace

TEST_F(TaskFileTest, SavedTaskMatchesTheGoldenFileByteForByte)
{
    TTaskFile t(program, &host);
    fillTask(t);
    // Saving goes through every rule between fields. What is compared is therefore the state after
    // those rules, not the bare values that fillTask has set.
    ASSERT_TRUE(t.SaveTaskFile(path(QStringLiteral("full.buj"))));
    const QByteArray written = bytes(path(QStringLiteral("full.buj")));
    QFile g(golden(QStringLiteral("full.buj")));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray expected = g.readAll();
    // A difference of some kilobytes in UTF-16 is hard to read in a test report, so the written
    // file is put into the build folder, where it can be compared with the golden one.
    if (written != expected) {
        QFile out(QStringLiteral(ORV_BINARY_DIR "/full.buj.actual"));
        if (out.open(QIODevice::WriteOnly))
            out.write(written);
    }
    EXPECT_EQ(written, expected) << "actual file in " ORV_BINARY_DIR "/full.buj.actual";
    // A successful save makes the file the current task file.
    EXPECT_EQ(t.ActTaskName, path(QStringLiteral("full.buj")));
    // the error list is kept in ShowErrors alone, the log mode only carries it in the file
    EXPECT_EQ(t.Settings.TaskLogMode & lmShowErrors, 0);
    EXPECT_TRUE(t.Settings.ShowErrors);
}

TEST_F(TaskFileTest, LoadingTheGoldenFileAndSavingAgainGivesTheSameBytes)
{
    QFile g(golden(QStringLiteral("full.buj")));
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    drives.write(path(QStringLiteral("in.buj")), g.readAll());

    TTaskFile t(program, &host);
    // The second argument decides between opening and importing: true reads the settings and the
    // entries, false adds the entries alone.
    ASSERT_TRUE(t.LoadTaskFile(path(QStringLiteral("in.buj")), true, TInteraction::None));
    EXPECT_EQ(t.EditStatus, TEditStatus::Saved);
    ASSERT_EQ(t.Sources.Count(), 2);
    const TTaskSettings &s = t.Settings;
    EXPECT_EQ(s.TaskNote, QStringLiteral("\"Daily\",\"with \"\"quotes\"\"\""));
    // Sorted without regard to case and with "Zip" gone, as the setter left the list before it was
    // written.
    EXPECT_EQ(s.NoCompressTypes, (QStringList{QStringLiteral("7z"), QStringLiteral("JPG"), QStringLiteral("zip")}));
    EXPECT_EQ(s.FtpPar.TimeOffset, -300);
    EXPECT_EQ(s.FtpPar.InvalidChars, QStringLiteral(":* "));
    EXPECT_EQ(s.MaxZipSize, 5368709120LL);
    EXPECT_EQ(s.BakSec.FileSuffix, QStringLiteral("old-#"));
    EXPECT_EQ(s.BakSec.MaxHist, 5);
    EXPECT_EQ(s.BakSec.AgeInWeeks, 4);
    EXPECT_EQ(s.MaskExprs, (QStringList{QStringLiteral("*cache*"), QStringLiteral("tmp \"x\"")}));
    // The file holds the date as text; this is the converted value beside it.
    EXPECT_EQ(s.LastBackupTime, EncodeDateTime(2026, 3, 14, 21, 5, 9));
    EXPECT_EQ(s.BuPreCmd.Command, QStringLiteral("\"C:\\Program Files\\pre.exe\" -x"));
    EXPECT_TRUE(s.EncChg); // encryption switched on since the last run
    const TExtensionList &e = t.Sources[0];
    EXPECT_TRUE(e.IsAvailable);
    EXPECT_EQ(e.IBytes, 0x1'8000'0001LL);
    EXPECT_EQ(e.TmPeriod.Dat1, day(2025, 1, 31));
    EXPECT_EQ(e.TmPeriod.DayTime, clock(18, 30));
    EXPECT_EQ(e.Include.Names(), (QStringList{QStringLiteral("DOC"), QStringLiteral("<ohne>")}));
    // The index follows the place in the stored list, so the second type has index 1.
    EXPECT_EQ(e.Include.Data(1)->Index, 1);
    // Of the four folders marked in fillTask two are left: the one that came from a mask and the
    // one that does not exist were not written. The source itself counts as a mark of its own.
    EXPECT_EQ(e.SubDirList.Paths(), (QStringList{QStringLiteral("C:\\Data"), QStringLiteral("C:\\Data\\Docs\\Old")}));
    // Number of files and both halves of the size were stored, so there is no need to count again.
    EXPECT_FALSE(e.DoUpdate);
    EXPECT_TRUE(t.Sources[1].DoUpdate); // no counters stored
    EXPECT_FALSE(t.Sources[1].Selected);
    EXPECT_EQ(host.masked, QStringList{QStringLiteral("C:\\Data")}); // masks of the selected entry

    // "ChangedEnc" is recomputed: as loaded the state is unchanged
    t.Settings.LastCrypt = 0;
    // The load has put the stored encryption into LastCrypt, and a save would now find nothing
    // changed and write ChangedEnc=0. With 0 put back, encryption counts as newly switched on, as
    // it did when the golden file was written.
    ASSERT_TRUE(t.SaveTaskFile(path(QStringLiteral("again.buj"))));
    EXPECT_EQ(bytes(path(QStringLiteral("again.buj"))), bytes(path(QStringLiteral("in.buj"))));
}

namespace {

// Opens the section of the first entry, so lines added behind it belong to that entry, while lines
// for "Global" have to stand in front of it.
const QString kSource = QStringLiteral("[Dir000]\nSource=C:\\Data\n");

} // namespace

TEST_F(TaskFileTest, MissingKeysReadAsTheirDefaults)
{
    // These values differ between local and FTP use, so the test can tell which of the program's
    // settings a missing key falls back to.
    program.Settings.CopySettings.BufferSize = 262144;
    program.Settings.CopySettings.FTPBufferSize = 65536;
    program.Settings.CopySettings.CompMode = 1;
    // The fallback takes part of these bits only: 0x2FF in the program becomes 0x47 in the task.
    program.Settings.LogSettings.LogMode = 0x2FF;
    TTaskFile t(program, &host);
    t.Settings.UserZipName = QStringLiteral("kept-%date%"); // a load reads its own pattern
    // The smallest task with one entry: the number of entries and a source. Each value checked
    // below comes from a default.
    ASSERT_TRUE(t.LoadTaskFile(writeTask(QStringLiteral("min.buj"), QStringLiteral("[Global]\nDirCount=1\n") + kSource),
                               true, TInteraction::None));
    const TTaskSettings &s = t.Settings;
    EXPECT_FALSE(s.BuFtp());
    EXPECT_EQ(s.DriveId, program.Settings.OtherSettings.DefDriveId);
    EXPECT_EQ(s.MaxRate, 0);
    EXPECT_TRUE(s.FullSpeed);
    EXPECT_EQ(s.TaskPriority, TThreadPriority::Normal);
    EXPECT_EQ(s.MailMode, TMailMode::Off);
    // Two defaults that look alike and differ: a missing Compress follows the program, a missing
    // CompressAsZip is off.
    EXPECT_TRUE(s.Compress);        // the program compresses
    EXPECT_FALSE(s.ZipCompress);    // a missing key is off
    EXPECT_EQ(s.NoCompressTypes.join(QLatin1Char(',')), SortCommaText(program.Settings.CopySettings.NoCompress));
    EXPECT_FALSE(s.Encrypt);
    EXPECT_EQ(s.TaskBufferSize, 262144);
    EXPECT_EQ(s.CopyTimeout, 60);
    EXPECT_EQ(s.TimeOutMax, 5);
    EXPECT_EQ(s.TaskLogMode, 0x47);
    EXPECT_TRUE(s.TaskLogName.isEmpty());
    EXPECT_EQ(s.DeltaTime, 2);
    EXPECT_EQ(s.DstIgnore, 2);
    EXPECT_EQ(s.CompareMode, 0);
    EXPECT_TRUE(s.IgnoreJunctions);
    EXPECT_EQ(s.ReplChar, int('~'));
    EXPECT_EQ(s.DestMode, StorageModes::Drives);
    EXPECT_EQ(s.UserZipName, DefaultUserZipName);
    EXPECT_EQ(s.ZipName, DefaultUserZipName);
    EXPECT_EQ(s.BakSec.DirPrefix, program.Settings.SecCopySettings.BakPrefix);
    EXPECT_EQ(s.SyncSec.FileSuffix, program.Settings.SecCopySettings.SyncSuffix);
    EXPECT_TRUE(s.CreationTime);
    // No command, a wait value of 1 and error level 0. The flag for an enabled command is not
    // among these, so a missing key runs nothing.
    EXPECT_EQ(s.BuPreCmd, (TExternalProg{QString(), 1, 0}));
    EXPECT_EQ(s.BuPostCmd, (TExternalProg{QString(), 1, 0}));
    EXPECT_EQ(s.BackupCount, 1);
    // 0 stands for never: there is no stored date to convert.
    EXPECT_EQ(s.LastBackupTime, 0.0);
    EXPECT_EQ(s.FtpPar.Port, 21);
    EXPECT_EQ(s.FtpPar.CaseMode, TTextChange::Lower); // a missing "ChangeNames" of the FTP section
    EXPECT_EQ(s.MailData.Port, 25);
    EXPECT_TRUE(s.MaskExprs.isEmpty());

    ASSERT_EQ(t.Sources.Count(), 1);
    const TExtensionList &e = t.Sources[0];
    EXPECT_TRUE(e.Selected);
    EXPECT_EQ(e.SubDirMode, TSubDirMode::Normal);
    EXPECT_EQ(e.FFilter.Mode(), TFilterMode::Off); // match-all wildcard filter
    EXPECT_EQ(e.EFilter.Mode(), TFilterMode::Off);
    EXPECT_EQ(e.TmPeriod.Mode, TTimeMode::All);
    EXPECT_EQ(e.SizeLimits.MinSize, 0);
    // 16 GiB is the upper limit when no size was stored. The older form of the size keys, which
    // gives a smallest size alone, ends up with the same limit.
    EXPECT_EQ(e.SizeLimits.MaxSize, 17179869184LL);
    EXPECT_EQ(e.InclMode, TIncludeMode::Include);
    EXPECT_EQ(e.ICount, -1);
    // Without stored counters the entry has to be counted anew.
    EXPECT_TRUE(e.DoUpdate);
    EXPECT_TRUE(e.Attributes.AllIgnored());

    // the buffer size of an FTP task
    ASSERT_TRUE(t.LoadTaskFile(writeTask(QStringLiteral("ftp.buj"), QStringLiteral("[Global]\nFtpBackup=1\nDirCount=0\n")), true,
                               TInteraction::None));
    // The fallback depends on another key of the same file: FtpBackup=1 selects the FTP buffer
    // size, where the local task above got 262144.
    EXPECT_EQ(t.Settings.TaskBufferSize, 65536);
}

TEST_F(TaskFileTest, OlderKeysAndRulesBetweenFields)
{
    // Enciphered with the default key, as a program without a key setting of its own writes it, so
    // the rows can hold a password the load is able to read.
    const QString pwd = StoredPasswordText(DefaultPasswordKeyText(), QStringLiteral("secret"));
    struct Row
    {
        const char *name;
        // May open further sections. The loop at the end adds the header, the number of entries
        // and the first source where they are missing.
        QString lines; // [Global] lines, then any further sections
        std::function<void(const TTaskFile &)> check;
    };
    const std::vector<Row> rows = {
        {"exact and size give mode 2", "CompareExact=1\nCompareSize=1\n",
         [](const TTaskFile &t) { EXPECT_EQ(t.Settings.CompareMode, 2); }},
        {"exact alone gives 1", "CompareExact=1\n", [](const TTaskFile &t) { EXPECT_EQ(t.Settings.CompareMode, 1); }},
        {"size alone gives 0", "CompareSize=1\n", [](const TTaskFile &t) { EXPECT_EQ(t.Settings.CompareMode, 0); }},
        {"CompareMode wins", "CompareMode=3\nCompareExact=1\n",
         [](const TTaskFile &t) { EXPECT_EQ(t.Settings.CompareMode, 3); }},
        {"junctions ignored by default", "AllowJunctions=1\nFollowJunctions=1\n",
         [](const TTaskFile &t) {
             // Both junction switches depend on IgnoreJunctions, which is on when its key is
             // missing. The next row turns it off and gets both.
             EXPECT_FALSE(t.Settings.UseJunctions);
             EXPECT_FALSE(t.Settings.FollowJunctions);
         }},
        {"junctions used", "IgnoreJunctions=0\nAllowJunctions=1\nFollowJunctions=1\n",
         [](const TTaskFile &t) {
             EXPECT_TRUE(t.Settings.UseJunctions);
             EXPECT_TRUE(t.Settings.FollowJunctions);
         }},
        {"clear with one directory and two entries", "DestMode=2\nClearDest=1\n#2\n[Dir001]\nSource=C:\\Photos\n",
         [](const TTaskFile &t) {
             EXPECT_FALSE(t.Settings.ClearDest);
             EXPECT_EQ(t.Sources.Count(), 2);
         }},
        {"clear with one directory and one entry", "DestMode=2\nClearDest=1\nArchBit=1\n",
         [](const TTaskFile &t) { EXPECT_TRUE(t.Settings.ClearDest); }},
        // "Full (new)" needs "Reset": without either archive-bit switch the task is the update
        // its windows show, and the run does not empty the destination
        {"clear without archive-bit switches", "DestMode=1\nClearDest=1\nOnlyArch=1\n",
         [](const TTaskFile &t) {
             // ClearDest alone is not enough; ArchBit or UseArch has to be set as well. Once
             // clearing is off, OnlyArch has nothing left to rest on and falls too.
             EXPECT_FALSE(t.Settings.ClearDest);
             EXPECT_FALSE(t.Settings.ArchiveOnly);
         }},
        {"clear with a zip method", "DestMode=5\nClearDest=1\n", [](const TTaskFile &t) { EXPECT_FALSE(t.Settings.ClearDest); }},
        {"older key of encrypted names", "Encrypt=1\nDestMode=4\nEncrypFilenames=1\nEncryptFilenames=0\n",
         [](const TTaskFile &t) { EXPECT_TRUE(t.Settings.EncNames); }},
        {"encrypted names need a zip method", "Encrypt=1\nDestMode=3\nEncryptFilenames=1\n",
         [](const TTaskFile &t) { EXPECT_FALSE(t.Settings.EncNames); }},
        {"encrypted names need encryption", "DestMode=4\nEncryptFilenames=1\n",
         [](const TTaskFile &t) { EXPECT_FALSE(t.Settings.EncNames); }},
        {"key lengths", "Encrypt=2\n",
         [](const TTaskFile &t) {
             EXPECT_TRUE(t.Settings.Encrypt);
             EXPECT_EQ(t.Settings.EncKeyMode, TEncKeyMode::Aes128);
             // LastCrypt keeps the number as stored, 2 for this key length, so a later save can
             // tell whether the encryption has changed since.
             EXPECT_EQ(t.Settings.LastCrypt, 2);
         }},
        {"unknown key length is automatic", "Encrypt=5\n",
         [](const TTaskFile &t) {
             EXPECT_TRUE(t.Settings.Encrypt);
             EXPECT_EQ(t.Settings.EncKeyMode, TEncKeyMode::Auto);
         }},
        {"fixed password without password", "Encrypt=3\nFixPassword=1\n",
         [](const TTaskFile &t) { EXPECT_FALSE(t.Settings.FixPwd); }},
        {"fixed password without encryption", "FixPassword=1\nPassword=" + pwd + "\n",
         [](const TTaskFile &t) {
             // Without encryption the password is dropped as well, not just the switch: a later
             // save has nothing to write back.
             EXPECT_FALSE(t.Settings.FixPwd);
             EXPECT_TRUE(t.Settings.CryptPwd.isEmpty());
         }},
        {"fixed password", "Encrypt=1\nFixPassword=1\nPassword=" + pwd + "\n",
         [](const TTaskFile &t) {
             EXPECT_TRUE(t.Settings.FixPwd);
             EXPECT_EQ(t.Settings.CryptPwd, QStringLiteral("secret"));
         }},
        {"speed of the FTP section replaces 0", "Speed=0\n[Ftp]\nSpeed=300\n",
         [](const TTaskFile &t) { EXPECT_EQ(t.Settings.MaxRate, 300); }},
        {"speed of the FTP section as default", "[Ftp]\nSpeed=200\n",
         [](const TTaskFile &t) { EXPECT_EQ(t.Settings.MaxRate, 200); }},
        {"own speed wins", "Speed=100\n[Ftp]\nSpeed=300\n", [](const TTaskFile &t) { EXPECT_EQ(t.Settings.MaxRate, 100); }},
        {"mail needs a server", "SendMail=1\n[Mail]\nRecipients=a@b.c\n",
         [](const TTaskFile &t) { EXPECT_EQ(t.Settings.MailMode, TMailMode::Off); }},
        {"mail needs recipients", "SendMail=1\n[Mail]\nSMTP=smtp.b.c\n",
         [](const TTaskFile &t) { EXPECT_EQ(t.Settings.MailMode, TMailMode::Off); }},
        {"mail on errors", "SendMail=2\n[Mail]\nSMTP=smtp.b.c\nRecipients=a@b.c\n",
         [](const TTaskFile &t) { EXPECT_EQ(t.Settings.MailMode, TMailMode::OnError); }},
        {"empty list of types not compressed", "NoCompTypes=#\n",
         [](const TTaskFile &t) { EXPECT_TRUE(t.Settings.NoCompressTypes.isEmpty()); }},
        {"list of types not compressed", "NoCompTypes=zip,\"a b\",7z\n",
         [](const TTaskFile &t) {
             // The quotes hold the item with a space together, and the list is sorted on reading.
             EXPECT_EQ(t.Settings.NoCompressTypes, (QStringList{QStringLiteral("7z"), QStringLiteral("a b"), QStringLiteral("zip")}));
         }},
        {"zip compression needs compression", "Compress=0\nCompressAsZip=1\n",
         [](const TTaskFile &t) { EXPECT_FALSE(t.Settings.ZipCompress); }},
        {"archive only without clear or use", "ArchBit=1\nOnlyArch=1\n",
         [](const TTaskFile &t) {
             // ArchBit needs either UseArch or a destination that is cleared. With neither, both
             // switches go off.
             EXPECT_FALSE(t.Settings.ArchiveOnly);
             EXPECT_FALSE(t.Settings.ResetArchive);
         }},
        {"archive reset kept for zip methods", "DestMode=4\nArchBit=1\nOnlyArch=1\n",
         [](const TTaskFile &t) {
             // A zip method keeps the resetting of the archive bits without UseArch, but not the
             // limit to changed files.
             EXPECT_FALSE(t.Settings.ArchiveOnly);
             EXPECT_TRUE(t.Settings.ResetArchive);
         }},
        {"archive bits with use", "UseArch=1\nArchBit=1\nOnlyArch=1\n",
         [](const TTaskFile &t) {
             EXPECT_TRUE(t.Settings.ArchiveOnly);
             EXPECT_TRUE(t.Settings.ResetArchive);
         }},
        {"zip name by root directory", "DestMode=5\nZipName=-%date%\n",
         [](const TTaskFile &t) { EXPECT_EQ(t.Settings.ZipName, QStringLiteral("<root directory>-%date%")); }},
        {"empty zip name", "ZipDefault=Z-%date%\nDestMode=4\nZipName=\n",
         [](const TTaskFile &t) { EXPECT_EQ(t.Settings.ZipName, QStringLiteral("Z-%date%")); }},
        {"empty synchronisation suffix", "SyncSecMode=0\nSyncSuffix=\n",
         [](const TTaskFile &t) { EXPECT_EQ(t.Settings.SyncSec.FileSuffix, t.Program().Settings.SecCopySettings.SyncSuffix); }},
        {"empty synchronisation suffix with a folder", "SyncSecMode=2\nSyncSuffix=\n",
         [](const TTaskFile &t) { EXPECT_TRUE(t.Settings.SyncSec.FileSuffix.isEmpty()); }},
        {"packed suffix", "BakSuffix=old-#5/4/2\n",
         [](const TTaskFile &t) {
             // The numbers start right behind the # sign, which itself stays part of the suffix.
             // They are MaxHist, AgeInWeeks and MinHist, in that order.
             EXPECT_EQ(t.Settings.BakSec.FileSuffix, QStringLiteral("old-#"));
             EXPECT_EQ(t.Settings.BakSec.MaxHist, 5);
             EXPECT_EQ(t.Settings.BakSec.AgeInWeeks, 4);
             EXPECT_EQ(t.Settings.BakSec.MinHist, 2);
         }},
        {"error list bit", "LogFile=1026\n", [](const TTaskFile &t) { EXPECT_TRUE(t.Settings.ShowErrors); }},
        {"last backup that does not convert", "LastBackup=yesterday\n",
         [](const TTaskFile &t) {
             // The text is kept as it was stored, so a save does not lose it; only the converted
             // time becomes 0.
             EXPECT_EQ(t.Settings.LastBuTime, QStringLiteral("yesterday"));
             EXPECT_EQ(t.Settings.LastBackupTime, 0.0);
         }},
        {"account", "[User]\nUsername=alice\nPassword=" + pwd + "\n",
         [](const TTaskFile &t) {
             EXPECT_EQ(t.Settings.UserAccount, QStringLiteral("alice"));
             EXPECT_EQ(t.Settings.UserPwd, QStringLiteral("secret"));
         }},
        {"commands with quotes", "PreCommand=#C:\\my tools\\a.exe# -q\nPreWait=8222\n",
         [](const TTaskFile &t) {
             // The # signs stand for the quotes of the command in the file and are turned back on
             // reading.
             EXPECT_EQ(t.Settings.BuPreCmd.Command, QStringLiteral("\"C:\\my tools\\a.exe\" -q"));
             EXPECT_TRUE(t.Settings.BuPreCmd.Enabled());
             // 8222 is 8192 + 30: the upper bit switches the command on and the rest is the wait.
             EXPECT_EQ(t.Settings.BuPreCmd.WaitSeconds(), 30);
         }},
        {"older folder masks", "[DirFilter]\nMask000=\"Caches|*cache*\"\nMask001=\"tmp\"\nCount=2\n",
         [](const TTaskFile &t) {
             // An older mask can carry a title before a bar, and only what follows the bar is the
             // mask. One without a bar is taken whole.
             EXPECT_EQ(t.Settings.MaskExprs, (QStringList{QStringLiteral("*cache*"), QStringLiteral("tmp")}));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new task for each row, so no value of the row before can pass for a default.
        TTaskFile t(program, &host);
        QString lines = QStringLiteral("[Global]\n") + row.lines;
        // A row writes "#2" for two entries. It has to be replaced before the next step, which
        // adds DirCount=1 to all texts that have no DirCount yet.
        lines.replace(QStringLiteral("#2\n"), QStringLiteral("DirCount=2\n"));
        // The count goes directly behind the header and not to the end, because a row may have
        // opened other sections and the key would land in the last of them.
        if (!lines.contains(QLatin1String("DirCount=")))
            lines.replace(QStringLiteral("[Global]\n"), QStringLiteral("[Global]\nDirCount=1\n"));
        // Added at the very end, possibly behind [Dir001]. The order of the sections in the file
        // does not matter, since entries are found by number.
        if (!lines.contains(QLatin1String("[Dir000]")))
            lines += QLatin1Char('\n') + kSource;
        ASSERT_TRUE(t.LoadTaskFile(writeTask(QStringLiteral("row.buj"), lines), true, TInteraction::None));
        row.check(t);
    }
}

TEST_F(TaskFileTest, EntryKeysOlderFormsAndFilterRules)
{
    struct Row
    {
        const char *name;
        // Appended directly to the source line, so they stay in the section of the first entry.
        QString lines; // lines of [Dir000] after "Source"
        std::function<void(const TExtensionList &)> check;
    };
    const std::vector<Row> rows = {
        {"missing filter mode includes", "Filter=*.tmp\n",
         [](const TExtensionList &e) {
             // A filter text without a mode is taken as an include filter, while an entry with
             // neither key has its filter off.
             EXPECT_EQ(e.FFilter.Mode(), TFilterMode::Include);
             EXPECT_EQ(e.FFilter.Filter(), QStringLiteral("*.tmp"));
         }},
        {"a star switches the filter off", "FilterMode=2\nFilter=*\n",
         [](const TExtensionList &e) { EXPECT_EQ(e.FFilter.Mode(), TFilterMode::Off); }},
        {"star dot star is the match-all text", "FilterMode=1\nFilter=*.*\n",
         [](const TExtensionList &e) { EXPECT_EQ(e.FFilter.Mode(), TFilterMode::Off); }},
        {"a bad expression is ignored", "Regular=1\nFilterMode=1\nFilter=(\n",
         [](const TExtensionList &e) {
             // An expression that cannot be compiled is replaced by a single dot, which matches
             // any name with at least one character. Mode and kind stay as stored, so the include
             // filter lets everything through.
             EXPECT_TRUE(e.FFilter.Regular());
             EXPECT_EQ(e.FFilter.Filter(), QStringLiteral("."));
             EXPECT_EQ(e.FFilter.Mode(), TFilterMode::Include);
         }},
        {"time mode out of range", "TimeMode=9\nDateFrom=2024/01/01\nDateTo=2024/02/01\n",
         [](const TExtensionList &e) { EXPECT_EQ(e.TmPeriod.Mode, TTimeMode::All); }},
        {"time mode kept", "TimeMode=3\nDateFrom=2024/01/01\nDateTo=2024/02/01\nDayTime=07:15:00\n",
         [](const TExtensionList &e) {
             // The same dates with mode 9 fall back to All, and so does mode 3 with a date that
             // cannot be read. A span needs a known mode and two good dates.
             EXPECT_EQ(e.TmPeriod.Mode, TTimeMode::Span);
             EXPECT_EQ(e.TmPeriod.Dat1, EncodeDate(2024, 1, 1));
         }},
        {"a date that does not convert", "TimeMode=3\nDateFrom=1st of May\nDateTo=2024/02/01\n",
         [](const TExtensionList &e) { EXPECT_EQ(e.TmPeriod.Mode, TTimeMode::All); }},
        {"older size form", "MinSize=1024|KB\n",
         [](const TExtensionList &e) {
             // The number before the bar is taken as it is; the unit behind it does not multiply
             // it.
             EXPECT_EQ(e.SizeLimits.MinSize, 1024);
             EXPECT_EQ(e.SizeLimits.MaxSize, 17179869184LL);
         }},
        {"attribute pairs", "Attributes=97\n",
         [](const TExtensionList &e) {
             // Two bits per attribute, from the lowest up: 97 is 01 10 00 01 in binary. The last
             // pair, 01, includes Archive, 00 ignores ReadOnly, 10 excludes Hidden and 01 includes
             // System.
             EXPECT_EQ(e.Attributes.Archive, TAttrMode::Include);
             EXPECT_EQ(e.Attributes.ReadOnly, TAttrMode::Ignore);
             EXPECT_EQ(e.Attributes.Hidden, TAttrMode::Exclude);
             EXPECT_EQ(e.Attributes.System, TAttrMode::Include);
         }},
        {"both type lists", "BackupMode=1\nInclude=DOC\nExclude=TMP,\"A B\"\n",
         [](const TExtensionList &e) {
             // BackupMode chooses the list that counts, but the other one is read and kept too, so
             // switching over in the window loses nothing.
             EXPECT_EQ(e.InclMode, TIncludeMode::Exclude);
             EXPECT_EQ(e.Include.Names(), QStringList{QStringLiteral("DOC")});
             EXPECT_EQ(e.Exclude.Names(), (QStringList{QStringLiteral("TMP"), QStringLiteral("A B")}));
             EXPECT_EQ(e.Exclude.Data(1)->Index, 1);
         }},
        {"counters present", "FileCount=3\nByteCountH=0\nByteCountL=-1\n",
         [](const TExtensionList &e) {
             // The lower half is stored as a signed number. -1 has to become 0xFFFFFFFF, or
             // 4294967295 bytes; extended with its sign it would make the whole size -1.
             EXPECT_EQ(e.IBytes, 0xFFFFFFFFLL);
             EXPECT_FALSE(e.DoUpdate);
         }},
        {"high counter missing", "FileCount=3\nByteCountL=5\n", [](const TExtensionList &e) { EXPECT_TRUE(e.DoUpdate); }},
        {"subfolders", "SubDir000=\"Docs\\Old\"\nSubDir001=\"D:\\Elsewhere\"\nSubDir002=\"\"\nSubCount=3\n",
         [](const TExtensionList &e) {
             // "Docs\Old" is joined to the source, a folder on another drive is dropped, and the
             // empty text stands for the source itself.
             EXPECT_EQ(e.SubDirList.Paths(),
                       (QStringList{QStringLiteral("C:\\Data"), QStringLiteral("C:\\Data\\Docs\\Old")}));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TTaskFile t(program, &host);
        ASSERT_TRUE(t.LoadTaskFile(
            writeTask(QStringLiteral("entry.buj"), QStringLiteral("[Global]\nDirCount=1\n") + kSource + row.lines),
            true, TInteraction::None));
        // Stops the row here if there is no entry, since the check below reads the first one.
        ASSERT_EQ(t.Sources.Count(), 1);
        row.check(t.Sources[0]);
    }
}

TEST_F(TaskFileTest, SectionsWithoutSourceAreSkippedAndSavingRenumbers)
{
    TTaskFile t(program, &host);
    ASSERT_TRUE(t.LoadTaskFile(writeTask(QStringLiteral("gap.buj"),
                                         QStringLiteral("[Global]\nDirCount=3\n") + kSource
                                             + QStringLiteral("[Dir001]\nEnabled=1\n[Dir002]\nSource=C:\\Photos\n")),
                               true, TInteraction::None));
    // [Dir001] has no source and gives no entry, so [Dir002] becomes the second one in the list.
    ASSERT_EQ(t.Sources.Count(), 2);
    EXPECT_EQ(t.Sources[1].VPath, QStringLiteral("C:\\Photos"));
    ASSERT_TRUE(t.SaveTaskFile(path(QStringLiteral("gap2.buj"))));
    TUnicodeIniFile ini(path(QStringLiteral("gap2.buj")), TUnicodeIniFile::TOpenMode::Read);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Dir001"), QStringLiteral("Source"), QString()), QStringLiteral("C:\\Photos"));
    // The save numbers entries by their place in the list, so the gap is closed and no section of
    // the old numbering is left.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Dir002")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Global"), QStringLiteral("DirCount"), 0), 2);

    // exporting chosen entries writes them in the order given
    const QList<int> order{1};
    // The indexes select and order the entries, and the numbering in the new file starts at 0
    // again. A call without this argument writes all entries in list order.
    ASSERT_TRUE(t.SaveTaskFile(path(QStringLiteral("export.buj")), &order));
    TUnicodeIniFile exported(path(QStringLiteral("export.buj")), TUnicodeIniFile::TOpenMode::Read);
    EXPECT_EQ(exported.ReadString(QStringLiteral("Dir000"), QStringLiteral("Source"), QString()), QStringLiteral("C:\\Photos"));
    EXPECT_EQ(exported.ReadInteger(QStringLiteral("Global"), QStringLiteral("DirCount"), 0), 1);

    // importing only adds the entries
    t.Settings.Destination = QStringLiteral("E:\\Kept");
    ASSERT_TRUE(t.LoadTaskFile(path(QStringLiteral("export.buj")), false, TInteraction::None));
    // The two entries of the task and the one from the export. Nothing is replaced, and the
    // settings of the imported file are not taken over.
    EXPECT_EQ(t.Sources.Count(), 3);
    EXPECT_EQ(t.Settings.Destination, QStringLiteral("E:\\Kept"));
}

// Saving drops the marks of subfolders that are gone, but not those of a source that is out of
// reach: a task opened and saved while its drive is away keeps its excluded folders.
TEST_F(TaskFileTest, SubfolderMarksOfASourceOutOfReachSurviveSaving)
{
    // C:\Data exists and C:\Away does not. In the first entry one of two marked folders is
    // missing, in the second both are, together with their source.
    const QString file = writeTask(QStringLiteral("marks.buj"),
                                   QStringLiteral("[Global]\nDirCount=2\n"
                                                  "[Dir000]\nSource=C:\\Data\nSubDir000=\"Docs\\Old\"\n"
                                                  "SubDir001=\"Gone\"\nSubCount=2\n"
                                                  "[Dir001]\nSource=C:\\Away\nSubDir000=\"Cache\"\n"
                                                  "SubDir001=\"Big\\Temp\"\nSubCount=2\n"));
    TTaskFile t(program, &host);
    ASSERT_TRUE(t.LoadTaskFile(file, true, TInteraction::None));
    ASSERT_EQ(t.Sources.Count(), 2);
    // Written over the file it came from, as when a user opens a task and saves it without a
    // change.
    ASSERT_TRUE(t.SaveTaskFile(file));
    TTaskFile again(program, &host);
    ASSERT_TRUE(again.LoadTaskFile(file, true, TInteraction::None));
    // The source can be looked at, so a marked folder that is not found there is really gone and
    // its mark is dropped.
    EXPECT_EQ(again.Sources[0].SubDirList.Paths(), QStringList{QStringLiteral("C:\\Data\\Docs\\Old")});
    EXPECT_EQ(again.Sources[1].SubDirList.Paths(),
              (QStringList{QStringLiteral("C:\\Away\\Big\\Temp"), QStringLiteral("C:\\Away\\Cache")}));
}

TEST_F(TaskFileTest, CancelledVolumePromptStopsTheLoad)
{
    // The second source gets the result of a cancelled prompt, the others are found. Disabled
    // entries are checked too, as [Dir001] has Enabled=0.
    host.volumeResult = [](const QString &p) { return p.endsWith(QLatin1String("Photos")) ? 1223 : 0; };
    TTaskFile t(program, &host);
    const QString file = writeTask(QStringLiteral("vol.buj"), QStringLiteral("[Global]\nDirCount=3\n") + kSource
                                                                  + QStringLiteral("[Dir001]\nSource=C:\\Photos\nEnabled=0\n"
                                                                                   "[Dir002]\nSource=C:\\Data\\Docs\n"));
    // A cancelled prompt ends the load and makes it fail; LoadAborted tells this apart from a file
    // that could not be read.
    EXPECT_FALSE(t.LoadTaskFile(file, true, TInteraction::Prompt));
    EXPECT_TRUE(t.LoadAborted);
    ASSERT_EQ(t.Sources.Count(), 2);   // the entry of the prompt is added, unread
    EXPECT_TRUE(t.Sources[1].Selected); // "Enabled" was not read
    EXPECT_FALSE(t.Sources[1].IsAvailable);
    // One for each of the first two entries. The third is never reached, so the user is not asked
    // again after cancelling.
    EXPECT_EQ(host.prompts, 2);

    // unattended, a removable source is found by its volume name under another letter
    host.volumeResult = nullptr;
    drives.addDrive('E');
    drives.setLabel('E', QStringLiteral("USBSTICK"));
    drives.setType('E', win::DriveRemovable);
    drives.write(QStringLiteral("E:\\Data\\x.txt"), "x");
    // Takes away what the cancelled load had left, so the counts below belong to the next load.
    t.Sources.Clear();
    ASSERT_TRUE(t.LoadTaskFile(writeTask(QStringLiteral("usb.buj"),
                                         QStringLiteral("[Global]\nDirCount=1\n[Dir000]\nSource=F:\\Data\nVolume=USBSTICK\n")),
                               true, TInteraction::None));
    ASSERT_EQ(t.Sources.Count(), 1);
    // The task names F:, which does not exist here, and the volume USBSTICK, which is found as E:.
    // The stored name decides, not the letter.
    EXPECT_TRUE(t.Sources[0].IsAvailable);
    EXPECT_EQ(t.Sources[0].VName, QStringLiteral("USBSTICK"));

    // an unattended load never prompts
    host.volumeResult = [](const QString &) { return 21; };
    host.prompts = 0;
    t.Sources.Clear();
    // With nobody to ask, a source that is not there does not stop the load: all three entries
    // come in and are marked as unavailable.
    EXPECT_TRUE(t.LoadTaskFile(file, true, TInteraction::None));
    EXPECT_EQ(host.prompts, 0);
    ASSERT_EQ(t.Sources.Count(), 3);
    EXPECT_FALSE(t.Sources[0].IsAvailable);
}

TEST_F(TaskFileTest, PasswordsAreStoredEncipheredAndReadBack)
{
    TTaskFile t(program, &host);
    fillTask(t);
    TTaskSettings &s = t.Settings;
    // Every secret has a text of its own, so a failure below names the one that got into the file.
    s.TaskPwd = QStringLiteral("task-pw-1");
    s.FixPwd = true;
    // Goes through the setter, which cuts the password to the length the file can keep. Set
    // directly it might be cut during the save and differ from the copy below.
    s.SetCryptPwd(QStringLiteral("crypt-pw-2"));
    s.FtpPar.Password = "ftp-pw-3";
    s.FtpPar.Proxy.Password = "proxy-pw-4";
    s.FtpPar.Proxy.Mode = TIdFtpProxyType::UserPass;
    s.MailData.Password = QStringLiteral("mail-pw-5");
    s.MailData.CryptKey = QStringLiteral("zip-pw-6");
    s.UserAccount = QStringLiteral("alice");
    s.UserPwd = QStringLiteral("user-pw-7");
    // Has the commands enciphered as well, since a command line can hold a password.
    s.CmdEnc = 1;
    s.BuPreCmd.Command = QStringLiteral("backup-tool --password=cmd-pw-8");
    // Copied before the save, so a change made by saving would show up in the comparisons at the
    // end.
    const TTaskSettings saved = s;
    ASSERT_TRUE(t.SaveTaskFile(path(QStringLiteral("pw.buj"))));

    // Decoded first: in the raw bytes a zero follows every plain letter, and the search below
    // would find nothing even in a file full of readable passwords.
    const QString content = text(path(QStringLiteral("pw.buj")));
    for (const char *secret : {"task-pw-1", "crypt-pw-2", "ftp-pw-3", "proxy-pw-4", "mail-pw-5", "zip-pw-6",
                               "user-pw-7", "cmd-pw-8"})
        EXPECT_FALSE(content.contains(QLatin1String(secret))) << secret;
    // a file holding passwords is the user's alone
    const QFileInfo info(drives.host(path(QStringLiteral("pw.buj"))));
    // Group and others may neither read nor write the file. The check uses the path on the host,
    // where the permissions really are.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);

    TTaskFile back(program, &host);
    ASSERT_TRUE(back.LoadTaskFile(path(QStringLiteral("pw.buj")), true, TInteraction::None));
    const TTaskSettings &b = back.Settings;
    EXPECT_EQ(b.TaskPwd, saved.TaskPwd);
    EXPECT_TRUE(b.FixPwd);
    EXPECT_EQ(b.CryptPwd, saved.CryptPwd);
    EXPECT_EQ(b.FtpPar.Password, saved.FtpPar.Password);
    EXPECT_EQ(b.FtpPar.Proxy.Password, saved.FtpPar.Proxy.Password);
    EXPECT_EQ(b.MailData.Password, saved.MailData.Password);
    EXPECT_EQ(b.MailData.CryptKey, saved.MailData.CryptKey);
    EXPECT_EQ(b.UserAccount, saved.UserAccount);
    EXPECT_EQ(b.UserPwd, saved.UserPwd);
    // Compares the whole command with its wait value and error level, not the enciphered text
    // alone.
    EXPECT_EQ(b.BuPreCmd, saved.BuPreCmd);
    EXPECT_EQ(b.BuPostCmd, saved.BuPostCmd);
    EXPECT_EQ(b.FtpPar, saved.FtpPar);
    EXPECT_EQ(b.MailData, saved.MailData) << b.MailData.Attachments.toStdString() << "|" << b.MailData.Recipients.toStdString()
                                          << "|" << b.MailData.Sender.toStdString() << "|" << int(b.MailData.LogMode)
                                          << int(b.MailData.ZipMode) << int(b.MailData.SecureMode);

    // an account from the command line is neither written nor replaced by the file's
    TTaskFile cmd(program, &host);
    cmd.CmdAltUser = QStringLiteral("admin");
    cmd.CmdAltPwd = QStringLiteral("cmd-account-pw");
    ASSERT_TRUE(cmd.LoadTaskFile(path(QStringLiteral("pw.buj")), true, TInteraction::None));
    // The account given on the command line wins over alice from the file for this run.
    EXPECT_EQ(cmd.Settings.UserAccount, QStringLiteral("admin"));
    ASSERT_TRUE(cmd.SaveTaskFile(path(QStringLiteral("cmd.buj"))));
    TUnicodeIniFile ini(path(QStringLiteral("cmd.buj")), TUnicodeIniFile::TOpenMode::Read);
    // Left out as a whole, since the section would otherwise carry either the account of the
    // command line or half of the old one into the file.
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("User")));
    EXPECT_FALSE(text(path(QStringLiteral("cmd.buj"))).contains(QLatin1String("admin")));
}

TEST_F(TaskFileTest, ATaskWrittenUnderAConfiguredKeyReadsOnlyUnderThatKey)
{
    // The program's key setting: a task file it writes keeps its passwords under that key; the
    // same program reads them back, one with another key reads none of them.
    TProgramContext configured;
    // The same settings with another key, so the key is the one difference between the two
    // programs.
    configured.Settings = program.Settings;
    configured.PasswordKey = QStringLiteral("Other key 7");
    TTaskFile t(configured, &host);
    fillTask(t);
    TTaskSettings &s = t.Settings;
    s.TaskPwd = QStringLiteral("task-pw-1");
    s.FixPwd = true;
    s.SetCryptPwd(QStringLiteral("crypt-pw-2"));
    s.FtpPar.Password = "ftp-pw-3";
    s.MailData.Password = QStringLiteral("mail-pw-5");
    s.UserAccount = QStringLiteral("alice");
    s.UserPwd = QStringLiteral("user-pw-7");
    s.CmdEnc = 1;
    s.BuPreCmd.Command = QStringLiteral("backup-tool --password=cmd-pw-8");
    const TTaskSettings saved = s;
    ASSERT_TRUE(t.SaveTaskFile(path(QStringLiteral("key.buj"))));

    TTaskFile same(configured, &host);
    ASSERT_TRUE(same.LoadTaskFile(path(QStringLiteral("key.buj")), true, TInteraction::None));
    EXPECT_EQ(same.Settings.TaskPwd, saved.TaskPwd);
    EXPECT_EQ(same.Settings.CryptPwd, saved.CryptPwd);
    EXPECT_EQ(same.Settings.FtpPar.Password, saved.FtpPar.Password);
    EXPECT_EQ(same.Settings.MailData.Password, saved.MailData.Password);
    EXPECT_EQ(same.Settings.UserPwd, saved.UserPwd);
    EXPECT_EQ(same.Settings.BuPreCmd, saved.BuPreCmd);

    TTaskFile other(program, &host); // the default key
    ASSERT_TRUE(other.LoadTaskFile(path(QStringLiteral("key.buj")), true, TInteraction::None));
    // A wrong key gives an empty text and not a garbled one, and the load still succeeds. A
    // garbled password would go unnoticed until it was used on a server or an archive.
    EXPECT_TRUE(other.Settings.TaskPwd.isEmpty());
    EXPECT_TRUE(other.Settings.CryptPwd.isEmpty());
    EXPECT_TRUE(other.Settings.FtpPar.Password.isEmpty());
    EXPECT_TRUE(other.Settings.MailData.Password.isEmpty());
    EXPECT_TRUE(other.Settings.UserPwd.isEmpty());
    // The command was enciphered too, so it is empty under the other key and no broken command
    // line can be run.
    EXPECT_TRUE(other.Settings.BuPreCmd.Command.isEmpty());
    EXPECT_EQ(other.Settings.UserAccount, saved.UserAccount); // what is not enciphered reads as ever
}

TEST_F(TaskFileTest, FixedPasswordIsLimitedToWhatTheFileKeeps)
{
    TTaskFile t(program, &host);
    // One entry is needed for the fixed password to be written, as a task without entries is saved
    // in a short form that has no encryption keys.
    t.Sources.Add(std::make_unique<TExtensionList>(t.NewPeriod, TSubDirMode::Normal));
    t.Sources[0].VPath = QStringLiteral("C:\\Data");
    t.Settings.Encrypt = true;
    t.Settings.FixPwd = true;
    const QString longPwd = QString(40, QChar(0x00E9)); // 80 bytes in UTF-8
    t.Settings.CryptPwd = longPwd;                      // set past the setter
    ASSERT_TRUE(t.SaveTaskFile(path(QStringLiteral("long.buj"))));
    // The limit is 64 bytes in UTF-8 and not 64 characters. With two bytes each, 32 of the 40
    // characters are left. The save shortens the value in memory too, so an archive is not made
    // with a password the file could not give back.
    EXPECT_EQ(t.Settings.CryptPwd, QString(32, QChar(0x00E9))); // what is used is what is stored
    TTaskFile back(program, &host);
    ASSERT_TRUE(back.LoadTaskFile(path(QStringLiteral("long.buj")), true, TInteraction::None));
    EXPECT_EQ(back.Settings.CryptPwd, t.Settings.CryptPwd);

    t.Settings.SetCryptPwd(QString(70, QLatin1Char('x')));
    // Plain letters take one byte each, so 70 are cut to 64 characters; the setter applies the
    // limit at once and not only on saving.
    EXPECT_EQ(t.Settings.CryptPwd.size(), 64);
}

TEST_F(TaskFileTest, UpdateAfterARunTouchesOnlyTheCounters)
{
    TTaskFile t(program, &host);
    fillTask(t);
    const QString file = path(QStringLiteral("upd.buj"));
    ASSERT_TRUE(t.SaveTaskFile(file));
    // an older file kept its header in "Global"
    {
        // In a block of its own, so that this object is gone before the file is made read-only and
        // read again.
        TUnicodeIniFile ini(file, TUnicodeIniFile::TOpenMode::Write);
        ini.WriteString(QStringLiteral("Global"), QStringLiteral("Program"), QStringLiteral("Orvane"));
        ini.WriteString(QStringLiteral("Global"), QStringLiteral("Version"), QStringLiteral("5.0"));
        ini.Free();
    }
    // An update after a run has to work on a read-only task file as well, unlike a save by the
    // user, which is refused.
    ASSERT_EQ(FileSetAttr(file, faReadOnly, true), 0);
    const QStringList before = text(file).split(QStringLiteral("\r\n"));

    t.Sources[0].ICount = 99;
    t.Sources[0].IBytes = 5;
    // Entry 1 gets a new synchronisation count and nothing else, so a single line of its section
    // may change.
    t.Sources[1].SyncCount = 4;
    t.StartTime = EncodeDateTime(2026, 12, 1, 8, 0, 0);
    t.UpdateTaskFile(file);
    EXPECT_TRUE(host.log.isEmpty()) << host.log.join(QLatin1Char('\n')).toStdString();
    // The update has to give the attribute back after writing.
    EXPECT_EQ(FileGetAttr(file, true) & faReadOnly, quint32(faReadOnly));
    // fillTask sets 17, and the finished run adds one.
    EXPECT_EQ(t.Settings.BackupCount, 18);

    const QStringList after = text(file).split(QStringLiteral("\r\n"));
    // Lines are compared by content and not by place. A line that exists twice in the file hides a
    // change of one of the two, which matters for the header below.
    QStringList changed;
    for (const QString &line : after)
        if (!before.contains(line))
            changed.append(line);
    QStringList removed;
    for (const QString &line : before)
        if (!after.contains(line))
            removed.append(line);
    // ChangedEnc goes back to 0 because the run has used the new encryption. The lines of
    // FileCount to ByteCountL belong to entry 0, SyncCount to entry 1.
    EXPECT_EQ(changed, (QStringList{QStringLiteral("ChangedEnc=0"), QStringLiteral("BackupCount=18"),
                                    QStringLiteral("LastBackup=2026-12-01 08:00:00"), QStringLiteral("FileCount=99"),
                                    QStringLiteral("ByteCountH=0"), QStringLiteral("ByteCountL=5"),
                                    QStringLiteral("SyncCount=4")}));
    // The seven old values and the line Version=5.0. The old Program line does not show here,
    // since the same text stands in the [Unicode] section; the two checks for missing keys cover
    // it.
    EXPECT_EQ(removed.size(), 8) << removed.join(QLatin1Char('|')).toStdString();
    TUnicodeIniFile ini(file, TUnicodeIniFile::TOpenMode::Read);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Global"), QStringLiteral("Program")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Global"), QStringLiteral("Version")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Unicode"), QStringLiteral("Version"), QString()), QStringLiteral("6.1.0.12"));

    // a missing file is reported in the log
    t.UpdateTaskFile(path(QStringLiteral("none.buj")));
    // The log was empty until now, so the one line comes from the missing file. An update reports
    // to the log and not in a box, because it runs at the end of a backup.
    ASSERT_EQ(host.log.size(), 1);
    EXPECT_EQ(host.log[0], QStringLiteral("  *** Could not update task file: \"C:\\Tasks\\none.buj\""));
}

TEST_F(TaskFileTest, FailedSaveKeepsTheOldFile)
{
    TTaskFile t(program, &host);
    fillTask(t);
    const QString file = path(QStringLiteral("keep.buj"));
    ASSERT_TRUE(t.SaveTaskFile(file));
    const QByteArray old = bytes(file);
    // Makes the save fail in a way that works on any machine. The destination is changed next, so
    // a file written after all would differ from the old bytes.
    ASSERT_EQ(FileSetAttr(file, faReadOnly, true), 0);
    t.Settings.Destination = QStringLiteral("E:\\Other");
    EXPECT_FALSE(t.SaveTaskFile(file));
    EXPECT_EQ(host.errors, QStringList{QStringLiteral("Error saving task \"C:\\Tasks\\keep.buj\"!")});
    EXPECT_EQ(bytes(file), old);
}

TEST_F(TaskFileTest, ErrorListSwitchSurvivesSavingAndLoading)
{
    const QString file = path(QStringLiteral("errors.buj"));
    // Each value comes twice, and every round writes over the file of the round before, so the
    // switch has to be stored both when it goes on and when it goes off.
    for (bool on : {true, false, true, false}) {
        SCOPED_TRACE(on);
        TTaskFile t(program, &host);
        ASSERT_TRUE(t.LoadTaskFile(writeTask(QStringLiteral("seed.buj"),
                                             QStringLiteral("[Global]\nLogFile=1154\nDirCount=1\n") + kSource),
                                   true, TInteraction::None));
        EXPECT_TRUE(t.Settings.ShowErrors);
        // 1154 is 1024 + 130. The upper bit is taken out into ShowErrors, and the rest, 0x82, is
        // the log mode.
        EXPECT_EQ(t.Settings.TaskLogMode, 0x82);
        t.Settings.ShowErrors = on;
        ASSERT_TRUE(t.SaveTaskFile(file));
        TTaskFile back(program, &host);
        ASSERT_TRUE(back.LoadTaskFile(file, true, TInteraction::None));
        EXPECT_EQ(back.Settings.ShowErrors, on);
        // Stays the same for both values of the switch; a bit left in the number would turn the
        // error list on again with the next load.
        EXPECT_EQ(back.Settings.TaskLogMode, 0x82);
        // and once more through a save of the loaded task
        ASSERT_TRUE(back.SaveTaskFile(file));
        TTaskFile again(program, &host);
        ASSERT_TRUE(again.LoadTaskFile(file, true, TInteraction::None));
        EXPECT_EQ(again.Settings.ShowErrors, on);
    }
}

TEST_F(TaskFileTest, DamagedFilesAreRefusedAndLeftAlone)
{
    TTaskFile good(program, &host);
    fillTask(good);
    const QString whole = path(QStringLiteral("whole.buj"));
    ASSERT_TRUE(good.SaveTaskFile(whole));
    const QByteArray full = bytes(whole);
    // Bytes that look random but are the same on each run, since the start value is fixed. The
    // product wraps round at 32 bits, which is well defined for an unsigned number.
    QByteArray random(4000, Qt::Uninitialized);
    quint32 x = 12345;
    for (char &c : random) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after a few
        // steps.
        c = char(x >> 16);
    }
    // The search texts in the rows are written in UTF-16, with a zero after each letter. The
    // length has to be given, 16 bytes for the eight letters of DirCount, since a plain literal
    // would end at the first zero.
    const struct
    {
        const char *name;
        QByteArray data;
    } rows[] = {
        {"empty", QByteArray()},
        {"random bytes", random},
        {"cut before the entry count", full.left(full.indexOf(QByteArray("D\0i\0r\0C\0o\0u\0n\0t\0", 16)) - 7)},
        {"second half", full.mid(full.size() / 2)},
        {"only the header", full.left(full.indexOf(QByteArray("[\0G\0l\0o\0b\0a\0l\0]", 16)))},
        {"text of another program", "[Settings]\r\nColour=blue\r\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString file = path(QStringLiteral("damaged.buj"));
        drives.write(file, row.data);
        // The host is shared by all rows, so old errors have to go before the exact comparison
        // below.
        host.errors.clear();
        TTaskFile t(program, &host);
        EXPECT_FALSE(t.LoadTaskFile(file, true, TInteraction::None));
        EXPECT_EQ(host.errors, QStringList{QStringLiteral("\"C:\\Tasks\\damaged.buj\" is not a valid task file!")});
        // A refused file must leave no trace in the task: no saved state, no entries and no name,
        // or a later save could write an empty task over the damaged file.
        EXPECT_NE(t.EditStatus, TEditStatus::Saved);
        EXPECT_EQ(t.Sources.Count(), 0);
        EXPECT_NE(t.LoadedTaskName, file);
        // Loading does not repair or rewrite the file, so whatever can still be rescued from it
        // stays there.
        EXPECT_EQ(bytes(file), row.data);
    }
    // the short form of a task without entries is a task
    TTaskFile none(program, &host);
    ASSERT_TRUE(none.SaveTaskFile(path(QStringLiteral("none.buj"))));
    EXPECT_TRUE(TTaskFile(program, &host).LoadTaskFile(path(QStringLiteral("none.buj")), true, TInteraction::None));
}

// A task file cut short still loads what is left, but it is marked: it is not saved over
// untold, and an update after a run leaves it as it is (rewritten, it would look whole).
TEST_F(TaskFileTest, FilesCutShortAreMarkedAndNotSavedOver)
{
    TTaskFile good(program, &host);
    fillTask(good);
    const QString whole = path(QStringLiteral("whole.buj"));
    ASSERT_TRUE(good.SaveTaskFile(whole));
    const QByteArray full = bytes(whole);
    // Turns a plain text into the bytes it has in the file, so the cuts can be placed at a section
    // name.
    auto utf16 = [](const char *text) {
        const QString t = QString::fromLatin1(text);
        // Copies the bytes, which is needed because t ends with the lambda.
        return QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
    };
    const qsizetype secondEntry = full.indexOf(utf16("[Dir001]"));
    // Without a hit the position would be -1, and the cuts below would not be where the names of
    // the rows say.
    ASSERT_GT(secondEntry, 0);
    // The number is how many entries are still found. Cutting 10 bytes takes five characters off
    // the last line, and cutting one byte leaves half a character; both entries load in either
    // case. The last row has no byte order mark and ends in the middle of a path.
    const struct
    {
        const char *name;
        QByteArray data;
        int entries;
    } rows[] = {
        {"first half", full.left(full.indexOf(utf16("[Dir000]"))), 0},
        {"before the second entry", full.left(secondEntry), 1},
        {"inside the last line", full.left(full.size() - 10), 2},
        {"half a character", full.left(full.size() - 1), 2},
        {"ANSI file cut in a line", QByteArray("[Global]\r\nDirCount=1\r\n[Dir000]\r\nSource=C:\\Da"), 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString file = path(QStringLiteral("cut.buj"));
        drives.write(file, row.data);
        host.errors.clear();
        host.log.clear();
        TTaskFile t(program, &host);
        // Unlike the files of the test before, these still have enough to be read as a task, so
        // the load succeeds and the damage is reported through the flag and LoadError.
        ASSERT_TRUE(t.LoadTaskFile(file, true, TInteraction::None));
        EXPECT_TRUE(t.Damaged);
        EXPECT_EQ(t.LoadError, QStringLiteral("Task file \"C:\\Tasks\\cut.buj\" is incomplete or damaged!"));
        // Entries after the cut are missing without a message of their own. A save would make that
        // loss final, which is why the flag blocks it.
        EXPECT_EQ(t.Sources.Count(), row.entries);
        // no save over it without the user's word, and no update
        EXPECT_FALSE(t.SaveTaskFile(file));
        EXPECT_EQ(host.errors.size(), 1);
        // The update has no return value, so the refusal is seen in the log and in the unchanged
        // bytes.
        t.UpdateTaskFile(file);
        EXPECT_EQ(host.log, QStringList{QStringLiteral("  *** Could not update task file: \"C:\\Tasks\\cut.buj\"")});
        EXPECT_EQ(bytes(file), row.data);
        // saved elsewhere, or over it when told, it is a whole task file again
        ASSERT_TRUE(t.SaveTaskFile(path(QStringLiteral("rescued.buj"))));
        // A copy under another name does not change the damaged file, so the flag stays on until
        // that file itself is written.
        EXPECT_TRUE(t.Damaged);
        // The second argument is null, so all entries are written; the last one is the user's
        // consent to write over the damaged file.
        ASSERT_TRUE(t.SaveTaskFile(file, nullptr, true));
        EXPECT_FALSE(t.Damaged);
        // Both files come from the same task in memory, so they must be equal to the byte.
        EXPECT_EQ(bytes(file), bytes(path(QStringLiteral("rescued.buj"))));
        TTaskFile back(program, &host);
        ASSERT_TRUE(back.LoadTaskFile(file, true, TInteraction::None));
        EXPECT_FALSE(back.Damaged);
        EXPECT_EQ(back.Sources.Count(), row.entries);
    }
    // the whole file and hand-written files ending in a line end are not damaged
    TTaskFile t(program, &host);
    ASSERT_TRUE(t.LoadTaskFile(whole, true, TInteraction::None));
    EXPECT_FALSE(t.Damaged);
    ASSERT_TRUE(t.LoadTaskFile(writeTask(QStringLiteral("hand.buj"), QStringLiteral("[Global]\nDirCount=1\n") + kSource),
                               true, TInteraction::None));
    EXPECT_FALSE(t.Damaged);
}

TEST_F(TaskFileTest, HostileValuesAndCountsLoadQuickly)
{
    // The numbers in a file cannot be relied on as loop limits. 2147483647 is the largest signed
    // 32-bit value, and a file of a few lines may claim that many entries, subfolders or masks.
    const struct
    {
        const char *name;
        QString lines;
    } rows[] = {
        {"NUL in a type list", QStringLiteral("[Global]\nDirCount=1\n[Dir000]\nSource=C:\\Data\nInclude=a") + QChar(0)
                                   + QStringLiteral("b\nExclude=") + QChar(0) + QStringLiteral(",") + QChar(0) + QStringLiteral("\n")},
        {"NUL in folder masks", QStringLiteral("[Global]\nDirCount=1\n[Dir000]\nSource=C:\\Data\nDirFilter=x") + QChar(0)
                                    + QStringLiteral("\n")},
        {"huge DirCount", QStringLiteral("[Global]\nDirCount=2147483647\n[Dir000]\nSource=C:\\Data\n")},
        {"huge SubCount", QStringLiteral("[Global]\nDirCount=1\n[Dir000]\nSource=C:\\Data\nSubCount=2147483647\n"
                                         "SubDir000=\"Docs\"\n")},
        {"huge mask count", QStringLiteral("[Global]\nDirCount=1\n[DirFilter]\nCount=2147483647\nMask000=\"tmp\"\n"
                                           "[Dir000]\nSource=C:\\Data\n")},
        // one entry, key or mask numbered near the top of the range, in a file of a few hundred bytes
        {"top numbers", QStringLiteral("[Global]\nDirCount=2147483647\n[DirFilter]\nCount=2147483647\nMask000=\"tmp\"\n"
                                       "Mask2147483646=\"far\"\n[Dir000]\nSource=C:\\Data\nSubCount=2147483647\n"
                                       "SubDir000=\"Docs\"\nSubDir2147483646=\"Photos\"\n[Dir2147483646]\nEnabled=1\n")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QElapsedTimer timer;
        timer.start();
        TTaskFile t(program, &host);
        ASSERT_TRUE(t.LoadTaskFile(writeTask(QStringLiteral("hostile.buj"), row.lines), true, TInteraction::None));
        // A generous limit for a slow machine. Trying every number up to the claimed count would
        // take far longer.
        EXPECT_LT(timer.elapsed(), 5000);
        // The section with the highest number has no source, so it adds no entry even though it is
        // found.
        ASSERT_EQ(t.Sources.Count(), 1);
        const TExtensionList &e = t.Sources[0];
        const QString name = QString::fromLatin1(row.name);
        if (name == QLatin1String("NUL in a type list")) {
            // The NUL character ends an item just as a comma does, so "a", NUL, "b" gives two
            // types.
            EXPECT_EQ(e.Include.Names(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
            EXPECT_LE(e.Exclude.Count(), 2);
        }
        if (name == QLatin1String("huge SubCount")) {
            EXPECT_EQ(e.SubDirList.Paths(), QStringList{QStringLiteral("C:\\Data\\Docs")});
        }
        if (name == QLatin1String("huge mask count")) {
            EXPECT_EQ(t.Settings.MaskExprs, QStringList{QStringLiteral("tmp")});
        }
        if (name == QLatin1String("top numbers")) {
            // The subfolder with the highest number is still found, so the load goes by the keys
            // that exist and not by counting up to a smaller limit. C:\Data\Photos does not exist
            // on the drive; loading keeps such a mark, and only saving drops it.
            EXPECT_EQ(e.SubDirList.Paths(), (QStringList{QStringLiteral("C:\\Data\\Docs"), QStringLiteral("C:\\Data\\Photos")}));
            // The masks keep the order of their numbers, 0 before 2147483646, and are not sorted
            // by text.
            EXPECT_EQ(t.Settings.MaskExprs, (QStringList{QStringLiteral("tmp"), QStringLiteral("far")}));
        }
    }
}

TEST_F(TaskFileTest, AWriterThatFailsSavesNothing)
{
    TTaskFile t(program, &host);
    fillTask(t);
    const QString file = path(QStringLiteral("fail.buj"));
    ASSERT_TRUE(t.SaveTaskFile(file));
    const QByteArray old = bytes(file);
    // the only failure a writer can meet: memory runs out in the middle
    SetTaskFileVersionSource([]() -> QString { throw std::bad_alloc(); });
    // The exception must not leave the method: it comes back as an ordinary failed save with the
    // usual message.
    EXPECT_FALSE(t.SaveTaskFile(file));
    EXPECT_EQ(host.errors, QStringList{QStringLiteral("Error saving task \"C:\\Tasks\\fail.buj\"!")});
    // The source throws each time it is asked for the version, so the content is never complete
    // and must not reach the file in part.
    EXPECT_EQ(bytes(file), old);

    // an update that fails on the way saves nothing either (this file lacks the header that
    // any save would add)
    const QString older = writeTask(QStringLiteral("older.buj"), QStringLiteral("[Global]\nDirCount=1\n") + kSource);
    const QByteArray olderBytes = bytes(older);
    t.UpdateTaskFile(older);
    // One line in the log, as for a missing file. The update also has to catch the exception
    // itself.
    EXPECT_EQ(host.log.size(), 1);
    EXPECT_EQ(bytes(older), olderBytes);
    SetTaskFileVersionSource([] { return QStringLiteral("6.1.0.12"); });
}

TEST_F(TaskFileTest, TaskWithoutEntriesIsWrittenInShortForm)
{
    TTaskFile t(program, &host);
    t.Settings.Destination = QStringLiteral("E:\\Backup");
    t.Settings.DestMode = StorageModes::ZipRoot;
    t.Settings.ZipName = QStringLiteral("<root directory>");
    t.Settings.SetNoComp({});
    ASSERT_TRUE(t.SaveTaskFile(path(QStringLiteral("empty.buj"))));
    // The short form has no entry sections and few keys. "<root directory>" without a dash is a
    // text for display and is stored as an empty name. The two compression values come from the
    // program's defaults, so they are filled in; %date% is left alone, because arg() replaces only
    // markers with a number.
    EXPECT_EQ(text(path(QStringLiteral("empty.buj"))).toStdString(),
              QStringLiteral("[Unicode]\r\nEncoding=UTF-16LE\r\nProgram=Orvane\r\nVersion=6.1.0.12\r\n\r\n"
                             "[Global]\r\nDestination=E:\\Backup\r\nCompress=%1\r\nCompressAsZip=%2\r\nNoCompTypes=#\r\n"
                             "DestMode=5\r\nZipDefault=ORV-Zip-%date%\r\nZipName=\r\nLastBackup=\r\nDirCount=0\r\n\r\n")
                  .arg(t.Settings.Compress ? 1 : 0)
                  .arg(t.Settings.Compress && t.Settings.ZipCompress ? 1 : 0)
                  .toStdString());
}

TEST(TaskSettings, ValidDestinationPaths)
{
    const struct
    {
        const char *path;
        bool valid;
    } rows[] = {
        {"", true},
        {"C:\\Backup\\%date%", true},
        {"\\\\?\\C:\\Backup", true},
        {"\\\\server\\share\\folder\\", true},
        {"C:\\Back|up", false},
        {"C:\\a\\b?", false},
        {":BACKUP1:\\Data\\x", true},
        {":BACK|UP:\\Data", false},
        {":BACKUP:\\Da<ta", false},
        {"C:\\x\\D:", true},
        {"C:\\x\\ab:", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(IsValidDestinationPath(QString::fromLatin1(row.path)), row.valid) << row.path;
}

TEST_F(TaskFileTest, RulesAppliedWhenSaving)
{
    struct Row
    {
        const char *name;
        // Changes settings directly, past the rules that loading applies, so the result shows what
        // the save itself enforces.
        std::function<void(TTaskSettings &)> set;
        const char *key;
        const char *value;
    };
    const std::vector<Row> rows = {
        {"clearing switches synchronisation off", [](TTaskSettings &s) { s.ClearDest = true; s.SyncMode = 3; },
         "SyncMode", "0"},
        {"zip name by root directory keeps the part from the dash",
         [](TTaskSettings &s) { s.DestMode = StorageModes::ZipRoot; s.ZipName = QStringLiteral("<root directory>-%date%"); },
         "ZipName", "-%date%"},
        {"zip name by root directory without a dash",
         [](TTaskSettings &s) { s.DestMode = StorageModes::ZipRoot; s.ZipName = QStringLiteral("<root directory>"); }, "ZipName", ""},
        {"error list sets its log bit", [](TTaskSettings &s) { s.TaskLogMode = 2; s.ShowErrors = true; }, "LogFile",
         "1026"},
        {"zip compression needs compression", [](TTaskSettings &s) { s.Compress = false; s.ZipCompress = true; },
         "CompressAsZip", "0"},
        {"password only with a fixed password",
         [](TTaskSettings &s) { s.Encrypt = true; s.FixPwd = false; s.CryptPwd = QStringLiteral("x"); }, "Password", ""},
        {"encryption switched off since loading", [](TTaskSettings &s) { s.LastCrypt = 1; s.Encrypt = false; },
         "ChangedEnc", "1"},
        {"empty type list", [](TTaskSettings &s) { s.SetNoComp({}); }, "NoCompTypes", "#"},
        {"automatic key length", [](TTaskSettings &s) { s.Encrypt = true; s.EncKeyMode = TEncKeyMode::Auto; }, "Encrypt", "1"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TTaskFile t(program, &host);
        // With an entry in the list the long form is written, which holds keys the short form
        // leaves out, such as SyncMode and Password.
        t.Sources.Add(std::make_unique<TExtensionList>(t.NewPeriod, TSubDirMode::Normal));
        t.Sources[0].VPath = QStringLiteral("C:\\Data");
        row.set(t.Settings);
        ASSERT_TRUE(t.SaveTaskFile(path(QStringLiteral("rule.buj"))));
        TUnicodeIniFile ini(path(QStringLiteral("rule.buj")), TUnicodeIniFile::TOpenMode::Read);
        // The fallback text tells a key that is missing from one that is stored empty; two of the
        // rows expect an empty ZipName and one an empty Password.
        EXPECT_EQ(ini.ReadString(QStringLiteral("Global"), QString::fromLatin1(row.key), QStringLiteral("<missing>")),
                  QString::fromLatin1(row.value));
    }
}

TEST_F(TaskFileTest, ReplacementSourceFromTheCommandLine)
{
    TTaskFile t(program, &host);
    // Has to be set before the load, which reads it in place of the sources in the file.
    t.ReplSourceDir = QStringLiteral("C:\\Photos");
    ASSERT_TRUE(t.LoadTaskFile(writeTask(QStringLiteral("repl.buj"),
                                         QStringLiteral("[Global]\nDirCount=2\n[Dir000]\nSource=C:\\Data\nVolume=X\n"
                                                        "FileCount=1\nByteCountH=0\nByteCountL=1\n[Dir001]\nSource=C:\\Data\n")),
                               true, TInteraction::None));
    // The file has two entries, but the given folder takes the place of the whole list, so it is
    // backed up once and not twice.
    ASSERT_EQ(t.Sources.Count(), 1);
    EXPECT_EQ(t.Sources[0].VPath, QStringLiteral("C:\\Photos"));
    EXPECT_TRUE(t.Sources[0].VName.isEmpty());
    // The file holds complete counters and a volume for C:\Data. They say nothing about C:\Photos,
    // so the name is cleared and the entry is marked for a new count.
    EXPECT_TRUE(t.Sources[0].DoUpdate);
    EXPECT_TRUE(t.Sources[0].IsAvailable);
}

// The main configuration file: defaults of a missing file, a seeded file with hex fields and
// legacy keys, the automatic-task count, task lists, folders from the command line, a second
// save that gives the same bytes, and a failed save that leaves the file alone.
#include "app/MainConfig.h"
#include "app/RunControl.h"
#include "foundation/AutoTask.h"
#include "foundation/FormatSettings.h"
#include "foundation/InitProg.h"
#include "foundation/UnicodeIniFile.h"
#include "support/TempDrives.h"
#include "tasks/FtpSettings.h"
#include "tasks/TaskFileCoding.h"
#include "support/TestSupport.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>


namespace {

// Loads settings files into a TMainConfig and a TRunControl, saves them again and compares both
// the objects and the text on the disk. A test seeds an ini file on the temporary drives, calls
// LoadFromIni, checks the fields, then calls SaveToIni and looks keys up with read. The config and
// run-control objects of a test share own.program, so a later load overwrites the Settings and
// TaskFolder an earlier one left there. DefTaskDir and Metrics are set before the load, which
// falls back on them.
class MainConfigFile : public ::testing::Test
{
protected:
    MainConfigFile() : fs(TFormatSettings::Fixed()), drives({"C", "D"})
    {
        // The window numbers all differ, so a test can tell which one a field was filled from: a
        // width of 900 can only be DefWidth, 810 only MinWidth.
        config.DefTaskDir = QStringLiteral("C:\\Docs\\orvane\\");
        config.LastExpDir = QStringLiteral("C:\\Docs\\");
        config.Metrics.Left = 11;
        config.Metrics.Top = 22;
        config.Metrics.DefWidth = 900;
        config.Metrics.DefHeight = 700;
        config.Metrics.MinWidth = 810;
        config.Metrics.MinHeight = 630;
        own.program.ProgTempDir = QStringLiteral("C:\\tmp\\");
        // Only the folder is made. The test of a missing file relies on no orvane.ini being there
        // until a test seeds one.
        QDir().mkpath(drives.host(QStringLiteral("C:\\cfg")));
    }
    // Each entry must hold three strings: section, key and value. The pass phrase test seeds the
    // same path twice and expects a key of the first call to be gone, so a call has to start from
    // an empty file instead of adding to the old one.
    void seed(const QList<QStringList> &entries)
    {
        auto ini = TUnicodeIniFile::CreateForWrite(iniName, true);
        for (const QStringList &e : entries)
            ini->WriteString(e[0], e[1], e[2]);
        ini->Free();
    }
    // Opens the file anew on each call, so it reports what is on the disk and not what config
    // holds in memory. The fallback text tells an absent key from one stored with an empty value;
    // the command-line folder test depends on that difference.
    QString read(const QString &section, const QString &key)
    {
        auto ini = TUnicodeIniFile::CreateForRead(iniName);
        return ini->ReadString(section, key, QStringLiteral("<missing>"));
    }

    TFormatSettingsScope fs;
    orvtest::TempDrives drives;
    // Declared before config and rc because both are built from own.program; members are destroyed
    // in reverse order, so the program state also outlives them.
    orvtest::OwnProgramContext own;
    TMainConfig config{own.program};
    TRunControl rc{own.program};
    QString iniName = QStringLiteral("C:\\cfg\\orvane.ini");
};

TEST_F(MainConfigFile, MissingFileGivesTheDefaults)
{
    // False here means that there was no file to read, not that the objects are unusable: the load
    // has still filled in the defaults checked below.
    EXPECT_FALSE(config.LoadFromIni(iniName, rc));
    const TOrvSettings &gs = own.program.Settings;
    // Without a stored position both horizontal fields take Metrics.Left (11), ymult takes
    // Metrics.Top (22) and the width takes DefWidth (900).
    EXPECT_EQ(config.FormPos.xprim, 11);
    EXPECT_EQ(config.FormPos.xmult, 11);
    EXPECT_EQ(config.FormPos.ymult, 22);
    EXPECT_EQ(config.FormPos.w, 900);
    // The two buffer sizes are 4 * 1024 * 1024 and 256 * 1024.
    EXPECT_EQ(gs.CopySettings.BufferSize, 4194304);
    EXPECT_EQ(gs.CopySettings.FTPBufferSize, 262144);
    EXPECT_EQ(gs.CopySettings.NoCompress, DefaultNoCompress);
    EXPECT_EQ(gs.SecCopySettings.BakPrefix, QStringLiteral("~"));
    EXPECT_EQ(gs.SecCopySettings.SyncSuffix, QStringLiteral("sync"));
    EXPECT_TRUE(gs.ViewSettings.PlaySound);
    EXPECT_EQ(gs.ViewSettings.AutoWaitTime, 5);
    EXPECT_EQ(gs.ViewSettings.ComBgCol, 0xA0FFFF);
    EXPECT_EQ(gs.StartSettings.StartupDelay, 10);
    EXPECT_TRUE(gs.StartSettings.FailNotification);
    EXPECT_EQ(gs.ShutdownSettings.DownMode, TDownMode::Shutdown);
    EXPECT_EQ(gs.LogSettings.LogMode, 57);
    EXPECT_EQ(gs.LogSettings.LogDelSettings.Count, 6);
    EXPECT_EQ(gs.LogSettings.LogDelSettings.Mode, 3);
    EXPECT_EQ(gs.LogSettings.LogDelSettings.Auto, 1);
    EXPECT_EQ(gs.LogSettings.MailLogPrefix, QStringLiteral("ORV"));
    EXPECT_EQ(gs.OtherSettings.MinPwdLength, 6);
    EXPECT_EQ(gs.OtherSettings.MaxWaitTime, 2);
    EXPECT_EQ(own.program.TaskFolder, config.DefTaskDir);
    // The log name follows the settings file when no log folder is set: C:\cfg\orvane.ini gives
    // C:\cfg\orvane.log.
    EXPECT_EQ(own.program.DefaultLogName, QStringLiteral("C:\\cfg\\orvane.log"));
    // The list has its full length even without a file, so code and tests may index a slot without
    // checking the size first.
    EXPECT_EQ(config.AutoTasks.size(), size_t(MaxAutoTasks));
    EXPECT_FALSE(rc.WaitActive);
}

// The first save may rewrite the seeded text, for example by replacing older keys, so the seed
// itself is no yardstick. The test compares the first save with a second one made from freshly
// loaded objects.
TEST_F(MainConfigFile, SeededFileLoadsAndSavesTheSameBytesTwice)
{
    // Only these two task files exist. Which of the list entries seeded below survive the load
    // depends on that.
    drives.write("D:\\jobs\\a.buj", "x");
    drives.write("D:\\v\\one.vfj", "x");
    seed({{"Config", "DualMonPos", "1500"},
          {"Config", "Top", "40"},
          {"Config", "Width", "100"}, // below the smallest width
          {"Config", "Height", "800"},
          {"Config", "Protocol", "$0093"},
          {"Config", "ProtocolDelete", "$13005"},
          {"Config", "NoCompress", "abc,ZIP,7z"},
          {"Config", "JobDir", "D:\\jobs"},
          {"Config", "LastError", "304"},
          {"Config", "LogFiles", "2"},
          {"Config", "TaskCount", "20"},
          {"AutoTask0", "Name", "D:\\jobs\\a.buj"},
          {"AutoTask0", "Mode", "3"},
          {"AutoTask1", "Name", "D:\\jobs\\a.buj"},
          {"AutoTask1", "Mode", "4"},
          {"AutoTask17", "Name", "D:\\jobs\\a.buj"},
          {"AutoTask19", "Name", "D:\\jobs\\a.buj"},
          {"MyBackup", "Count", "3"},
          {"MyBackup", "Task0", "a.buj"},
          {"MyBackup", "Task1", "&D:\\gone\\missing.buj"},
          {"MyBackup", "Task2", "D:\\gone\\unmarked.buj"},
          {"VerifyList", "History0", "D:\\v\\one.vfj"},
          {"VerifyList", "History1", "D:\\v\\gone.vfj"},
          {"MyVerify", "LastFile", "one.vfj"},
          {"Restore", "Kept", "yes"},
          {"Printer", "Name", "P1"}});
    ASSERT_TRUE(config.LoadFromIni(iniName, rc));
    const TOrvSettings &gs = own.program.Settings;
    EXPECT_EQ(config.FormPos.xmult, 1500); // from the older key
    EXPECT_EQ(config.FormPos.ymult, 40);
    // A stored width of 100 is under MinWidth (810) and is replaced by DefWidth (900), not raised
    // to 810. The height of 800 is above MinHeight (630) and stays.
    EXPECT_EQ(config.FormPos.w, 900);
    EXPECT_EQ(config.FormPos.h, 800);
    EXPECT_EQ(gs.LogSettings.LogMode, 0x93);
    // One stored number, $13005, fills these three fields. The save has to pack Mode 3, Count 5
    // and Auto 2 back into the same text.
    EXPECT_EQ(gs.LogSettings.LogDelSettings.Mode, 3);
    EXPECT_EQ(gs.LogSettings.LogDelSettings.Count, 5);
    EXPECT_EQ(gs.LogSettings.LogDelSettings.Auto, 2);
    // The stored list is merged with built-in extensions, put in lower case and sorted:
    // "abc,ZIP,7z" comes out starting with 7z and abc, followed by ace, which the file never
    // named. ZIP must end up as a single zip.
    EXPECT_TRUE(gs.CopySettings.NoCompress.startsWith(QStringLiteral("7z,abc,ace,")));
    EXPECT_EQ(gs.CopySettings.NoCompress.count(QStringLiteral("zip,")), 1);
    EXPECT_EQ(own.program.TaskFolder, QStringLiteral("D:\\jobs\\"));
    EXPECT_EQ(rc.LastError, 304);
    EXPECT_TRUE(gs.OtherSettings.SMTPLog);
    EXPECT_FALSE(gs.OtherSettings.VssLog);
    // Mode 3 in the file becomes DailyAt and mode 4 becomes Logoff. The load also sets the flags
    // in rc that are checked next; with a missing file WaitActive stays false.
    EXPECT_EQ(config.AutoTasks[0]->BuProcess, TAutoStart::DailyAt);
    EXPECT_EQ(config.AutoTasks[1]->BuProcess, TAutoStart::Logoff);
    EXPECT_TRUE(rc.AutoActive);
    EXPECT_TRUE(rc.WaitActive);
    EXPECT_TRUE(rc.LogOffActive);
    EXPECT_TRUE(config.SysTray); // ticked because an entry needs the program to stay
    // The file claims 20 entries and has sections 17 and 19, but the list keeps its fixed length
    // and those two are dropped.
    EXPECT_EQ(config.AutoTasks.size(), size_t(MaxAutoTasks));
    // A leading "&" marks an entry that is kept although its file is gone, and it turns into the
    // true flag. The unmarked missing file is dropped, so three stored entries give two. The
    // relative a.buj is kept as written; the file lies in the JobDir folder.
    EXPECT_EQ(config.BackupList,
              (TTaskList{{QStringLiteral("a.buj"), false}, {QStringLiteral("D:\\gone\\missing.buj"), true}}));
    // Read from the older VerifyList section. The entry gone.vfj has no "&" and no file, so it
    // falls out.
    EXPECT_EQ(config.VerifyList, (TTaskList{{QStringLiteral("D:\\v\\one.vfj"), false}}));
    EXPECT_EQ(config.CurrentVerify, QStringLiteral("one.vfj"));

    QString error;
    ASSERT_TRUE(config.SaveToIni(rc, error)) << qPrintable(error);
    EXPECT_EQ(read("Config", "Protocol"), QStringLiteral("$0093"));
    EXPECT_EQ(read("Config", "ProtocolDelete"), QStringLiteral("$13005"));
    EXPECT_EQ(read("Config", "DualMonPos"), QStringLiteral("<missing>"));
    // The value read from the older DualMonPos key is written under MultLeft, and the old key is
    // removed, so the next load has one source for the position.
    EXPECT_EQ(read("Config", "MultLeft"), QStringLiteral("1500"));
    EXPECT_EQ(read("Config", "TaskCount"), QStringLiteral("16"));
    EXPECT_EQ(read("Config", "JobDir"), QStringLiteral("D:\\jobs\\"));
    EXPECT_EQ(read("AutoTask17", "Name"), QStringLiteral("<missing>"));
    EXPECT_EQ(read("AutoTask19", "Name"), QStringLiteral("<missing>"));
    // No section 15 was seeded. Unused slots are written too, with mode 0, which is why TaskCount
    // reads 16 above.
    EXPECT_EQ(read("AutoTask15", "Mode"), QStringLiteral("0"));
    EXPECT_EQ(read("VerifyList", "History0"), QStringLiteral("<missing>"));
    // The entry has moved from VerifyList/History0 to MyVerify/Task0, and the old key is gone.
    EXPECT_EQ(read("MyVerify", "Task0"), QStringLiteral("D:\\v\\one.vfj"));
    // The true flag is turned back into the "&" prefix. Without it the next load would drop this
    // entry, as its file does not exist.
    EXPECT_EQ(read("MyBackup", "Task1"), QStringLiteral("&D:\\gone\\missing.buj"));
    EXPECT_EQ(read("MyBackup", "Count"), QStringLiteral("2"));
    EXPECT_EQ(read("Restore", "Kept"), QStringLiteral("yes")); // other owners' sections stay
    EXPECT_EQ(read("Printer", "Name"), QStringLiteral("P1"));
    EXPECT_EQ(read("Unicode", "Program"), QStringLiteral("Orvane"));
    const QByteArray first = drives.read(iniName);
    EXPECT_TRUE(first.startsWith("\xFF\xFE")); // UTF-16LE

    // Load what was saved into fresh objects and save again: the same bytes.
    TMainConfig again(own.program);
    // The second object starts from the same defaults as the first, so a difference in the bytes
    // can only come from loading and saving.
    again.DefTaskDir = config.DefTaskDir;
    again.LastExpDir = config.LastExpDir;
    again.Metrics = config.Metrics;
    // A new run control starts without the LastError of 304 held by rc, so the value can only
    // reach the second save through the file.
    TRunControl rc2(own.program);
    ASSERT_TRUE(again.LoadFromIni(iniName, rc2));
    ASSERT_TRUE(again.SaveToIni(rc2, error)) << qPrintable(error);
    const QByteArray second = drives.read(iniName);
    EXPECT_EQ(second, first);
    if (second != first) {
        // Show the first differing lines as text.
        const QStringList a = QString::fromUtf16(reinterpret_cast<const char16_t *>(first.constData() + 2), (first.size() - 2) / 2).split("\r\n");
        // Skips the two bytes of the byte order mark and halves the rest, because fromUtf16 counts
        // 16-bit units: 102 bytes give 50 units.
        const QStringList b = QString::fromUtf16(reinterpret_cast<const char16_t *>(second.constData() + 2), (second.size() - 2) / 2).split("\r\n");
        // The lists may differ in length; value(i) returns an empty string past the end, where
        // operator[] would be out of range.
        for (int i = 0; i < qMax(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i)) {
                ADD_FAILURE() << "line " << i << ": " << qPrintable(a.value(i)) << " | " << qPrintable(b.value(i))
                              << " after " << qPrintable(a.mid(qMax(0, i - 3), 3).join(" / "));
                break;
            }
    }
}

// Counts far beyond what the file holds (a hand-edited file): only the entries that are there
// are read, at once, and saving erases the automatic-backup sections beyond the 16 entries.
TEST_F(MainConfigFile, HugeCountsReadOnlyTheEntriesThatAreThere)
{
    drives.write("D:\\jobs\\a.buj", "x");
    drives.write("D:\\jobs\\b.buj", "x");
    // 2147483647 is the largest 32-bit int, so a loop up to the count would run over two thousand
    // million times and adding one to it would overflow. The number in AutoTask99999999999 does
    // not fit an int at all.
    seed({{"Config", "TaskCount", "2147483647"},
          {"AutoTask0", "Name", "D:\\jobs\\a.buj"},
          {"AutoTask0", "Mode", "3"},
          {"AutoTask16", "Name", "D:\\jobs\\a.buj"},
          {"AutoTask99999999999", "Name", "D:\\jobs\\a.buj"},
          {"MyBackup", "Count", "2147483647"},
          {"MyBackup", "Task0", "D:\\jobs\\a.buj"},
          {"MyBackup", "Task7", "D:\\jobs\\b.buj"},
          {"Utilities", "Count", "2147483647"},
          {"Utilities", "App00", "Editor|D:\\jobs\\a.buj"}});
    ASSERT_TRUE(config.LoadFromIni(iniName, rc));
    // A count that disagrees with the entries is not taken for damage; a file that ends too early
    // is, as the next test shows.
    EXPECT_FALSE(config.Damaged);
    ASSERT_EQ(config.AutoTasks.size(), size_t(MaxAutoTasks));
    EXPECT_EQ(config.AutoTasks[0]->BuProcess, TAutoStart::DailyAt);
    // Task0 and Task7 are read across the gap between them and become neighbours, so the save
    // below writes a count of 2.
    EXPECT_EQ(config.BackupList, (TTaskList{{QStringLiteral("D:\\jobs\\a.buj"), false},
                                            {QStringLiteral("D:\\jobs\\b.buj"), false}}));
    EXPECT_EQ(config.AppList.Count(), 1);
    QString error;
    ASSERT_TRUE(config.SaveToIni(rc, error)) << qPrintable(error);
    EXPECT_EQ(read("Config", "TaskCount"), QStringLiteral("16"));
    EXPECT_EQ(read("AutoTask16", "Name"), QStringLiteral("<missing>"));
    EXPECT_EQ(read("AutoTask99999999999", "Name"), QStringLiteral("<missing>"));
    EXPECT_EQ(read("MyBackup", "Count"), QStringLiteral("2"));
}

// A file cut short (inside a line, or after a whole line among the automatic backups): what
// could be read is used, and the file is kept aside unchanged before anything is saved over it
// (once: a later start of the same file finds its copy); another damaged file gets a copy of its
// own.
TEST_F(MainConfigFile, DamagedFileIsKeptAsideBeforeItIsSavedOver)
{
    drives.write("D:\\jobs\\a.buj", "x");
    seed({{"Config", "Width", "1000"}, {"MyBackup", "Count", "1"}, {"MyBackup", "Task0", "D:\\jobs\\a.buj"}});
    ASSERT_TRUE(config.LoadFromIni(iniName, rc));
    QString error;
    // This save produces a complete file in the program's own layout, with the automatic-backup
    // sections that the seed lacks. Both cuts are taken from it.
    ASSERT_TRUE(config.SaveToIni(rc, error)) << qPrintable(error);
    const QByteArray whole = drives.read(iniName);
    // The "| 1" makes the length odd, so the cut also splits a 16-bit character: 4000 bytes give
    // 3000 and then 3001.
    const QByteArray cutInLine = whole.left(whole.size() * 3 / 4 | 1);
    // The header has 11 characters, hence 22 bytes in UTF-16. fromRawData does not copy, which is
    // fine here because a string literal lives as long as the program.
    const QByteArray autoTask8 = QByteArray::fromRawData(reinterpret_cast<const char *>(u"[AutoTask8]"), 22);
    // Ends right before the header of section 8, so the last line is whole and only the missing
    // sections can give the damage away.
    const QByteArray cutAfterLine = whole.left(whole.indexOf(autoTask8));
    ASSERT_GT(cutAfterLine.size(), 0);
    const QString copies[] = {iniName + QStringLiteral(".damaged"), iniName + QStringLiteral(".damaged2")};
    const QByteArray cuts[] = {cutInLine, cutAfterLine};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        drives.write(iniName, cuts[i]);
        TMainConfig damaged(own.program);
        damaged.DefTaskDir = config.DefTaskDir;
        ASSERT_TRUE(damaged.LoadFromIni(iniName, rc));
        EXPECT_TRUE(damaged.Damaged);
        EXPECT_EQ(damaged.DamagedCopy, copies[i]);
        // Checked before any save: the load itself makes the copy. In the second pass .damaged
        // already holds other bytes, so the new copy is named .damaged2.
        EXPECT_EQ(drives.read(copies[i]), cuts[i]);
        EXPECT_TRUE(damaged.DamageReport().contains(QStringLiteral("incomplete or damaged"))) << qPrintable(damaged.DamageReport());
        EXPECT_TRUE(damaged.DamageReport().contains(copies[i])) << qPrintable(damaged.DamageReport());
        // The width is stored ahead of both cuts, so it must survive each of them.
        EXPECT_EQ(damaged.FormPos.w, 1000);
        TMainConfig readAgain(own.program); // a later start before anything was saved
        readAgain.DefTaskDir = config.DefTaskDir;
        ASSERT_TRUE(readAgain.LoadFromIni(iniName, rc));
        // The same damaged bytes were copied by the load above, so this load names that copy again
        // instead of adding another.
        EXPECT_EQ(readAgain.DamagedCopy, copies[i]);
        ASSERT_TRUE(damaged.SaveToIni(rc, error)) << qPrintable(error);
        EXPECT_EQ(drives.read(copies[i]), cuts[i]);
        TMainConfig saved(own.program);
        saved.DefTaskDir = config.DefTaskDir;
        ASSERT_TRUE(saved.LoadFromIni(iniName, rc));
        EXPECT_FALSE(saved.Damaged);
    }
}

TEST_F(MainConfigFile, FoldersFromTheCommandLineAreNotSaved)
{
    seed({{"Config", "JobDir", "C:\\Docs\\orvane"}, {"Config", "ProtDir", "D:\\logs"}});
    // A task folder equal to the default one is kept empty and still used.
    ASSERT_TRUE(config.LoadFromIni(iniName, rc));
    EXPECT_EQ(own.program.Settings.Directories.TaskDir, QString());
    EXPECT_EQ(own.program.TaskFolder, config.DefTaskDir);
    EXPECT_EQ(own.program.DefaultLogName, QStringLiteral("D:\\logs\\orvane.log"));
    QString error;
    ASSERT_TRUE(config.SaveToIni(rc, error));
    // Empty rather than missing: the key is written without a value when the task folder is the
    // default one.
    EXPECT_EQ(read("Config", "JobDir"), QString());

    TMainConfig cmd(own.program);
    cmd.DefTaskDir = config.DefTaskDir;
    TRunControl withDirs(own.program);
    withDirs.TaskDirGiven = true;
    withDirs.CmdTaskDir = QStringLiteral("D:\\cmdtasks\\");
    withDirs.LogDirGiven = true;
    // A relative log folder is completed with the command-line task folder, not with the stored
    // one: cmdlogs becomes D:\cmdtasks\cmdlogs\.
    withDirs.CmdLogDir = QStringLiteral("cmdlogs");
    ASSERT_TRUE(cmd.LoadFromIni(iniName, withDirs));
    EXPECT_EQ(own.program.TaskFolder, QStringLiteral("D:\\cmdtasks\\"));
    EXPECT_EQ(own.program.Settings.Directories.LogDir, QStringLiteral("D:\\cmdtasks\\cmdlogs\\"));
    ASSERT_TRUE(cmd.SaveToIni(withDirs, error));
    // The save before left both keys in the file. Saving with folders from the command line
    // removes them, so those folders do not become settings of later starts; TempDir was not given
    // and is still written.
    EXPECT_EQ(read("Config", "JobDir"), QStringLiteral("<missing>"));
    EXPECT_EQ(read("Config", "ProtDir"), QStringLiteral("<missing>"));
    EXPECT_EQ(read("Config", "TempDir"), QString());
}

TEST_F(MainConfigFile, SingleValueWritersAndAFailedSave)
{
    seed({{"Config", "Width", "1000"}, {"Other", "Keep", "1"}});
    ASSERT_TRUE(config.LoadFromIni(iniName, rc));
    rc.LastError = 512;
    QString error;
    ASSERT_TRUE(config.SaveLastError(rc, error));
    EXPECT_EQ(read("Config", "LastError"), QStringLiteral("512"));
    // The single-value writers change their own key and leave the other keys and sections as they
    // were.
    EXPECT_EQ(read("Config", "Width"), QStringLiteral("1000"));
    own.program.Settings.OtherSettings.DefaultTask = QStringLiteral("D:\\one.buj");
    ASSERT_TRUE(config.SaveDefaultTask(error));
    EXPECT_EQ(read("Config", "DefaultTask"), QStringLiteral("D:\\one.buj"));
    config.AutoTasks[2] = std::make_unique<TAutoTask>(QStringLiteral("D:\\x.buj"));
    ASSERT_TRUE(config.SaveAutoTask(2, 4, false, error));
    EXPECT_EQ(read("AutoTask2", "ErrorStatus"), QStringLiteral("4"));
    EXPECT_EQ(read("Other", "Keep"), QStringLiteral("1"));

    // A folder that is a file: the save fails with the message, the settings stay in memory.
    drives.write(QStringLiteral("C:\\blocker"), "keep");
    // SaveToIni takes no path and writes to IniName. C:\blocker is a file, so no folder of that
    // name can hold the settings.
    own.program.IniName = QStringLiteral("C:\\blocker\\orvane.ini");
    rc.LastError = 1;
    EXPECT_FALSE(config.SaveToIni(rc, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Error writing to"))) << qPrintable(error);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\blocker")), QByteArray("keep"));
    EXPECT_EQ(rc.LastError, 1);
}

} // namespace

// The pass phrase of the TLS clients' key file is a setting: enciphered in the file, never
// written in clear, empty (no built-in value) and not written when the key is missing.
TEST_F(MainConfigFile, KeyFilePassPhraseIsAnEncipheredSetting)
{
    const QString phrase = QStringLiteral("my own key phrase");
    // The text is enciphered with the same key text the load uses, so the test needs no fixed
    // cipher text.
    seed({{QStringLiteral("Config"), QStringLiteral("CertKeyPassword"), StoredPasswordText(DefaultPasswordKeyText(), phrase)}});
    ASSERT_TRUE(config.LoadFromIni(iniName, rc));
    EXPECT_EQ(own.program.ClientCerts->KeyPassphrase, phrase);
    TCertInfos certs;
    InitCertInfos(own.program, certs);
    EXPECT_EQ(certs.Password, phrase.toUtf8());
    QString error;
    ASSERT_TRUE(config.SaveToIni(rc, error)) << qPrintable(error);
    const QString stored = read(QStringLiteral("Config"), QStringLiteral("CertKeyPassword"));
    EXPECT_FALSE(stored.contains(phrase));
    // Compares the deciphered phrase, not the stored text, with the original.
    EXPECT_EQ(PasswordFromStored(DefaultPasswordKeyText(), stored), phrase);
    EXPECT_FALSE(drives.read(iniName).contains(phrase.toUtf8()));

    // without the key: empty, and nothing is written out
    seed({{QStringLiteral("Config"), QStringLiteral("Width"), QStringLiteral("900")}});
    // The same config still has the phrase of the first load in its program state, so a load
    // without the key has to clear it. certs is reused below for the same reason.
    ASSERT_TRUE(config.LoadFromIni(iniName, rc));
    EXPECT_TRUE(own.program.ClientCerts->KeyPassphrase.isEmpty());
    InitCertInfos(own.program, certs);
    EXPECT_TRUE(certs.Password.isEmpty());
    ASSERT_TRUE(config.SaveToIni(rc, error)) << qPrintable(error);
    EXPECT_EQ(read(QStringLiteral("Config"), QStringLiteral("CertKeyPassword")), QStringLiteral("<missing>"));
}

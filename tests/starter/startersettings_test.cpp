// The starter's command line, its folders and files, where it finds the backup program, and its
// settings file with groups and mail settings.
#include "starter/StarterSettings.h"
#include "foundation/PasswordCipher.h"

#include "foundation/FileUtils.h"
#include "foundation/UnicodeIniFile.h"

#include "platform/WinPath.h"
#include "platform/WinRegistry.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Turns a path of this system into the Windows form the starter works with. Files are created
// through host paths, while the expected names are built from this form with backslashes, so both
// sides of a comparison are written alike.
QString Win(const QString &host) { return win::fromHostPath(host); }

} // namespace

// Stands outside the unnamed namespace because googletest finds it by argument-dependent lookup,
// which for QString searches the global namespace. With it a failed comparison prints the text in
// quotes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// Pins how option names and values are matched, then how options mix with group names in one call.
TEST(StarterCommandLine, OptionsAndGroups)
{
    // The flags follow the order force, term, log, prompt, lock, dark. Names may be shortened and
    // may start with / or -, and letter case does not count. A colon matters: "/logm:" with an
    // empty value turns the log on, "/logmode" without one does not. For the end option an empty
    // value means Shutdown, an unknown one such as "xyz" means Nothing, and "log" is needed to
    // reach LogOff, since "lo" still gives Shutdown.
    const struct {
        QStringList args;
        bool force, term, log, prompt, lock, dark;
        TStarterDownMode down;
        TStarterSuspendMode suspend;
    } cases[] = {
        {{"/f"}, true, false, false, false, false, false, TStarterDownMode::Nothing, TStarterSuspendMode::Nothing},
        {{"/l"}, false, false, false, false, true, false, TStarterDownMode::Nothing, TStarterSuspendMode::Nothing},  // no colon: not logmode
        {{"/e"}, false, false, false, false, false, false, TStarterDownMode::Nothing, TStarterSuspendMode::Nothing},  // end without value
        {{"-e:"}, false, false, false, false, false, false, TStarterDownMode::Shutdown, TStarterSuspendMode::Nothing},
        {{"/end:lo"}, false, false, false, false, true, false, TStarterDownMode::Shutdown, TStarterSuspendMode::Nothing},
        {{"/end:log"}, false, false, false, false, false, false, TStarterDownMode::LogOff, TStarterSuspendMode::Nothing},
        {{"/end:r"}, false, false, false, false, false, false, TStarterDownMode::Restart, TStarterSuspendMode::Nothing},
        {{"/END:Power"}, false, false, false, false, false, false, TStarterDownMode::PowerOff, TStarterSuspendMode::Nothing},
        {{"/end:xyz"}, false, false, false, false, false, false, TStarterDownMode::Nothing, TStarterSuspendMode::Nothing},
        {{"/logmode:0"}, false, false, false, false, false, false, TStarterDownMode::Nothing, TStarterSuspendMode::Nothing},
        {{"/logmode"}, false, false, false, false, false, false, TStarterDownMode::Nothing, TStarterSuspendMode::Nothing},
        {{"/logmode:abc"}, false, false, true, false, false, false, TStarterDownMode::Nothing, TStarterSuspendMode::Nothing},
        {{"/logm:"}, false, false, true, false, false, false, TStarterDownMode::Nothing, TStarterSuspendMode::Nothing},
        {{"/logmode:1"}, false, false, true, false, false, false, TStarterDownMode::Nothing, TStarterSuspendMode::Nothing},
        {{"/t", "/p", "/d"}, false, true, false, true, false, true, TStarterDownMode::Nothing, TStarterSuspendMode::Nothing},
        {{"/su:h"}, false, false, false, false, false, false, TStarterDownMode::Nothing, TStarterSuspendMode::Hibernate},
        {{"/suspend:standby"}, false, false, false, false, false, false, TStarterDownMode::Nothing, TStarterSuspendMode::Standby},
        {{"/unknown", "/x:1"}, false, false, false, false, false, false, TStarterDownMode::Nothing, TStarterSuspendMode::Nothing},
    };
    for (const auto &c : cases) {
        const TStarterOptions o = ParseStarterCommandLine(c.args);
        // The joined arguments go into the failure messages, since a line number alone would not
        // tell which row of the table failed.
        const std::string name = c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(o.Force, c.force) << name;
        EXPECT_EQ(o.TermProgs, c.term) << name;
        EXPECT_EQ(o.WriteLog, c.log) << name;
        EXPECT_EQ(o.ActPrompt, c.prompt) << name;
        EXPECT_EQ(o.LockScreen, c.lock) << name;
        EXPECT_EQ(o.UseDarkMode, c.dark) << name;
        EXPECT_EQ(o.LogOffMode, c.down) << name;
        EXPECT_EQ(o.SuspendMode, c.suspend) << name;
        // Arguments starting with / or - must not end up among the group names, even unknown ones
        // such as "/x:1".
        EXPECT_TRUE(o.ConfigList.isEmpty()) << name;
    }
    // Words without an option sign are groups, kept in order and with their blanks, and the first
    // of them becomes LastTask. The value of /ini holds a colon of its own, so the argument has to
    // be split at the first colon: "/ini:C:\Cfg\" gives "C:\Cfg\", trailing backslash included.
    const TStarterOptions o = ParseStarterCommandLine({"/force", "Night", "/ini:C:\\Cfg\\", "Day Group"});
    EXPECT_EQ(o.LastTask, QStringLiteral("Night"));
    EXPECT_EQ(o.ConfigList, QStringList({"Night", "Day Group"}));
    EXPECT_TRUE(o.HasIni);
    EXPECT_EQ(o.IniValue, QStringLiteral("C:\\Cfg\\"));
}

// Goes through the forms the /ini value can take. The form decides whether it is read as a folder,
// a file or a bare name, and the log and the settings of the backup program follow from that.
TEST(StarterPaths, SettingsFileAndLog)
{
    orvtest::TempDir dir;
    // The trailing backslash marks the value as a folder and lets the expected names be made by
    // plain appending.
    const QString folder = Win(dir.path()) + QLatin1Char('\\');

    // A folder: the settings file in it, and orvane pointed at the same folder.
    TStarterPaths p = SetupStarterPaths(ParseStarterCommandLine({"/ini:" + folder}), QString());
    EXPECT_EQ(p.IniName, folder + QStringLiteral("OrvStarter.ini"));
    EXPECT_EQ(p.AIniPath, folder);
    EXPECT_EQ(p.SettingsFolder, folder);
    EXPECT_EQ(p.LogName, folder + QStringLiteral("OrvStarter.log"));
    EXPECT_EQ(p.OrvSettingsFile, folder + QStringLiteral("orvane.ini"));
    // A host path as typed, a file with extension, a folder without trailing delimiter.
    p = SetupStarterPaths(ParseStarterCommandLine({"/ini:" + dir.path() + "/my.ini"}), QString());
    EXPECT_EQ(p.IniName, folder + QStringLiteral("my.ini"));
    // The log keeps its fixed name and follows the folder of the settings file; it is not named
    // after my.ini.
    EXPECT_EQ(p.LogName, folder + QStringLiteral("OrvStarter.log"));
    p = SetupStarterPaths(ParseStarterCommandLine({"/ini:" + folder + "sub"}), QString());
    // Nothing here creates "sub", so a path without an extension counts as a folder by its form,
    // not because it is found on disk.
    EXPECT_EQ(p.IniName, folder + QStringLiteral("sub\\OrvStarter.ini"));
    // A bare name lies in the data folder; orvane keeps its own settings folder.
    p = SetupStarterPaths(ParseStarterCommandLine({"/ini:night"}), QString());
    // Without a folder part the same kind of word is a file name instead: "night" becomes
    // night.ini. The expected folder is taken from the result itself because it depends on the
    // user running the test.
    EXPECT_EQ(p.IniName, p.AppPath + QStringLiteral("night.ini"));
    EXPECT_EQ(p.AIniPath, QString());
    EXPECT_TRUE(p.AppPath.endsWith(QStringLiteral("orvane6\\")));
    // Without the option: the settings folder.
    p = SetupStarterPaths(TStarterOptions(), QString());
    EXPECT_EQ(p.IniName, p.SettingsFolder + QStringLiteral("OrvStarter.ini"));
    EXPECT_EQ(p.JobDir, p.UserPath + QStringLiteral("orvane\\"));
}

TEST(StarterPaths, BackupProgramNeverFromTheCurrentFolder)
{
    orvtest::TempDir dir;
    // Puts the registry into the temporary folder before the first search, so that an entry on the
    // machine cannot supply a program and the write to HkeyLocalMachine below stays inside the
    // test.
    win::setRegistryFolder(dir.file(QStringLiteral("registry")));
    QDir().mkpath(dir.file(QStringLiteral("own")));
    QDir().mkpath(dir.file(QStringLiteral("cwd")));
    // The bait: a program with the right name in the folder that becomes the current one. The
    // first search must still come back empty.
    dir.write(QStringLiteral("cwd/orvane.exe"), "#!/bin/sh\n");
    // The current folder belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(dir.file(QStringLiteral("cwd")));
    const QString own = Win(dir.file(QStringLiteral("own")));
    EXPECT_EQ(FindBackupProgram(own), QString());
    // Beside the starter.
    dir.write(QStringLiteral("own/orvane"), "#!/bin/sh\n");
    // The name without .exe is accepted as well; the other programs in this test carry the
    // extension.
    EXPECT_EQ(FindBackupProgram(own), own + QStringLiteral("\\orvane"));
    // Where the machine's settings say, when it exists.
    const QString other = Win(dir.write(QStringLiteral("prog/orvane.exe"), "#!/bin/sh\n"));
    win::Registry reg;
    reg.RootKey = win::HkeyLocalMachine;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("Software\\Orvane6"), true));
    reg.WriteString(QStringLiteral("Program"), other);
    // The folder "empty" is not created, so this answer can come from the registry value alone.
    EXPECT_EQ(FindBackupProgram(Win(dir.file(QStringLiteral("empty")))), other);
    reg.WriteString(QStringLiteral("Program"), other + QStringLiteral(".missing"));
    // The same path is expected as before, but by another way: the registry now names a file that
    // does not exist, and orvane.exe is found in the folder passed in.
    EXPECT_EQ(FindBackupProgram(Win(dir.file(QStringLiteral("prog")))), other);
    // Neither place has a program now: the registry value is stale, and the folder passed in holds
    // orvane.exe just in subfolders, which are not searched.
    EXPECT_EQ(FindBackupProgram(Win(dir.path())), QString());
    QDir::setCurrent(saved);
    win::setRegistryFolder(QString());
}

TEST(StarterPaths, MissingSettingsFileFromTheDataFolder)
{
    orvtest::TempDir dir;
    const QString app = Win(dir.file(QStringLiteral("app"))) + QLatin1Char('\\');
    dir.write(QStringLiteral("app/OrvStarter.ini"), "[Config]\r\n");
    const QString target = Win(dir.file(QStringLiteral("cfg/OrvStarter.ini")));
    // Source and target are the same file here. A settings file that already exists counts as
    // success.
    EXPECT_TRUE(CopyMissingSettingsFile(app, app + QStringLiteral("OrvStarter.ini")));
    // No step above creates the folder "cfg", so the copy has to make it before it can write the
    // file.
    EXPECT_TRUE(CopyMissingSettingsFile(app, target));
    EXPECT_TRUE(FileExists(target));
    // The file name of the target is also the name looked for in the data folder. That folder has
    // no Other.ini, so nothing is copied although OrvStarter.ini is there.
    EXPECT_FALSE(CopyMissingSettingsFile(app, Win(dir.file(QStringLiteral("cfg/Other.ini")))));
}

// Writes settings over an old file, inspects the raw file, reads it back, then edits it by hand to
// reach the cases that a plain save does not produce.
TEST(StarterSettingsFile, RoundTrip)
{
    orvtest::TempDir dir;
    // Both task files must exist on disk, because reading drops tasks whose file is missing. The
    // blank in the first name checks that a path survives without being cut.
    const QString a = Win(dir.write(QStringLiteral("tasks/a b.buj"), "[Global]\r\n"));
    const QString c = Win(dir.write(QStringLiteral("tasks/c.buj"), "[Global]\r\n"));
    const QString iniName = Win(dir.file(QStringLiteral("cfg/OrvStarter.ini")));
    // An old file with a section that goes and one that stays.
    dir.write(QStringLiteral("cfg/OrvStarter.ini"), "[Global]\r\nx=1\r\n[Applications]\r\nFileManager=mc\r\n");

    TStarterSettings s;
    s.Top = 10;
    s.Left = 20;
    s.LastTask = QStringLiteral("Night");
    s.LastDir = QStringLiteral("C:\\Tasks\\");
    s.Mail.SMTP = QStringLiteral("smtp.example.org");
    s.Mail.Port = 465;
    s.Mail.Username = QStringLiteral("anna");
    s.Mail.Password = QStringLiteral("Mail-Secret-1");
    s.Mail.Recipients = QStringLiteral("a@example.org,b@example.org");
    s.Mail.SecureMode = 3;
    s.Mail.Enabled = true;
    auto g = std::make_unique<TTaskProperties>(QStringLiteral("Night"));
    g->User = QStringLiteral("PC\\backup");
    g->Pwd = QStringLiteral("Group-Secret-2");
    // PwdPrompt, Delay and Status are given values other than their defaults (true, 5 and 1), so a
    // value lost on the way would show up after reading.
    g->PwdPrompt = false;
    g->AltLogDir = QStringLiteral("C:\\Logs dir\\");
    g->NoSplash = true;
    g->PlaySound = true;
    g->ParProc = true;
    g->RunAs = true;
    g->StartDelay = 20;
    g->Delay = 7;
    g->Status = 3;
    g->AddTask(a, true);
    g->AddTask(c, false);
    // This file is not created. The group accepts it all the same; it has to disappear when the
    // settings are read, leaving two of three tasks.
    g->AddTask(Win(dir.file(QStringLiteral("tasks/gone.buj"))), true);
    s.Groups.push_back(std::move(g));
    // A group without a name. Saving names it after its section: the second group, counted from
    // zero, becomes "Task01".
    s.Groups.push_back(std::make_unique<TTaskProperties>(QString()));
    SaveStarterSettings(DefaultPasswordKeyText(), iniName, s);

    const QByteArray bytes = orvtest::readFile(dir.file(QStringLiteral("cfg/OrvStarter.ini")));
    for (const QString &secret : {QStringLiteral("Group-Secret-2"), QStringLiteral("Mail-Secret-1")}) {
        EXPECT_FALSE(bytes.contains(secret.toUtf8()));
        // Looks for the password as UTF-8 and as UTF-16 too, since a search in one encoding would
        // miss plain text stored in the other. Each UTF-16 unit takes two bytes, hence the doubled
        // size.
        EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2)));
    }
    auto ini = TUnicodeIniFile::CreateForRead(iniName);
    EXPECT_FALSE(ini->SectionExists(QStringLiteral("Global")));
    EXPECT_EQ(ini->ReadString(QStringLiteral("Applications"), QStringLiteral("FileManager"), QString()), QStringLiteral("mc"));
    // An unchecked task is stored with # before its path. Groups and tasks are both numbered from
    // zero with two digits, so the second task of the first group is TaskFile01 in Task00.
    EXPECT_EQ(ini->ReadString(QStringLiteral("Task00"), QStringLiteral("TaskFile01"), QString()), QLatin1Char('#') + c);
    EXPECT_EQ(ini->ReadString(QStringLiteral("Task01"), QStringLiteral("Description"), QString()), QStringLiteral("Task01"));

    TStarterSettings r;
    // With no group passed in, LastTask comes from the file.
    ReadStarterSettings(DefaultPasswordKeyText(), iniName, QString(), r);
    EXPECT_EQ(r.Top, 10);
    EXPECT_EQ(r.Left, 20);
    EXPECT_EQ(r.LastTask, QStringLiteral("Night"));
    EXPECT_EQ(r.LastDir, QStringLiteral("C:\\Tasks\\"));
    EXPECT_EQ(r.Mail.Password, QStringLiteral("Mail-Secret-1"));
    EXPECT_EQ(r.Mail.Port, 465);
    EXPECT_EQ(r.Mail.SecureMode, 3);
    EXPECT_TRUE(r.Mail.Enabled);
    // Stops the test on a wrong count, because the groups are accessed by index right after.
    ASSERT_EQ(r.Groups.size(), 2u);
    const TTaskProperties &n = *r.Groups[0];
    EXPECT_EQ(n.Desc, QStringLiteral("Night"));
    EXPECT_EQ(n.User, QStringLiteral("PC\\backup"));
    EXPECT_EQ(n.Pwd, QStringLiteral("Group-Secret-2"));
    EXPECT_FALSE(n.PwdPrompt);
    EXPECT_EQ(n.AltLogDir, QStringLiteral("C:\\Logs dir\\"));
    EXPECT_TRUE(n.NoSplash && n.PlaySound && n.ParProc && n.RunAs);
    EXPECT_EQ(n.StartDelay, 20);
    EXPECT_EQ(n.Delay, 7);
    EXPECT_EQ(n.Status, 3);
    // The file missing on disk is gone; the unchecked one stays unchecked.
    ASSERT_EQ(n.Tasks.size(), 2);
    EXPECT_EQ(n.TaskFile(0), a);
    EXPECT_TRUE(n.IsChecked(0));
    EXPECT_EQ(n.TaskFile(1), c);
    EXPECT_FALSE(n.IsChecked(1));
    EXPECT_EQ(r.Groups[1]->Desc, QStringLiteral("Task01"));
    // Group names are found regardless of letter case.
    EXPECT_EQ(r.IndexOfGroup(QStringLiteral("NIGHT")), 0);

    // The command line's group wins; mail without recipients stays off; sections beyond the
    // count are not read; defaults of a bare group section (one holding no key of a group).
    auto w = TUnicodeIniFile::CreateForWrite(iniName, false);
    // The file still has mail switched on from the save above; emptying the recipients is enough
    // to turn it off on reading.
    w->WriteString(QStringLiteral("Mail"), QStringLiteral("Recipients"), QString());
    w->WriteString(QStringLiteral("Task05"), QStringLiteral("Description"), QStringLiteral("Stray"));
    w->EraseSection(QStringLiteral("Task01"));
    // The section is erased and given one unknown key, so it exists but says nothing about the
    // group. What is read for it must then be the defaults.
    w->WriteString(QStringLiteral("Task01"), QStringLiteral("Unknown"), QStringLiteral("1"));
    w->Free();
    ReadStarterSettings(DefaultPasswordKeyText(), iniName, QStringLiteral("Day"), r);
    // "Day" names no group in the file and is still taken over as it is.
    EXPECT_EQ(r.LastTask, QStringLiteral("Day"));
    EXPECT_FALSE(r.Mail.Enabled);
    // Reading into the same object replaces its groups: two are expected, not four. References
    // taken before, such as n, must not be used from here on.
    ASSERT_EQ(r.Groups.size(), 2u);
    EXPECT_EQ(r.IndexOfGroup(QStringLiteral("Stray")), -1);
    const TTaskProperties &bare = *r.Groups[1];
    EXPECT_EQ(bare.Desc, QStringLiteral("Task01"));
    EXPECT_TRUE(bare.PwdPrompt);
    EXPECT_TRUE(bare.PlaySound);
    EXPECT_EQ(bare.Delay, 5);
    EXPECT_EQ(bare.Status, 1);
    EXPECT_TRUE(bare.Tasks.isEmpty());
}

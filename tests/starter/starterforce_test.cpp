// The starter program itself, unattended ("/force"): a copy of it with a recording stand-in of
// the backup program beside it runs groups of a settings file and writes its run log. Runs under
// another account need root; that test creates its own account and removes it again.
#include "StarterProgram.h"
#include "foundation/PasswordCipher.h"

using namespace starter_test;

TEST_F(StarterProgram, UnknownGroupsAndAccountsInTheRunLog)
{
    Group(QStringLiteral("Ghost"), QStringLiteral("no-such-user-xyz"), QStringLiteral("pw"))->AddTask(Task(QStringLiteral("a.buj")), true);
    // orvane could not be started: the starter fails
    EXPECT_EQ(RunStarter({QStringLiteral("Ghost"), QStringLiteral("Unknown")}), 1);
    const QStringList log = RunLog();
    ASSERT_GE(log.size(), 7);
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("  ==> Start: ")));
    EXPECT_EQ(log[2], QStringLiteral("  ->  Backup group: Ghost - User name: no-such-user-xyz"));
    EXPECT_EQ(log[3], QStringLiteral("      Backup task: ") + Win(dir.file(QStringLiteral("tasks/a.buj"))));
    EXPECT_TRUE(log[4].startsWith(QStringLiteral("  *** Error on starting Orvane: The user name or password is incorrect.")))
        << log[4].toStdString();
    EXPECT_EQ(log[5], QStringLiteral("  *** Unknown group: Unknown"));
    EXPECT_TRUE(log[6].startsWith(QStringLiteral("  ==> End: ")));
    EXPECT_TRUE(Records().isEmpty());
}

TEST_F(StarterProgram, GroupsRunUnderTheirAccount)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starts under another account need root";
    TestAccount account;
    if (!account.ok)
        GTEST_SKIP() << "no test account could be made";

    TTaskProperties *seq = Group(QStringLiteral("Seq"), QStringLiteral("PC\\") + account.name, account.password);
    const QString a = Task(QStringLiteral("a b.buj"));
    const QString e4 = Task(QStringLiteral("exit4.buj"));
    seq->AddTask(a, true);
    seq->AddTask(e4, true);
    TTaskProperties *par = Group(QStringLiteral("Par"), account.name, account.password);
    par->ParProc = true;
    par->StartDelay = 10;
    par->Status = 4;
    par->NoSplash = true;
    const QString p[] = {Task(QStringLiteral("p0.buj")), Task(QStringLiteral("p1.buj")), Task(QStringLiteral("p2.buj")),
                         Task(QStringLiteral("p3exit2.buj"))};
    for (int i = 0; i < 4; ++i)
        par->AddTask(p[i], i != 1);
    Group(QStringLiteral("Wrong"), account.name, QStringLiteral("not-the-password"))->AddTask(a, true);

    // the group with the wrong password could not start orvane: the starter fails
    EXPECT_EQ(RunStarter({QStringLiteral("Seq"), QStringLiteral("Par"), QStringLiteral("Wrong")}), 1);

    const QList<QStringList> rec = Records();
    ASSERT_EQ(rec.size(), 4);
    const QString uid = QString::number(account.uid);
    for (const QStringList &r : rec)
        EXPECT_EQ(r.value(0), uid);
    EXPECT_EQ(rec[0].mid(1), QStringList({"/startapp:orvstarter", "/prompt:delay", "/ini:" + cfg, "/nosound", "/wait:5",
                                          "/force", "/noaction", a, e4}));
    const QStringList base = {"/startapp:orvstarter", "/prompt:silent", "/ini:" + cfg, "/hide", "/nosound", "/force",
                              "/noaction"};
    EXPECT_EQ(rec[1].mid(1), base + QStringList({"/xinst:1", p[0]}));
    EXPECT_EQ(rec[2].mid(1), base + QStringList({"/delay:20", "/xinst:3", p[2]}));
    EXPECT_EQ(rec[3].mid(1), base + QStringList({"/delay:30", "/xinst:4", p[3]}));

    const QStringList log = RunLog();
    QStringList errors;
    for (const QString &l : log)
        if (l.startsWith(QStringLiteral("  *** ")))
            errors << l;
    ASSERT_EQ(errors.size(), 3) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(errors[0], QStringLiteral("  *** Error reported by Orvane: Errors during backup!"));
    EXPECT_EQ(errors[1], QStringLiteral("  *** Error reported by Orvane: Destination path not found! - Backup task: ") + p[3]);
    EXPECT_TRUE(errors[2].startsWith(QStringLiteral("  *** Error on starting Orvane: The user name or password is incorrect.")))
        << errors[2].toStdString();
}

TEST_F(StarterProgram, NoBackupProgramIsLoggedAndFails)
{
    ASSERT_TRUE(QFile::remove(dir.file(QStringLiteral("bin/orvane"))));
    Group(QStringLiteral("Night"), QStringLiteral("no-such-user-xyz"), QStringLiteral("pw"))->AddTask(Task(QStringLiteral("a.buj")), true);
    EXPECT_EQ(RunStarter({QStringLiteral("Night")}), 1);
    const QStringList log = RunLog();
    ASSERT_GE(log.size(), 4) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("  ==> Start: ")));
    EXPECT_EQ(log[2], QStringLiteral("  *** \"orvane.exe\" not found on this system!"));
    EXPECT_TRUE(log[3].startsWith(QStringLiteral("  ==> End: ")));
    EXPECT_TRUE(Records().isEmpty());
}

TEST_F(StarterProgram, BackupProgramBesideAStarterOutsideTheDriveTable)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starts under another account need root";
    TestAccount account;
    if (!account.ok)
        GTEST_SKIP() << "no test account could be made";
    // The drive table holds only the settings; the starter and orvane lie outside it.
    orvtest::TempDrives drives;
    QDir().mkpath(drives.host(QStringLiteral("C:\\cfg")));
    cfg = QStringLiteral("C:\\cfg\\");
    drives.write(QStringLiteral("C:\\t.buj"), "[Global]\r\n");
    Group(QStringLiteral("Out"), account.name, account.password)->AddTask(QStringLiteral("C:\\t.buj"), true);
    SaveStarterSettings(DefaultPasswordKeyText(), cfg + QStringLiteral("OrvStarter.ini"), settings);
    orvtest::ProgramRun program(starter);
    program.args({QStringLiteral("/force"), QStringLiteral("/logmode:1"), QStringLiteral("/ini:") + cfg, QStringLiteral("Out")});
    program.env(QStringLiteral("ORV_FAKE_RECORD"), dir.file(QStringLiteral("records")));
    const orvtest::ProgramResult r = program.drives(drives).workDir(dir.file(QStringLiteral("records"))).run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    const QList<QStringList> rec = Records();
    ASSERT_EQ(rec.size(), 1) << orvtest::readFile(drives.host(QStringLiteral("C:\\cfg\\OrvStarter.log"))).toStdString();
    EXPECT_EQ(rec[0].last(), QStringLiteral("C:\\t.buj"));
}


// The end action of the command line happens after the groups, through the power layer, and the
// lock option locks the screen before them; a failing group does not hold them back.
TEST_F(StarterProgram, EndActionsReachThePowerLayer)
{
    Group(QStringLiteral("Night"), QStringLiteral("no-such-user-xyz"), QStringLiteral("pw"))->AddTask(Task(QStringLiteral("a.buj")), true);
    const struct
    {
        QStringList options;
        QStringList power;      // lines of the power log
        QString logLine;        // the announcement in the run log (empty: none)
    } cases[] = {
        {{"/end:shutdown"}, {"shutdown force"}, "  ==> The system will be shut down!"},
        {{"/end"}, {}, ""},     // without a colon the option is ignored
        {{"/end:"}, {"shutdown force"}, "  ==> The system will be shut down!"},
        {{"/end:rest"}, {"reboot force"}, "  ==> The system will be restarted!"},
        {{"/end:logoff"}, {"logoff force"}, "  ==> The user will be logged off!"},
        {{"/end:poweroff"}, {"poweroff force"}, ""},
        {{"/suspend:standby"}, {"suspend"}, "  ==> The system will enter the standby state!"},
        {{"/suspend:hib"}, {"hibernate"}, "  ==> The system will enter the hibernate state!"},
        {{"/end:lock"}, {"lock", "shutdown force"}, "  ==> The system will be shut down!"},
        {{"/lockscreen", "/suspend:standby"}, {"lock", "suspend"}, "  ==> The system will enter the standby state!"},
        {{}, {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        QFile::remove(PowerLogFile());
        QFile::remove(dir.file(QStringLiteral("cfg/OrvStarter.log")));
        EXPECT_EQ(RunStarter({QStringLiteral("Night")}, c.options), 1);
        EXPECT_EQ(PowerLog(), c.power);
        const QStringList log = RunLog();
        const int end = int(log.indexOf(QRegularExpression(QStringLiteral("^  ==> End: .*"))));
        ASSERT_GE(end, 0);
        EXPECT_EQ(log.value(end + 1), c.logLine);
    }
}

// "/logmode:0" runs the groups without writing the run log; the end action happens all the same.
TEST_F(StarterProgram, NoRunLogWithLogModeZero)
{
    Group(QStringLiteral("Night"), QStringLiteral("no-such-user-xyz"), QStringLiteral("pw"))->AddTask(Task(QStringLiteral("a.buj")), true);
    EXPECT_EQ(RunStarter({QStringLiteral("Night")}, {QStringLiteral("/logmode:0"), QStringLiteral("/end:logoff")}), 1);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("cfg/OrvStarter.log"))));
    EXPECT_EQ(PowerLog(), QStringList{QStringLiteral("logoff force")});
}

// The backup program started under a group's account gets that account's profile: its home,
// and none of the starter user's own session folders (runtime folder, temporary folder, session
// bus), which the account could not use; the settings of this machine's stand-ins pass on. An
// account whose session has no runtime folder gets a private one, gone when the program ends.
TEST_F(StarterProgram, AccountProgramGetsItsOwnProfile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starts under another account need root";
    TestAccount account;
    if (!account.ok)
        GTEST_SKIP() << "no test account could be made";
    const QString fake = dir.write(QStringLiteral("bin/orvane"), R"sh(#!/bin/sh
{ echo "home=$HOME"; echo "runtime=$XDG_RUNTIME_DIR"; echo "tmp=$TMPDIR"; echo "bus=$DBUS_SESSION_BUS_ADDRESS";
  echo "config=$XDG_CONFIG_HOME"; echo "drives=$ORVANE_DRIVES";
  echo "runtime-owner=$(stat -c '%u %a' "$XDG_RUNTIME_DIR")"; } > "$ORV_FAKE_RECORD/run-$$.txt"
)sh");
    QFile::setPermissions(fake, Open755);
    Group(QStringLiteral("Night"), account.name, account.password)->AddTask(Task(QStringLiteral("a.buj")), true);
    SaveStarterSettings(DefaultPasswordKeyText(), cfg + QStringLiteral("OrvStarter.ini"), settings);
    const QString own = dir.file(QStringLiteral("own"));
    QDir().mkpath(own);
    QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    orvtest::ProgramRun program(starter);
    program.args({QStringLiteral("/force"), QStringLiteral("/ini:") + cfg, QStringLiteral("Night")});
    program.env(QStringLiteral("ORV_FAKE_RECORD"), dir.file(QStringLiteral("records")));
    program.env(QStringLiteral("XDG_RUNTIME_DIR"), own);
    program.env(QStringLiteral("TMPDIR"), own);
    program.env(QStringLiteral("XDG_CONFIG_HOME"), own);
    program.env(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + own + QStringLiteral("/bus"));
    program.env(QStringLiteral("ORVANE_DRIVES"), QStringLiteral("C:=/"));
    const orvtest::ProgramResult r = program.powerLog(PowerLogFile()).workDir(dir.file(QStringLiteral("records"))).run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    const QList<QStringList> rec = Records();
    ASSERT_EQ(rec.size(), 1);
    const QStringList lines = rec[0];
    const QString runtime = QStringLiteral("/run/user/%1").arg(account.uid);
    EXPECT_EQ(lines.value(0), QStringLiteral("home=") + QString::fromLocal8Bit(::getpwnam(account.name.toLocal8Bit().constData())->pw_dir));
    const QString runtimeUsed = lines.value(1).mid(8);
    if (QFileInfo(runtime).isDir()) {
        EXPECT_EQ(runtimeUsed, runtime);
    } else {
        EXPECT_TRUE(runtimeUsed.startsWith(QStringLiteral("/tmp/orvane-runtime-"))) << runtimeUsed.toStdString();
        EXPECT_FALSE(QFileInfo::exists(runtimeUsed)) << "left behind: " << runtimeUsed.toStdString();
    }
    EXPECT_EQ(lines.value(6), QStringLiteral("runtime-owner=%1 700").arg(account.uid));
    EXPECT_EQ(lines.value(2), QStringLiteral("tmp="));
    EXPECT_EQ(lines.value(3), QStringLiteral("bus="));
    EXPECT_EQ(lines.value(4), QStringLiteral("config="));
    EXPECT_EQ(lines.value(5), QStringLiteral("drives=C:=/"));
}

// A drive table that holds neither the home folder nor the starter's settings folder in it: the
// settings beside the starter serve, as the backup program keeps them then. A run without any
// settings file cannot start: it says why on standard error and in its run log, and performs no
// end action; nor does a starter whose own folder has no drive either.
TEST_F(StarterProgram, HomeFolderOutsideTheDriveTable)
{
    orvtest::TempDrives drives;
    orvtest::TempDir home;
    const QString prog = drives.host(QStringLiteral("C:\\prog"));
    QDir().mkpath(prog);
    ASSERT_TRUE(QFile::copy(starter, prog + QStringLiteral("/OrvStarter")));
    ASSERT_TRUE(QFile::copy(dir.file(QStringLiteral("bin/orvane")), prog + QStringLiteral("/orvane")));
    for (const QString &f : {QStringLiteral("/OrvStarter"), QStringLiteral("/orvane")})
        QFile::setPermissions(prog + f, Open755);
    drives.write(QStringLiteral("C:\\t.buj"), "[Global]\r\n");
    Group(QStringLiteral("G2"), QStringLiteral("no-such-user-xyz"), QStringLiteral("pw"))->AddTask(QStringLiteral("C:\\t.buj"), true);
    SaveStarterSettings(DefaultPasswordKeyText(), QStringLiteral("C:\\prog\\OrvStarter.ini"), settings);
    const QString runLog = drives.host(QStringLiteral("C:\\prog\\OrvStarter.log"));
    auto run = [&](const QString &program) {
        QFile::remove(PowerLogFile());
        QFile::remove(runLog);
        orvtest::ProgramRun r(program);
        r.args({QStringLiteral("/force"), QStringLiteral("/logmode:1"), QStringLiteral("/end:logoff"), QStringLiteral("G2")})
            .drives(drives)
            .env(QStringLiteral("HOME"), home.path())
            .unsetEnv(QStringLiteral("XDG_CONFIG_HOME"))
            .env(QStringLiteral("ORV_FAKE_RECORD"), dir.file(QStringLiteral("records")))
            .powerLog(PowerLogFile())
            .workDir(dir.file(QStringLiteral("records")));
        return r.run();
    };

    // the group's account is unknown: the run itself started, logged and ends with its action
    orvtest::ProgramResult r = run(prog + QStringLiteral("/OrvStarter"));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    const QString log = QString::fromUtf8(orvtest::readFile(runLog));
    EXPECT_TRUE(log.contains(QStringLiteral("Backup group: G2"))) << log.toStdString() << r.errText().toStdString();
    EXPECT_EQ(PowerLog(), QStringList{QStringLiteral("logoff force")});

    // no settings file: nothing could start
    ASSERT_TRUE(QFile::remove(drives.host(QStringLiteral("C:\\prog\\OrvStarter.ini"))));
    r = run(prog + QStringLiteral("/OrvStarter"));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errText().contains(QStringLiteral("\"C:\\prog\\OrvStarter.ini\" not found"))) << r.errText().toStdString();
    EXPECT_TRUE(QString::fromUtf8(orvtest::readFile(runLog)).contains(QStringLiteral("  *** \"C:\\prog\\OrvStarter.ini\" not found")));
    EXPECT_TRUE(PowerLog().isEmpty()) << PowerLog().join(QLatin1Char('|')).toStdString();

    // the starter outside the drive table as well: no settings folder at all
    r = run(starter);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errText().contains(QStringLiteral("OrvStarter.ini\" not found"))) << r.errText().toStdString();
    EXPECT_TRUE(PowerLog().isEmpty()) << PowerLog().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Records().isEmpty());
}

// The starter program itself, unattended ("/force"): a copy of it with a recording stand-in of
// the backup program beside it runs groups of a settings file and writes its run log. Runs under
// another account need root; that test creates its own account and removes it again.
#include "starter/StarterSettings.h"

#include "platform/WinPath.h"

#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>
#include "OrvTestPaths.h"

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString Win(const QString &host) { return win::fromHostPath(host); }

const char *FakeOrvane = R"(#!/bin/sh
f="$ORV_FAKE_RECORD/run-$$.txt"
{ id -u; for a in "$@"; do printf '%s\n' "$a"; done; } > "$f.tmp" && mv "$f.tmp" "$f"
code=0
for a in "$@"; do
  case "$a" in *exit[0-9]*.buj) code=${a##*exit}; code=${code%%.buj};; esac
done
exit $code
)";

const QFileDevice::Permissions Open755 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                         | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                         | QFileDevice::ExeOther;

class StarterProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::setPermissions(dir.path(), Open755);
        for (const char *sub : {"bin", "tasks", "cfg"}) {
            QDir().mkpath(dir.file(QLatin1String(sub)));
            QFile::setPermissions(dir.file(QLatin1String(sub)), Open755);
        }
        QDir().mkpath(dir.file(QStringLiteral("records")));
        QFile::setPermissions(dir.file(QStringLiteral("records")), QFileDevice::Permissions(0x7777));
        starter = dir.file(QStringLiteral("bin/OrvStarter"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_BINARY_DIR "/bin/OrvStarter"), starter));
        QFile::setPermissions(starter, Open755);
        const QString fake = dir.write(QStringLiteral("bin/orvane"), FakeOrvane);
        QFile::setPermissions(fake, Open755);
        cfg = Win(dir.file(QStringLiteral("cfg"))) + QLatin1Char('\\');
    }

    QString Task(const QString &name)
    {
        const QString f = dir.write(QStringLiteral("tasks/") + name, "[Global]\r\n");
        QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        return Win(f);
    }

    TTaskProperties *Group(const QString &name, const QString &user, const QString &pwd)
    {
        auto g = std::make_unique<TTaskProperties>(name);
        g->User = user;
        g->Pwd = pwd;
        g->PwdPrompt = false;
        settings.Groups.push_back(std::move(g));
        return settings.Groups.back().get();
    }

    // Runs the starter unattended with the groups; its exit code.
    int RunStarter(const QStringList &groups)
    {
        SaveStarterSettings(cfg + QStringLiteral("OrvStarter.ini"), settings);
        orvtest::ProgramRun program(starter);
        program.args(QStringList{QStringLiteral("/force"), QStringLiteral("/logmode:1"), QStringLiteral("/ini:") + cfg} + groups);
        program.env(QStringLiteral("ORV_FAKE_RECORD"), dir.file(QStringLiteral("records")));
        const orvtest::ProgramResult r = program.workDir(dir.file(QStringLiteral("records"))).run();
        EXPECT_TRUE(r.finished);
        return r.exitCode;
    }

    QStringList RunLog()
    {
        const QString text = QString::fromUtf8(orvtest::readFile(dir.file(QStringLiteral("cfg/OrvStarter.log"))));
        return text.split(QStringLiteral("\r\n"));
    }

    // Recorded runs: user id and arguments, ordered by instance number.
    QList<QStringList> Records()
    {
        QList<QStringList> out;
        QDir records(dir.file(QStringLiteral("records")));
        for (const QString &f : records.entryList({QStringLiteral("run-*.txt")}, QDir::Files)) {
            QStringList lines = QString::fromUtf8(orvtest::readFile(records.filePath(f))).split(QLatin1Char('\n'));
            lines.removeLast();
            out << lines;
        }
        std::sort(out.begin(), out.end(), [](const QStringList &a, const QStringList &b) {
            auto key = [](const QStringList &l) {
                for (const QString &s : l)
                    if (s.startsWith(QLatin1String("/xinst:")))
                        return s.mid(7).toInt();
                return 0;
            };
            return key(a) < key(b);
        });
        return out;
    }

    orvtest::TempDir dir;
    QString starter, cfg;
    TStarterSettings settings;
};

// A local account made for one test and removed after it.
class TestAccount
{
public:
    TestAccount()
    {
        name = QStringLiteral("orvst%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
        password = QStringLiteral("Pw-%1-x").arg(QRandomGenerator::global()->generate());
        if (QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-s"),
                                                          QStringLiteral("/bin/sh"), name}) != 0)
            return;
        created = true;
        orvtest::ProgramRun chpasswd(QStringLiteral("chpasswd"));
        const bool passwordSet = chpasswd.input((name + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8()).run().exitCode == 0;
        const passwd *pw = ::getpwnam(name.toUtf8().constData());
        ok = passwordSet && pw;
        uid = pw ? pw->pw_uid : 0;
    }
    ~TestAccount()
    {
        if (created)
            QProcess::execute(QStringLiteral("userdel"), {name});
    }
    QString name, password;
    uid_t uid = 0;
    bool created = false, ok = false;
};

} // namespace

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
    SaveStarterSettings(cfg + QStringLiteral("OrvStarter.ini"), settings);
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


// The starter program as the program tests run it: a copy of it with a recording stand-in of the
// backup program beside it (each run writes its user id and arguments into the records folder),
// groups saved into its settings file, its run log read back.
#pragma once

#include "starter/StarterSettings.h"
#include "foundation/PasswordCipher.h"

#include "platform/WinPath.h"

#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>
#include "OrvTestPaths.h"

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace starter_test {

inline QString Win(const QString &host) { return win::fromHostPath(host); }

inline const char *const FakeOrvane = R"(#!/bin/sh
f="$ORV_FAKE_RECORD/run-$$.txt"
{ id -u; for a in "$@"; do printf '%s\n' "$a"; done; } > "$f.tmp" && mv "$f.tmp" "$f"
code=0
for a in "$@"; do
  case "$a" in *exit[0-9]*.buj) code=${a##*exit}; code=${code%%.buj};; esac
done
exit $code
)";

inline const QFileDevice::Permissions Open755 = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                         | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                         | QFileDevice::ExeOther;

// The argument lists the fake program recorded in Folder ("run-*.txt", one argument a line), in
// the order of their instance numbers ("/xinst:"). DropUserLine: each record starts with the user
// id, which is left out; Consume: the records are removed once read.
inline QList<QStringList> ChildRecords(const QString &Folder, bool DropUserLine, bool Consume)
{
    QList<QStringList> out;
    QDir records(Folder);
    for (const QString &f : records.entryList({QStringLiteral("run-*.txt")}, QDir::Files)) {
        QStringList lines = QString::fromUtf8(orvtest::readFile(records.filePath(f))).split(QLatin1Char('\n'));
        lines.removeLast();
        if (DropUserLine && !lines.isEmpty())
            lines.removeFirst();
        out << lines;
        if (Consume)
            QFile::remove(records.filePath(f));
    }
    std::stable_sort(out.begin(), out.end(), [](const QStringList &a, const QStringList &b) {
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
    // Options given before the groups; the power actions go into PowerLog().
    int RunStarter(const QStringList &groups, const QStringList &options = {})
    {
        SaveStarterSettings(DefaultPasswordKeyText(), cfg + QStringLiteral("OrvStarter.ini"), settings);
        orvtest::ProgramRun program(starter);
        program.args(QStringList{QStringLiteral("/force"), QStringLiteral("/logmode:1"), QStringLiteral("/ini:") + cfg}
                     + options + groups);
        program.env(QStringLiteral("ORV_FAKE_RECORD"), dir.file(QStringLiteral("records")));
        program.powerLog(PowerLogFile());
        const orvtest::ProgramResult r = program.workDir(dir.file(QStringLiteral("records"))).run();
        EXPECT_TRUE(r.finished);
        return r.exitCode;
    }

    QString PowerLogFile() const { return dir.file(QStringLiteral("power.log")); }
    // The lines the power layer recorded.
    QStringList PowerLog() const
    {
        return QString::fromUtf8(orvtest::readFile(PowerLogFile())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QStringList RunLog()
    {
        const QString text = QString::fromUtf8(orvtest::readFile(dir.file(QStringLiteral("cfg/OrvStarter.log"))));
        return text.split(QStringLiteral("\r\n"));
    }

    // Recorded runs: user id and arguments, ordered by instance number.
    QList<QStringList> Records()
    {
        return ChildRecords(dir.file(QStringLiteral("records")), false, false);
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

} // namespace starter_test

// Two real orvane programs of one user: the first waits in the background ("auto", "stay"); a
// second plain start calls it to the front and ends with 0, a second "auto" start ends silently,
// restore, verify and clean-up task files are handed over without a question, "elevate" changes
// nothing, malformed messages are refused and logged while the first keeps serving, and a killed
// first program never blocks the next start. A second account runs a first program of its own.
#include "support/ProgramRun.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class OrvaneInstance : public ::testing::Test
{
protected:
    orvtest::TempDir dir;
    QString runtime;

    void SetUp() override
    {
        runtime = dir.file("run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // no start-up delay: the first program is idle as soon as its "auto" start is done
        dir.write("home/.config/orvane6/orvane.ini", "[Config]\r\nStartup=0\r\n");
    }
    QString socketPath() const
    {
        return runtime + QStringLiteral("/Orvane-S-1-22-1-") + QString::number(::geteuid()) + QStringLiteral(".sock");
    }
    void prepare(orvtest::ProgramRun &run, const QStringList &args)
    {
        run.args(args).workDir(dir.path()).homeBelow(dir.path()).env(QStringLiteral("XDG_RUNTIME_DIR"), runtime)
            .env(QStringLiteral("XDG_CONFIG_HOME"), dir.file("home/.config")).timeout(60000);
    }
    // The first program, waiting for its schedule; true once it listens.
    bool startFirst(orvtest::ProgramRun &first)
    {
        prepare(first, {QStringLiteral("/auto"), QStringLiteral("/stay"), QStringLiteral("/hide")});
        if (!first.start())
            return false;
        return orvtest::waitUntil([&] { return QFileInfo::exists(socketPath()) || !first.running(); }, 30000)
               && first.running();
    }
    orvtest::ProgramResult second(const QStringList &args)
    {
        orvtest::ProgramRun run;
        prepare(run, args);
        return run.run();
    }
    // What the first program wrote to standard error so far.
    static QString errorsOf(orvtest::ProgramRun &first)
    {
        first.process().setReadChannel(QProcess::StandardError);
        first.process().waitForReadyRead(100);
        return QString::fromLocal8Bit(first.process().readAllStandardError());
    }
};

TEST_F(OrvaneInstance, SecondStartsEndAtOnceWhileTheFirstStays)
{
    orvtest::ProgramRun first;
    ASSERT_TRUE(startFirst(first)) << qPrintable(errorsOf(first));
    // a plain start calls the first to the front; "elevate" never restarts the program
    for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("/elevate")},
                                    QStringList{QStringLiteral("/auto")}}) {
        const orvtest::ProgramResult r = second(args);
        ASSERT_TRUE(r.finished) << qPrintable(args.join(u' '));
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(args.join(u' ') + r.errText());
        // it ends silently: no question, no message
        EXPECT_TRUE(r.out.isEmpty() && r.err.isEmpty()) << qPrintable(args.join(u' ') + r.errText());
        EXPECT_TRUE(first.running()) << qPrintable(args.join(u' '));
    }
    EXPECT_TRUE(errorsOf(first).isEmpty());
    // a batch start runs on its own beside it
    const orvtest::ProgramResult batch = second({QStringLiteral("/force"), QStringLiteral("/hide"),
                                                 QStringLiteral("/prompt:quiet"), QStringLiteral("/ini:") + dir.file("b/orvane.ini")});
    EXPECT_TRUE(batch.finished);
    EXPECT_TRUE(QFileInfo(dir.file("b")).isDir()) << "the batch start did not run";
    first.kill();
}

TEST_F(OrvaneInstance, ToolTaskFilesAreHandedOverWithoutAQuestion)
{
    orvtest::ProgramRun first;
    ASSERT_TRUE(startFirst(first)) << qPrintable(errorsOf(first));
    // a hand-over during the "auto" start is kept for its end; once it is done they are answered
    dir.write("probe.vfj", "[Global]\r\n");
    QString probe;
    ASSERT_TRUE(orvtest::waitUntil([&] {
        second({dir.file("probe.vfj")});
        probe += errorsOf(first);
        return probe.contains(QStringLiteral("probe.vfj"));
    }, 30000)) << qPrintable(probe);
    for (const char *name : {"tasks/restore one.rsj", "tasks/verify.VFJ", "tasks/clean.cuj"}) {
        dir.write(name, "[Global]\r\n");
        const orvtest::ProgramResult r = second({QString::fromLatin1(name)}); // relative to the working folder
        ASSERT_TRUE(r.finished) << name;
        EXPECT_EQ(r.exitCode, 0) << name << qPrintable(r.errText());
        EXPECT_TRUE(r.err.isEmpty()) << name << qPrintable(r.errText());
        // the first program has no window here: it says so, with the whole name
        const QString base = QFileInfo(QString::fromLatin1(name)).fileName();
        QString errors;
        EXPECT_TRUE(orvtest::waitUntil([&] {
            errors += errorsOf(first);
            return errors.contains(base);
        }, 10000)) << name << qPrintable(errors);
        EXPECT_TRUE(errors.contains(QStringLiteral("\\tasks\\") + base)) << qPrintable(errors);
    }
    // a backup task asks first; without a screen nobody can answer, so nothing is handed over
    dir.write("tasks/daily.buj", "[Global]\r\n");
    const orvtest::ProgramResult r = second({dir.file("tasks/daily.buj")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(orvtest::waitUntil([&] { return errorsOf(first).contains(QStringLiteral("daily")); }, 1000));
    first.kill();
}

// Raw clients on the first program's socket: too long, malformed and silent messages are refused
// and logged; the first keeps serving.
TEST_F(OrvaneInstance, MalformedMessagesAreRefusedAndTheFirstKeepsServing)
{
    orvtest::ProgramRun first;
    ASSERT_TRUE(startFirst(first)) << qPrintable(errorsOf(first));
    const QByteArray path = QFile::encodeName(socketPath());
    auto send = [&](const QByteArray &bytes) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        (void)::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        char b[4];
        (void)::recv(fd, b, 4, MSG_WAITALL);
        ::close(fd);
    };
    send(QByteArray(100000, 'A'));
    send(QByteArray("ORVI\x4A\0\0\0", 8));
    QByteArray noEnd("ORVI", 4);
    noEnd += QByteArray("\x4A\0\0\0\0\0\0\0\1\0\0\0\0\2\0\0", 16) + QByteArray(512, 'a');
    send(noEnd);
    QString errors;
    EXPECT_TRUE(orvtest::waitUntil([&] {
        errors += errorsOf(first);
        return errors.count(QStringLiteral("Hand-over refused")) >= 3;
    }, 10000)) << qPrintable(errors);
    EXPECT_TRUE(errors.contains(QStringLiteral("too long"))) << qPrintable(errors);
    ASSERT_TRUE(first.running());
    dir.write("x.vfj", "[Global]\r\n");
    EXPECT_EQ(second({dir.file("x.vfj")}).exitCode, 0);
    EXPECT_TRUE(orvtest::waitUntil([&] {
        errors += errorsOf(first);
        return errors.contains(QStringLiteral("x.vfj"));
    }, 10000)) << qPrintable(errors);
    first.kill();
}

TEST_F(OrvaneInstance, KilledFirstProgramNeverBlocksTheNextStart)
{
    {
        orvtest::ProgramRun first;
        ASSERT_TRUE(startFirst(first));
        first.kill();
    }
    ASSERT_TRUE(QFileInfo::exists(socketPath())); // left behind
    struct stat stale {};
    ASSERT_EQ(::stat(QFile::encodeName(socketPath()).constData(), &stale), 0);
    orvtest::ProgramRun next;
    ASSERT_TRUE(startFirst(next)) << "the next start did not become the first";
    // the socket left behind says nothing: the next program listens once its own is in its place
    EXPECT_TRUE(orvtest::waitUntil([&] {
        struct stat now {};
        const bool replaced = ::stat(QFile::encodeName(socketPath()).constData(), &now) == 0
                              && (now.st_ino != stale.st_ino || now.st_ctim.tv_sec != stale.st_ctim.tv_sec
                                  || now.st_ctim.tv_nsec != stale.st_ctim.tv_nsec);
        return replaced || !next.running();
    }, 30000));
    ASSERT_TRUE(next.running()) << qPrintable(errorsOf(next));
    const orvtest::ProgramResult r = second({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(next.running());
    next.kill();
}

// Another account on the same machine gets a first program of its own, however the environment
// it inherits looks.
TEST_F(OrvaneInstance, TwoAccountsNeverSeeEachOthersProgram)
{
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("useradd")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "needs root, useradd and setpriv";
    const QString user = QStringLiteral("orvinst%1").arg(::getpid());
    ASSERT_EQ(QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("-M"), user}), 0);
    struct Remove
    {
        QString user;
        ~Remove() { QProcess::execute(QStringLiteral("userdel"), {user}); }
    } remove{user};
    const passwd *pw = ::getpwnam(user.toLocal8Bit().constData());
    ASSERT_NE(pw, nullptr);
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    // the other account's home and temporary folder
    const QString other = QStringLiteral("/tmp/orvinst-home-%1").arg(::getpid());
    QDir().mkpath(other + QStringLiteral("/tmp"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(uid).arg(gid), other}), 0);
    struct Clean
    {
        QString path;
        ~Clean() { QDir(path).removeRecursively(); }
    } clean{other};

    orvtest::ProgramRun first;
    ASSERT_TRUE(startFirst(first));
    // the same program as the other user, with this user's runtime folder in its environment
    orvtest::ProgramRun theirs(QStringLiteral("setpriv"));
    theirs.args({QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid), QStringLiteral("--clear-groups"),
                 orvtest::builtProgram(QStringLiteral("orvane")), QStringLiteral("/auto"), QStringLiteral("/stay"),
                 QStringLiteral("/hide")})
        .workDir(other)
        .env(QStringLiteral("HOME"), other)
        .env(QStringLiteral("TMPDIR"), other + QStringLiteral("/tmp"))
        .env(QStringLiteral("XDG_RUNTIME_DIR"), runtime)
        .timeout(60000);
    ASSERT_TRUE(theirs.start());
    // it becomes a first program of its own: it stays, with its marks in its own folder
    const QString theirSocket = other + QStringLiteral("/tmp/orvane-%1/Orvane-S-1-22-1-%1.sock").arg(uid);
    EXPECT_TRUE(orvtest::waitUntil([&] { return QFileInfo::exists(theirSocket) || !theirs.running(); }, 30000));
    EXPECT_TRUE(theirs.running()) << qPrintable(QString::fromLocal8Bit(theirs.process().readAllStandardError()));
    EXPECT_TRUE(first.running());
    theirs.kill();
    first.kill();
}

} // namespace

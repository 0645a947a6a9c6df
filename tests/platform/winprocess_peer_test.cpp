// Real child programs started through the process layer.
#include "platform/WinProcess.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <signal.h>

namespace {

// What one run of a child gave. If start is not 0 the program never ran, and the other fields keep
// their initial values, so a zero exit code means success only together with a zero start.
struct ChildRun
{
    quint32 start = 0;
    quint32 wait = 0;
    quint32 exitCode = 0;
    QByteArray output;
};

// Starts the command with its output on a fresh pipe, waits, and collects exit code and output.
// Standard error joins the output only on request. A start failure is returned to the caller, not
// reported here, since some tests expect one.
ChildRun run(const QString &commandLine, quint32 waitMs = 20000, bool withStderr = false, const QString &dir = {})
{
    ChildRun r;
    std::shared_ptr<win::OutputPipe> pipe;
    EXPECT_EQ(win::CreateOutputPipe(pipe), 0u);
    win::StartupInfo si;
    si.CommandLine = commandLine;
    si.CurrentDirectory = dir;
    si.StdOutput = pipe;
    si.StdErrorToOutput = withStderr;
    win::ProcessHandle p;
    r.start = win::CreateProcess(si, p);
    if (r.start != 0)
        return r;
    r.wait = win::WaitForSingleObject(p, waitMs);
    // Read before a child that ran out of time is terminated, so its code is then StillActive and
    // not the 1 given to TerminateProcess.
    EXPECT_EQ(win::GetExitCodeProcess(p, r.exitCode), 0u);
    if (r.wait == win::WaitTimeoutResult)
        win::TerminateProcess(p, 1);
    // Called only after the child has ended or been told to end.
    r.output = pipe->ReadAll();
    return r;
}

TEST(WinProcess, ExitCodesAndOutput)
{
    ChildRun r = run("/bin/sh -c \"echo out; echo err >&2; exit 3\"");
    EXPECT_EQ(r.start, 0u);
    EXPECT_EQ(r.wait, 0u);
    EXPECT_EQ(r.exitCode, 3u);
    EXPECT_EQ(r.output, "out\n");

    // With both streams on one pipe the lines arrive in the order in which the shell wrote them.
    r = run("/bin/sh -c \"echo out; echo err >&2\"", 20000, true);
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.output, "out\nerr\n");

    // "sh.exe" without a folder finds the host's sh, and 255 must arrive as a positive number, not
    // as -1.
    r = run("sh.exe -c \"exit 255\"");
    EXPECT_EQ(r.exitCode, 255u);
}

TEST(WinProcess, StartFailures)
{
    EXPECT_EQ(run("no-such-program-for-orvane").start, 2u);
    orvtest::TempDir dir;
    // The program itself exists, so the error must name the working folder.
    EXPECT_EQ(run("/bin/true", 20000, false, dir.file("missing")).start, win::ErrorDirectoryName);
    const QString data = dir.write("data.bin", "just text");
    // The file may be executed but holds no program, which is a different error from the script
    // below, which has a "#!" line but no right to execute.
    QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(run(win::QuoteArgument(data)).start, win::ErrorBadExeFormat);
    const QString noExec = dir.write("noexec", "#!/bin/sh\n");
    EXPECT_EQ(run(win::QuoteArgument(noExec)).start, 5u);
}

TEST(WinProcess, CommandLineReachesTheChildSplitByWindowsRules)
{
    // printf prints each argument on a line of its own, in brackets.
    const ChildRun r = run("printf \"[%s]\\n\" \"a b\" c\\\"d \"e f\\\\\" \"\" x\\\\y \"tab\there\"");
    EXPECT_EQ(r.exitCode, 0u);
    // The text is unescaped by C++ first and then split by the Windows rules: c\"d gives c"d, the
    // doubled backslash before the closing quote of "e f\\" gives one, and the two in x\\y stay
    // because no quote follows. An empty pair of quotes is still an argument.
    EXPECT_EQ(QString::fromUtf8(r.output), "[a b]\n[c\"d]\n[e f\\]\n[]\n[x\\\\y]\n[tab\there]\n");
}

TEST(WinProcess, WorkingFolderAndShellScripts)
{
    orvtest::TempDir dir;
    // A script without "#!" line, named as a shell script, runs under the shell.
    const QString script = dir.write("my script.sh", "pwd\necho \"$1\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const ChildRun r = run(win::QuoteArgument(script) + " \"one arg\"", 20000, false, dir.path());
    EXPECT_EQ(r.exitCode, 0u);
    // pwd may print the resolved folder, so the expected path has its symbolic links resolved too.
    EXPECT_EQ(QString::fromUtf8(r.output), QDir(dir.path()).canonicalPath() + "\none arg\n");
}

TEST(WinProcess, WindowsPathsGoThroughTheDriveTable)
{
    orvtest::TempDrives drives({"E"});
    const QString script = drives.host("E:\\Tools\\show dir.sh");
    QDir().mkpath(QFileInfo(script).path());
    QDir().mkpath(drives.host("E:\\Work"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\npwd\n");
    // Closing writes out the buffered text before the script is started.
    f.close();
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ChildRun r = run("\"E:\\Tools\\show dir.sh\"", 20000, false, "E:\\Work");
    EXPECT_EQ(r.start, 0u);
    EXPECT_EQ(QString::fromUtf8(r.output).trimmed(), QDir(drives.host("E:\\Work")).canonicalPath());
    EXPECT_EQ(run("E:\\Tools\\missing.exe").start, 2u);
    // The script exists here, so the missing working folder alone decides the error.
    EXPECT_EQ(run("\"E:\\Tools\\show dir.sh\"", 20000, false, "E:\\NoSuchFolder").start, win::ErrorDirectoryName);
    EXPECT_EQ(run("Q:\\x.exe").start, 2u); // no such drive
}

TEST(WinProcess, LargeOutputIsReadWhileTheProgramRuns)
{
    // About 1.1 MB, far more than a pipe holds.
    QElapsedTimer t;
    t.start();
    const ChildRun r = run("seq 1 170000", 20000);
    EXPECT_EQ(r.wait, 0u) << "the program blocked on a full pipe";
    EXPECT_EQ(r.exitCode, 0u);
    // The numbers and their line ends take 18 + 270 + 3600 + 45000 + 540000 + 490007 = 1078895
    // bytes, just above 1048576.
    EXPECT_GT(r.output.size(), 1024 * 1024);
    EXPECT_TRUE(r.output.startsWith("1\n2\n3\n"));
    EXPECT_TRUE(r.output.endsWith("169999\n170000\n"));
    EXPECT_LT(t.elapsed(), 10000);
}

TEST(WinProcess, SignalsAreFailures)
{
    // The shell sends the signal to itself: no other shell comes before it, so "$$" is its own
    // process number. KILL and TERM share one code.
    struct
    {
        const char *signal;
        quint32 code;
    } cases[] = {{"SEGV", win::StatusAccessViolation}, {"ABRT", win::StatusStackBufferOverrun},
                 {"FPE", win::StatusIntegerDivideByZero}, {"KILL", win::StatusControlCExit},
                 {"TERM", win::StatusControlCExit}};
    for (const auto &c : cases) {
        const ChildRun r = run(QStringLiteral("/bin/sh -c \"kill -%1 $$\"").arg(c.signal));
        EXPECT_EQ(r.wait, 0u);
        EXPECT_EQ(r.exitCode, c.code) << c.signal;
    }
}

TEST(WinProcess, TimeoutTerminateAndStillActive)
{
    win::StartupInfo si;
    si.CommandLine = "sleep 30";
    si.NullStdHandles = true;
    win::ProcessHandle p;
    ASSERT_EQ(win::CreateProcess(si, p), 0u);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(win::WaitForSingleObject(p, 200), win::WaitTimeoutResult);
    // Slightly less than the 200 ms asked for, to allow for rounding of the clocks.
    EXPECT_GE(t.elapsed(), 190);
    quint32 code = 0;
    // Asking for the code of a running program succeeds and gives StillActive.
    EXPECT_EQ(win::GetExitCodeProcess(p, code), 0u);
    EXPECT_EQ(code, win::StillActive);
    EXPECT_EQ(win::TerminateProcess(p, 77), 0u);
    EXPECT_EQ(win::WaitForSingleObject(p, 5000), 0u);
    EXPECT_EQ(win::GetExitCodeProcess(p, code), 0u);
    // The code passed to TerminateProcess must be reported, not one of the codes that stand for a
    // signal.
    EXPECT_EQ(code, 77u);
    EXPECT_EQ(win::TerminateProcess(p, 1), 5u); // ended already
    win::CloseProcess(p);
}

TEST(WinProcess, OutputOfALeftoverChildDoesNotHoldTheReader)
{
    // The shell ends at once; its background child keeps the pipe open.
    std::shared_ptr<win::OutputPipe> pipe;
    ASSERT_EQ(win::CreateOutputPipe(pipe), 0u);
    win::StartupInfo si;
    si.CommandLine = "/bin/sh -c \"sleep 20 & echo started\"";
    si.StdOutput = pipe;
    win::ProcessHandle p;
    ASSERT_EQ(win::CreateProcess(si, p), 0u);
    EXPECT_EQ(win::WaitForSingleObject(p, 10000), 0u);
    QElapsedTimer t;
    t.start();
    // A pipe reports its end only when the last writer has closed it, here after 20 seconds, so
    // the read must finish without waiting for that.
    EXPECT_EQ(pipe->ReadAll(), "started\n");
    EXPECT_LT(t.elapsed(), 2000);
    ::kill(-pid_t(win::ProcessId(p)), SIGKILL); // the group of the started shell
}

TEST(WinProcess, LogonFailuresAreWindowsErrors)
{
    win::StartupInfo si;
    si.CommandLine = "/bin/true";
    win::ProcessHandle p;
    EXPECT_EQ(win::CreateProcessWithLogon("no-such-user-orvane", "", "x", si, p), 1326u);
    const quint32 e = win::CreateProcessWithLogon("root", "", "surely-not-the-password", si, p);
    // Which error comes depends on the rights of the user running the test and on the host's
    // accounts, so three are accepted.
    EXPECT_TRUE(e == 1326u || e == 1314u || e == win::ErrorAccountRestriction) << e;
    EXPECT_FALSE(p);
}

} // namespace

// Starting and waiting for real child programs.
#include "foundation/ProcessUtils.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {

// Whether a process of that id is gone (or a zombie nobody waits for any more).
bool processGone(qint64 pid, int withinMs = 3000)
{
    // Looks every 20 ms until the time is up, because a killed program may take a moment to leave
    // the process table. If its stat file can't be opened, the id is taken as gone.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < withinMs) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray s = stat.readAll();
        // The program name stands in parentheses and may itself contain spaces or a ")", so the
        // last one is searched. The state letter follows after one space: in "123 (sleep) Z" the
        // parenthesis is at 10 and the letter at 12.
        const qsizetype close = s.lastIndexOf(')');
        if (close > 0 && s.mid(close + 2, 1) == "Z")
            return true;
        QThread::msleep(20);
    }
    return false;
}

// The child writes its id itself some time after the start, so an empty or missing file is tried
// again, 100 times with 20 ms between, about two seconds. 0 means that no id came.
qint64 readPid(const QString &file)
{
    for (int i = 0; i < 100; ++i) {
        const QByteArray s = orvtest::readFile(file).trimmed();
        if (!s.isEmpty())
            return s.toLongLong();
        QThread::msleep(20);
    }
    return 0;
}

TEST(ProcessUtils, ExitCodesAndCapturedLines)
{
    QStringList out;
    // ExitCodeFlag marks a number as the program's own exit code, which keeps exit code 2 apart
    // from the start error 2 further down. Without ecStdErr the line written to the error output
    // is not captured.
    EXPECT_EQ(ExecuteConsole("/bin/sh -c \"echo one; echo two; echo err >&2; exit 3\"", "", ecConsole, 0, false, &out),
              ExitCodeFlag | 3u);
    EXPECT_EQ(out, QStringList({"one", "two"}));
    // Exit code 0 is returned as plain 0, without the flag, so success can be tested with one
    // comparison.
    EXPECT_EQ(ExecuteConsole("/bin/sh -c \"echo x; echo err >&2\"", "", ecConsole | ecStdErr, 0, false, &out), 0u);
    EXPECT_EQ(out, QStringList({"x", "err"}));
    // The list still holds the lines of the previous call; a program without output must leave it
    // empty.
    EXPECT_EQ(ExecuteConsole("true", "", ecConsole, 5000, false, &out), 0u);
    EXPECT_TRUE(out.isEmpty());
    // Not found: the Windows error of the start.
    EXPECT_EQ(ExecuteConsole("no-such-program-orvane", "", ecConsole, 0, false, &out), 2u);
    // With an application name, the command line is the program's arguments, program first.
    EXPECT_EQ(ExecuteAndCapture("/bin/sh", "sh -c \"exit 9\"", "", ecConsole, 0, false, nullptr, 65001),
              ExitCodeFlag | 9u);
}

TEST(ProcessUtils, CrashesAreFailures)
{
    // Crash statuses count like any other exit code.
    QStringList out;
    // $$ is the shell's own id, so the shell ends itself by the signal. Each of the two signals
    // has its own status, and StartProcess with WaitForProcess must report the same one as
    // ExecuteConsole.
    EXPECT_EQ(ExecuteConsole("/bin/sh -c \"kill -SEGV $$\"", "", ecConsole, 0, false, &out), 0xE0000005u);
    EXPECT_EQ(ExecuteConsole("/bin/sh -c \"kill -KILL $$\"", "", ecConsole, 0, false, &out), 0xE000013Au);
    win::ProcessHandle p = StartProcess("/bin/sh -c \"kill -SEGV $$\"", "");
    EXPECT_EQ(WaitForProcess(p, 0, false), 0xE0000005u);
    // When the program has ended, the wait also releases the handle.
    EXPECT_FALSE(p);
}

TEST(ProcessUtils, LargeOutputDoesNotBlockTheProgram)
{
    QStringList out;
    QElapsedTimer t;
    t.start();
    // The numbers with their line ends make 1,078,895 bytes, far more than a pipe usually holds.
    // If the output were read only after the program's end, seq would block on writing and never
    // finish.
    EXPECT_EQ(ExecuteConsole("seq 1 170000", "", ecConsole, 20000, false, &out), 0u);
    ASSERT_EQ(out.size(), 170000);
    EXPECT_EQ(out.first(), "1");
    EXPECT_EQ(out.last(), "170000");
    // Well below the limit of 20 seconds, so the run can't have been ended by the timeout.
    EXPECT_LT(t.elapsed(), 15000);
}

TEST(ProcessUtils, TimeoutEndsTheProgram)
{
    orvtest::TempDir dir;
    const QString pidFile = dir.file("pid");
    // The shell writes its id and then turns into sleep through exec, which keeps the id. The file
    // thus names the very process that the timeout has to end.
    const QString cmd = QStringLiteral("/bin/sh -c \"echo $$ > '%1'; exec sleep 30\"").arg(pidFile);
    QElapsedTimer t;
    t.start();
    QStringList out;
    EXPECT_EQ(ExecuteConsole(cmd, "", ecConsole, 300, false, &out), 258u);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(processGone(readPid(pidFile)));

    // Asking for the exit code anyway gives "still active".
    QFile::remove(pidFile);
    // The old file is removed first, so readPid waits for the id of this second run. The limit is
    // given as a negative number here, and the result carries the exit code flag instead of being
    // the plain 258.
    EXPECT_EQ(ExecuteConsole(cmd, "", ecConsole, -300, true, &out), ExitCodeFlag | 259u);
    EXPECT_TRUE(processGone(readPid(pidFile)));
}

TEST(ProcessUtils, CancelEndsAnEndlessWait)
{
    orvtest::TempDir dir;
    const QString pidFile = dir.file("pid");
    // The timer can fire only if the wait inside ExecuteConsole handles the events of this thread.
    // With a time limit of 0 nothing else would end the wait before sleep does.
    QTimer::singleShot(250, [] { CancelExecution(); });
    QElapsedTimer t;
    t.start();
    QStringList out;
    EXPECT_EQ(ExecuteConsole(QStringLiteral("/bin/sh -c \"echo $$ > '%1'; exec sleep 30\"").arg(pidFile), "",
                             ecConsole, 0, false, &out),
              258u);
    // The lower bound shows that the program was waited for until the cancel and did not fail at
    // once.
    EXPECT_GE(t.elapsed(), 200);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_TRUE(processGone(readPid(pidFile)));
    // The flag is cleared: the next program runs to its end.
    EXPECT_EQ(ExecuteConsole("true", "", ecConsole, 0, false, &out), 0u);
}

TEST(ProcessUtils, OwnConsoleAndWindowlessPrograms)
{
    QStringList out{"old"};
    // With a console of its own the program's output isn't captured, yet the list is emptied. In
    // the call without ecConsole the list is left alone.
    EXPECT_EQ(ExecuteConsole("/bin/sh -c \"exit 4\"", "", ecConsole | ecOwnConsole, 0, false, &out), ExitCodeFlag | 4u);
    EXPECT_TRUE(out.isEmpty());
    out = QStringList{"old"};
    // Not console mode: no capture, the list stays as it is.
    EXPECT_EQ(ExecuteAndCapture("", "/bin/sh -c \"echo x; exit 0\"", "", 0, 0, false, &out, 850), 0u);
    EXPECT_EQ(out, QStringList{"old"});
}

TEST(ProcessUtils, OutputShownInTheTextWindowWithoutList)
{
    QString title, text;
    // The viewer refers to the local strings title and text, so it has to be taken out again
    // before they go out of scope.
    SetProcessTextViewer([&](const QString &t, const QString &s) {
        title = t;
        text = s;
    });
    EXPECT_EQ(ExecuteAndCapture("/bin/echo", "echo hello", "", ecConsole | ecShowOutput, 0, false, nullptr, 65001), 0u);
    SetProcessTextViewer(nullptr);
    // The title is the application name, not the command line.
    EXPECT_EQ(title, "/bin/echo");
    EXPECT_EQ(text, "hello\n");
}

TEST(ProcessUtils, CodePages)
{
    // "Grüße" as code page 850 writes it.
    QStringList out;
    // printf turns the octal escapes into the bytes 0x81 and 0xE1, which are not valid UTF-8 and
    // so are read as code page 850. The second call sends the same word as UTF-8 and must give the
    // same text.
    EXPECT_EQ(ExecuteConsole("printf \"Gr\\201\\341e\"", "", ecConsole, 0, false, &out), 0u);
    EXPECT_EQ(out, QStringList{QString::fromUtf8("Grüße")});
    // Programs of this system write UTF-8.
    EXPECT_EQ(ExecuteConsole(QString::fromUtf8("printf \"Grüße\""), "", ecConsole, 0, false, &out), 0u);
    EXPECT_EQ(out, QStringList{QString::fromUtf8("Grüße")});

    const struct
    {
        // A byte array instead of a plain string, because the row for code page 1200 contains zero
        // bytes and needs its length given.
        QByteArray bytes;
        int cp;
        const char *text;
    } cases[] = {
        {"Gr\x81\xE1" "e", 850, "Grüße"},
        {"\x84\x94", 437, "äö"},
        {"\xE4\x80", 1252, "ä€"},
        {"\xC3\xA4", 65001, "ä"},
        {"\xC3\xA4", 0, "ä"},
        {QByteArray("\xE4\x00\x20\x00", 4), 1200, "ä "},
        {"\xE4", 28591, "ä"},
        {"a\x81" "b", 1252, "a\xEF\xBF\xBD" "b"}, // a byte the code page does not map
        {"", 850, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConsoleBytesToString(c.bytes, c.cp), QString::fromUtf8(c.text)) << c.cp;
}

TEST(ProcessUtils, StartAndWait)
{
    win::ProcessHandle p = StartProcess("/bin/sh -c \"exit 4\"", "");
    EXPECT_EQ(WaitForProcess(p, 0, false), ExitCodeFlag | 4u);

    // The program runs in the folder it is given.
    {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // The output file has a relative name, so it turns up in the temporary folder only if the
        // program was really started there.
        p = StartProcess("/bin/sh -c \"pwd > out.txt\"", dir.path());
        EXPECT_EQ(WaitForProcess(p, 10000, false), 0u);
        QFile out(dir.filePath(QStringLiteral("out.txt")));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        // Both paths are made canonical, since the temporary folder may be reached through a
        // symbolic link while pwd prints the resolved path.
        EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(out.readAll().trimmed())).canonicalFilePath(),
                  QFileInfo(dir.path()).canonicalFilePath());
    }

    p = StartProcess("sleep 30", "");
    EXPECT_EQ(WaitForProcess(p, 100, false), 258u);
    ASSERT_TRUE(p); // still open for the caller
    // The id is read now because the next wait releases the handle even though the program is
    // still running. The test needs it to end sleep itself.
    const qint64 pid = win::ProcessId(p);
    EXPECT_EQ(WaitForProcess(p, 100, true), ExitCodeFlag | 259u);
    EXPECT_FALSE(p);
    ::kill(pid_t(pid), SIGKILL);

    try {
        StartProcess("no-such-program-orvane", "");
        // Reached only if the start did not throw; without this line a missing exception would go
        // unnoticed.
        FAIL() << "no exception";
    } catch (const EProcessError &e) {
        EXPECT_EQ(e.Message(), "The system cannot find the file specified.");
    }
}

TEST(ProcessUtils, LogonFailureMessage)
{
    try {
        StartProcessWithLogon("no-such-user-orvane", "", "wrong", "/bin/true", "");
        FAIL() << "no exception";
    } catch (const EProcessError &e) {
        // The message is followed by the Windows error code in hexadecimal: 0x52E is 1326, the
        // logon failure.
        EXPECT_EQ(e.Message(), "The user name or password is incorrect. (0x0000052E)");
    }
}

TEST(ProcessUtils, ShellStarts)
{
    // The parameters come without the program name in front, unlike the command line given to
    // ExecuteAndCapture together with an application name.
    EXPECT_EQ(ShellExecuteAndWait("sh", "-c \"exit 5\"", "", false, 0, false), ExitCodeFlag | 5u);
    EXPECT_EQ(ShellExecuteAndWait("/no/such/file.txt", "", "", false, 0, false), 2u);
    orvtest::TempDir dir;
    const QString pidFile = dir.file("pid");
    EXPECT_EQ(ShellExecuteAndWait("sh", QStringLiteral("-c \"echo $$ > '%1'; exec sleep 30\"").arg(pidFile), "", false,
                                  300, false),
              258u);
    EXPECT_TRUE(processGone(readPid(pidFile)));
    // The outcome depends on who runs the tests. Root is already elevated and the program simply
    // runs; any other user gets 1223, the Windows error for an operation cancelled by the user.
    if (::geteuid() == 0) {
        EXPECT_EQ(ShellExecuteAndWait("sh", "-c \"exit 0\"", "", false, 0, true), 0u);
        EXPECT_FALSE(RunElevatedHere("true", "")); // elevated already: nothing starts
    } else {
        EXPECT_EQ(ShellExecuteAndWait("sh", "-c \"exit 0\"", "", false, 0, true), 1223u);
    }
}

} // namespace

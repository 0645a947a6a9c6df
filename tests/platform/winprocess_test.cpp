// The Windows command-line rules, without starting anything.
#include "platform/WinProcess.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase
{
    const char *line;
    QStringList args;
};

TEST(WinCommandLine, SplitsAsTheWindowsRunTime)
{
    const SplitCase cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog", {"", "prog"}}, // leading blanks give an empty program name
        {"prog \t a\t\tb  ", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\x.exe\" -v", {"C:\\Program Files\\x.exe", "-v"}},
        {"C:\\dir\\\"x y\" z", {"C:\\dir\\x y", "z"}}, // the program keeps its backslashes
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p a\\\"b", {"p", "a\"b"}},            // \" is a quote
        {"p a\\\\\"b c\"", {"p", "a\\b c"}},    // \\" is a backslash and a quote mark
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},      // \\\" is a backslash and a quote
        {"p a\\\\b", {"p", "a\\\\b"}},          // backslashes before other characters stay
        {"p \"a\\\\\"", {"p", "a\\"}},
        {"p \"\" x", {"p", "", "x"}},
        {"p \"a\"\"b\"", {"p", "a\"b"}},        // "" inside quotes is a quote
        {"p \"a\"\"\"", {"p", "a\""}},
        {"p \"unclosed arg", {"p", "unclosed arg"}},
        {"", {""}},
    };
    for (const SplitCase &c : cases)
        EXPECT_EQ(win::CommandLineToArgv(QString::fromUtf8(c.line)), c.args) << c.line;
}

TEST(WinCommandLine, QuotingRoundTrips)
{
    const QStringList args = {"prog", "plain", "with blank", "", "quote\"in", "trail\\", "trail blank\\",
                              "a\\\\\"b", "tab\there", "\\\\server\\share\\", "ümlaut ß"};
    const QString line = win::ArgvToCommandLine(args);
    EXPECT_EQ(win::CommandLineToArgv(line), args) << line.toStdString();
    EXPECT_EQ(win::QuoteArgument("simple"), "simple");
    EXPECT_EQ(win::QuoteArgument("a b"), "\"a b\"");
    EXPECT_EQ(win::QuoteArgument("x\\"), "x\\");
    EXPECT_EQ(win::QuoteArgument("x y\\"), "\"x y\\\\\"");
}

TEST(WinCommandLine, FindsPrograms)
{
    orvtest::TempDir dir;
    const QString tool = dir.write("tool", "#!/bin/sh\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(win::FindProgram(tool, "/"), tool);
    EXPECT_EQ(win::FindProgram(tool + ".exe", "/"), tool);
    EXPECT_EQ(win::FindProgram("tool.EXE", dir.path()), tool);
    EXPECT_EQ(win::FindProgram("./tool", dir.path()), tool);
    EXPECT_EQ(win::FindProgram("missing-program-xyz", dir.path()), "");
    // System programs by their ".exe" names.
    EXPECT_FALSE(win::FindProgram("sh.exe", "/").isEmpty());
}

} // namespace

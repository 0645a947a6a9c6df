#include "TestFileSelect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace orvtest {

static const char *baseName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

namespace {
// Repeats every failed check at the very end of the output, after the tests' own progress lines,
// so that the reason of a failure is still there when only the tail of a long output is kept.
class FailureRecap : public testing::EmptyTestEventListener
{
    std::mutex lock; // checks may fail on other threads
    std::string recap;
    std::string current = "(set-up)";
    int count = 0;

    // The test's name is kept here: asking the unit test for it while a result is reported
    // would wait for a lock the reporting thread already holds.
    void OnTestStart(const testing::TestInfo &t) override
    {
        current = std::string(t.test_suite_name()) + '.' + t.name();
    }

    void OnTestPartResult(const testing::TestPartResult &r) override
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (!r.failed() || count >= 20)
            return;
        ++count;
        std::string message = r.message();
        if (message.size() > 1500)
            message = message.substr(0, 1500) + " [...]";
        recap += "  " + current + " at " + baseName(r.file_name() ? r.file_name() : "?") + ':'
                 + std::to_string(r.line_number()) + ":\n" + message + '\n';
    }

    void OnTestProgramEnd(const testing::UnitTest &) override
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (!recap.empty())
            std::printf("\nFailed checks, once more:\n%s", recap.c_str());
        std::fflush(stdout);
    }
};
} // namespace

bool selectTestFile(int &argc, char **argv, const char *&fileName)
{
    static const char prefix[] = "--orv-test-file=";
    fileName = "";
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, sizeof prefix - 1) == 0)
            fileName = argv[i] + sizeof prefix - 1;
        else
            argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
    testing::UnitTest::GetInstance()->listeners().Append(new FailureRecap);
    if (!*fileName)
        return true;

    // The tests of the other files go into the negative part of the filter, so that a filter
    // given on the command line (a child process, a developer) still applies within the file.
    std::string others;
    bool any = false;
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite &suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo &info = *suite.GetTestInfo(t);
            if (std::strcmp(baseName(info.file()), fileName) == 0) {
                any = true;
                continue;
            }
            if (!others.empty())
                others += ':';
            others += std::string(info.test_suite_name()) + '.' + info.name();
        }
    }
    if (!any) {
        std::fprintf(stderr, "no test of this program is written in %s\n", fileName);
        return false;
    }
    if (!others.empty()) {
        std::string filter = GTEST_FLAG_GET(filter);
        filter += filter.find('-') == std::string::npos ? '-' : ':';
        GTEST_FLAG_SET(filter, filter + others);
    }
    return true;
}

} // namespace orvtest

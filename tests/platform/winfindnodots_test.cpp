// Listings without "." and "..": the walks ask for them so, and get every other entry exactly as
// the full listing reports it (names, errors, attributes, times, sizes), kept or not; the
// failures of a listing stay those of the full one.
#include "platform/WinError.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "support/TempDrives.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace win;

namespace {

struct Listed
{
    QList<FindData> entries;
    quint32 error = 0; // of the first call, when it found nothing
};

Listed list(const QString &pattern, quint32 flags, bool keep)
{
    Listed l;
    FindData d;
    FindHandle h = keep ? findFirstFileKeepingNames(pattern, &d, flags) : findFirstFile(pattern, &d, flags);
    if (h == InvalidFindHandle) {
        l.error = lastError();
        return l;
    }
    do
        l.entries.append(d);
    while (findNextFile(h, &d));
    findClose(h);
    return l;
}

} // namespace

TEST(WinFindNoDots, EveryOtherEntryAsTheFullListingReportsIt)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\dir\\b.txt"), "bb");
    drives.write(QStringLiteral("C:\\dir\\A.txt"), "a");
    drives.write(QStringLiteral("C:\\dir\\a.TXT"), "clash");
    drives.write(QStringLiteral("C:\\dir\\sub\\c.txt"), "c");
    QDir().mkpath(drives.host(QStringLiteral("C:\\empty")));
    struct Case
    {
        const char *pattern;
        int dots; // "." and ".." in the full listing
    };
    const Case cases[] = {{"C:\\dir\\*", 2}, {"C:\\dir\\*.txt", 0}, {"C:\\dir\\*.*", 2},
                          {"C:\\dir\\sub\\*", 2}, {"C:\\*", 0},        {"C:\\empty\\*", 2}};
    for (const Case &c : cases) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(c.pattern) + (keep ? " kept" : ""));
            const QString pattern = QString::fromLatin1(c.pattern);
            const Listed full = list(pattern, 0, keep);
            const Listed some = list(pattern, FindNoDots, keep);
            ASSERT_EQ(some.entries.size(), full.entries.size() - c.dots);
            for (int i = 0; i < c.dots; ++i)
                EXPECT_EQ(full.entries[i].name, QString(i == 0 ? "." : ".."));
            for (int i = 0; i < some.entries.size(); ++i) {
                const FindData &a = some.entries[i];
                const FindData &b = full.entries[i + c.dots];
                EXPECT_EQ(a.name, b.name);
                EXPECT_EQ(a.error, b.error);
                EXPECT_EQ(a.attributes, b.attributes) << qPrintable(a.name);
                EXPECT_EQ(a.size, b.size);
                EXPECT_EQ(a.lastWriteTime, b.lastWriteTime);
                EXPECT_EQ(a.creationTime, b.creationTime);
            }
            if (some.entries.isEmpty())
                EXPECT_EQ(some.error, ErrorFileNotFound); // an empty folder, as for a pattern that matches nothing
        }
    }
    // a missing folder, a file taken for a folder
    for (const char *p : {"C:\\none\\*", "C:\\dir\\b.txt\\*"}) {
        SCOPED_TRACE(p);
        const QString pattern = QString::fromLatin1(p);
        EXPECT_EQ(list(pattern, FindNoDots, false).error, list(pattern, 0, false).error);
        EXPECT_EQ(list(pattern, 0, false).error, ErrorPathNotFound);
    }
}

// The listing flags of the walks. Without "." and "..": every other entry exactly as the full
// listing reports it (names, errors, attributes, times, sizes), kept or not; the failures of a
// listing stay those of the full one. Only as spelt (the walk reads folders ahead so, and reads
// one again the ordinary way when it is not there as spelt): a folder there as spelt is listed
// exactly as without the flag; one there only in another case, anywhere along the path, reads as
// missing.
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

// The names of a listing, a case clash marked " !".
QStringList names(const Listed &l)
{
    QStringList n;
    for (const FindData &d : l.entries)
        n.append(d.name + (d.error ? QStringLiteral(" !") : QString()));
    return n;
}

QList<quint32> attributes(const Listed &l)
{
    QList<quint32> a;
    for (const FindData &d : l.entries)
        a.append(d.attributes);
    return a;
}

// Below root: a folder "dir" with two names that differ only in case, a file and a subfolder,
// and an empty folder beside it.
void writeListedTree(orvtest::TempDrives &drives, const QString &root)
{
    drives.write(root + QStringLiteral("dir\\b.txt"), "bb");
    drives.write(root + QStringLiteral("dir\\A.txt"), "a");
    drives.write(root + QStringLiteral("dir\\a.TXT"), "clash");
    drives.write(root + QStringLiteral("dir\\sub\\c.txt"), "c");
    QDir().mkpath(drives.host(root + QStringLiteral("empty")));
}

} // namespace

TEST(WinFindNoDots, EveryOtherEntryAsTheFullListingReportsIt)
{
    orvtest::TempDrives drives;
    writeListedTree(drives, QStringLiteral("C:\\"));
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
            if (some.entries.isEmpty()) {
                EXPECT_EQ(some.error, ErrorFileNotFound); // an empty folder, as for a pattern that matches nothing
            }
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

TEST(WinFindAsSpelt, FolderThereAsSpeltIsListedAndOtherSpellingsReadAsMissing)
{
    orvtest::TempDrives drives;
    writeListedTree(drives, QStringLiteral("C:\\top\\"));
    struct Case
    {
        const char *pattern;
        quint32 asSpelt;  // the error with FindAsSpelt; 0: listed as without it
        quint32 ordinary; // the error without it (0: entries)
    };
    const Case cases[] = {
        {"C:\\top\\dir\\*", 0, 0},
        {"C:\\top\\dir\\*.txt", 0, 0},
        {"C:\\top\\DIR\\*", ErrorPathNotFound, 0},      // the folder in another case
        {"C:\\TOP\\dir\\*", ErrorPathNotFound, 0},      // a folder above it in another case
        {"C:\\top\\empty\\*", ErrorFileNotFound, ErrorFileNotFound},
        {"C:\\top\\none\\*", ErrorPathNotFound, ErrorPathNotFound},
        {"C:\\top\\dir\\b.txt\\*", ErrorPathNotFound, ErrorPathNotFound},
        {"C:\\top\\dir\\b.txt", ErrorPathNotFound, 0},  // one name is no listing of a folder
    };
    for (const Case &c : cases) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(c.pattern) + (keep ? " kept" : ""));
            const QString pattern = QString::fromLatin1(c.pattern);
            const Listed ordinary = list(pattern, FindNoDots, keep);
            const Listed spelt = list(pattern, FindNoDots | FindAsSpelt, keep);
            EXPECT_EQ(ordinary.error, c.ordinary);
            EXPECT_EQ(spelt.error, c.asSpelt);
            if (c.asSpelt == 0) {
                EXPECT_EQ(names(spelt), names(ordinary));
                EXPECT_EQ(attributes(spelt), attributes(ordinary));
            } else {
                EXPECT_TRUE(spelt.entries.isEmpty());
            }
        }
    }
    // the names of the listing as the ordinary one gives them: the case clash is reported
    EXPECT_EQ(names(list(QStringLiteral("C:\\top\\dir\\*"), FindNoDots | FindAsSpelt, true)),
              QStringList({QStringLiteral("A.txt"), QStringLiteral("a.TXT !"), QStringLiteral("b.txt"),
                           QStringLiteral("sub")}));
}

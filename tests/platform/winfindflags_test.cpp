// The listing flags of the walks. Without "." and "..": every other entry exactly as the full
// listing reports it (names, errors, attributes, times, sizes), kept or not; the failures of a
// listing stay those of the full one. Only as spelt (the walk reads folders ahead so, and reads
// one again the ordinary way when it is not there as spelt): a folder there as spelt is listed
// exactly as without the flag; one there only in another case, anywhere along the path, reads as
// missing. Without attributes: names, sizes, times and kinds as the full listing, the record unread.
// Kinds only: a plain file known from the folder's listing alone, every other entry as without
// attributes.
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "support/TempDrives.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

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
    // (what the listing has still to give counts down to nothing with every entry it gives)
    const qsizetype promised = findRemaining(h);
    do {
        l.entries.append(d);
        EXPECT_EQ(findRemaining(h), promised + 1 - l.entries.size());
    } while (findNextFile(h, &d));
    EXPECT_EQ(l.entries.size(), promised + 1);
    EXPECT_EQ(findRemaining(h), 0);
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

// Without attributes: every entry as the full listing reports it in name, error, size, write
// time and kind (directory, link, read-only); the bits only the attribute record keeps read as
// clear, and a creation time set on a file is the host's one. Entries of the full listing carry
// them all, and say that they do.
TEST(WinFindNoAttributes, NamesSizesTimesAndKindsAsTheFullListingTheRecordLeftUnread)
{
    orvtest::TempDrives drives;
    writeListedTree(drives, QStringLiteral("C:\\"));
    drives.write(QStringLiteral("C:\\dir\\hidden.txt"), "h");
    drives.write(QStringLiteral("C:\\dir\\ro.txt"), "r");
    ASSERT_TRUE(setFileAttributes(QStringLiteral("C:\\dir\\hidden.txt"), FileAttributeHidden | FileAttributeSystem));
    ASSERT_TRUE(setFileAttributes(QStringLiteral("C:\\dir\\ro.txt"), FileAttributeReadOnly | FileAttributeArchive));
    ASSERT_TRUE(setFileAttributes(QStringLiteral("C:\\dir\\sub"), FileAttributeDirectory | FileAttributeHidden));
    const quint64 created = 130000000000000000ULL; // 2012
    ASSERT_TRUE(setFileTimes(QStringLiteral("C:\\dir\\b.txt"), &created, nullptr, nullptr));
    ASSERT_TRUE(createSymbolicLink(QStringLiteral("C:\\dir\\link"), QStringLiteral("C:\\dir\\sub"),
                                   SymbolicLinkDirectory));
    constexpr quint32 recordBits = FileAttributeArchive | FileAttributeHidden | FileAttributeSystem
                                   | FileAttributeTemporary | FileAttributeOffline | FileAttributeNotContentIndexed;
    for (const char *p : {"C:\\dir\\*", "C:\\dir\\*.txt", "C:\\dir\\hidden.txt", "C:\\*"}) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(p) + (keep ? " kept" : ""));
            const QString pattern = QString::fromLatin1(p);
            const Listed full = list(pattern, FindNoDots, keep);
            const Listed bare = list(pattern, FindNoDots | FindNoAttributes, keep);
            ASSERT_EQ(names(bare), names(full));
            for (int i = 0; i < bare.entries.size(); ++i) {
                const FindData &a = bare.entries[i];
                const FindData &b = full.entries[i];
                SCOPED_TRACE(qPrintable(a.name));
                EXPECT_TRUE(a.withoutRecord);
                EXPECT_FALSE(b.withoutRecord);
                EXPECT_EQ(a.size, b.size);
                EXPECT_EQ(a.lastWriteTime, b.lastWriteTime);
                EXPECT_EQ(a.reparseTag, b.reparseTag);
                EXPECT_EQ(a.attributes & ~(recordBits | FileAttributeNormal), b.attributes & ~(recordBits | FileAttributeNormal));
                EXPECT_EQ(a.attributes & recordBits, 0u);
                EXPECT_NE(a.attributes, 0u);
                if (a.name == QLatin1String("b.txt")) {
                    EXPECT_EQ(b.creationTime, created);
                    EXPECT_NE(a.creationTime, created);
                } else {
                    EXPECT_EQ(a.creationTime, b.creationTime);
                }
            }
        }
    }
    // what the record keeps is there in the full listing
    auto entry = [](const Listed &l, const char *name) {
        for (const FindData &d : l.entries)
            if (d.name == QLatin1String(name))
                return d;
        ADD_FAILURE() << name;
        return FindData();
    };
    const Listed full = list(QStringLiteral("C:\\dir\\*"), FindNoDots, false);
    const Listed bare = list(QStringLiteral("C:\\dir\\*"), FindNoDots | FindNoAttributes, false);
    EXPECT_EQ(entry(full, "hidden.txt").attributes & (FileAttributeHidden | FileAttributeSystem),
              FileAttributeHidden | FileAttributeSystem);
    EXPECT_EQ(entry(bare, "hidden.txt").attributes, quint32(FileAttributeNormal));
    EXPECT_EQ(entry(bare, "ro.txt").attributes, quint32(FileAttributeReadOnly));
    EXPECT_EQ(entry(bare, "sub").attributes, quint32(FileAttributeDirectory));
    EXPECT_EQ(entry(bare, "link").attributes, quint32(FileAttributeDirectory | FileAttributeReparsePoint));
    // the failures of a listing stay those of the full one
    for (const char *p : {"C:\\none\\*", "C:\\dir\\b.txt\\*", "C:\\empty\\*", "C:\\dir\\none.txt"}) {
        SCOPED_TRACE(p);
        const QString pattern = QString::fromLatin1(p);
        EXPECT_EQ(list(pattern, FindNoDots | FindNoAttributes, false).error, list(pattern, FindNoDots, false).error);
    }
}

// Kinds only: the same names, errors and kinds as the listing without attributes; a plain file is
// known as one from the folder's listing (no size, no times, read-only unknown), every other
// entry (a folder, a link to a folder, to a file or to nothing, a pipe, a mount point of the
// host's root) is looked at exactly as there. A pattern of one name looks at its file as the
// listing without attributes does.
TEST(WinFindKindsOnly, PlainFilesFromTheListingEveryOtherKindAsLookedAt)
{
    orvtest::TempDrives drives;
    writeListedTree(drives, QStringLiteral("C:\\"));
    drives.write(QStringLiteral("C:\\top.txt"), "t");
    drives.write(QStringLiteral("C:\\dir\\ro.txt"), "r");
    ASSERT_TRUE(setFileAttributes(QStringLiteral("C:\\dir\\ro.txt"), FileAttributeReadOnly));
    ASSERT_TRUE(createSymbolicLink(QStringLiteral("C:\\dir\\tofolder"), QStringLiteral("C:\\dir\\sub"),
                                   SymbolicLinkDirectory));
    ASSERT_TRUE(createSymbolicLink(QStringLiteral("C:\\dir\\tofile"), QStringLiteral("C:\\dir\\b.txt"), 0));
    ASSERT_TRUE(createSymbolicLink(QStringLiteral("C:\\dir\\nowhere"), QStringLiteral("C:\\dir\\none.txt"), 0));
    ASSERT_EQ(::mkfifo(QFile::encodeName(drives.host(QStringLiteral("C:\\dir\\pipe"))).constData(), 0600), 0);
    drives.addDrive(QLatin1Char('R'), QStringLiteral("/"));
    struct Case
    {
        const char *pattern;
        QString hostFolder;    // where its entries lie
        bool plainFilesListed; // its plain files come from the listing alone
        bool still;            // nothing else changes the folder between the two listings
    };
    const QString dir = drives.host(QStringLiteral("C:\\dir"));
    const Case cases[] = {{"C:\\dir\\*", dir, true, true},
                          {"C:\\dir\\*.txt", dir, true, true},
                          {"C:\\*", drives.root(QLatin1Char('C')), true, true},
                          {"C:\\dir\\b.txt", dir, false, true},
                          {"C:\\dir\\tofile", dir, false, true},
                          {"R:\\*", QStringLiteral("/"), true, false}};
    for (const Case &c : cases) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(c.pattern) + (keep ? " kept" : ""));
            const QString pattern = QString::fromLatin1(c.pattern);
            const Listed bare = list(pattern, FindNoDots | FindNoAttributes, keep);
            const Listed kinds = list(pattern, FindNoDots | FindKindsOnly, keep);
            ASSERT_EQ(names(kinds), names(bare));
            int plain = 0;
            for (int i = 0; i < kinds.entries.size(); ++i) {
                const FindData &a = kinds.entries[i];
                const FindData &b = bare.entries[i];
                SCOPED_TRACE(qPrintable(a.name));
                EXPECT_TRUE(a.withoutRecord);
                struct stat st;
                if (::lstat(QFile::encodeName(QDir(c.hostFolder).filePath(a.name)).constData(), &st) != 0)
                    continue; // gone meanwhile (the host's root)
                if (S_ISREG(st.st_mode) && c.plainFilesListed) {
                    ++plain;
                    EXPECT_EQ(a.attributes, quint32(FileAttributeNormal));
                    EXPECT_EQ(a.reparseTag, 0u);
                    EXPECT_EQ(a.size, 0);
                    EXPECT_EQ(a.lastWriteTime, 0u);
                    continue;
                }
                EXPECT_EQ(a.attributes, b.attributes);
                EXPECT_EQ(a.reparseTag, b.reparseTag);
                if (c.still) {
                    EXPECT_EQ(a.size, b.size);
                    EXPECT_EQ(a.lastWriteTime, b.lastWriteTime);
                    EXPECT_EQ(a.creationTime, b.creationTime);
                }
            }
            if (c.plainFilesListed && c.still)
                EXPECT_GT(plain, 0);
        }
    }
    // the kinds the tools tell apart
    const Listed kinds = list(QStringLiteral("C:\\dir\\*"), FindNoDots | FindKindsOnly, false);
    auto attributesOf = [&](const char *name) {
        for (const FindData &d : kinds.entries)
            if (d.name == QLatin1String(name))
                return d.attributes;
        ADD_FAILURE() << name;
        return quint32(0);
    };
    constexpr quint32 kind = FileAttributeDirectory | FileAttributeReparsePoint;
    EXPECT_EQ(attributesOf("ro.txt"), quint32(FileAttributeNormal));
    EXPECT_EQ(attributesOf("sub"), quint32(FileAttributeDirectory));
    EXPECT_EQ(attributesOf("tofolder") & kind, kind);
    EXPECT_EQ(attributesOf("tofile") & kind, quint32(FileAttributeReparsePoint));
    EXPECT_EQ(attributesOf("nowhere") & kind, quint32(FileAttributeReparsePoint));
    EXPECT_NE(attributesOf("pipe") & FileAttributeDevice, 0u);
    // the failures of a listing stay those of the full one
    for (const char *p : {"C:\\none\\*", "C:\\dir\\b.txt\\*", "C:\\empty\\*", "C:\\dir\\none.txt"}) {
        SCOPED_TRACE(p);
        const QString pattern = QString::fromLatin1(p);
        EXPECT_EQ(list(pattern, FindNoDots | FindKindsOnly, false).error, list(pattern, FindNoDots, false).error);
    }
}

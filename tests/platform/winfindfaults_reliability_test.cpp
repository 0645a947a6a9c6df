// A folder listing that meets an error of the host is no listing: a reading of the folder's
// entries that fails before its end (an I/O error, no memory, out of descriptors) fails the
// listing with that error, and so does an entry that is there but cannot be looked at, or whose
// attribute record cannot be read (one without a record, or where none can be kept or read,
// lists as ever). Only an entry removed after the folder was read is left out, and a reading
// interrupted by a signal is taken up again. Every form of listing (with and without "." and "..", attributes or kinds
// only, names kept or not) fails alike, and a failed listing leaves no descriptor open.
#include "platform/WinError.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "support/TempDrives.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

using namespace win;

namespace {

// The fault a case puts on the folder "C:\dir".
struct Fault
{
    QString folder;       // host path
    const char *entry;    // the entry whose look fails; null: the reading of the folder fails
    qsizetype afterRead;  // the reading fails once this many entries are read (0: at once); for
                          // an entry, the look that fails: -1 its facts, -2 its attribute record
    int error;            // the errno
    int times;            // how many calls fail (-1: every one)
};
Fault g_fault;

int injectFault(const QString &hostFolder, const char *name, qsizetype entriesRead)
{
    const Fault &f = g_fault;
    if (f.times == 0 || QDir::cleanPath(hostFolder) != f.folder)
        return 0;
    const bool hit = f.entry ? name && std::strcmp(name, f.entry) == 0 && entriesRead == f.afterRead
                             : !name && entriesRead >= f.afterRead;
    if (!hit)
        return 0;
    if (g_fault.times > 0)
        --g_fault.times;
    return f.error;
}

int openDescriptors()
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    return int(fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

struct Listed
{
    QStringList names;
    quint32 error = 0; // when the listing failed
};

Listed list(const QString &pattern, quint32 flags, bool keep)
{
    Listed l;
    FindData d;
    const FindHandle h = keep ? findFirstFileKeepingNames(pattern, &d, flags) : findFirstFile(pattern, &d, flags);
    if (h == InvalidFindHandle) {
        l.error = lastError();
        return l;
    }
    do
        l.names.append(d.name);
    while (findNextFile(h, &d));
    EXPECT_EQ(lastError(), ErrorNoMoreFiles);
    findClose(h);
    return l;
}

struct FindFaultTest : ::testing::Test
{
    void TearDown() override
    {
        findFault = nullptr;
        releaseKeptFolders();
    }
};

TEST_F(FindFaultTest, AListingThatMeetsAnErrorFailsWithIt)
{
    orvtest::TempDrives drives;
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        drives.write(QStringLiteral("C:\\dir\\") + QLatin1String(name), name);
    drives.write(QStringLiteral("C:\\dir\\sub\\d.txt"), "d");
    const QString folder = QDir::cleanPath(drives.host(QStringLiteral("C:\\dir")));
    const QStringList all = {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"),
                             QStringLiteral("sub")};
    struct Case
    {
        const char *what;
        Fault fault;
        quint32 error;      // the listing's; 0: it lists
        QStringList listed; // then
    };
    const Case cases[] = {
        {"no fault", {folder, nullptr, 0, 0, 0}, 0, all},
        {"reading fails after the first entries (I/O)", {folder, nullptr, 1, EIO, -1}, ErrorIoDevice, {}},
        {"reading fails after the first entries (memory)", {folder, nullptr, 1, ENOMEM, -1}, ErrorNotEnoughMemory, {}},
        {"reading fails after the first entries (descriptors)", {folder, nullptr, 1, EMFILE, -1},
         ErrorTooManyOpenFiles, {}},
        {"reading fails at once", {folder, nullptr, 0, EIO, -1}, ErrorIoDevice, {}},
        {"folder removed while read", {folder, nullptr, 1, ENOENT, -1}, ErrorPathNotFound, {}},
        {"reading interrupted once", {folder, nullptr, 1, EINTR, 1}, 0, all},
        {"look at a file fails (I/O)", {folder, "b.txt", -1, EIO, -1}, ErrorIoDevice, {}},
        {"look at a file fails (access)", {folder, "b.txt", -1, EACCES, -1}, ErrorAccessDenied, {}},
        {"look at a folder fails", {folder, "sub", -1, EIO, -1}, ErrorIoDevice, {}},
        {"file removed after the reading", {folder, "b.txt", -1, ENOENT, -1}, 0,
         {QStringLiteral("a.txt"), QStringLiteral("c.txt"), QStringLiteral("sub")}},
        {"attribute record of a file cannot be read (I/O)", {folder, "b.txt", -2, EIO, -1}, ErrorIoDevice, {}},
        {"attribute record of a folder cannot be read (memory)", {folder, "sub", -2, ENOMEM, -1},
         ErrorNotEnoughMemory, {}},
        {"file without an attribute record", {folder, "b.txt", -2, ENODATA, -1}, 0, all},
        {"file system without attribute records", {folder, "b.txt", -2, EOPNOTSUPP, -1}, 0, all},
        {"attribute record not open to the user", {folder, "b.txt", -2, EACCES, -1}, 0, all},
        {"file removed before its record is read", {folder, "b.txt", -2, ENOENT, -1}, 0,
         {QStringLiteral("a.txt"), QStringLiteral("c.txt"), QStringLiteral("sub")}},
    };
    findFault = injectFault;
    for (const Case &c : cases) {
        for (const quint32 flags : {quint32(0), quint32(FindNoDots), quint32(FindNoDots | FindNoAttributes),
                                    quint32(FindNoDots | FindKindsOnly)}) {
            for (const bool keep : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + ", flags " + std::to_string(flags) + (keep ? ", kept" : ""));
                g_fault = c.fault;
                // (a listing of kinds only does not look at a plain file the folder's listing
                // names, and one without attributes reads no record: a look that fails there
                // goes unseen)
                const bool unseen = c.fault.entry
                                    && (((flags & FindKindsOnly)
                                         && QLatin1String(c.fault.entry).endsWith(QLatin1String(".txt")))
                                        || (c.fault.afterRead == -2 && (flags & (FindNoAttributes | FindKindsOnly))));
                const int before = openDescriptors();
                const Listed l = list(QStringLiteral("C:\\dir\\*"), flags, keep);
                if (c.error != 0 && !unseen) {
                    EXPECT_EQ(l.error, c.error);
                    EXPECT_TRUE(l.names.isEmpty()) << l.names.join(u' ').toStdString();
                } else {
                    EXPECT_EQ(l.error, 0u);
                    QStringList names = l.names;
                    names.removeAll(QStringLiteral("."));
                    names.removeAll(QStringLiteral(".."));
                    EXPECT_EQ(names, unseen ? all : c.listed);
                }
                // (a kept listing holds its folder open until the kept folders are let go of)
                releaseKeptFolders();
                EXPECT_EQ(openDescriptors(), before);
            }
        }
    }
}

// A pattern of one name (no wildcard): a name that is there but cannot be looked at fails with
// the host's error, never with "no match" (2), which its callers take for a name that is not
// there; a name removed meanwhile, or not there at all, is no match as ever.
TEST_F(FindFaultTest, ALookAtOneNameThatFailsIsNoMissingName)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\dir\\b.txt"), "b");
    drives.write(QStringLiteral("C:\\dir\\sub\\d.txt"), "d");
    const QString folder = QDir::cleanPath(drives.host(QStringLiteral("C:\\dir")));
    struct Case
    {
        const char *what;
        const char *name;    // the pattern's name, in another case than on the disk
        Fault fault;
        quint32 error;       // the look's; 0: the name is found
    };
    const Case cases[] = {
        {"no fault", "B.TXT", {folder, "b.txt", -1, 0, 0}, 0},
        {"a folder, no fault", "SUB", {folder, "sub", -1, 0, 0}, 0},
        {"look at a file fails (I/O)", "B.TXT", {folder, "b.txt", -1, EIO, -1}, ErrorIoDevice},
        {"look at a file fails (access)", "b.txt", {folder, "b.txt", -1, EACCES, -1}, ErrorAccessDenied},
        {"look at a folder fails (memory)", "Sub", {folder, "sub", -1, ENOMEM, -1}, ErrorNotEnoughMemory},
        {"file removed meanwhile", "b.txt", {folder, "b.txt", -1, ENOENT, -1}, ErrorFileNotFound},
        {"no such name", "c.txt", {folder, "c.txt", -1, 0, 0}, ErrorFileNotFound},
    };
    findFault = injectFault;
    for (const Case &c : cases) {
        for (const quint32 flags : {quint32(0), quint32(FindNoAttributes), quint32(FindKindsOnly)}) {
            SCOPED_TRACE(std::string(c.what) + ", flags " + std::to_string(flags));
            g_fault = c.fault;
            const Listed l = list(QStringLiteral("C:\\dir\\") + QLatin1String(c.name), flags, false);
            EXPECT_EQ(l.error, c.error);
            if (c.error == 0) {
                EXPECT_EQ(l.names, QStringList{QLatin1String(c.fault.entry)});
            } else {
                EXPECT_TRUE(l.names.isEmpty()) << l.names.join(u' ').toStdString();
            }
        }
    }
}

} // namespace

// A destination folder that is there but whose listing cannot be read (out of descriptors here)
// is no new folder: its files are left as they are and the run reports the folder, instead of
// taking every file for a new one and copying it beside its stored copy. The other folders are
// compared as ever, and the next run finds nothing to do.
#include "EngineFixture.h"

#include "engine/DestListing.h"
#include "engine/EngineConsts.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinError.h"
#include "platform/WinFind.h"

#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace orvtest;

namespace {

// The destination folders whose reading fails (without trailing delimiter).
QStringList g_unreadable;

quint32 failUnreadable(const QString &Folder)
{
    QString f = Folder;
    while (f.endsWith(QLatin1Char('\\')))
        f.chop(1);
    return g_unreadable.contains(f, Qt::CaseInsensitive) ? win::ErrorTooManyOpenFiles : 0;
}

// A folder whose reading by the platform meets an error of the host: the reading of its entries
// fails once the first ones are read (entry null), or the look at one entry (its facts, or its
// attribute record) fails.
struct ListingFault
{
    QString folder; // host path
    const char *entry;
    int error;
    bool record = false;
};
ListingFault g_listingFault;

int failListing(const QString &HostFolder, const char *Name, qsizetype EntriesRead)
{
    const ListingFault &f = g_listingFault;
    if (QDir::cleanPath(HostFolder) != f.folder)
        return 0;
    const bool hit = f.entry ? Name && std::strcmp(Name, f.entry) == 0 && EntriesRead == (f.record ? -2 : -1)
                             : !Name && EntriesRead > 0;
    return hit ? f.error : 0;
}

struct DestListingTest : EngineTest
{
    void TearDown() override
    {
        DestListingFault = nullptr;
        win::findFault = nullptr;
        g_unreadable.clear();
        EngineTest::TearDown();
    }

    // The names below the destination folder, with their sizes and times.
    QStringList destFiles()
    {
        QStringList out;
        const QString root = drives.host(QStringLiteral("E:\\backup"));
        for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QFileInfo fi(it.next());
            out << QDir(root).relativeFilePath(fi.filePath()) + QLatin1Char(' ') + QString::number(fi.size())
                       + QLatin1Char(' ') + QString::number(fi.lastModified().toMSecsSinceEpoch());
        }
        out.sort();
        return out;
    }

    // The first run backs up "C:\data" as it is (the copies keep the source's names) and stores
    // all its files.
    void storeFirstCopies(int Files)
    {
        addSource(QStringLiteral("C:\\data"));
        task.Settings.DestMode = StorageModes::Origin;
        run();
        ASSERT_EQ(host.Exit, 0) << logText().toStdString();
        ASSERT_EQ(copied, Files);
    }

    // One run with the platform's reading of a folder failing as Fault says, from a clear log;
    // the fault is lifted after it.
    void runWithListingFault(const ListingFault &Fault)
    {
        g_listingFault = Fault;
        win::findFault = failListing;
        host.Exit = 0;
        clearLog();
        run();
        win::findFault = nullptr;
    }

    // The stored copies are as they were (nothing copied beside them, no temporary left), and
    // the next run, with the folder readable again, finds nothing to do.
    void expectUntouchedThenClean(const QStringList &Before)
    {
        EXPECT_EQ(destFiles(), Before);
        EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(QLatin1Char(' ')).toStdString();
        DestListingFault = nullptr;
        win::findFault = nullptr;
        host.Exit = 0;
        clearLog();
        run();
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(copied, 0) << logText().toStdString();
        EXPECT_EQ(errors, 0);
        EXPECT_EQ(destFiles(), Before);
    }
};

TEST_F(DestListingTest, AnUnreadableDestinationFolderIsReportedAndItsFilesAreNotCopiedAgain)
{
    // 12 folders of 3 files, each with a subfolder of one file, and files at the top: more
    // folders than the walk reads ahead.
    const int folders = 12;
    drives.write(QStringLiteral("C:\\data\\top.txt"), "top");
    const int files = writeFolderTree(folders) + 1;
    ASSERT_NO_FATAL_FAILURE(storeFirstCopies(files));
    const QStringList before = destFiles();
    ASSERT_EQ(before.size(), files);

    // The folder the walk starts in (read beside its source folder), one read ahead of the walk,
    // one behind the folders read ahead and a subfolder.
    g_unreadable = {QStringLiteral("E:\\backup\\data"), QStringLiteral("E:\\backup\\data\\f01"),
                    QStringLiteral("E:\\backup\\data\\f10"), QStringLiteral("E:\\backup\\data\\f06\\sub")};
    DestListingFault = failUnreadable;
    clearLog();
    run();
    const QString log = logText();
    EXPECT_NE(host.Exit, 0);
    EXPECT_EQ(copied, 0) << log.toStdString();
    EXPECT_EQ(errors, g_unreadable.size()) << log.toStdString();
    for (const QString &folder : std::as_const(g_unreadable))
        EXPECT_TRUE(log.contains(QLatin1Char('"') + folder + QLatin1Char('"'))) << qPrintable(folder) << '\n'
                                                                                  << log.toStdString();
    expectUntouchedThenClean(before);
}

// A folder read only in part (its reading failed after the first entries, or the look at one of
// its files or at a file's attribute record failed) is no folder read: a destination folder's files are not copied again beside
// their stored copies, a source folder's files are not taken for gone (nor their stored copies
// by a synchronising run). The folder is reported and the run's status is not OK; the next run
// finds nothing to do.
TEST_F(DestListingTest, AFolderReadOnlyInPartIsReportedAndNothingIsCopiedOrRemovedForIt)
{
    // 12 folders of 3 files and a subfolder of one, and a folder of more entries than the host
    // gives in one reading
    int files = writeFolderTree(12);
    for (int i = 0; i < 1100; ++i, ++files)
        drives.write(QStringLiteral("C:\\data\\many\\m%1.txt").arg(i, 4, 10, QLatin1Char('0')), "m");
    task.Settings.TaskLogMode = 1; // (errors only: not a line for every file of every run)
    ASSERT_NO_FATAL_FAILURE(storeFirstCopies(files));
    const QStringList before = destFiles();
    ASSERT_EQ(before.size(), files);

    struct Case
    {
        const char *what;
        const char *folder;
        const char *entry; // the entry whose look fails; null: the reading of the folder
        int error;
        int syncMode; // 0: no synchronisation
        bool record = false; // the read of the entry's attribute record fails, not the look at it
    };
    const Case cases[] = {
        {"destination folder, reading fails after the first entries", "E:\\backup\\data\\many", nullptr, EIO, 0},
        {"destination folder, look at a stored copy fails", "E:\\backup\\data\\f03", "n1.txt", EIO, 0},
        {"destination folder behind the reads ahead, no memory", "E:\\backup\\data\\f10", nullptr, ENOMEM, 0},
        {"destination subfolder, look at its file fails", "E:\\backup\\data\\f06\\sub", "deep.txt", EACCES, 0},
        {"source folder, reading fails after the first entries", "C:\\data\\many", nullptr, EIO, 0},
        {"source folder, look at a file fails", "C:\\data\\f03", "n1.txt", EIO, 0},
        {"source folder of a synchronising run, reading fails", "C:\\data\\many", nullptr, EIO, 1},
        {"source folder of a synchronising run, look at a file fails", "C:\\data\\f05", "n2.txt", EIO, 1},
        {"destination folder of a synchronising run, look at a file fails", "E:\\backup\\data\\f07", "n0.txt",
         EIO, 1},
        {"source folder, a file's attribute record cannot be read", "C:\\data\\f04", "n1.txt", EIO, 0, true},
        {"destination folder, a stored copy's attribute record cannot be read", "E:\\backup\\data\\f08", "n2.txt",
         EIO, 0, true},
        {"source folder of a synchronising run, a record cannot be read", "C:\\data\\f09", "n0.txt", ENOMEM, 1,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QString::fromLatin1(c.folder);
        task.Settings.SyncMode = c.syncMode;
        runWithListingFault({QDir::cleanPath(drives.host(folder)), c.entry, c.error, c.record});
        const QString log = logText();
        EXPECT_NE(host.Exit, 0) << log.toStdString();
        EXPECT_EQ(copied, 0) << log.toStdString();
        EXPECT_EQ(errors, 1) << log.toStdString();
        // (the walk names a source folder with its trailing delimiter, and the host's error
        // after it)
        const QString report = SafeFormat(DirectoryErrorText(int(win::ErrorAccessDenied)), folder);
        const bool source = folder.startsWith(QLatin1String("C:"));
        EXPECT_TRUE(source ? log.contains(report.chopped(1) + QStringLiteral("\\\" (")
                                          + SystemErrorText(win::errorFromErrno(c.error)) + QStringLiteral(")\r\n"))
                           : log.contains(report))
            << log.toStdString();
        // nothing copied beside the stored copies, nothing removed, nothing changed
        expectUntouchedThenClean(before);
    }
}

// A synchronisation that meets a folder it cannot list, of the destination or of the source,
// names the folder in the log with the host's error and deletes nothing in it, also a stored
// copy whose source is gone; the other folders are synchronised. (The synchronisation runs
// before the copy here: after it, the walk's own report of the folder holds the
// synchronisation back.)
TEST_F(DestListingTest, ASynchronisationNamesAFolderItCannotListAndDeletesNothingInIt)
{
    const int files = writeFolderTree(12);
    ASSERT_NO_FATAL_FAILURE(storeFirstCopies(files));
    task.Settings.SyncMode = 1;
    task.Settings.SyncBefore = true;

    struct Case
    {
        const char *what;
        const char *folder; // the folder whose listing fails
        const char *gone;   // the source file gone there (its copy stays)
        const char *other;  // one gone in another folder (its copy goes)
        int error;
    };
    const Case cases[] = {
        {"destination folder", "E:\\backup\\data\\f03", "C:\\data\\f03\\n1.txt", "C:\\data\\f04\\n1.txt", EIO},
        {"destination subfolder, no memory", "E:\\backup\\data\\f06\\sub", "C:\\data\\f06\\sub\\deep.txt",
         "C:\\data\\f07\\sub\\deep.txt", ENOMEM},
        {"source folder", "C:\\data\\f05", "C:\\data\\f05\\n1.txt", "C:\\data\\f08\\n1.txt", EIO},
    };
    const auto copyOf = [&](const char *source) {
        return drives.host(QStringLiteral("E:\\backup\\") + QLatin1String(source).mid(3));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QString::fromLatin1(c.folder);
        ASSERT_TRUE(QFile::remove(drives.host(QLatin1String(c.gone))));
        ASSERT_TRUE(QFile::remove(drives.host(QLatin1String(c.other))));
        runWithListingFault({QDir::cleanPath(drives.host(folder)), nullptr, c.error});
        const QString log = logText();
        // the synchronisation's own lines (before the copy): the folder, then the host's error
        const qsizetype syncEnd = log.indexOf(QStringLiteral("->  ") + EngineConsts::rsDataBackup());
        const QString report = QStringLiteral("*** ")
            + SafeFormat(DirectoryErrorText(int(win::ErrorAccessDenied)), AddPathDelimiter(folder));
        const QString why = SystemErrorInfo(win::errorFromErrno(c.error));
        const qsizetype at = log.indexOf(report);
        EXPECT_TRUE(at >= 0 && at < syncEnd) << log.toStdString();
        const qsizetype lineEnd = log.indexOf(QLatin1Char('\n'), at);
        const QString next = log.mid(lineEnd + 1, log.indexOf(QLatin1Char('\n'), lineEnd + 1) - lineEnd - 1);
        EXPECT_TRUE(at >= 0 && next.trimmed().endsWith(QStringLiteral("-> ") + why)) << log.toStdString();
        EXPECT_TRUE(QFile::exists(copyOf(c.gone))) << log.toStdString();
        EXPECT_FALSE(QFile::exists(copyOf(c.other))) << log.toStdString();
        EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(QLatin1Char(' ')).toStdString();

        // readable again, the folder is synchronised
        host.Exit = 0;
        clearLog();
        run();
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(errors, 0) << logText().toStdString();
        EXPECT_FALSE(QFile::exists(copyOf(c.gone))) << logText().toStdString();
    }
}

// The descriptors this process has open.
int openDescriptors()
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    return int(fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// The process's limit of open descriptors for a while (restored when the object goes).
struct DescriptorLimit
{
    explicit DescriptorLimit(rlim_t Limit)
    {
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit low = saved;
        low.rlim_cur = std::min(Limit, saved.rlim_max);
        set = setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved); }
    rlimit saved{};
    bool set = false;
};

// Where the process may have few descriptors open (the system allows the program no more than
// some dozens), the folder listings the platform keeps open leave room for the run's own: a run
// over more folders than are kept reads every one of them, and copies what changed.
TEST_F(DestListingTest, AFewDescriptorsLeaveRoomForTheRun)
{
    const int files = writeFolderTree(50); // 100 folders
    ASSERT_NO_FATAL_FAILURE(storeFirstCopies(files));
    const QStringList before = destFiles();

    // What the program has open at the start of a run, some dozens more.
    const DescriptorLimit limit(rlim_t(openDescriptors() + 64));
    ASSERT_TRUE(limit.set);
    for (const int changed : {0, 3}) {
        SCOPED_TRACE(changed);
        for (int f = 0; f < changed; ++f) {
            const QString name = QStringLiteral("f%1\\n1.txt").arg(f * 10, 2, 10, QLatin1Char('0'));
            drives.write(QStringLiteral("C:\\data\\") + name, "changed");
            // (the copy is older)
            const struct timespec older[2] = {{1500000000, 0}, {1500000000, 0}};
            const QByteArray copy = QFile::encodeName(drives.host(QStringLiteral("E:\\backup\\data\\") + name));
            ASSERT_EQ(::utimensat(AT_FDCWD, copy.constData(), older, 0), 0);
        }
        host.Exit = 0;
        clearLog();
        run();
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(errors, 0) << logText().toStdString();
        EXPECT_EQ(copied, changed) << logText().toStdString();
        if (changed == 0)
            EXPECT_EQ(destFiles(), before);
        EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(QLatin1Char(' ')).toStdString();
    }
}

// Verified copies are held open from their writing until their check, a batch of them at a
// time: under a low limit of descriptors the batches are as small as leaves room for the run,
// which stores every file whole (before, at least eight a batch, two batches for each of two
// queues: the run could not open its folders).
TEST_F(DestListingTest, AFewDescriptorsLeaveRoomForVerifiedCopies)
{
    const int files = writeFolderTree(50); // 100 folders
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::Origin;
    task.Settings.Verify = true;
    {
        // What the program has open at the start of a run, a few dozen more.
        const DescriptorLimit limit(rlim_t(openDescriptors() + 40));
        ASSERT_TRUE(limit.set);
        run();
    }
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    EXPECT_EQ(errors, 0) << logText().toStdString();
    EXPECT_EQ(copied, files) << logText().toStdString();
    EXPECT_EQ(destFiles().size(), files);
    EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(QLatin1Char(' ')).toStdString();
}

} // namespace

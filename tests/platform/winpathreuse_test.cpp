// Paths of one folder looked up one after the other: the folder part parsed for the first is
// taken again for the next, and what the next resolves to is what a fresh parse gives, also
// when the folder, its drive or the name changed in between. And the handles that keep others
// from deleting or renaming a file, counted per file.
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinPath.h"
#include "support/TempDrives.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>

using namespace win;

namespace {

QByteArray readAll(const QString &path)
{
    Handle h = createFile(path, GenericRead, ShareRead, OpenExisting);
    if (!h)
        return "<" + QByteArray::number(lastError()) + ">";
    QByteArray out(4096, '\0');
    qint64 got = 0;
    readFile(h, out.data(), out.size(), &got);
    closeHandle(h);
    out.resize(got);
    return out;
}

} // namespace

// Each case resolves a first path in C:\Dir\Sub (which parses the folder), changes something,
// then resolves the second path: the answer must be that of the host as it is now.
TEST(WinPathReuse, TheNextNameOfAFolderResolvesAsAFreshParseWould)
{
    struct Case
    {
        const char *what;
        const char *second;                                  // the path looked up second
        std::function<void(orvtest::TempDrives &)> between;  // after the first look-up
        const char *host;                                    // expected, below the root of C: ("" = failure)
        quint32 error;                                       // expected last error on failure
    };
    const QString longName = QString(84, QChar(0x4E2D)) + QStringLiteral(".txt"); // 256 bytes as UTF-8
    const QList<Case> cases = {
        {"a plain name", "C:\\Dir\\Sub\\b.txt", nullptr, "/Dir/Sub/b.txt", 0},
        {"another case of the name", "C:\\Dir\\Sub\\B.TXT", nullptr, "/Dir/Sub/b.txt", 0},
        {"other case of the folder", "C:\\dir\\SUB\\b.txt", nullptr, "/Dir/Sub/b.txt", 0},
        {"a new name", "C:\\Dir\\Sub\\new.txt", nullptr, "/Dir/Sub/new.txt", 0},
        {"a mapped forbidden character", "C:\\Dir\\Sub\\q\xEF\x80\xBF.txt", nullptr, "/Dir/Sub/q?.txt", 0},
        {"a forbidden character", "C:\\Dir\\Sub\\q*.txt", nullptr, "", ErrorInvalidName},
        {"the folder above", "C:\\Dir\\Sub\\..", nullptr, "/Dir", 0},
        {"the folder itself", "C:\\Dir\\Sub\\.", nullptr, "/Dir/Sub", 0},
        {"a slash as separator", "C:\\Dir/Sub/b.txt", nullptr, "/Dir/Sub/b.txt", 0},
        {"the folder renamed to other case",
         "C:\\Dir\\Sub\\b.txt",
         [](orvtest::TempDrives &d) { ASSERT_TRUE(QDir().rename(d.host(QStringLiteral("C:\\Dir")), d.host(QStringLiteral("C:\\DIR")))); },
         "/DIR/Sub/b.txt", 0},
        {"the folder removed",
         "C:\\Dir\\Sub\\b.txt",
         [](orvtest::TempDrives &d) { ASSERT_TRUE(QDir(d.host(QStringLiteral("C:\\Dir"))).removeRecursively()); },
         "/Dir/Sub/b.txt", 0},
        {"the drive moved to another folder",
         "C:\\Dir\\Sub\\b.txt",
         [](orvtest::TempDrives &d) {
             const QString other = d.root('C') + QStringLiteral("/moved");
             QDir().mkpath(other + QStringLiteral("/dir/sub"));
             d.setRoot('C', other);
         },
         "/moved/dir/sub/b.txt", 0},
        {"the drive gone", "C:\\Dir\\Sub\\b.txt", [](orvtest::TempDrives &d) { d.removeDrive('C'); }, "",
         ErrorPathNotFound},
        {"the medium gone", "C:\\Dir\\Sub\\b.txt", [](orvtest::TempDrives &d) { d.setMediumPresent('C', false); }, "",
         ErrorNotReady},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        orvtest::TempDrives drives;
        const QString root = drives.root('C');
        drives.write(QStringLiteral("C:\\Dir\\Sub\\a.txt"), "a");
        drives.write(QStringLiteral("C:\\Dir\\Sub\\b.txt"), "b");
        ASSERT_EQ(toHostPath(QStringLiteral("C:\\Dir\\Sub\\a.txt")), root + QStringLiteral("/Dir/Sub/a.txt"));
        if (c.between)
            c.between(drives);
        const QString got = toHostPath(QString::fromUtf8(c.second));
        if (*c.host) {
            EXPECT_EQ(got.toStdString(), (root + QString::fromUtf8(c.host)).toStdString());
        } else {
            EXPECT_TRUE(got.isEmpty()) << qPrintable(got);
            EXPECT_EQ(lastError(), c.error);
        }
    }

    // A name too long for the host fails though its folder was parsed a moment ago; the next
    // name there resolves again.
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\Dir\\a.txt"), "a");
    ASSERT_FALSE(toHostPath(QStringLiteral("C:\\Dir\\a.txt")).isEmpty());
    EXPECT_TRUE(toHostPath(QStringLiteral("C:\\Dir\\") + longName).isEmpty());
    EXPECT_EQ(lastError(), ErrorFilenameExcedRange);
    EXPECT_EQ(toHostPath(QStringLiteral("C:\\Dir\\") + longName.mid(1)).toStdString(),
              (drives.root('C') + QStringLiteral("/Dir/") + longName.mid(1)).toStdString());
}

// The same through the file functions: streams, extended paths and two threads, each with the
// folder parsed before.
TEST(WinPathReuse, FilesOfOneFolderOpenWhatTheirNamesSay)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\Dir\\one.txt"), "1");
    drives.write(QStringLiteral("C:\\Dir\\Two.txt"), "2");
    EXPECT_EQ(readAll(QStringLiteral("C:\\Dir\\one.txt")), QByteArray("1"));
    EXPECT_EQ(readAll(QStringLiteral("C:\\Dir\\two.TXT")), QByteArray("2"));
    EXPECT_EQ(readAll(QStringLiteral("\\\\?\\C:\\Dir\\Two.txt")), QByteArray("2"));
    EXPECT_EQ(readAll(QStringLiteral("\\\\?\\C:\\Dir\\..\\Dir\\one.txt")), QByteArray("<123>")); // no ".." there
    // a stream of a file of the folder
    Handle s = createFile(QStringLiteral("C:\\Dir\\one.txt:note"), GenericWrite, ShareRead, CreateAlways);
    ASSERT_NE(s, InvalidHandle) << lastError();
    qint64 w = 0;
    ASSERT_TRUE(writeFile(s, "n", 1, &w));
    closeHandle(s);
    EXPECT_EQ(readAll(QStringLiteral("C:\\Dir\\ONE.txt:note")), QByteArray("n"));
    EXPECT_EQ(readAll(QStringLiteral("C:\\Dir\\one.txt")), QByteArray("1"));

    // each thread keeps its own parsed folders
    QByteArray other;
    QThread *t = QThread::create([&] { other = readAll(QStringLiteral("C:\\DIR\\one.txt")) + readAll(QStringLiteral("C:\\Dir\\missing")); });
    t->start();
    t->wait();
    delete t;
    EXPECT_EQ(other, QByteArray("1<2>"));
}

// A file open without delete sharing can be neither deleted nor renamed, counted by file: any
// such handle (of the data or of a stream) blocks until it closes; handles that share delete, or
// that have no data access, never do.
TEST(WinPathReuse, HandlesWithoutDeleteSharingBlockDeleteAndRenameWhileOpen)
{
    orvtest::TempDrives drives;
    const QString p = QStringLiteral("C:\\f.txt");
    drives.write(p, "x");
    struct Open
    {
        const char *path;
        quint32 access, share;
        bool blocks;
    };
    const Open reader{"C:\\f.txt", GenericRead, ShareRead, true};
    const Open sharing{"C:\\F.TXT", GenericRead, ShareAll, false};
    const Open attributes{"C:\\f.txt", FileReadAttributes, ShareNone, false};
    const Open stream{"C:\\f.txt:s", GenericWrite, ShareRead, true};
    struct Case
    {
        const char *what;
        QList<Open> opens; // closed from the last
    };
    const QList<Case> cases = {
        {"a reader", {reader}},
        {"a reader that shares delete", {sharing}},
        {"attributes only", {attributes}},
        {"a stream", {stream}},
        {"two readers", {reader, reader}},
        {"a blocking one under one that shares", {reader, sharing}},
        {"one that shares under a blocking one", {sharing, stream}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<std::pair<Handle, bool>> open;
        for (const Open &o : c.opens) {
            Handle h = createFile(QString::fromLatin1(o.path), o.access, o.share, OpenAlways);
            ASSERT_NE(h, InvalidHandle) << lastError();
            open.append({h, o.blocks});
        }
        for (;;) {
            bool blocked = false;
            for (const auto &h : std::as_const(open))
                blocked = blocked || h.second;
            SCOPED_TRACE(open.size());
            if (blocked) {
                EXPECT_FALSE(moveFile(p, QStringLiteral("C:\\g.txt")));
                EXPECT_EQ(lastError(), ErrorSharingViolation);
                EXPECT_FALSE(deleteFile(p));
                EXPECT_EQ(lastError(), ErrorSharingViolation);
            } else {
                EXPECT_TRUE(moveFile(p, QStringLiteral("C:\\g.txt"))) << lastError();
                EXPECT_TRUE(moveFile(QStringLiteral("C:\\g.txt"), p)) << lastError();
            }
            if (open.isEmpty())
                break;
            closeHandle(open.takeLast().first);
        }
    }
    EXPECT_TRUE(deleteFile(p));
}

// The file layer's shortcuts past looks at a file (an open to read that looks through its
// descriptor, the attributes and identity a creating handle knows, the rename of a file this
// process created) keep the Windows rules of the long road.
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "support/TempDrives.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace win;

namespace {

QByteArray readAll(Handle h)
{
    QByteArray out(1 << 16, Qt::Uninitialized);
    qint64 n = 0;
    if (!readFile(h, out.data(), out.size(), &n))
        return "<read failed>";
    return out.left(n);
}

// A file made through the file layer (so this process knows it as its own creation).
bool createWith(const QString &path, const QByteArray &data, quint32 attributes = 0)
{
    Handle h = createFile(path, GenericWrite, ShareNone, CreateNew, attributes);
    if (!h)
        return false;
    qint64 n = 0;
    const bool good = writeFile(h, data.constData(), data.size(), &n) && n == data.size();
    return closeHandle(h) && good;
}

} // namespace

TEST(WinFileLooks, OpeningToReadKeepsTheRulesOfNamesSharingAndKinds)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\dir\\f.bin"), "hello");
    ASSERT_EQ(::mkfifo(QFile::encodeName(drives.host(QStringLiteral("C:\\dir\\pipe"))).constData(), 0600), 0);

    struct Case
    {
        const char *path;
        quint32 error; // 0: opens and reads "hello"
    } cases[] = {
        {"C:\\dir\\f.bin", 0},
        {"C:\\DIR\\F.BIN", 0},                // another case: the same file
        {"C:\\dir\\none.bin", ErrorFileNotFound},
        {"C:\\nodir\\f.bin", ErrorPathNotFound},
        {"C:\\dir", ErrorAccessDenied},        // a folder without backup semantics
        {"C:\\dir\\pipe", ErrorCantAccessFile}, // no plain file: refused, never waited on
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path);
        Handle h = createFile(QString::fromLatin1(k.path), GenericRead, ShareRead, OpenExisting);
        if (k.error) {
            EXPECT_EQ(h, InvalidHandle);
            EXPECT_EQ(lastError(), k.error);
            continue;
        }
        ASSERT_NE(h, InvalidHandle) << lastError();
        EXPECT_EQ(lastError(), ErrorSuccess);
        EXPECT_EQ(readAll(h), QByteArray("hello"));
        closeHandle(h);
    }

    // The handle takes part in sharing as any other: a writer that does not share reading, or a
    // reader that does not share writing, keeps it out; it keeps out what it does not share.
    const QString p = QStringLiteral("C:\\dir\\f.bin");
    Handle w = createFile(p, GenericWrite, ShareNone, OpenExisting);
    ASSERT_NE(w, InvalidHandle);
    EXPECT_EQ(createFile(p, GenericRead, ShareAll, OpenExisting), InvalidHandle);
    EXPECT_EQ(lastError(), ErrorSharingViolation);
    closeHandle(w);
    Handle r = createFile(p, GenericRead, ShareRead, OpenExisting);
    ASSERT_NE(r, InvalidHandle);
    EXPECT_EQ(createFile(p, GenericWrite, ShareAll, OpenExisting), InvalidHandle);
    EXPECT_EQ(lastError(), ErrorSharingViolation);
    EXPECT_FALSE(deleteFile(p));
    EXPECT_EQ(lastError(), ErrorSharingViolation);
    EXPECT_FALSE(moveFile(p, QStringLiteral("C:\\dir\\g.bin")));
    EXPECT_EQ(lastError(), ErrorSharingViolation);
    closeHandle(r);

    // The size at the open stays what the open saw; the size now follows the file.
    r = createFile(p, GenericRead, ShareRead | ShareWrite, OpenExisting);
    ASSERT_NE(r, InvalidHandle);
    Handle a = createFile(p, FileAppendData, ShareAll, OpenExisting);
    ASSERT_NE(a, InvalidHandle);
    qint64 n = 0;
    ASSERT_TRUE(writeFile(a, " world", 6, &n));
    closeHandle(a);
    qint64 atOpen = -1, now = -1;
    EXPECT_TRUE(getFileSizeAtOpen(r, &atOpen));
    EXPECT_TRUE(getFileSize(r, &now));
    EXPECT_EQ(atOpen, 5);
    EXPECT_EQ(now, 11);
    closeHandle(r);
    EXPECT_TRUE(deleteFile(p));
}

TEST(WinFileLooks, AttributesByHandleAreThoseTheFileReads)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\old.bin"), "old");
    const quint64 creation = 132000000000000000ull, write = 133000000000000000ull;
    struct Case
    {
        const char *path;
        Disposition disposition;
        quint32 attributes;
        bool times; // all three times set through the handle (a record then)
    } cases[] = {
        {"C:\\new1.bin", CreateNew, 0, true},
        {"C:\\new2.bin", CreateNew, 0, false},
        {"C:\\new3.bin", CreateNew, FileAttributeHidden, true},
        {"C:\\new4.bin", CreateNew, FileAttributeReadOnly, true},
        {"C:\\old.bin", CreateAlways, 0, true},
        {"C:\\old.bin", OpenExisting, 0, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path);
        Handle h = createFile(QString::fromLatin1(k.path), GenericWrite | FileWriteAttributes, ShareNone,
                              k.disposition, k.attributes);
        ASSERT_NE(h, InvalidHandle) << lastError();
        qint64 n = 0;
        ASSERT_TRUE(writeFile(h, "data", 4, &n));
        if (k.times) {
            ASSERT_TRUE(setFileTime(h, &creation, &write, &write));
        }
        FileAttributeData read;
        ASSERT_TRUE(getFileBasicInformation(h, &read));
        EXPECT_EQ(getFileAttributesByHandle(h), read.attributes);
        closeHandle(h);
        EXPECT_EQ(getFileAttributes(QString::fromLatin1(k.path)) & ~FileAttributeNormal,
                  read.attributes & ~FileAttributeNormal);
        if (k.times) {
            FileAttributeData after;
            ASSERT_TRUE(getFileAttributesEx(QString::fromLatin1(k.path), &after));
            EXPECT_EQ(after.creationTime, creation);
            EXPECT_EQ(after.lastWriteTime, write);
        }
    }
}

TEST(WinFileLooks, RenamingAFileThisProcessCreatedKeepsTheRenameRules)
{
    orvtest::TempDrives drives;
    const QString tmp = QStringLiteral("C:\\f.tmp"), dst = QStringLiteral("C:\\f.dat");
    auto hostOf = [&](const QString &p) { return QFile::encodeName(drives.host(p)); };

    // The plain road: the temporary name becomes the stored one.
    ASSERT_TRUE(createWith(tmp, "one"));
    EXPECT_TRUE(moveFile(tmp, dst));
    EXPECT_EQ(drives.read(dst), QByteArray("one"));
    EXPECT_FALSE(QFile::exists(drives.host(tmp)));

    // Never over a name that is there, in any case.
    ASSERT_TRUE(createWith(tmp, "two"));
    EXPECT_FALSE(moveFile(tmp, QStringLiteral("C:\\F.DAT")));
    EXPECT_EQ(lastError(), ErrorAlreadyExists);
    EXPECT_EQ(drives.read(dst), QByteArray("one"));

    // Open without delete sharing: refused.
    Handle r = createFile(tmp, GenericRead, ShareRead, OpenExisting);
    ASSERT_NE(r, InvalidHandle);
    EXPECT_FALSE(moveFile(tmp, QStringLiteral("C:\\g.dat")));
    EXPECT_EQ(lastError(), ErrorSharingViolation);
    closeHandle(r);

    // Gone behind the program's back: missing, as for any file.
    ASSERT_EQ(::unlink(hostOf(tmp).constData()), 0);
    EXPECT_FALSE(moveFile(tmp, QStringLiteral("C:\\g.dat")));
    EXPECT_EQ(lastError(), ErrorFileNotFound);
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("C:\\g.dat"))));

    // Replaced behind its back: what lies under the name now is what moves.
    ASSERT_TRUE(createWith(tmp, "three"));
    ASSERT_EQ(::unlink(hostOf(tmp).constData()), 0);
    drives.write(tmp, "outside");
    EXPECT_TRUE(moveFile(tmp, QStringLiteral("C:\\g.dat")));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\g.dat")), QByteArray("outside"));

    // A name this process renamed away and another program used again: that file's handles
    // count, not the created one's.
    ASSERT_TRUE(createWith(tmp, "four"));
    ASSERT_TRUE(moveFile(tmp, QStringLiteral("C:\\h.dat")));
    drives.write(tmp, "other");
    r = createFile(tmp, GenericRead, ShareRead, OpenExisting);
    ASSERT_NE(r, InvalidHandle);
    EXPECT_FALSE(moveFile(tmp, QStringLiteral("C:\\i.dat")));
    EXPECT_EQ(lastError(), ErrorSharingViolation);
    closeHandle(r);

    // Into a folder that is not there.
    ASSERT_TRUE(createWith(QStringLiteral("C:\\j.tmp"), "five"));
    EXPECT_FALSE(moveFile(QStringLiteral("C:\\j.tmp"), QStringLiteral("C:\\nodir\\j.dat")));
    EXPECT_EQ(lastError(), ErrorPathNotFound);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\j.tmp")), QByteArray("five"));
}

// A handle answers from the record it stored until a record of its own file is stored by another
// way; records stored for other files meanwhile (by other threads of a run, say) leave it.
TEST(WinFileLooks, AHandleForgetsItsStoredRecordOnlyForItsOwnFile)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\other.bin"), "other");
    const quint64 creation = 132000000000000000ull, write = 133000000000000000ull;
    Handle h = createFile(QStringLiteral("C:\\mine.bin"), GenericWrite | FileWriteAttributes, ShareRead | ShareWrite,
                          CreateNew);
    ASSERT_NE(h, InvalidHandle) << lastError();
    qint64 n = 0;
    ASSERT_TRUE(writeFile(h, "data", 4, &n));
    ASSERT_TRUE(setFileTime(h, &creation, &write, &write));
    ASSERT_TRUE(setFileAttributes(QStringLiteral("C:\\other.bin"), FileAttributeHidden));
    EXPECT_EQ(getFileAttributesByHandle(h) & ~FileAttributeNormal, FileAttributeArchive);
    ASSERT_TRUE(setFileAttributes(QStringLiteral("C:\\MINE.bin"), FileAttributeHidden | FileAttributeArchive));
    EXPECT_EQ(getFileAttributesByHandle(h) & ~FileAttributeNormal, FileAttributeHidden | FileAttributeArchive);
    ASSERT_TRUE(setFileTime(h, &creation, &write, &write));
    EXPECT_EQ(getFileAttributesByHandle(h) & ~FileAttributeNormal, FileAttributeHidden | FileAttributeArchive);
    closeHandle(h);
    FileAttributeData after;
    ASSERT_TRUE(getFileAttributesEx(QStringLiteral("C:\\mine.bin"), &after));
    EXPECT_EQ(after.attributes & ~FileAttributeNormal, FileAttributeHidden | FileAttributeArchive);
    EXPECT_EQ(after.creationTime, creation);
}

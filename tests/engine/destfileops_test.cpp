// Logged changes at a destination: renames that never replace, deletes, folder creation,
// attributes, and the deletion of folder trees that never follows links.
#include "engine/DestFileOps.h"
#include "engine/LogService.h"
#include "engine/RunDisplay.h"

#include "foundation/ProgramSettings.h"
#include "foundation/FileUtils.h"
#include "platform/WinFile.h"
#include "support/TempDrives.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

#include <gtest/gtest.h>

namespace {

// Runs TDestFileOps against temporary drives and checks three things together: the return value,
// what is left on the drive, and the lines in the log file. SetUp opens a real log first, and ops
// is built on that log, so an operation's lines end up in a file the test can read back. Waits
// between attempts go through the Sleep hook, which only records them, so a test can count retries
// without losing time. A test writes its files, runs the operations, and reads the log last, since
// logText closes it.
class DestFileOpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log.Program = &own.program;
        // The log is opened by bare name and its folder comes from these settings, so Program and
        // LogDir must both be set before OpenLogFile. logText reads the same folder by its full
        // path.
        own.program.Settings.Directories.LogDir = QStringLiteral("C:\\logs");
        ASSERT_EQ(log.OpenLogFile(3, QStringLiteral("ops.log"), false), 0);
        // Replaces the real wait: the milliseconds are noted in slept and the call returns at
        // once.
        ops.Sleep = [this](int ms) { slept.append(ms); };
    }

    // Closes the log before reading it, so call it only after the operations whose lines are to be
    // checked.
    QString logText()
    {
        log.CloseLogFile(false);
        return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\ops.log")));
    }

    orvtest::TempDrives drives;
    // the log's program, installed for the log folder's name
    orvtest::OwnProgramContext own;
    TLogService log;
    TRunDisplay display;
    // Members are initialised in the order they are declared, so log and display have to stand
    // above ops, which is constructed from them.
    TDestFileOps ops{log, display};
    QList<int> slept;
};

TEST_F(DestFileOpsTest, RenameOntoExistingFileFailsAndKeepsBoth)
{
    drives.write(QStringLiteral("C:\\d\\a.tmp"), "new");
    drives.write(QStringLiteral("C:\\d\\a.txt"), "old");
    QString err;
    const int r = ops.RenameWithLog(QStringLiteral("C:\\d"), QStringLiteral("C:\\d\\a.tmp"), QStringLiteral("C:\\d\\a.txt"),
                                    err, 1, -1);
    // 183 is the Windows code ERROR_ALREADY_EXISTS: the existing target is reported as an error
    // and not overwritten.
    EXPECT_EQ(r, 183);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\d\\a.tmp")), QByteArray("new"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\d\\a.txt")), QByteArray("old"));
    EXPECT_TRUE(err.startsWith(QStringLiteral("System error: ")));
    EXPECT_TRUE(err.endsWith(QStringLiteral(" (5)")));
    // The recorded waits, 5 x 200 ms and 4 x 1000 ms, would add up to 5 seconds if they were
    // really slept.
    EXPECT_EQ(slept.count(200), 5); // five attempts, with the wait between them
    EXPECT_EQ(slept.count(1000), 4);
    const QString t = logText();
    EXPECT_TRUE(t.contains(QStringLiteral("  *** Error renaming File: \"C:\\d\\a.tmp\" to \"C:\\d\\a.txt\"\r\n      -> System error: ")));
}

TEST_F(DestFileOpsTest, RenameLogsNamesRelativeToBase)
{
    drives.write(QStringLiteral("C:\\d\\x\\a.tmp"), "data");
    // Filled beforehand so that the check for an empty text proves a successful rename clears it.
    QString err = QStringLiteral("stale");
    // The last argument gives the attributes for the renamed file. The log line drops the base
    // C:\d and shows x\a.tmp, whereas the failure line in the test above carries full paths.
    EXPECT_EQ(ops.RenameWithLog(QStringLiteral("C:\\d"), QStringLiteral("C:\\d\\x\\a.tmp"), QStringLiteral("C:\\d\\x\\a.txt"),
                                err, 1, faReadOnly),
              0);
    EXPECT_TRUE(err.isEmpty());
    EXPECT_TRUE(FileGetAttr(QStringLiteral("C:\\d\\x\\a.txt"), false) & faReadOnly);
    EXPECT_TRUE(logText().contains(QStringLiteral("      File was renamed: \"x\\a.tmp\" to \"x\\a.txt\"\r\n")));
}

TEST_F(DestFileOpsTest, DeleteCreateAndAttributes)
{
    // A file that is already gone counts as deleted, and the log check below shows that no line is
    // written for it.
    EXPECT_TRUE(ops.FileDelete(QStringLiteral("C:\\d"), QStringLiteral("C:\\d\\missing.txt")));
    drives.write(QStringLiteral("C:\\d\\ro.txt"), "x");
    // Windows refuses to delete a read-only file, so FileDelete has to deal with the attribute
    // itself.
    ASSERT_EQ(FileSetAttr(QStringLiteral("C:\\d\\ro.txt"), faReadOnly, false), 0);
    EXPECT_TRUE(ops.FileDelete(QStringLiteral("C:\\d"), QStringLiteral("C:\\d\\ro.txt")));
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\d\\ro.txt"), false));

    EXPECT_TRUE(ops.CreateBackupDir(QStringLiteral("C:\\d"), false)); // exists: silent
    // Neither new nor deep exists yet, so one call has to create both levels.
    EXPECT_TRUE(ops.CreateBackupDir(QStringLiteral("C:\\d\\new\\deep"), true));
    EXPECT_TRUE(DirectoryExists(QStringLiteral("C:\\d\\new\\deep"), false));

    drives.write(QStringLiteral("C:\\d\\f.txt"), "x");
    // Masked to the settable bits, so that the next call asks for exactly what the file already
    // has; such a call returns 0 and logs no change.
    const quint32 now = FileGetAttr(QStringLiteral("C:\\d\\f.txt"), false) & faSettable;
    EXPECT_EQ(ops.SetAttributesWithLog(QStringLiteral("C:\\d\\f.txt"), now, false, QStringLiteral("B")), 0);
    // 2 is the Windows code ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(ops.SetAttributesWithLog(QStringLiteral("C:\\d\\nope.txt"), 0, false, QStringLiteral("B")), 2);

    const QString t = logText();
    EXPECT_FALSE(t.contains(QStringLiteral("missing.txt")));
    EXPECT_TRUE(t.contains(QStringLiteral("      File was deleted: \"C:\\d\\ro.txt\"")));
    EXPECT_TRUE(t.contains(QStringLiteral("      Creating subdirectory: \"C:\\d\\new\\deep\"")));
    // The quote straight after C:\d matters: without it the search would also match the line for
    // C:\d\new\deep.
    EXPECT_FALSE(t.contains(QStringLiteral("Creating subdirectory: \"C:\\d\"")));
    EXPECT_FALSE(t.contains(QStringLiteral("Attributes of")));
}

TEST_F(DestFileOpsTest, CreateDirFailureAfterSixAttempts)
{
    drives.write(QStringLiteral("C:\\d\\file"), "x"); // a file where a folder is wanted
    EXPECT_FALSE(ops.CreateDirWithLog(QStringLiteral("C:\\d\\file\\sub"), QStringLiteral("S"), false));
    // Five waits lie between six attempts; there is none after the last.
    EXPECT_EQ(slept.size(), 5);
    EXPECT_TRUE(logText().contains(QStringLiteral("  *** Could not create directory: \"C:\\d\\file\\sub\"")));
}

TEST_F(DestFileOpsTest, DeleteOldFilesByCutOff)
{
    drives.write(QStringLiteral("C:\\s\\a.txt"), "x");
    drives.write(QStringLiteral("C:\\s\\b.txt"), "x");
    drives.write(QStringLiteral("C:\\s\\c.dat"), "x");
    // The files were written just now and are newer than this cut-off, so they stay.
    ops.DeleteOldFiles(QStringLiteral("C:\\s"), QStringLiteral("*.txt"), EncodeDate(2000, 1, 1));
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\s\\a.txt"), false));
    // With a cut-off in the future both .txt files are old enough to go; c.dat is kept by the mask
    // alone.
    ops.DeleteOldFiles(QStringLiteral("C:\\s"), QStringLiteral("*.txt"), Now() + 1);
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\s\\a.txt"), false));
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\s\\b.txt"), false));
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\s\\c.dat"), false));
}

TEST_F(DestFileOpsTest, TreeDeletionRemovesLinksNeverTheirTargets)
{
    drives.write(QStringLiteral("C:\\outside\\keep.txt"), "keep");
    drives.write(QStringLiteral("C:\\dest\\a.txt"), "1");
    drives.write(QStringLiteral("C:\\dest\\sub\\ro.txt"), "2");
    drives.write(QStringLiteral("C:\\dest\\sub\\deeper\\c.txt"), "3");
    ASSERT_EQ(FileSetAttr(QStringLiteral("C:\\dest\\sub\\ro.txt"), faReadOnly, false), 0);
    // A read-only folder inside the tree must not stop the deletion either.
    ASSERT_EQ(FileSetAttr(QStringLiteral("C:\\dest\\sub\\deeper"), faReadOnly | faDirectory, false), 0);
    ASSERT_TRUE(win::createSymbolicLink(QStringLiteral("C:\\dest\\sub\\link"), QStringLiteral("C:\\outside"),
                                        win::SymbolicLinkDirectory));
    ASSERT_TRUE(win::createSymbolicLink(QStringLiteral("C:\\dest\\flink.txt"), QStringLiteral("C:\\outside\\keep.txt")));

    int deleted = 0, errors = 0;
    EXPECT_TRUE(ops.DeleteDirTree(QStringLiteral("C:\\dest"), QString(), QStringLiteral("B"), false, true, 0, 0, deleted,
                                  errors));
    // The count covers a.txt, ro.txt, c.txt, link and flink.txt. The removed folders sub and
    // deeper are logged but not counted.
    EXPECT_EQ(deleted, 5); // three files and two links
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(DirectoryExists(QStringLiteral("C:\\dest"), false));
    EXPECT_TRUE(DirectoryIsEmpty(QStringLiteral("C:\\dest")));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\outside\\keep.txt")), QByteArray("keep"));

    const QString t = logText();
    EXPECT_TRUE(t.contains(QStringLiteral("     -> File was deleted: \"sub\\ro.txt\"")));
    EXPECT_TRUE(t.contains(QStringLiteral("     -> File was deleted: \"sub\\deeper\\c.txt\"")));
    EXPECT_TRUE(t.contains(QStringLiteral("     -> Empty directory was deleted: \"C:\\dest\\sub\\deeper\"")));
    EXPECT_TRUE(t.contains(QStringLiteral("     -> Empty directory was deleted: \"C:\\dest\\sub\"")));
    EXPECT_FALSE(t.contains(QStringLiteral("Empty directory was deleted: \"C:\\dest\"")));

    // A missing start: true and silent; DelRoot removes the start too.
    EXPECT_TRUE(ops.DeleteDestDir(QStringLiteral("C:\\nothing"), QStringLiteral("S"), true, true, deleted));
    // The tree is already empty here, so this call has only the start folder left to remove.
    EXPECT_TRUE(ops.DeleteDestDir(QStringLiteral("C:\\dest"), QStringLiteral("S"), true, false, deleted));
    EXPECT_FALSE(DirectoryExists(QStringLiteral("C:\\dest"), false));
}

TEST_F(DestFileOpsTest, LockedFileStopsItsFoldersAndLaterSiblings)
{
    drives.write(QStringLiteral("C:\\dest\\A\\locked.txt"), "x");
    drives.write(QStringLiteral("C:\\dest\\A\\free.txt"), "x");
    drives.write(QStringLiteral("C:\\dest\\B\\later.txt"), "x");
    drives.write(QStringLiteral("C:\\dest\\top.txt"), "x");
    // Opened without sharing, so deleting the file fails for as long as the handle is open; it
    // must stay open until DeleteDirTree has returned.
    win::Handle h = win::createFile(QStringLiteral("C:\\dest\\A\\locked.txt"), win::GenericRead, win::ShareNone,
                                    win::OpenExisting);
    ASSERT_NE(h, win::InvalidHandle);
    int deleted = 0, errors = 0;
    // Here the start folder is to go as well, unlike in the test above. The failure in A makes the
    // walk skip B, yet top.txt, directly in the start folder, is still deleted.
    const bool ok = ops.DeleteDirTree(QStringLiteral("C:\\dest"), QString(), QStringLiteral("B"), true, true, 0, 0,
                                      deleted, errors);
    win::closeHandle(h);
    EXPECT_FALSE(ok);
    // Only the locked file counts as an error. The start folder that could not be removed gets a
    // line in the log but does not raise the number, and A gets no line of its own.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(deleted, 2); // free.txt and top.txt
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\dest\\B\\later.txt"), false)); // skipped after A failed
    const QString t = logText();
    EXPECT_TRUE(t.contains(QStringLiteral("  *** Error deleting file: \"C:\\dest\\A\\locked.txt\"")));
    EXPECT_FALSE(t.contains(QStringLiteral("Error deleting directory: \"C:\\dest\\A\"")));
    EXPECT_TRUE(t.contains(QStringLiteral("  *** Error deleting directory: \"C:\\dest\"")));
}

} // namespace

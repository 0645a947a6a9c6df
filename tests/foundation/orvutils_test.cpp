// Program services: the lock file against a second holder in this process and in another one,
// a stale lock taken over, and the shared texts.
#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/OrvUtils.h"
#include "platform/WinSystem.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Checks the lock file, the shared display texts and the program folders against real files and
// exact strings. Lock cases work in a temporary directory of their own; one of them starts this
// test binary again with a filter and an environment variable, so that a second process holds the
// lock while the parent probes it. Folder cases map drive letters to host directories through
// orvtest::TempDrives. The last of them changes TMPDIR and the current directory for the whole
// process, so it has to put both back before it ends.
QString folderOf(const orvtest::TempDir &dir) { return dir.path() + QLatin1Char('/'); }

// Low byte first, without byte order mark or terminator, to match the lock file's bytes exactly.
// "Ä" (U+00C4) becomes C4 00.
QByteArray utf16le(const QString &s)
{
    QByteArray b;
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

// Run as a child: takes the lock in ORV_LOCK_FOLDER, says so, and holds it until stdin closes.
TEST(LockFileChild, HoldLock)
{
    // Only LockOfAnotherProcessHolds sets this variable. In an ordinary run it is empty, and the
    // skip leaves the test before it could block on stdin.
    const QByteArray folder = qgetenv("ORV_LOCK_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "child helper only";
    const bool ok = CreateLockFile(QString::fromLocal8Bit(folder), QStringLiteral("child task"));
    printf(ok ? "locked\n" : "failed\n");
    // stdout is a pipe here and therefore buffered. Without the flush the parent would not see the
    // answer while this process sits in fgets.
    fflush(stdout);
    // fgets returns on the parent's newline or on end of file, so the child also ends when the
    // parent dies without writing.
    char line[16];
    (void)fgets(line, sizeof line, stdin);
    ReleaseLockFile();
}

TEST(LockFile, OwnedLockBlocksAndIsReleased)
{
    orvtest::TempDir dir;
    const QString folder = folderOf(dir);
    EXPECT_FALSE(LockFileExists(folder));
    ASSERT_TRUE(CreateLockFile(folder, QStringLiteral("Daily Ä")));
    EXPECT_TRUE(LockFileExists(folder));
    // The file holds the bare text and nothing else: 7 characters make 14 bytes. It is already
    // complete on disk while the lock is held.
    EXPECT_EQ(orvtest::readFile(dir.file("orvane.lock")), utf16le(QStringLiteral("Daily Ä")));
    // The lock is not reentrant: a second request fails even in the process that owns it.
    EXPECT_FALSE(CreateLockFile(folder, QStringLiteral("second")));

    // A live lock is neither read nor removed.
    QString text;
    double time = 0;
    EXPECT_FALSE(ReadLockFile(folder, text, time));
    EXPECT_TRUE(LockFileExists(folder));
    ReleaseLockFile();
}

// A leftover file blocks CreateLockFile although nobody holds it. Taking over is a separate step
// through ReadLockFile, which removes the stale file first.
TEST(LockFile, ExistingFileIsLeftAlone)
{
    orvtest::TempDir dir;
    dir.write("orvane.lock", "keep");
    EXPECT_FALSE(CreateLockFile(folderOf(dir), QStringLiteral("x")));
    EXPECT_EQ(orvtest::readFile(dir.file("orvane.lock")), QByteArray("keep"));
}

TEST(LockFile, StaleLockIsReadAndRemoved)
{
    orvtest::TempDir dir;
    const QString folder = folderOf(dir);
    // Written as a plain file with no holder, which is what a lock looks like after its owner has
    // died.
    dir.write("orvane.lock", utf16le(QStringLiteral("C:\\Tasks\\Nightly.buj")));
    QString text;
    double time = 0;
    EXPECT_TRUE(ReadLockFile(folder, text, time));
    EXPECT_EQ(text, QStringLiteral("C:\\Tasks\\Nightly.buj"));
    // Times are in days, so 1/24/60 is one minute. A UTC stamp would be off by the zone offset,
    // 0.042 for one hour, and fail wherever that offset is not zero.
    EXPECT_NEAR(time, Now(), 1.0 / 24 / 60); // local time, written just now
    EXPECT_FALSE(LockFileExists(folder));
    // The first read deleted the file. The second one must also clear the text, or a caller would
    // still see the earlier task path.
    EXPECT_FALSE(ReadLockFile(folder, text, time));
    EXPECT_TRUE(text.isEmpty());
}

TEST(LockFile, LockOfAnotherProcessHolds)
{
    orvtest::TempDir dir;
    const QString folder = folderOf(dir);
    QProcess child;
    // setProcessEnvironment replaces the child's whole environment, so the variable is added to a
    // copy of the current one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORV_LOCK_FOLDER"), folder);
    child.setProcessEnvironment(env);
    // The filter confines the child to the helper. Without it the child would run this test too
    // and start children in turn.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=LockFileChild.HoldLock")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    // Output arrives in pieces and mixed with the test framework's own lines, so it is collected
    // until either answer shows up. Waiting for "failed" as well ends the loop early when the
    // child could not lock.
    while (!out.contains("locked\n") && !out.contains("failed\n") && child.waitForReadyRead(20000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("locked\n")) << out.constData();

    QString text;
    double time = 0;
    EXPECT_FALSE(CreateLockFile(folder, QStringLiteral("mine")));
    EXPECT_FALSE(ReadLockFile(folder, text, time));
    EXPECT_TRUE(LockFileExists(folder));

    child.write("\n");
    child.closeWriteChannel();
    // The child releases the lock before it exits, so waiting for its end makes the next check
    // independent of timing.
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_FALSE(LockFileExists(folder));
    ASSERT_TRUE(CreateLockFile(folder, QStringLiteral("mine")));
    ReleaseLockFile();
    EXPECT_FALSE(LockFileExists(folder));
}

TEST(OrvTexts, SharedTexts)
{
    EXPECT_EQ(BackupResultText(0), QStringLiteral("Unexpected error!"));
    EXPECT_EQ(BackupResultText(7), QStringLiteral("Unexpected error!"));
    EXPECT_EQ(BackupResultText(2), QStringLiteral("Destination path not found!"));
    // 11 takes "th" although it ends in 1. The trailing blank belongs to the text, also for 0.
    EXPECT_EQ(OrdinalText(11), QStringLiteral("11th "));
    EXPECT_EQ(OrdinalText(2), QStringLiteral("2nd "));
    EXPECT_EQ(OrdinalText(0), QStringLiteral("no "));
    // In these four rows the two lowest bits are 2 for Long, 1 for Short, 3 for Verbose and 0 for
    // Off. So 0xC4 is Off although its upper bits equal those of 0xC6.
    EXPECT_EQ(LogModeText(0xC6), QStringLiteral("Long (PES)"));
    EXPECT_EQ(LogModeText(0x45), QStringLiteral("Short (PW)"));
    EXPECT_EQ(LogModeText(0x03), QStringLiteral("Verbose"));
    EXPECT_EQ(LogModeText(0xC4), QStringLiteral("Off"));
    // The step lies between 15 and 16 characters; an empty password gives 0.
    EXPECT_EQ(AesModeForPassword(QString(15, QLatin1Char('x'))), 1);
    EXPECT_EQ(AesModeForPassword(QString(16, QLatin1Char('x'))), 3);
    EXPECT_EQ(AesModeForPassword(QString()), 0);
    // Values are day numbers counted from 1899-12-30 with the time as fraction, so 45000.5 is
    // noon. 0.5 and 219148 (2500-01-01) are both refused.
    EXPECT_EQ(TimestampText(0.5), QStringLiteral("Invalid timestamp"));
    EXPECT_EQ(TimestampText(219148.0), QStringLiteral("Invalid timestamp"));
    EXPECT_EQ(TimestampText(45000.5), QStringLiteral("2023-03-15 12:00:00"));
    // The quotes enclose the whole switch, name included, so a path with blanks stays one
    // argument. The leading blank lets switches be appended to each other.
    EXPECT_EQ(SwitchWithValue(QStringLiteral("ini"), QStringLiteral("C:\\my dir\\a.ini")),
              QStringLiteral(" \"/ini:C:\\my dir\\a.ini\""));
    EXPECT_EQ(SwitchWithNumber(QStringLiteral("wait"), 5), QStringLiteral(" /wait:5"));
    // A list with both kinds counts as a restore task here, and the case of the extension does not
    // matter.
    EXPECT_EQ(TaskKindName(QStringLiteral("a.RSJ,b.buj")), QStringLiteral("Restore task"));
    EXPECT_EQ(TaskKindName(QStringLiteral("x.buj")), QStringLiteral("Backup task"));
    EXPECT_EQ(CopyOperationText(true, true, true),
              QStringLiteral("Uncompressing and decrypting of \"%s\" (%s) to \"%s\""));
    EXPECT_EQ(CopyOperationText(false, false, false), QStringLiteral("Copying of \"%s\" (%s) to \"%s\""));
    EXPECT_EQ(DirModeText(2, 0), QStringLiteral("Separate files - One directory without full path"));
    EXPECT_TRUE(DirModeText(6, 1 << 20).startsWith(QStringLiteral("Zip archive(s) - Separated by drive and subdirectory (<= ")));
    EXPECT_EQ(ExtensionDisplayText(QStringLiteral(".txt")), QStringLiteral("txt"));
    EXPECT_EQ(ExtensionDisplayText(QStringLiteral(".")), QStringLiteral("<ohne>"));
    QString size = QStringLiteral("3 KiB");
    EXPECT_EQ(FileCountText(7, true, size), QStringLiteral("7 files (3 KiB)"));
    EXPECT_TRUE(IsQuietMode(TInteraction::QuietError));
    EXPECT_FALSE(IsQuietMode(TInteraction::Delay));
    EXPECT_TRUE(ShowsErrorMessages(TInteraction::ErrorPrompt));
    EXPECT_FALSE(ShowsErrorMessages(TInteraction::Quiet));
    EXPECT_TRUE(IsInternalFile(true, QStringLiteral("$timestamp.ORVU")));
    EXPECT_FALSE(IsInternalFile(false, QStringLiteral("$timestamp.ORVU")));
}

} // namespace

#include "foundation/FormatSettings.h"
#include "foundation/MemIniFile.h"

namespace {

TEST(OrvTexts, ListAndProgressTexts)
{
    // 0x41 has bits 0 and 6 set: Monday is the lowest bit and Sunday the seventh.
    EXPECT_EQ(WeekdaySetText(0x41), QStringLiteral("Mon,Sun"));
    // The number is a character position, not an item index: position 4 is the "d" inside "cde".
    EXPECT_EQ(CommaItemAt(QStringLiteral("ab,cde,f"), 4), QStringLiteral("cde"));
    EXPECT_EQ(CommaItemAt(QStringLiteral("ab,cde,f"), 0), QStringLiteral("ab"));
    EXPECT_TRUE(CopyProgressText(12000, 20000, 0, 0).startsWith(QStringLiteral("12,000 of 20,000 files copied (")));
    EXPECT_TRUE(CopyProgressText(3, 9, 0, 0).startsWith(QStringLiteral("3 of 9 files copied (")));
}

} // namespace

TEST(ProgramFolders, OldSettingsAreTakenOverOnce)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\cfg\\orvane5\\orvane.ini"), "old settings");
    MigrateOldSettingsFile(QStringLiteral("C:\\cfg\\"), QStringLiteral("orvane.ini"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\cfg\\orvane.ini")), QByteArray("old settings"));

    // An existing settings file is never replaced; a missing old one changes nothing.
    drives.write(QStringLiteral("C:\\cfg\\orvane5\\orvane.ini"), "older settings");
    MigrateOldSettingsFile(QStringLiteral("C:\\cfg\\"), QStringLiteral("orvane.ini"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\cfg\\orvane.ini")), QByteArray("old settings"));
    MigrateOldSettingsFile(QStringLiteral("C:\\cfg\\"), QStringLiteral("other.ini"));
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("C:\\cfg\\other.ini"))));
}

TEST(ProgramFolders, ForcedFoldersFallBackToTheDefault)
{
    orvtest::TempDrives drives;
    // A regular file in the place of a folder makes the creation of C:\file\sub fail for certain.
    drives.write(QStringLiteral("C:\\file"), "x");
    const QString def = QStringLiteral("C:\\default\\");
    EXPECT_EQ(ForceDirectoryOrDefault(QStringLiteral("C:\\a\\b\\c\\"), def), QStringLiteral("C:\\a\\b\\c\\"));
    EXPECT_TRUE(QDir(drives.host(QStringLiteral("C:\\a\\b\\c"))).exists());
    // The default folder is created as well, not just returned.
    EXPECT_EQ(ForceDirectoryOrDefault(QString(), def), def);
    EXPECT_TRUE(QDir(drives.host(QStringLiteral("C:\\default"))).exists());
    // Below a file no folder can be made.
    EXPECT_EQ(ForceDirectoryOrDefault(QStringLiteral("C:\\file\\sub\\"), def), def);
}

TEST(ProgramFolders, ProgramTempFolderLiesBelowTheSystemTemporaryFolder)
{
    orvtest::TempDrives drives;
    orvtest::TempDir outside;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // Points the system's temporary folder into the host directory behind C:, so the result can be
    // expressed with a drive letter.
    qputenv("TMPDIR", QFile::encodeName(drives.root('C') + QStringLiteral("/tmp")));
    QDir().mkpath(drives.root('C') + QStringLiteral("/tmp"));
    const QString temp = GetProgramTempFolder();
    EXPECT_TRUE(temp.startsWith(QStringLiteral("C:\\tmp\\"), Qt::CaseInsensitive)) << temp.toStdString();
    EXPECT_TRUE(temp.endsWith(QStringLiteral("\\Orv\\"))) << temp.toStdString();
    EXPECT_TRUE(QDir(drives.host(temp)).exists());

    // A temporary folder outside every drive is still the private one, reached without a drive
    // letter, never a relative "Orv\" in the current folder.
    const QString cwd = QDir::currentPath();
    qputenv("TMPDIR", QFile::encodeName(outside.path()));
    // Moves the current folder to a known empty place, where a wrongly relative "Orv" would show
    // up in the check below.
    QDir::setCurrent(outside.path());
    const QString undriven = GetProgramTempFolder();
    EXPECT_TRUE(undriven.startsWith(win::tempVolumeRoot())) << undriven.toStdString();
    EXPECT_TRUE(undriven.endsWith(QStringLiteral("\\Orv\\"))) << undriven.toStdString();
    EXPECT_TRUE(QDir(win::hostTempFolder() + QStringLiteral("/Orv")).exists());
    EXPECT_TRUE(win::hostTempFolder().startsWith(outside.path() + QStringLiteral("/orvane-")));
    EXPECT_FALSE(QDir(outside.path() + QStringLiteral("/Orv")).exists());
    QDir::setCurrent(cwd);
    // An unset and an empty variable are treated alike, and both end up unset. The checks above
    // are EXPECT, not ASSERT, so a failed one still reaches this restoring code.
    if (oldTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

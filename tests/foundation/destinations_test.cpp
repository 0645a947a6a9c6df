// Volume-label paths against a private drive table, drive mapping, the destination folder rules
// and the file-system kinds.
#include "foundation/Destinations.h"
#include "foundation/NetShareUtils.h"
#include "foundation/UserPrompter.h"
#include "platform/WinDrives.h"
#include "foundation/ProgramSettings.h"
#include "platform/WinVolume.h"
#include "support/TempDrives.h"

#include <gtest/gtest.h>

namespace {

// Checks how destination paths are resolved: labels to drive letters, drives to shares, paths to
// folder names and roots, and volumes to file-system kinds. The drives come from a TempDrives
// table that a test can change between two calls. CountingPrompter takes the user's place: it
// counts the questions and errors, refuses passwords and lets onRetry decide whether a search goes
// on. The LabelPaths fixture registers it for the life of each test, so a test can check both the
// result and how often the user was asked.
class CountingPrompter : public IUserPrompter
{
public:
    int retries = 0;
    int errors = 0;
    int passwords = 0;
    // The default answer is no, so a search for a missing volume ends after one question unless a
    // test sets its own handler.
    std::function<bool()> onRetry = [] { return false; };
    bool AskRetry(const QString &) override
    {
        // Counted before the handler runs, so onRetry sees a number that includes the current
        // question.
        ++retries;
        return onRetry();
    }
    void ShowError(const QString &) override { ++errors; }
    bool AskPassword(const QString &, const QString &, QString &) override
    {
        ++passwords;
        return false;
    }
};

class LabelPaths : public ::testing::Test
{
protected:
    LabelPaths() : drives({QStringLiteral("C"), QStringLiteral("E"), QStringLiteral("F")})
    {
        // C: has an empty label on purpose: it must neither match an empty label path nor yield a
        // label path of its own.
        drives.setLabel('C', QString());
        // In small letters, while the tests ask for BACKUP1, so a match shows that case does not
        // count.
        drives.setLabel('E', QStringLiteral("backup1"));
        drives.setType('E', win::DriveRemovable);
        drives.setLabel('F', QStringLiteral("OTHER"));
        SetUserPrompter(&prompter);
    }
    // The prompter is a member, so it is unregistered here, before it is destroyed and the
    // registered pointer dangles.
    ~LabelPaths() override { SetUserPrompter(nullptr); }
    orvtest::TempDrives drives;
    CountingPrompter prompter;
};

TEST_F(LabelPaths, ResolvesToTheDriveWithTheLabel)
{
    QString path = QStringLiteral(":BACKUP1:\\Data"), label;
    EXPECT_EQ(FindVolumeByLabel(path, label, false), vlFound);
    EXPECT_EQ(path, QStringLiteral("E:\\Data"));
    // The label is returned as the path spells it, not as the volume does (backup1).
    EXPECT_EQ(label, QStringLiteral("BACKUP1"));
    EXPECT_EQ(ResolveLabelPath(QStringLiteral(":other:\\x\\y")), QStringLiteral("F:\\x\\y"));
    // There is no D: in the table. A path without a label counts as resolvable whether or not its
    // drive exists.
    EXPECT_TRUE(IsLabelPathResolvable(QStringLiteral("D:\\plain")));
}

TEST_F(LabelPaths, MissingVolumeAndEmptyLabelFailCleanly)
{
    const QString label1 = QStringLiteral(":BACKUP1:\\Data");
    QString path = label1, label;
    // Succeeds first, so that the failure after removeDrive shows the drives are searched again on
    // each call.
    EXPECT_EQ(FindVolumeByLabel(path, label, false), vlFound);
    drives.removeDrive('E');
    // The successful call rewrote path to E:\Data, so the label form must be put back before the
    // next search.
    path = label1;
    EXPECT_EQ(FindVolumeByLabel(path, label, false), vlNotFound);
    // A failed search leaves the path as it was, so the caller can try again with it.
    EXPECT_EQ(path, label1);
    EXPECT_FALSE(IsLabelPathResolvable(label1));
    // With false as the last argument, a missing volume is reported without asking the user.
    EXPECT_EQ(prompter.retries, 0);

    // C: has an empty label: an empty label path must not land on it.
    QString empty = QStringLiteral("::\\Data");
    EXPECT_EQ(FindVolumeByLabel(empty, label, false), vlNotFound);
    QString none;
    // An empty path counts as not found, not as an ordinary path.
    EXPECT_EQ(FindVolumeByLabel(none, label, false), vlNotFound);
    QString plain = QStringLiteral("C:\\x");
    EXPECT_EQ(FindVolumeByLabel(plain, label, false), vlOrdinaryPath);
    EXPECT_EQ(plain, QStringLiteral("C:\\x"));
}

TEST_F(LabelPaths, PromptRetriesUntilTheMediumAppears)
{
    drives.setLabel('E', QStringLiteral("elsewhere"));
    // The first search fails and question 1 changes nothing. The second fails too, and question 2
    // renames E:, so the third search finds it. That makes two retries.
    prompter.onRetry = [this] {
        if (prompter.retries == 2)
            drives.setLabel('E', QStringLiteral("BACKUP1"));
        return true;
    };
    QString path = QStringLiteral(":BACKUP1:\\Data"), label;
    EXPECT_EQ(FindVolumeByLabel(path, label, true), vlFound);
    EXPECT_EQ(prompter.retries, 2);
    EXPECT_EQ(path, QStringLiteral("E:\\Data"));
    // With the answer no, the search gives up instead of asking again.
    prompter.onRetry = [] { return false; };
    path = QStringLiteral(":GONE:\\Data");
    EXPECT_EQ(FindVolumeByLabel(path, label, true), vlNotFound);
}

TEST_F(LabelPaths, MakeLabelPathNeedsAReadableLabel)
{
    QString result;
    EXPECT_TRUE(MakeLabelPath(QStringLiteral("F:\\dir"), result));
    EXPECT_EQ(result, QStringLiteral(":OTHER:\\dir"));
    // A path that already names a label passes through with its spelling kept, even though the
    // volume could be looked up.
    EXPECT_TRUE(MakeLabelPath(QStringLiteral(":backup1:\\dir"), result));
    EXPECT_EQ(result, QStringLiteral(":backup1:\\dir"));
    // C: has no label to use, so the call fails, clears the result left by the call before and
    // shows one error.
    EXPECT_FALSE(MakeLabelPath(QStringLiteral("C:\\dir"), result));
    EXPECT_TRUE(result.isEmpty());
    EXPECT_EQ(prompter.errors, 1);
    // An empty label leaves the drive letter in place, as "::\a" could not be resolved again.
    EXPECT_EQ(ReplaceDriveByLabel(QStringLiteral("E:\\a"), QString()), QStringLiteral("E:\\a"));
    EXPECT_EQ(ReplaceDriveByLabel(QStringLiteral("E:\\a"), QStringLiteral("L")), QStringLiteral(":L:\\a"));
}

TEST_F(LabelPaths, ConnectAndStatus)
{
    TNetShareConnection shares;
    QString path = QStringLiteral(":BACKUP1:\\Data");
    EXPECT_TRUE(CheckDestinationAvailable(shares, QString(), path, true));
    // The path is changed in place, so the caller goes on with the drive letter and not with the
    // label.
    EXPECT_EQ(path, QStringLiteral("E:\\Data"));
    // The drive stays in the table and only its medium is gone, so a known drive letter alone does
    // not make a destination available.
    drives.setMediumPresent('E', false);
    path = QStringLiteral("E:\\Data");
    EXPECT_FALSE(CheckDestinationAvailable(shares, QString(), path, true));

    int state = -1;
    QString text;
    DestinationStatusText(QStringLiteral(":NOPE:\\x"), state, text);
    EXPECT_EQ(state, dsNotAvailable);
    EXPECT_EQ(text, QStringLiteral("Backup destination not available"));
    DestinationStatusText(QStringLiteral(":OTHER:\\x"), state, text);
    EXPECT_EQ(state, dsLocalDrive);
    // The text shows the resolved path F:\x, not the label path that was passed in.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Backup destination on local drive F:\\x (")));
    EXPECT_TRUE(text.contains(QStringLiteral(" free of ")));
}

TEST_F(LabelPaths, FreeSpaceOfADestinationNotCreatedYetIsTheDrives)
{
    // a zip file's name and a folder the first run creates: the drive's figures, not "0 B free of 0 B"
    for (const char *dest : {"C:\\Backup\\Documents\\docs.zip", "C:\\Not\\Yet\\There\\"}) {
        int state = -1;
        QString text;
        DestinationStatusText(QLatin1String(dest), state, text);
        EXPECT_EQ(state, dsLocalDrive) << dest;
        EXPECT_TRUE(text.contains(QStringLiteral(" free of "))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("of 0 B)"))) << text.toStdString();
    }
}

TEST(Destinations, MapDrive)
{
    EXPECT_EQ(MapDrive(QStringLiteral("D:\\x"), QStringLiteral("D=\\\\srv\\share")), QStringLiteral("\\\\srv\\share\\x"));
    // The drive letter is compared without regard to case.
    EXPECT_EQ(MapDrive(QStringLiteral("d:\\x"), QStringLiteral("D=\\\\srv\\share")), QStringLiteral("\\\\srv\\share\\x"));
    // A mapping for another drive leaves the path untouched.
    EXPECT_EQ(MapDrive(QStringLiteral("D:\\x"), QStringLiteral("E=\\\\srv\\share")), QStringLiteral("D:\\x"));
}

TEST(Destinations, FolderNamesAndRoots)
{
    const QString drv = QStringLiteral("Drv?");
    // The letter replaces the "?" in capitals, and the folder below the drive is dropped.
    EXPECT_EQ(DriveFolderName(drv, QStringLiteral("c:\\dir")), QStringLiteral("DrvC\\"));
    // A share has no letter, so its whole path becomes the folder name, without the leading
    // backslashes.
    EXPECT_EQ(DriveFolderName(drv, QStringLiteral("\\\\srv\\share\\dir")), QStringLiteral("srv\\share\\dir\\"));
    // Without a "?" in the pattern the letter is appended.
    EXPECT_EQ(DriveFolderName(QStringLiteral("Disk"), QStringLiteral("d:")), QStringLiteral("DiskD\\"));
    EXPECT_EQ(DriveFolderName(drv, QStringLiteral("rel")), QStringLiteral("rel\\"));
    EXPECT_EQ(DriveLetterFromFolder(QStringLiteral("DrvC"), drv), QChar('C'));
    // The way back needs the "?" to know where the letter stands. Without it the result is the
    // null character.
    EXPECT_EQ(DriveLetterFromFolder(QStringLiteral("DrvC"), QStringLiteral("Drv")), QChar(0));

    EXPECT_EQ(GetPathRoot(QStringLiteral("c:\\a\\b")), QStringLiteral("c:\\"));
    EXPECT_EQ(GetPathRoot(QStringLiteral("\\\\srv\\share\\a")), QStringLiteral("\\\\srv\\share\\"));
    // The root of a share ends in a backslash even if the path does not.
    EXPECT_EQ(GetPathRoot(QStringLiteral("\\\\srv\\share")), QStringLiteral("\\\\srv\\share\\"));
    EXPECT_EQ(GetPathRoot(QStringLiteral("rel\\a")), QString());

    EXPECT_EQ(DriveWordPattern(), QStringLiteral("Drv?"));
    SetUiLanguageFunc([] { return QStringLiteral("de"); });
    EXPECT_EQ(DriveWordPattern(), QStringLiteral("Lw?"));
    // The language function is shared by the whole program, so it is taken out again, or later
    // tests would see the German drive word.
    SetUiLanguageFunc(nullptr);

}

TEST(Destinations, FileSystemKinds)
{
    orvtest::TempDrives drives({QStringLiteral("C"), QStringLiteral("E"), QStringLiteral("N")});
    drives.setFileSystem('C', QStringLiteral("NTFS"));
    // Blanks around the name and small letters must not hide the file system.
    drives.setFileSystem('E', QStringLiteral(" exfat "));
    drives.setLabel('E', QStringLiteral("USB"));
    drives.setType('N', win::DriveRemote);
    EXPECT_EQ(GetFileSystemKind(QStringLiteral("C:\\x")), TFileSystem::Ntfs);
    // The label is resolved to E: first, and then that drive's file system is read.
    EXPECT_EQ(GetFileSystemKind(QStringLiteral(":usb:\\x")), TFileSystem::ExtFat);
    EXPECT_EQ(GetFileSystemKind(QStringLiteral(":missing:\\x")), TFileSystem::NotAvailable);
    // A share path is remote by its form, with no entry in the drive table.
    EXPECT_EQ(GetFileSystemKind(QStringLiteral("\\\\srv\\share\\x")), TFileSystem::Remote);
    EXPECT_EQ(GetFileSystemKind(QString()), TFileSystem::NotAvailable);
    EXPECT_EQ(FileSystemKindName(TFileSystem::NotAvailable), QStringLiteral("n/a"));
    EXPECT_EQ(FileSystemKindName(TFileSystem::Cryptomat), QStringLiteral("CryptomatorFS"));
    EXPECT_EQ(FileSystemKindName(TFileSystem::Fat), QStringLiteral("FAT/FAT32"));
}

// One answer on what a file system can do, the platform's: its NTFS-class file systems keep
// streams, permissions and large files, the FAT family none of them.
TEST(Destinations, FileSystemKindsFollowThePlatformsCapability)
{
    orvtest::TempDrives drives({QStringLiteral("C"), QStringLiteral("E")});
    const struct
    {
        const char *name;
        TFileSystem kind;
        // One expected value for three answers: the kind's class, whether permissions are copied,
        // and the platform's own view of the name.
        bool ntfsClass;
    } rows[] = {
        {"ext4", TFileSystem::Ext4, true},   {"xfs", TFileSystem::Ext4, true},     {"tmpfs", TFileSystem::Ext4, true},  {"btrfs", TFileSystem::BTRFS, true},
        {"ext3", TFileSystem::Ext4, true},   {"NTFS", TFileSystem::Ntfs, true},    {"ReFS", TFileSystem::ReFS, true},   {"FAT32", TFileSystem::Fat, false},
        {"FAT", TFileSystem::Fat, false},    {"exFAT", TFileSystem::ExtFat, false}, {"iso9660", TFileSystem::Fat, false},
    };
    for (const auto &row : rows) {
        // E: is renamed for each row, so its kind has to be read anew each time.
        drives.setFileSystem('E', QString::fromLatin1(row.name));
        const TFileSystem kind = GetFileSystemKind(QStringLiteral("E:\\x"));
        EXPECT_EQ(kind, row.kind) << row.name;
        EXPECT_EQ(IsNtfsClassKind(kind), row.ntfsClass) << row.name;
        EXPECT_EQ(CopiesPermissionsOfKind(kind), row.ntfsClass) << row.name;
        EXPECT_EQ(win::isNtfsClass(QString::fromLatin1(row.name)), row.ntfsClass) << row.name;
        // Of the rows above only exFAT gets here. The ones of kind Fat are left out, as iso9660 is
        // among them.
        if (!row.ntfsClass && row.kind != TFileSystem::Fat) {
            EXPECT_TRUE(win::isFatClass(QString::fromLatin1(row.name))) << row.name;
        }
    }
    // No row yields these two kinds, so they are asked directly.
    EXPECT_TRUE(CopiesPermissionsOfKind(TFileSystem::Remote));
    EXPECT_TRUE(CopiesPermissionsOfKind(TFileSystem::Ltfs));
    // the file system of the host folder itself when the table names none
    drives.setFileSystem('E', QString());
    win::VolumeInformation v;
    ASSERT_TRUE(win::getVolumeInformation(QStringLiteral("E:\\"), &v));
    // The host's file system differs between machines, so the two answers are compared with each
    // other and not with a fixed value.
    EXPECT_EQ(IsNtfsClassKind(GetFileSystemKind(QStringLiteral("E:\\x"))), win::isNtfsClass(v.fileSystem)) << v.fileSystem.toStdString();
}

} // namespace

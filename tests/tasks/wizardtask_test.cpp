// The new-task wizard's rules without widgets: the checks of its steps (a table of the cases that
// pass and fail), the comma text of the source folders, and the task made from a filled record,
// read back through the task file code.
#include "tasks/WizardTask.h"

#include "tasks/TaskEditor.h"
#include "tasks/TaskFile.h"

#include "foundation/ProgramSettings.h"
#include "foundation/ProgramContext.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// Calls each step rule directly with literal paths. No drives or files are set up here, so the
// expected results follow from the text of the paths, the FTP flag and the method number alone.
TEST(WizardTask, StepChecks)
{
    // destination root
    EXPECT_TRUE(WizardDestIsRoot(QStringLiteral("E:\\"), false, {}));
    // A lower-case drive letter without the trailing backslash still counts as a root.
    EXPECT_TRUE(WizardDestIsRoot(QStringLiteral("e:"), false, {}));
    EXPECT_FALSE(WizardDestIsRoot(QStringLiteral("E:\\Backup"), false, {}));
    // With the FTP flag set, the root case passes an empty directory as the third argument, while
    // the other passes "Backup".
    EXPECT_TRUE(WizardDestIsRoot(QStringLiteral("ftp://host/"), true, QString()));
    EXPECT_FALSE(WizardDestIsRoot(QStringLiteral("ftp://host/Backup"), true, QStringLiteral("Backup")));

    // overlap of a source with the destination, folder by folder, case ignored
    const QString dest = QStringLiteral("D:\\Data\\Backup");
    // A source overlaps when it is the destination itself or a folder above it, since the backup
    // would then lie inside what is backed up.
    for (const char *s : {"D:\\Data", "d:\\data\\backup", "D:\\"})
        EXPECT_TRUE(WizardSourceOverlapsDest(dest, QLatin1String(s))) << s;
    // "D:\Dat" is a prefix of the destination's text but not a whole folder of its path. A source
    // below the destination does not count either, so the rule works in one direction only.
    for (const char *s : {"D:\\Dat", "D:\\Data\\Backup\\Old", "C:\\Data"})
        EXPECT_FALSE(WizardSourceOverlapsDest(dest, QLatin1String(s))) << s;

    // a drive root picked for the destination
    EXPECT_EQ(WizardPickedTargetDir(QStringLiteral("F:\\")), QStringLiteral("F:\\Backup"));
    // Only a bare root gets "Backup" appended; a picked folder stays as it is.
    EXPECT_EQ(WizardPickedTargetDir(QStringLiteral("F:\\Save")), QStringLiteral("F:\\Save"));

    // the method for several sources
    const QStringList two{QStringLiteral("C:\\A\\Data"), QStringLiteral("D:\\B\\data")};
    // The first list breaks both conditions at once, with names equal but for case and two
    // different drives, so the method number alone decides which result is due. The second list
    // has one drive and distinct names.
    const QStringList sameDrive{QStringLiteral("C:\\A\\Data"), QStringLiteral("C:\\B\\Pics")};
    struct Case { QStringList sources; int mode; TWizardMethodCheck want; } cases[] = {
        {{QStringLiteral("C:\\A")}, 2, TWizardMethodCheck::Ok},            // one source: no check
        {two, 2, TWizardMethodCheck::SeveralDrives},                        // one folder, two drives
        {two, 3, TWizardMethodCheck::NamesNotUnique},                       // root folders "Data", "data"
        {two, 5, TWizardMethodCheck::NamesNotUnique},
        {two, 0, TWizardMethodCheck::Ok},
        {two, 6, TWizardMethodCheck::Ok},
        {two, 1, TWizardMethodCheck::SeveralDrives},
        {two, 4, TWizardMethodCheck::SeveralDrives},
        {sameDrive, 3, TWizardMethodCheck::Ok},
        {sameDrive, 7, TWizardMethodCheck::Ok},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckWizardMethod(c.sources, c.mode), c.want) << c.sources.join(u';').toStdString() << " " << c.mode;

    // the destination at the root of a source drive
    const QStringList work{QStringLiteral("E:\\Work")};
    // With the source on E:, both the root and a folder directly below it count for methods 1 and
    // 2.
    EXPECT_TRUE(WizardDestOnSourceDriveRoot(QStringLiteral("E:\\"), work, 1));
    EXPECT_TRUE(WizardDestOnSourceDriveRoot(QStringLiteral("E:\\Backup"), work, 2));
    // Methods 0 and 7 pass with the very destination that method 1 rejects.
    EXPECT_FALSE(WizardDestOnSourceDriveRoot(QStringLiteral("E:\\"), work, 0));
    EXPECT_FALSE(WizardDestOnSourceDriveRoot(QStringLiteral("E:\\"), work, 7));
    // Two levels below the root is deep enough, and a drive without a source never matters.
    EXPECT_FALSE(WizardDestOnSourceDriveRoot(QStringLiteral("E:\\Save\\Backup"), work, 1));
    EXPECT_FALSE(WizardDestOnSourceDriveRoot(QStringLiteral("F:\\"), work, 1));
}

TEST(WizardTask, DirListCommaText)
{
    // One plain path, then one each with a space, a comma and quotes, the characters that could
    // break a comma-separated list.
    const QStringList dirs{QStringLiteral("C:\\data"), QStringLiteral("C:\\My Files"), QStringLiteral("C:\\a,b"),
                           QStringLiteral("C:\\say \"hi\"")};
    const QString text = WizardDirListText(dirs);
    // Entries with such characters are put in quotes and an inner quote is doubled, while
    // backslashes stay single. Splitting the text must give back the same list.
    EXPECT_EQ(text, QStringLiteral("C:\\data,\"C:\\My Files\",\"C:\\a,b\",\"C:\\say \"\"hi\"\"\""));
    EXPECT_EQ(WizardDirListItems(text), dirs);
}

// Each case fills a wizard record, lets ApplyWizardTask write it to a task file through one
// editor, and compares what a second editor reads from that file.
TEST(WizardTask, RecordBecomesTheTaskFile)
{
    orvtest::TempDrives drives{{"C", "D"}};
    drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\My Work\\w.txt"), "w");
    // Writing this empty file makes the folder that the task files are saved in.
    drives.write(QStringLiteral("C:\\Tasks\\keep"), "");
    // The cases cover both kinds of compression, and encryption with and without a password. Their
    // method numbers must stay distinct, because the task file names are built from them.
    struct Case { int mode; TBackupOptions options; QByteArray pwd; QString zip; } cases[] = {
        {0, {TBackupOption::ZipCompress, TBackupOption::Verify}, {}, {}},
        {2, TBackupOption::GzipCompress, {}, {}},
        {4, TBackupOption::Encrypt, "secret-pw", QStringLiteral("Save-%date%")},
        {5, TBackupOption::Encrypt, {}, {}}, // a cancelled password: encrypted, no fixed password
    };
    for (const Case &c : cases) {
        TBackupTask t;
        // Method 4 gives "C:\Tasks\w4.buj", so no case can read back the file of an earlier one.
        t.NewTaskName = QStringLiteral("C:\\Tasks\\w%1.buj").arg(c.mode);
        t.TargetDir = QStringLiteral("D:\\Backup");
        t.DirList = WizardDirListText({QStringLiteral("C:\\data"), QStringLiteral("C:\\My Work")});
        t.TargetMode = c.mode;
        t.Options = c.options;
        t.EncPwd = c.pwd;
        t.ZipName = c.zip;
        TProgramContext program;
        TTaskEditor editor(program);
        ASSERT_TRUE(ApplyWizardTask(editor, t));
        // A fresh editor makes sure the values come from the file and not from the memory of the
        // editor that wrote it.
        TTaskEditor back(program);
        ASSERT_TRUE(back.OpenTask(t.NewTaskName));
        const TTaskSettings &s = back.Settings();
        // Adds the method number to the message of any check that fails from here to the end of
        // this pass.
        SCOPED_TRACE(c.mode);
        EXPECT_FALSE(s.BuFtp());
        EXPECT_EQ(s.Destination, QStringLiteral("D:\\Backup"));
        EXPECT_EQ(DestModeNumber(s.DestMode), c.mode);
        // Compress is set for either kind, ZipCompress for zip only: method 0 expects both, method
        // 2 only the first, methods 4 and 5 neither.
        EXPECT_EQ(s.Compress, c.options.contains(TBackupOption::ZipCompress) || c.options.contains(TBackupOption::GzipCompress));
        EXPECT_EQ(s.ZipCompress, c.options.contains(TBackupOption::ZipCompress));
        EXPECT_EQ(s.Verify, c.options.contains(TBackupOption::Verify));
        EXPECT_EQ(s.Encrypt, c.options.contains(TBackupOption::Encrypt));
        // Encrypt and FixPwd differ for method 5, where encryption stays on although no password
        // was given.
        EXPECT_EQ(s.FixPwd, !c.pwd.isEmpty());
        if (!c.pwd.isEmpty()) {
            EXPECT_EQ(s.CryptPwd, QString::fromUtf8(c.pwd));
        }
        if (!c.zip.isEmpty()) {
            EXPECT_EQ(s.ZipName, c.zip);
        }
        // Stops the test on a wrong count, as the next lines index both entries. The space in
        // "C:\My Work" also takes the quoted form of the list through the whole path.
        ASSERT_EQ(back.Sources().Count(), 2);
        EXPECT_EQ(back.Sources()[0].VPath, QStringLiteral("C:\\data"));
        EXPECT_EQ(back.Sources()[1].VPath, QStringLiteral("C:\\My Work"));
        EXPECT_EQ(back.Task.ActTaskName, t.NewTaskName);
    }
}

/*
 * Runs the checks of a backup task against a prompter that records every box and gives prepared
 * answers. The checks work on the fixture's own settings and source list, so a test changes those
 * between two calls and the next call sees the new state; a check can also write back, such as a
 * normalised or newly chosen destination. The tests compare the text of the first box as well as
 * the result, which pins the order in which the rules are applied. The record of boxes grows from
 * call to call and has to be cleared before a step that looks at the first one.
 */
#include "tasks/TaskChecks.h"

#include "support/TempDrives.h"

#include <gtest/gtest.h>
#include "foundation/ProgramContext.h"

namespace {

// Records every box and answers as told.
class FakePrompter : public ITaskCheckPrompter
{
public:
    // The prefix tells the kinds of box apart in one list: "E:" for an error, "EC:" for an error
    // with a choice, "C:" for a question, and "FTP" and "DIR:" for the two dialogs.
    void ErrorBox(const QString &Text) override { shown << QStringLiteral("E:") + Text; }
    bool ErrorConfirm(const QString &Text) override
    {
        shown << QStringLiteral("EC:") + Text;
        return answer;
    }
    bool Confirm(const QString &Text) override
    {
        shown << QStringLiteral("C:") + Text;
        // Queued answers are used up from the front; once the queue is empty, the fixed answer
        // counts for every further question.
        return answers.isEmpty() ? answer : answers.takeFirst();
    }
    bool EditFtpSettings(TFtpParams &Params) override
    {
        shown << QStringLiteral("FTP");
        // A cancelled dialog leaves the parameters as they were; only an accepted one fills in the
        // host.
        if (answer)
            Params.Host = QStringLiteral("ftp.example");
        return answer;
    }
    bool SelectFolder(const QString &Title, const QString &, QString &Folder) override
    {
        shown << QStringLiteral("DIR:") + Title;
        // Folder is written even when nothing was chosen; the caller has to go by the return
        // value, which is false for an empty folder.
        Folder = folder;
        return !folder.isEmpty();
    }
    QStringList shown;
    bool answer = true;
    QList<bool> answers;
    QString folder;
};

class TaskChecks : public ::testing::Test
{
protected:
    void add(const QString &path, TSubDirMode mode = TSubDirMode::Normal, const QString &volume = QString())
    {
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), mode);
        e->SPath = path;
        e->VName = volume;
        sources.Add(std::move(e));
    }
    // An empty text when no box was shown makes a missing message fail as a plain comparison
    // instead of reading past the end of the list.
    QString first() const { return prompter.shown.isEmpty() ? QString() : prompter.shown.first(); }

    orvtest::TempDrives drives{{"C", "D", "E"}};
    TTaskSettings settings;
    TSourceList sources;
    FakePrompter prompter;
    TProgramContext program;
    // Members are built in the order they are declared, so this one has to stay below the
    // settings, the sources and the prompter it is built from.
    TTaskChecks checks{program, settings, sources, &prompter};
};

} // namespace

TEST(TaskCheckPaths, NormalizeDestPath)
{
    struct Row
    {
        const char *in;
        const char *out;
    } rows[] = {
        {"D:\\Backup\\\\ New \\", "D:\\Backup\\NewDir\\ New"},
        {"C:", "C:\\"},
        {"C:\\", "C:\\"},
        {"\\\\srv\\share \\x\\", "\\\\srv\\share\\x"},
        {"E:\\a  ", "E:\\a"},
    };
    // An empty part between two backslashes becomes "NewDir", and the two backslashes that open a
    // share do not count as one. Spaces at the end of a part are cut ("share " gives "share")
    // while one in front stays, and the last backslash goes except in a drive root, where a bare
    // "C:" even gains it.
    for (const Row &r : rows)
        EXPECT_EQ(NormalizeDestPath(QLatin1String(r.in)), QLatin1String(r.out)) << r.in;
}

TEST_F(TaskChecks, FirstFailingMessageOfEachCheck)
{
    // no source
    EXPECT_FALSE(checks.CheckTaskSettings());
    // From here on the steps build on each other: sources, settings and answers set in one step
    // are still in force in the next.
    EXPECT_EQ(first(), QStringLiteral("E:You must select at least one directory for backup!"));

    // FTP without host: the question, then the dialog
    add(QStringLiteral("C:\\Data"));
    settings.DestKind = TDestKind::Ftp;
    prompter.shown.clear();
    prompter.answer = false;
    EXPECT_FALSE(checks.CheckTaskSettings());
    // The single entry also shows that the FTP dialog is not opened once the question has been
    // refused.
    EXPECT_EQ(prompter.shown, (QStringList{"C:Please specify FTP server and username"}));
    prompter.answer = true;
    // The fake dialog fills in the host alone, so the user name that the question also asks for is
    // set by hand.
    settings.FtpPar.Username = QStringLiteral("u");
    int changed = 0;
    checks.OnChanged = [&] { ++changed; };
    EXPECT_TRUE(checks.CheckTaskSettings());
    EXPECT_EQ(settings.FtpPar.Host, QStringLiteral("ftp.example"));
    EXPECT_EQ(changed, 1);

    // empty local destination: the question, then the folder picker
    settings.DestKind = TDestKind::Local;
    prompter.shown.clear();
    prompter.answer = false;
    EXPECT_FALSE(checks.CheckTaskSettings());
    EXPECT_EQ(first(), QStringLiteral("EC:Please select a destination directory for your backup!"));
    prompter.answer = true;
    prompter.folder = QStringLiteral("E:\\Chosen");
    QString chosen;
    checks.OnDestinationChosen = [&](const QString &f) { chosen = f; };
    EXPECT_TRUE(checks.CheckTaskSettings());
    EXPECT_EQ(settings.Destination, QStringLiteral("E:\\Chosen"));
    EXPECT_EQ(chosen, QStringLiteral("E:\\Chosen"));
    // The record was not cleared after the refused try, so the folder box is looked for anywhere
    // in it.
    EXPECT_TRUE(prompter.shown.contains(QStringLiteral("DIR:Select destination directory")));

    // overlap
    settings.Destination = QStringLiteral("C:\\Data\\Backup\\");
    prompter.shown.clear();
    EXPECT_FALSE(checks.CheckTaskSettings());
    EXPECT_EQ(first(), QStringLiteral("E:Overlapping of source and destination directories is not allowed!"));
    EXPECT_EQ(settings.Destination, QStringLiteral("C:\\Data\\Backup")); // normalised on the way

    // method: unique last folder names
    settings.Destination = QStringLiteral("E:\\B");
    settings.DestMode = StorageModes::Root;
    // Differs from the last folder of C:\Data only in letter case, which is enough for a clash.
    add(QStringLiteral("D:\\DATA"));
    prompter.shown.clear();
    // An empty folder and -1 mean that the list is checked as it stands, with no new folder and no
    // entry left out.
    EXPECT_FALSE(checks.CheckSourcesForMethod(QString(), QString(), -1));
    EXPECT_EQ(first(), QStringLiteral("E:The selected method \"Separated by root directory\" requires\r\nunique names "
                                      "of the last subdirectory of each selected path!"));

    // method: one source drive
    settings.DestMode = StorageModes::Origin;
    prompter.shown.clear();
    EXPECT_FALSE(checks.CheckSourcesForMethod(QString(), QString(), -1));
    EXPECT_EQ(first(), QStringLiteral("E:If a task contains more than one source drive, you must use\r\neither the method "
                                      "\"Separate files\" and \"Separate directories for drives\"\r\nor \"Zip archive(s)\" "
                                      "and \"Separated by drive and subdirectory\"!"));

    // risky options
    settings.DestMode = StorageModes::Drives;
    settings.SourceDelete = true;
    prompter.shown.clear();
    prompter.answer = false;
    // The caller passes the closing question, so the same warning can end with saving here and
    // with executing further down.
    EXPECT_FALSE(checks.ConfirmRiskyOptions(TaskCheckConsts::rsSaveQuestion()));
    EXPECT_EQ(first(), QStringLiteral("C:You selected the option \"Delete source files after backup\"!\r\nAfter a "
                                      "successful backup, the files will be deleted at source!\r\nDo you really want "
                                      "to save this task?"));
    settings.SourceDelete = false;
    settings.ClearDest = true; // "Differential": the mode as the task's settings hold it
    settings.UseArchive = true;
    prompter.shown.clear();
    EXPECT_FALSE(checks.ConfirmRiskyOptions(TaskCheckConsts::rsExecuteQuestion()));
    EXPECT_EQ(first(), QStringLiteral("C:You selected one of the backup modes \"Full\", \"Differential\" or "
                                      "\"Incremental\"!\r\nThis will delete the destination directory before "
                                      "backup!\r\nDo you really want to execute this task?"));
    // zip methods do not empty the destination; Update asks nothing
    settings.DestMode = StorageModes::OneZip;
    prompter.shown.clear();
    // ClearDest is still on and the prepared answer is still No, so a true result means that no
    // question was asked.
    EXPECT_TRUE(checks.ConfirmRiskyOptions(QString()));
    settings.DestMode = StorageModes::Drives;
    settings.ClearDest = false; // "Update"
    EXPECT_TRUE(checks.ConfirmRiskyOptions(QString()));
    EXPECT_TRUE(prompter.shown.isEmpty());

    // the whole check: illegal character, then the drive root
    settings.Destination = QStringLiteral("E:\\a<b");
    prompter.shown.clear();
    EXPECT_FALSE(checks.CheckTask(TaskCheckConsts::rsSaveQuestion()));
    EXPECT_EQ(first(), QStringLiteral("E:Illegal character in destination directory!"));
    settings.Destination = QStringLiteral("D:\\");
    settings.DestMode = StorageModes::Root;
    // Removes D:\DATA, whose last folder name clashed with C:\Data. With D:\Other in its place the
    // Root method has unique names and the check gets as far as the drive root.
    sources.Delete(1);
    add(QStringLiteral("D:\\Other"));
    prompter.shown.clear();
    EXPECT_FALSE(checks.CheckTask(TaskCheckConsts::rsSaveQuestion()));
    EXPECT_EQ(first(), QStringLiteral("E:Your destination is the root directory of the source drive!\r\nSelect another "
                                      "destination path or the backup method \"Separate directories for drives\"!"));
}

TEST_F(TaskChecks, OverlapByMethodAndEntryKind)
{
    add(QStringLiteral("C:\\Data\\Src"));
    struct Row
    {
        const char *dest;
        TStorageMode method;
        bool ok;
    } rows[] = {
        {"C:\\Data\\Src\\Bak", StorageModes::Drives, false}, // destination inside a source: every method
        {"C:\\Data\\Src\\Bak", StorageModes::OneZip, false},
        {"C:\\Data", StorageModes::Origin, false},           // source inside the destination
        {"C:\\Data", StorageModes::Drives, true},
        {"C:\\Data", StorageModes::OneZip, true},
        {"C:\\DataX", StorageModes::Origin, true},           // a longer name is no parent
    };
    for (const Row &r : rows) {
        settings.Destination = QLatin1String(r.dest);
        settings.DestMode = r.method;
        // Origin does not allow a source below the destination, while Drives and OneZip do:
        // C:\Data as destination of C:\Data\Src fails for the first and passes for the other two.
        EXPECT_EQ(checks.CheckTaskSettings(), r.ok) << r.dest << " " << DestModeNumber(r.method);
    }
    // a list of single files whose folder holds the destination passes
    sources.Clear();
    add(QStringLiteral("C:\\Data"), TSubDirMode::Files);
    settings.Destination = QStringLiteral("C:\\Data\\Bak");
    settings.DestMode = StorageModes::Drives;
    // The same nesting with a Normal entry fails in the first row above; the Files mode of the
    // entry makes the difference.
    EXPECT_TRUE(checks.CheckTaskSettings());
}

TEST_F(TaskChecks, MethodRules)
{
    add(QStringLiteral("C:\\Work\\Photos"));
    add(QStringLiteral("D:\\Archive\\photos"));
    settings.DestMode = StorageModes::Root;
    EXPECT_TRUE(checks.HasDuplicateLastDirNames());
    EXPECT_FALSE(checks.CheckSourcesForMethod(QString(), QString(), -1));
    // a new folder is compared with the entries (but the skipped one), case ignored
    EXPECT_TRUE(checks.CheckSourcesForMethod(QStringLiteral("D:\\Music"), QString(), -1));
    // Leaving out entry 0 does not help, because entry 1 ends in "photos" too. Given a new folder,
    // the check compares just that folder with the list: "Music" passed although the two entries
    // clash with each other.
    EXPECT_FALSE(checks.CheckSourcesForMethod(QStringLiteral("D:\\PHOTOS"), QString(), 0));
    EXPECT_TRUE(checks.CheckSourcesForMethod(QStringLiteral("D:\\PHOTOS"), QString(), -1) == false);
    sources.Delete(1);
    // The one entry left is the one being skipped, so there is nothing to clash with. This is how
    // an entry can be replaced by a folder of the same last name.
    EXPECT_TRUE(checks.CheckSourcesForMethod(QStringLiteral("D:\\photos"), QString(), 0));
    settings.DestMode = StorageModes::ZipRoot;
    EXPECT_FALSE(checks.HasDuplicateLastDirNames()); // a single entry

    // one drive, or the same removable medium under another letter
    sources.Clear();
    add(QStringLiteral("C:\\A"), TSubDirMode::Normal, QStringLiteral("STICK"));
    // The letters C: and E: differ, but an equal volume name makes both entries count as one
    // drive.
    add(QStringLiteral("E:\\B"), TSubDirMode::Normal, QStringLiteral("STICK"));
    settings.DestMode = StorageModes::Origin;
    EXPECT_TRUE(checks.CheckSourcesForMethod(QString(), QString(), -1));
    EXPECT_TRUE(checks.SourcesOnOneDrive());
    sources[1].VName.clear();
    EXPECT_FALSE(checks.SourcesOnOneDrive());
    EXPECT_FALSE(checks.CheckSourcesForMethod(QString(), QString(), -1));
    // Entry 1 on E: is left out, so the new folder is compared with C:\A alone and both are on C:.
    EXPECT_TRUE(checks.CheckSourcesForMethod(QStringLiteral("C:\\New"), QString(), 1));
    settings.DestMode = StorageModes::ZipDir;
    EXPECT_TRUE(checks.CheckSourcesForMethod(QString(), QString(), -1));

    // a failed method check falls back to the first method of its page
    settings.DestMode = StorageModes::OneDir;
    // The sources are still on C: and E:, which neither OneDir nor ZipOrg accepts. The fallback
    // keeps the archive form: separate files go to Drives, zip goes to ZipDir.
    EXPECT_EQ(checks.CheckChangedMethod(), StorageModes::Drives);
    settings.DestMode = StorageModes::ZipOrg;
    EXPECT_EQ(checks.CheckChangedMethod(), StorageModes::ZipDir);
}

TEST_F(TaskChecks, DestinationOnTheSourceDriveRoot)
{
    add(QStringLiteral("E:\\Data"));
    settings.DestMode = StorageModes::Origin;
    for (const char *d : {"E:", "E:\\", "e:\\"}) {
        settings.Destination = QLatin1String(d);
        // The bare letter, the letter with a backslash and the lower-case letter all count as the
        // root of the drive that holds E:\Data.
        EXPECT_TRUE(checks.DestIsSourceDriveRoot()) << d;
    }
    settings.Destination = QStringLiteral("E:\\Backup");
    EXPECT_FALSE(checks.DestIsSourceDriveRoot());
    settings.Destination = QStringLiteral("E:\\");
    settings.DestMode = StorageModes::ZipDir;
    EXPECT_FALSE(checks.DestIsSourceDriveRoot());
    settings.DestMode = StorageModes::Origin;
    // With no source item selected the check reports no conflict, although method and destination
    // are the ones that failed above.
    checks.SourceItemSelected = false;
    EXPECT_FALSE(checks.DestIsSourceDriveRoot());
}

TEST_F(TaskChecks, OverlappingEntriesWhenAdding)
{
    add(QStringLiteral("C:\\Data"));
    add(QStringLiteral("C:\\Files"), TSubDirMode::Files);
    // The result is the index of the entry that overlaps, or -1 for none. The last argument is the
    // index to leave out, which is why the same folder gives -1 on the next line.
    EXPECT_EQ(checks.FindOverlappingSource(QStringLiteral("C:\\Data\\Sub"), false, -1), 0);
    EXPECT_EQ(checks.FindOverlappingSource(QStringLiteral("C:\\Data\\Sub"), false, 0), -1);
    // inside a list of files counts only the other way round
    EXPECT_EQ(checks.FindOverlappingSource(QStringLiteral("C:\\Files\\x"), false, -1), -1);
    EXPECT_EQ(checks.FindOverlappingSourceBoth(QStringLiteral("C:\\"), 0), 1);

    prompter.answer = false;
    EXPECT_FALSE(checks.CheckNewSource(QStringLiteral("C:\\Data\\Sub"), QString(), true));
    // The message counts entries from 1, so index 0 is shown as entry 1.
    EXPECT_EQ(first(), QStringLiteral("C:Overlapping directories:\r\nC:\\Data\\Sub\r\noverlaps existing entry "
                                      "1:\r\nC:\\Data\r\n=> Add directory anyway?"));
    prompter.answer = true;
    EXPECT_TRUE(checks.CheckNewSource(QStringLiteral("C:\\Data\\Sub"), QString(), true));
    prompter.shown.clear();
    // The overlapping entry is the one being replaced, so it is left out and no question comes up.
    EXPECT_TRUE(checks.CheckReplacedSource(QStringLiteral("C:\\Data\\Sub"), QString(), 0));
    EXPECT_TRUE(prompter.shown.isEmpty());
}

TEST_F(TaskChecks, UnattendedPrompterAnswersNo)
{
    // Without a prompter every question counts as refused: a run with nobody present neither
    // confirms the deletion of source files nor gets a destination picked.
    TTaskChecks unattended(program, settings, sources);
    add(QStringLiteral("C:\\Data"));
    settings.SourceDelete = true;
    EXPECT_FALSE(unattended.ConfirmRiskyOptions(QString()));
    settings.Destination.clear();
    EXPECT_FALSE(unattended.CheckTaskSettings());
}

// The task window's rules without a window: adding sources (folders, files, dropped mixtures),
// ordering, availability of entries on drives that come and go, saving, failed saves, export,
// the caption and the keyboard table.
#include "tasks/TaskEditor.h"

#include "foundation/FileUtils.h"
#include "foundation/MemIniFile.h"
#include "foundation/UnicodeIniFile.h"
#include "foundation/ProgramContext.h"
#include "platform/WinDrives.h"

#include "support/TempDrives.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Answers questions as told and records them, but cancels the FTP dialog and the folder picker, so
// a test cannot get a host or a folder from them.
class FakePrompter : public ITaskCheckPrompter
{
public:
    void ErrorBox(const QString &Text) override { shown << QStringLiteral("E:") + Text; }
    bool ErrorConfirm(const QString &Text) override
    {
        shown << QStringLiteral("EC:") + Text;
        return answer;
    }
    bool Confirm(const QString &Text) override
    {
        shown << QStringLiteral("C:") + Text;
        return answer;
    }
    bool EditFtpSettings(TFtpParams &) override { return false; }
    bool SelectFolder(const QString &, const QString &, QString &) override { return false; }
    QStringList shown;
    bool answer = true;
};

// Gives each test a fixed drive C: with two data folders and a work folder, and a removable drive
// E: labelled STICK. The editor is declared last because it is built from the program context and
// the prompter above it.
class TaskEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drives.setType('E', win::DriveRemovable);
        drives.setLabel('E', QStringLiteral("STICK"));
        for (const char *f : {"C:\\data\\docs\\a.txt", "C:\\data\\docs\\b c.txt", "C:\\data\\pics\\p.jpg",
                              "C:\\data\\pics\\q.jpg", "C:\\work\\w.txt", "E:\\stick\\s.txt"})
            drives.write(QLatin1String(f), "x");
        // Errors of the editor go into the same list as the boxes of the prompter, so a test sees
        // both kinds in the order they came.
        editor.OnError = [this](const QString &t) { prompter.shown << QStringLiteral("ERR:") + t; };
    }
    QStringList paths() const
    {
        QStringList out;
        for (int i = 0; i < editor.Task.Sources.Count(); ++i)
            out << editor.Task.Sources[i].SPath;
        return out;
    }

    orvtest::TempDrives drives{{"C", "E"}};
    FakePrompter prompter;
    TProgramContext program;
    TTaskEditor editor{program, &prompter};
};

} // namespace

TEST_F(TaskEditor, DroppedFoldersAndFilesOfSeveralFoldersGiveOneFileEntryPerFolder)
{
    // a folder, then files of two folders mixed (a search result dropped from a file manager)
    const int added = editor.AddDroppedPaths({QStringLiteral("C:\\work"), QStringLiteral("C:\\data\\docs\\a.txt"),
                                              QStringLiteral("C:\\data\\pics\\p.jpg"),
                                              QStringLiteral("C:\\data\\docs\\b c.txt"),
                                              QStringLiteral("C:\\data\\pics\\q.jpg"),
                                              QStringLiteral("C:\\nothing\\here.txt")});
    // Six paths give three entries: the folder itself, one entry for the two files in docs and one
    // for the two in pics. The file that does not exist is left out without an entry.
    EXPECT_EQ(added, 3);
    ASSERT_EQ(editor.Task.Sources.Count(), 3);
    // The entries stand in the order in which their folder first turned up in the drop, although
    // the files of docs and pics came mixed.
    EXPECT_EQ(paths(), (QStringList{QStringLiteral("C:\\work"), QStringLiteral("C:\\data\\docs"),
                                    QStringLiteral("C:\\data\\pics")}));
    const TExtensionList &docs = editor.Task.Sources[1];
    EXPECT_EQ(docs.SubDirMode, TSubDirMode::Files);
    EXPECT_EQ(docs.FFilter.Mode(), TFilterMode::Include);
    // The picked names become an include filter joined by bars. A name with a space needs no
    // quotes there, unlike in the comma text of a file list.
    EXPECT_EQ(docs.FFilter.Filter(), QStringLiteral("a.txt|b c.txt"));
    EXPECT_EQ(docs.DirMask, QStringList{QStringLiteral("*")});
    EXPECT_EQ(editor.Task.Sources[2].FFilter.Filter(), QStringLiteral("p.jpg|q.jpg"));
    // each file entry counts exactly the files picked in its folder
    EXPECT_EQ(docs.ICount, 2);
    EXPECT_EQ(editor.Task.Sources[2].ICount, 2);
    EXPECT_EQ(editor.EditStatus(), TEditStatus::Changed);
    // The folder mask of the file entries is also added to the mask list of the task.
    EXPECT_TRUE(editor.Task.Settings.MaskExprs.contains(QStringLiteral("*")));
}

TEST_F(TaskEditor, OverlapAndMissingFolders)
{
    // The result is the index of the new entry, or -1 when nothing was added.
    ASSERT_EQ(editor.AddSourceFolder(QStringLiteral("C:\\data"), false), 0);
    prompter.answer = false; // "Add directory anyway?" No
    EXPECT_EQ(editor.AddSourceFolder(QStringLiteral("C:\\data\\docs"), false), -1);
    ASSERT_EQ(prompter.shown.size(), 1);
    EXPECT_TRUE(prompter.shown[0].startsWith(QStringLiteral("C:Overlapping directories:")));
    prompter.answer = true;
    EXPECT_EQ(editor.AddSourceFolder(QStringLiteral("C:\\data\\docs"), false), 1);
    // a folder that is not there on a present drive: not found, nothing added
    prompter.shown.clear();
    EXPECT_EQ(editor.AddSourceFolder(QStringLiteral("C:\\gone"), false), -1);
    EXPECT_EQ(prompter.shown, QStringList{QStringLiteral("ERR:Directory \"C:\\gone\" not found!")});
    // a drive that is not there: added unscanned, unavailable
    EXPECT_EQ(editor.AddSourceFolder(QStringLiteral("X:\\offline"), false), 2);
    // No drive X: was set up, which is treated differently from a missing folder on a drive that
    // is there: the entry is kept, and no error is reported.
    EXPECT_FALSE(editor.Task.Sources[2].IsAvailable);
    EXPECT_EQ(editor.Task.Sources.Count(), 3);
}

TEST_F(TaskEditor, GreyEntriesFollowTheirDrive)
{
    ASSERT_EQ(editor.AddSourceFolder(QStringLiteral("E:\\stick"), false), 0);
    // The label of the removable drive is stored with the entry, so the medium can be told by
    // name.
    EXPECT_EQ(editor.Task.Sources[0].VName, QStringLiteral("STICK"));
    EXPECT_TRUE(editor.Task.Sources[0].IsAvailable);
    // The return value says whether the state of an entry has changed, not whether the entries are
    // available: nothing has happened since the entry was added, so it is false.
    EXPECT_FALSE(editor.UpdateSourceStates());
    drives.setMediumPresent('E', false);
    EXPECT_TRUE(editor.UpdateSourceStates());
    EXPECT_FALSE(editor.Task.Sources[0].IsAvailable);
    drives.setMediumPresent('E', true);
    EXPECT_TRUE(editor.UpdateSourceStates());
    EXPECT_TRUE(editor.Task.Sources[0].IsAvailable);
}

TEST_F(TaskEditor, MovingAndSorting)
{
    for (const char *p : {"C:\\work", "C:\\data\\pics", "C:\\data\\docs"})
        editor.AddSourceFolder(QLatin1String(p), false);
    // inserted behind the selected one each time
    EXPECT_EQ(paths(), (QStringList{QStringLiteral("C:\\work"), QStringLiteral("C:\\data\\pics"),
                                    QStringLiteral("C:\\data\\docs")}));
    editor.SetEditStatus(TEditStatus::Saved);
    editor.Selected = 0;
    // Set directly and not through SetSortDirs, so the list is not sorted here and keeps the order
    // of adding.
    editor.SortDirs = true;
    EXPECT_FALSE(editor.MoveSelected(-1)); // the first one up: no change, sorting off all the same
    EXPECT_FALSE(editor.SortDirs);
    EXPECT_EQ(editor.EditStatus(), TEditStatus::Saved);
    // Moves C:\work from place 0 to 1, which gives pics, work, docs. The selection goes along with
    // the entry.
    EXPECT_TRUE(editor.MoveSelected(1));
    EXPECT_EQ(editor.Selected, 1);
    EXPECT_EQ(editor.EditStatus(), TEditStatus::Changed);
    EXPECT_EQ(paths()[1], QStringLiteral("C:\\work"));
    editor.SetSortDirs(true); // the selected entry stays selected at its new place
    EXPECT_EQ(paths(), (QStringList{QStringLiteral("C:\\data\\docs"), QStringLiteral("C:\\data\\pics"),
                                    QStringLiteral("C:\\work")}));
    // Sorting puts C:\work last, so the selected index goes from 1 to 2 with it.
    EXPECT_EQ(editor.Selected, 2);
}

TEST_F(TaskEditor, SavingFailedSaveAndExport)
{
    const QString file = QStringLiteral("C:\\Tasks\\t.buj");
    // Writing a file creates C:\Tasks; saving into a folder that does not exist fails, as a step
    // further down shows.
    drives.write(QStringLiteral("C:\\Tasks\\keep"), "");
    editor.Task.Settings.Destination = QStringLiteral("C:\\backup");
    editor.AddSourceFolder(QStringLiteral("C:\\work"), false);
    editor.AddSourceFolder(QStringLiteral("C:\\data\\docs"), false);
    editor.Task.Settings.BackupCount = 7;
    ASSERT_TRUE(editor.SaveTaskUnderName(file));
    EXPECT_EQ(editor.EditStatus(), TEditStatus::Saved);
    EXPECT_EQ(editor.CaptType, TACaptionType::BuTask);
    EXPECT_EQ(editor.Task.Settings.BackupCount, 1); // a new name starts the version count
    // Kept to prove later that a refused save and a refused export leave the file unchanged to the
    // byte.
    const QByteArray saved = drives.read(file);

    // a failed save (the folder is gone) keeps the changes, the name and the status
    editor.Changed();
    EXPECT_FALSE(editor.SaveTaskUnderName(QStringLiteral("C:\\NoSuchFolder\\x.buj")));
    EXPECT_EQ(editor.EditStatus(), TEditStatus::Changed);
    // The name must not move to the file that could not be written, or the next plain save would
    // go to the wrong place.
    EXPECT_EQ(editor.Task.ActTaskName, file);
    EXPECT_EQ(editor.Task.Sources.Count(), 2);
    // a read-only task file cannot be overwritten: it stays whole
    ASSERT_EQ(FileSetAttr(file, faReadOnly, true), 0);
    EXPECT_FALSE(editor.SaveCurrentTask());
    EXPECT_EQ(editor.EditStatus(), TEditStatus::Changed);
    EXPECT_EQ(drives.read(file), saved);
    FileSetAttr(file, 0, true);

    // export never writes over the open task's own file (in any letter case)
    EXPECT_FALSE(editor.ExportTask(QStringLiteral("c:\\tasks\\T.BUJ"), {1}));
    // The flag tells the caller why the export was refused, so that this case can be told from a
    // failed write.
    EXPECT_TRUE(editor.ExportSameFile);
    EXPECT_EQ(drives.read(file), saved);
    // The list holds indexes of entries: 1 is C:\data\docs, the second one added.
    ASSERT_TRUE(editor.ExportTask(QStringLiteral("C:\\Tasks\\part.buj"), {1}));
    EXPECT_EQ(editor.Task.ActTaskName, file);
    // An export is a copy on the side: the open task keeps its name and stays changed.
    EXPECT_EQ(editor.EditStatus(), TEditStatus::Changed);
    TTaskFile part(program);
    ASSERT_TRUE(part.LoadTaskFile(QStringLiteral("C:\\Tasks\\part.buj"), true, TInteraction::None));
    ASSERT_EQ(part.Sources.Count(), 1);
    EXPECT_EQ(part.Sources[0].SPath, QStringLiteral("C:\\data\\docs"));

    // import adds the other task's entries and marks the task changed
    editor.SetEditStatus(TEditStatus::Saved);
    EXPECT_TRUE(editor.ImportTask(QStringLiteral("C:\\Tasks\\part.buj")));
    // C:\data\docs is already in the list and is still added again, which makes three.
    EXPECT_EQ(editor.Task.Sources.Count(), 3);
    EXPECT_EQ(editor.EditStatus(), TEditStatus::Changed);
    EXPECT_EQ(editor.Task.ActTaskName, file);
}

TEST_F(TaskEditor, InitTaskOfAMissingFileKeepsItsName)
{
    EXPECT_FALSE(editor.InitTask(QStringLiteral("C:\\Tasks\\gone.buj")));
    EXPECT_EQ(editor.CaptType, TACaptionType::NewTask);
    // The load fails, but the caption keeps the name without folder and extension, so the task can
    // be filled in and saved under it.
    EXPECT_EQ(editor.Caption().Label, QStringLiteral("New task: gone"));
    EXPECT_TRUE(editor.Task.Sources.IsEmpty());
}

TEST(TaskEditorRules, CaptionTexts)
{
    // The note is a comma text: first,"second line" has two items and adds two lines to the hint.
    // The mark (S) for synchronisation goes to the short label alone, which also drops the folder
    // and the extension.
    struct Case
    {
        TACaptionType type;
        const char *file, *note;
        bool sync;
        const char *label, *hint;
    } cases[] = {
        {TACaptionType::New, "", "", false, "New backup task", "New backup task"},
        {TACaptionType::NewTask, "C:\\T\\daily.buj", "", false, "New task: daily", "New task: C:\\T\\daily.buj"},
        {TACaptionType::BuTask, "C:\\T\\daily.buj", "first,\"second line\"", true, "Backup task: daily (S)",
         "Backup task: C:\\T\\daily.buj\r\nfirst\r\nsecond line"},
    };
    for (const Case &c : cases) {
        const TTaskCaption t = TaskCaptionText(c.type, QLatin1String(c.file), QLatin1String(c.note), c.sync);
        EXPECT_EQ(t.Label, QLatin1String(c.label));
        EXPECT_EQ(t.Hint, QLatin1String(c.hint));
    }
}

TEST(TaskEditorRules, FileListCommaTextAndGroups)
{
    const QStringList names{QStringLiteral("a.txt"), QStringLiteral("b c.txt"), QStringLiteral("say \"hi\".txt")};
    const QString text = FileListCommaText(names);
    // An item with a space or a quote is put in quotes, and a quote inside it is doubled; a plain
    // name stays bare. Splitting the text must give back the three names exactly.
    EXPECT_EQ(text, QStringLiteral("a.txt,\"b c.txt\",\"say \"\"hi\"\".txt\""));
    EXPECT_EQ(SplitFileListCommaText(text), names);
    const QList<QStringList> g = GroupFilesByFolder(
        {QStringLiteral("C:\\A\\1"), QStringLiteral("C:\\B\\2"), QStringLiteral("c:\\a\\3")});
    ASSERT_EQ(g.size(), 2);
    // C:\A and c:\a are one folder, since letter case is ignored when grouping. Each path keeps
    // the spelling it came with.
    EXPECT_EQ(g[0], (QStringList{QStringLiteral("C:\\A\\1"), QStringLiteral("c:\\a\\3")}));
}

TEST(TaskEditorRules, KeyboardTable)
{
    struct Case
    {
        int key;
        bool ctrl, shift, alt, onDriveId;
        TTaskKey want;
    } cases[] = {
        {Qt::Key_F2, false, false, false, false, TTaskKey::HelpOverview},
        {Qt::Key_F5, false, false, false, false, TTaskKey::Refresh},
        {Qt::Key_F10, false, false, false, false, TTaskKey::MainMenu},
        {Qt::Key_F11, false, false, false, false, TTaskKey::ShowHint},
        {Qt::Key_F12, false, false, false, false, TTaskKey::HelperMenu},
        {Qt::Key_F5, true, false, false, false, TTaskKey::NoKey}, // function keys only without Ctrl
        {Qt::Key_Return, false, false, false, true, TTaskKey::DriveIdClick},
        {Qt::Key_Return, false, false, false, false, TTaskKey::NoKey},
        {Qt::Key_B, true, false, false, false, TTaskKey::SourceList},
        {Qt::Key_D, true, false, false, false, TTaskKey::AddFolderDialog},
        {Qt::Key_F, true, false, false, false, TTaskKey::FileSelection},
        {Qt::Key_O, true, false, false, false, TTaskKey::Options},
        {Qt::Key_S, true, false, false, false, TTaskKey::Settings},
        {Qt::Key_T, true, false, false, false, TTaskKey::SelectDest},
        {Qt::Key_U, true, false, false, false, TTaskKey::SubDirMode},
        {Qt::Key_Y, true, false, false, false, TTaskKey::Types},
        {Qt::Key_A, true, true, false, false, TTaskKey::ApplyDirMasks},
        {Qt::Key_B, true, true, false, false, TTaskKey::BackupPreview},
        {Qt::Key_D, true, true, false, false, TTaskKey::EditDirMasks},
        {Qt::Key_F, true, true, false, false, TTaskKey::EditNameFilter},
        {Qt::Key_Y, true, true, false, false, TTaskKey::EditTypeFilter},
        {Qt::Key_O, true, true, false, false, TTaskKey::NoKey},
        {Qt::Key_B, false, false, false, false, TTaskKey::NoKey},
        {Qt::Key_B, true, false, true, false, TTaskKey::NoKey},
    };
    // A combination must fit exactly and does not fall back to a simpler one: Ctrl+O opens the
    // options, but Ctrl+Shift+O gives nothing. Alt switches the letter keys off even when Ctrl is
    // down, and Return counts only while the drive id has the focus.
    for (const Case &c : cases)
        EXPECT_EQ(TaskWindowKey(c.key, c.ctrl, c.shift, c.alt, c.onDriveId), c.want) << c.key << c.ctrl << c.shift;
}

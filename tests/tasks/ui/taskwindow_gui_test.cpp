// The task window offscreen, driven by object name: a task is built from folders and files,
// saved, reopened and compared with the task file expected; the save question on closing in
// each case; save-as; drag and drop from a file manager; grey entries of a drive that goes and
// comes back; the keyboard table; and a task made in the window run by the real orvane.
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/SourceDrag.h"
#include "tasks/ui/SourceListTools.h"
#include "tasks/ui/SelectionPages.h"
#include "tasks/TaskFile.h"

#include "foundation/FileUtils.h"
#include "foundation/MemIniFile.h"
#include "foundation/UnicodeIniFile.h"
#include "platform/WinDrives.h"
#include "platform/WinPath.h"
#include "ui/ShellCtrls.h"
#include "ui/Timer.h"

#include "support/ProgramRun.h"
#include "foundation/ProgramSettings.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/Children.h"
#include "support/gui/ModalDriver.h"
#include "foundation/ProgramContext.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QDirIterator>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <array>

using orvtest::ModalDriver;

namespace {

using orvtest::child;

void clickButton(QWidget *w, const char *name) { child<QAbstractButton>(w, name)->click(); }

using orvtest::answer;

class TaskWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drives.setType('E', win::DriveRemovable);
        drives.setLabel('E', QStringLiteral("STICK"));
        for (const char *f : {"C:\\data\\docs\\a.txt", "C:\\data\\docs\\b c.txt", "C:\\data\\docs\\sub\\deep.txt",
                              "C:\\data\\pics\\p.jpg", "C:\\data\\pics\\q.jpg", "C:\\data\\pics\\r.jpg",
                              "C:\\work\\w.txt", "E:\\stick\\s.txt"})
            drives.write(QLatin1String(f), QByteArray(f));
        drives.write(QStringLiteral("C:\\Tasks\\keep"), "");
    }
    void TearDown() override { orvtest::closeLeftoverWindows(); }

    std::unique_ptr<TBackupForm> Open(const QString &file = QString())
    {
        auto form = std::make_unique<TBackupForm>(program, &settings);
        form->ActTaskName = file;
        form->PickFolder = [this](const QString &, const QString &) { return folders.isEmpty() ? QString() : folders.takeFirst(); };
        form->PickFiles = [this](const QString &, const QString &) { return files; };
        form->PickSaveFile = [this](const QString &, const QString &, const QString &) { return saveName; };
        form->PickOpenFile = [this](const QString &, const QString &) { return openName; };
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // Two folder entries and a file entry, with a destination, made through the controls.
    void BuildTask(TBackupForm *form)
    {
        child<QComboBox>(form, "DestCombo")->setEditText(QStringLiteral("C:\\backup"));
        folders = {QStringLiteral("C:\\data\\docs"), QStringLiteral("C:\\work")};
        clickButton(form, "btFolder");
        clickButton(form, "btFolder");
        files = {QStringLiteral("C:\\data\\pics\\p.jpg"), QStringLiteral("C:\\data\\pics\\q.jpg")};
        clickButton(form, "btAddFile");
    }

    static QStringList listTexts(TBackupForm *form)
    {
        QStringList out;
        auto *box = child<QListWidget>(form, "SelectedDirBox");
        for (int i = 0; i < box->count(); ++i)
            out << box->item(i)->text();
        return out;
    }

    orvtest::TempDrives drives{{"C", "E"}};
    TProgramContext program; // the program settings and folders the window is handed
    TTaskWindowSettings settings;
    QStringList folders, files;
    QString saveName, openName;
};

// The task file the window must write for BuildTask (the keys that say what is backed up).
const char *const kExpected[][3] = {
    {"Global", "FtpBackup", "0"},
    {"Global", "Destination", "C:\\backup"},
    {"Global", "DestMode", "0"},
    {"Global", "DirCount", "3"},
    {"Dir000", "Enabled", "1"},
    {"Dir000", "Source", "C:\\data\\docs"},
    {"Dir000", "FileMode", "0"},
    {"Dir000", "FilterMode", "0"},
    {"Dir000", "FileCount", "3"},
    {"Dir001", "Enabled", "1"},
    {"Dir001", "Source", "C:\\work"},
    {"Dir001", "FileMode", "0"},
    {"Dir001", "FileCount", "1"},
    {"Dir002", "Enabled", "1"},
    {"Dir002", "Source", "C:\\data\\pics"},
    {"Dir002", "FileMode", "1"},
    {"Dir002", "FilterMode", "1"},
    {"Dir002", "Regular", "0"},
    {"Dir002", "Filter", "p.jpg|q.jpg"},
    {"Dir002", "FileCount", "2"},
};

void expectTaskFile(const QString &file)
{
    auto ini = TUnicodeIniFile::CreateForRead(file);
    for (const auto &k : kExpected)
        EXPECT_EQ(ini->ReadString(QLatin1String(k[0]), QLatin1String(k[1]), QStringLiteral("<missing>")),
                  QLatin1String(k[2]))
            << k[0] << "/" << k[1];
    EXPECT_FALSE(ini->SectionExists(QStringLiteral("Dir003")));
}

} // namespace

TEST_F(TaskWindow, TaskMadeFromControlsIsSavedAndReopened)
{
    auto form = Open();
    EXPECT_EQ(child<QLabel>(form.get(), "laTaskName")->text(), QStringLiteral("New backup task"));
    BuildTask(form.get());
    EXPECT_EQ(listTexts(form.get()).size(), 3);
    EXPECT_TRUE(child<QAbstractButton>(form.get(), "sbSaveTask")->isEnabled());

    saveName = QStringLiteral("C:\\Tasks\\made"); // the extension is added
    clickButton(form.get(), "sbSaveTask");        // an unnamed task asks for a name
    const QString file = QStringLiteral("C:\\Tasks\\made.buj");
    ASSERT_TRUE(FileExists(file));
    EXPECT_EQ(form->SavedTaskName, file);
    EXPECT_EQ(child<QLabel>(form.get(), "laTaskName")->text(), QStringLiteral("Backup task: made"));
    EXPECT_FALSE(child<QAbstractButton>(form.get(), "sbSaveTask")->isEnabled());
    expectTaskFile(file);
    const QStringList shown = listTexts(form.get());
    EXPECT_TRUE(form->close()); // saved: no question
    EXPECT_EQ(settings.RecentTasks.value(0), file);
    EXPECT_EQ(settings.LastDest, QStringLiteral("C:\\backup"));
    EXPECT_EQ(settings.DestHistory.value(0), QStringLiteral("C:\\backup"));

    // the window's sections survive a restart of the program
    {
        TMemIniFile ini{QString()};
        SaveTaskWindowSettings(ini, settings, 96);
        TTaskWindowSettings read;
        TTaskWindowMetrics m;
        m.DefWidth = 900;
        m.DefHeight = 620;
        LoadTaskWindowSettings(ini, read, m, TTimePeriod());
        EXPECT_EQ(read.LastDest, settings.LastDest);
        EXPECT_EQ(read.DestHistory, settings.DestHistory);
        EXPECT_EQ(read.RecentTasks, settings.RecentTasks);
        EXPECT_EQ(read.UForm.FormPos.w, settings.UForm.FormPos.w);
        settings.LastDest.clear();
        settings.DestHistory.clear();
        settings.RecentTasks.clear();
        settings.LastDest = read.LastDest;
        settings.DestHistory = read.DestHistory;
        settings.RecentTasks = read.RecentTasks;
    }
    {
        auto fresh = Open(); // a new task starts at the last destination, its history in the box
        auto *box = child<QComboBox>(fresh.get(), "DestCombo");
        EXPECT_EQ(box->currentText(), QStringLiteral("C:\\backup"));
        EXPECT_EQ(box->count(), 1);
        EXPECT_TRUE(fresh->close());
    }

    // reopened (as from the command line or the main window's edit command)
    auto again = Open(file);
    EXPECT_EQ(child<QLabel>(again.get(), "laTaskName")->text(), QStringLiteral("Backup task: made"));
    EXPECT_EQ(listTexts(again.get()), shown);
    EXPECT_EQ(child<QComboBox>(again.get(), "DestCombo")->currentText(), QStringLiteral("C:\\backup"));
    // saved again unchanged under another name: the same task file
    saveName = QStringLiteral("C:\\Tasks\\copy.buj");
    clickButton(again.get(), "sbSaveTaskAs");
    expectTaskFile(saveName);
}

// With the program setting "Always scan directories on opening the task editor" the selected
// entry is counted anew when the window opens; without it the counts of the file stay.
TEST_F(TaskWindow, OpeningCountsTheSelectedEntryAnewWhenTheSettingSaysSo)
{
    const QString file = QStringLiteral("C:\\Tasks\\stale.buj");
    {
        TTaskFile task(program);
        task.ResetTask();
        task.Settings.Destination = QStringLiteral("C:\\backup");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data\\docs");
        e->ICount = 1; // the folder holds three files by now
        e->IBytes = 1;
        task.Sources.Add(std::move(e));
        ASSERT_TRUE(task.SaveTaskFile(file));
    }
    for (const bool scan : {true, false}) {
        SCOPED_TRACE(scan);
        program.Settings.StartSettings.ScanOnStart = scan;
        auto form = Open(file);
        form->Selection->WaitForRescan();
        QCoreApplication::processEvents();
        ASSERT_EQ(form->Editor.Sources().Count(), 1);
        EXPECT_EQ(form->Editor.Sources()[0].ICount, scan ? 3 : 1);
        EXPECT_FALSE(child<QAbstractButton>(form.get(), "sbSaveTask")->isEnabled()); // nothing to save
        EXPECT_TRUE(form->close());
    }
}

TEST_F(TaskWindow, SaveQuestionOnClose)
{
    // a named task, changed: Cancel keeps the window open and the file as it was
    auto form = Open();
    BuildTask(form.get());
    saveName = QStringLiteral("C:\\Tasks\\named.buj");
    clickButton(form.get(), "sbSaveTask");
    const QByteArray saved = drives.read(saveName);
    folders = {QStringLiteral("E:\\stick")};
    clickButton(form.get(), "btFolder");
    {
        ModalDriver d;
        QString text;
        d.step([&text](QWidget *w) {
            for (QLabel *l : w->findChildren<QLabel *>())
                text += l->text();
        });
        d.step(answer(mrCancel));
        EXPECT_FALSE(form->close());
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(text.contains(QStringLiteral("Save changed task to \"named.buj\"?"))) << text.toStdString();
    }
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(drives.read(saveName), saved);
    // No: closes without saving
    {
        ModalDriver d;
        d.step(answer(mrNo));
        EXPECT_TRUE(form->close());
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(drives.read(saveName), saved);

    // Yes: saved under its name, then closed
    form = Open(saveName);
    folders = {QStringLiteral("E:\\stick")};
    clickButton(form.get(), "btFolder");
    {
        ModalDriver d;
        d.step(answer(mrYes));
        EXPECT_TRUE(form->close());
        EXPECT_TRUE(d.done());
    }
    TTaskFile t(program);
    ASSERT_TRUE(t.LoadTaskFile(saveName, true, TInteraction::None));
    EXPECT_EQ(t.Sources.Count(), 4);

    // a new task: "Save new backup task?"; No closes without a file, Yes asks for a name
    form = Open();
    BuildTask(form.get());
    {
        ModalDriver d;
        d.step(answer(mrNo));
        EXPECT_TRUE(form->close());
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(form->SavedTaskName.isEmpty());
    form = Open();
    BuildTask(form.get());
    saveName = QStringLiteral("C:\\Tasks\\fresh.buj");
    {
        ModalDriver d;
        d.step(answer(mrYes));
        EXPECT_TRUE(form->close());
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(form->SavedTaskName, saveName);
    expectTaskFile(saveName);
}

TEST_F(TaskWindow, SaveAsRetargetsTheWindow)
{
    auto form = Open();
    BuildTask(form.get());
    saveName = QStringLiteral("C:\\Tasks\\first.buj");
    clickButton(form.get(), "sbSaveTask");
    const QByteArray first = drives.read(saveName);
    form->Editor.Settings().BackupCount = 9;
    saveName = QStringLiteral("C:\\Tasks\\second.buj");
    clickButton(form.get(), "sbSaveTaskAs");
    EXPECT_EQ(form->Editor.Task.ActTaskName, saveName);
    EXPECT_EQ(form->Editor.Settings().BackupCount, 1);
    EXPECT_EQ(child<QLabel>(form.get(), "laTaskName")->text(), QStringLiteral("Backup task: second"));
    // later saves go to the new file; the old one stays
    folders = {QStringLiteral("E:\\stick")};
    clickButton(form.get(), "btFolder");
    clickButton(form.get(), "sbSaveTask");
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Tasks\\first.buj")), first);
    TTaskFile t(program);
    ASSERT_TRUE(t.LoadTaskFile(saveName, true, TInteraction::None));
    EXPECT_EQ(t.Sources.Count(), 4);
}

TEST_F(TaskWindow, SaveAsAsksWhatBecomesOfAFixedPassword)
{
    auto form = Open();
    BuildTask(form.get());
    saveName = QStringLiteral("C:\\Tasks\\first.buj");
    clickButton(form.get(), "sbSaveTask");
    TTaskSettings &s = form->Editor.Settings();
    const auto arm = [&s] {
        s.Encrypt = true;
        s.FixPwd = true;
        s.SetCryptPwd(QStringLiteral("secret one"));
    };
    arm();
    QString title;
    // closing the question ends the save
    {
        ModalDriver d;
        d.step([&title](QWidget *w) { title = w->windowTitle(); }).key(Qt::Key_Escape);
        saveName = QStringLiteral("C:\\Tasks\\cancelled.buj");
        clickButton(form.get(), "sbSaveTaskAs");
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(title, QStringLiteral("Backup task: first.buj"));
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\Tasks\\cancelled.buj")));
    // retain
    {
        ModalDriver d;
        d.click(QStringLiteral("Retain"));
        saveName = QStringLiteral("C:\\Tasks\\retained.buj");
        clickButton(form.get(), "sbSaveTaskAs");
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(s.FixPwd);
    EXPECT_EQ(s.CryptPwd, QStringLiteral("secret one"));
    // edit: the new password is stored with the new file
    {
        ModalDriver d;
        d.click(QStringLiteral("Edit")).stepNew([](QWidget *w) {
            child<QLineEdit>(w, "edtPwd")->setText(QStringLiteral("secret two"));
            child<QLineEdit>(w, "edtRepPwd")->setText(QStringLiteral("secret two"));
            clickButton(w, "OKBtn");
        });
        saveName = QStringLiteral("C:\\Tasks\\edited.buj");
        clickButton(form.get(), "sbSaveTaskAs");
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(s.CryptPwd, QStringLiteral("secret two"));
    {
        TTaskFile t(program);
        ASSERT_TRUE(t.LoadTaskFile(QStringLiteral("C:\\Tasks\\edited.buj"), true, TInteraction::None));
        EXPECT_TRUE(t.Settings.FixPwd);
        EXPECT_EQ(t.Settings.CryptPwd, QStringLiteral("secret two"));
    }
    // clear
    {
        ModalDriver d;
        d.click(QStringLiteral("Clear"));
        saveName = QStringLiteral("C:\\Tasks\\cleared.buj");
        clickButton(form.get(), "sbSaveTaskAs");
        EXPECT_TRUE(d.done());
    }
    EXPECT_FALSE(s.FixPwd);
    EXPECT_TRUE(s.CryptPwd.isEmpty());
    TTaskFile t(program);
    ASSERT_TRUE(t.LoadTaskFile(QStringLiteral("C:\\Tasks\\cleared.buj"), true, TInteraction::None));
    EXPECT_FALSE(t.Settings.FixPwd);
    EXPECT_TRUE(t.Settings.CryptPwd.isEmpty());
}

TEST_F(TaskWindow, SaveAsOffersTheAutomaticBackupsOfTheOldFileToTheNewOne)
{
    QList<std::pair<int, QString>> moved;
    QStringList asked;
    MainWindowLinks().AutoTasksOf = [&asked](const QString &file) {
        asked << file;
        return file.endsWith(QStringLiteral("first.buj"), Qt::CaseInsensitive) ? QList<int>{2, 5} : QList<int>{};
    };
    MainWindowLinks().RetargetAutoTask = [&moved](int n, const QString &file) { moved.append({n, file}); };
    const QString oldTaskFolder = program.TaskFolder;
    program.TaskFolder = QStringLiteral("C:\\Tasks\\"); // the question names files relative to it
    auto form = Open();
    BuildTask(form.get());
    saveName = QStringLiteral("C:\\Tasks\\first.buj");
    clickButton(form.get(), "sbSaveTask"); // a new task has no automatic backups to ask about
    EXPECT_TRUE(asked.isEmpty());
    QString question;
    {
        ModalDriver d;
        d.step([&question](QWidget *w) {
             for (QLabel *l : w->findChildren<QLabel *>())
                 question += l->text();
         })
            .step(answer(mrNo));
        saveName = QStringLiteral("C:\\Tasks\\second.buj");
        clickButton(form.get(), "sbSaveTaskAs");
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(question.contains(QStringLiteral("The task \"first.buj\" is used for automatic backup 2,5.")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("\"second.buj\"")));
    EXPECT_TRUE(moved.isEmpty()); // "No" keeps them; the file is saved all the same
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\Tasks\\second.buj")));
    // from the first file again, "Yes" moves both
    form->Editor.Task.ActTaskName = QStringLiteral("C:\\Tasks\\first.buj");
    {
        ModalDriver d;
        d.step(answer(mrYes));
        saveName = QStringLiteral("C:\\Tasks\\third.buj");
        clickButton(form.get(), "sbSaveTaskAs");
        EXPECT_TRUE(d.done());
    }
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[0], std::make_pair(2, QStringLiteral("C:\\Tasks\\third.buj")));
    EXPECT_EQ(moved[1], std::make_pair(5, QStringLiteral("C:\\Tasks\\third.buj")));
    MainWindowLinks() = TMainWindowLinks();
    program.TaskFolder = oldTaskFolder;
}

TEST_F(TaskWindow, DropFromAFileManagerAndGreyEntries)
{
    auto form = Open();
    // host paths as a file manager drops them: a folder and files of two folders
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(drives.host(QStringLiteral("E:\\stick"))),
                  QUrl::fromLocalFile(drives.host(QStringLiteral("C:\\data\\docs\\a.txt"))),
                  QUrl::fromLocalFile(drives.host(QStringLiteral("C:\\data\\pics\\r.jpg")))});
    form->DropPaths(TBackupForm::DroppedPaths(&mime));
    ASSERT_EQ(form->Editor.Sources().Count(), 3);
    EXPECT_EQ(form->Editor.Sources()[0].SPath, QStringLiteral("E:\\stick"));
    EXPECT_EQ(form->Editor.Sources()[0].VName, QStringLiteral("STICK"));
    EXPECT_EQ(form->Editor.Sources()[1].FFilter.Filter(), QStringLiteral("a.txt"));
    EXPECT_EQ(form->Editor.Sources()[2].FFilter.Filter(), QStringLiteral("r.jpg"));

    auto *box = child<QListWidget>(form.get(), "SelectedDirBox");
    EXPECT_TRUE(box->item(0)->flags() & Qt::ItemIsEnabled);
    drives.setMediumPresent('E', false); // the stick is pulled
    form->tmDevices->Fire();
    EXPECT_FALSE(box->item(0)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(box->item(0)->text().contains(QStringLiteral("not available"))) << box->item(0)->text().toStdString();
    drives.setMediumPresent('E', true); // and comes back
    form->tmDevices->Fire();
    EXPECT_TRUE(box->item(0)->flags() & Qt::ItemIsEnabled);
    form->Editor.SetEditStatus(TEditStatus::Saved);
}

// Sends a drag over a view and drops it there, as the mouse does (enter, move, drop); true when
// the view took the drop. The work of the drop runs when the events are processed after it.
bool dragAndDrop(QAbstractItemView *target, QMimeData *data)
{
    QWidget *port = target->viewport();
    const QPoint at = port->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), offered, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &drop);
    // copied, never moved: a move would take the item out of the view the drag began in
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    return drop.isAccepted();
}

// What a view's drag of its selected items carries.
std::unique_ptr<QMimeData> dragOf(QAbstractItemView *view)
{
    return std::unique_ptr<QMimeData>(view->model()->mimeData(view->selectionModel()->selectedIndexes()));
}

TEST_F(TaskWindow, FoldersDraggedBetweenTheFolderTreeAndTheSourceList)
{
    auto form = Open();
    auto *box = child<QListWidget>(form.get(), "SelectedDirBox");
    auto *tree = child<TShellTreeView>(form.get(), "ShellTreeView");
    auto *add = child<QAbstractButton>(form.get(), "AddBtn");
    const auto sources = [&] {
        QStringList l;
        for (int i = 0; i < form->Editor.Sources().Count(); ++i)
            l << form->Editor.Sources()[i].SPath;
        return l;
    };

    // a folder of the tree dropped on the list is added as the add button adds it
    ASSERT_TRUE(tree->SetPath(QStringLiteral("C:\\data\\docs")));
    ASSERT_TRUE(add->isEnabled());
    auto data = dragOf(tree);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(dragAndDrop(box, data.get()));
    QCoreApplication::processEvents();
    EXPECT_EQ(sources(), QStringList{QStringLiteral("C:\\data\\docs")});
    EXPECT_EQ(box->count(), 1);
    ASSERT_TRUE(tree->SetPath(QStringLiteral("C:\\work")));
    data = dragOf(tree);
    EXPECT_TRUE(dragAndDrop(box, data.get()));
    QCoreApplication::processEvents();
    EXPECT_EQ(sources(), (QStringList{QStringLiteral("C:\\data\\docs"), QStringLiteral("C:\\work")}));

    // the computer has no folder of its own: the add button is off and the list refuses the drag
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_FALSE(add->isEnabled());
    data = dragOf(tree);
    EXPECT_FALSE(dragAndDrop(box, data.get()));
    QCoreApplication::processEvents();
    EXPECT_EQ(sources().size(), 2);

    // a view's drag on itself comes to nothing; so does a drag marked by another list of the
    // same name (not this window's)
    ASSERT_TRUE(tree->SetPath(QStringLiteral("C:\\data\\pics")));
    data = dragOf(tree);
    EXPECT_FALSE(dragAndDrop(tree, data.get()));
    box->setCurrentRow(1);
    data = dragOf(box);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(dragAndDrop(box, data.get()));
    QListWidget other;
    other.setObjectName(QStringLiteral("SelectedDirBox"));
    QMimeData foreign;
    MarkDragOrigin(&foreign, &other);
    EXPECT_FALSE(dragAndDrop(tree, &foreign));
    QCoreApplication::processEvents();
    EXPECT_EQ(sources().size(), 2);

    // an entry of the list dropped on the tree is removed as the remove button removes it,
    // after its question; "No" keeps it
    {
        ModalDriver d;
        d.step(answer(mrNo));
        EXPECT_TRUE(dragAndDrop(tree, data.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.done(); }, 10000));
    }
    EXPECT_EQ(sources().size(), 2);
    {
        ModalDriver d;
        d.step(answer(mrYes));
        EXPECT_TRUE(dragAndDrop(tree, data.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.done(); }, 10000));
    }
    EXPECT_EQ(sources(), QStringList{QStringLiteral("C:\\data\\docs")});
    EXPECT_EQ(box->count(), 1);

    // files of a file manager dropped on either view are added as on the rest of the window
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(drives.host(QStringLiteral("E:\\stick")))});
    EXPECT_TRUE(dragAndDrop(tree, &files));
    QCoreApplication::processEvents();
    EXPECT_EQ(sources(), (QStringList{QStringLiteral("C:\\data\\docs"), QStringLiteral("E:\\stick")}));
    form->Editor.SetEditStatus(TEditStatus::Saved);
}

TEST(SourceDrag, WhatADropOnTheTwoViewsDoes)
{
    const struct
    {
        bool onList, fromTree, fromList, addEnabled, files;
        TViewDrop action;
    } cases[] = {
        {true, true, false, true, false, TViewDrop::AddTreeFolder},
        {true, true, false, false, false, TViewDrop::Ignored}, // the add button is off
        {false, false, true, true, false, TViewDrop::RemoveListEntry},
        {false, false, true, false, false, TViewDrop::RemoveListEntry},
        {false, true, false, true, false, TViewDrop::Ignored}, // the tree's drag on the tree
        {true, false, true, true, false, TViewDrop::Ignored},  // the list's drag on the list
        {true, false, false, false, true, TViewDrop::AddDroppedFiles},
        {false, false, false, true, true, TViewDrop::AddDroppedFiles},
        {true, false, false, true, false, TViewDrop::Ignored}, // someone else's data
    };
    for (const auto &c : cases)
        EXPECT_EQ(ViewDropAction(c.onList, c.fromTree, c.fromList, c.addEnabled, c.files), c.action)
            << c.onList << c.fromTree << c.fromList << c.addEnabled << c.files;
}

TEST_F(TaskWindow, KeyboardTable)
{
    auto form = Open();
    auto *pcMain = child<QTabWidget>(form.get(), "pcMain");
    auto *pcSelection = child<QTabWidget>(form.get(), "pcSelection");
    auto *pcTools = child<QTabWidget>(form.get(), "pcTools");
    auto key = [&](int k, Qt::KeyboardModifiers m) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
        QTest::keyClick(target, Qt::Key(k), m);
    };
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        const char *main, *selection, *focus;
    } cases[] = {
        {Qt::Key_O, Qt::ControlModifier, "tsOptions", nullptr, nullptr},
        {Qt::Key_S, Qt::ControlModifier, "tsSettings", nullptr, nullptr},
        {Qt::Key_B, Qt::ControlModifier, "tsDirectories", "tsSubDir", "SelectedDirBox"},
        {Qt::Key_F, Qt::ControlModifier, "tsDirectories", "tsFiles", nullptr},
        {Qt::Key_U, Qt::ControlModifier, "tsDirectories", "tsSubDir", nullptr},
        {Qt::Key_Y, Qt::ControlModifier, "tsDirectories", "tsTypes", nullptr},
        {Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, "tsDirectories", "tsFiles", nullptr},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "tsDirectories", "tsSubDir", nullptr},
    };
    for (const Case &c : cases) {
        pcMain->setCurrentIndex(1);
        key(c.key, c.mods);
        EXPECT_EQ(pcMain->currentWidget()->objectName(), QLatin1String(c.main)) << c.key;
        if (c.selection) {
            EXPECT_EQ(pcSelection->currentWidget()->objectName(), QLatin1String(c.selection)) << c.key;
        }
        if (c.focus) {
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(c.focus)) << c.key;
        }
    }
    // the folder tool follows the selection page: "File types" after Ctrl+Y, "Folders" again
    // after the Subdirectories page of Ctrl+Shift+A
    EXPECT_EQ(pcTools->currentWidget()->objectName(), QStringLiteral("tsDirs"));
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(pcTools->currentWidget()->objectName(), QStringLiteral("tsFTypes"));
    // Ctrl+D: the folder dialog, its folder added
    folders = {QStringLiteral("C:\\work")};
    key(Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(form->Editor.Sources().Count(), 1);
    EXPECT_EQ(pcTools->currentWidget()->objectName(), QStringLiteral("tsDirs"));
    // Ctrl+T: the destination picker
    folders = {QStringLiteral("C:\\dest")};
    key(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(pcMain->currentWidget()->objectName(), QStringLiteral("tsSettings"));
    EXPECT_EQ(child<QComboBox>(form.get(), "DestCombo")->currentText(), QStringLiteral("C:\\dest"));
    // F11 on the source list tells whether the selected entry is backed up
    child<QListWidget>(form.get(), "SelectedDirBox")->setFocus();
    EXPECT_EQ(form->HintOf(child<QListWidget>(form.get(), "SelectedDirBox")), QStringLiteral("Backup of directory enabled"));
    form->Editor.SetEditStatus(TEditStatus::Saved);
}

// A task made in the window runs from the command line and backs up what the window showed.
TEST_F(TaskWindow, TaskMadeInTheWindowRunsInOrvane)
{
    auto form = Open();
    BuildTask(form.get());
    saveName = QStringLiteral("C:\\Tasks\\run.buj");
    clickButton(form.get(), "sbSaveTask");
    ASSERT_TRUE(form->close());

    orvtest::TempDir dir;
    const QStringList args = QStringList{QStringLiteral("/force")}
                             + orvtest::headlessOptions(dir.file(QStringLiteral("cfg/orvane.ini"))) + QStringList{saveName};
    const orvtest::ProgramResult r = orvtest::ProgramRun().args(args).drives(drives).workDir(dir.path()).run();
    ASSERT_EQ(r.exitCode, 0) << r.errText().toStdString() << r.outText().toStdString();
    QStringList copied;
    QDirIterator it(drives.host(QStringLiteral("C:\\backup")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = win::fromHostPath(it.next());
        copied << p.mid(p.indexOf(QStringLiteral("\\data\\")) >= 0 ? p.indexOf(QStringLiteral("\\data\\"))
                                                                  : p.indexOf(QStringLiteral("\\work\\")));
        EXPECT_EQ(drives.read(p), drives.read(QStringLiteral("C:") + copied.last())) << p.toStdString();
    }
    copied.sort();
    EXPECT_EQ(copied, (QStringList{QStringLiteral("\\data\\docs\\a.txt"), QStringLiteral("\\data\\docs\\b c.txt"),
                                   QStringLiteral("\\data\\docs\\sub\\deep.txt"), QStringLiteral("\\data\\pics\\p.jpg"),
                                   QStringLiteral("\\data\\pics\\q.jpg"), QStringLiteral("\\work\\w.txt")}));
}

namespace {

// Opens the source list's context menu over its first line as a right click does, and returns
// the menu shown.
QMenu *openSourceMenu(TBackupForm *form)
{
    auto *box = child<QListWidget>(form, "SelectedDirBox");
    const QPoint pos(30, 5);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, pos, box->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(box->viewport(), &ev);
    auto *menu = form->findChild<QMenu *>(QStringLiteral("pmSources"));
    EXPECT_NE(menu, nullptr);
    EXPECT_TRUE(menu && QTest::qWaitForWindowExposed(menu));
    return menu;
}

// Which of the three commands the menu offers now ("RDX": Replace, replace unavailable, remove).
QString offered(QMenu *menu)
{
    QString out;
    for (const char *name : {"pmiReplace", "pmiReplDir", "pmiRemove"}) {
        QAction *a = menu->findChild<QAction *>(QLatin1String(name));
        if (!a) // actions are children of their owner, not of the menu
            for (QAction *b : menu->actions())
                if (b->objectName() == QLatin1String(name))
                    a = b;
        out += a && a->isEnabled() ? QLatin1Char('+') : QLatin1Char('-');
    }
    return out;
}

// Clicks a command of the open menu where a user clicks it.
void clickMenuItem(QMenu *menu, const char *name)
{
    for (QAction *a : menu->actions())
        if (a->objectName() == QLatin1String(name)) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return;
        }
    ADD_FAILURE() << name;
}

// The folder dialog of a replacement: its hint is remembered and the folder typed in.
ModalDriver::Step typeFolder(const QString &folder, QString *hint = nullptr)
{
    return [folder, hint](QWidget *w) {
        if (hint)
            *hint = child<QLabel>(w, "laHint")->text();
        child<QLineEdit>(w, "edFolder")->setText(folder);
        for (TButton *b : w->findChildren<TButton *>())
            if (b->isVisible() && b->ModalResult() == mrOk) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no OK";
    };
}

QStringList taskSources(const QString &file)
{
    const TProgramContext program;
    TTaskFile t(program);
    EXPECT_TRUE(t.LoadTaskFile(file, true, TInteraction::None));
    QStringList out;
    for (int i = 0; i < t.Sources.Count(); ++i)
        out << t.Sources[i].VPath;
    return out;
}

} // namespace

// The source list's context menu: each command used through the menu, the task file after it.
TEST_F(TaskWindow, SourceListMenuReplacesAndRemovesEntries)
{
    drives.write(QStringLiteral("E:\\stick2\\t.txt"), "t");
    drives.write(QStringLiteral("C:\\other\\o.txt"), "o");
    auto form = Open();
    auto *box = child<QListWidget>(form.get(), "SelectedDirBox");
    child<QComboBox>(form.get(), "DestCombo")->setEditText(QStringLiteral("C:\\backup"));
    folders = {QStringLiteral("C:\\data\\docs"), QStringLiteral("E:\\stick"), QStringLiteral("C:\\work")};
    for (int i = 0; i < 3; ++i)
        clickButton(form.get(), "btFolder");
    const QString file = QStringLiteral("C:\\Tasks\\menu.buj");
    saveName = file;
    clickButton(form.get(), "sbSaveTask");
    ASSERT_EQ(taskSources(file), (QStringList{QStringLiteral("C:\\data\\docs"), QStringLiteral("E:\\stick"),
                                              QStringLiteral("C:\\work")}));
    const auto save = [&] { clickButton(form.get(), "sbSaveTask"); };

    QMenu *menu = openSourceMenu(form.get());
    EXPECT_EQ(offered(menu), QStringLiteral("+--")); // everything is there
    menu->close();

    // the stick is pulled: its entry turns grey, one folder to replace
    drives.setMediumPresent('E', false);
    form->tmDevices->Fire();
    EXPECT_FALSE(box->item(1)->flags() & Qt::ItemIsEnabled);
    menu = openSourceMenu(form.get());
    EXPECT_EQ(offered(menu), QStringLiteral("+++"));
    {
        ModalDriver d;
        QString hint;
        d.step(typeFolder(QStringLiteral("C:\\data\\pics"), &hint));
        clickMenuItem(menu, "pmiReplDir");
        EXPECT_TRUE(d.done());
        EXPECT_EQ(hint, QStringLiteral("Replacement for E:\\stick"));
    }
    EXPECT_TRUE(box->item(1)->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(form->Editor.Sources()[1].ICount, 3) << "rescanned";
    save();
    EXPECT_EQ(taskSources(file), (QStringList{QStringLiteral("C:\\data\\docs"), QStringLiteral("C:\\data\\pics"),
                                              QStringLiteral("C:\\work")}));

    // the selected entry replaced; the dialog starts in the entry's folder
    box->setCurrentRow(0);
    menu = openSourceMenu(form.get());
    EXPECT_EQ(offered(menu), QStringLiteral("+--"));
    {
        ModalDriver d;
        QString start;
        d.step([&start](QWidget *w) { start = child<QLineEdit>(w, "edFolder")->text(); })
            .step(typeFolder(QStringLiteral("C:\\other")));
        clickMenuItem(menu, "pmiReplace");
        EXPECT_TRUE(d.done());
        EXPECT_EQ(start, QStringLiteral("C:\\data\\docs"));
    }
    save();
    EXPECT_EQ(taskSources(file), (QStringList{QStringLiteral("C:\\other"), QStringLiteral("C:\\data\\pics"),
                                              QStringLiteral("C:\\work")}));
    // a folder that is not there: the entry stays as it was, the error says so, nothing to save
    menu = openSourceMenu(form.get());
    {
        ModalDriver d;
        QString error;
        d.step(typeFolder(QStringLiteral("C:\\nowhere")))
            .stepNew([&error](QWidget *w) {
                for (QLabel *l : w->findChildren<QLabel *>())
                    error += l->text();
                w->close();
            });
        clickMenuItem(menu, "pmiReplace");
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(error.contains(QStringLiteral("Directory \"C:\\nowhere\" not found!"))) << error.toStdString();
    }
    EXPECT_EQ(form->Editor.Sources()[0].SPath, QStringLiteral("C:\\other"));
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Saved);

    // two grey entries: the list dialog picks the one to replace
    drives.setMediumPresent('E', true);
    box->setCurrentRow(2);
    folders = {QStringLiteral("E:\\stick"), QStringLiteral("E:\\stick2")};
    clickButton(form.get(), "btFolder");
    clickButton(form.get(), "btFolder");
    save();
    drives.setMediumPresent('E', false);
    form->tmDevices->Fire();
    box->setCurrentRow(0);
    menu = openSourceMenu(form.get());
    EXPECT_EQ(offered(menu), QStringLiteral("+++"));
    {
        ModalDriver d;
        QStringList listed;
        d.step([&listed](QWidget *w) {
             auto *items = child<QListWidget>(w, "clItems");
             for (int i = 0; i < items->count(); ++i) {
                 listed << items->item(i)->text();
                 EXPECT_EQ(items->item(i)->checkState(), Qt::Unchecked);
                 if (items->item(i)->text().endsWith(QStringLiteral("stick2")))
                     items->item(i)->setCheckState(Qt::Checked);
             }
         })
            .step(answer(mrOk))
            .stepNew(typeFolder(QStringLiteral("C:\\data\\docs")));
        clickMenuItem(menu, "pmiReplDir");
        EXPECT_TRUE(d.done());
        EXPECT_EQ(listed, (QStringList{QStringLiteral("E:\\stick"), QStringLiteral("E:\\stick2")}));
    }
    EXPECT_EQ(box->currentRow(), 0); // the list shows what it showed before
    save();
    EXPECT_EQ(taskSources(file), (QStringList{QStringLiteral("C:\\other"), QStringLiteral("C:\\data\\pics"),
                                              QStringLiteral("C:\\work"), QStringLiteral("E:\\stick"),
                                              QStringLiteral("C:\\data\\docs")}));

    // remove every grey entry: no question
    menu = openSourceMenu(form.get());
    clickMenuItem(menu, "pmiRemove");
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Changed);
    EXPECT_EQ(box->count(), 4);
    save();
    EXPECT_EQ(taskSources(file), (QStringList{QStringLiteral("C:\\other"), QStringLiteral("C:\\data\\pics"),
                                              QStringLiteral("C:\\work"), QStringLiteral("C:\\data\\docs")}));
    menu = openSourceMenu(form.get());
    EXPECT_EQ(offered(menu), QStringLiteral("+--"));
    menu->close();
}

// The list's tooltip: the counts under a line that shows its whole path, the whole text over a
// shortened one, "not available" for a grey one; gone when the mouse leaves.
TEST_F(TaskWindow, SourceListTooltip)
{
    const bool tips = program.Settings.ViewSettings.ShowToolTips;
    program.Settings.ViewSettings.ShowToolTips = true;
    const QString deep = QStringLiteral("C:\\data\\a rather long folder name\\that goes on\\and on and on\\until the "
                                        "list cannot show it\\in one line of the list");
    drives.write(deep + QStringLiteral("\\x.txt"), "xyz");
    auto form = Open();
    folders = {QStringLiteral("C:\\work"), deep, QStringLiteral("E:\\stick")};
    for (int i = 0; i < 3; ++i)
        clickButton(form.get(), "btFolder");
    auto *box = child<QListWidget>(form.get(), "SelectedDirBox");
    auto *tip = form->findChild<QLabel *>(QStringLiteral("HintWin"));
    ASSERT_NE(tip, nullptr);
    const auto hover = [box](int row) {
        const QPoint pos = box->visualItemRect(box->item(row)).center();
        QMouseEvent ev(QEvent::MouseMove, pos, box->viewport()->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(box->viewport(), &ev);
    };
    ASSERT_TRUE(box->item(1)->text().contains(QStringLiteral("..."))) << box->item(1)->text().toStdString();
    hover(0); // C:\work, shown whole
    ASSERT_TRUE(tip->isVisible());
    EXPECT_TRUE(tip->text().startsWith(QStringLiteral("   1 file totaling "))) << tip->text().toStdString();
    EXPECT_FALSE(tip->text().contains(QLatin1Char('\n')));
    const QRect line0 = box->visualItemRect(box->item(0));
    EXPECT_GE(tip->geometry().top(), box->viewport()->mapToGlobal(line0.bottomLeft()).y() - 3); // below the line
    hover(1); // shortened: the whole path and the counts over the line
    EXPECT_TRUE(tip->text().startsWith(deep)) << tip->text().toStdString();
    EXPECT_TRUE(tip->text().contains(QStringLiteral("\n   1 file totaling "))) << tip->text().toStdString();
    EXPECT_GE(tip->width(), QFontMetrics(tip->font()).horizontalAdvance(deep));
    drives.setMediumPresent('E', false);
    form->tmDevices->Fire();
    hover(2);
    EXPECT_EQ(tip->text(), QStringLiteral("not available"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(box->viewport(), &leave);
    EXPECT_FALSE(tip->isVisible());
    // switched off in the program settings: no tooltip
    program.Settings.ViewSettings.ShowToolTips = false;
    hover(0);
    EXPECT_FALSE(tip->isVisible());
    program.Settings.ViewSettings.ShowToolTips = tips;
    form->Editor.SetEditStatus(TEditStatus::Saved);
}

// "New for Thunderbird ..." from the window's menu: profile folder, destination and task file
// chosen, the ready-made task written and opened in the window; cancelling any of the three
// dialogs writes nothing and leaves the window as it was.
TEST_F(TaskWindow, MailProfileTaskFromTheMenu)
{
    const QString profile = QStringLiteral("C:\\home\\me\\.thunderbird\\x.default");
    for (const char *f : {"\\prefs.js", "\\calendar-data\\local.sqlite", "\\cache2\\entry", "\\parent.lock"})
        drives.write(profile + QLatin1String(f), "m");
    auto form = Open();
    auto *box = child<QListWidget>(form.get(), "SelectedDirBox");
    const auto runItem = [&] {
        auto *menu = child<QMenu>(form.get(), "pmMain");
        menu->popup(form->mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        clickMenuItem(menu, "itmTbTask");
    };
    const QString file = QStringLiteral("C:\\Tasks\\tb.buj");
    saveName = file;
    for (int given = 0; given < 3; ++given) {
        folders = QStringList{profile, QStringLiteral("C:\\backup")}.mid(0, given);
        if (given < 2)
            saveName = file;
        else
            saveName.clear();
        runItem();
        EXPECT_FALSE(FileExists(file)) << given;
        EXPECT_EQ(box->count(), 0) << given;
        EXPECT_EQ(child<QLabel>(form.get(), "laTaskName")->text(), QStringLiteral("New backup task"));
    }
    folders = {profile, QStringLiteral("C:\\backup")};
    saveName = QStringLiteral("C:\\Tasks\\tb");
    runItem();
    ASSERT_TRUE(FileExists(file));
    EXPECT_EQ(child<QLabel>(form.get(), "laTaskName")->text(), QStringLiteral("Backup task: tb"));
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Saved);
    EXPECT_EQ(form->ShownTaskName(), file);
    auto ini = TUnicodeIniFile::CreateForRead(file);
    for (const auto &k : std::initializer_list<std::array<const char *, 3>>{
             {"Global", "Destination", "C:\\backup"},
             {"Global", "CompressAsZip", "1"},
             {"DirFilter", "Count", "6"},
             {"Dir000", "Source", "C:\\home\\me\\.thunderbird\\x.default"},
             {"Dir001", "Source", "C:\\home\\me\\.thunderbird\\x.default\\calendar-data"}})
        EXPECT_EQ(ini->ReadString(QLatin1String(k[0]), QLatin1String(k[1]), QStringLiteral("<missing>")),
                  QLatin1String(k[2]))
            << k[0] << "/" << k[1];
    EXPECT_TRUE(form->close());
}

// A backup mode that empties the destination is confirmed on saving and on starting, as the
// combo box shows it: No leaves the task file and the destination as they were, and no run starts.
TEST_F(TaskWindow, BackupModeThatEmptiesTheDestinationIsConfirmed)
{
    drives.write(QStringLiteral("C:\\backup\\kept.txt"), "earlier backup");
    QStringList started;
    MainWindowLinks().StartBackup = [&](const QString &taskFile) { started << taskFile; };
    auto form = Open();
    BuildTask(form.get());
    saveName = QStringLiteral("C:\\Tasks\\modes.buj");
    clickButton(form.get(), "sbSaveTask"); // "Update": nothing to confirm
    ASSERT_EQ(form->SavedTaskName, saveName);
    const QByteArray asSaved = drives.read(saveName);

    auto *mode = child<QComboBox>(form.get(), "BuModeCB");
    ASSERT_TRUE(mode->isEnabled());
    mode->setCurrentIndex(2); // "Differential", as a user picks it
    emit mode->activated(2);
    const QString question = QStringLiteral("You selected one of the backup modes \"Full\", \"Differential\" or "
                                            "\"Incremental\"!\nThis will delete the destination directory before backup!\n");
    auto shownText = [](QString &into) {
        return [&into](QWidget *w) {
            for (QLabel *l : w->findChildren<QLabel *>())
                into += QString(l->text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        };
    };
    // save: No keeps the file, Yes writes the mode
    {
        ModalDriver d;
        QString text;
        d.step(shownText(text));
        d.step(answer(mrNo));
        clickButton(form.get(), "sbSaveTask");
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(text.contains(question + QStringLiteral("Do you really want to save this task?"))) << text.toStdString();
    }
    EXPECT_EQ(drives.read(saveName), asSaved);
    {
        ModalDriver d;
        d.step(answer(mrYes));
        clickButton(form.get(), "sbSaveTask");
        EXPECT_TRUE(d.done());
    }
    TTaskFile saved(program);
    ASSERT_TRUE(saved.LoadTaskFile(saveName, true, TInteraction::None));
    EXPECT_TRUE(saved.Settings.ClearDest);
    EXPECT_TRUE(saved.Settings.UseArchive);
    EXPECT_FALSE(saved.Settings.ResetArchive);
    // start: No starts nothing, Yes starts the saved task
    for (const bool yes : {false, true}) {
        ModalDriver d;
        QString text;
        d.step(shownText(text));
        d.step(answer(yes ? mrYes : mrNo));
        clickButton(form.get(), "StartBtn");
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(text.contains(question + QStringLiteral("Do you really want to execute this task?")))
            << text.toStdString();
        EXPECT_EQ(started, yes ? QStringList{saveName} : QStringList{});
    }
    EXPECT_EQ(drives.read(QStringLiteral("C:\\backup\\kept.txt")), QByteArray("earlier backup"));
    MainWindowLinks() = TMainWindowLinks();
}

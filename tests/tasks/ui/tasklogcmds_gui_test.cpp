// The task window's log commands, offscreen: "Show ..." hands the task's log to the program's
// viewer (after offering to switch logging on when it is off, which takes the new settings and
// log name over), "Delete ..." deletes the task's log (or the default one) after asking and then
// offers the default log, or says there is none; "Show other ..." shows the file picked.
#include "foundation/ProgramContext.h"
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/OptionPages.h"
#include "tasks/ui/TaskLogCmds.h"

#include "foundation/ProgramSettings.h"
#include "foundation/FileUtils.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"
#include "tasks/TaskFile.h"
#include "ui/Form.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

using orvtest::answer;

// Joins the texts of all labels below the widget, nested ones included. The "|" after each text
// keeps a search from matching across two neighbouring labels.
QString labels(QWidget *w)
{
    QString t;
    for (QLabel *l : w->findChildren<QLabel *>())
        t += l->text() + u'|';
    return t;
}

class TaskLogCmds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default log lies in another folder than the task logs, so a path alone tells which
        // of the two a command chose.
        program.DefaultLogName = QStringLiteral("C:\\cfg\\default.log");
        program.Settings.Directories.LogDir = QStringLiteral("C:\\logs");
        drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
        // The empty keep files are there for their folders: C:\Tasks must exist for saving a task
        // and C:\logs as the log folder.
        drives.write(QStringLiteral("C:\\Tasks\\keep"), "");
        drives.write(QStringLiteral("C:\\logs\\keep"), "");
        // Flags become suffixes of the recorded text, so one string comparison checks file and
        // flags together: other.log with del set is recorded as "C:\logs\other.log +delete".
        TaskLogViewer().ShowLogViewer = [this](const QString &f, bool del) {
            shown << f + (del ? QStringLiteral(" +delete") : QString());
            return true;
        };
        TaskLogViewer().ViewLastLog = [this](const QString &f, bool check, bool del) {
            viewed << f + (check ? QStringLiteral(" +check") : QString()) + (del ? QStringLiteral(" +delete") : QString());
        };
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        // The hooks are global and their lambdas capture this fixture, so they are reset before it
        // is destroyed; otherwise the next user would call into a dead object.
        TaskLogViewer() = TTaskLogViewer();
    }
    // A task with its own log C:\logs\<name>.log, or logging off.
    QString saveTask(const QString &name, int mode)
    {
        TTaskFile t(program);
        t.ResetTask();
        t.Settings.Destination = QStringLiteral("C:\\backup");
        t.Settings.TaskLogMode = mode;
        // The placeholder is stored as it stands and filled in from the task's file name:
        // daily.buj logs to C:\logs\daily.log.
        t.Settings.TaskLogName = QStringLiteral("%taskname%.log");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        e->Selected = true;
        // The task file takes ownership of the entry here, so e is null from now on.
        t.Sources.Add(std::move(e));
        const QString file = QStringLiteral("C:\\Tasks\\") + name + QStringLiteral(".buj");
        EXPECT_TRUE(t.SaveTaskFile(file));
        return file;
    }
    // Opens a saved task in a shown window. The task name is set before show(), and the file
    // picker is replaced by one that notes the folder it was asked to start in and returns pick.
    // It reads pick at the time of the call, so a test can change the answer while the window is
    // open.
    std::unique_ptr<TBackupForm> open(const QString &file)
    {
        EXPECT_TRUE(FileExists(file)) << file.toStdString();
        auto form = std::make_unique<TBackupForm>(program, &settings);
        form->ActTaskName = file;
        form->PickOpenFile = [this](const QString &, const QString &folder) {
            pickFolder = folder;
            return pick;
        };
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
    static QAction *item(TBackupForm &form, const char *name)
    {
        // Looks among the menu's descendants first, then through the actions of each submenu,
        // because a QMenu can show actions that are not its children.
        QAction *a = form.pmMain->findChild<QAction *>(QLatin1String(name));
        if (!a)
            for (QMenu *m : form.pmMain->findChildren<QMenu *>())
                for (QAction *x : m->actions())
                    if (x->objectName() == QLatin1String(name))
                        a = x;
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    orvtest::TempDrives drives{{"C"}};
    TTaskWindowSettings settings;
    QStringList shown, viewed;
    QString pick, pickFolder;
    TProgramContext program; // the log folder and default log the window is handed
};

TEST_F(TaskLogCmds, FileToDeleteAndTheLogOfferedAfterwards)
{
    const QString last = QStringLiteral("C:\\logs\\t.log"), def = QStringLiteral("C:\\cfg\\default.log");
    // All four combinations of the two files: the task's own log goes first, the default log is
    // taken only when the own one is missing, and with neither the result is empty.
    struct Case
    {
        bool lastThere, defThere;
        QString toDelete;
    } cases[] = {
        {true, true, last},
        {true, false, last},
        {false, true, def},
        {false, false, QString()},
    };
    for (const Case &c : cases) {
        // Both files are removed first, so no row depends on what the row before it left behind.
        RemoveFileForced(last);
        RemoveFileForced(def);
        if (c.lastThere)
            drives.write(last, "x");
        if (c.defThere)
            drives.write(def, "x");
        EXPECT_EQ(TaskLogToDelete(last, def), c.toDelete) << c.lastThere << c.defThere;
        // The follow-up offer depends on the default log alone; even in the first row, where the
        // task's log still exists, it is def.
        EXPECT_EQ(TaskLogAfterDelete(def), c.defThere ? def : QString());
    }
    EXPECT_EQ(TaskLogToDelete(QString(), QString()), QString());
}

TEST_F(TaskLogCmds, ShowHandsTheTasksLogToTheViewer)
{
    const QString file = saveTask(QStringLiteral("daily"), 2);
    auto form = open(file);
    item(*form, "ShowLogItem")->trigger();
    // No daily.log was written in this test: the command passes the resolved name on without
    // requiring the file, and with del set but check not.
    EXPECT_EQ(viewed, QStringList{QStringLiteral("C:\\logs\\daily.log +delete")});
    EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Saved);

    // another log, picked in the log folder
    pick = QStringLiteral("C:\\logs\\other.log");
    item(*form, "ViewLogFileItem")->trigger();
    EXPECT_EQ(shown, QStringList{QStringLiteral("C:\\logs\\other.log +delete")});
    // Compared in lower case, so only the folder and its closing backslash matter, not the
    // spelling of the path.
    EXPECT_EQ(pickFolder.toLower(), QStringLiteral("c:\\logs\\"));
    // An empty name stands for a cancelled picker; the list must stay at the one entry from
    // before.
    pick.clear();
    item(*form, "ViewLogFileItem")->trigger();
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(TaskLogCmds, LoggingOffIsOfferedToBeSwitchedOnFirst)
{
    const QString file = saveTask(QStringLiteral("silent"), 0);
    auto form = open(file);
    // No: nothing changes, the viewer is asked for the old log all the same
    {
        ModalDriver d;
        QString text;
        // The steps are queued before trigger(), which blocks while the box is open. The first
        // only reads the texts, the second answers the same box.
        d.step([&](QWidget *w) { text = labels(w); }).step(answer(mrNo));
        item(*form, "ShowLogItem")->trigger();
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(text.contains(QStringLiteral("Logging is disabled for opened task!"))) << text.toStdString();
        EXPECT_EQ(form->Editor.Settings().TaskLogMode, 0);
        EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Saved);
    }
    // Yes: the log dialog opens with the short mode; its answer is taken over
    {
        // Starts at -1 so that a dialog that was never called differs from one offered any mode.
        // The task was saved with mode 0, yet the dialog must receive 1.
        int offered = -1;
        form->Pages->LogDialog = [&](TTaskSettings &s) {
            offered = s.TaskLogMode;
            // The combined value, 131, must arrive in the settings whole, with the high bit kept.
            s.TaskLogMode = 3 | 0x80;
            s.TaskLogName = QStringLiteral("quiet-%taskname%.log");
            return true;
        };
        // The "No" branch above called the viewer too, so its entry is cleared before the list is
        // compared.
        viewed.clear();
        ModalDriver d;
        d.step(answer(mrYes));
        item(*form, "ShowLogItem")->trigger();
        EXPECT_TRUE(d.done());
        EXPECT_EQ(offered, 1);
        EXPECT_EQ(form->Editor.Settings().TaskLogMode, 3 | 0x80);
        EXPECT_EQ(form->Editor.Settings().TaskLogName, QStringLiteral("quiet-%taskname%.log"));
        EXPECT_EQ(form->Editor.EditStatus(), TEditStatus::Changed);
        // The viewer gets the name just chosen in the dialog, with silent filled in, although the
        // task is only changed and not yet saved.
        EXPECT_EQ(viewed, QStringList{QStringLiteral("C:\\logs\\quiet-silent.log +delete")});
    }
}

TEST_F(TaskLogCmds, DeleteAsksAndThenOffersTheDefaultLog)
{
    const QString file = saveTask(QStringLiteral("daily"), 2);
    // Both logs exist at the start, so the three deletions below form a chain: first the task's
    // log, then the default log, then nothing. Each block relies on the state the one before it
    // left.
    drives.write(QStringLiteral("C:\\logs\\daily.log"), "log");
    drives.write(QStringLiteral("C:\\cfg\\default.log"), "default");
    auto form = open(file);
    // No keeps the file
    {
        ModalDriver d;
        QString text;
        d.step([&](QWidget *w) { text = labels(w); }).step(answer(mrNo));
        item(*form, "DeleteLogItem")->trigger();
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(text.contains(QStringLiteral("Delete log file \"daily.log\"?"))) << text.toStdString();
        EXPECT_TRUE(FileExists(QStringLiteral("C:\\logs\\daily.log")));
    }
    // Yes deletes it; the task window then offers the default log, and deletes that next
    {
        ModalDriver d;
        d.step(answer(mrYes));
        item(*form, "DeleteLogItem")->trigger();
        EXPECT_TRUE(d.done());
        EXPECT_FALSE(FileExists(QStringLiteral("C:\\logs\\daily.log")));
        // LastLogFile carries the offer to the next call: once daily.log is gone it names the
        // default log, which the next "Delete" then asks about.
        EXPECT_EQ(form->Editor.Task.LastLogFile, QStringLiteral("C:\\cfg\\default.log"));
    }
    {
        ModalDriver d;
        d.step(answer(mrYes));
        item(*form, "DeleteLogItem")->trigger();
        EXPECT_TRUE(d.done());
        EXPECT_FALSE(FileExists(QStringLiteral("C:\\cfg\\default.log")));
        // With the default log deleted as well there is nothing to offer, and the empty name leads
        // to the error box below.
        EXPECT_EQ(form->Editor.Task.LastLogFile, QString());
    }
    // nothing left: the error box
    {
        ModalDriver d;
        QString text;
        d.step([&](QWidget *w) { text = labels(w); }).key(Qt::Key_Escape);
        item(*form, "DeleteLogItem")->trigger();
        EXPECT_TRUE(d.done());
        EXPECT_TRUE(text.contains(QStringLiteral("No log available!"))) << text.toStdString();
    }
}

} // namespace

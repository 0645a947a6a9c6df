// The starter's window offscreen: groups are added, edited, removed and started through its
// controls (found by object name) and the dialogs they open (answered by the modal driver), and
// the settings file it leaves is read back. The group rules themselves are tested without
// widgets first.
#include "starter/AppDlg.h"
#include "foundation/PasswordCipher.h"
#include "starter/ShortcutDlg.h"
#include "starter/StarterGroups.h"
#include "starter/StarterMailDlg.h"
#include "starter/StarterMain.h"
#include "starter/StarterShortcuts.h"
#include "app/TaskSchedDlg.h"

#include "foundation/MemIniFile.h"
#include "foundation/ProcessUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "foundation/WinTask.h"
#include "platform/WinPath.h"
#include "platform/WinShellLink.h"
#include "platform/WinTaskService.h"
#include "ui/RadioGroup.h"
#include "ui/ShowMemo.h"

#include "support/TestSupport.h"
#include "support/gui/Children.h"
#include "support/gui/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTest>

#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

// Turns a host path of the temp folder into the Windows form the starter's code works with.
// Reading a file back from the test needs the opposite step, win::toHostPath.
QString Win(const QString &host) { return win::fromHostPath(host); }

using orvtest::child;

// Presses the button Enter would press (OK, Yes).
void pressDefault(QWidget *w)
{
    // findChildren searches the whole tree below the window, so default buttons on hidden pages
    // turn up too; the visibility check leaves only one a user could press.
    for (TButton *b : w->findChildren<TButton *>())
        if (b->isVisible() && b->Default()) {
            // The click may close the dialog, so nothing of the list may be touched after it.
            b->click();
            return;
        }
    ADD_FAILURE() << "no default button in " << w->windowTitle().toStdString();
}

// Types a text into the line edit of a text box and presses OK.
ModalDriver::Step typeAndOk(const QString &text)
{
    // The text is captured by value because the step runs later, once the dialog is open and
    // typeAndOk has long returned.
    return [text](QWidget *w) {
        QLineEdit *e = w->findChild<QLineEdit *>();
        // A failed ASSERT leaves only this lambda, not the test that queued the step.
        ASSERT_NE(e, nullptr);
        e->setText(text);
        pressDefault(w);
    };
}

} // namespace

// ---- the rules without widgets --------------------------------------------------------------

TEST(StarterGroups, ShownAndStoredValues)
{
    TTaskProperties g(QStringLiteral("Night"));
    g.PwdPrompt = false;        // an empty password shows "Prompt for password" all the same
    g.AddTask(QStringLiteral("C:\\a.buj"), true);
    g.AddTask(QStringLiteral("C:\\b.buj"), false);
    TGroupView v = ShowGroupView(g);
    EXPECT_TRUE(v.PwdPrompt);
    // A stored task is one string, the path followed by "|1" or "|0". The view splits it into two
    // parallel lists, where entry i of Checked belongs to entry i of Files.
    EXPECT_EQ(v.Files, (QStringList{QStringLiteral("C:\\a.buj"), QStringLiteral("C:\\b.buj")}));
    EXPECT_EQ(v.Checked, (QList<bool>{true, false}));

    v.Pwd = QStringLiteral("secret");
    v.PwdPrompt = false;
    v.StartDelay = 20;          // stored whatever the delay box says
    // Both lists have to be shortened together, or the marks would shift to other files. Here
    // b.buj keeps its false and is stored as "C:\b.buj|0".
    v.Files.removeFirst();
    v.Checked.removeFirst();
    StoreGroupView(v, g);
    // With a password present the view's own choice counts, in contrast to the empty case below.
    EXPECT_FALSE(g.PwdPrompt);
    EXPECT_EQ(g.Pwd, QStringLiteral("secret"));
    EXPECT_EQ(g.StartDelay, 20);
    EXPECT_EQ(g.Tasks, QStringList{QStringLiteral("C:\\b.buj|0")});

    v.Pwd.clear();              // no password: prompt whatever the radio buttons say
    StoreGroupView(v, g);
    EXPECT_TRUE(g.PwdPrompt);

    // Checking the box turns a delay of 0 into 20 but leaves a number already there, such as 35.
    // Unchecking changes nothing, so the number survives for the next time.
    EXPECT_EQ(DelayAfterCheck(0, true), 20);
    EXPECT_EQ(DelayAfterCheck(35, true), 35);
    EXPECT_EQ(DelayAfterCheck(20, false), 20);
    // The arguments are the removed row and the number of rows left. Removing row 2 with two left
    // selects the new last row 1, removing row 0 keeps row 0, and an empty list gives -1 for no
    // selection.
    EXPECT_EQ(SelectionAfterRemove(2, 2), 1);
    EXPECT_EQ(SelectionAfterRemove(0, 2), 0);
    EXPECT_EQ(SelectionAfterRemove(0, 0), -1);
    // Of the five status choices only 1 and 3 have a display time; the window hides its delay
    // panel for the others.
    EXPECT_TRUE(DisplayTimeShown(1) && DisplayTimeShown(3));
    EXPECT_FALSE(DisplayTimeShown(0) || DisplayTimeShown(2) || DisplayTimeShown(4));
}

TEST(StarterGroups, AddingAndEditingTheList)
{
    TStarterSettings s;
    // Starts as true so that the check below proves AddGroup also writes the flag for a new name.
    bool exists = true;
    // The result is the index of the group with that name, whether it was just appended or was
    // there before; the flag tells the two cases apart.
    EXPECT_EQ(AddGroup(s, QStringLiteral("Night"), exists), 0);
    EXPECT_FALSE(exists);
    s.Groups[0]->User = QStringLiteral("backup");
    EXPECT_EQ(AddGroup(s, QStringLiteral("Week"), exists), 1);
    EXPECT_EQ(AddGroup(s, QStringLiteral("NIGHT"), exists), 0);   // the same name in other letters
    EXPECT_TRUE(exists);
    // The third call found "Night" and appended nothing.
    ASSERT_EQ(s.Groups.size(), 2u);

    // Reordered and renamed: the groups keep their values, the shown one follows.
    int shown = 0;
    // The first list holds, for each new position, the old index of the group; the second holds
    // the names in the same order. So {1, 0} puts old group 1 first as "Weekly" and old group 0
    // second as "Nightly". The shown index goes in as an old position and comes back as the new
    // one: 0 becomes 1.
    ApplyGroupList(s, {1, 0}, {QStringLiteral("Weekly"), QStringLiteral("Nightly")}, shown);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(s.Groups[0]->Desc, QStringLiteral("Weekly"));
    EXPECT_EQ(s.Groups[1]->Desc, QStringLiteral("Nightly"));
    // The user name set before the reordering shows that the group object moved, and not just its
    // name.
    EXPECT_EQ(s.Groups[1]->User, QStringLiteral("backup"));
    // The shown group removed: the first is shown.
    ApplyGroupList(s, {0}, {QStringLiteral("Weekly")}, shown);
    EXPECT_EQ(shown, 0);
    // Every group removed: one "New group" is left.
    ApplyGroupList(s, {}, {}, shown);
    // Asserted before the access to Groups[0], which needs the replacement group to exist.
    ASSERT_EQ(s.Groups.size(), 1u);
    EXPECT_EQ(s.Groups[0]->Desc, QStringLiteral("New group"));
    EXPECT_EQ(shown, 0);
}

TEST(StarterMailDialog, PortFollowsTheTlsChoice)
{
    // Mode 3 gives 465, the well-known port for mail over TLS from the start of the connection;
    // modes 0 and 2 give 25.
    EXPECT_EQ(PortForSecureMode(3), 465);
    EXPECT_EQ(PortForSecureMode(0), 25);
    EXPECT_EQ(PortForSecureMode(2), 25);
}

// ---- the window ---------------------------------------------------------------------------

namespace {

// Gives each test a temp folder with its own settings, job and desktop folders, and replaces
// process starts, error boxes and password questions by hooks that record into the members. The
// hooks capture the fixture, so a window must not outlive it; the tests hold theirs in a local
// pointer. The usual course is to fill settings, call Open, work the controls, close the window
// and compare Saved with what was entered.
class StarterWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *sub : {"cfg", "tasks", "desktop"})
            QDir().mkpath(dir.file(QLatin1String(sub)));
        // The trailing backslash is needed because the file names below are appended without a
        // separator.
        cfg = Win(dir.file(QStringLiteral("cfg"))) + QLatin1Char('\\');
        // The three folders are one and the same here, so every settings file and the log end up
        // in cfg.
        paths.AppPath = paths.SettingsFolder = paths.AIniPath = cfg;
        paths.JobDir = Win(dir.file(QStringLiteral("tasks"))) + QLatin1Char('\\');
        paths.IniName = cfg + QStringLiteral("OrvStarter.ini");
        paths.OrvSettingsFile = cfg + QStringLiteral("orvane.ini");
        paths.LogName = cfg + QStringLiteral("OrvStarter.log");
        run.OrvPath = QStringLiteral("C:\\Program Files\\Orvane\\orvane.exe");
        run.AIniPath = cfg;
        run.LogName = paths.LogName;
        // Starts are recorded and refused: no process runs.
        run.StartFunc = [this](const QString &user, const QString &domain, const QString &password,
                               const QString &cmdLine, const QString &) -> win::ProcessHandle {
            // Recorded as domain, user, password, command line. The first two are swapped against
            // the parameters, so "PC\backup" reads as {"PC", "backup", ...} in the tests.
            starts << QStringList{domain, user, password, cmdLine};
            // Thrown after the recording, so the test sees the exact call and the window still
            // goes through its failure path. No process handle has to be made up.
            throw EProcessError(QStringLiteral("not started in a test"));
        };
        // Collected as text, since a real error box would wait for an answer nobody gives.
        run.ShowError = [this](const QString &text) { errors << text; };
        run.AskPassword = [this](const QString &prompt, QString &pwd) {
            prompts << prompt;
            // Differs from the "stored" password the tests put into groups, so a recorded start
            // shows which of the two was used.
            pwd = QStringLiteral("typed");
            return true;
        };
    }
    void TearDown() override { orvtest::closeLeftoverWindows(); }

    // Writes a minimal job file into the folder that is also JobDir and returns its Windows path,
    // as a group stores it.
    QString Task(const QString &name) { return Win(dir.write(QStringLiteral("tasks/") + name, "[Global]\r\n")); }

    // The window over the settings as they are now.
    std::unique_ptr<TMainForm> Open()
    {
        // The window works on the fixture's own settings object, so groups and LastTask have to be
        // set before this call, and a test can read the edits from settings while the window is
        // open.
        auto form = std::make_unique<TMainForm>(settings, paths, run);
        form->DesktopFolder = Win(dir.file(QStringLiteral("desktop")));
        form->StarterExe = QStringLiteral("C:\\Program Files\\Orvane\\OrvStarter.exe");
        // Stands in for the file dialog. It keeps what the dialog would have been given, joined by
        // "|", and returns picked as it is at the time of the click, so a test sets picked first.
        form->PickTaskFiles = [this](const QString &title, const QString &filter, const QString &folder) {
            pickerTitle = title + QLatin1Char('|') + filter + QLatin1Char('|') + folder;
            return picked;
        };
        form->show();
        // EXPECT and not ASSERT, because a fatal assertion needs a function without a return
        // value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    // Reads the settings file from disk into a new object with the default password key,
    // independent of the settings in memory. Each call reads again, so the window must have saved
    // before; the tests close it first.
    TStarterSettings Saved()
    {
        TStarterSettings s;
        ReadStarterSettings(DefaultPasswordKeyText(), paths.IniName, QString(), s);
        return s;
    }

    orvtest::TempDir dir;
    QString cfg;
    TStarterPaths paths;
    TStarterRun run;
    TStarterSettings settings;
    QList<QStringList> starts;
    QStringList errors, prompts, picked;
    QString pickerTitle;
};

} // namespace

TEST_F(StarterWindow, WithoutGroupsANewGroupIsShown)
{
    auto form = Open();
    EXPECT_EQ(form->cbTasks->count(), 1);
    // The box shows a blank in front of each name. It belongs to the display only: the saved name
    // further down has none.
    EXPECT_EQ(form->cbTasks->currentText(), QStringLiteral(" New group"));
    EXPECT_TRUE(form->rbPwdPrompt->isChecked());
    // Status 1 is one of the choices with a display time, hence the visible delay panel below.
    EXPECT_EQ(form->rgStatus->ItemIndex(), 1);
    EXPECT_TRUE(form->pnDelay->isVisible());
    // The start delay is only open to change once tasks run in parallel.
    EXPECT_FALSE(form->cbDelay->isEnabled());
    // F11 texts: a radio button tells its group, an edit without hint its label.
    EXPECT_EQ(form->HintOf(form->rgStatus->Item(0)), QStringLiteral("Status window"));
    EXPECT_EQ(form->HintOf(form->rbPwdFixed), QStringLiteral("Password"));
    EXPECT_EQ(form->HintOf(form->leLogDir), QStringLiteral("Directory for log files:"));
    EXPECT_EQ(form->HintOf(form->bbStart), QStringLiteral("Start backup"));
    form->close();
    // The group made for the empty list is not just shown but saved on closing.
    const TStarterSettings s = Saved();
    ASSERT_EQ(s.Groups.size(), 1u);
    EXPECT_EQ(s.Groups[0]->Desc, QStringLiteral("New group"));
}

TEST_F(StarterWindow, GroupAddedAndEditedIsSaved)
{
    const QString a = Task(QStringLiteral("a.buj")), b = Task(QStringLiteral("b b.buj"));
    auto form = Open();

    // A group by name; the edits of the shown group are kept when it is added.
    form->leUser->setText(QStringLiteral("PC\\first"));
    {
        ModalDriver d;
        // Steps have to be queued before the click. The click opens a modal dialog and returns
        // only when that is closed, so nothing after it could answer the dialog.
        d.step(typeAndOk(QStringLiteral("Night")));
        form->bbNewGroup->click();
        // Fails if a queued step never ran, for example because no dialog came up.
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(form->cbTasks->count(), 2);
    EXPECT_EQ(form->cbTasks->currentIndex(), 1);
    // Adding a group first stores the controls into the group shown until then. The check reads
    // the live settings, without closing the window.
    EXPECT_EQ(settings.Groups[0]->User, QStringLiteral("PC\\first"));
    EXPECT_TRUE(form->leUser->text().isEmpty());

    // Its account, a fixed password (asked twice), task files, options.
    form->leUser->setText(QStringLiteral("PC\\backup"));
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            // The title carries the account, so the user name has to be in its field before the
            // radio button is clicked.
            EXPECT_EQ(w->windowTitle(), QStringLiteral("User name: PC\\backup"));
            child<QLineEdit>(w, "edtPwd")->setText(QStringLiteral("s3cret-pw"));
            child<QLineEdit>(w, "edtRepPwd")->setText(QStringLiteral("s3cret-pw"));
            pressDefault(w);
        });
        form->rbPwdFixed->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(form->rbPwdFixed->isChecked());
    picked = {a, b};
    form->bbAddTask->click();
    EXPECT_EQ(pickerTitle, QStringLiteral("Select backup task|Backup tasks|*.buj|all|*.*|") + paths.JobDir);
    ASSERT_EQ(form->lbTasks->count(), 2);
    form->lbTasks->item(0)->setCheckState(Qt::Unchecked);
    form->lbTasks->setCurrentRow(1);
    // Moves b.buj from row 1 to row 0, with the selection following it. The check marks move with
    // their rows, which gives b checked and a unchecked in the saved list.
    form->UpBtn->click();
    EXPECT_EQ(form->lbTasks->currentRow(), 0);
    // Status 4 has no display time, so the panel that was visible at the start goes away.
    form->rgStatus->Item(4)->click();
    EXPECT_FALSE(form->pnDelay->isVisible());
    form->cbParallel->click();
    EXPECT_TRUE(form->cbDelay->isEnabled());
    form->cbDelay->click();
    // A new group has delay 0, and checking the box raises it to 20.
    EXPECT_EQ(form->seStartDelay->value(), 20);
    form->cbDelay->click();     // unchecked: the number stays
    form->cbNoSplash->click();
    form->leLogDir->setText(QStringLiteral("C:\\logs"));

    // Switching groups stores the shown one and shows the other.
    form->cbTasksCloseUp(0);
    // The handler is called directly with the index, as choosing an entry in the opened list would
    // do.
    EXPECT_EQ(form->leUser->text(), QStringLiteral("PC\\first"));
    form->cbTasksCloseUp(1);
    EXPECT_EQ(form->leUser->text(), QStringLiteral("PC\\backup"));
    // The order after the move and the unchecked mark have to come back from the stored group,
    // since the controls showed another one in between.
    EXPECT_EQ(form->lbTasks->item(0)->text(), b);
    EXPECT_EQ(form->lbTasks->item(1)->checkState(), Qt::Unchecked);
    form->close();

    const TStarterSettings s = Saved();
    ASSERT_EQ(s.Groups.size(), 2u);
    const TTaskProperties &g = *s.Groups[1];
    EXPECT_EQ(g.Desc, QStringLiteral("Night"));
    EXPECT_EQ(g.User, QStringLiteral("PC\\backup"));
    EXPECT_EQ(g.Pwd, QStringLiteral("s3cret-pw"));
    EXPECT_FALSE(g.PwdPrompt);
    // The order and the marks as they were left in the list, in the stored form with "|1" and
    // "|0".
    EXPECT_EQ(g.Tasks, (QStringList{b + QStringLiteral("|1"), a + QStringLiteral("|0")}));
    EXPECT_EQ(g.Status, 4);
    EXPECT_TRUE(g.ParProc);
    EXPECT_TRUE(g.NoSplash);
    // Saved although the delay box was unchecked last, because the number is stored whatever the
    // box says.
    EXPECT_EQ(g.StartDelay, 20);
    EXPECT_EQ(g.AltLogDir, QStringLiteral("C:\\logs"));
    // The group shown at closing; the next window opens with it.
    EXPECT_EQ(s.LastTask, QStringLiteral("Night"));
    // The password is kept enciphered.
    const QByteArray file = orvtest::readFile(win::toHostPath(paths.IniName));
    // The file is UTF-16, so its bytes are read as 16-bit units, two bytes each. A search for the
    // plain bytes of the password would never match and the check would prove nothing.
    EXPECT_FALSE(QString::fromUtf16(reinterpret_cast<const char16_t *>(file.constData()), file.size() / 2)
                     .contains(QStringLiteral("s3cret-pw")));
}

TEST_F(StarterWindow, ExistingNameOffersTheGroupAndPromptClearsThePassword)
{
    auto g = std::make_unique<TTaskProperties>(QStringLiteral("Night"));
    g->Pwd = QStringLiteral("stored");
    g->PwdPrompt = false;
    settings.Groups.push_back(std::move(g));
    settings.Groups.push_back(std::make_unique<TTaskProperties>(QStringLiteral("Week")));
    // Written in other letters than the group "Week" on purpose: the group to show is found
    // regardless of case.
    settings.LastTask = QStringLiteral("week");
    auto form = Open();
    EXPECT_EQ(form->cbTasks->currentIndex(), 1);
    {
        QString question;
        ModalDriver d;
        // Differs from "Night" only in case, so it must count as an existing name.
        d.step(typeAndOk(QStringLiteral("night")));
        // The text is only carried out of the step here and compared after the click, when the box
        // is gone.
        d.stepNew([&question](QWidget *box) {
            question = child<QLabel>(box, "stInfo")->text();
            pressDefault(box);
        });
        form->bbNewGroup->click();
        EXPECT_TRUE(d.done());
        // The question shows the group's stored spelling, not the one typed.
        EXPECT_EQ(question, QStringLiteral("Group \"Night\" already exists - Edit?"));
    }
    EXPECT_EQ(form->cbTasks->count(), 2);
    // Answering with the default button switches to the existing group instead of adding a third.
    EXPECT_EQ(form->cbTasks->currentIndex(), 0);
    EXPECT_TRUE(form->rbPwdFixed->isChecked());
    form->rbPwdPrompt->click();
    form->close();
    // Switching to the prompt drops the stored password, and an empty password in turn always
    // means prompt.
    EXPECT_TRUE(Saved().Groups[0]->Pwd.isEmpty());
    EXPECT_TRUE(Saved().Groups[0]->PwdPrompt);
}

TEST_F(StarterWindow, GroupsRemovedInTheListEditor)
{
    for (const char *n : {"One", "Two", "Three"})
        settings.Groups.push_back(std::make_unique<TTaskProperties>(QLatin1String(n)));
    // Marks the third group by a value the list editor doesn't show, so the test can tell later
    // whether the right group survived.
    settings.Groups[2]->User = QStringLiteral("third");
    auto form = Open();
    // "Two" removed, "Three" renamed and shown.
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            auto *list = child<QListWidget>(w, "lbxStringList");
            // The delete button takes the selected rows, so any selection the editor starts with
            // is cleared before "Two" is picked.
            list->clearSelection();
            list->item(1)->setSelected(true);
            list->setCurrentRow(1);
            child<QAbstractButton>(w, "bbDelete")->click();
            EXPECT_EQ(list->count(), 2);
            // With "Two" gone, the former row 2 is row 1. Making it current is also what makes the
            // window show this group afterwards.
            list->setCurrentRow(1);
            list->item(1)->setText(QStringLiteral("Third"));
            pressDefault(w);
        });
        form->bbEditGroups->click();
        EXPECT_TRUE(d.done());
    }
    ASSERT_EQ(form->cbTasks->count(), 2);
    EXPECT_EQ(form->cbTasks->currentText(), QStringLiteral(" Third"));
    // The user name set on "Three" proves that the renamed row still leads to its old group.
    EXPECT_EQ(form->leUser->text(), QStringLiteral("third"));
    // Every group removed: one "New group".
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            auto *list = child<QListWidget>(w, "lbxStringList");
            list->selectAll();
            // OK is accepted for an empty list; the window then has to make up a group, as it does
            // when it starts without one.
            child<QAbstractButton>(w, "bbDelete")->click();
            pressDefault(w);
        });
        form->bbEditGroups->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(form->cbTasks->count(), 1);
    form->close();
    const TStarterSettings s = Saved();
    ASSERT_EQ(s.Groups.size(), 1u);
    EXPECT_EQ(s.Groups[0]->Desc, QStringLiteral("New group"));
}

TEST_F(StarterWindow, StartRunsTheCheckedTasksUnderTheAccount)
{
    const QString a = Task(QStringLiteral("a.buj")), b = Task(QStringLiteral("b.buj"));
    auto g = std::make_unique<TTaskProperties>(QStringLiteral("Night"));
    g->User = QStringLiteral("PC\\backup");
    g->Pwd = QStringLiteral("stored");
    // Together with the password above this makes the start run without a question, which the
    // empty prompts list confirms.
    g->PwdPrompt = false;
    g->AddTask(a, true);
    g->AddTask(b, false);
    settings.Groups.push_back(std::move(g));
    auto form = Open();
    form->bbStart->click();
    ASSERT_EQ(starts.size(), 1);
    // The account "PC\backup" is split at the backslash into domain and user.
    EXPECT_EQ(starts[0].mid(0, 3), (QStringList{QStringLiteral("PC"), QStringLiteral("backup"), QStringLiteral("stored")}));
    // The path of the checked task comes last and has no quotes here; a path with a blank gets
    // them, as the test of the task editor shows.
    EXPECT_TRUE(starts[0][3].endsWith(QLatin1Char(' ') + a)) << starts[0][3].toStdString();
    EXPECT_FALSE(starts[0][3].contains(b));
    EXPECT_TRUE(prompts.isEmpty());
    // The start failure is an error box of the window; the settings were saved before.
    ASSERT_EQ(errors.size(), 1);
    // Only the beginning is compared: the text of the exception follows the window's own words,
    // and more may come after it.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error on starting Orvane: not started in a test")));
    EXPECT_TRUE(QFile::exists(win::toHostPath(paths.IniName)));

    // With "Prompt for password" the password is asked for the run.
    form->rbPwdPrompt->click();
    form->bbStart->click();
    ASSERT_EQ(starts.size(), 2);
    // Clicking the radio button cleared the stored password, so the run takes what the password
    // hook returned.
    EXPECT_EQ(starts[1][2], QStringLiteral("typed"));
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Enter the password for user \"PC\\backup\"\r\nto start the the backups of group \"Night\"")});
    form->close();
}

TEST_F(StarterWindow, DesktopShortcutForGroups)
{
    // One name without and one with a blank, because the command line has to quote only the
    // second.
    for (const char *n : {"Night", "Week end"})
        settings.Groups.push_back(std::make_unique<TTaskProperties>(QLatin1String(n)));
    auto form = Open();
    ModalDriver d;
    // Three steps for two windows: the first and the last work on the same shortcut dialog, the
    // middle one on the message box that opens over it.
    d.step([](QWidget *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Create Desktop shortcut"));
        auto *dlg = static_cast<TShortcutDialog *>(w);
        // preset: the shown group, a log file, the settings folder
        EXPECT_TRUE(dlg->lbGroups->item(0)->isSelected());
        EXPECT_TRUE(dlg->cbWriteLog->isChecked());
        // The name becomes the file name of the link, and Windows allows no colon there.
        dlg->edName->setText(QStringLiteral("Bad:name"));
        pressDefault(w);    // refused: the name
    });
    d.stepNew([](QWidget *box) {
        EXPECT_TRUE(child<QLabel>(box, "stInfo")->text().contains(QStringLiteral("contains invalid characters")))
            << child<QLabel>(box, "stInfo")->text().toStdString();
        // Closing the box leads back to the dialog, which stays open so that the name can be
        // corrected.
        box->close();
    });
    d.step([](QWidget *w) {
        auto *dlg = static_cast<TShortcutDialog *>(w);
        dlg->edName->setText(QStringLiteral("Night backup"));
        // Adds to the preset selection, so both groups end up in the link.
        dlg->lbGroups->item(1)->setSelected(true);
        EXPECT_FALSE(dlg->cbTerm->isEnabled());
        // Action 5 is written as /end:shutdown. It also enables the box whose check adds /term.
        dlg->rgAction->Item(5)->click();
        EXPECT_TRUE(dlg->cbTerm->isEnabled());
        dlg->cbTerm->setChecked(true);
        pressDefault(w);
    });
    form->bbDesktop->click();
    EXPECT_TRUE(d.done());
    win::ShellLinkData link;
    // Reads the link file back from the desktop folder; 0 means success.
    ASSERT_EQ(win::loadShellLink(form->DesktopFolder + QStringLiteral("\\Night backup.lnk"), &link), 0u);
    EXPECT_EQ(link.Target, form->StarterExe);
    // The groups come first, in list order, followed by the options. The /ini: folder ends with
    // the backslash of cfg.
    EXPECT_EQ(link.Arguments, QStringLiteral("Night \"Week end\" /force /ini:") + cfg
                                  + QStringLiteral(" /logmode:1 /end:shutdown /term"));
    form->close();
}

// A scheduled task for a group made from the window through the shortcut dialog and the wizard,
// then edited there: the task is picked, its groups and options are edited in the shortcut
// dialog (its name shown, not open to change), and the wizard registers it again with the new
// options and schedule. Without tasks of the starter, editing offers a new one.
TEST_F(StarterWindow, ScheduledTaskOfAGroupMadeAndEditedThroughTheWizard)
{
    settings.Groups.push_back(std::make_unique<TTaskProperties>(QStringLiteral("Night")));
    // Sends registered tasks to the temp folder. The setting belongs to the process and not to the
    // fixture, so the end of the test has to undo it.
    win::setTaskStoreFolder(dir.file(QStringLiteral("taskstore")));
    std::unique_ptr<TWinTaskScheduler> scheduler;
    // The status is a failure when negative as a signed number, so zero and positive values pass.
    ASSERT_GE(int(OpenTaskScheduler(scheduler)), 0);
    auto form = Open();
    // The window gets a plain pointer and doesn't own the scheduler, so the scheduler has to live
    // longer than the window.
    form->TaskScheduler = scheduler.get();
    QStringList boxes;
    // Serves both message boxes: the texts are collected in order and compared after the click.
    auto pressFirst = [&boxes](QWidget *w) {
        boxes << w->findChild<QLabel *>(QStringLiteral("stInfo"))->text();
        pressDefault(w);
    };
    auto weeklyThroughTheWizard = [](QWidget *w) {
        auto *wiz = qobject_cast<TTaskScheduleDialog *>(w);
        ASSERT_NE(wiz, nullptr) << w->metaObject()->className();
        // the starter's kind: no program page, the schedule first
        EXPECT_EQ(wiz->windowTitle(), QStringLiteral("Windows Scheduled Task Wizard (Start backups)"));
        // The wizard's pages depend on the kind of task, so the step relies on the schedule being
        // first before it clicks a cycle.
        EXPECT_EQ(wiz->pcPages->currentWidget(), wiz->tsSchedule);
        // Cycle 1 is registered as a weekly trigger, cycle 0 as a daily one, as the checks of the
        // triggers show.
        wiz->rbCycle[1]->click();
        child<QAbstractButton>(w, "btNext")->click();
        child<QAbstractButton>(w, "btNext")->click(); // "Done"
    };
    {
        // editing before there is any task: the wizard says so, and a new one is offered
        ModalDriver d;
        // Four windows in a row answer a single click: the message, the question, the shortcut
        // dialog and the wizard.
        d.step(pressFirst)
            .stepNew(pressFirst)
            .stepNew([](QWidget *w) {
                auto *dlg = qobject_cast<TShortcutDialog *>(w);
                ASSERT_NE(dlg, nullptr) << w->metaObject()->className();
                EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Create Windows Scheduled Task"));
                // A new task may be named freely; the edit further down finds the name locked.
                EXPECT_FALSE(dlg->edName->isReadOnly());
                dlg->edName->setText(QStringLiteral("Night run"));
                pressDefault(w);
            })
            .stepNew(weeklyThroughTheWizard);
        form->bbEditWinTask->click();
        EXPECT_TRUE(d.done());
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[0], QStringLiteral("No scheduled tasks using OrvStarter found!"));
        // The second box repeats the message of the first and adds the question to it.
        EXPECT_TRUE(boxes[1].startsWith(boxes[0]) && boxes[1].endsWith(QStringLiteral("Create new task?"))) << boxes[1].toStdString();
    }
    win::RegisteredTaskInfo info;
    // The name typed was "Night run"; the task is registered in the root folder with "Starter-" in
    // front.
    ASSERT_EQ(win::getRegisteredTask(QStringLiteral("\\"), QStringLiteral("Starter-Night run"), info), 0u);
    // value(0) gives an empty action when there is none, so a missing action fails the comparison
    // instead of crashing. No /end: option appears yet, since no action was chosen.
    EXPECT_EQ(info.Definition.Actions.value(0).Arguments, QStringLiteral("Night /force /ini:") + cfg
                                                               + QStringLiteral(" /logmode:1"));
    ASSERT_EQ(info.Definition.Triggers.size(), 1);
    EXPECT_EQ(info.Definition.Triggers[0].Type, win::TaskTriggerWeekly);
    EXPECT_EQ(info.Definition.Data, QStringLiteral("Starter-Night run"));
    {
        ModalDriver d;
        d.step([](QWidget *w) {
             // the task picker lists the starter's task
             auto *tasks = w->findChild<QTreeWidget *>(QStringLiteral("lvTasks"));
             ASSERT_NE(tasks, nullptr) << w->metaObject()->className();
             ASSERT_EQ(tasks->topLevelItemCount(), 1);
             // The edit button works on the current row, so the task is made current first.
             tasks->setCurrentItem(tasks->topLevelItem(0));
             child<QAbstractButton>(w, "btnEdit")->click();
         })
            .stepNew([](QWidget *w) {
                auto *dlg = qobject_cast<TShortcutDialog *>(w);
                ASSERT_NE(dlg, nullptr) << w->metaObject()->className();
                EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Edit Windows Scheduled Task"));
                EXPECT_EQ(dlg->edName->text(), QStringLiteral("Starter-Night run"));
                EXPECT_TRUE(dlg->edName->isReadOnly());
                // The only change to the command line; it shows up as /end:shutdown at the end of
                // the new arguments.
                dlg->rgAction->Item(5)->click();
                pressDefault(w);
            })
            .stepNew([](QWidget *w) {
                auto *wiz = qobject_cast<TTaskScheduleDialog *>(w);
                ASSERT_NE(wiz, nullptr) << w->metaObject()->className();
                // the task's own trigger is shown
                EXPECT_TRUE(wiz->rbCycle[1]->isChecked());
                // Changes weekly to daily, so the check below can tell the new registration from
                // the old one.
                wiz->rbCycle[0]->click();
                child<QAbstractButton>(w, "btNext")->click();
                child<QAbstractButton>(w, "btNext")->click();
            });
        form->bbEditWinTask->click();
        EXPECT_TRUE(d.done());
    }
    QList<win::RegisteredTaskInfo> tasks;
    // Lists the whole folder instead of asking for the name: a count of 1 shows that the edit
    // replaced the task and left no second one.
    ASSERT_EQ(win::taskFolderTasks(QStringLiteral("\\"), false, tasks), 0u);
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0].Name, QStringLiteral("Starter-Night run"));
    EXPECT_TRUE(tasks[0].Definition.Actions.value(0).Arguments.endsWith(QStringLiteral("/end:shutdown")))
        << tasks[0].Definition.Actions.value(0).Arguments.toStdString();
    ASSERT_EQ(tasks[0].Definition.Triggers.size(), 1);
    EXPECT_EQ(tasks[0].Definition.Triggers[0].Type, win::TaskTriggerDaily);
    // the definition data still names the starter task
    EXPECT_EQ(tasks[0].Definition.Data, QStringLiteral("Starter-Night run"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    form->close();
    // The window goes before the scheduler it points to.
    form.reset();
    scheduler.reset();
    // Undoes the process-wide setting, because the temp folder is gone after this test and later
    // tests must not use it.
    win::setTaskStoreFolder(QString());
}

// Without a Task Scheduler both buttons show the wizard's error text for the stored status and
// open nothing else.
TEST_F(StarterWindow, ScheduledTaskButtonsWithoutTheTaskScheduler)
{
    auto form = Open();
    form->TaskScheduler = nullptr;
    form->TaskSchedStatus = 0x80070005u;
    QString expected;
    // The expected text comes from the function the wizard itself uses, so the test doesn't depend
    // on its wording. The assertion after it rules out that two empty texts are compared.
    GetTaskSchedulerErrorText(form->TaskSchedStatus, expected);
    ASSERT_FALSE(expected.isEmpty());
    for (TButton *b : {form->bbNewWinTask, form->bbEditWinTask}) {
        QStringList boxes;
        ModalDriver d;
        d.step([&boxes](QWidget *w) {
            boxes << w->findChild<QLabel *>(QStringLiteral("stInfo"))->text();
            pressDefault(w);
        });
        b->click();
        EXPECT_TRUE(d.done());
        EXPECT_EQ(boxes, QStringList{expected}) << b->objectName().toStdString();
        // The driver met one window per click, so no dialog followed the error box.
        EXPECT_EQ(d.titles().size(), 1);
    }
    form->close();
}

TEST_F(StarterWindow, MailSettingsAndTheMailBox)
{
    auto form = Open();
    EXPECT_FALSE(form->cbMail->isChecked());
    // Checking the box without mail settings opens the dialog; cancel leaves it unchecked.
    {
        ModalDriver d;
        // Cancelling has to set the box back, since the click itself had already checked it.
        d.step([](QWidget *w) { child<QAbstractButton>(w, "CancelBtn")->click(); });
        form->cbMail->click();
        EXPECT_TRUE(d.done());
        EXPECT_FALSE(form->cbMail->isChecked());
    }
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            auto *dlg = static_cast<TStarterMailDialog *>(w);
            EXPECT_EQ(dlg->cbEnabled->text(), QStringLiteral("Send mail on errors"));
            dlg->cbSmtp->setEditText(QStringLiteral("mail.example.org"));
            // Choosing mode 3 sets the port by itself; 465 is saved below without having been
            // typed.
            dlg->rgTls->Item(3)->click();
            EXPECT_EQ(dlg->sePort->value(), 465);
            // Replaces the question for an address and must be set before the add button is
            // clicked. Returning true stands for OK.
            dlg->AskAddress = [](const QString &, QString &address) {
                address = QStringLiteral("ops@example.org");
                return true;
            };
            dlg->bbAddRcp->click();
            dlg->cbEnabled->setChecked(true);
            pressDefault(w);
        });
        // There are still no mail settings after the cancel, so the click opens the dialog again.
        // This time the box stays checked.
        form->cbMail->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(form->cbMail->isChecked());
    form->close();
    const TStarterSettings s = Saved();
    EXPECT_TRUE(s.Mail.Enabled);
    EXPECT_EQ(s.Mail.SMTP, QStringLiteral("mail.example.org"));
    EXPECT_EQ(s.Mail.Recipients, QStringLiteral("ops@example.org"));
    EXPECT_EQ(s.Mail.Port, 465);
    EXPECT_EQ(s.Mail.SecureMode, 3);
    // The server went into the backup program's history.
    auto ini = TUnicodeIniFile::CreateForRead(paths.OrvSettingsFile);
    // History0 is the first entry. It is read from the backup program's settings file, not from
    // the starter's own that Saved reads.
    EXPECT_EQ(ini->ReadString(QStringLiteral("SmtpServer"), QStringLiteral("History0"), QString()),
              QStringLiteral("mail.example.org"));
}

TEST(StarterGroups, ApplicationTexts)
{
    // A quoted program with arguments: only the quoted path is the program.
    EXPECT_EQ(ApplicationProgram(QStringLiteral("\"C:\\Program Files\\Tool\\tool.exe\" -a \"b c\"")),
              QStringLiteral("C:\\Program Files\\Tool\\tool.exe"));
    // Without quotes the program ends at the first blank, so " /s" is cut off.
    EXPECT_EQ(ApplicationProgram(QStringLiteral("C:\\Tools\\x.exe /s")), QStringLiteral("C:\\Tools\\x.exe"));
    // A changed account always asks, a stored password of the same account does not.
    EXPECT_TRUE(ApplicationPasswordNeeded(QStringLiteral("PC\\backup"), QStringLiteral("stored"), QStringLiteral("PC\\other")));
    // Accounts are compared regardless of case.
    EXPECT_FALSE(ApplicationPasswordNeeded(QStringLiteral("PC\\backup"), QStringLiteral("stored"), QStringLiteral("pc\\BACKUP")));
    // The same account still asks when no password is stored for it.
    EXPECT_TRUE(ApplicationPasswordNeeded(QStringLiteral("PC\\backup"), QString(), QStringLiteral("PC\\backup")));
    QStringList history{QStringLiteral("b"), QStringLiteral("a")};
    // An entry already in the list moves to the front and isn't added twice: {b, a} with "a"
    // becomes {a, b}.
    AddApplicationHistory(history, QStringLiteral("a"));
    EXPECT_EQ(history, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(StarterWindow, ApplicationStartedUnderTheGroupAccount)
{
    // A real file, because the dialog refuses a program it can't find. The blank in its name makes
    // the quotes necessary.
    const QString tool = Win(dir.write(QStringLiteral("bin/my tool.exe"), "#!/bin/sh\n"));
    auto g = std::make_unique<TTaskProperties>(QStringLiteral("Night"));
    g->User = QStringLiteral("PC\\backup");
    g->Pwd = QStringLiteral("stored");
    g->PwdPrompt = false;
    settings.Groups.push_back(std::move(g));
    auto form = Open();
    QStringList asked;
    // Runs for each application dialog the window opens, so the password question can be replaced
    // inside it.
    form->OnAppDialog = [&](TAppDialog &dlg) {
        dlg.AskPassword = [&](const QString &title, QString &pwd) {
            asked << title;
            pwd = QStringLiteral("new-pw");
            return true;
        };
    };
    // A missing program is refused; a quoted one with arguments starts as its whole text under
    // the stored account and password.
    {
        ModalDriver d;
        d.step([](QWidget *w) {
            auto *dlg = static_cast<TAppDialog *>(w);
            EXPECT_EQ(dlg->leUser->text(), QStringLiteral("PC\\backup"));
            dlg->cbApplication->setEditText(QStringLiteral("C:\\no\\such.exe"));
            // The refused start leaves the dialog open behind the message box, and the third step
            // continues in it.
            dlg->bbStartApp->click();
        });
        d.stepNew([](QWidget *box) {
            EXPECT_EQ(child<QLabel>(box, "stInfo")->text(), QStringLiteral("Please specify an application!"));
            box->close();
        });
        d.step([tool](QWidget *w) {
            auto *dlg = static_cast<TAppDialog *>(w);
            dlg->cbApplication->setEditText(QLatin1Char('"') + tool + QStringLiteral("\" -x \"a b\""));
            dlg->bbStartApp->click();
        });
        form->bbStartApp->click();
        EXPECT_TRUE(d.done());
    }
    ASSERT_EQ(starts.size(), 1);
    // The program text is passed on whole, with its quotes and arguments; only the check for the
    // file looks at the quoted path alone.
    EXPECT_EQ(starts[0], (QStringList{QStringLiteral("PC"), QStringLiteral("backup"), QStringLiteral("stored"),
                                      QLatin1Char('"') + tool + QStringLiteral("\" -x \"a b\"")}));
    // The account was left as the group has it and its password is stored, so there was nothing to
    // ask.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Error starting application: not started in a test")});

    // Another account asks for its password; the history is kept in the settings file.
    {
        ModalDriver d;
        d.step([tool](QWidget *w) {
            auto *dlg = static_cast<TAppDialog *>(w);
            // The text entered before comes back as the newest entry, arguments included, although
            // that start failed.
            EXPECT_EQ(dlg->cbApplication->itemText(0), QLatin1Char('"') + tool + QStringLiteral("\" -x \"a b\""));
            dlg->leUser->setText(QStringLiteral("PC\\other"));
            dlg->bbStartApp->click();
        });
        form->bbStartApp->click();
        EXPECT_TRUE(d.done());
    }
    ASSERT_EQ(starts.size(), 2);
    // The password typed for the other account is used, not the one stored for the group's.
    EXPECT_EQ(starts[1].mid(0, 3), (QStringList{QStringLiteral("PC"), QStringLiteral("other"), QStringLiteral("new-pw")}));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Password for user: PC\\other")});
    form->close();
}

TEST_F(StarterWindow, EditTaskAndTheStarterLog)
{
    const QString a = Task(QStringLiteral("a.buj")), b = Task(QStringLiteral("b b.buj"));
    auto g = std::make_unique<TTaskProperties>(QStringLiteral("Night"));
    g->User = QStringLiteral("backup");
    // The group gets no password, so opening a task has to ask for one.
    g->AddTask(a, true);
    g->AddTask(b, true);
    settings.Groups.push_back(std::move(g));
    auto form = Open();
    // The selected task file opens in orvane's editor under the group's account; without a
    // stored password it is asked for that file.
    form->lbTasks->setCurrentRow(1);
    form->bbEditTask->click();
    ASSERT_EQ(starts.size(), 1);
    // Program and task file are each quoted, because both paths contain a blank.
    EXPECT_EQ(starts[0][3], QStringLiteral("\"C:\\Program Files\\Orvane\\orvane.exe\" /startapp:orvstarter \"")
                                + b + QStringLiteral("\" /edit"));
    // The question names only the file, while the command line carries the full path.
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Enter the password for user \"backup\"\r\nto start the backup task \"b b.buj\"")});

    // The starter's run log: missing, then shown in the viewer.
    QString message;
    {
        ModalDriver d;
        d.step([&message](QWidget *box) {
            message = child<QLabel>(box, "stInfo")->text();
            box->close();
        });
        form->bbShowLog->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(message, QStringLiteral("Log file not found: ") + paths.LogName);
    // Written to the place LogName points to, so the same button now finds a file and opens the
    // viewer instead of the message.
    dir.write(QStringLiteral("cfg/OrvStarter.log"), "OrvStarter\r\n  ==> Start: today\r\n  *** Unknown group: X\r\n");
    form->bbShowLog->click();
    // The viewer isn't modal: the click returns while it is still open, so no driver is needed.
    // The pointer is checked before it is used.
    ASSERT_NE(ShowTextDialog.data(), nullptr);
    EXPECT_TRUE(ShowTextDialog->isVisible());
    // The viewer is a window of its own and is closed separately from the form.
    ShowTextDialog->close();
    form->close();
}

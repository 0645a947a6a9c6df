// The tools page of the main window: its three sub-pages list the tool task files of the
// configuration, show their summaries, open, edit and start them through the tool windows, and
// put desktop shortcuts for them into the (redirected) desktop folder.
#include "app/MainForm.h"
#include "app/ToolsPage.h"

#include "foundation/ProgramSettings.h"
#include "foundation/GetText.h"
#include "platform/WinShellLink.h"
#include "tasks/ToolTasks.h"
#include "tools/ui/CleanupDlg.h"
#include "tools/ui/RestoreDlg.h"
#include "tools/ui/ToolWindows.h"
#include "tools/ui/VerifyDlg.h"
#include "ui/Form.h"
#include "ui/ShowMessageDlg.h"

#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

#include <QFileInfo>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

class NoRuns : public TRunService
{
public:
    TBuResult DoBackupJob(const TRunRequest &) override { return TBuResult::OK; }
};

const QString Ini = QStringLiteral("C:\\Cfg\\orvane.ini");

class ToolsPageGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drives.write(Ini, "[Config]\r\nJobDir=C:\\Tasks\\\r\nProtDir=C:\\Logs\\\r\n");
        drives.write(QStringLiteral("C:\\Tasks\\a.buj"), "[Global]\r\n");
        form = std::make_unique<TBuMainForm>(own.program);
        form->Control().SetRunService(&runs);
        TCmdLineContext context;
        form->Program().Run({QStringLiteral("/ini:") + Ini}, context);
        ASSERT_TRUE(form->isVisible());
        ASSERT_TRUE(form->sbTools->isEnabled());
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        form.reset();
        own.program.TaskFolder.clear();
    }

    QString restoreTask(const QString &name, const QString &source, const QString &dest)
    {
        TRestoreSettings r;
        InitRestoreSettings(r);
        r.Source = source;
        r.DestDir = dest;
        const QString file = QStringLiteral("C:\\Tasks\\") + name;
        EXPECT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), file, r));
        return file;
    }

    TToolSubPage *page(int i) const { return form->ToolsPage()->Page(i); }

    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    NoRuns runs;
    // the program's state of the test: handed to the main window, installed for the rest
    orvtest::OwnProgramContext own;
    std::unique_ptr<TBuMainForm> form;
};

QStringList rows(QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// Answers a message box: "Yes" (true) or its right button ("No", "Close"), keeping its text.
ModalDriver::Step answer(bool yes, QString *text = nullptr)
{
    return [yes, text](QWidget *w) {
        auto *box = qobject_cast<TShowMsgDialog *>(w);
        ASSERT_NE(box, nullptr) << w->metaObject()->className();
        if (text)
            *text = box->stInfo->text();
        (yes ? box->btCenter : box->btClose)->click();
    };
}

} // namespace

TEST_F(ToolsPageGui, PagesListSummariseAndDropWhatIsGone)
{
    restoreTask(QStringLiteral("one.rsj"), QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    restoreTask(QStringLiteral("two.rsj"), QStringLiteral("E:\\Bak\\all.zip"), QStringLiteral("C:\\Out2"));
    drives.write(QStringLiteral("C:\\Tasks\\gone.rsj"), "[Restore]\r\n");
    drives.write(QStringLiteral("C:\\Tasks\\v.vfj"), "[Verify]\r\nSource=E:\\Bak\r\nDestDir=C:\\Data\r\n");
    TMainConfig &c = form->Program().Config;
    c.RestoreList = {{QStringLiteral("one.rsj"), false}, {QStringLiteral("two"), false}, {QStringLiteral("gone.rsj"), false}};
    c.CurrentRest = QStringLiteral("C:\\Tasks\\two.rsj");
    c.VerifyList = {{QStringLiteral("v.vfj"), false}};

    form->sbTools->click();
    ASSERT_TRUE(form->ToolsPage()->isVisible());
    EXPECT_TRUE(form->sbTools->isChecked());
    EXPECT_EQ(form->laTitle->text(), QStringLiteral("Restore files"));
    TToolSubPage *r = page(0);
    EXPECT_EQ(rows(r->lbList), (QStringList{"one.rsj", "two", "gone.rsj"}));
    // the current task is focused and summarised
    EXPECT_EQ(r->lbList->currentRow(), 1);
    EXPECT_EQ(r->edTask->text(), QStringLiteral("two"));
    EXPECT_EQ(r->edFrom->text(), QStringLiteral("E:\\Bak\\all.zip"));
    EXPECT_EQ(r->edTo->text(), QStringLiteral("C:\\Out2"));
    EXPECT_TRUE(r->bbStart->isEnabled());
    EXPECT_TRUE(r->bbShortcut->isEnabled());
    // the task service answers: a shown task can be scheduled
    EXPECT_TRUE(r->bbSchedule->isEnabled());

    // a click on a restore task that is gone: the message, and the entry leaves list and history
    std::remove(qPrintable(drives.host(QStringLiteral("C:\\Tasks\\gone.rsj"))));
    QString shown;
    {
        ModalDriver d;
        d.step(answer(false, &shown));
        r->lbList->setCurrentRow(2);
        r->ListClick();
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(shown.contains(QStringLiteral("gone.rsj"))) << shown.toStdString();
    EXPECT_EQ(rows(r->lbList), (QStringList{"one.rsj", "two"}));
    ASSERT_EQ(c.RestoreList.size(), 2);

    // the verify page: its own list and title
    form->ToolsPage()->sbVerify->click();
    EXPECT_EQ(form->laTitle->text(), QStringLiteral("Verify files"));
    TToolSubPage *v = page(1);
    EXPECT_TRUE(v->isVisible());
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(v->edTask->text(), QStringLiteral("v"));
    EXPECT_EQ(v->laTo->text(), QStringLiteral("Compare to:"));
    EXPECT_EQ(v->laMode->text(), QStringLiteral("Verify separated files from:"));
    EXPECT_EQ(c.CurrentVerify, QStringLiteral("C:\\Tasks\\v.vfj"));

    // removing the last entry clears the current task and disables its buttons
    {
        ModalDriver d;
        d.step(answer(true));
        v->bbRemove->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(v->lbList->count(), 0);
    EXPECT_TRUE(c.VerifyList.isEmpty());
    EXPECT_TRUE(c.CurrentVerify.isEmpty());
    EXPECT_FALSE(v->bbStart->isEnabled());
    EXPECT_FALSE(v->bbShortcut->isEnabled());
    EXPECT_FALSE(v->bbSchedule->isEnabled());
    EXPECT_TRUE(v->edTask->text().isEmpty());

    // the back button of the page keeps the active sub-page
    form->sbBackup->click();
    EXPECT_FALSE(form->ToolsPage()->isVisible());
    form->sbTools->click();
    EXPECT_EQ(form->ToolsPage()->ActivePage(), 1);
}

TEST_F(ToolsPageGui, HistoryOfTwentySixFilesKeepsTwentyFive)
{
    QStringList files;
    for (int i = 0; i < 26; ++i)
        files << restoreTask(QStringLiteral("t%1.rsj").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("E:\\B"),
                             QStringLiteral("C:\\O"));
    form->ShowToolsPage(0);
    TToolSubPage *r = page(0);
    for (const QString &f : files) {
        r->ChooseFiles = [f](const QString &, const QString &, const QString &) { return QStringList{f}; };
        r->lbList->setCurrentRow(-1);
        r->OpenClick();
    }
    EXPECT_EQ(r->lbList->count(), 25);
    EXPECT_EQ(r->lbList->item(0)->text(), QStringLiteral("t25.rsj"));
    EXPECT_EQ(form->Program().Config.RestoreList.size(), 25);
    EXPECT_EQ(form->Program().Config.CurrentRest, files.last());
}

// The list's own buttons: sort, up, down, remove and remove all, each usable only when the list
// gives it something to do; task files are never deleted.
TEST_F(ToolsPageGui, ListButtonsSortMoveAndRemoveOnlyWhatIsThere)
{
    form->ShowToolsPage(0);
    TToolSubPage *r = page(0);
    const auto usable = [r] {
        QString s;
        for (QWidget *b : {static_cast<QWidget *>(r->bbSort), static_cast<QWidget *>(r->bbUp),
                           static_cast<QWidget *>(r->bbDown), static_cast<QWidget *>(r->bbRemove),
                           static_cast<QWidget *>(r->bbRemAll)})
            s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    // an empty list: nothing to sort, move or remove
    ASSERT_EQ(r->lbList->count(), 0);
    EXPECT_EQ(usable(), QStringLiteral("00000"));
    EXPECT_TRUE(r->bbOpen->isEnabled());
    EXPECT_TRUE(r->bbNew->isEnabled());

    const QStringList files{restoreTask(QStringLiteral("b.rsj"), QStringLiteral("E:\\B"), QStringLiteral("C:\\O")),
                            restoreTask(QStringLiteral("c.rsj"), QStringLiteral("E:\\B"), QStringLiteral("C:\\O")),
                            restoreTask(QStringLiteral("a.rsj"), QStringLiteral("E:\\B"), QStringLiteral("C:\\O"))};
    r->ChooseFiles = [files](const QString &, const QString &, const QString &) { return files; };
    r->OpenClick();
    ASSERT_EQ(rows(r->lbList), (QStringList{"b.rsj", "c.rsj", "a.rsj"}));
    r->lbList->setCurrentRow(0);
    EXPECT_EQ(usable(), QStringLiteral("10111")); // the first entry cannot go up
    r->bbDown->click();
    EXPECT_EQ(rows(r->lbList), (QStringList{"c.rsj", "b.rsj", "a.rsj"}));
    EXPECT_EQ(r->lbList->currentRow(), 1);
    EXPECT_EQ(usable(), QStringLiteral("11111"));
    r->bbDown->click();
    EXPECT_EQ(r->lbList->currentRow(), 2);
    EXPECT_EQ(usable(), QStringLiteral("11011")); // the last entry cannot go down
    r->bbUp->click();
    EXPECT_EQ(rows(r->lbList), (QStringList{"c.rsj", "b.rsj", "a.rsj"}));
    {
        ModalDriver d;
        d.step(answer(true));
        r->bbSort->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(rows(r->lbList), (QStringList{"a.rsj", "b.rsj", "c.rsj"}));
    EXPECT_EQ(r->lbList->currentItem()->text(), QStringLiteral("b.rsj")); // the focused entry stays focused
    {
        ModalDriver d;
        d.step(answer(true));
        r->bbRemAll->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(r->lbList->count(), 0);
    EXPECT_TRUE(form->Program().Config.RestoreList.isEmpty());
    EXPECT_EQ(usable(), QStringLiteral("00000"));
    for (const QString &f : files)
        EXPECT_TRUE(QFileInfo::exists(drives.host(f))) << f.toStdString();
}

TEST_F(ToolsPageGui, OpenEditAndNewGoThroughTheToolWindows)
{
    const QString one = restoreTask(QStringLiteral("one.rsj"), QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    TCleanupSettings cs;
    InitCleanupSettings(cs);
    cs.Directory = QStringLiteral("E:\\Old");
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\old.cuj"), cs));

    // a task file handed to the main window opens in its tool's window and is listed on its page
    QString seen;
    {
        ModalDriver d;
        d.step([&seen](QWidget *w) {
            auto *cw = qobject_cast<TCleanUpDialog *>(w);
            ASSERT_NE(cw, nullptr);
            seen = cw->cbDir->currentText();
            cw->bbtBack->click();
        });
        EXPECT_EQ(form->OpenToolTask(TToolKind::Cleanup, QStringLiteral("C:\\Tasks\\old.cuj")), 3);
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(seen, QStringLiteral("E:\\Old"));
    // a missing file: the message and page number 4
    {
        ModalDriver d;
        d.step(answer(false, &seen));
        EXPECT_EQ(form->OpenToolTask(TToolKind::Verify, QStringLiteral("C:\\Tasks\\nope.vfj")), 4);
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(seen, QStringLiteral("File\r\n\"C:\\Tasks\\nope.vfj\"\r\nnot found!"));

    // Edit opens the restore window on the task; saving it under a new name lists that on top
    form->Program().Config.RestoreList = {{QStringLiteral("one.rsj"), false}};
    form->ShowToolsPage(0);
    TToolSubPage *r = page(0);
    {
        ModalDriver d;
        d.step([&seen](QWidget *w) {
            auto *rw = qobject_cast<TRestoreDialog *>(w);
            ASSERT_NE(rw, nullptr);
            seen = rw->TaskFile;
            rw->AskTaskFile = [](bool, const QString &) { return QStringLiteral("C:\\Tasks\\copy.rsj"); };
            rw->SaveAsBtn->click();
            rw->bbtBack->click();
        });
        r->bbEdit->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(seen, one);
    EXPECT_EQ(rows(r->lbList), (QStringList{"copy.rsj", "one.rsj"}));
    EXPECT_EQ(form->Program().Config.CurrentRest, QStringLiteral("C:\\Tasks\\copy.rsj"));
    EXPECT_EQ(r->edTask->text(), QStringLiteral("copy"));
}

TEST_F(ToolsPageGui, VerifyStartAsksFirst)
{
    // verify asks first; "No" runs nothing
    drives.write(QStringLiteral("C:\\Tasks\\v.vfj"), "[Verify]\r\nSource=E:\\Bak\r\nDestDir=C:\\Out\r\nLogName=C:\\Logs\\v.log\r\n");
    form->Program().Config.VerifyList = {{QStringLiteral("v.vfj"), false}};
    form->ShowToolsPage(1);
    QString asked;
    {
        ModalDriver d;
        d.step(answer(false, &asked));
        page(1)->bbStart->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(asked, QStringLiteral("Start verify task \"v.vfj\"?"));
}

TEST_F(ToolsPageGui, ShortcutGoesToTheDesktopFolderAfterTheQuestion)
{
    restoreTask(QStringLiteral("Weekly.rsj"), QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    form->Program().Config.RestoreList = {{QStringLiteral("Weekly.rsj"), false}};
    form->ShowToolsPage(0);
    TToolSubPage *r = page(0);
    drives.write(QStringLiteral("C:\\Desk\\x"), "");
    r->DesktopFolder = [] { return QStringLiteral("C:\\Desk"); };
    r->ProgramFile = QStringLiteral("C:\\Orvane\\orvane.exe");
    const QString link = QStringLiteral("C:\\Desk\\Orv-Rest-Weekly.lnk");
    QString asked;
    {
        ModalDriver d;
        d.step(answer(true, &asked));
        r->bbShortcut->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(asked, QStringLiteral("Restore task\r\nCreate desktop shortcut for \"Weekly\"?"));
    win::ShellLinkData data;
    ASSERT_EQ(win::loadShellLink(link, &data), 0u);
    EXPECT_EQ(data.Arguments, QStringLiteral("\"C:\\Tasks\\Weekly.rsj\" /r /h"));
    EXPECT_EQ(data.Description, QStringLiteral("Restore: Weekly"));
    EXPECT_EQ(data.IconFile, QStringLiteral("C:\\Orvane\\OrvIcons.dll"));
    EXPECT_EQ(data.IconIndex, 2);

    // a second time asks to replace; "No" keeps the file as it was
    drives.write(QStringLiteral("C:\\Desk\\Orv-Rest-Weekly.desktop"), "[Desktop Entry]\nComment=mine\n");
    {
        ModalDriver d;
        d.step(answer(false, &asked));
        r->bbShortcut->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(asked, QStringLiteral("Restore task\r\nReplace existing desktop shortcut \"Orv-Rest-Weekly\"?"));
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Desk\\Orv-Rest-Weekly.desktop")), QByteArray("[Desktop Entry]\nComment=mine\n"));

    // a fresh account without a desktop folder: the folder is made for the shortcut
    r->DesktopFolder = [] { return QStringLiteral("C:\\home\\u\\Desktop"); };
    {
        ModalDriver d;
        d.step(answer(true));
        r->bbShortcut->click();
        EXPECT_TRUE(d.done());
    }
    ASSERT_EQ(win::loadShellLink(QStringLiteral("C:\\home\\u\\Desktop\\Orv-Rest-Weekly.lnk"), &data), 0u);
    EXPECT_EQ(data.Description, QStringLiteral("Restore: Weekly"));

    // a folder that cannot be made (a file stands in its way): the error says which and why
    r->DesktopFolder = [] { return QStringLiteral("C:\\Desk\\x\\Desktop"); };
    {
        ModalDriver d;
        d.step(answer(true)).stepNew(answer(false, &asked));
        r->bbShortcut->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Error creating desktop shortcut!\r\nThe desktop folder "
                                                "\"C:\\Desk\\x\\Desktop\" could not be created!")))
        << asked.toStdString();
}

// Start on the restore page runs the task through the file confirmation window: OK there restores
// the file.
TEST_F(ToolsPageGui, RestoreStartGoesThroughTheConfirmationWindow)
{
    drives.write(QStringLiteral("E:\\Bak\\docs\\a.txt"), "hello");
    const QString file = restoreTask(QStringLiteral("r.rsj"), QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    TMainConfig &c = form->Program().Config;
    c.RestoreList = {{QStringLiteral("r.rsj"), false}};
    c.CurrentRest = file;
    form->ShowToolsPage(0);
    QString confirm, end;
    ModalDriver d(20000);
    d.step([&confirm](QWidget *w) {
         confirm = w->objectName();
         auto *yes = w->findChild<QAbstractButton *>(QStringLiteral("btYes"));
         ASSERT_TRUE(yes);
         yes->click();
     })
        .stepWaiting([&end](QWidget *w) {
            // the progress window's end screen waits for "Done"
            end = w->objectName();
            static_cast<TForm *>(w)->close();
        });
    page(0)->bbStart->click();
    EXPECT_TRUE(d.done());
    EXPECT_EQ(d.watchdogClosed(), 0);
    EXPECT_EQ(confirm, QStringLiteral("ConfirmFiles"));
    EXPECT_FALSE(end.isEmpty());
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\docs\\a.txt")), QByteArray("hello"));
}

// The notification menu's Restore, Verify and Cleanup submenus list the tool's recent task files
// below "Open dialog ...", as the page's list holds them when the menu opens: an entry opens its
// task in the tool's window; a file that is gone is reported and leaves the list and the page.
TEST_F(ToolsPageGui, NotificationMenuListsRecentToolTasksAndOpensThem)
{
    const QString one = restoreTask(QStringLiteral("one.rsj"), QStringLiteral("E:\\Bak"), QStringLiteral("C:\\Out"));
    form->Program().Config.RestoreList = {{QStringLiteral("one.rsj"), false}, {QStringLiteral("gone.rsj"), false}};
    form->ShowToolsPage(0);
    QAction *open = form->findChild<QAction *>(QStringLiteral("pmiRestoreWindow"));
    ASSERT_NE(open, nullptr);
    auto *sub = qobject_cast<QMenu *>(open->parent());
    ASSERT_NE(sub, nullptr);
    auto recent = [sub] {
        emit sub->aboutToShow();
        QStringList out;
        for (QAction *a : sub->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    };
    ASSERT_EQ(recent().size(), 3);
    EXPECT_EQ(recent().mid(1), (QStringList{"one.rsj", "gone.rsj"})); // rebuilt, not appended

    QString seen;
    {
        ModalDriver d;
        d.step(answer(false, &seen));
        sub->actions().last()->trigger();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(seen, QStringLiteral("File\r\n\"C:\\Tasks\\gone.rsj\"\r\nnot found!"));
    EXPECT_EQ(form->Program().Config.RestoreList, (TTaskList{{QStringLiteral("one.rsj"), false}}));
    EXPECT_EQ(rows(page(0)->lbList), (QStringList{"one.rsj"}));
    EXPECT_EQ(recent().mid(1), (QStringList{"one.rsj"}));

    {
        ModalDriver d;
        d.step([&seen](QWidget *w) {
            auto *rw = qobject_cast<TRestoreDialog *>(w);
            ASSERT_NE(rw, nullptr);
            seen = rw->TaskFile;
            rw->bbtBack->click();
        });
        sub->actions().last()->trigger();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(seen, one);
}

// The task window's commands for the open task, through its buttons and menus offscreen: the
// verify command hands the backup's place to the main window, the previews walk the selected
// entry (or every checked one), the two option-page jumps, the schedule commands only for a
// saved task, and the shortcut of the open task.
#include "foundation/ProgramContext.h"
#include "tasks/ui/BackupForm.h"
#include "tasks/ui/OptionPages.h"
#include "tasks/ui/PreviewDlg.h"
#include "tasks/ui/SourceListTools.h"

#include "foundation/ProgramSettings.h"
#include "foundation/UnicodeIniFile.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/gui/ModalDriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QListWidget>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

const QString Task = QStringLiteral("C:\\Tasks\\Daily.buj");

struct VerifyCall
{
    QString kind, task, path, base, root, driveId, host;
    int mode = -1;
    bool compressed = false;
};

class TaskCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *f : {"C:\\data\\docs\\a.txt", "C:\\data\\docs\\sub\\deep.txt", "C:\\work\\w.txt",
                              "C:\\pics\\p.jpg"})
            drives.write(QLatin1String(f), QByteArray(1024, 'x'));
        writeTask("DestMode=0\r\n");
        TMainWindowLinks &l = MainWindowLinks();
        l.VerifyForDir = [this](const QString &task, const QString &path, const QString &base, const QString &root,
                                const QString &driveId, TStorageMode mode, bool compressed) {
            verify = {QStringLiteral("dir"), task, path, base, root, driveId, QString(), DestModeNumber(mode),
                      compressed};
        };
        l.VerifyForFtp = [this](const TFtpParams &ftp, const QString &task, const QString &root,
                                const QString &driveId) {
            verify = {QStringLiteral("ftp"), task, QString(), QString(), root, driveId, ftp.Host};
        };
        l.NewScheduledTask = [this](const QString &f) {
            calls << QStringLiteral("new ") + f;
            return true;
        };
        l.EditScheduledTask = [this](const QString &f) { calls << QStringLiteral("edit ") + f; };
        l.CreateShortcut = [this](const QString &f) {
            calls << QStringLiteral("shortcut ") + f;
            return true;
        };
    }
    void TearDown() override
    {
        orvtest::closeLeftoverWindows();
        MainWindowLinks() = TMainWindowLinks();
    }
    void writeTask(const QByteArray &global)
    {
        drives.write(Task, "[Global]\r\nFtpBackup=0\r\nDestination=E:\\Backup\r\nDriveId=Drv?\r\nCompress=1\r\n" +
                           global +
                           "DirCount=3\r\n[Dir000]\r\nEnabled=1\r\nSource=C:\\data\\docs\r\nFileMode=0\r\nFilterMode=0\r\nBackupMode=1\r\n"
                           "[Dir001]\r\nEnabled=1\r\nSource=C:\\work\r\nFileMode=0\r\nFilterMode=0\r\nBackupMode=1\r\n"
                           "[Dir002]\r\nEnabled=0\r\nSource=C:\\pics\r\nFileMode=0\r\nFilterMode=0\r\nBackupMode=1\r\n");
    }
    std::unique_ptr<TBackupForm> open(const QString &file = Task)
    {
        auto form = std::make_unique<TBackupForm>(program);
        form->ActTaskName = file;
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
    static QAbstractButton *button(QWidget *w, const char *name)
    {
        auto *b = w->findChild<QAbstractButton *>(QLatin1String(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    static QAction *action(QWidget *w, const char *name)
    {
        auto *a = w->findChild<QAction *>(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    orvtest::TempDrives drives{{"C", "E"}};
    TProgramContext program; // the program's folders the window is handed
    VerifyCall verify;
    QStringList calls;
};

// A preview window as the command showed it: title, heading, summary, the cells of its rows.
struct Shown
{
    QString title, base, summary;
    QStringList cells;
};

ModalDriver::Step capture(Shown &s)
{
    return [&s](QWidget *w) {
        auto *p = qobject_cast<TShowFilePreview *>(w);
        ASSERT_NE(p, nullptr) << w->objectName().toStdString();
        s.title = p->windowTitle();
        s.base = p->lblBase->text();
        s.summary = p->lblHint1->text();
        for (int r = 0; r < p->Model->rowCount(); ++r)
            for (int c = 0; c < p->Model->columnCount(); ++c)
                s.cells << p->Model->data(p->Model->index(r, c), Qt::DisplayRole).toString();
        p->close();
    };
}

} // namespace

// "Verify backup": the place of the backup by storage method, the documents folder without
// sources, and an FTP backup to the FTP link.
TEST_F(TaskCommands, VerifyHandsTheBackupsPlaceToTheMainWindow)
{
    struct Row
    {
        const char *global, *path, *base, *root;
        int mode;
    };
    const Row rows[] = {
        {"DestMode=0\r\n", "E:\\Backup", "", "", 0},
        {"DestMode=3\r\n", "E:\\Backup", "", "C:\\data", 3},
        {"DestMode=5\r\nZipName=x-Full\r\n", "E:\\Backup\\docs-Full.zip", "", "C:\\data\\docs", 5},
        {"DestMode=6\r\nZipName=Save\r\n", "E:\\Backup\\DrvC\\data\\docs\\Save.zip", "E:\\Backup", "", 6},
    };
    for (const Row &r : rows) {
        writeTask(r.global);
        auto form = open();
        verify = {};
        action(form.get(), "itmVerifyBackup")->trigger();
        EXPECT_EQ(verify.kind, QStringLiteral("dir")) << r.global;
        EXPECT_EQ(verify.task, Task);
        EXPECT_EQ(verify.path, QLatin1String(r.path)) << r.global;
        EXPECT_EQ(verify.base, QLatin1String(r.base)) << r.global;
        EXPECT_EQ(verify.root, QLatin1String(r.root)) << r.global;
        EXPECT_EQ(verify.mode, r.mode);
        EXPECT_EQ(verify.driveId, QStringLiteral("Drv?"));
        EXPECT_TRUE(verify.compressed);
        // the destination as edited counts, not as saved
        form->DestCombo->setEditText(QStringLiteral("E:\\Other"));
        action(form.get(), "itmVerifyBackup")->trigger();
        EXPECT_TRUE(verify.path.startsWith(QStringLiteral("E:\\Other"))) << verify.path.toStdString();
    }
    // without sources the documents folder is compared with, whatever the method
    writeTask("DestMode=0\r\n");
    auto form = open();
    form->Editor.Sources().Clear();
    action(form.get(), "itmVerifyBackup")->trigger();
    EXPECT_EQ(verify.root, program.UserDocsDir);
    // an FTP backup
    form->Editor.Settings().DestKind = TDestKind::Ftp;
    form->Editor.Settings().FtpPar.Host = QStringLiteral("ftp.example.net");
    verify = {};
    action(form.get(), "itmVerifyBackup")->trigger();
    EXPECT_EQ(verify.kind, QStringLiteral("ftp"));
    EXPECT_EQ(verify.host, QStringLiteral("ftp.example.net"));
    EXPECT_EQ(verify.task, Task);
    EXPECT_EQ(verify.root, program.UserDocsDir);
}

// The previews of the selected entry with their titles, "No files" for an entry without selected
// files, and the backup info over every checked entry with full paths.
TEST_F(TaskCommands, PreviewsOfTheSelectedEntryAndOfAllCheckedEntries)
{
    auto form = open();
    form->SelectedDirBox->setCurrentRow(1); // C:\work: one file of 1 KB
    // summary: "" for a list without files, "1" for the one file, null where the archive bits decide
    const struct
    {
        const char *title, *summary;
        std::function<void()> command;
    } commands[] = {
        {"Preview of backup selection", "1", [&] { form->PreviewBtn->click(); }},
        {"Preview of backup selection", "1", [&] { action(form.get(), "itmPreview2")->trigger(); }},
        {"Preview of backup selection", "1", [&] { action(form.get(), "pmiPreview")->trigger(); }},
        {"Preview of excluded files", "", [&] { action(form.get(), "pmiExludePreview")->trigger(); }},
        {"Preview of excluded files", "", [&] { action(form.get(), "itmExcludePreview2")->trigger(); }},
        {"Preview of files to be backed up", nullptr, [&] { action(form.get(), "pmiBackupPreview")->trigger(); }},
        {"Preview of files not to be backed up", nullptr,
         [&] { action(form.get(), "pmiNoBackupPreview")->trigger(); }},
    };
    for (const auto &c : commands) {
        Shown s;
        ModalDriver d;
        d.step(capture(s));
        c.command();
        EXPECT_TRUE(d.done()) << c.title;
        EXPECT_EQ(s.title, QLatin1String(c.title));
        EXPECT_EQ(s.base, QStringLiteral("C:\\work")) << c.title;
        if (c.summary && !*c.summary) {
            EXPECT_EQ(s.summary, QStringLiteral("No files")) << c.title;
        } else if (c.summary) {
            EXPECT_TRUE(s.summary.startsWith(QStringLiteral("1 file totaling "))) << s.summary.toStdString();
        }
    }

    // every checked entry, with full paths; the unchecked one is left out
    Shown s;
    ModalDriver d;
    d.step(capture(s));
    action(form.get(), "pmiBackupInfo")->trigger();
    EXPECT_TRUE(d.done());
    EXPECT_EQ(s.title, QStringLiteral("Preview of files to be backed up"));
    EXPECT_EQ(s.base, QStringLiteral("All selected directories"));
    EXPECT_TRUE(s.summary.startsWith(QStringLiteral("3 files totaling"))) << s.summary.toStdString();
    const QString all = s.cells.join(u'|');
    EXPECT_TRUE(all.contains(QStringLiteral("C:\\data\\docs"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("C:\\work"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("pics"))) << all.toStdString();
}

TEST_F(TaskCommands, LogSettingsAndTaskDescriptionJumpToTheirOptionPages)
{
    auto form = open();
    for (const auto &[name, row] : {std::pair{"pmiLogfileItem", 3}, std::pair{"pmiTaskDesc", 0}}) {
        form->pcMain->setCurrentWidget(form->tsDirectories);
        action(form.get(), name)->trigger();
        EXPECT_EQ(form->pcMain->currentWidget(), form->tsOptions) << name;
        EXPECT_EQ(form->Pages->lbOptions->currentRow(), row) << name;
        EXPECT_EQ(form->Pages->pcOptions->currentIndex(), row) << name;
    }
}

// The schedule commands work on a saved task only; changes are saved after the question first.
TEST_F(TaskCommands, SchedulerCommandsAndShortcutOfTheOpenTask)
{
    auto form = open();
    button(form.get(), "sbScheduler")->click();
    action(form.get(), "itmAddSched")->trigger();
    action(form.get(), "itmEditSched")->trigger();
    button(form.get(), "bbShortcut")->click();
    action(form.get(), "itmThisTask")->trigger();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("new ") + Task, QStringLiteral("new ") + Task,
                                  QStringLiteral("edit ") + Task, QStringLiteral("shortcut ") + Task,
                                  QStringLiteral("shortcut ") + Task}));

    // changed: cancelling the save question schedules nothing; "Yes" saves, then schedules
    calls.clear();
    form->DestCombo->setEditText(QStringLiteral("E:\\Changed"));
    ASSERT_EQ(form->Editor.EditStatus(), TEditStatus::Changed);
    {
        ModalDriver d;
        d.key(Qt::Key_Escape);
        button(form.get(), "sbScheduler")->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_TRUE(calls.isEmpty());
    form->DestCombo->setEditText(QStringLiteral("E:\\Changed2"));
    {
        ModalDriver d;
        d.click(QStringLiteral("&Yes"));
        button(form.get(), "sbScheduler")->click();
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(calls, QStringList{QStringLiteral("new ") + Task});
    EXPECT_EQ(TUnicodeIniFile::CreateForRead(Task)->ReadString(QStringLiteral("Global"), QStringLiteral("Destination"),
                                                              QString()),
              QStringLiteral("E:\\Changed2"));

    // a new task never saved: nothing
    calls.clear();
    auto fresh = open(QString());
    button(fresh.get(), "sbScheduler")->click();
    button(fresh.get(), "bbShortcut")->click();
    EXPECT_TRUE(calls.isEmpty());
}

// Backups run with their window, offscreen, as a person starts them from the main window: the
// encryption password asked and answered or cancelled, a destination medium missing, a source
// volume missing (skipped or closed), pause and resume, cancelling the run (one entry, all
// runs), closing the window mid-run, and the time slot asked before the run; each with its log
// lines and exit code; the window's button ends the wait for the program before the run. The
// end screen's "Log" shows the run's log in the viewer (search, print), and a missing log offers
// the default one.
#include "RunWindowFixture.h"

#include "app/LogViewerCmds.h"
#include "app/MainWindowConsts.h"
#include "app/TimeSlotDlg.h"
#include "engine/EngineConsts.h"
#include "foundation/ProgressConsts.h"
#include "ui/KitConsts.h"
#include "ui/ShowMemo.h"
#include "ui/Application.h"
#include "foundation/ProgressModel.h"

#include <QDateTime>
#include <QDialog>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace EngineConsts;

namespace {

class RunWindow : public orvtest::RunWindowTest
{
protected:
    // Sets the text of a line edit of the open dialog.
    static void type(QWidget *w, const char *name, const QString &text)
    {
        auto *e = w->findChild<QLineEdit *>(QLatin1String(name));
        ASSERT_NE(e, nullptr) << name;
        e->setText(text);
    }
};

TEST_F(RunWindow, EncryptionPasswordAskedInItsDialogAnsweredOrCancelled)
{
    writeFiles(3, 5000);
    const QString file = saveTask(QStringLiteral("crypt"), [](TTaskSettings &s) { s.Encrypt = true; });

    // cancelled: nothing is copied, the log says so; the run did not take place, which the run
    // service never reports as a success (code 6, as for a task that cannot be run)
    {
        QString prompt;
        answerClick(KitConsts::BtnCancel(), [&](QWidget *w) {
            EXPECT_EQ(w->objectName(), QStringLiteral("CryptPwdDialog"));
            EXPECT_EQ(w->windowTitle(), gtx("File encryption"));
            if (auto *l = w->findChild<QLabel *>(QStringLiteral("lblPrompt")))
                prompt = l->text();
        });
        EXPECT_EQ(runTask(file), 6);
        EXPECT_EQ(answered, 1);
        EXPECT_TRUE(prompt.contains(QStringLiteral("crypt"))) << prompt.toStdString();
        EXPECT_TRUE(logOf(QStringLiteral("crypt")).contains(QStringLiteral("  *** Canceled by user")));
        EXPECT_EQ(filesBelow(QStringLiteral("E:\\")), 0);
        EXPECT_TRUE(endScreens.isEmpty()); // the run did not take place: no end screen
    }
    // answered: the files are stored enciphered, the run ends as a success
    {
        answerClick(KitConsts::BtnOK(), [&](QWidget *w) {
            type(w, "edtPwd", QStringLiteral("Secret-42"));
            type(w, "edtRepPwd", QStringLiteral("Secret-42"));
        });
        EXPECT_EQ(runTask(file), 0) << logOf(QStringLiteral("crypt")).toStdString();
        EXPECT_EQ(answered, 2);
        EXPECT_EQ(filesBelow(QStringLiteral("E:\\backup")), 3);
        QDirIterator it(drives.host(QStringLiteral("E:\\backup")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_FALSE(f.readAll().contains(QByteArray(100, 'a'))) << "stored in the clear: " << f.fileName().toStdString();
        }
        EXPECT_EQ(endScreens.size(), 1);
    }
}

TEST_F(RunWindow, MissingDestinationMediumAskedUntilInsertedOrCancelled)
{
    writeFiles(2, 1000);
    drives.setType(QLatin1Char('E'), win::DriveRemovable);
    drives.setMediumPresent(QLatin1Char('E'), false);
    const QString file = saveTask(QStringLiteral("medium"));
    const QString question = SafeFormat(rsDriveNotReadyInsert(), QStringLiteral("E:"));
    ASSERT_FALSE(question.isEmpty());

    // Cancel: the destination is not available, exit code 2; the end screen says the run failed
    // and leaves the total bar where the run stopped
    {
        QString shown, heading;
        int totalBar = -1;
        onEndScreen = [&](TProgressWindow *w) {
            heading = w->ActionLabel->text();
            totalBar = w->TotalBar->Position();
        };
        answerClick(KitConsts::BtnCancel(), [&](QWidget *w) { shown = textsOf(w); });
        EXPECT_EQ(runTask(file), 2);
        onEndScreen = nullptr;
        EXPECT_EQ(answered, 1);
        EXPECT_EQ(heading, QStringLiteral("Backup failed"));
        EXPECT_LT(totalBar, 100);
        EXPECT_TRUE(shown.contains(QString(question).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))))
            << shown.toStdString();
        const QString log = logOf(QStringLiteral("medium"));
        EXPECT_TRUE(log.contains(QStringLiteral("  *** ") + SafeFormat(rsDriveNotReady(), QStringLiteral("E:"))))
            << log.toStdString();
        EXPECT_EQ(filesBelow(QStringLiteral("E:\\")), 0);
    }
    // Retry twice: the first time the medium is still missing, then it is inserted
    {
        answered = 0;
        answerClick(KitConsts::BtnRetry());
        answerClick(KitConsts::BtnRetry(), [&](QWidget *) { drives.setMediumPresent(QLatin1Char('E'), true); });
        EXPECT_EQ(runTask(file), 0) << logOf(QStringLiteral("medium")).toStdString();
        EXPECT_EQ(answered, 2);
        EXPECT_EQ(filesBelow(QStringLiteral("E:\\backup")), 2);
    }
}

TEST_F(RunWindow, PauseHoldsTheRunAndContinueFinishesIt)
{
    writeFiles(12, 40 * 1024);
    // slow copies (40 kB/s): the run is still at work when the pause is pressed
    const QString file = saveTask(QStringLiteral("pause"), [](TTaskSettings &s) {
        s.MaxRate = 200;
        s.FullSpeed = false;
    });
    int ticks = 0, atPause = -1, heldFor = 0;
    bool paused = false, resumed = false, sawPauseHint = false;
    during = [&] {
        TProgressWindow *w = windows.Progress();
        if (!w->AutoUpdate)
            return;
        const int stored = filesBelow(QStringLiteral("E:\\backup"));
        if (!paused && stored >= 1) {
            w->PauseBtnClick();
            paused = true;
            sawPauseHint = w->Paused && !w->Button->isEnabled();
            return;
        }
        if (paused && !resumed) {
            ++ticks;
            if (ticks == 5)
                atPause = stored; // the copy in flight when the pause came has settled
            if (ticks > 5 && stored == atPause)
                ++heldFor;
            if (ticks == 30) {
                w->PauseBtnClick();
                resumed = true;
            }
        }
    };
    EXPECT_EQ(runTask(file), 0) << logOf(QStringLiteral("pause")).toStdString();
    EXPECT_TRUE(paused);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(sawPauseHint);
    EXPECT_EQ(heldFor, 25) << "files were stored while the run was paused";
    EXPECT_EQ(filesBelow(QStringLiteral("E:\\backup")), 12);
    EXPECT_EQ(endScreens.size(), 1);
}

TEST_F(RunWindow, TotalProgressStaysBelowAHundredUntilTheEndScreenShowsAHundred)
{
    // ten files in two folders, copied slowly enough that the total is seen between the files
    for (int i = 0; i < 10; ++i)
        drives.write(QStringLiteral("C:\\data\\%1\\f%2.bin").arg(QLatin1String(i < 5 ? "a" : "b")).arg(i),
                     QByteArray(20 * 1024, char('a' + i)));
    struct TaskBar : TProgressHost
    {
        void UpdateTaskBar(unsigned position, unsigned maximum) override
        {
            highest = qMax(highest, position);
            EXPECT_EQ(maximum, 100u);
        }
        unsigned highest = 0;
    } taskBar;
    windows.Progress()->SetHost(&taskBar);
    const struct
    {
        int stored;
        int shownAtLeast; // what the total reaches before the end screen
        const char *what;
    } cases[] = {
        {10, 50, "the stored count is the count now"},
        {4, 99, "fewer files stored than there are now"},
        {0, 99, "no stored count: the total counted so far takes its place after the first folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively(); // every file copied again
        const QString file = saveTask(
            QStringLiteral("total"),
            [](TTaskSettings &s) {
                s.MaxRate = 200;
                s.FullSpeed = false;
            },
            [&c](TExtensionList &e) { e.ICount = c.stored; });
        int highest = -1, atEnd = -1;
        taskBar.highest = 0;
        during = [&] {
            TProgressWindow *w = windows.Progress();
            if (w->AutoUpdate)
                highest = qMax(highest, qMax(w->Model.UpdateStatus.Total, w->TotalBar->Position()));
        };
        onEndScreen = [&](TProgressWindow *w) { atEnd = w->TotalBar->Position(); };
        EXPECT_EQ(runTask(file), 0) << logOf(QStringLiteral("total")).toStdString();
        during = nullptr;
        onEndScreen = nullptr;
        EXPECT_EQ(filesBelow(QStringLiteral("E:\\backup")), 10);
        EXPECT_LE(highest, 99);
        EXPECT_GE(highest, c.shownAtLeast);
        EXPECT_EQ(atEnd, 100);
        EXPECT_EQ(taskBar.highest, 100u) << "the task bar ends at the end screen's 100";
    }
    windows.Progress()->SetHost(nullptr);
}

TEST_F(RunWindow, CancelConfirmedEndsTheRunWithCodeFiveAndDeclinedGoesOn)
{
    writeFiles(12, 40 * 1024);
    const QString file = saveTask(
        QStringLiteral("cancel"),
        [](TTaskSettings &s) {
            s.MaxRate = 200;
            s.FullSpeed = false;
        },
        [](TExtensionList &e) { // the counts an earlier run stored
            e.ICount = 12;
            e.IBytes = 12 * 40 * 1024;
        });
    struct Case
    {
        const char *what;
        bool closeBox;  // the window's close box instead of its Cancel button
        bool confirm;
    };
    for (const Case c : {Case{"button, declined", false, false}, Case{"close box, declined", true, false},
                         Case{"button, confirmed", false, true}, Case{"close box, confirmed", true, true}}) {
        SCOPED_TRACE(c.what);
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        endScreens.clear();
        QString question, heading;
        int totalBar = -1;
        onEndScreen = [&](TProgressWindow *w) {
            heading = w->ActionLabel->text();
            totalBar = w->TotalBar->Position();
        };
        answered = 0;
        answerClick(c.confirm ? KitConsts::BtnYes() : KitConsts::BtnNo(), [&](QWidget *w) { question = textsOf(w); });
        bool pressed = false;
        during = [&] {
            TProgressWindow *w = windows.Progress();
            if (pressed || !w->AutoUpdate || filesBelow(QStringLiteral("E:\\backup")) < 1)
                return;
            pressed = true;
            if (c.closeBox)
                w->close();
            else
                w->ButtonClick();
            // the window stays open while the run goes on or ends
            EXPECT_TRUE(w->isVisible());
        };
        const int code = runTask(file);
        during = nullptr;
        EXPECT_EQ(answered, 1);
        EXPECT_TRUE(question.contains(ProgressConsts::rsConfirmCancel())) << question.toStdString();
        const QString log = logOf(QStringLiteral("cancel"));
        if (c.confirm) {
            EXPECT_EQ(code, 5);
            EXPECT_TRUE(log.contains(QStringLiteral("Canceled by user"))) << log.toStdString();
            EXPECT_LT(filesBelow(QStringLiteral("E:\\backup")), 12);
            EXPECT_EQ(service.RunStatus(), TBuStatus::Canceled);
            // the end screen says what happened: not complete, counted against the whole task
            EXPECT_EQ(heading, QStringLiteral("Backup canceled"));
            EXPECT_LT(totalBar, 100);
            ASSERT_EQ(endScreens.size(), 1);
            EXPECT_TRUE(endScreens[0].contains(QStringLiteral(" of 12 files copied"))) << endScreens[0].toStdString();
        } else {
            EXPECT_EQ(code, 0) << log.toStdString();
            EXPECT_EQ(filesBelow(QStringLiteral("E:\\backup")), 12);
            EXPECT_EQ(heading, QStringLiteral("Backup completed"));
            EXPECT_EQ(totalBar, 100);
        }
        onEndScreen = nullptr;
        EXPECT_EQ(endScreens.size(), 1);
    }
}

TEST_F(RunWindow, AutomaticBackupCancelsOnlyTheCurrentRunOrAll)
{
    writeFiles(12, 40 * 1024);
    const QString file = saveTask(QStringLiteral("auto"), [](TTaskSettings &s) {
        s.MaxRate = 200;
        s.FullSpeed = false;
    });
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "Cancel all" : "Only current");
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        QString question;
        answered = 0;
        answerClick(all ? ProgressConsts::rsCancelAll() : ProgressConsts::rsOnlyCurrent(),
                    [&](QWidget *w) { question = textsOf(w); });
        bool pressed = false;
        during = [&] {
            TProgressWindow *w = windows.Progress();
            if (pressed || !w->AutoUpdate || filesBelow(QStringLiteral("E:\\backup")) < 1)
                return;
            pressed = true;
            w->ButtonClick();
        };
        TRunRequest request = control.NewRunRequest(file, 1, TThreadPriority::Normal, TInteraction::Prompt);
        service.DoBackupJob(request);
        during = nullptr;
        EXPECT_EQ(answered, 1);
        EXPECT_TRUE(question.contains(QStringLiteral("An automatic backup is running!"))) << question.toStdString();
        EXPECT_EQ(control.ResultCode(), 5);
        EXPECT_EQ(service.RunStatus(), all ? TBuStatus::CancelAll : TBuStatus::Canceled);
        EXPECT_TRUE(logOf(QStringLiteral("auto")).contains(QStringLiteral("Canceled by user")));
    }
}

TEST_F(RunWindow, MissingSourceVolumeSkippedOrClosed)
{
    writeFiles(2, 1000);
    // the entry names its volume "PHOTOS", which no drive carries
    // the entry reads the volume "PHOTOS" in drive F:, which is not there
    const QString file = saveTask(QStringLiteral("vol"), {}, [](TExtensionList &e) {
        e.SPath = e.VPath = QStringLiteral("F:\\data");
        e.VName = QStringLiteral("PHOTOS");
    });
    struct Case
    {
        const char *what;
        bool skip;
    };
    for (const Case c : {Case{"Skip", true}, Case{"closed", false}}) {
        SCOPED_TRACE(c.what);
        QString title;
        answered = 0;
        if (c.skip)
            answerClick(VolumeQuestionButtons().at(0), [&](QWidget *w) { title = w->windowTitle(); });
        else
            answer([&](QWidget *w) {
                title = w->windowTitle();
                w->close();
            });
        runTask(file);
        EXPECT_EQ(answered, 1);
        EXPECT_TRUE(title.startsWith(rsBackupOf())) << title.toStdString();
        const QString log = logOf(QStringLiteral("vol"));
        if (c.skip) {
            // skipped: the error is logged and counted, a missing source gives code 3
            EXPECT_EQ(control.ResultCode(), 3);
            EXPECT_TRUE(log.contains(QStringLiteral("  *** Error accessing directory: \"F:\\data\"")))
                << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("1 error during backup"))) << log.toStdString();
        } else {
            // closed: the entry loop ends without a line for the entry
            EXPECT_EQ(control.ResultCode(), 0);
            const QString run = log.mid(log.lastIndexOf(QStringLiteral("Data backup")));
            EXPECT_FALSE(run.contains(QStringLiteral("Directory:"))) << run.toStdString();
            EXPECT_FALSE(run.contains(QStringLiteral("  *** "))) << run.toStdString();
        }
        EXPECT_EQ(filesBelow(QStringLiteral("E:\\backup")), 0);
    }
}

TEST_F(RunWindow, TimeSlotAskedBeforeTheRun)
{
    writeFiles(2, 1000);
    // one old file: "not older than 2 days" leaves it out
    drives.write(QStringLiteral("C:\\data\\old.bin"), "old");
    {
        QFile f(drives.host(QStringLiteral("C:\\data\\old.bin")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime));
    }
    const QString file = saveTask(QStringLiteral("slot"));
    control.tp.Mode = TTimeMode::Prompt;

    // Cancel: the run ends before it starts, exit code 4
    {
        answerClick(gtx("Cancel"), [](QWidget *w) {
            EXPECT_EQ(w->objectName(), QStringLiteral("TimeSlotDialog"));
            auto *all = w->findChild<QRadioButton *>(QStringLiteral("rbTmAll"));
            ASSERT_NE(all, nullptr);
            EXPECT_TRUE(all->isChecked()); // a prompt opens with "All"
        });
        EXPECT_EQ(runTask(file), 4);
        EXPECT_EQ(answered, 1);
        EXPECT_TRUE(logOf(QStringLiteral("slot")).contains(QStringLiteral("  *** Canceled by user")));
        EXPECT_EQ(filesBelow(QStringLiteral("E:\\")), 0);
    }
    // "Not older than" 2 days
    {
        answerClick(gtx("OK"), [](QWidget *w) {
            w->findChild<QRadioButton *>(QStringLiteral("rbTmLastDays"))->click();
            auto *days = w->findChild<QSpinBox *>(QStringLiteral("reDays"));
            ASSERT_NE(days, nullptr);
            EXPECT_TRUE(days->isVisible());
            days->setValue(2);
        });
        EXPECT_EQ(runTask(file), 0) << logOf(QStringLiteral("slot")).toStdString();
        EXPECT_EQ(answered, 2);
        EXPECT_EQ(filesBelow(QStringLiteral("E:\\backup")), 2);
    }
}

TEST_F(RunWindow, LogOfTheEndScreenShowsTheRunsLogToSearchAndPrint)
{
    writeFiles(2, 1000);
    const QString file = saveTask(QStringLiteral("viewed"));
    const QString pdf = drives.host(QStringLiteral("C:\\tmp")) + QStringLiteral("/log.pdf");
    SetPrintToFile(pdf);
    endWithLog = true;
    QString shown, caption;
    bool deleteShown = true, searchShown = false;
    answer([&](QWidget *w) {
        caption = w->windowTitle();
        if (auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("Memo")))
            shown = memo->toPlainText();
        deleteShown = w->findChild<QWidget *>(QStringLiteral("DeleteBtn"))->isVisible();
        searchShown = w->findChild<QWidget *>(QStringLiteral("SearchBtn"))->isVisible();
        auto *print = w->findChild<QAbstractButton *>(QStringLiteral("PrintBtn"));
        // printed from the viewer's own loop (its print dialog is the next question), then closed
        QTimer::singleShot(0, w, [w, print] {
            print->click();
            w->close();
        });
    });
    answer([](QWidget *w) { static_cast<QDialog *>(w)->accept(); });
    EXPECT_EQ(runTask(file), 0);
    SetPrintToFile(QString());
    EXPECT_EQ(answered, 2);
    EXPECT_TRUE(caption.contains(gtx("Show log file"))) << caption.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("C:\\Tasks\\viewed.buj"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Status: OK"))) << shown.toStdString(); // the run's own end lines
    EXPECT_FALSE(deleteShown); // the end of a run offers no deletion
    EXPECT_TRUE(searchShown);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

TEST_F(RunWindow, ViewLastLogOffersTheDefaultLogOrSaysThereIsNone)
{
    drives.write(QStringLiteral("C:\\cfg\\default.log"), "Orvane - the default log\r\n");
    // a missing log: "Default" shows the default log
    QString box, shown;
    answerClick(MainWindowConsts::rsDefault(), [&](QWidget *w) { box = textsOf(w); });
    answer([&](QWidget *w) {
        shown = w->findChild<QPlainTextEdit *>(QStringLiteral("Memo"))->toPlainText();
        w->close();
    });
    ViewLastLog(program, QStringLiteral("C:\\logs\\gone.log"), false, false, true, {});
    EXPECT_TRUE(box.contains(MainWindowConsts::rsLogNotFound() + QStringLiteral("\nC:\\logs\\gone.log")))
        << box.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("the default log"))) << shown.toStdString();
    // a tool's run that wrote no log
    box.clear();
    answer([&](QWidget *w) {
        box = textsOf(w);
        w->close();
    });
    ViewLastLog(program, QStringLiteral("C:\\cfg\\default.log"), true, false, false, {});
    EXPECT_TRUE(box.contains(MainWindowConsts::rsNoLogAvailable())) << box.toStdString();
    EXPECT_EQ(answered, 3);
}

TEST_F(RunWindow, CancelWhileTheProgramBeforeRunsStopsWaitingForIt)
{
    writeFiles(2, 1000);
    const QString script = drives.write(QStringLiteral("C:\\Tasks\\wait.sh"), "#!/bin/sh\nsleep 60\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner | QFile::ExeUser);
    // waited for without a time limit: only the window's button ends the wait
    const QString file = saveTask(QStringLiteral("prog"), [](TTaskSettings &s) {
        s.BuPreCmd = {QStringLiteral("C:\\Tasks\\wait.sh"), 1, epEnabled};
    });
    for (const bool goOn : {true, false}) {
        SCOPED_TRACE(goOn ? "continue" : "stop");
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        QString question;
        answered = 0;
        answerClick(goOn ? KitConsts::BtnYes() : KitConsts::BtnNo(), [&](QWidget *w) { question = textsOf(w); });
        bool pressed = false;
        QString subject, action;
        during = [&] {
            TProgressWindow *w = windows.Progress();
            if (pressed || w->LockStatus() != lsExternal)
                return;
            pressed = true;
            w->UpdateView();
            subject = w->FileLabel->text();
            action = w->ActionLabel->text();
            w->ButtonClick(); // no question: the wait ends
        };
        const int code = runTask(file);
        during = nullptr;
        EXPECT_TRUE(pressed);
        // the window names the program's step, without the subject of a file before it
        EXPECT_TRUE(subject.isEmpty()) << subject.toStdString();
        EXPECT_EQ(action, QStringLiteral("External program before backup"));
        EXPECT_EQ(answered, 1);
        EXPECT_TRUE(question.contains(QStringLiteral("Continue backup?"))) << question.toStdString();
        const QString log = logOf(QStringLiteral("prog"));
        EXPECT_TRUE(log.contains(QStringLiteral("### Time out executing external program: C:\\Tasks\\wait.sh")))
            << log.toStdString();
        if (goOn) {
            EXPECT_EQ(code, 0) << log.toStdString();
            EXPECT_EQ(filesBelow(QStringLiteral("E:\\backup")), 2);
        } else {
            EXPECT_EQ(code, 4) << log.toStdString();
            EXPECT_EQ(filesBelow(QStringLiteral("E:\\")), 0);
        }
    }
}

} // namespace

// The progress window of a run stays above the other windows as the view setting says, unless
// the option "status" decides; a setting changed between two runs holds for the next one.
TEST_F(RunWindow, ProgressWindowStaysOnTopAsTheSettingAndTheStatusOptionSay)
{
    writeFiles(2, 1024);
    const QString file = saveTask(QStringLiteral("ontop"), [](TTaskSettings &) {});
    windows.StaysOnTop = [this] { return control.ProgressStaysOnTop(program.Settings.ViewSettings.StatusOnTop); };
    const auto onTopDuringRun = [&] {
        bool seen = false, onTop = false;
        during = [&] {
            TProgressWindow *w = windows.Progress();
            if (!seen && w->isVisible()) {
                seen = true;
                onTop = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            }
        };
        onEndScreen = [&](TProgressWindow *w) {
            if (!seen) {
                seen = true;
                onTop = w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            }
        };
        EXPECT_EQ(runTask(file), 0) << logOf(QStringLiteral("ontop")).toStdString();
        EXPECT_TRUE(seen);
        return onTop;
    };
    program.Settings.ViewSettings.StatusOnTop = true;
    EXPECT_TRUE(onTopDuringRun());
    program.Settings.ViewSettings.StatusOnTop = false;
    EXPECT_FALSE(onTopDuringRun());
    control.StatusStyle = TStatusStyle::OnTop;
    EXPECT_TRUE(onTopDuringRun());
    program.Settings.ViewSettings.StatusOnTop = true;
    control.StatusStyle = TStatusStyle::Behind;
    EXPECT_FALSE(onTopDuringRun());
}

// The progress window takes the program's run flags through its host: the option "nosound"
// silences the end of the run, and a parallel child ("xinst") puts its window in its grid cell.
TEST_F(RunWindow, ProgressWindowFollowsNosoundAndTheChildsNumber)
{
    writeFiles(2, 1024);
    const QString file = saveTask(QStringLiteral("flags"), [](TTaskSettings &) {});
    TControlProgressHost host(control);
    windows.ProgressHost = &host;
    program.Settings.ViewSettings.PlaySound = true;
    QPoint placed;
    onEndScreen = [&](TProgressWindow *w) { placed = w->geometry().topLeft(); };
    int before = Application().BeepCount();
    EXPECT_EQ(runTask(file), 0);
    EXPECT_GT(Application().BeepCount(), before);
    control.SoundOn = false;
    control.OrvInstance = 2;
    before = Application().BeepCount();
    EXPECT_EQ(runTask(file), 0);
    EXPECT_EQ(Application().BeepCount(), before);
    const QRect area = windows.Progress()->screen()->availableGeometry();
    const QPoint cell = ProgressGridPos(2, area, windows.Progress()->OuterWidth(), windows.Progress()->OuterHeight());
    EXPECT_EQ(placed, cell);
}

// The progress window driven by an engine fake: a run with its texts and bars, pause and
// resume, the cancel question, the end screen with its countdown and its result codes. The
// end screen's wait loop sleeps through a hook here, so nothing waits for real time.
#include "support/TempDrives.h"
#include "support/gui/ModalDriver.h"
#include "foundation/ProgressCommands.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"
#include "ui/ProgressWindow.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

// The engine side: records what the window asks of it.
class FakeEngine : public TProgressCommands
{
public:
    // One command as the engine received it. The comparison operator lets a test compare a whole
    // log with an expected list, so a missing, extra or misordered command fails the check.
    struct Msg
    {
        int msg;
        qintptr wParam;
        bool operator==(const Msg &o) const { return msg == o.msg && wParam == o.wParam; }
    };
    // Commands in order of arrival. Tests clear it between phases, so that an expected list covers
    // one phase and not the whole run.
    QList<Msg> log;
    bool paused = false;
    bool cancelled = false;
    bool cancelAll = false;
    // The flag is stored as 1 or 0, so a pause reads {WM_PAUSEBACKUP, 1} in an expected list and a
    // resume {WM_PAUSEBACKUP, 0}.
    void PauseJob(bool pause) override
    {
        log.append({WM_PAUSEBACKUP, pause ? 1 : 0});
        paused = pause;
    }
    // cancelled and cancelAll are set here and not reset between runs. A test that cancels more
    // than once has to judge the later run by the log.
    void CancelJob(bool all) override
    {
        log.append({WM_CANCELBACKUP, all ? 1 : 0});
        cancelled = true;
        cancelAll = all;
    }
    // The parameter hides the member of the same name: the log takes what the window claims about
    // the pause, not what this fake remembers.
    void MinimizeJob(bool paused) override { log.append({WM_MINIMIZEBACKUP, paused ? 1 : 0}); }
    // The command has no argument. The fixed 1 only fills the entry, and expected lists have to
    // repeat it.
    void StopWaiting() override { log.append({WM_STOPPROGRAM, 1}); }

    // Declared after the log and the flags, so it is built after them and destroyed before them;
    // its commands end up in those members.
    TProgressCommandReceiver receiver{this};
    TWindowHandle handle() { return receiver.Handle(); }
    // Posted messages arrive once the engine lets the event loop run.
    void pump() { QApplication::processEvents(); }
};

class FakeHost : public TProgressHost
{
public:
    // The whole history is kept, so a test can check both the latest state and that no other state
    // came before it.
    QList<int> states;
    QPair<unsigned, unsigned> lastBar{0, 0};
    // Read at the moment the window asks, so a test can switch it in the middle of a run. The same
    // goes for instance.
    bool idle = false;
    int instance = 0;
    void SetTaskBarState(int state) override { states.append(state); }
    void UpdateTaskBar(unsigned position, unsigned maximum) override { lastBar = {position, maximum}; }
    bool IdleBackup() const override { return idle; }
    bool SoundOn() const override { return true; }
    int OrvInstance() const override { return instance; }
};

// Engine and host are declared before the window and so outlive it; the window is given a pointer
// to the host and, through start(), the engine's handle.
struct Fixture : ::testing::Test
{
    FakeEngine engine;
    FakeHost host;
    std::unique_ptr<TProgressWindow> win;
    int sleeps = 0;
    // Gets the running number of the sleep, counted from 1. start() does not reset the counter, so
    // a test with several end screens sets sleeps to 0 itself before it relies on the number.
    std::function<void(int)> onSleep; // what the "user" does while the end screen waits

    void SetUp() override
    {
        win = std::make_unique<TProgressWindow>();
        win->SetHost(&host);
        // Stands in for the real pause in the wait loop of ShowStatus. Each turn asks for 100 ms,
        // gets none, and gives the test one chance to act as the user.
        win->Sleep = [this](int ms) {
            EXPECT_EQ(ms, 100);
            ++sleeps;
            if (onSleep)
                onSleep(sleeps);
            // 500 turns would be 50 seconds of real waiting. From turn 501 on the failure is
            // reported and the log click is used to end the wait, because ShowStatus would
            // otherwise not return.
            if (sleeps > 500) { // a bug must fail, not hang
                ADD_FAILURE() << "end screen never closed";
                win->ViewLogClick();
            }
        };
    }
    // The window goes first, while engine and host still exist; after that, windows a failed test
    // left open are closed so that they cannot disturb the next test.
    void TearDown() override
    {
        win.reset();
        orvtest::closeLeftoverWindows();
    }
    // selected is the index in the group of final actions, and wait is the same kind of value that
    // ShowStatus takes later: seconds, or a negative special value such as -1 for a run without a
    // visible window.
    void start(TProgressOptions options, int selected = 0, int wait = 0)
    {
        win->ShowProgress(engine.handle(), QStringLiteral("Documents"), QStringLiteral("Destination"),
                          QStringLiteral("D:\\Backup\\Documents"), options, selected, wait, false);
    }
    // Sets what a copy engine sets while it copies a file and lets the timer redraw.
    void copyFile()
    {
        win->SetSourceType(TSourceSelection::File);
        win->SetAction(TFileAction::Copy);
        win->SetPrompt(QStringLiteral("C:\\Users\\Me\\Documents\\Reports\\Quarter\\annual-report-2026.docx"));
        win->SetStepAmount(3 * 1024 * 1024);
        win->SetStepProgress(40);
        win->SetTotalProgress(25);
        win->SetTotalAmount(QStringLiteral("12 files"));
        win->WriteStatus(1, QStringLiteral("12 files to copy"));
        win->WriteStatus(2, QStringLiteral("1 file copied"));
        win->SetSpeed(QStringLiteral("12.5 MB/s"));
        // Times are fractions of a day: 75 / 86400 is 75 seconds, which the speed label shows as
        // 00:01:15.
        win->SetElapsedTime(75.0 / 86400);
        // Fired by hand, so the labels and bars are up to date when this returns and the test does
        // not depend on the timer's interval.
        win->tmUpdate->Fire();
    }
};

} // namespace

// One window goes through a whole run, and the phases build on each other: the percentages set by
// copyFile() are still checked on the end screen, and the log is cleared only where a phase
// compares it as a whole.
TEST_F(Fixture, RunPauseResumeCancelAndEnd)
{
    start(TProgressOptions{TProgressOption::Backup, TProgressOption::Pause, TProgressOption::Minimize});
    EXPECT_TRUE(win->isVisible());
    EXPECT_TRUE(win->IsActive);
    EXPECT_TRUE(win->AutoUpdate);
    EXPECT_TRUE(win->tmUpdate->Enabled());
    EXPECT_TRUE(win->windowTitle().endsWith(QStringLiteral(" => Documents")));
    EXPECT_EQ(win->TaskDescription(), QStringLiteral("Documents"));
    EXPECT_EQ(win->laDesc->text(), QStringLiteral("Destination:"));
    EXPECT_EQ(win->Button->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(win->Button->Cancel());
    EXPECT_TRUE(win->PauseBtn->isVisible());
    EXPECT_TRUE(win->MinimizeBtn->isVisible());
    EXPECT_FALSE(win->rgAction->isVisible());
    EXPECT_FALSE(win->ViewLog->isVisible());
    // The full list is compared: starting a run sets the taskbar state exactly once, and to
    // indeterminate, as no total is known yet.
    EXPECT_EQ(host.states, QList<int>{tbpsIndeterminate});

    copyFile();
    EXPECT_EQ(win->FileLabel->text(), QStringLiteral("File "));
    EXPECT_EQ(win->ActionLabel->text(), QStringLiteral("is being copied"));
    // The action text has to follow the "File " label on the same line; up to 3 pixels of overlap
    // are allowed.
    EXPECT_GE(win->ActionLabel->x(), win->FileLabel->x() + win->FileLabel->width() - 3);
    EXPECT_EQ(win->SpeedLabel->text(), QStringLiteral("12.5 MB/s - 00:01:15"));
    EXPECT_EQ(win->FileBar->Position(), 40);
    EXPECT_EQ(win->TotalBar->Position(), 25);
    EXPECT_TRUE(win->FilePercentLabel->text().startsWith(QStringLiteral("40% of ")));
    EXPECT_EQ(win->TotalPercentLabel->text(), QStringLiteral("25% of 12 files"));
    EXPECT_EQ(win->StatusLabel1->text(), QStringLiteral("12 files to copy"));
    EXPECT_EQ(win->StatusLabel2->text(), QStringLiteral("1 file copied"));
    // Only the end of the path is compared, which leaves open how the front part is displayed.
    EXPECT_TRUE(win->HintLabel->text().endsWith(QStringLiteral("annual-report-2026.docx")));
    // The total goes to the taskbar as 25 of 100. The literals are unsigned to match the pair's
    // type.
    EXPECT_EQ(host.lastBar, qMakePair(25u, 100u));

    // Pause: the engine is told, the Cancel button is locked, the taskbar shows the pause.
    win->PauseBtn->click();
    // The click only posts the command. Without running the event loop here, the fake would still
    // say that it is not paused.
    engine.pump();
    EXPECT_TRUE(win->Paused);
    EXPECT_TRUE(engine.paused);
    EXPECT_FALSE(win->Button->isEnabled());
    EXPECT_FALSE(win->tmUpdate->Enabled());
    EXPECT_EQ(Hint(win->PauseBtn), QStringLiteral("Continue"));
    EXPECT_EQ(host.states.last(), tbpsPaused);
    win->Button->click(); // disabled: no question, no message
    engine.pump();
    // The one entry is the pause from above; a second one would mean that the locked button still
    // reached the engine.
    EXPECT_EQ(engine.log.size(), 1);

    // Minimise while paused tells the engine that the run is paused.
    win->MinimizeBtn->click();
    engine.pump();
    EXPECT_TRUE(win->Minimized);
    EXPECT_EQ(engine.log.last(), (FakeEngine::Msg{WM_MINIMIZEBACKUP, 1}));

    // Resume.
    win->PauseBtn->click();
    // The same button pauses and resumes, depending on the current state, so this click has to
    // undo everything the first one changed: the flag, the locked Cancel button, the stopped timer
    // and the taskbar state.
    engine.pump();
    EXPECT_FALSE(engine.paused);
    EXPECT_TRUE(win->Button->isEnabled());
    EXPECT_TRUE(win->tmUpdate->Enabled());
    EXPECT_EQ(host.states.last(), tbpsNormal);

    // Cancel, answered No: paused for the question, continued after it.
    engine.log.clear();
    {
        // The answer has to be queued before the click, because the click opens a modal question
        // and comes back only when that is closed. done() then shows that the question really
        // appeared.
        ModalDriver d;
        d.step([](QWidget *w) { EXPECT_TRUE(w->findChildren<QLabel *>().size() > 0); }).click(QStringLiteral("&No"));
        win->Button->click();
        EXPECT_TRUE(d.done());
    }
    engine.pump();
    EXPECT_FALSE(win->Stopped);
    EXPECT_EQ(engine.log, (QList<FakeEngine::Msg>{{WM_PAUSEBACKUP, 1}, {WM_PAUSEBACKUP, 0}}));
    EXPECT_TRUE(win->tmUpdate->Enabled());

    // Cancel, answered Yes: the current job is cancelled.
    engine.log.clear();
    {
        ModalDriver d;
        d.click(QStringLiteral("&Yes"));
        win->Button->click();
        EXPECT_TRUE(d.done());
    }
    engine.pump();
    EXPECT_TRUE(win->Stopped);
    // No resume follows the pause this time: the job stays paused for the question and is then
    // cancelled. The 0 means only the current job, in contrast to "Cancel all" of an automatic
    // task.
    EXPECT_EQ(engine.log, (QList<FakeEngine::Msg>{{WM_PAUSEBACKUP, 1}, {WM_CANCELBACKUP, 0}}));

    // The engine ends in its own way and shows the outcome; the user presses "Done".
    onSleep = [this](int n) {
        // The first turn passes without any action, which also shows that the window stays open by
        // itself. The second turn checks the screen and closes it.
        if (n == 2) {
            EXPECT_TRUE(win->isVisible());
            EXPECT_EQ(win->Button->text(), QStringLiteral("Done"));
            // The same button changes its role: during the run it was the cancel button, on the
            // end screen it is the default button.
            EXPECT_FALSE(win->Button->Cancel());
            EXPECT_TRUE(win->Button->Default());
            EXPECT_FALSE(win->PauseBtn->isVisible());
            EXPECT_FALSE(win->MinimizeBtn->isVisible());
            EXPECT_TRUE(win->ViewLog->isVisible());
            EXPECT_TRUE(win->cbRepeat->isVisible());
            EXPECT_EQ(win->TotalLabel->text(), QStringLiteral("Status:"));
            EXPECT_EQ(win->StatusLabel1->text(), QStringLiteral("Backup cancelled"));
            EXPECT_EQ(win->StatusLabel2->text(), QStringLiteral("1 file copied")); // kept
            EXPECT_EQ(win->TotalBar->Position(), 25); // a cancelled run does not show 100
            EXPECT_FALSE(win->HintLabel->isVisible());
            win->Button->click();
        }
    };
    const int code = win->ShowStatus(TResultStatus::Cancel, QString(), QStringLiteral("Backup cancelled"), QString(), clRed, 0);
    EXPECT_EQ(code, prcCancel);
    EXPECT_FALSE(win->isVisible());
    EXPECT_FALSE(win->IsActive);
    EXPECT_EQ(host.states.last(), tbpsNoProgress);
    // Reset for the next run.
    EXPECT_EQ(win->Button->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(win->Button->Cancel());
    // The window object is used again for the next run, so the progress of this one must not be
    // left in the model.
    EXPECT_EQ(win->Model.LastTotal, 0);
}

// The countdown is driven by hand, one timer tick per sleep. Starting from 10, the captions run
// from 9 down to 0, and the tenth tick closes the screen without a click.
TEST_F(Fixture, CountdownClosesTheEndScreenByItself)
{
    start(TProgressOptions{TProgressOption::Backup, TProgressOption::Action}, 1, 10); // "Shutdown" preselected
    EXPECT_TRUE(win->rgAction->isVisible());
    EXPECT_EQ(win->rgAction->ItemIndex(), 1);
    win->SetTotalProgress(100);
    win->tmUpdate->Fire();
    // A running job is held at 99 even if the engine reports 100. The full bar is kept for the end
    // screen, where the check below finds 100.
    EXPECT_EQ(win->TotalBar->Position(), 99);

    QStringList captions;
    onSleep = [&](int) {
        // An empty list marks the first sleep, the only moment at which the button can be seen
        // without seconds.
        if (captions.isEmpty()) {
            EXPECT_EQ(win->Button->text(), QStringLiteral("Done")); // no seconds before the first tick
            EXPECT_FALSE(win->ViewLog->isVisible());
            EXPECT_FALSE(win->cbRepeat->isVisible());
            EXPECT_EQ(win->TotalBar->Position(), 100);
        }
        win->tmWait->Fire(); // one second per sleep
        captions << win->Button->text();
    };
    const int code = win->ShowStatus(TResultStatus::OK, QString(), QStringLiteral("12 files copied"), QString(), clBlack, 10);
    // Nobody touched the choice, so the code comes from the action with index 1 that was
    // preselected at the start.
    EXPECT_EQ(code, prcShutdown);
    ASSERT_EQ(captions.size(), 10);
    EXPECT_EQ(captions.first(), QStringLiteral("Done (9 s)"));
    EXPECT_EQ(captions.last(), QStringLiteral("Done (0 s)"));
    EXPECT_FALSE(win->isVisible());
    EXPECT_FALSE(win->tmWait->Enabled());
}

// Goes through the ways an end screen can finish, and what ShowStatus returns for each. ShowStatus
// ends the run, so each part calls start() again before it.
TEST_F(Fixture, EndScreenWaitsAndResults)
{
    // Error with the no-countdown flag: waits for the user, who ticks "Repeat".
    start(TProgressOptions{TProgressOption::Backup});
    onSleep = [&](int n) {
        EXPECT_FALSE(win->tmWait->Enabled());
        if (n == 3) {
            EXPECT_TRUE(win->cbRepeat->isVisible());
            // Ticked before the click, because the click ends the wait and the result is formed
            // after that.
            win->cbRepeat->setChecked(true);
            win->Button->click();
        }
    };
    // The last argument joins 30 seconds with the flag 4096. With the flag set, the timer stays
    // off on each turn and the 30 seconds do not run down.
    int code = win->ShowStatus(TResultStatus::Error, QStringLiteral("Finished with errors"), QStringLiteral("2 errors"),
                               QStringLiteral("See the log"), clRed, 4096 + 30);
    EXPECT_EQ(code, prcRepeat);
    EXPECT_EQ(sleeps, 3);

    // "Log" ends the wait and adds 256.
    start(TProgressOptions{TProgressOption::Backup});
    sleeps = 0;
    onSleep = [&](int) {
        EXPECT_TRUE(win->ViewLog->isVisible());
        EXPECT_FALSE(win->cbRepeat->isVisible()); // never after a good run
        win->ViewLog->click();
    };
    code = win->ShowStatus(TResultStatus::OK, QString(), QStringLiteral("done"), QString(), clBlack, 0);
    // The request for the log is added on top of the ordinary code, so the caller can get both
    // from one number.
    EXPECT_EQ(code, prcNone + prcShowLog);

    // The window that waits takes the keyboard: Enter on it presses "Done".
    start(TProgressOptions{TProgressOption::Backup});
    sleeps = 0;
    onSleep = [&](int) {
        EXPECT_TRUE(win->isActiveWindow());
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(win->Button));
        // If the focus is missing, the checks above have already failed. The direct click then
        // ends the wait at once instead of leaving it to the limit of 500 turns.
        if (QWidget *f = QApplication::focusWidget())
            QTest::keyClick(f, Qt::Key_Return);
        else
            win->Button->click();
    };
    code = win->ShowStatus(TResultStatus::OK, QString(), QStringLiteral("done"), QString(), clBlack, 0);
    EXPECT_EQ(code, prcNone);
    EXPECT_EQ(sleeps, 1);

    // Wait -1: nothing shown, no wait.
    start(TProgressOptions{TProgressOption::Backup}, 0, -1);
    EXPECT_FALSE(win->isVisible());
    sleeps = 0;
    // Nobody acts here. If the window waited all the same, the limit in the hook would end the
    // loop and the count of sleeps would no longer be 0.
    onSleep = nullptr;
    code = win->ShowStatus(TResultStatus::Error, QString(), QStringLiteral("failed"), QString(), clRed, -1);
    EXPECT_EQ(code, prcNone);
    EXPECT_EQ(sleeps, 0);
    EXPECT_FALSE(win->isVisible());

    // Wait -2: a good run returns at once, an error is shown and waits.
    start(TProgressOptions{TProgressOption::Backup}, 0, -1);
    // With -2 a warning counts as a good run: no end screen and no sleep, unlike the error below.
    code = win->ShowStatus(TResultStatus::Warning, QString(), QStringLiteral("warning"), QString(), clRed, -2);
    EXPECT_EQ(code, prcNone);
    EXPECT_EQ(sleeps, 0);
    start(TProgressOptions{TProgressOption::Backup}, 0, -1);
    onSleep = [&](int n) {
        EXPECT_TRUE(win->isVisible());
        if (n == 2)
            win->CloseStatus(); // from outside, AutoUpdate being off
    };
    // The second turn closes the screen from outside, so the code is plain prcNone and the count
    // stops at 2.
    code = win->ShowStatus(TResultStatus::Error, QString(), QStringLiteral("failed"), QString(), clRed, -2);
    EXPECT_EQ(code, prcNone);
    EXPECT_EQ(sleeps, 2);

    // Terminate: the chosen action without an end screen; the window goes back to idle.
    start(TProgressOptions{TProgressOption::Backup, TProgressOption::Action}, 3);
    EXPECT_TRUE(win->isVisible());
    // Index 3 of the actions gives the standby code. The code comes back directly, without going
    // through ShowStatus and its wait loop.
    EXPECT_EQ(win->Terminate(), prcStandby);
    EXPECT_EQ(host.states.last(), tbpsNoProgress);
    EXPECT_FALSE(win->isVisible());
    EXPECT_FALSE(win->IsActive);
}

// What the Cancel button does depends on the lock status, on the host and on the options of the
// run. Each part puts back what it changed, because the next one uses the same window and host.
TEST_F(Fixture, CancelVariants)
{
    // While an external program runs, Cancel only asks the engine to stop waiting.
    start(TProgressOptions{TProgressOption::Backup});
    win->SetLockStatus(lsExternal);
    // No ModalDriver is set up, as this click must not open a question; the single WM_STOPPROGRAM
    // entry is all that may come of it.
    win->Button->click();
    engine.pump();
    EXPECT_EQ(engine.log, (QList<FakeEngine::Msg>{{WM_STOPPROGRAM, 1}}));
    EXPECT_FALSE(win->Stopped);
    win->SetLockStatus(lsNormal);

    // An idle backup cannot be cancelled here.
    engine.log.clear();
    host.idle = true;
    win->Button->click();
    engine.pump();
    EXPECT_TRUE(engine.log.isEmpty());
    host.idle = false;

    // A question of the window is open: its buttons do nothing.
    win->SetLockStatus(lsQuestion);
    win->Button->click();
    // The handlers are called directly, because this run was started without the pause and
    // minimise options. The lock has to be checked in the handlers themselves, not only by way of
    // the buttons.
    win->PauseBtnClick();
    win->MinimizeBtnClick();
    engine.pump();
    EXPECT_TRUE(engine.log.isEmpty());
    EXPECT_FALSE(win->Paused);
    win->SetLockStatus(lsNormal);

    // An automatic backup offers "Only current" and "Cancel all".
    start(TProgressOptions{TProgressOption::Backup, TProgressOption::AutoTask});
    {
        ModalDriver d;
        d.click(QStringLiteral("Cancel all"));
        win->Button->click();
        EXPECT_TRUE(d.done());
    }
    engine.pump();
    EXPECT_TRUE(win->Stopped);
    EXPECT_TRUE(engine.cancelAll);
    engine.log.clear();
    // Stopped is still true from "Cancel all" above. Starting a new run has to clear it, or the
    // check for false below fails.
    start(TProgressOptions{TProgressOption::Backup, TProgressOption::AutoTask});
    {
        ModalDriver d;
        d.click(QStringLiteral("Continue"));
        win->Button->click();
        EXPECT_TRUE(d.done());
    }
    engine.pump();
    EXPECT_FALSE(win->Stopped);
    EXPECT_EQ(engine.log, (QList<FakeEngine::Msg>{{WM_PAUSEBACKUP, 1}, {WM_PAUSEBACKUP, 0}}));
}

// While a question of the window is open, its lock status is lsQuestion, which makes the buttons
// ignore clicks. The status is read from inside the open box, and must be back to normal once the
// call returns, also after Escape.
TEST_F(Fixture, QuestionsLockTheWindow)
{
    start(TProgressOptions{TProgressOption::Backup});
    ModalDriver d;
    d.step([this](QWidget *) { EXPECT_EQ(win->LockStatus(), lsQuestion); }).click(QStringLiteral("&Yes"));
    EXPECT_TRUE(win->Confirm(QStringLiteral("Overwrite the file?")));
    EXPECT_TRUE(d.done());
    EXPECT_EQ(win->LockStatus(), lsNormal);

    // The password prompt: the typed password on OK, the old one kept on Cancel.
    QByteArray pwd("old");
    ModalDriver p;
    p.step([this](QWidget *w) {
         EXPECT_EQ(win->LockStatus(), lsQuestion);
         EXPECT_EQ(w->windowTitle(), QStringLiteral("Encrypted backup"));
         // The text goes to whatever has the focus, so this also requires the prompt to open with
         // the cursor in its password field.
         QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("geheim"));
     })
        .key(Qt::Key_Return);
    EXPECT_EQ(win->GetPassword(QStringLiteral("Encrypted backup"), QStringLiteral("Password:"), false, pwd), mrOk);
    EXPECT_TRUE(p.done());
    EXPECT_EQ(pwd, QByteArray("geheim"));
    // A start value that has to come back unchanged: on Cancel, neither the password nor the mode
    // may be written. The password at that point is the one typed before.
    int encMode = 3;
    ModalDriver c;
    c.key(Qt::Key_Escape);
    EXPECT_EQ(win->GetPassword(QStringLiteral("Encrypted backup"), QStringLiteral("Password:"), true, true, pwd,
                               encMode),
              mrCancel);
    EXPECT_TRUE(c.done());
    EXPECT_EQ(pwd, QByteArray("geheim"));
    EXPECT_EQ(encMode, 3);
    EXPECT_EQ(win->LockStatus(), lsNormal);
}

TEST_F(Fixture, F11TellsTheProgressOrTheOutcome)
{
    start(TProgressOptions{TProgressOption::Backup});
    copyFile();
    QString shown;
    {
        ModalDriver d;
        // The text is copied while the box is open, because the dialog may be gone after the key
        // press. The cast relies on F11 opening a TShowMsgDialog.
        d.step([&shown](QWidget *w) { shown = static_cast<TShowMsgDialog *>(w)->stInfo->text(); })
            .key(Qt::Key_Escape);
        // Returns only after the box is closed, so the driver's steps have to be queued before it.
        QTest::keyClick(win->Button, Qt::Key_F11);
        EXPECT_TRUE(d.done());
    }
    EXPECT_EQ(shown, QStringLiteral("Total progress: 25% of 12 files"));
    // The same key now has to report the outcome instead of the progress. The hook closes the box
    // first and then presses the button, so the end screen takes a single turn.
    onSleep = [&](int) {
        ModalDriver d;
        d.step([&shown](QWidget *w) { shown = static_cast<TShowMsgDialog *>(w)->stInfo->text(); })
            .key(Qt::Key_Escape);
        QTest::keyClick(win->Button, Qt::Key_F11);
        EXPECT_TRUE(d.done());
        win->Button->click();
    };
    win->ShowStatus(TResultStatus::OK, QString(), QStringLiteral("12 files copied"), QStringLiteral("no errors"), clBlack, 0);
    EXPECT_EQ(shown, QStringLiteral("Backup completed: 12 files copied\r\nno errors"));
}

TEST_F(Fixture, EngineWindowIsDisabledWhileShown)
{
    // A real widget takes the place of the usual receiver, so that the test can look at its
    // enabled state.
    class EngineWindow : public QWidget
    {
    public:
        // A local class cannot reach the fixture's members, so the engine is handed in. It must be
        // set before the run starts, because event() uses it for each command.
        FakeEngine *engine = nullptr;
        bool event(QEvent *e) override
        {
            // Commands are passed to the same dispatch function with message number and flag;
            // other events keep the normal widget behaviour, including the change of the enabled
            // state.
            if (e->type() == TWindowMessage::EventType()) {
                auto *m = static_cast<TWindowMessage *>(e);
                DispatchProgressCommand(*engine, m->Msg, m->WParam);
                return true;
            }
            return QWidget::event(e);
        }
    } engineWindow;
    engineWindow.engine = &engine;
    win->ShowProgress(TWindowHandle(&engineWindow), QStringLiteral("Task"), QStringLiteral("Destination"),
                      QString(), TProgressOptions{TProgressOption::Pause}, 0, 0, false);
    EXPECT_FALSE(engineWindow.isEnabled());
    // The engine window is disabled now, which keeps the user out of it but must not hold back
    // posted commands.
    win->PauseBtn->click();
    engine.pump();
    EXPECT_TRUE(engine.paused);
    onSleep = [this](int) { win->Button->click(); };
    win->ShowStatus(TResultStatus::OK, QString(), QString(), QString(), clBlack, 0);
    EXPECT_TRUE(engineWindow.isEnabled());
}

TEST_F(Fixture, PositionIsSavedButNotByAChildProcess)
{
    orvtest::TempDrives drives;
    const QString ini = QStringLiteral("C:\\orvane.ini");
    // The path on drive C is mapped to a real file in a temporary folder; the window gets the
    // first path, and the test reads and deletes by the second.
    const QString hostIni = drives.host(ini);
    win->LoadFromIni(ini);
    start(TProgressOptions{TProgressOption::Backup});
    win->setGeometry(QRect(QPoint(200, 150), win->size())); // the client area's position is kept
    onSleep = [this](int) { win->Button->click(); };
    win->ShowStatus(TResultStatus::OK, QString(), QString(), QString(), clBlack, 0);
    QFile f(hostIni);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // If the file is UTF-16, reading it as UTF-8 leaves a zero next to each plain letter. Without
    // the zeros, the searches below work for either encoding.
    const QString text = QString::fromUtf8(f.readAll()).remove(QChar(0));
    EXPECT_TRUE(text.contains(QStringLiteral("[StatusWindow]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Left=200"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Top=150"))) << text.toStdString();

    // Another window reads it back.
    TProgressWindow other;
    other.LoadFromIni(ini);
    // The fixture's hook belongs to its own window, so this one needs its own to get out of the
    // wait.
    other.Sleep = [&other](int) { other.Button->click(); };
    other.ShowProgress(engine.handle(), QStringLiteral("T"), QStringLiteral("D"), QString(), {}, 0, 0, false);
    EXPECT_EQ(other.geometry().topLeft(), QPoint(200, 150));
    other.ShowStatus(TResultStatus::OK, QString(), QString(), QString(), clBlack, 0);

    // A parallel child process with instance number 3 sits in the grid and writes nothing.
    QFile::remove(hostIni);
    host.instance = 3;
    start(TProgressOptions{TProgressOption::Backup});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The expected cell comes from the function itself, fed with the window's outer size. The test
    // checks that the window goes to that cell and not to the saved 200, 150; it does not check
    // the grid arithmetic.
    const QPoint cell = ProgressGridPos(3, area, win->OuterWidth(), win->OuterHeight());
    EXPECT_EQ(win->geometry().topLeft(), cell);
    win->ShowStatus(TResultStatus::OK, QString(), QString(), QString(), clBlack, 0);
    // The file was deleted before this run, so its absence shows that nothing was written at the
    // end.
    EXPECT_FALSE(QFile::exists(hostIni));
}

TEST(ProgressScreens, RunAndEndInTheLightAndTheDarkStyle)
{
    for (const QString &style : {QStringLiteral("light"), QStringLiteral("dark")}) {
        // The style is global, so light has to come first. Engine and window are created anew in
        // each pass, after the switch.
        if (style == QStringLiteral("dark")) {
            SetDarkStyleName(DarkStyleName);
            ApplyDarkStyle(true);
        }
        FakeEngine engine;
        TProgressWindow win;
        win.WriteVersion(QStringLiteral("Orvane 6.0"), QStringLiteral("User name: me"));
        win.ShowProgress(engine.handle(), QStringLiteral("Documents"), QStringLiteral("Destination"),
                         QStringLiteral("D:\\Backup\\Documents"), TProgressOptions{TProgressOption::Backup, TProgressOption::Action, TProgressOption::Pause, TProgressOption::Minimize},
                         0, 0, false);
        win.SetSourceType(TSourceSelection::File);
        win.SetAction(TFileAction::Compress);
        win.SetPrompt(QStringLiteral("C:\\Users\\Me\\Documents\\Reports\\Quarter\\annual-report-2026.docx"));
        win.SetStepAmount(3 * 1024 * 1024);
        win.SetStepProgress(62);
        win.SetTotalProgress(37);
        win.SetTotalAmount(QStringLiteral("48.2 MB"));
        win.WriteStatus(1, QStringLiteral("12 files to copy"));
        win.WriteStatus(2, QStringLiteral("4 files copied"));
        win.SetSpeed(QStringLiteral("12.5 MB/s"));
        win.SetElapsedTime(75.0 / 86400);
        win.tmUpdate->Fire();
        const QString dir = ModalDriver::screenshotDir() + QLatin1Char('/');
        EXPECT_TRUE(win.grab().save(dir + QStringLiteral("progress-run-%1.png").arg(style)));
        // The end screen exists only inside ShowStatus, so its picture has to be taken from the
        // wait hook, before the click that closes it.
        win.Sleep = [&](int) {
            EXPECT_TRUE(win.grab().save(dir + QStringLiteral("progress-end-%1.png").arg(style)));
            win.Button->click();
        };
        win.ShowStatus(TResultStatus::Warning, QStringLiteral("Finished with warnings"), QStringLiteral("12 files copied"),
                       QStringLiteral("1 file skipped"), clMaroon, 0);
        EXPECT_TRUE(QFile::exists(dir + QStringLiteral("progress-end-%1.png").arg(style)));
    }
    // Back to light for the tests that follow in the same process.
    ApplyDarkStyle(false);
}

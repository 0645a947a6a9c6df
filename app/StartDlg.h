// Two small windows of the start: the start dialog, shown when orvane is started with a backup
// task file (it sums the task up and asks whether to start the backup, edit the task, show it in
// the main window or cancel), and the splash window with the logo and a start message.
#pragma once

#include "MainWindowModel.h"

#include "ui/Form.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class TMainConfig;
class TProgram;
struct TProgramContext;

// The answers of the start dialog.
enum : int { sdStart = 1, sdCancel = 2, sdEdit = 6, sdControlPanel = 7 };

// What the start dialog shows of a task, without widgets.
struct TStartTaskSummary
{
    TTaskInfo Info;           // mode image, flags, destination, method, sync, last backup, note
    bool AutoShown = false;   // an automatic backup runs the task
    bool AutoActive = false;  // ... and is active (image 4, else 3)
    QString AutoHint;         // "Time schedule for backup: " + its schedule
};

// The default configuration file of the user: "orvane.ini" in the settings folder (the
// registry's "IniPath" when set, else "orvane6\" under the application data).
QString DefaultIniFile();
// Looks for the first automatic backup ("AutoTask0" .. as far as "TaskCount" goes, at most 16) of
// a configuration file that runs the task file (names compare ignoring case); false when there
// is none or the file cannot be read.
bool FindTaskSchedule(const QString &iniFile, const QString &taskFile, bool &active, QString &description);
// The summary of a task file. config: the running program's configuration (its automatic
// backups); without one (a second start) the default configuration file is read.
TStartTaskSummary StartTaskSummary(const TProgramContext &program, const QString &taskFile, const TMainConfig *config);
// The error text of a task file that is not there.
QString StartTaskMissingText(const QString &taskFile);

class TStartDialog : public TForm
{
    Q_OBJECT
public:
    // program: the task folder and log names the summary is read with.
    explicit TStartDialog(const TProgramContext &program);
    // Fills the dialog for a task file (false when it is missing: nothing to show).
    bool Prepare(const QString &title, const QString &taskFile, const TMainConfig *config = nullptr);
    // Shows the task and returns the answer (sdStart, sdEdit, sdControlPanel, sdCancel); a
    // missing file gives an error box and sdCancel.
    int Execute(const QString &title, const QString &taskFile, const TMainConfig *config = nullptr);

    QLabel *laTask = nullptr, *lblTaskName = nullptr;
    QLabel *imgMode = nullptr, *imgSec = nullptr, *imgMail = nullptr, *imgSched = nullptr, *imgAuto = nullptr,
           *imgExec = nullptr;
    QPlainTextEdit *memNote = nullptr;
    QLabel *laDest = nullptr;
    QLineEdit *edBuDest = nullptr;
    QLabel *laBuMethod = nullptr, *laBuSync = nullptr, *laLastBuTime = nullptr;
    TButton *btStart = nullptr, *btEdit = nullptr, *btControl = nullptr, *btCancel = nullptr;

private:
    void layoutFor(int noteLines);
    const TProgramContext &m_program;
    QString m_taskFile;
};

// The start question: the dialog made, run and freed.
int ShowStartDialog(const TProgramContext &program, const QString &title, const QString &taskFile,
                    const TMainConfig *config = nullptr);

// The splash window: borderless, centred on the primary screen, the logo and three lines that
// appear with the timer's first tick.
class TStartScreen : public QWidget
{
    Q_OBJECT
public:
    TStartScreen();
    // Sets the version line, the notice and the message, and shows the window.
    void ShowMsg(const QString &version, const QString &notice, const QString &message);
    QLabel *imgLogo = nullptr, *paVers = nullptr, *paCop = nullptr, *paHint = nullptr;
    QTimer *Timer = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Gives a program with windows its splash window and its start timer: ShowSplash shows the
// window with the version and notice texts, WaitStartTimer keeps the events running (the splash
// among them) until the start timer fires, CloseSplash closes and frees the window.
void InstallStartScreen(TProgram &program);

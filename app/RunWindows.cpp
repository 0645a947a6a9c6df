/*
 * Shows a run in the progress window and answers the engine's questions with dialogs.
 * TWindowRunHost takes the window from TRunWindows::Progress and, for most dialogs, holds a
 * TQuestionLock on it while the dialog is open. TRunWindows also puts its own functions into the
 * hooks of the shared mail report when it is built and clears them when it goes, so it has to
 * outlive the runs that use it. TControlProgressHost supplies the run flags to the progress window
 * and passes the total progress on as a percentage.
 */
#include "RunWindows.h"

#include "LogViewerCmds.h"
#include "ProgressDisplay.h"
#include "TimeSlotDlg.h"

#include "engine/MailReport.h"
#include "foundation/ProgramContext.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "ui/CryptPwdDlg.h"
#include "ui/PasswordDlg.h"
#include "ui/SelectDlg.h"
#include "ui/StatusWindow.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"
#include "ui/ProgressWindow.h"

#include <QCoreApplication>

namespace {

// A question is open: the progress window's buttons are ignored until it is answered.
class TQuestionLock
{
public:
    // Remembers the status it finds instead of assuming an unlocked window, so a lock taken inside
    // another question puts lsQuestion back and the outer lock restores the original status. The
    // window must not be null and must outlive the lock. As the destructor does the restoring,
    // every early return of a question method unlocks too.
    explicit TQuestionLock(TProgressWindow *Window) : m_window(Window), m_old(Window->LockStatus())
    {
        m_window->SetLockStatus(lsQuestion);
    }
    ~TQuestionLock() { m_window->SetLockStatus(m_old); }

private:
    TProgressWindow *m_window;
    int m_old;
};

} // namespace

QStringList VolumeQuestionButtons()
{
    return {gtx("Skip"), gtx("Retry")};
}

TRunWindows::TRunWindows(const TProgramContext &Program) : m_program(Program)
{
    TMailReportHooks &h = ProgramMailReport().Hooks;
    h.ShowStatus = [this](const QString &Text) { showMailStatus(Text); };
    // Progress that arrives while the status window is hidden or not yet created is dropped; it
    // does not bring the window up.
    h.StatusProgress = [this](int Percent) {
        if (m_mailStatus && m_mailStatus->isVisible())
            m_mailStatus->SetProgress(Percent);
    };
    h.HideStatus = [this] { hideMailStatus(); };
    h.ErrorBox = [](const QString &Text) { ErrorDialog(Text, 0); };
    h.ProcessMessages = [] { QCoreApplication::processEvents(); };
}

TRunWindows::~TRunWindows()
{
    // Some of these hooks capture this object, so they must be emptied before it is gone; a later
    // mail report would otherwise call into freed memory.
    TMailReportHooks &h = ProgramMailReport().Hooks;
    h.ShowStatus = nullptr;
    h.StatusProgress = nullptr;
    h.HideStatus = nullptr;
    h.ErrorBox = nullptr;
    h.ProcessMessages = nullptr;
    // Enables the run's window again if a mail was still being shown, while the members are still
    // alive.
    hideMailStatus();
    // The global pointer is cleared only when it points to the window owned here; a window
    // registered by someone else stays active.
    if (ActiveProgressWindow == m_progress.get())
        ActiveProgressWindow = nullptr;
}

void TControlProgressHost::UpdateTaskBar(unsigned position, unsigned maximum)
{
    // The product is formed in 64 bits, since a position of 50,000,000 times 100 no longer fits
    // into 32. A position beyond the maximum is held at 100, and a maximum of 0 is skipped before
    // the division.
    if (Windows && Windows->ProgressInfo && maximum > 0)
        Windows->ProgressInfo(Windows->RunName, int(qMin<quint64>(100, quint64(position) * 100 / maximum)));
}

bool TControlProgressHost::IdleBackup() const { return m_control.IdleBackup; }
bool TControlProgressHost::SoundOn() const { return m_control.SoundOn; }
int TControlProgressHost::OrvInstance() const { return m_control.OrvInstance; }

TProgressViewSettings TControlProgressHost::ViewSettings() const
{
    return ProgressViewSettings(m_control.Program.Settings);
}

TProgressWindow *TRunWindows::Progress()
{
    if (!m_progress) {
        m_progress = std::make_unique<TProgressWindow>(nullptr, m_program.ScreenReaderActive);
        m_progress->SetHost(ProgressHost);
        // A progress window that is already registered keeps its place; this one is then used by
        // its owner without being the active one.
        if (!ActiveProgressWindow)
            ActiveProgressWindow = m_progress.get();
    }
    // Runs on each call, also on those a question makes for its lock, so the flag follows
    // StaysOnTop even on an existing window.
    m_progress->SetShowOnTop(StaysOnTop && StaysOnTop());
    return m_progress.get();
}

TStatusWindow *TRunWindows::MailStatus()
{
    if (!m_mailStatus)
        m_mailStatus = std::make_unique<TStatusWindow>();
    return m_mailStatus.get();
}

void TRunWindows::showMailStatus(const QString &Text)
{
    // The caption of the run's window (the progress window of a backup or a tool, also after its
    // end screen has closed), else the program's; a visible one takes no input meanwhile.
    QWidget *owner = ActiveProgressWindow ? static_cast<QWidget *>(ActiveProgressWindow) : static_cast<QWidget *>(m_progress.get());
    const QString title = owner && !owner->windowTitle().isEmpty() ? owner->windowTitle() : FormCaptionText(QString());
    // Only a window found enabled is disabled and remembered. A second status text during the same
    // mail finds it disabled already and leaves m_disabled as it is, and a window that somebody
    // else disabled is not enabled by hideMailStatus.
    if (owner && owner->isVisible() && owner->isEnabled()) {
        owner->setEnabled(false);
        m_disabled = owner;
    }
    MailStatus()->ShowStatus(CenterScreenPos, title, Text, false, -1);
}

void TRunWindows::hideMailStatus()
{
    if (m_mailStatus)
        m_mailStatus->hide();
    // The pointer is a QPointer and turns null when the widget is destroyed during the mail, so
    // nothing is enabled through a dangling pointer. Calling this twice does no harm.
    if (m_disabled) {
        m_disabled->setEnabled(true);
        m_disabled = nullptr;
    }
}

TWindowRunHost::TWindowRunHost(TRunControl &Control, TRunWindows &Windows) : TControlledHost(Control), m_windows(Windows)
{
}

void TWindowRunHost::StartIconAnimate(const QString &Letter)
{
    if (m_windows.StartIconAnimate)
        m_windows.StartIconAnimate(Letter);
}

void TWindowRunHost::StopIconAnimate(bool Restore)
{
    if (m_windows.StopIconAnimate)
        m_windows.StopIconAnimate(Restore);
}

bool TWindowRunHost::AskEncryptionPassword(const QString &Title, const QString &Text, int MinLength, QString &Password)
{
    TQuestionLock lock(m_windows.Progress());
    QByteArray pwd;
    // A cancelled dialog returns before Password is written, so the caller's value stays as it
    // was.
    if (!ShowCryptPwdDialog(Title, Text, pwd, MinLength))
        return false;
    Password = QString::fromUtf8(pwd);
    return true;
}

bool TWindowRunHost::Confirm(const QString &Text)
{
    // The progress window puts this question itself, so no lock is taken here.
    return m_windows.Progress()->Confirm(Text);
}

// The dialog's result is true for cancelling and is therefore inverted: true from this method
// means that the run goes on.
bool TWindowRunHost::AskNewMedium(const QString &Text)
{
    TQuestionLock lock(m_windows.Progress());
    // Yes goes on with a new medium; Cancel, Esc and the close box stop the run.
    return !ConfirmCancelDialog(Text);
}

bool TWindowRunHost::SelectFolder(const QString &Title, const QString &StartDir, QString &Folder)
{
    TQuestionLock lock(m_windows.Progress());
    // The dialog works on a copy, so Folder changes only when a directory was chosen.
    QString dir = StartDir;
    if (!SelectDirectory(Title, false, false, QString(), dir))
        return false;
    Folder = dir;
    return true;
}

bool TWindowRunHost::AskRetry(const QString &Text)
{
    TQuestionLock lock(m_windows.Progress());
    return RetryDialog(Text);
}

bool TWindowRunHost::SelectTimeSlot(TTimePeriod &Period)
{
    TQuestionLock lock(m_windows.Progress());
    // The leading :: is needed: without it the name would find this method first and call itself
    // without end.
    return ::SelectTimeSlot(Period);
}

int TWindowRunHost::AskVolume(const QString &Title, const QString &Text)
{
    TQuestionLock lock(m_windows.Progress());
    const QStringList b = VolumeQuestionButtons();
    const int r = ShowSelectDialog(Title, Text, TMsgDlgType::Confirmation, {}, TButtonArray{b.at(0), b.at(1)});
    // A negative result, no button chosen, becomes -1. Otherwise the low byte is the index into
    // the button list, so the order in VolumeQuestionButtons decides what the caller receives.
    return r < 0 ? -1 : (r & 0xFF);
}

bool TWindowRunHost::AskNetworkPassword(const QString &Text, QString &Password)
{
    TQuestionLock lock(m_windows.Progress());
    return InputPasswordStrAt(CenterMainFormPos, FormCaptionText(gtx("Backup task")), Text, Password);
}

void TWindowRunHost::ErrorBox(const QString &Text, int TimeoutSeconds)
{
    TQuestionLock lock(m_windows.Progress());
    ErrorDialog(Text, TimeoutSeconds);
}

void TWindowRunHost::InfoBox(const QString &Text)
{
    TQuestionLock lock(m_windows.Progress());
    InfoDialog(Text, 0);
}

int TWindowRunHost::ShowFinalStatus(TResultStatus Kind, const QString &Title, const QString &Text1,
                                    const QString &Text2, int Colour, int Timeout)
{
    // No question lock here: the progress window itself shows the end screen and returns the
    // answer to it.
    return m_windows.Progress()->ShowStatus(Kind, Title, Text1, Text2, TColor(Colour), Timeout);
}

int TWindowRunHost::TerminateProgress()
{
    return m_windows.Progress()->Terminate();
}

void TWindowRunHost::ShowLog(const QString &FileName)
{
    if (m_windows.ShowLog)
        m_windows.ShowLog(FileName);
    else
        ViewLastLog(m_control.Program, FileName, false, false, true, m_windows.SelectLog);
}

bool TWindowRunHost::AskProgramPassword(const QString &Title, const QString &Text, QString &Password)
{
    TQuestionLock lock(m_windows.Progress());
    QByteArray pwd;
    // This dialog returns a dialog code rather than a bool; anything but mrOk counts as cancelled
    // and leaves Password untouched.
    if (InputPassword(Title, Text, false, pwd) != mrOk)
        return false;
    Password = QString::fromUtf8(pwd);
    return true;
}

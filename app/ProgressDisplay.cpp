/*
 * Connects a run to the progress window in both directions: the stop flag, captions and end screen
 * go to the window, and its messages come back through the receiver whose handle StartRun passes
 * along. Options and Action are read when StartRun is called, so they must be set before it.
 */
#include "ProgressDisplay.h"

#include "foundation/ProgressConsts.h"

TProgressOptions RunProgressOptions(int AutoIndex, bool LastLogonTask)
{
    // AutoIndex 0 gets just these three; AutoIndex 2 with LastLogonTask adds AutoTask and Action.
    TProgressOptions o{TProgressOption::Backup, TProgressOption::Minimize, TProgressOption::Pause};
    if (AutoIndex < 0)
        o.include(TProgressOption::Action);
    if (AutoIndex > 0) {
        o.include(TProgressOption::AutoTask);
        if (LastLogonTask)
            o.include(TProgressOption::Action);
    }
    return o;
}

TProgressWindowDisplay::TProgressWindowDisplay(TProgressWindow *Window, TProgressCommands *Commands)
    : m_window(Window), m_commands(Commands),
      m_receiver(std::make_unique<TMessageReceiver>([this](int msg, qintptr wParam, qintptr) -> qintptr {
          // Noted before the commands are checked, so the choice is kept even when no run is
          // attached.
          if (msg == WM_CANCELBACKUP && wParam == 1)
              CancelAll = true;
          if (m_commands)
              DispatchProgressCommand(*m_commands, msg, wParam);
          return 0;
      }))
{
}

TProgressWindowDisplay::~TProgressWindowDisplay() = default;

void TProgressWindowDisplay::SetStopped(bool value)
{
    // Stopped() is true while either flag is set, so both must be written or a reset would not
    // take effect.
    TRunDisplay::SetStopped(value);
    m_window->Stopped = value;
    ShowSoon();
}

void TProgressWindowDisplay::StartRun(const QString &Caption, int Timeout, bool DeletionFirst)
{
    m_window->ShowProgress(m_receiver->Handle(), Caption, ProgressConsts::rsDestination(), QString(), Options, Action,
                           Timeout, DeletionFirst);
    ShowSoon();
}

int TProgressWindowHost::ShowFinalStatus(TResultStatus Kind, const QString &Title, const QString &Text1,
                                         const QString &Text2, int Colour, int Timeout)
{
    return m_window->ShowStatus(Kind, Title, Text1, Text2, TColor(Colour), Timeout);
}

#include "ProgressDisplay.h"

TProgressWindowDisplay::TProgressWindowDisplay(TZeigFortschritt *Window, TProgressCommands *Commands)
    : m_window(Window), m_receiver(std::make_unique<TProgressCommandReceiver>(Commands))
{
}

TProgressWindowDisplay::~TProgressWindowDisplay() = default;

void TProgressWindowDisplay::SetStopped(bool value)
{
    TRunDisplay::SetStopped(value);
    m_window->Stopped = value;
    ShowSoon();
}

void TProgressWindowDisplay::StartRun(const QString &Caption, int Timeout, bool DeletionFirst)
{
    const TProgressOptions options{poBackup, poMinimize, poPause};
    m_window->ShowProgress(m_receiver->Handle(), Caption, QString(), QString(), options, 0, Timeout, DeletionFirst);
    ShowSoon();
}

int TProgressWindowHost::ShowFinalStatus(TResultStatus Kind, const QString &Title, const QString &Text1,
                                         const QString &Text2, int Colour, int Timeout)
{
    return m_window->ShowStatus(Kind, Title, Text1, Text2, TColor(Colour), Timeout);
}

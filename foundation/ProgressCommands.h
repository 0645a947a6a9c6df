// The commands of the progress window as an engine receives them. The window posts them as
// window messages to the handle the engine gave to ShowProgress; an engine either handles the
// messages itself (DispatchProgressCommand from its event handler) or registers a
// TProgressCommandReceiver that calls its TProgressCommands.
#pragma once

#include "ProgressModel.h"
#include "WindowMessages.h"

class TProgressCommands
{
public:
    virtual ~TProgressCommands() = default;
    // Pause (true) or continue (false) the running worker.
    virtual void PauseJob(bool pause) = 0;
    // The user confirmed a cancel: all jobs (true, an automatic backup's "Cancel all") or
    // the current one.
    virtual void CancelJob(bool all) = 0;
    // Minimise the application; Paused tells whether the run is paused.
    virtual void MinimizeJob(bool paused) { (void)paused; }
    // Stop waiting for the external program before or after the backup.
    virtual void StopWaiting() {}
};

// Hands a progress window message to the commands; false for any other message.
inline bool DispatchProgressCommand(TProgressCommands &commands, int msg, qintptr wParam)
{
    switch (msg) {
    case WM_PAUSEBACKUP: commands.PauseJob(wParam != 0); return true;
    case WM_CANCELBACKUP: commands.CancelJob(wParam == 1); return true;
    case WM_MINIMIZEBACKUP: commands.MinimizeJob(wParam != 0); return true;
    case WM_STOPPROGRAM: commands.StopWaiting(); return true;
    default: return false;
    }
}

// A receiver for engines that are no window of their own.
class TProgressCommandReceiver : public TMessageReceiver
{
public:
    explicit TProgressCommandReceiver(TProgressCommands *commands, QObject *parent = nullptr)
        : TMessageReceiver(
              [commands](int msg, qintptr wParam, qintptr) -> qintptr {
                  DispatchProgressCommand(*commands, msg, wParam);
                  return 0;
              },
              parent)
    {
    }
};

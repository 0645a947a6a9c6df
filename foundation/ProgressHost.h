// What the progress window needs of the main window: the taskbar button's progress, the run
// flags it reads and the instance number of a parallel child process. The main window
// implements it and hands itself to the progress window; without one nothing is shown on the
// taskbar, every run may be cancelled, sounds are allowed, the view settings are the defaults and
// the window is no grid cell.
#pragma once

#include "ProgressModel.h"

class TProgressHost
{
public:
    virtual ~TProgressHost() = default;
    // Taskbar progress state of the application window: 0 none, 1 indeterminate, 2 normal,
    // 8 paused.
    virtual void SetTaskBarState(int state) { (void)state; }
    // Taskbar progress value position of maximum.
    virtual void UpdateTaskBar(unsigned position, unsigned maximum) { (void)position, (void)maximum; }
    // The running backup is an idle backup (its Cancel button does nothing).
    virtual bool IdleBackup() const { return false; }
    // Sounds are allowed.
    virtual bool SoundOn() const { return true; }
    // Instance number of a parallel child process; 0 for the program itself.
    virtual int OrvInstance() const { return 0; }
    // The program's view settings that the end screen follows (the wait after an action chosen
    // during the run, the sounds).
    virtual TProgressViewSettings ViewSettings() const { return {}; }
};

// Taskbar progress states.
constexpr int tbpsNoProgress = 0;
constexpr int tbpsIndeterminate = 1;
constexpr int tbpsNormal = 2;
constexpr int tbpsPaused = 8;

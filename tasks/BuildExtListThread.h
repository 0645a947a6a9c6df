// A short-lived thread that hands one call to the GUI thread: show source entry FIndex, rescanning
// it when needed. It does no work of its own; it only moves the call out of the event handler
// that starts it into the next point where the GUI thread processes events. It frees itself.
#pragma once

#include <QThread>

class TTaskEditorServices;

class TBuildExtListThread : public QThread
{
public:
    // Starts at once with a raised priority; the editor must outlive the thread.
    TBuildExtListThread(int AIndex, TTaskEditorServices *AEditor);

protected:
    void run() override;

private:
    int FIndex;
    TTaskEditorServices *FEditor;
};

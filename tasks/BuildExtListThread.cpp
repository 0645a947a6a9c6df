/*
 * Posts one ShowSourceEntry call to the application object's thread and blocks until it has
 * returned, so the thread finishes, and is deleted, only after the call.
 */
#include "tasks/BuildExtListThread.h"

#include "tasks/TaskEditorServices.h"

#include <QCoreApplication>

TBuildExtListThread::TBuildExtListThread(int AIndex, TTaskEditorServices *AEditor)
    : FIndex(AIndex), FEditor(AEditor)
{
    // Connected before start, so that even a very short run cannot finish unnoticed.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start(QThread::HighPriority);
}

void TBuildExtListThread::run()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || !FEditor)
        return;
    const int index = FIndex;
    TTaskEditorServices *editor = FEditor;
    QMetaObject::invokeMethod(
        app, [editor, index] { editor->ShowSourceEntry(index, true, true, true, true); },
        Qt::BlockingQueuedConnection);
}

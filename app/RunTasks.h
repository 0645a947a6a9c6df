// Parallel runs: one child process of orvane per backup task file, each started with the common
// command line, its instance number ("xinst") and the task file, watched until all have ended.
// The owner pauses the queue while it fills it; while the children run the owner's event loop
// keeps turning.
#pragma once

#include "platform/WinProcess.h"

#include <QString>
#include <QStringList>

#include <functional>

class TRunTasks
{
public:
    explicit TRunTasks(const QString &commandLine);
    ~TRunTasks();

    // Queues a task file unless the same name (ignoring case) is queued already.
    void AddTask(const QString &file);
    // Pausing stops starts and polling; the queue starts only after the first resume.
    void SetPaused(bool paused);
    bool Paused() const { return m_paused; }
    // True when every child has ended (or could not be started) after the first resume.
    bool Terminated() const { return m_terminated; }

    // One pass: starts the entries without a process and polls the running ones.
    void Step();
    // Steps every 100 ms, letting the event loop turn between, until the queue is empty.
    void WaitForAll();

    // The exit codes of the children that have ended, in the order they ended.
    const QList<int> &ExitCodes() const { return m_exitCodes; }

    // The command line of one child.
    static QString ChildCommandLine(const QString &commandLine, int instance, const QString &file);

    // Reports a child that could not be started ("Error on starting Orvane: %s").
    std::function<void(const QString &)> ShowError;
    // Starts a child; tests may replace it. Default: the process layer.
    std::function<win::ProcessHandle(const QString &)> Start;

private:
    struct Entry
    {
        QString file;
        win::ProcessHandle process;
        bool started = false;
    };
    QString m_cmd;
    QList<Entry> m_tasks;
    QList<int> m_exitCodes;
    bool m_paused = true;
    bool m_resumed = false;
    bool m_terminated = false;
};

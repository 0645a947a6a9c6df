/*
 * Runs one child process per queued task file and polls the children without blocking. An entry is
 * queued, started and, once its process has ended or failed to start, removed; the exit codes stay
 * behind in a list of their own. Files added while children run are started by the next Step. An
 * owner can call Step itself or let WaitForAll repeat it.
 */
#include "RunTasks.h"

#include "MainConsts.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/ProcessUtils.h"

#include <QCoreApplication>
#include <QThread>

TRunTasks::TRunTasks(const QString &commandLine) : m_cmd(commandLine) {}

TRunTasks::~TRunTasks() = default;

void TRunTasks::AddTask(const QString &file)
{
    for (const Entry &e : m_tasks)
        if (e.file.compare(file, Qt::CaseInsensitive) == 0)
            return;
    m_tasks.append({file, nullptr, false});
    // Makes a finished queue live again, because Step does nothing while this flag is set.
    m_terminated = false;
}

void TRunTasks::SetPaused(bool paused)
{
    if (m_terminated || paused == m_paused)
        return;
    m_paused = paused;
    if (!paused)
        m_resumed = true;
}

QString TRunTasks::ChildCommandLine(const QString &commandLine, int instance, const QString &file)
{
    QString f = file;
    if (f.contains(QLatin1Char(' ')))
        f = QLatin1Char('"') + f + QLatin1Char('"');
    return commandLine + SwitchWithNumber(QStringLiteral("xinst"), instance) + QLatin1Char(' ') + f;
}

void TRunTasks::Step()
{
    if (m_paused || m_terminated)
        return;
    for (int i = 0; i < m_tasks.size(); ++i) {
        Entry &e = m_tasks[i];
        if (e.started)
            continue;
        e.started = true;
        // The instance number is the place in the list plus one: three files queued before the
        // first pass get 1, 2 and 3.
        const QString cmd = ChildCommandLine(m_cmd, i + 1, e.file);
        try {
            e.process = Start ? Start(cmd) : StartProcess(cmd, QString());
        } catch (const std::exception &ex) {
            if (ShowError)
                ShowError(SafeFormat(MainConsts::rsErrorStartingOrvane(), QString::fromUtf8(ex.what())));
            // The empty process lets the last loop of this pass drop the entry, so a failed start
            // leaves no exit code.
            e.process.reset();
        }
    }
    for (Entry &e : m_tasks) {
        if (!e.process)
            continue;
        if (win::WaitForSingleObject(e.process, 0) == win::WaitObject0) {
            quint32 code = 0;
            if (win::GetExitCodeProcess(e.process, code) == 0)
                m_exitCodes.append(int(code));
            win::CloseProcess(e.process);
            e.process.reset();
        }
    }
    // Goes backwards so that a removal does not shift the indexes still to be visited.
    for (int i = int(m_tasks.size()) - 1; i >= 0; --i)
        if (!m_tasks[i].process)
            m_tasks.removeAt(i);
    if (m_tasks.isEmpty() && m_resumed)
        m_terminated = true;
}

// On a paused queue this keeps turning the event loop until a handler resumes the queue.
void TRunTasks::WaitForAll()
{
    while (!m_terminated) {
        Step();
        if (m_terminated)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(100);
    }
}

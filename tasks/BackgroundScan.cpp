/*
 * Runs a folder walk on a low-priority worker and brings its counts back to the GUI thread. Start
 * copies the entry and the settings into a job, takes a new generation number and starts the
 * thread. The worker's host compares that number with the shared counter, so raising the counter
 * is all it takes to stop older walks. When a thread finishes, a queued call to finish drops it
 * from the list and takes the counts over only if the number still matches.
 */
#include "tasks/BackgroundScan.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// The host of a walk on the worker: no window, and "cancel" as soon as a newer scan started.
class TWorkerHost : public IScanHost
{
public:
    TWorkerHost(std::shared_ptr<std::atomic<quint64>> Generation, quint64 Mine)
        : m_generation(std::move(Generation)), m_mine(Mine)
    {
    }
    bool CancelPressed() override { return m_generation->load() != m_mine; }

private:
    std::shared_ptr<std::atomic<quint64>> m_generation;
    quint64 m_mine;
};

} // namespace

struct TBackgroundScan::Job
{
    std::unique_ptr<TExtensionList> Copy;
    TExtensionList *Target = nullptr;
    quint64 Generation = 0;
    bool Ok = false;
};

TBackgroundScan::TBackgroundScan(QObject *parent)
    : QObject(parent), m_generation(std::make_shared<std::atomic<quint64>>(0))
{
}

TBackgroundScan::~TBackgroundScan()
{
    // Raising the counter first keeps the waits below short, since a walk that still held the
    // current number would run to its end.
    Cancel();
    for (QThread *t : m_threads) {
        t->wait();
        delete t;
    }
}

void TBackgroundScan::Start(TExtensionList &Entry, const TSourceScanner &Settings)
{
    auto job = std::make_shared<Job>();
    job->Copy = std::make_unique<TExtensionList>(Entry);
    job->Target = &Entry;
    job->Generation = ++*m_generation;
    // The worker gets values only, so Settings may go away once Start returns; Today is called
    // here, not on the worker.
    const TSelectionTimes times = Settings.Times;
    const bool junctions = Settings.UseJunctions;
    const TDateTime today = Settings.Today ? Settings.Today() : TDateTime(0);
    const auto generation = m_generation;
    QThread *thread = QThread::create([job, times, junctions, today, generation] {
        TWorkerHost host(generation, job->Generation);
        TSourceScanner scanner(&host);
        scanner.Times = times;
        scanner.UseJunctions = junctions;
        scanner.Today = [today] { return today; };
        // "ShowStatus" so that the walk asks the host whether to stop; the host shows nothing
        job->Ok = scanner.ScanSourceEntry(*job->Copy, true);
    });
    m_threads.push_back(thread);
    // Queued to this object's thread, so finish changes m_threads and the entry there, without a
    // lock.
    connect(thread, &QThread::finished, this, [this, thread, job] { finish(thread, job); }, Qt::QueuedConnection);
    thread->start(QThread::LowPriority);
}

void TBackgroundScan::Cancel()
{
    // With 4 running, the counter becomes 5 and that walk's host reports cancel. Busy stays true
    // until finish has removed the thread.
    ++*m_generation;
}

void TBackgroundScan::Wait()
{
    // Only finish empties m_threads, and it arrives as an event, so sleeping without processing
    // events would never end.
    while (Busy()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (Busy())
            QThread::msleep(2);
    }
}

void TBackgroundScan::TakeCounts(TExtensionList &Entry, const TExtensionList &Counted)
{
    Entry.Include.Assign(Counted.Include);
    Entry.Exclude.Assign(Counted.Exclude);
    Entry.SCount = Counted.SCount;
    Entry.TCount = Counted.TCount;
    Entry.ICount = Counted.ICount;
    Entry.ECount = Counted.ECount;
    Entry.SBytes = Counted.SBytes;
    Entry.IBytes = Counted.IBytes;
    Entry.EBytes = Counted.EBytes;
}

void TBackgroundScan::finish(QThread *Thread, const std::shared_ptr<Job> &J)
{
    std::erase(m_threads, Thread);
    Thread->deleteLater();
    if (!J->Ok || J->Generation != m_generation->load())
        return; // stopped, failed or superseded
    // Target may point to an entry removed meanwhile, so IsCurrent gets the bare pointer before
    // anything reads through it.
    if (IsCurrent && !IsCurrent(J->Target))
        return;
    TakeCounts(*J->Target, *J->Copy);
    if (OnDone)
        OnDone(*J->Target);
}

// Counting a source entry again on a thread of its own, after a change of its filters or marks,
// so that the task window stays responsive while a large folder is walked. The thread counts a
// copy of the entry; the counts and type lists are taken over on the GUI thread when the walk
// ends. A newer scan supersedes an older one: the older is told to stop and its result dropped.
#pragma once

#include "tasks/SourceScan.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;

class TBackgroundScan : public QObject
{
    Q_OBJECT
public:
    explicit TBackgroundScan(QObject *parent = nullptr);
    ~TBackgroundScan() override;

    // Starts counting Entry with the scanner's settings (times, junctions, today). A scan still
    // running is superseded.
    void Start(TExtensionList &Entry, const TSourceScanner &Settings);
    // The running scan stops and nothing is taken over.
    void Cancel();
    bool Busy() const { return !m_threads.empty(); }
    // Processes events until no scan runs (closing, tests).
    void Wait();

    // Whether the entry is still one of the task (a removed entry takes nothing over).
    std::function<bool(const TExtensionList *)> IsCurrent;
    // The entry took over the counts of a finished scan.
    std::function<void(TExtensionList &)> OnDone;

    // The results of a walk as the entry takes them over.
    static void TakeCounts(TExtensionList &Entry, const TExtensionList &Counted);

private:
    struct Job;
    void finish(QThread *Thread, const std::shared_ptr<Job> &J);

    std::shared_ptr<std::atomic<quint64>> m_generation;
    std::vector<QThread *> m_threads;
};

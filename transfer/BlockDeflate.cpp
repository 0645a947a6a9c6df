#include "transfer/BlockDeflate.h"

#include <QMutex>
#include <QWaitCondition>
#include <cstring>
#include <deque>
#include <vector>
#include <zlib.h>

namespace {

constexpr int DictSize = 32768;

// One block: its input, the 32 KiB before it, and its compressed output.
struct TJob
{
    std::unique_ptr<char[]> In{new char[size_t(TBlockDeflate::BlockSize)]};
    qint64 Len = 0;
    bool Last = false;
    char Dict[DictSize];
    int DictLen = 0;
    std::vector<char> Out;
    qint64 OutLen = 0;
    quint32 Crc = 0;
    bool Failed = false;
    QString Message;
    bool Done = false; // guarded by the state's mutex while helpers run
};

// The deflate state of one thread, made once and reset for every block.
struct TDeflater
{
    z_stream Z{};
    bool Ready = false;
    ~TDeflater()
    {
        if (Ready)
            deflateEnd(&Z);
    }

    // Compresses one block into its output; false (with the job's message) when zlib fails.
    bool Compress(TJob &job, int level)
    {
        if (!Ready) {
            if (deflateInit2(&Z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
                return fail(job, Z_STREAM_ERROR);
            Ready = true;
        } else if (deflateReset(&Z) != Z_OK) {
            return fail(job, Z_STREAM_ERROR);
        }
        if (job.DictLen > 0
            && deflateSetDictionary(&Z, reinterpret_cast<const Bytef *>(job.Dict), uInt(job.DictLen)) != Z_OK)
            return fail(job, Z_STREAM_ERROR);
        job.Crc = quint32(crc32_z(0, reinterpret_cast<const Bytef *>(job.In.get()), size_t(job.Len)));
        const size_t bound = size_t(deflateBound(&Z, uLong(job.Len))) + 64;
        if (job.Out.size() < bound)
            job.Out.resize(bound);
        job.OutLen = 0;
        Z.next_in = reinterpret_cast<Bytef *>(job.In.get());
        Z.avail_in = uInt(job.Len);
        if (job.Last)
            return run(job, Z_FINISH);
        // Up to the end of the input, then the last deflate block completed (not final); the
        // bits that do not fill a byte are still pending.
        if (!run(job, Z_BLOCK))
            return false;
        int bits = 0;
        deflatePending(&Z, nullptr, &bits);
        if (bits & 1) {
            // An odd count cannot reach a byte boundary with 10-bit blocks: empty stored block.
            return run(job, Z_SYNC_FLUSH);
        }
        if (bits & 7) {
            // Empty fixed-code blocks (10 bits each: header 010, end code 0000000) until the
            // pending bits fill whole bytes.
            do {
                if (deflatePrime(&Z, 10, 2) != Z_OK)
                    return fail(job, Z_STREAM_ERROR);
                deflatePending(&Z, nullptr, &bits);
            } while (bits & 7);
            return run(job, Z_BLOCK);
        }
        return true;
    }

private:
    bool fail(TJob &job, int r)
    {
        job.Failed = true;
        job.Message = QString::fromLatin1(Z.msg ? Z.msg : zError(r));
        return false;
    }

    bool run(TJob &job, int flush)
    {
        for (;;) {
            if (job.OutLen == qint64(job.Out.size()))
                job.Out.resize(job.Out.size() * 2);
            Z.next_out = reinterpret_cast<Bytef *>(job.Out.data() + job.OutLen);
            Z.avail_out = uInt(job.Out.size() - size_t(job.OutLen));
            const int r = deflate(&Z, flush);
            job.OutLen = qint64(job.Out.size()) - Z.avail_out;
            if (r < 0 && r != Z_BUF_ERROR)
                return fail(job, r);
            if (flush == Z_FINISH ? r == Z_STREAM_END : (Z.avail_out > 0 && Z.avail_in == 0))
                return true;
        }
    }
};

} // namespace

struct TBlockDeflate::TState
{
    int Level;
    int Threads;
    QThread::Priority Priority;
    bool HasRun = false;

    QMutex Mutex;
    QWaitCondition WorkReady; // helpers wait for work
    QWaitCondition JobDone;   // the calling thread waits for the oldest block
    std::deque<TJob *> Todo;
    bool Quit = false;
    std::vector<std::unique_ptr<QThread>> Helpers;
    TDeflater Own; // the calling thread's, with one thread

    quint32 Crc = 0;
    qint64 TotalIn = 0;
    qint64 TotalOut = 0;
    QString Message;

    void helperLoop()
    {
        TDeflater z;
        for (;;) {
            TJob *job = nullptr;
            {
                QMutexLocker lock(&Mutex);
                while (Todo.empty() && !Quit)
                    WorkReady.wait(&Mutex);
                if (Quit)
                    return;
                job = Todo.front();
                Todo.pop_front();
            }
            z.Compress(*job, Level);
            QMutexLocker lock(&Mutex);
            job->Done = true;
            JobDone.wakeAll();
        }
    }

    void startHelpers()
    {
        for (int i = 0; i < Threads; ++i) {
            std::unique_ptr<QThread> t(QThread::create([this] { helperLoop(); }));
            t->setObjectName(QLatin1String(HelperName));
            t->start(Priority);
            Helpers.push_back(std::move(t));
        }
    }

    void stopHelpers()
    {
        {
            QMutexLocker lock(&Mutex);
            Quit = true;
            Todo.clear();
            WorkReady.wakeAll();
        }
        for (auto &t : Helpers)
            t->wait();
        Helpers.clear();
    }

    void submit(TJob *job)
    {
        if (Helpers.empty()) {
            Own.Compress(*job, Level);
            job->Done = true;
            return;
        }
        QMutexLocker lock(&Mutex);
        job->Done = false;
        Todo.push_back(job);
        WorkReady.wakeOne();
    }

    void waitFor(TJob *job)
    {
        if (Helpers.empty())
            return;
        QMutexLocker lock(&Mutex);
        while (!job->Done)
            JobDone.wait(&Mutex);
    }
};

int TBlockDeflate::ThreadsFor(QThread::Priority priority)
{
    return ThreadsFor(priority, QThread::idealThreadCount()); // the cores this process may run on
}

int TBlockDeflate::ThreadsFor(QThread::Priority priority, int cores)
{
    cores = qMax(1, cores);
    int n = cores;
    switch (priority) {
    case QThread::IdlePriority:
        n = 1;
        break;
    case QThread::LowestPriority:
    case QThread::LowPriority:
        n = qMax(1, cores / 2);
        break;
    default:
        break;
    }
    return qBound(1, n, MaxThreads);
}

TBlockDeflate::TBlockDeflate(int level, int threads, QThread::Priority priority)
    : d(std::make_unique<TState>())
{
    d->Level = level;
    d->Threads = qBound(1, threads, MaxThreads);
    d->Priority = priority;
}

TBlockDeflate::~TBlockDeflate()
{
    d->stopHelpers();
}

TBlockDeflate::TResult TBlockDeflate::Run(const TReader &read, const TWriter &write, const TStep &step)
{
    if (d->HasRun)
        return TResult::Stopped;
    d->HasRun = true;
    d->Crc = quint32(crc32(0, nullptr, 0));
    if (d->Threads > 1)
        d->startHelpers();
    // Blocks read ahead of the one being written: enough to keep every helper busy while the
    // calling thread writes.
    const size_t window = d->Threads > 1 ? size_t(2 * d->Threads) : 1;
    std::vector<std::unique_ptr<TJob>> pool;
    std::vector<TJob *> free;
    std::deque<TJob *> inFlight; // submitted, in stream order
    auto takeFree = [&]() -> TJob * {
        if (free.empty()) {
            pool.push_back(std::make_unique<TJob>());
            return pool.back().get();
        }
        TJob *j = free.back();
        free.pop_back();
        return j;
    };
    // Waits for the oldest block and writes it.
    auto writeOldest = [&]() -> TResult {
        TJob *j = inFlight.front();
        d->waitFor(j);
        inFlight.pop_front();
        free.push_back(j);
        if (j->Failed) {
            d->Message = j->Message;
            return TResult::ZlibFailed;
        }
        d->Crc = quint32(crc32_combine(d->Crc, j->Crc, z_off_t(j->Len)));
        if (j->OutLen > 0 && !write(j->Out.data(), j->OutLen))
            return TResult::WriteFailed;
        d->TotalOut += j->OutLen;
        return TResult::Ok;
    };
    auto submit = [&](TJob *j) {
        inFlight.push_back(j);
        d->submit(j);
    };

    TResult result = TResult::Ok;
    TJob *held = nullptr; // read in full; whether it is the last one shows with the next read
    for (bool more = true; more && result == TResult::Ok;) {
        while (result == TResult::Ok && inFlight.size() >= window)
            result = writeOldest();
        if (result != TResult::Ok)
            break;
        TJob *j = takeFree();
        qint64 got = 0;
        while (got < BlockSize) {
            const qint64 n = read(j->In.get() + got, BlockSize - got);
            if (n < 0) {
                got = -1;
                break;
            }
            if (n == 0)
                break;
            got += n;
        }
        if (got < 0) {
            free.push_back(j);
            result = TResult::ReadFailed;
            break;
        }
        j->Len = got;
        j->Last = false;
        j->DictLen = 0;
        d->TotalIn += got;
        more = got == BlockSize;
        if (held) {
            if (got == 0) {
                free.push_back(j);
                held->Last = true;
                submit(held);
                held = nullptr;
                break;
            }
            std::memcpy(j->Dict, held->In.get() + held->Len - DictSize, DictSize);
            j->DictLen = DictSize;
            submit(held);
            held = nullptr;
        }
        if (more) {
            held = j;
        } else {
            j->Last = true;
            submit(j);
        }
        if (!step(d->TotalIn))
            result = TResult::Stopped;
    }
    if (held && result == TResult::Ok) { // cannot happen: the loop ends after a short read
        held->Last = true;
        submit(held);
        held = nullptr;
    }
    while (result == TResult::Ok && !inFlight.empty())
        result = writeOldest();
    d->stopHelpers();
    return result;
}

quint32 TBlockDeflate::Crc() const
{
    return d->Crc;
}

qint64 TBlockDeflate::TotalIn() const
{
    return d->TotalIn;
}

qint64 TBlockDeflate::TotalOut() const
{
    return d->TotalOut;
}

QString TBlockDeflate::ZlibMessage() const
{
    return d->Message;
}

// The threads of the transfer layer and the way their reports reach the window; the
// table of who lives where is in transfer/Transfer.h.
#pragma once

#include "transfer/Transfer.h"

#include <QPointer>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

namespace transfer {

// Lets one thread break off transfers that run on others, including one waiting in poll.
class AbortSignal {
public:
    void abort();
    [[nodiscard]] bool aborted() const { return m_aborted.load(); }
    void reset() { m_aborted = false; }

    // For the layer's transfer loop.
    void attach(void* multi);
    void detach(void* multi);

private:
    std::atomic<bool> m_aborted { false };
    std::mutex m_mutex;
    std::vector<void*> m_multis;
};

// Jobs on threads of their own, owned by one object: a finished job's thread is
// collected at the next start, the others are joined when the owner goes.
class Workers {
public:
    Workers() = default;
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers();

    void start(std::function<void()> job);
    // Waits for every job; the owner has asked them to end first.
    void joinAll();

private:
    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::mutex m_mutex;
    std::vector<Job> m_jobs;
};

// Reports made on any thread, handed to the receiver's thread one at a time in the
// order they were made. A fast transfer makes reports far quicker than a page can show
// them; handing them over in slices of a few milliseconds keeps the window's own
// events and timers going meanwhile. Reports still queued when the receiver goes are
// dropped with it.
class ReportQueue {
public:
    explicit ReportQueue(QObject* receiver);

    void post(std::function<void()> report);

private:
    void drain();

    QObject* m_receiver;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_reports;
    bool m_drainPosted = false;
};

} // namespace transfer

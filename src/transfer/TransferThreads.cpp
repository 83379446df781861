/*
 * Carries stop requests into running transfers, runs jobs on threads of their own, and carries
 * their reports back to a receiver's thread. Each of the three classes guards its list with its
 * own mutex. A report's path is post(), a queued call on the receiver, then drain(), which runs it
 * there. A job must end before joinAll() can return, so long transfers are aborted first.
 */
#include "transfer/TransferThreads.h"

#include <QMetaObject>
#include <QObject>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>

namespace transfer {

void AbortSignal::abort()
{
    // Held through the wake-ups, so detach() cannot return while a handle is still in use here; a
    // transfer that detaches before cleaning up its handle is therefore never woken after it.
    // curl_multi_wakeup may be called from another thread and ends a poll that is waiting.
    std::lock_guard lock(m_mutex);
    m_aborted = true;
    for (void* multi : m_multis)
        curl_multi_wakeup(static_cast<CURLM*>(multi));
}

void AbortSignal::attach(void* multi)
{
    // Does not look at m_aborted: an abort() that came earlier sent this handle no wake-up, so the
    // flag has to be read as well.
    std::lock_guard lock(m_mutex);
    m_multis.push_back(multi);
}

void AbortSignal::detach(void* multi)
{
    std::lock_guard lock(m_mutex);
    std::erase(m_multis, multi);
}

Workers::~Workers() { joinAll(); }

void Workers::start(std::function<void()> job)
{
    std::lock_guard lock(m_mutex);
    // The flag is the last thing a job's thread sets, so this join waits only for the thread's
    // exit, not for work.
    std::erase_if(m_jobs, [](Job& done) {
        if (!done.finished->load())
            return false;
        done.thread.join();
        return true;
    });
    // Shared, because the thread writes the flag while the Job that reads it may be moved within
    // the vector.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([job = std::move(job), finished] {
        job();
        *finished = true;
    });
    m_jobs.push_back({ std::move(thread), std::move(finished) });
}

void Workers::joinAll()
{
    std::vector<Job> jobs;
    {
        // The list is taken out under the lock and joined without it, so a job that calls start()
        // meanwhile does not deadlock; its new thread then belongs to the next joinAll().
        std::lock_guard lock(m_mutex);
        jobs.swap(m_jobs);
    }
    for (Job& job : jobs)
        job.thread.join();
}

ReportQueue::ReportQueue(QObject* receiver)
    : m_receiver(receiver)
{
}

void ReportQueue::post(std::function<void()> report)
{
    std::lock_guard lock(m_mutex);
    m_reports.push_back(std::move(report));
    // At most one drain is queued or running at a time, which keeps the order even if a report
    // runs an event loop of its own.
    if (!m_drainPosted) {
        m_drainPosted = true;
        QMetaObject::invokeMethod(
            m_receiver, [this] { drain(); }, Qt::QueuedConnection);
    }
}

void ReportQueue::drain()
{
    constexpr auto slice = std::chrono::milliseconds(4);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::function<void()> report;
        {
            std::lock_guard lock(m_mutex);
            if (m_reports.empty()) {
                // Cleared under the same lock that saw the queue empty, so a report posted just
                // afterwards queues a new drain and is not left lying.
                m_drainPosted = false;
                return;
            }
            // Checked between reports, so one long report still runs to its end. With reports of 1
            // ms each, about four run, then the rest wait for a new queued call; m_drainPosted
            // stays true, as that call is already on its way.
            if (std::chrono::steady_clock::now() - start >= slice) {
                QMetaObject::invokeMethod(
                    m_receiver, [this] { drain(); }, Qt::QueuedConnection);
                return;
            }
            report = std::move(m_reports.front());
            m_reports.pop_front();
        }
        // Run without the lock, so a report may itself call post().
        report();
    }
}

} // namespace transfer

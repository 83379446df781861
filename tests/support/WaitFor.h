// Waiting in tests for what happens on the event loop: the events of this thread run
// until a condition holds or a bound passes. The bound only keeps a broken build from
// hanging; no test measures time.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace waiting {

// One turn: the events that are there, objects whose deletion was asked for, and a
// short pause so that a wait on another thread's work does not spin.
inline void runEventsOnce()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(5);
}

} // namespace waiting

// Whether `condition` came to hold within `boundMs`.
[[nodiscard]] inline bool waitFor(const std::function<bool()>& condition, int boundMs)
{
    const QDeadlineTimer deadline(boundMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        waiting::runEventsOnce();
    }
    return true;
}

// Runs the events of this thread for `ms`, so that what must not happen has had its chance.
inline void settle(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        waiting::runEventsOnce();
}

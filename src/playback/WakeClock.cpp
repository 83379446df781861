#include "playback/WakeClock.h"

#include <utility>

QtWakeClock::QtWakeClock()
{
    m_elapsed.start();
    m_timer.setSingleShot(true);
    // Time left is always measured on the elapsed clock, so a wake-up a little late costs nothing;
    // a coarse timer lets the system bundle it with others.
    m_timer.setTimerType(Qt::CoarseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (auto wake = std::exchange(m_wake, {}))
            wake();
    });
}

int64_t QtWakeClock::nowMs() const { return m_elapsed.elapsed(); }

void QtWakeClock::wakeAfter(int ms, std::function<void()> wake)
{
    m_wake = std::move(wake);
    m_timer.start(ms);
}

void QtWakeClock::cancelWake()
{
    m_timer.stop();
    m_wake = {};
}

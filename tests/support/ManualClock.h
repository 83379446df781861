// A clock that tests move on by hand: wake-ups fall due only when the test advances time past them.
#pragma once

#include "playback/WakeClock.h"

#include <cstdint>
#include <functional>
#include <utility>

class ManualClock : public WakeClock {
public:
    [[nodiscard]] int64_t nowMs() const override { return m_now; }
    void wakeAfter(int ms, std::function<void()> wake) override
    {
        m_due = m_now + ms;
        m_wake = std::move(wake);
    }
    void cancelWake() override { m_wake = {}; }

    // Moves time on by ms, running every wake-up that falls due on the way, at its own moment.
    void advance(int64_t ms)
    {
        const int64_t end = m_now + ms;
        while (m_wake && m_due <= end) {
            m_now = m_due;
            std::exchange(m_wake, {})();
        }
        m_now = end;
    }

private:
    int64_t m_now = 1000;
    int64_t m_due = 0;
    std::function<void()> m_wake;
};

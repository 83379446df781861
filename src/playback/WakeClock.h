// The time that the sleep timer and the station reconnection count by. The program uses the steady
// clock and a Qt timer; tests use a clock they move on by hand, so that an hour passes in a moment
// and nothing depends on the machine's speed.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <functional>

class WakeClock {
public:
    virtual ~WakeClock() = default;
    // Milliseconds since some fixed moment; never goes back.
    [[nodiscard]] virtual int64_t nowMs() const = 0;
    // Calls wake once, after ms milliseconds; a new call replaces the one still pending.
    virtual void wakeAfter(int ms, std::function<void()> wake) = 0;
    virtual void cancelWake() = 0;
};

class QtWakeClock final : public WakeClock {
public:
    QtWakeClock();
    [[nodiscard]] int64_t nowMs() const override;
    void wakeAfter(int ms, std::function<void()> wake) override;
    void cancelWake() override;

private:
    QElapsedTimer m_elapsed;
    QTimer m_timer;
    std::function<void()> m_wake;
};

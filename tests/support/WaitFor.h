// Waiting in tests for what happens on the event loop: the events of this thread run
// until a condition holds or a bound passes. The bound only keeps a broken build from
// hanging; no test measures time.
#pragma once

#include <QtCore/qtestsupport_core.h>

#include <functional>

// Whether `condition` came to hold within `boundMs`.
[[nodiscard]] inline bool waitFor(const std::function<bool()>& condition, int boundMs)
{
    return QTest::qWaitFor(condition, boundMs);
}

// Runs the events of this thread for `ms`, so that what must not happen has had its chance.
inline void settle(int ms) { QTest::qWait(ms); }

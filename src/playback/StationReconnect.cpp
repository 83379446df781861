/*
 * Runs a small state machine around one station address. A drop after successful play starts the
 * retrying, and each wake-up emits reconnect() for the owner to open the address. The outcome
 * comes back through handlePlaying(), which ends the retrying, or handleDropped(), which arms the
 * next wait or gives up.
 */
#include "playback/StationReconnect.h"

#include <algorithm>

StationReconnect::StationReconnect(WakeClock& clock, QObject* parent)
    : StationReconnect(clock, Timing {}, parent)
{
}

StationReconnect::StationReconnect(WakeClock& clock, Timing timing, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_timing(timing)
{
}

StationReconnect::~StationReconnect() { m_clock.cancelWake(); }

void StationReconnect::handleStationStarted(const std::string& address)
{
    // reset() clears the address, so it has to run before the new one is stored.
    reset();
    m_address = address;
    emit changed();
}

void StationReconnect::handlePlaying()
{
    // An empty address means no station is being followed, so other sound that plays does not make
    // a later drop count as a station's.
    m_hasPlayed = !m_address.empty();
    if (!m_retrying && !m_gaveUp)
        return;
    m_clock.cancelWake();
    m_retrying = false;
    m_gaveUp = false;
    m_tries = 0;
    emit changed();
}

bool StationReconnect::handleDropped()
{
    // A station that could not be reached at all fails as it always did.
    if (!m_hasPlayed || m_gaveUp)
        return false;
    const int64_t now = m_clock.nowMs();
    // Failed tries come back here with m_retrying set, so the time limit keeps counting from the
    // first drop.
    if (!m_retrying) {
        m_retrying = true;
        m_droppedAtMs = now;
        m_tries = 0;
    }
    // If tries fail at once, the default waits are 1, 2, 4, 8, 16, 30 and 30 seconds, then 29 to
    // land on the limit of 120; the next failure gives up. Capping the shift at 20 keeps it in
    // range however many tries there are.
    const int64_t giveUpAt = m_droppedAtMs + m_timing.giveUpAfterMs;
    if (now >= giveUpAt) {
        giveUp();
        return false;
    }
    // 1 s, 2 s, 4 s ... up to the longest wait; the last try comes when the time is up.
    const int64_t wait = std::min<int64_t>(
        static_cast<int64_t>(m_timing.firstWaitMs) << std::min(m_tries, 20), m_timing.longestWaitMs);
    ++m_tries;
    m_clock.wakeAfter(static_cast<int>(std::min(wait, giveUpAt - now)), [this] { tryAgain(); });
    emit changed();
    return true;
}

void StationReconnect::handleStopped()
{
    if (!m_retrying && !m_gaveUp && m_address.empty())
        return;
    reset();
    emit changed();
}

QString StationReconnect::statusText() const
{
    if (m_retrying)
        return QStringLiteral("重新连接中…(第%1次)").arg(m_tries);
    if (m_gaveUp)
        return QStringLiteral("重新连接失败");
    return {};
}

void StationReconnect::tryAgain() { emit reconnect(m_address); }

// The address and m_hasPlayed are kept, so the failure text stands until the station plays, is
// stopped or another starts, while m_gaveUp makes handleDropped() refuse further tries.
void StationReconnect::giveUp()
{
    m_clock.cancelWake();
    m_retrying = false;
    m_gaveUp = true;
    m_tries = 0;
    emit changed();
}

void StationReconnect::reset()
{
    m_clock.cancelWake();
    m_address.clear();
    m_hasPlayed = false;
    m_retrying = false;
    m_gaveUp = false;
    m_tries = 0;
}

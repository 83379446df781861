/*
 * Counts down to a pause by one of two routes. Minute choices run on the clock: scheduleWake()
 * arms one wake-up, handleWake() settles the time passed, fades if near the end, and arms the
 * next. Episode choices arm no wake-up; they advance through handleEpisodeEnded() and fade through
 * handlePosition(). Both routes share the fade state and finish in runOut(), which pauses,
 * restores the volume and switches the timer off.
 */
#include "playback/SleepTimer.h"

#include <algorithm>
#include <cmath>

namespace {

const QString Heading = QStringLiteral("定时关闭 ");

QString clockText(int64_t ms)
{
    // Shown rounded up: "00:01" until the very end.
    const int64_t seconds = (std::max<int64_t>(ms, 0) + 999) / 1000;
    // The hour is split off after the rounding, so 3,599,001 ms becomes 3600 seconds and reads
    // "1:00:00", not "60:00".
    const int64_t hours = seconds / 3600;
    const QLatin1Char zero('0');
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(seconds / 60 % 60, 2, 10, zero).arg(seconds % 60, 2, 10, zero);
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, zero).arg(seconds % 60, 2, 10, zero);
}

// The time until the next whole step of length step, or a whole step when on one.
int64_t toNextStep(int64_t remaining, int64_t step)
{
    // With a step of 1000, 61,300 gives 300 and 61,000 gives 1000. Returning the whole step
    // instead of 0 keeps the countdown from waking again without any time having passed.
    const int64_t rest = remaining % step;
    return rest == 0 ? step : rest;
}

} // namespace

const std::vector<SleepChoiceInfo>& sleepChoices()
{
    static const std::vector<SleepChoiceInfo> choices = {
        { SleepChoice::Off, "不开启", 0, 0 },
        { SleepChoice::Minutes15, "15分钟", 15, 0 },
        { SleepChoice::Minutes30, "30分钟", 30, 0 },
        { SleepChoice::Minutes45, "45分钟", 45, 0 },
        { SleepChoice::Minutes60, "60分钟", 60, 0 },
        { SleepChoice::Minutes90, "90分钟", 90, 0 },
        { SleepChoice::EndOfEpisode, "播完本集", 0, 1 },
        { SleepChoice::Episodes2, "播完2集", 0, 2 },
        { SleepChoice::Episodes3, "播完3集", 0, 3 },
        { SleepChoice::Episodes5, "播完5集", 0, 5 },
    };
    return choices;
}

const SleepChoiceInfo& sleepChoiceInfo(SleepChoice choice)
{
    // OtherMinutes has no row in sleepChoices(), so it is answered before the search. Any other
    // choice must have a row there, because the search result is dereferenced directly.
    static const SleepChoiceInfo other { SleepChoice::OtherMinutes, "", 0, 0 };
    if (choice == SleepChoice::OtherMinutes)
        return other;
    const auto& choices = sleepChoices();
    return *std::find_if(
        choices.begin(), choices.end(), [choice](const SleepChoiceInfo& i) { return i.choice == choice; });
}

SleepTimer::SleepTimer(SleepTarget& target, WakeClock& clock, QObject* parent)
    : QObject(parent)
    , m_target(target)
    , m_clock(clock)
{
}

// The pending wake-up captures this object, and the clock is only borrowed and may outlive it.
SleepTimer::~SleepTimer() { m_clock.cancelWake(); }

bool SleepTimer::choose(SleepChoice choice, bool bookPlaying)
{
    const SleepChoiceInfo& info = sleepChoiceInfo(choice);
    if (info.episodes > 0 && !bookPlaying)
        return false;
    start(choice, info.minutes, info.episodes);
    return true;
}

void SleepTimer::chooseMinutes(int minutes) { start(SleepChoice::OtherMinutes, std::max(minutes, 1), 0); }

// The old fade ends first, so that a later fade records the listener's volume and not a half-faded
// one. The choice is set before scheduleWake(), which reads it. m_held is left alone: a time
// chosen during a pause by hand stays whole until handlePlaying().
void SleepTimer::start(SleepChoice choice, int minutes, int episodes)
{
    endFade();
    m_clock.cancelWake();
    m_remainingMs = static_cast<int64_t>(minutes) * 60 * 1000;
    m_episodesLeft = episodes;
    m_lastMs = m_clock.nowMs();
    setChoice(choice);
    scheduleWake();
}

bool SleepTimer::countsEpisodes() const { return sleepChoiceInfo(m_choice).episodes > 0; }

int64_t SleepTimer::remainingMs() const
{
    if (m_choice == SleepChoice::Off || countsEpisodes())
        return 0;
    // While held, m_remainingMs was already settled by handlePausedByHand(), so the clock's
    // progress since then must not be subtracted.
    const int64_t passed = m_held ? 0 : m_clock.nowMs() - m_lastMs;
    return std::max<int64_t>(m_remainingMs - passed, 0);
}

QString SleepTimer::displayText() const
{
    if (m_choice == SleepChoice::Off)
        return {};
    if (m_choice == SleepChoice::EndOfEpisode)
        return Heading + QStringLiteral("播完本集");
    if (countsEpisodes())
        return Heading + QStringLiteral("还剩%1集").arg(m_episodesLeft);
    return Heading + clockText(remainingMs());
}

void SleepTimer::handlePlaying()
{
    if (!m_held)
        return;
    m_held = false;
    // Counting restarts from now, which leaves the pause out: with 300 seconds left and a pause of
    // ten minutes, 300 seconds are still left.
    m_lastMs = m_clock.nowMs();
    scheduleWake();
}

void SleepTimer::handlePausedByHand()
{
    if (m_held)
        return;
    // The time played so far is settled before m_held is set, because account() subtracts nothing
    // once the countdown is held.
    account();
    m_held = true;
    m_clock.cancelWake();
    // Paused in the middle of the fade: the listener hears the volume they chose when they go on,
    // and the fade starts again from where the countdown stands.
    endFade();
    emit changed();
}

void SleepTimer::handleBookStarted() { m_playingBook = true; }

void SleepTimer::handleStationStarted()
{
    m_playingBook = false;
    // Going through choose() also restores the volume if the last episode was already fading. A
    // minute countdown runs on across the change of source.
    if (countsEpisodes())
        choose(SleepChoice::Off, false);
}

bool SleepTimer::handleEpisodeEnded()
{
    if (!countsEpisodes())
        return false;
    // With two episodes chosen, the first end leaves 1 and returns false, so the book moves on;
    // the second leaves 0, runs the timer out and returns true.
    if (--m_episodesLeft > 0) {
        endFade();
        emit changed();
        return false;
    }
    runOut();
    return true;
}

void SleepTimer::handlePosition(double position, double duration)
{
    // Only the last counted episode fades. Writing the test as !(duration > 0) turns away NaN as
    // well as the 0 of an unknown length.
    if (!countsEpisodes() || m_episodesLeft != 1 || !(duration > 0))
        return;
    const auto leftMs = static_cast<int64_t>(std::llround((duration - position) * 1000));
    if (leftMs > FadeMs) {
        // Sought back out of the last seconds.
        endFade();
        return;
    }
    fadeTo(leftMs);
}

void SleepTimer::account()
{
    const int64_t now = m_clock.nowMs();
    // m_remainingMs holds the time left as of m_lastMs, so the two are brought forward together;
    // otherwise the same stretch would be subtracted twice.
    if (!m_held && m_choice != SleepChoice::Off && !countsEpisodes())
        m_remainingMs = std::max<int64_t>(m_remainingMs - (now - m_lastMs), 0);
    m_lastMs = now;
}

// Expects m_remainingMs to be up to date, as start(), handleWake() and handlePlaying() leave it.
void SleepTimer::scheduleWake()
{
    if (m_held || m_choice == SleepChoice::Off || countsEpisodes())
        return;
    // Waits run to the next round value rather than for a fixed interval, so late wake-ups do not
    // add up: 12,345 ms left waits 345 ms to reach 12,000, and 9,700 ms left waits 200 ms to reach
    // 9,500.
    int64_t next = 0;
    if (m_remainingMs > FadeMs)
        // Once a second for the text shown, and exactly when the fade begins.
        next = std::min(toNextStep(m_remainingMs, 1000), m_remainingMs - FadeMs);
    else
        next = toNextStep(m_remainingMs, FadeStepMs);
    m_clock.wakeAfter(static_cast<int>(std::max<int64_t>(next, 1)), [this] { handleWake(); });
}

void SleepTimer::handleWake()
{
    account();
    if (m_remainingMs <= 0) {
        runOut();
        return;
    }
    if (m_remainingMs <= FadeMs)
        fadeTo(m_remainingMs);
    emit changed();
    // A wake-up fires only once, so each one has to arm the next.
    scheduleWake();
}

void SleepTimer::fadeTo(int64_t leftMs)
{
    // The starting volume is recorded on the first step only, and every step scales from it. From
    // 80, 5,000 ms left gives 40 and 2,500 ms gives 20; scaling the current volume instead would
    // compound the steps.
    if (!m_fading) {
        m_fading = true;
        m_volumeBeforeFade = m_target.volume();
    }
    // A position past the reported length gives a negative rest, which the clamp turns into
    // silence.
    const int64_t left = std::clamp<int64_t>(leftMs, 0, FadeMs);
    m_target.setVolume(static_cast<int>(m_volumeBeforeFade * left / FadeMs));
}

void SleepTimer::endFade()
{
    if (!m_fading)
        return;
    m_fading = false;
    m_target.setVolume(m_volumeBeforeFade);
}

void SleepTimer::runOut()
{
    m_clock.cancelWake();
    // Pause first, then the volume back: the listener finds the sound where it was, at their volume.
    m_target.pause();
    if (m_fading) {
        m_fading = false;
        m_target.setVolume(m_volumeBeforeFade);
    }
    // The counters are cleared before setChoice() emits changed(), so whoever listens sees a
    // finished timer; expired() follows once everything is settled.
    m_remainingMs = 0;
    m_episodesLeft = 0;
    setChoice(SleepChoice::Off);
    emit expired();
}

void SleepTimer::setChoice(SleepChoice choice)
{
    m_choice = choice;
    emit changed();
}

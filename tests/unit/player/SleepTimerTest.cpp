// The sleep timer on a clock the test moves by hand, acting on a recording player: minutes on a
// book and on a station, the end of one or of several episodes, a pause by hand that holds the
// countdown, and the fade that ends in a pause at the listener's own volume.
#include "playback/SleepTimer.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A player of one long item whose position moves with the clock while it plays.
class RecordingPlayer : public SleepTarget {
public:
    // Keeps only a reference, so the clock has to outlive the player.
    explicit RecordingPlayer(ManualClock& clock)
        : m_clock(clock)
    {
    }
    [[nodiscard]] int volume() const override { return m_volume; }
    void setVolume(int volume) override
    {
        m_volume = volume;
        // Volume changes and pauses go into one log, so tests can check their order as well as
        // their values.
        calls.push_back("volume " + std::to_string(volume));
    }
    void pause() override
    {
        // The position is frozen before the flag is cleared. The other way round, positionMs()
        // would return the old stored value and the time played since the last start would be
        // lost.
        m_positionMs = positionMs();
        m_playing = false;
        calls.push_back("pause");
    }
    [[nodiscard]] int64_t positionMs() const
    {
        // While playing, the position is the stored one plus the time since m_since; while paused,
        // it is the stored one alone.
        return m_playing ? m_positionMs + m_clock.nowMs() - m_since : m_positionMs;
    }
    [[nodiscard]] bool playing() const { return m_playing; }
    void resume()
    {
        // Moving the start mark to now keeps the time spent paused out of the position.
        m_since = m_clock.nowMs();
        m_playing = true;
    }

    std::vector<std::string> calls;

private:
    ManualClock& m_clock;
    int m_volume = 80;
    bool m_playing = true;
    int64_t m_positionMs = 0;
    // Has to equal the clock's first reading, because the position is counted from it; any
    // difference would shift every position before the first resume.
    int64_t m_since = 1000;
};

class SleepTimerTest : public ::testing::Test {
protected:
    SleepTimerTest()
    {
        QObject::connect(&m_timer, &SleepTimer::expired, [this] { ++m_expired; });
    }

    // The order of these members matters: the player refers to the clock and the timer is given
    // both, so each is built after what it needs and destroyed before it.
    ManualClock m_clock;
    RecordingPlayer m_player { m_clock };
    SleepTimer m_timer { m_player, m_clock };
    int m_expired = 0;
};

TEST_F(SleepTimerTest, EachMinuteChoicePausesABookAfterItsMinutes)
{
    struct Case {
        SleepChoice choice;
        int minutes;
        const char* shown;
    };
    for (const Case& c :
        { Case { SleepChoice::Minutes15, 15, "定时关闭 15:00" }, Case { SleepChoice::Minutes30, 30, "定时关闭 30:00" },
            Case { SleepChoice::Minutes45, 45, "定时关闭 45:00" },
            Case { SleepChoice::Minutes60, 60, "定时关闭 1:00:00" },
            Case { SleepChoice::Minutes90, 90, "定时关闭 1:30:00" } }) {
        SCOPED_TRACE(c.minutes);
        m_player.calls.clear();
        // The round before ended in a pause, so the player has to be started again.
        m_player.resume();
        m_expired = 0;
        ASSERT_TRUE(m_timer.choose(c.choice, true));
        EXPECT_EQ(m_timer.displayText().toStdString(), c.shown);

        // One millisecond before the end the player still plays and the text says 00:01, because
        // the time left is rounded up to a whole second.
        m_clock.advance(int64_t(c.minutes) * 60000 - 1);
        EXPECT_TRUE(m_player.playing());
        EXPECT_EQ(m_timer.displayText().toStdString(), "定时关闭 00:01");
        EXPECT_EQ(m_expired, 0);

        m_clock.advance(1);
        EXPECT_FALSE(m_player.playing());
        EXPECT_EQ(m_expired, 1);
        EXPECT_FALSE(m_timer.isRunning());
        EXPECT_EQ(m_timer.displayText(), QString());
        // Guards the index two from the end. The pause must come before the volume is restored, or
        // the sound would jump back to full for a moment.
        ASSERT_GE(m_player.calls.size(), 2u);
        EXPECT_EQ(m_player.calls[m_player.calls.size() - 2], "pause");
        EXPECT_EQ(m_player.calls.back(), "volume 80");
        EXPECT_EQ(m_player.volume(), 80);
    }
}

TEST_F(SleepTimerTest, MinutesThatNoMenuOffersCountTheSameWay)
{
    // One minute is not among the menu's choices, so the timer reports OtherMinutes, yet it counts
    // and ends in the same way.
    m_timer.chooseMinutes(1);
    EXPECT_EQ(m_timer.choice(), SleepChoice::OtherMinutes);
    EXPECT_EQ(m_timer.displayText(), QStringLiteral("定时关闭 01:00"));
    m_clock.advance(59999);
    EXPECT_TRUE(m_player.playing());
    m_clock.advance(1);
    EXPECT_FALSE(m_player.playing());
    EXPECT_EQ(m_player.volume(), 80);
}

TEST_F(SleepTimerTest, TheTimeLeftIsShownToTheSecond)
{
    ASSERT_TRUE(m_timer.choose(SleepChoice::Minutes15, true));
    QStringList shown;
    // Connected after choose(), so the list holds only the ticks: one change for each second that
    // passes.
    QObject::connect(&m_timer, &SleepTimer::changed, [&] { shown << m_timer.displayText(); });
    m_clock.advance(3000);
    EXPECT_EQ(shown,
        QStringList(
            { QStringLiteral("定时关闭 14:59"), QStringLiteral("定时关闭 14:58"), QStringLiteral("定时关闭 14:57") }));
    // 3000 + 61500 = 64500 ms have now gone, which leaves 13 minutes 55.5 seconds. The text rounds
    // that up to 13:56, while remainingMs() stays exact.
    m_clock.advance(61500);
    EXPECT_EQ(m_timer.displayText(), QStringLiteral("定时关闭 13:56"));
    EXPECT_EQ(m_timer.remainingMs(), 15 * 60000 - 64500);
}

TEST_F(SleepTimerTest, MinutesOnAStationPauseIt)
{
    // A live station: the episode choices are refused and the timer stays off.
    for (SleepChoice episodes :
        { SleepChoice::EndOfEpisode, SleepChoice::Episodes2, SleepChoice::Episodes3, SleepChoice::Episodes5 }) {
        EXPECT_FALSE(m_timer.choose(episodes, false));
        EXPECT_FALSE(m_timer.isRunning());
    }
    // Minutes do not depend on episodes, so they are accepted with the same false argument that
    // made the episode choices fail.
    ASSERT_TRUE(m_timer.choose(SleepChoice::Minutes30, false));
    m_clock.advance(30 * 60000);
    EXPECT_FALSE(m_player.playing());
    EXPECT_EQ(m_expired, 1);
    EXPECT_EQ(m_player.volume(), 80);
}

TEST_F(SleepTimerTest, APauseByHandHoldsTheCountdown)
{
    ASSERT_TRUE(m_timer.choose(SleepChoice::Minutes15, true));
    m_clock.advance(5 * 60000);
    // The recording player does not tell the timer about a pause, so the test makes both calls.
    // The log is cleared afterwards, so that anything in it later must come from the timer.
    m_player.pause();
    m_timer.handlePausedByHand();
    m_player.calls.clear();

    // An hour paused: nothing happens and the time left stands still.
    m_clock.advance(60 * 60000);
    EXPECT_EQ(m_timer.displayText(), QStringLiteral("定时关闭 10:00"));
    EXPECT_EQ(m_expired, 0);
    EXPECT_TRUE(m_player.calls.empty());

    m_player.resume();
    m_timer.handlePlaying();
    // Five minutes were used before the pause, so ten remain, however long the pause was.
    m_clock.advance(10 * 60000 - 1);
    EXPECT_TRUE(m_player.playing());
    m_clock.advance(1);
    EXPECT_FALSE(m_player.playing());
    EXPECT_EQ(m_expired, 1);
}

TEST_F(SleepTimerTest, TheSoundFadesOutOverTheLastTenSecondsAndPausesWhereItWas)
{
    ASSERT_TRUE(m_timer.choose(SleepChoice::Minutes15, true));
    m_clock.advance(15 * 60000 - 10000);
    // With exactly ten seconds left the fade makes its first step, which is still the full volume:
    // 80 x 10000 / 10000.
    EXPECT_EQ(m_player.calls, std::vector<std::string>({ "volume 80" }));
    m_player.calls.clear();

    m_clock.advance(10000);
    std::vector<std::string> expected;
    // The fade steps every half second in proportion to the time left: 9500 ms give 76 and 500 ms
    // give 4. There is no step to 0, because the pause comes at that moment.
    for (int left = 9500; left >= 500; left -= 500)
        expected.push_back("volume " + std::to_string(80 * left / 10000));
    expected.push_back("pause");
    expected.push_back("volume 80");
    EXPECT_EQ(m_player.calls, expected);

    // Paused, not stopped: the item stands at the moment the timer ran out.
    EXPECT_FALSE(m_player.playing());
    // The position equals the full fifteen minutes, so the fade plays on to the very end, and a
    // further minute on the clock does not move it.
    EXPECT_EQ(m_player.positionMs(), 15 * 60000);
    m_clock.advance(60000);
    EXPECT_EQ(m_player.positionMs(), 15 * 60000);
    EXPECT_EQ(m_player.volume(), 80);
}

TEST_F(SleepTimerTest, APauseDuringTheFadeGivesTheVolumeBackAndTheFadeStartsAgainAfterIt)
{
    ASSERT_TRUE(m_timer.choose(SleepChoice::Minutes15, true));
    m_clock.advance(15 * 60000 - 4000);
    // Four seconds are left: 80 x 4000 / 10000 = 32.
    EXPECT_EQ(m_player.volume(), 32);
    m_player.pause();
    m_timer.handlePausedByHand();
    // The listener's volume returns as soon as the pause is reported, so a faded level is not left
    // behind.
    EXPECT_EQ(m_player.volume(), 80);

    m_clock.advance(30000);
    m_player.resume();
    m_timer.handlePlaying();
    m_clock.advance(2000);
    // Of the four seconds held, two remain: 80 x 2000 / 10000 = 16. The fade takes up again from
    // the time left and from the full 80; had it taken the faded 32 as its base, this would be 6.
    EXPECT_EQ(m_player.volume(), 16);
    m_clock.advance(2000);
    EXPECT_FALSE(m_player.playing());
    EXPECT_EQ(m_player.volume(), 80);
}

TEST_F(SleepTimerTest, EndOfEpisodeAndAFewEpisodesHoldTheBookAtTheEndOfTheLastOne)
{
    struct Case {
        SleepChoice choice;
        int episodes;
        std::vector<std::string> shown; // before each end
    };
    const std::vector<Case> cases = {
        { SleepChoice::EndOfEpisode, 1, { "定时关闭 播完本集" } },
        { SleepChoice::Episodes2, 2, { "定时关闭 还剩2集", "定时关闭 还剩1集" } },
        { SleepChoice::Episodes3, 3, { "定时关闭 还剩3集", "定时关闭 还剩2集", "定时关闭 还剩1集" } },
        { SleepChoice::Episodes5, 5,
            { "定时关闭 还剩5集", "定时关闭 还剩4集", "定时关闭 还剩3集", "定时关闭 还剩2集", "定时关闭 还剩1集" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.episodes);
        m_expired = 0;
        // Each round starts from the timer that the round before let run out, so choosing again
        // has to work after an expiry.
        ASSERT_TRUE(m_timer.choose(c.choice, true));
        // Minutes mean nothing to these choices.
        m_clock.advance(3 * 60 * 60000);
        for (int episode = 1; episode <= c.episodes; ++episode) {
            EXPECT_EQ(m_timer.displayText().toStdString(), c.shown[static_cast<size_t>(episode - 1)]);
            const bool last = episode == c.episodes;
            // True tells the caller to hold the book here; the earlier ends return false and only
            // lower the count.
            EXPECT_EQ(m_timer.handleEpisodeEnded(), last) << "episode " << episode;
            EXPECT_EQ(m_expired, last ? 1 : 0);
        }
        EXPECT_FALSE(m_timer.isRunning());
        EXPECT_FALSE(m_timer.handleEpisodeEnded()) << "the next episode goes on as usual";
    }
}

TEST_F(SleepTimerTest, TheLastEpisodeCountedFadesOutOverItsLastTenSeconds)
{
    ASSERT_TRUE(m_timer.choose(SleepChoice::Episodes2, true));
    // The first of the two ends at full volume.
    m_timer.handlePosition(595, 600);
    // Five seconds before the end would mean volume 40 in the last episode, but one more is still
    // to come, so there is no fade.
    EXPECT_EQ(m_player.volume(), 80);
    EXPECT_FALSE(m_timer.handleEpisodeEnded());

    m_player.calls.clear();
    // Four positions give three calls: at 100 the fade is far off, and 10, 5 and 0.5 seconds
    // before the end give 80, 40 and 4.
    for (double position : { 100.0, 590.0, 595.0, 599.5 })
        m_timer.handlePosition(position, 600);
    EXPECT_EQ(m_player.calls, std::vector<std::string>({ "volume 80", "volume 40", "volume 4" }));
    // The listener seeks back: the volume is theirs again.
    m_timer.handlePosition(300, 600);
    EXPECT_EQ(m_player.volume(), 80);
    // Two seconds from the end the fade is back at 16, so seeking away has not switched it off.
    m_timer.handlePosition(598, 600);
    EXPECT_EQ(m_player.volume(), 16);

    EXPECT_TRUE(m_timer.handleEpisodeEnded());
    EXPECT_EQ(m_player.calls.back(), "volume 80");
    EXPECT_EQ(m_expired, 1);
}

TEST_F(SleepTimerTest, OffEndsTheTimerAndAStationEndsAnEpisodeChoice)
{
    ASSERT_TRUE(m_timer.choose(SleepChoice::Minutes15, true));
    // Five seconds from the end the fade has begun, so Off must also restore the volume.
    m_clock.advance(15 * 60000 - 5000);
    ASSERT_TRUE(m_timer.choose(SleepChoice::Off, true));
    EXPECT_EQ(m_player.volume(), 80);
    // Runs well past the old end, which must no longer pause anything.
    m_clock.advance(60000);
    EXPECT_TRUE(m_player.playing());
    EXPECT_EQ(m_expired, 0);

    ASSERT_TRUE(m_timer.choose(SleepChoice::Episodes3, true));
    // A station has no episodes to count, so starting one switches this choice off.
    m_timer.handleStationStarted();
    EXPECT_FALSE(m_timer.isRunning());
    EXPECT_EQ(m_timer.displayText(), QString());
}

} // namespace

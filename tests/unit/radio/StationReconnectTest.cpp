// Bringing back a station that dropped, on a clock the test moves by hand: when the tries come,
// what the status says, when it gives up, and that stopping or another station ends the tries.
#include "playback/StationReconnect.h"

#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string Address = "http://127.0.0.1:9/radio/flaky/1";

class StationReconnectTest : public ::testing::Test {
protected:
    explicit StationReconnectTest(StationReconnect::Timing timing = {})
        : m_reconnect(m_clock, timing)
    {
        QObject::connect(&m_reconnect, &StationReconnect::reconnect, [this](const std::string& address) {
            m_tries.push_back(m_clock.nowMs() - m_droppedAt);
            EXPECT_EQ(address, Address);
            // Every try finds the station still away.
            if (m_tryFails) {
                shown.push_back(m_reconnect.handleDropped() ? m_reconnect.statusText().toStdString() : "no retry");
            }
        });
    }

    void playThenDrop()
    {
        m_reconnect.handleStationStarted(Address);
        m_reconnect.handlePlaying();
        m_droppedAt = m_clock.nowMs();
        ASSERT_TRUE(m_reconnect.handleDropped());
        shown.push_back(m_reconnect.statusText().toStdString());
    }

    ManualClock m_clock;
    StationReconnect m_reconnect;
    bool m_tryFails = true;
    int64_t m_droppedAt = 0;
    std::vector<int64_t> m_tries; // ms after the drop
    std::vector<std::string> shown;
};

TEST_F(StationReconnectTest, AStationThatNeverPlayedFailsAtOnce)
{
    m_reconnect.handleStationStarted(Address);
    EXPECT_FALSE(m_reconnect.handleDropped());
    EXPECT_FALSE(m_reconnect.isRetrying());
    EXPECT_EQ(m_reconnect.statusText(), QString());
    m_clock.advance(600000);
    EXPECT_TRUE(m_tries.empty());
}

TEST_F(StationReconnectTest, TriesComeAfterGrowingWaitsAndItGivesUpAfterTwoMinutes)
{
    playThenDrop();
    m_clock.advance(119999);
    EXPECT_TRUE(m_reconnect.isRetrying());
    m_clock.advance(1);
    EXPECT_FALSE(m_reconnect.isRetrying());

    // The waits double up to 30 s; the last one is cut short at the two minutes.
    EXPECT_EQ(m_tries, std::vector<int64_t>({ 1000, 3000, 7000, 15000, 31000, 61000, 91000, 120000 }));
    EXPECT_EQ(shown,
        std::vector<std::string>(
            { "重新连接中…(第1次)", "重新连接中…(第2次)", "重新连接中…(第3次)", "重新连接中…(第4次)",
                "重新连接中…(第5次)", "重新连接中…(第6次)", "重新连接中…(第7次)", "重新连接中…(第8次)", "no retry" }));
    EXPECT_EQ(m_reconnect.statusText(), QStringLiteral("重新连接失败"));
    EXPECT_EQ(m_reconnect.tryCount(), 0);
    // Given up: a late failure report starts nothing new.
    EXPECT_FALSE(m_reconnect.handleDropped());
    m_clock.advance(600000);
    EXPECT_EQ(m_tries.size(), 8u);
}

TEST_F(StationReconnectTest, AStationThatPlaysAgainEndsTheTriesAndADropLaterStartsAfresh)
{
    m_tryFails = false;
    playThenDrop();
    m_clock.advance(1000);
    ASSERT_EQ(m_tries.size(), 1u);
    m_reconnect.handlePlaying();
    EXPECT_FALSE(m_reconnect.isRetrying());
    EXPECT_EQ(m_reconnect.statusText(), QString());

    m_clock.advance(300000);
    EXPECT_EQ(m_tries.size(), 1u);
    m_droppedAt = m_clock.nowMs();
    ASSERT_TRUE(m_reconnect.handleDropped());
    EXPECT_EQ(m_reconnect.statusText(), QStringLiteral("重新连接中…(第1次)"));
    m_clock.advance(1000);
    EXPECT_EQ(m_tries, std::vector<int64_t>({ 1000, 1000 }));
}

TEST_F(StationReconnectTest, StopAndAnotherStationEndTheTriesAtOnce)
{
    playThenDrop();
    m_clock.advance(3000);
    ASSERT_EQ(m_tries.size(), 2u);
    m_reconnect.handleStopped();
    EXPECT_FALSE(m_reconnect.isRetrying());
    EXPECT_EQ(m_reconnect.statusText(), QString());
    m_clock.advance(600000);
    EXPECT_EQ(m_tries.size(), 2u);

    playThenDrop();
    m_clock.advance(1000);
    ASSERT_EQ(m_tries.size(), 3u);
    m_reconnect.handleStationStarted("http://127.0.0.1:9/radio/live/2");
    EXPECT_EQ(m_reconnect.statusText(), QString());
    m_clock.advance(600000);
    EXPECT_EQ(m_tries.size(), 3u);
    // The new station has not played yet: its failure is final.
    EXPECT_FALSE(m_reconnect.handleDropped());
}

class ShortGiveUpTest : public StationReconnectTest {
protected:
    ShortGiveUpTest()
        : StationReconnectTest({ 1000, 30000, 5000 })
    {
    }
};

TEST_F(ShortGiveUpTest, TheGiveUpTimeIsTheOneHandedIn)
{
    playThenDrop();
    m_clock.advance(5000);
    EXPECT_EQ(m_tries, std::vector<int64_t>({ 1000, 3000, 5000 }));
    EXPECT_EQ(m_reconnect.statusText(), QStringLiteral("重新连接失败"));
}

} // namespace

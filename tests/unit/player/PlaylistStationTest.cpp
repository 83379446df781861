// A station whose address is a playlist (.m3u, .pls) of two of the stand-in's live
// streams, played by libmpv into a null output: the status follows what plays from
// one entry to the next, and a stop silences it.
#include "DemoSite.h"
#include "mpv/MpvMediaPlayer.h"
#include "support/WaitFor.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// How long a wait may take before the test gives up.
constexpr int WaitBoundMs = 20000;

class PlaylistStation : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_site.start());
        m_player = MpvMediaPlayer::create({ .nullAudio = true });
        ASSERT_NE(m_player, nullptr);
    }
    void TearDown() override { m_player.reset(); }

    [[nodiscard]] std::string playingPath() const { return m_player->propertyText("path"); }

    DemoSite m_site;
    std::unique_ptr<MpvMediaPlayer> m_player;
};

TEST_P(PlaylistStation, TheStatusFollowsEachEntryAndStopSilencesIt)
{
    // The first stream breaks off after about a second and a half of sound.
    m_site.setFault({ .prefix = "/radio/live/1", .dropAfterBytes = 22050 * 2 * 3 / 2 });
    const std::string first = m_site.base() + "/radio/live/1";
    const std::string second = m_site.base() + "/radio/live/2";

    QStringList seen;
    int ends = 0;
    QObject::connect(m_player.get(), &MediaPlayer::stateChanged, [&] { seen << m_player->status(); });
    QObject::connect(m_player.get(), &MediaPlayer::endedByItself, [&] { ++ends; });
    m_player->setURL(m_site.base() + "/radio/list." + GetParam());

    ASSERT_TRUE(waitFor(
        [&] { return playingPath() == first && m_player->status() == QStringLiteral("正在播放"); }, WaitBoundMs))
        << playingPath();
    ASSERT_TRUE(waitFor(
        [&] { return playingPath() == second && m_player->status() == QStringLiteral("正在播放"); }, WaitBoundMs))
        << playingPath() << " " << m_player->status().toStdString();
    EXPECT_FALSE(seen.contains(QStringLiteral("已停止"))) << seen.join(u' ').toStdString();
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(m_player->PlayState(), MediaPlayer::PlayStatePlaying);

    m_player->stop();
    EXPECT_EQ(m_player->status(), QStringLiteral("已停止"));
    // libmpv's own reading: idle, nothing open.
    ASSERT_TRUE(
        waitFor([&] { return m_player->propertyText("idle-active") == "yes" && playingPath().empty(); }, WaitBoundMs));
    ASSERT_TRUE(waitFor([&] { return m_site.liveStreamsOpen() == 0; }, WaitBoundMs));
    EXPECT_EQ(m_player->playbackState(), PlaybackState::Stopped);
}

INSTANTIATE_TEST_SUITE_P(Formats, PlaylistStation, testing::Values("m3u", "pls"));

} // namespace

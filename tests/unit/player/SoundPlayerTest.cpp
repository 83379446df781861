// The short sounds play on their own handle beside the media player.
#include "player/SoundPlayer.h"
#include "player/MpvMediaPlayer.h"
#include "support/WaitFor.h"
#include "unit/player/WaveServer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// How long a wait may take before the test gives up.
constexpr int WaitBoundMs = 15000;

TEST(PlayerSounds, PlayFromMemoryAndLeaveTheMediaPlayerAlone)
{
    WaveServer server;
    server.serve("/long.wav", makeToneWave(40));
    auto player = MpvMediaPlayer::create({ .nullAudio = true });
    auto sounds = SoundPlayer::create({ .nullAudio = true });
    ASSERT_NE(player, nullptr);
    ASSERT_NE(sounds, nullptr);

    player->setURL(server.address("/long.wav"));
    ASSERT_TRUE(waitFor(
        [&] { return player->status() == QStringLiteral("正在播放") && player->currentPosition() > 0; }, WaitBoundMs));

    sounds->play(Desktop::Sound::Start);
    ASSERT_TRUE(waitFor([&] { return sounds->isPlaying(); }, WaitBoundMs));
    sounds->play(Desktop::Sound::Click);
    ASSERT_TRUE(waitFor([&] { return sounds->isPlaying(); }, WaitBoundMs));
    const double before = player->currentPosition();
    // Both sounds are short; once they are over the media player is still at it.
    ASSERT_TRUE(waitFor([&] { return !sounds->isPlaying(); }, WaitBoundMs));
    EXPECT_EQ(player->status(), QStringLiteral("正在播放"));
    EXPECT_GT(player->currentPosition(), before);
    EXPECT_EQ(player->propertyText("mute"), "no");
    EXPECT_EQ(player->propertyText("pause"), "no");
    EXPECT_EQ(player->propertyText("path"), server.address("/long.wav"));
}

// The click of a new episode and the episode itself start together, and each handle
// then opens a sound output on its own thread, through the outputs the program allows
// (not the silent one the other tests use). Some sound libraries deadlock when two
// threads open them at once; a round that stalls shows as the test's time-out, since a
// stalled handle blocks every later call.
TEST(PlayerSounds, ClickAndEpisodeStartingTogetherNeverStall)
{
    WaveServer server;
    server.serve("/short.wav", makeToneWave(0.05));
    auto player = MpvMediaPlayer::create();
    auto sounds = SoundPlayer::create();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(sounds, nullptr);
    player->setMute(true);

    for (int round = 0; round < 100; ++round) {
        sounds->play(Desktop::Sound::Click);
        player->setURL(server.address("/short.wav"));
        ASSERT_TRUE(waitFor([&] { return player->status() == QStringLiteral("已停止"); }, WaitBoundMs))
            << "round " << round;
    }
}

} // namespace

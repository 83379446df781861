// The short sounds play on their own handle beside the media player.
#include "mpv/SoundPlayer.h"

#include "mpv/MpvMediaPlayer.h"
#include "support/WaitFor.h"
#include "unit/player/WaveServer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <string>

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

// Each sound plays whole and at its own rate: libmpv reads the same length and sample
// rate from what the sound player hands it as from the wave file served as it is.
TEST(PlayerSounds, EachSoundPlaysAtTheLengthAndRateOfItsWaveFile)
{
    WaveServer server;
    auto sounds = SoundPlayer::create({ .nullAudio = true });
    ASSERT_NE(sounds, nullptr);
    for (const Desktop::Sound sound : { Desktop::Sound::Click, Desktop::Sound::Start }) {
        const std::string path = sound == Desktop::Sound::Click ? "/click.wav" : "/start.wav";
        server.serve(path, SoundPlayer::waveFile(sound).toStdString());
        auto reference = MpvMediaPlayer::create({ .nullAudio = true });
        ASSERT_NE(reference, nullptr);
        reference->setURL(server.address(path));
        ASSERT_TRUE(waitFor(
            [&] { return reference->duration() > 0 && !reference->propertyText("audio-params/samplerate").empty(); },
            WaitBoundMs))
            << path;

        sounds->play(sound);
        std::string length, rate;
        ASSERT_TRUE(waitFor(
            [&] {
                length = sounds->propertyText("duration");
                rate = sounds->propertyText("audio-params/samplerate");
                return !length.empty() && !rate.empty();
            },
            WaitBoundMs))
            << path;
        EXPECT_NEAR(std::stod(length), reference->duration(), 0.01) << path;
        EXPECT_EQ(rate, reference->propertyText("audio-params/samplerate")) << path;
        EXPECT_EQ(
            sounds->propertyText("audio-params/channel-count"), reference->propertyText("audio-params/channel-count"))
            << path;
        ASSERT_TRUE(waitFor([&] { return !sounds->isPlaying(); }, WaitBoundMs)) << path;
    }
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

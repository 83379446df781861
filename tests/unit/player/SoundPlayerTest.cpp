// The short sounds play on their own handle beside the media player.
#include "player/SoundPlayer.h"
#include "player/MpvMediaPlayer.h"
#include "unit/player/WaveServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

namespace {

bool waitFor(const std::function<bool()>& condition, int boundMs = 15000)
{
    QDeadlineTimer deadline(boundMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

TEST(PlayerSounds, PlayFromMemoryAndLeaveTheMediaPlayerAlone)
{
    WaveServer server;
    server.serve("/long.wav", makeToneWave(40));
    auto player = MpvMediaPlayer::create({ .nullAudio = true });
    auto sounds = SoundPlayer::create({ .nullAudio = true });
    ASSERT_NE(player, nullptr);
    ASSERT_NE(sounds, nullptr);

    player->setURL(server.address("/long.wav"));
    ASSERT_TRUE(
        waitFor([&] { return player->status() == QStringLiteral("正在播放") && player->currentPosition() > 0; }));

    sounds->play(Desktop::Sound::Start);
    ASSERT_TRUE(waitFor([&] { return sounds->isPlaying(); }));
    sounds->play(Desktop::Sound::Click);
    ASSERT_TRUE(waitFor([&] { return sounds->isPlaying(); }));
    const double before = player->currentPosition();
    // Both sounds are short; once they are over the media player is still at it.
    ASSERT_TRUE(waitFor([&] { return !sounds->isPlaying(); }));
    EXPECT_EQ(player->status(), QStringLiteral("正在播放"));
    EXPECT_GT(player->currentPosition(), before);
    EXPECT_EQ(player->propertyText("mute"), "no");
    EXPECT_EQ(player->propertyText("pause"), "no");
    EXPECT_EQ(player->propertyText("path"), server.address("/long.wav"));
}

} // namespace

// The libmpv player against clips served on 127.0.0.1, into a null audio output.
#include "mpv/MpvMediaPlayer.h"

#include "support/WaitFor.h"
#include "unit/player/WaveServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

// How long a wait may take before the test gives up.
constexpr int WaitBoundMs = 15000;

// The frequency of a wave file's sound, from the zero crossings of its first channel in
// the middle half of the file (16-bit integer or 32-bit float samples).
std::optional<double> dominantFrequency(const std::string& path)
{
    // Binary mode matters here, because a text-mode stream may change bytes on some platforms and
    // shift every offset used below.
    std::ifstream in(path, std::ios::binary);
    const std::string wave((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each byte goes through uint8_t first, since a plain char may be signed and a byte of 0x80 or
    // more would otherwise smear its sign over the high byte. The bytes 34 12 read as 0x1234 here,
    // and le32 puts the lower half first in the same way.
    auto le16 = [&](size_t at) { return uint16_t(uint8_t(wave[at]) | uint8_t(wave[at + 1]) << 8); };
    auto le32 = [&](size_t at) { return uint32_t(le16(at) | uint32_t(le16(at + 2)) << 16); };
    if (wave.size() < 12 || wave.compare(0, 4, "RIFF") != 0)
        return std::nullopt;
    // These stay zero until a chunk fills them in, so the check after the loop can tell a missing
    // format or data chunk from a present one.
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t data = 0, dataSize = 0;
    // Walks the chunks after the 12-byte RIFF header. Each begins with a four-letter id and a
    // 32-bit size. The walk ends at the data chunk, so the format chunk has to come before it, and
    // unknown chunks are stepped over.
    for (size_t at = 12; at + 8 <= wave.size();) {
        const std::string id = wave.substr(at, 4);
        const uint32_t size = le32(at + 4);
        if (id == "fmt ") {
            format = le16(at + 8);
            channels = le16(at + 10);
            rate = le32(at + 12);
            bits = le16(at + 22);
        } else if (id == "data") {
            data = at + 8;
            // A stream's header may not know its length: the data runs to the file's end.
            dataSize = std::min<size_t>(size == 0 || size == 0xffffffffu ? wave.size() : size, wave.size() - data);
            break;
        }
        // Chunks are padded to an even length that their size does not count: a chunk of 5 bytes
        // takes up 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    const int bytes = bits / 8;
    // This check also keeps the divisions below from dividing by zero, since bits, channels and
    // rate are all known to be positive after it.
    if (!data || !rate || channels < 1 || (bits != 16 && bits != 32))
        return std::nullopt;
    const size_t frameBytes = size_t(bytes) * size_t(channels);
    const size_t frames = dataSize / frameBytes;
    // Reads the sample at the start of a frame, which belongs to the first channel. Only the sign
    // is used later, so 16-bit, 32-bit and float values need no common scale.
    auto sample = [&](size_t frame) -> double {
        const size_t at = data + frame * frameBytes;
        if (bits == 16)
            return int16_t(le16(at));
        const uint32_t raw = le32(at);
        // Format tag 3 means IEEE float. The bits are copied as they are, because a cast would
        // convert the integer's value instead.
        if (format == 3) {
            float value;
            std::memcpy(&value, &raw, sizeof value);
            return value;
        }
        return int32_t(raw);
    };
    // Leaving out the first and last quarter keeps silence or a ramp at either edge from lowering
    // the count. With 8000 frames the range is 2000 to 6000.
    const size_t from = frames / 4, to = frames * 3 / 4;
    if (to <= from + 1)
        return std::nullopt;
    int crossings = 0;
    // Counts each change of sign between neighbouring frames. Zero counts as positive, so a sample
    // that lands exactly on zero is not counted twice.
    for (size_t frame = from + 1; frame < to; ++frame)
        crossings += (sample(frame - 1) < 0) != (sample(frame) < 0);
    const double seconds = double(to - from) / rate;
    // A tone crosses zero twice in each cycle: 1760 crossings in 2 seconds give 1760 / 2 / 2 = 440
    // Hz.
    return crossings / 2.0 / seconds;
}

// Gives each test its own clip server and its own silent player, so no state passes from one test
// to the next.
class PlayerMpv : public testing::Test {
protected:
    void SetUp() override
    {
        // The short clip is for tests that wait for the natural end. The long one must still be
        // running when a test acts on it, even at the highest speed used below.
        m_server.serve("/short.wav", makeToneWave(2.5));
        m_server.serve("/long.wav", makeToneWave(40));
        m_player = MpvMediaPlayer::create({ .nullAudio = true });
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the
        // pointer without checking it.
        ASSERT_NE(m_player, nullptr);
    }

    // Waits for the status and for a position above zero, so that a test acts on a clip that is
    // really moving. It returns false when the time runs out, which is why callers wrap it in
    // ASSERT_TRUE.
    bool waitPlaying()
    {
        return waitFor(
            [&] { return m_player->status() == QStringLiteral("正在播放") && m_player->currentPosition() > 0; },
            WaitBoundMs);
    }

    // Declared before the player so that it is destroyed after it: the player may still be reading
    // from the server until it is gone.
    WaveServer m_server;
    std::unique_ptr<MpvMediaPlayer> m_player;
};

// The numbers PlayState() reports are the program's own: the state probe of the
// whole-program tests prints them.
TEST(PlayStateNumbers, KeepTheirValues)
{
    EXPECT_EQ(MediaPlayer::PlayStateStopped, 1);
    EXPECT_EQ(MediaPlayer::PlayStatePaused, 2);
    EXPECT_EQ(MediaPlayer::PlayStatePlaying, 3);
    EXPECT_EQ(MediaPlayer::PlayStateBuffering, 6);
    EXPECT_EQ(MediaPlayer::PlayStateTransitioning, 9);
    EXPECT_EQ(MediaPlayer::PlayStateReady, 10);
}

TEST_F(PlayerMpv, StartsStoppedWithNothingLoaded)
{
    EXPECT_EQ(m_player->status(), QStringLiteral("已停止"));
    EXPECT_EQ(m_player->PlayState(), MediaPlayer::PlayStateStopped);
    // With nothing loaded the two clock texts are empty, not 00:00, while durationInfo still gives
    // a number.
    EXPECT_EQ(m_player->currentPositionString(), QString());
    EXPECT_EQ(m_player->durationString(), QString());
    EXPECT_EQ(m_player->durationInfo(), QStringLiteral("0"));
}

TEST_F(PlayerMpv, PlaysAClipToItsEndAndThenReadsStopped)
{
    m_player->setURL(m_server.address("/short.wav"));
    // The status has to leave 已停止 within setURL itself. Otherwise a wait for the end, begun right
    // after it, would be met before the clip had started.
    EXPECT_NE(m_player->status(), QStringLiteral("已停止"));
    ASSERT_TRUE(waitPlaying());
    EXPECT_EQ(m_player->PlayState(), MediaPlayer::PlayStatePlaying);
    // The clock text drops the fraction, so 2.5 seconds show as 00:02, while durationInfo keeps
    // it.
    EXPECT_EQ(m_player->durationString(), QStringLiteral("00:02"));
    EXPECT_EQ(m_player->durationInfo(), QStringLiteral("2.5"));

    // The wait below also does the recording: each poll adds the position text if it differs from
    // the last one. It has to happen during playback, because the text is empty again once the
    // clip has ended.
    QStringList positions;
    ASSERT_TRUE(waitFor(
        [&] {
            const QString now = m_player->currentPositionString();
            if (!now.isEmpty() && (positions.isEmpty() || positions.last() != now))
                positions << now;
            return m_player->status() == QStringLiteral("已停止");
        },
        WaitBoundMs));
    EXPECT_TRUE(positions.contains(QStringLiteral("00:00")));
    EXPECT_TRUE(positions.contains(QStringLiteral("00:01"))) << positions.join(u' ').toStdString();
    EXPECT_EQ(m_player->PlayState(), MediaPlayer::PlayStateStopped);
    EXPECT_EQ(m_player->currentPositionString(), QString());
    // A single request shows that reaching the end does not fetch the clip again.
    EXPECT_EQ(m_server.requestsFor("/short.wav"), 1);
}

TEST_F(PlayerMpv, StopEndsPlaybackAtOnceAndForGood)
{
    m_player->setURL(m_server.address("/long.wav"));
    ASSERT_TRUE(waitPlaying());
    m_player->stop();
    // Read without a wait, so stop() must change the state itself and not leave that to a later
    // report from libmpv.
    EXPECT_EQ(m_player->status(), QStringLiteral("已停止"));
    EXPECT_EQ(m_player->PlayState(), MediaPlayer::PlayStateStopped);
    // Gives late events time to arrive; none of them may bring the old status back. The empty path
    // then shows that libmpv itself has nothing open.
    settle(300);
    EXPECT_EQ(m_player->status(), QStringLiteral("已停止"));
    EXPECT_EQ(m_player->propertyText("path"), "");
}

TEST_F(PlayerMpv, ANewItemAfterStopNeverReadsStoppedWhileItStarts)
{
    // The order a new episode uses: stop, unmute, address. The late end report of the
    // old item must not make the new one look finished.
    m_player->setURL(m_server.address("/long.wav"));
    ASSERT_TRUE(waitPlaying());
    m_player->stop();
    m_player->setMute(false);
    m_player->setURL(m_server.address("/short.wav"));
    bool sawStopped = false;
    // Listening to every state change catches a brief 已停止 that a poll could miss.
    const auto watch = QObject::connect(m_player.get(), &MpvMediaPlayer::stateChanged,
        [&] { sawStopped = sawStopped || m_player->status() == QStringLiteral("已停止"); });
    ASSERT_TRUE(waitFor([&] { return m_player->currentPosition() > 0.5; }, WaitBoundMs));
    // From here on the clip's own end is expected, so the watch must not see it.
    QObject::disconnect(watch);
    EXPECT_FALSE(sawStopped);
    // The length tells the two clips apart: 2.5 is the new one, not the 40-second one that was
    // stopped.
    EXPECT_EQ(m_player->durationInfo(), QStringLiteral("2.5"));
    // The real end of the new item must still get through, so ignoring end reports altogether
    // would fail here.
    ASSERT_TRUE(waitFor([&] { return m_player->status() == QStringLiteral("已停止"); }, WaitBoundMs));
}

TEST_F(PlayerMpv, PauseAndPlay)
{
    m_player->setURL(m_server.address("/long.wav"));
    ASSERT_TRUE(waitPlaying());
    m_player->pause();
    // The player's own state changes at once, while libmpv's pause property follows in its own
    // time and is waited for.
    EXPECT_EQ(m_player->status(), QStringLiteral("已暂停"));
    EXPECT_EQ(m_player->PlayState(), MediaPlayer::PlayStatePaused);
    ASSERT_TRUE(waitFor([&] { return m_player->propertyText("pause") == "yes"; }, WaitBoundMs));
    m_player->play();
    EXPECT_EQ(m_player->PlayState(), MediaPlayer::PlayStatePlaying);
    ASSERT_TRUE(waitFor([&] { return m_player->propertyText("pause") == "no"; }, WaitBoundMs));
}

TEST_F(PlayerMpv, PlayAfterTheEndStartsTheLastItemAgain)
{
    m_player->setURL(m_server.address("/short.wav"));
    ASSERT_TRUE(waitPlaying());
    ASSERT_TRUE(waitFor([&] { return m_player->status() == QStringLiteral("已停止"); }, WaitBoundMs));
    m_player->play();
    ASSERT_TRUE(waitPlaying());
    // The second request proves that play() opened the address again without being given it.
    EXPECT_EQ(m_server.requestsFor("/short.wav"), 2);
}

TEST_F(PlayerMpv, MuteAndVolumeReachThePlayer)
{
    m_player->setURL(m_server.address("/long.wav"));
    ASSERT_TRUE(waitPlaying());
    m_player->setMute(true);
    EXPECT_TRUE(m_player->mute());
    ASSERT_TRUE(waitFor([&] { return m_player->propertyText("mute") == "yes"; }, WaitBoundMs));
    // Muting is not pausing: the status stays as it was.
    EXPECT_EQ(m_player->status(), QStringLiteral("正在播放"));
    m_player->setMute(false);
    EXPECT_FALSE(m_player->mute());
    ASSERT_TRUE(waitFor([&] { return m_player->propertyText("mute") == "no"; }, WaitBoundMs));

    // libmpv prints the volume with six decimals. Values outside 0 to 100 are held at the nearest
    // limit, so 150 becomes 100 and -5 becomes 0.
    m_player->setVolume(40);
    ASSERT_TRUE(waitFor([&] { return m_player->propertyText("volume") == "40.000000"; }, WaitBoundMs));
    m_player->setVolume(150);
    ASSERT_TRUE(waitFor([&] { return m_player->propertyText("volume") == "100.000000"; }, WaitBoundMs));
    m_player->setVolume(-5);
    ASSERT_TRUE(waitFor([&] { return m_player->propertyText("volume") == "0.000000"; }, WaitBoundMs));
}

TEST_F(PlayerMpv, SeeksToAnAbsoluteSecond)
{
    m_player->setURL(m_server.address("/long.wav"));
    ASSERT_TRUE(waitPlaying());
    // Makes sure the jump is a real one: from below 5 seconds, the 8-second wait is too short to
    // reach 30 by playing on.
    ASSERT_LT(m_player->currentPosition(), 5);
    m_player->setCurrentPosition(30);
    // Played on from where it was, the clip would need half a minute to get there.
    ASSERT_TRUE(waitFor([&] { return m_player->currentPosition() >= 30; }, 8000));
    // Bounds the other side. Landing at 30 and playing through the whole 8-second wait gives at
    // most about 38.
    EXPECT_LT(m_player->currentPosition(), 38);
    EXPECT_TRUE(m_player->currentPositionString().startsWith(QStringLiteral("00:3")));
}

TEST_F(PlayerMpv, StartsAnItemAtAPosition)
{
    // Keeps the first position above zero, with -1 meaning none yet. An item that began at the
    // start and jumped later would leave a small value here. The signal is connected before openAt
    // so that the earliest report is not missed.
    double first = -1;
    QObject::connect(m_player.get(), &MediaPlayer::positionChanged, [&](double seconds) {
        if (first < 0 && seconds > 0)
            first = seconds;
    });
    m_player->openAt(m_server.address("/long.wav"), 25);
    ASSERT_TRUE(waitPlaying());
    EXPECT_GE(first, 25);
    EXPECT_LT(m_player->currentPosition(), 35);
    EXPECT_TRUE(m_player->currentPositionString().startsWith(QStringLiteral("00:2")));
}

// The position is media time: at a speed s it advances s seconds a second. A check of
// behaviour with a tolerance, not of how fast anything runs.
TEST_F(PlayerMpv, PlaysAtTheChosenSpeed)
{
    for (double speed : { 0.75, 1.5, 2.5 }) {
        // Set before the address, so the speed has to carry over to an item that is opened later.
        m_player->setSpeed(speed);
        m_player->setURL(m_server.address("/long.wav"));
        ASSERT_TRUE(waitPlaying()) << speed;
        // Skips the start-up, when the position may not yet move evenly.
        ASSERT_TRUE(waitFor([&] { return m_player->currentPosition() > 0.5; }, WaitBoundMs));
        QElapsedTimer clock;
        clock.start();
        // The advance is divided by the measured time, not by 3 seconds, because settle may run
        // over. At 1.5 about 4.5 seconds of media pass in 3, and rates from 1.35 to 1.65 are
        // accepted.
        const double from = m_player->currentPosition();
        settle(3000);
        const double advanced = m_player->currentPosition() - from;
        const double wall = clock.nsecsElapsed() / 1e9;
        EXPECT_NEAR(advanced / wall, speed, speed * 0.1) << speed;
        EXPECT_DOUBLE_EQ(std::stod(m_player->propertyText("speed")), speed);
        m_player->stop();
    }
}

TEST_F(PlayerMpv, RefusesAddressesThatAreNotNetworkStreams)
{
    for (const char* address : { "file:///etc/passwd", "ftp://127.0.0.1/a.wav", "/etc/passwd", "memory://RIFF" }) {
        m_player->setURL(address);
        // The refusal shows at once, and the address is not kept either. The check after the loop
        // makes sure nothing reached libmpv later.
        EXPECT_EQ(m_player->status(), QStringLiteral("已停止")) << address;
        EXPECT_EQ(m_player->URL(), "") << address;
    }
    settle(300);
    EXPECT_EQ(m_player->status(), QStringLiteral("已停止"));
    EXPECT_EQ(m_player->propertyText("path"), "");

    // Nor does a refused address disturb what is playing.
    m_player->setURL(m_server.address("/long.wav"));
    ASSERT_TRUE(waitPlaying());
    m_player->setURL("file:///etc/passwd");
    settle(300);
    EXPECT_EQ(m_player->status(), QStringLiteral("正在播放"));
    EXPECT_EQ(m_player->propertyText("path"), m_server.address("/long.wav"));
}

TEST_F(PlayerMpv, ADeadAddressReadsFailed)
{
    m_player->setURL("http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/gone.wav");
    // A failed open has its own status, so that it can be told from an item that was stopped or
    // played out.
    ASSERT_TRUE(waitFor([&] { return m_player->status() == QStringLiteral("播放失败"); }, WaitBoundMs));
    EXPECT_NE(m_player->PlayState(), MediaPlayer::PlayStatePlaying);
    EXPECT_EQ(m_player->durationString(), QString());
}

// The pitch of a voice played faster stays: the 440 Hz tone played at 1.5 x, written to a
// wave file as the listener would hear it, still sounds at 440 Hz, not at 660 Hz.
TEST(PlayerPitch, ATonePlayedFasterKeepsItsPitch)
{
    WaveServer server;
    server.serve("/tone.wav", makeToneWave(4));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string heard = dir.filePath(QStringLiteral("heard.wav")).toStdString();
    auto player = MpvMediaPlayer::create({ .audioFile = heard });
    ASSERT_NE(player, nullptr);
    bool ended = false;
    // Connected before the address is set, so the end cannot come unnoticed.
    QObject::connect(player.get(), &MediaPlayer::endedByItself, [&] { ended = true; });
    player->setSpeed(1.5);
    player->setURL(server.address("/tone.wav"));
    ASSERT_TRUE(waitFor([&] { return ended; }, WaitBoundMs));
    player.reset(); // the file is complete once the output is closed

    const std::optional<double> hertz = dominantFrequency(heard);
    ASSERT_TRUE(hertz.has_value());
    // The range of 410 to 470 Hz leaves room for the edges of the count but stays far from 660.
    EXPECT_NEAR(*hertz, 440, 30);
}

} // namespace

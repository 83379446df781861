// The two compiled-in wave files must keep their exact formats and data lengths.
#include "mpv/SoundPlayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Writes the low byte first whatever the machine's own order: 0x12345678 becomes 78 56 34 12. The
// string is built from a list of chars, so zero bytes are kept.
std::string le32(uint32_t v)
{
    return { static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff), static_cast<char>((v >> 16) & 0xff),
        static_cast<char>((v >> 24) & 0xff) };
}

std::string le16(uint16_t v) { return { static_cast<char>(v & 0xff), static_cast<char>(v >> 8) }; }

// Builds the 44-byte header of a plain PCM file. The RIFF size is 36 + dataBytes because it leaves
// out its own first 8 bytes. Two channels of 16 bits make a 4-byte frame, so 44100 Hz gives 176400
// bytes a second.
std::string pcmHeader(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes)
{
    const uint16_t blockAlign = channels * bits / 8;
    return "RIFF" + le32(36 + dataBytes) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(channels) + le32(rate)
        + le32(rate * blockAlign) + le16(blockAlign) + le16(bits) + "data" + le32(dataBytes);
}

struct SoundCase {
    Desktop::Sound sound;
    uint32_t rate;
    uint32_t dataBytes;
};

class PlayerSoundFile : public testing::TestWithParam<SoundCase> { };

TEST_P(PlayerSoundFile, HasTheStandardHeaderAndExactDataLength)
{
    const SoundCase& c = GetParam();
    const QByteArray wave = SoundPlayer::waveFile(c.sound);
    ASSERT_EQ(static_cast<size_t>(wave.size()), 44 + c.dataBytes);
    // The length is given because the header contains zero bytes.
    const std::string header(wave.constData(), 44);
    EXPECT_EQ(header, pcmHeader(2, c.rate, 16, c.dataBytes));
}

TEST_P(PlayerSoundFile, SoundsAtOnceAndEndsInSilence)
{
    const SoundCase& c = GetParam();
    const QByteArray wave = SoundPlayer::waveFile(c.sound);
    ASSERT_GT(wave.size(), 44);
    const auto sampleAt = [&](qsizetype offset) {
        return static_cast<int16_t>(static_cast<uint8_t>(wave[offset]) | static_cast<uint8_t>(wave[offset + 1]) << 8);
    };
    // Something audible within the first tenth of a second.
    const qsizetype tenth = 44 + qsizetype(c.rate / 10) * 4;
    int loudest = 0;
    for (qsizetype at = 44; at < tenth; at += 2)
        loudest = std::max(loudest, std::abs(int(sampleAt(at))));
    EXPECT_GT(loudest, 3000);
    // The last third of the data is exact silence.
    for (qsizetype at = wave.size() - qsizetype(c.dataBytes / 3) / 4 * 4; at < wave.size(); at += 2)
        ASSERT_EQ(sampleAt(at), 0) << "at byte " << at;
}

// At 4 bytes a frame these lengths come to about 1.75 seconds for Click and 3.6 for Start.
INSTANTIATE_TEST_SUITE_P(Sounds, PlayerSoundFile,
    testing::Values(
        SoundCase { Desktop::Sound::Click, 44100, 308736 }, SoundCase { Desktop::Sound::Start, 22050, 320000 }),
    [](const testing::TestParamInfo<SoundCase>& info) {
        return info.param.sound == Desktop::Sound::Click ? std::string("Click") : std::string("Start");
    });

} // namespace

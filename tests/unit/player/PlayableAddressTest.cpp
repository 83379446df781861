// Which addresses the media player accepts.
#include "core/Addresses.h"
#include "playback/MediaPlayer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Test names from the case's text: letters and digits kept, the rest '_'.
std::string caseName(int index, const std::string& text)
{
    // The index keeps names unique, as gtest requires: 0 and 0.99 seconds both give the text
    // 00:00, and become Case0_00_00 and Case1_00_00.
    std::string name = "Case" + std::to_string(index) + "_";
    // The cast is needed because std::isalnum is undefined for negative values other than EOF,
    // which a signed char can hold.
    for (char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

struct AddressCase {
    const char* address;
    bool playable;
};

class PlayerPlayableAddress : public testing::TestWithParam<AddressCase> { };

TEST_P(PlayerPlayableAddress, AcceptsOnlyNetworkStreams)
{
    // The address is printed on failure, since the test's name has lost its punctuation.
    EXPECT_EQ(isPlayableAddress(GetParam().address), GetParam().playable) << GetParam().address;
}

// Covers the near misses as well as the schemes: upper case is accepted, but a single slash, an
// empty host, a leading space, a longer scheme such as httpx and a bare host with a port are all
// refused.
INSTANTIATE_TEST_SUITE_P(Schemes, PlayerPlayableAddress,
    testing::Values(AddressCase { "http://127.0.0.1/a.mp3", true }, AddressCase { "https://example.invalid/a", true },
        AddressCase { "mms://host/stream", true }, AddressCase { "mmsh://host/stream", true },
        AddressCase { "mmst://host/stream", true }, AddressCase { "rtsp://host/live", true },
        AddressCase { "HTTP://127.0.0.1/a.mp3", true }, AddressCase { "Rtsp://host/live", true },
        AddressCase { "file:///etc/passwd", false }, AddressCase { "ftp://host/a.mp3", false },
        AddressCase { "/media/a.mp3", false }, AddressCase { "127.0.0.1:8765/a.mp3", false },
        AddressCase { "http:/a.mp3", false }, AddressCase { "http://", false }, AddressCase { "", false },
        AddressCase { " http://host/a", false }, AddressCase { "httpx://host/a", false },
        AddressCase { "rtmp://host/live", false }, AddressCase { "memory://abc", false },
        AddressCase { "av://lavfi:sine", false }, AddressCase { "0.1:8765/media/1.wav", false }),
    [](const testing::TestParamInfo<AddressCase>& info) { return caseName(info.index, info.param.address); });

struct TimeCase {
    double seconds;
    const char* text;
};

class PlayerPlayTime : public testing::TestWithParam<TimeCase> { };

TEST_P(PlayerPlayTime, ShowsMinutesAndSecondsAndHoursPastAnHour)
{
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(formatPlayTime(GetParam().seconds).toStdString(), GetParam().text);
}

// Fractions are dropped, never rounded up, so 59.9 stays 00:59. 3723 is 3600 + 2 x 60 + 3 and
// gives 1:02:03, with no leading zero on the hour. Negative and not-a-number inputs give 00:00.
INSTANTIATE_TEST_SUITE_P(Texts, PlayerPlayTime,
    testing::Values(TimeCase { 0, "00:00" }, TimeCase { 0.99, "00:00" }, TimeCase { 59.9, "00:59" },
        TimeCase { 61, "01:01" }, TimeCase { 3599.5, "59:59" }, TimeCase { 3600, "1:00:00" },
        TimeCase { 3723, "1:02:03" }, TimeCase { 36000, "10:00:00" }, TimeCase { -3, "00:00" },
        TimeCase { std::numeric_limits<double>::quiet_NaN(), "00:00" }),
    [](const testing::TestParamInfo<TimeCase>& info) { return caseName(info.index, info.param.text); });

} // namespace

// Cutting the media address out of episode pages (GBK fixtures).
#include "episodescript/EpisodeScript.h"

#include "core/Addresses.h"
#include "core/Gbk.h"
#include "playback/MediaPlayer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Read in binary so that the GBK bytes and line ends arrive unchanged. A file that cannot be
// opened gives an empty string and a failed check naming it, but the test runs on.
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(SONGTAO_FIXTURES) + "/player/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_FALSE(bytes.str().empty()) << name;
    return bytes.str();
}

const std::string Domain = "tingshu.test";

std::string mediaPath() { return gbkFromUtf8("/mp3/三国演义/第001回.mp3?rand=8821"); }

TEST(PlayerEpisodeScript, TelecomTakesTheSecondLineAndNetcomTheFirst)
{
    const std::string page = fixture("episode.htm");
    EXPECT_EQ(resolveMediaAddress(page, Domain, true), "http://dx.tingshu.test" + mediaPath());
    EXPECT_EQ(resolveMediaAddress(page, Domain, false), "http://wt.tingshu.test" + mediaPath());
}

TEST(PlayerEpisodeScript, TheBaseEndsWithTheDomainFoundAfterItsLineMarker)
{
    const std::string page = fixture("episode.htm");
    // The page mentions the domain in its head too, and each line carries a port.
    EXPECT_EQ(cutLineBase(page, "url[2]=", Domain), "http://dx.tingshu.test");
    // Domain has no port, so the cut falls before ":8000".
    EXPECT_EQ(cutLineBase(page, "url[1]=", Domain), "http://wt.tingshu.test");
    // A domain with the port included keeps the port, and nothing after it.
    EXPECT_EQ(cutLineBase(page, "url[2]=", "tingshu.test:8000"), "http://dx.tingshu.test:8000");
}

TEST(PlayerEpisodeScript, PagesWithoutAMediaPathGiveNothing)
{
    for (const char* name : { "playcount.htm", "episode-lf.htm", "episode-empty-path.htm" }) {
        const std::string page = fixture(name);
        // Without a path the whole result is empty; a line's base alone is never returned as an
        // address.
        EXPECT_EQ(cutMediaPath(page), std::nullopt) << name;
        EXPECT_EQ(resolveMediaAddress(page, Domain, true), std::nullopt) << name;
    }
    EXPECT_EQ(resolveMediaAddress("", Domain, true), std::nullopt);
}

TEST(PlayerEpisodeScript, AMarkerStartingInsideADoubleByteCharacterIsNotAMarker)
{
    // The second byte of a GBK character can equal an ASCII letter such as u, so a plain byte
    // search could match in the middle of a character and cut the wrong path.
    EXPECT_EQ(cutMediaPath(fixture("episode-gbk-decoy.htm")), mediaPath());
}

TEST(PlayerEpisodeScript, AMissingLineYieldsAnAddressThePlayerRefuses)
{
    const std::string page = fixture("episode-one-line.htm");
    EXPECT_EQ(resolveMediaAddress(page, Domain, false), "http://wt.tingshu.test" + mediaPath());
    const auto telecom = resolveMediaAddress(page, Domain, true);
    // A missing line still gives a value, unlike a missing path, so callers need isPlayableAddress
    // as well as has_value.
    ASSERT_TRUE(telecom.has_value());
    EXPECT_FALSE(isPlayableAddress(*telecom)) << *telecom;
}

TEST(PlayerEpisodeScript, ADomainMissingFromTheLineLeavesTheBareDomain)
{
    const std::string page = fixture("episode.htm");
    EXPECT_EQ(cutLineBase(page, "url[2]=", "elsewhere.test"), "elsewhere.test");
    EXPECT_FALSE(isPlayableAddress(*resolveMediaAddress(page, "elsewhere.test", true)));
}

} // namespace

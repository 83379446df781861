// The stand-in's misbehaving live streams: the one that drops and stays away for a while, and the
// one that carries stream titles in ICY metadata blocks. Read over loopback with a plain client.
#include "LiveStreams.h"

#include "DemoSite.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

class LiveStreamsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_site.start()); }

    // Reads a stream until it ends or limit bytes have come; the response headers land in headers.
    std::string read(
        const std::string& target, size_t limit, httplib::Headers* headers = nullptr, const httplib::Headers& sent = {})
    {
        httplib::Client client("127.0.0.1", m_site.port());
        client.set_read_timeout(10, 0);
        std::string received;
        (void)client.Get(
            target, sent,
            [&](const httplib::Response& response) {
                if (headers)
                    *headers = response.headers;
                return true;
            },
            [&](const char* data, size_t n) {
                received.append(data, n);
                return received.size() < limit;
            });
        return received;
    }

    bool answers(const std::string& target)
    {
        httplib::Client client("127.0.0.1", m_site.port());
        client.set_read_timeout(10, 0);
        bool answered = false;
        (void)client.Get(target, [&](const char*, size_t) {
            answered = true;
            return false;
        });
        return answered;
    }

    DemoSite m_site;
};

TEST_F(LiveStreamsTest, TheFlakyStreamDropsAndRefusesUntilItsPauseIsOver)
{
    // One second of sound (22050 samples of two bytes), then the connection closes.
    const std::string first = read("/radio/flaky/3?up=1&down=1", 1000000);
    EXPECT_EQ(first.size(), 44100u);
    EXPECT_EQ(first.substr(0, 4), "RIFF");

    EXPECT_FALSE(answers("/radio/flaky/3?up=1&down=1"));
    EXPECT_EQ(m_site.requests().back().target, "/radio/flaky/3?up=1&down=1");
    // Another flaky station is not away.
    EXPECT_TRUE(answers("/radio/flaky/4?up=1&down=1"));

    bool back = false;
    for (int attempt = 0; attempt < 100 && !back; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        back = answers("/radio/flaky/3?up=1&down=1");
    }
    EXPECT_TRUE(back) << "the stream accepts again after its pause";
}

TEST_F(LiveStreamsTest, AFlakyStreamWithANegativePauseStaysAway)
{
    EXPECT_EQ(read("/radio/flaky/5?up=0.5&down=-1", 1000000).size(), 22050u);
    EXPECT_FALSE(answers("/radio/flaky/5?up=0.5&down=-1"));
    EXPECT_FALSE(answers("/radio/flaky/5"));
}

// The titles in the metadata blocks of an ICY stream, in the order they come.
std::vector<std::string> icyTitles(const std::string& stream, size_t metaInterval)
{
    std::vector<std::string> titles;
    size_t at = metaInterval;
    while (at < stream.size()) {
        const size_t length = static_cast<unsigned char>(stream[at]) * 16u;
        if (at + 1 + length > stream.size())
            break;
        const std::string block = stream.substr(at + 1, length);
        const std::string open = "StreamTitle='";
        const size_t start = block.find(open);
        const size_t end = block.find("';", start);
        if (start != std::string::npos && end != std::string::npos)
            titles.push_back(block.substr(start + open.size(), end - start - open.size()));
        at += 1 + length + metaInterval;
    }
    return titles;
}

TEST_F(LiveStreamsTest, TheIcyStreamCarriesChangingTitlesToAClientThatAsks)
{
    httplib::Headers headers;
    const std::string stream = read("/radio/icy/2?every=0.5", 120000, &headers, { { "Icy-MetaData", "1" } });
    ASSERT_EQ(headers.count("icy-metaint"), 1u);
    const size_t interval = std::stoul(headers.find("icy-metaint")->second);
    EXPECT_EQ(interval, demosite::icyMetaInterval);
    EXPECT_EQ(stream.substr(0, 4), "RIFF");

    // Half a second is 22050 bytes of sound: the blocks after 8192 and 16384 bytes name the first
    // stretch, the one after 24576 the second.
    const std::vector<std::string> titles = icyTitles(stream, interval);
    ASSERT_GE(titles.size(), 6u);
    EXPECT_EQ(titles[0], "午夜故事会 第1段");
    EXPECT_EQ(titles[1], "午夜故事会 第1段");
    EXPECT_EQ(titles[2], "午夜故事会 第2段");
    EXPECT_EQ(titles[5], "午夜故事会 第3段");
}

TEST_F(LiveStreamsTest, TheIcyStreamIsPlainSoundToAClientThatDoesNotAsk)
{
    httplib::Headers headers;
    const std::string stream = read("/radio/icy/2?every=0.5", 60000, &headers);
    EXPECT_EQ(headers.count("icy-metaint"), 0u);
    EXPECT_EQ(stream.find("StreamTitle"), std::string::npos);
    EXPECT_EQ(stream.substr(0, 4), "RIFF");
}

} // namespace

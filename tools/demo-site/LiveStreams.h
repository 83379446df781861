// The live streams that misbehave the way real stations do: one that drops after some seconds and
// refuses connections for a while before it accepts again, and one that carries changing stream
// titles in ICY metadata blocks. Both play the same endless tune as /radio/live/<n>.
//
//   /radio/flaky/<n>?up=<s>&down=<s>  plays for up seconds (default 4), then closes the connection;
//       from then on every connection to /radio/flaky/<n> is refused for down seconds (default 6;
//       a negative down: for good), after which it plays again the same way.
//   /radio/icy/<n>?every=<s>  to a request with "Icy-MetaData: 1": the header icy-metaint and, after
//       every icy-metaint bytes of sound, a metadata block "StreamTitle='<title>';" padded with zero
//       bytes to a whole number of 16-byte units. The title changes every every seconds of sound
//       (default 3): icyTitle(0), icyTitle(1), ... Without that request header: plain sound.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace demosite {

constexpr uint64_t icyMetaInterval = 8192;

// The title of the k-th stretch of the ICY stream (UTF-8).
[[nodiscard]] std::string icyTitle(uint64_t k);

// One answer of a live stream: paced sound without a length.
struct LiveStream {
    uint64_t bytesPerSecond = 0;
    std::function<void(uint64_t offset, char* out, size_t count)> generator;
    std::vector<std::pair<std::string, std::string>> headers;
    int64_t dropAfterBytes = -1; // close after this many bytes
    std::function<void()> dropped; // called when it closes after dropAfterBytes
};

class LiveStreams {
public:
    // The stream at path, or nothing when path names none of these streams. query is the raw query,
    // icyMetaData the value of the request's Icy-MetaData header.
    [[nodiscard]] std::optional<LiveStream> route(
        const std::string& path, std::string_view query, std::string_view icyMetaData);
    // Whether a request for target (path and query) finds its stream away just now.
    [[nodiscard]] bool refuses(std::string_view target);

private:
    using Clock = std::chrono::steady_clock;
    std::mutex m_mutex;
    // Per flaky stream path: until when it refuses; Clock::time_point::max() for good.
    std::map<std::string, Clock::time_point, std::less<>> m_awayUntil;
};

} // namespace demosite

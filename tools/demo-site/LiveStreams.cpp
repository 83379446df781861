/*
 * Turns a request path into a generator that computes any byte range of an endless WAV signal,
 * with a planned break for one kind of stream and title blocks woven into the other. route only
 * describes the stream; the sender calls generator and, after dropAfterBytes, dropped. That
 * callback writes the end of the refusal time into m_awayUntil, which refuses reads for later
 * connections, both under m_mutex. The callback holds this, so the LiveStreams object must outlive
 * the streams it returned.
 */
#include "LiveStreams.h"

#include "Encoding.h"
#include "Media.h"

#include <algorithm>
#include <cstring>
#include <regex>

namespace demosite {

namespace {

    constexpr uint64_t soundBytesPerSecond = sampleRate * 2;
    // Every metadata block has the same size, so that any byte of the stream can be computed from
    // its offset alone: one length byte (in 16-byte units) and four units of text.
    constexpr uint64_t icyBlockUnits = 4;
    constexpr uint64_t icyBlockSize = 1 + icyBlockUnits * 16;
    // 8192 bytes of sound and a 65-byte block: 8257 bytes on the wire.
    constexpr uint64_t icyPeriod = icyMetaInterval + icyBlockSize;

    double number(std::string_view query, std::string_view key, double fallback)
    {
        const std::string text = percentDecode(queryValue(query, key));
        if (text.empty())
            return fallback;
        try {
            // Text without a leading number and values out of range throw and so take the
            // fallback; "3s" still reads as 3.
            return std::stod(text);
        } catch (...) {
            return fallback;
        }
    }

    std::string pathOf(std::string_view target) { return std::string(target.substr(0, target.find('?'))); }

    std::string icyBlock(const std::string& title)
    {
        std::string block(icyBlockSize, '\0');
        block[0] = static_cast<char>(icyBlockUnits);
        const std::string text = "StreamTitle='" + title + "';";
        // An icyTitle fits for every k: 37 bytes plus at most 20 digits, out of 64. A longer text
        // would be cut and lose its closing quote.
        std::memcpy(block.data() + 1, text.data(), std::min<size_t>(text.size(), icyBlockSize - 1));
        return block;
    }

    // The bytes of the ICY stream from a wire offset: sound with a block after every interval.
    void icyBytes(uint32_t station, double everySeconds, uint64_t offset, char* out, size_t count)
    {
        // The lower bound keeps the divisor below from being zero. 3 s give 132300 bytes, so the
        // block of period 16 is the first with title 1: 17 * 8192 / 132300.
        const auto stretchBytes = static_cast<uint64_t>(std::max(everySeconds, 0.5) * soundBytesPerSecond);
        while (count > 0) {
            const uint64_t period = offset / icyPeriod;
            const uint64_t within = offset % icyPeriod;
            size_t n = 0;
            // Wire offset 8257 is position 0 of period 1 and takes sound byte 8192, so blocks use
            // up no sound.
            if (within < icyMetaInterval) {
                n = static_cast<size_t>(std::min<uint64_t>(count, icyMetaInterval - within));
                radioBytes(station, period * icyMetaInterval + within, out, n);
            } else {
                // The block after the period's sound names the stretch that sound ends in.
                const std::string block = icyBlock(icyTitle((period + 1) * icyMetaInterval / stretchBytes));
                const uint64_t at = within - icyMetaInterval;
                n = static_cast<size_t>(std::min<uint64_t>(count, icyBlockSize - at));
                std::memcpy(out, block.data() + at, n);
            }
            out += n;
            offset += n;
            count -= n;
        }
    }

} // namespace

std::string icyTitle(uint64_t k) { return "午夜故事会 第" + std::to_string(k + 1) + "段"; }

std::optional<LiveStream> LiveStreams::route(
    const std::string& path, std::string_view query, std::string_view icyMetaData)
{
    static const std::regex flakyRe(R"(/radio/flaky/(\d+))");
    static const std::regex icyRe(R"(/radio/icy/(\d+))");
    std::smatch m;
    LiveStream stream;
    stream.bytesPerSecond = soundBytesPerSecond;
    if (std::regex_match(path, m, flakyRe)) {
        const auto station = static_cast<uint32_t>(std::stoul(m[1].str()));
        const double up = number(query, "up", 4);
        const double down = number(query, "down", 6);
        stream.generator = [station](uint64_t offset, char* out, size_t n) { radioBytes(station, offset, out, n); };
        // At 44100 bytes a second the default 4 s become 176400 bytes. A negative up counts as 0,
        // because -1 marks a stream that is not dropped.
        stream.dropAfterBytes = static_cast<int64_t>(std::max(up, 0.0) * soundBytesPerSecond);
        stream.dropped = [this, path, down] {
            // Counted from the moment of the drop, not from the routing.
            const auto until = down < 0 ? Clock::time_point::max()
                                        : Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(down * 1000));
            std::lock_guard lock(m_mutex);
            m_awayUntil[path] = until;
        };
        return stream;
    }
    if (std::regex_match(path, m, icyRe)) {
        const auto station = static_cast<uint32_t>(std::stoul(m[1].str()));
        if (icyMetaData != "1") {
            stream.generator = [station](uint64_t offset, char* out, size_t n) { radioBytes(station, offset, out, n); };
            return stream;
        }
        const double every = number(query, "every", 3);
        stream.generator
            = [station, every](uint64_t offset, char* out, size_t n) { icyBytes(station, every, offset, out, n); };
        stream.headers = { { "icy-metaint", std::to_string(icyMetaInterval) }, { "icy-name", "Stand-in ICY" } };
        return stream;
    }
    return std::nullopt;
}

bool LiveStreams::refuses(std::string_view target)
{
    std::lock_guard lock(m_mutex);
    // The query is cut off, so a refusal covers the path whatever its up and down. An expired
    // entry stays in the map and no longer refuses.
    const auto away = m_awayUntil.find(pathOf(target));
    return away != m_awayUntil.end() && Clock::now() < away->second;
}

} // namespace demosite

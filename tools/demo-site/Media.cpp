#include "Media.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace demosite {

namespace {

    constexpr uint64_t headerSize = 44;
    constexpr uint64_t clipSamples = sampleRate * 2;
    constexpr uint64_t longClipSamples = sampleRate * 120;
    // Notes of a pentatonic scale: whatever two of them sound together is never harsh.
    constexpr std::array<double, 8> scale = { 392.00, 440.00, 493.88, 587.33, 659.25, 783.99, 880.00, 987.77 };

    void put32(std::string& s, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    void put16(std::string& s, uint16_t v)
    {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    }

    std::string wavHeader(uint32_t dataBytes)
    {
        std::string h;
        h += "RIFF";
        put32(h, dataBytes >= 0xFFFFFFFFu - 36 ? 0xFFFFFFFFu : dataBytes + 36);
        h += "WAVE";
        h += "fmt ";
        put32(h, 16);
        put16(h, 1); // PCM
        put16(h, 1); // mono
        put32(h, sampleRate);
        put32(h, sampleRate * 2);
        put16(h, 2);
        put16(h, 16);
        h += "data";
        put32(h, dataBytes);
        return h;
    }

    uint32_t mix(uint32_t x)
    {
        x ^= x >> 16;
        x *= 0x7feb352dU;
        x ^= x >> 15;
        x *= 0x846ca68bU;
        x ^= x >> 16;
        return x;
    }

    // A bell-like note: fundamental and a soft octave, a quick attack and an exponential decay.
    double note(double frequency, double t, double length)
    {
        if (t < 0 || t >= length)
            return 0;
        double attack = std::min(1.0, t / 0.01);
        double release = std::min(1.0, (length - t) / 0.02);
        double decay = std::exp(-3.0 * t);
        double phase = 2 * std::numbers::pi * frequency * t;
        return attack * release * decay * (std::sin(phase) + 0.3 * std::sin(2 * phase));
    }

    int16_t clipSample(uint32_t voice, uint64_t index)
    {
        // Two notes of half a second each and a third that rings out, then a little silence.
        constexpr double step = 0.5;
        double t = static_cast<double>(index) / sampleRate;
        int slot = static_cast<int>(t / step);
        if (slot > 2)
            slot = 2;
        double length = slot == 2 ? 0.9 : step;
        double frequency = scale[mix(voice * 3 + slot) % scale.size()];
        double value = note(frequency, t - slot * step, length);
        return static_cast<int16_t>(value * 9000);
    }

    int16_t radioSample(uint32_t station, uint64_t index)
    {
        // A slow endless tune: a new note every 0.4 s, chosen from the station and the note's number.
        constexpr double step = 0.4;
        uint64_t slot = index / static_cast<uint64_t>(step * sampleRate);
        double t = static_cast<double>(index % static_cast<uint64_t>(step * sampleRate)) / sampleRate;
        double frequency = scale[mix(station * 7919 + static_cast<uint32_t>(slot)) % scale.size()];
        return static_cast<int16_t>(note(frequency, t, step) * 7000);
    }

    template <typename SampleAt> void pcmBytes(uint64_t offset, char* out, size_t count, SampleAt sampleAt)
    {
        for (size_t i = 0; i < count; ++i) {
            uint64_t position = offset + i;
            auto sample = static_cast<uint16_t>(sampleAt(position / 2));
            out[i] = static_cast<char>(position % 2 == 0 ? sample & 0xFF : sample >> 8);
        }
    }

    template <typename SampleAt>
    void wavBytes(const std::string& header, uint64_t offset, char* out, size_t count, SampleAt sampleAt)
    {
        while (count > 0 && offset < header.size()) {
            *out++ = header[offset++];
            --count;
        }
        if (count > 0)
            pcmBytes(offset - header.size(), out, count, sampleAt);
    }

    uint64_t splitmix(uint64_t x)
    {
        x += 0x9E3779B97F4A7C15ULL;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
        return x ^ (x >> 31);
    }

} // namespace

uint64_t clipSize() { return headerSize + clipSamples * 2; }

void clipBytes(uint32_t voice, uint64_t offset, char* out, size_t count)
{
    static const std::string header = wavHeader(static_cast<uint32_t>(clipSamples * 2));
    if (offset >= clipSize())
        return;
    count = static_cast<size_t>(std::min<uint64_t>(count, clipSize() - offset));
    wavBytes(header, offset, out, count, [voice](uint64_t i) { return clipSample(voice, i); });
}

uint64_t longClipSize() { return headerSize + longClipSamples * 2; }

void longClipBytes(uint32_t voice, uint64_t offset, char* out, size_t count)
{
    static const std::string header = wavHeader(static_cast<uint32_t>(longClipSamples * 2));
    if (offset >= longClipSize())
        return;
    count = static_cast<size_t>(std::min<uint64_t>(count, longClipSize() - offset));
    // The short phrase over and over, a new phrase every two seconds.
    wavBytes(header, offset, out, count,
        [voice](uint64_t i) { return clipSample(voice + static_cast<uint32_t>(i / clipSamples), i % clipSamples); });
}

void radioBytes(uint32_t station, uint64_t offset, char* out, size_t count)
{
    // A live stream has no end: announce the largest length the format can hold.
    static const std::string header = wavHeader(0xFFFFFFFFu - 36);
    wavBytes(header, offset, out, count, [station](uint64_t i) { return radioSample(station, i); });
}

std::string coverGif(uint32_t seed)
{
    constexpr int width = 72;
    constexpr int height = 96;
    // 128 colours: 0..119 a gradient between two colours of the seed, 126 a band, 127 the frame.
    std::string gif = "GIF89a";
    put16(gif, width);
    put16(gif, height);
    gif += static_cast<char>(0x80 | 0x70 | 0x06); // global table of 2^(6+1) colours, 8 bits per channel
    gif += '\0'; // background colour
    gif += '\0'; // aspect ratio
    uint32_t h = mix(seed + 1);
    int r1 = 60 + h % 160, g1 = 40 + (h >> 8) % 160, b1 = 60 + (h >> 16) % 160;
    int r2 = r1 / 4, g2 = g1 / 4, b2 = b1 / 3;
    for (int i = 0; i < 128; ++i) {
        int r, g, b;
        if (i < 120) {
            r = r1 + (r2 - r1) * i / 119;
            g = g1 + (g2 - g1) * i / 119;
            b = b1 + (b2 - b1) * i / 119;
        } else if (i == 126) {
            r = 240, g = 220, b = 160;
        } else {
            r = g = b = 250;
        }
        gif += static_cast<char>(r);
        gif += static_cast<char>(g);
        gif += static_cast<char>(b);
    }
    gif += ',';
    put16(gif, 0);
    put16(gif, 0);
    put16(gif, width);
    put16(gif, height);
    gif += '\0'; // no local table, not interlaced
    gif += static_cast<char>(7); // minimum code size: codes start 8 bits wide

    // Literal codes only, with a clear code before the table could grow to 9-bit codes, so that
    // every code is exactly one byte.
    std::string codes;
    int sinceClear = 100;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (sinceClear == 100) {
                codes += static_cast<char>(128);
                sinceClear = 0;
            }
            int pixel = y * 119 / (height - 1);
            if (x < 3 || y < 3 || x >= width - 3 || y >= height - 3)
                pixel = 127;
            else if (y >= 60 && y < 70)
                pixel = 126;
            codes += static_cast<char>(pixel);
            ++sinceClear;
        }
    }
    codes += static_cast<char>(129); // end of information
    for (size_t at = 0; at < codes.size(); at += 255) {
        size_t n = std::min<size_t>(255, codes.size() - at);
        gif += static_cast<char>(n);
        gif.append(codes, at, n);
    }
    gif += '\0';
    gif += ';';
    return gif;
}

uint64_t nameSeed(std::string_view name)
{
    uint64_t h = 1469598103934665603ULL;
    for (char c : name) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

void packageBytes(uint64_t seed, uint64_t offset, char* out, size_t count)
{
    // Counter-based: the 8-byte block k is a hash of (seed, k), so any range is cheap to produce.
    uint64_t block = offset / 8;
    size_t skip = offset % 8;
    while (count > 0 && skip != 0) {
        uint64_t value = splitmix(seed ^ (block * 0xD1B54A32D192ED03ULL));
        char bytes[8];
        std::memcpy(bytes, &value, 8);
        size_t n = std::min<size_t>(8 - skip, count);
        std::memcpy(out, bytes + skip, n);
        out += n;
        count -= n;
        skip = 0;
        ++block;
    }
    for (; count >= 8; count -= 8, out += 8, ++block) {
        uint64_t value = splitmix(seed ^ (block * 0xD1B54A32D192ED03ULL));
        std::memcpy(out, &value, 8);
    }
    while (count > 0) {
        uint64_t value = splitmix(seed ^ (block * 0xD1B54A32D192ED03ULL));
        char bytes[8];
        std::memcpy(bytes, &value, 8);
        size_t n = std::min<size_t>(8 - skip, count);
        std::memcpy(out, bytes + skip, n);
        out += n;
        count -= n;
        skip = 0;
        ++block;
    }
}

} // namespace demosite

// Generated binary content of the stand-in: audio clips, the endless radio signal, cover pictures
// and the bytes of package files. Everything is computed from its position, so any byte range can
// be served without holding a file in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace demosite {

constexpr int sampleRate = 22050;

// An episode clip: a WAV file (PCM 16-bit mono, 22050 Hz) of about two seconds, a short phrase of
// bell-like notes chosen by voice.
[[nodiscard]] uint64_t clipSize();
void clipBytes(uint32_t voice, uint64_t offset, char* out, size_t count);

// A long episode clip, two minutes of such phrases one after another (the episodes of one
// book, so that a test can stop in the middle of an episode and continue there).
[[nodiscard]] uint64_t longClipSize();
void longClipBytes(uint32_t voice, uint64_t offset, char* out, size_t count);

// The endless radio signal: a WAV header announcing the largest length a WAV can state, then PCM
// for ever; bytes from offset 0 on.
void radioBytes(uint32_t station, uint64_t offset, char* out, size_t count);

// A small picture (GIF89a, 72x96) in colours chosen by seed.
[[nodiscard]] std::string coverGif(uint32_t seed);

// The bytes of a package file: a pseudo-random sequence seeded by the file's name.
[[nodiscard]] uint64_t nameSeed(std::string_view name);
void packageBytes(uint64_t seed, uint64_t offset, char* out, size_t count);

} // namespace demosite

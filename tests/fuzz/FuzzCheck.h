// What a fuzz target does when a property of the code under test does not hold: says
// which one, shows the bytes involved, and aborts, so libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

inline void showBytes(const char* name, std::string_view bytes)
{
    std::fprintf(stderr, "  %s (%zu bytes):", name, bytes.size());
    for (const char c : bytes.substr(0, 256))
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, bytes.size() > 256 ? " ...\n" : "\n");
}

[[noreturn]] inline void propertyBroken(const char* what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            propertyBroken(#condition);                                                                                \
    } while (false)

// The one regular-expression object (PCRE2, 8-bit, no UTF): letter case significant,
// "." matches every byte including line breaks. Parsers set their pattern before use.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class RegexEngine {
public:
    RegexEngine();
    ~RegexEngine();
    RegexEngine(const RegexEngine&) = delete;
    RegexEngine& operator=(const RegexEngine&) = delete;

    // False when the pattern is refused; the previous pattern is then gone.
    bool setPattern(std::string_view pattern);
    // Group 1 of every non-overlapping match, left to right.
    [[nodiscard]] std::vector<std::string> searchAll(std::string_view text) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
};

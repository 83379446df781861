// INI access on GBK bytes. A missing file, section or key reads as empty text;
// a write sets one key and keeps the rest of the file; saves are atomic
// (a temporary file beside the target, then a rename).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

[[nodiscard]] std::string readIniValue(const std::string& path, std::string_view section, std::string_view key);
bool writeIniValue(const std::string& path, std::string_view section, std::string_view key, std::string_view value);

// A text as one INI value keeps it: line breaks become blanks, and the blanks at either
// end, which the reader drops, are dropped here too, so what is stored comes back.
[[nodiscard]] std::string oneLineValue(std::string_view text);

// A whole file at once, for stores that keep many records: its sections in the order
// they stand in the file, each with its keys in order.
struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
    bool operator==(const IniSection&) const = default;
};

// Every section of the file; empty when it is missing, nothing when it exists but
// cannot be read or parsed.
[[nodiscard]] std::optional<std::vector<IniSection>> readIniSections(const std::string& path);
// Replaces the whole file with these sections in one atomic step. False, and the file
// left as it was, when a name or value cannot be stored on one line, a key is empty,
// or the file exists but cannot be read.
bool writeIniSections(const std::string& path, const std::vector<IniSection>& sections);

// INI access on GBK bytes. A missing file, section or key reads as empty text;
// a write sets one key and keeps the rest of the file; saves are atomic
// (a temporary file beside the target, then a rename).
#pragma once

#include <string>
#include <string_view>

[[nodiscard]] std::string readIniValue(const std::string& path, std::string_view section, std::string_view key);
bool writeIniValue(const std::string& path, std::string_view section, std::string_view key, std::string_view value);

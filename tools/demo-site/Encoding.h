// Text helpers of the stand-in: its pages are written in UTF-8 here and served as GBK bytes.
#pragma once

#include <string>
#include <string_view>

namespace demosite {

// UTF-8 -> GBK; a character GBK cannot hold becomes "?".
[[nodiscard]] std::string gbk(std::string_view utf8);
// GBK -> UTF-8; a byte sequence that is not GBK becomes "?".
[[nodiscard]] std::string utf8FromGbk(std::string_view gbkBytes);
// Undoes %XX escapes; other bytes (raw GBK included) pass unchanged.
[[nodiscard]] std::string percentDecode(std::string_view text);
// Escapes every byte outside A-Z a-z 0-9 - _ . ~ as %XX.
[[nodiscard]] std::string percentEncode(std::string_view bytes);
// The value of key in a raw query ("a=1&b=2"), still encoded; empty when missing.
[[nodiscard]] std::string queryValue(std::string_view query, std::string_view key);

} // namespace demosite

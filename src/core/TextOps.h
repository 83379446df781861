// Text operations on GBK bytes. Every position, length and offset counts bytes,
// positions are 1-based, a missing marker is found at -1, and a text ends at its
// first zero byte. Find steps over a double-byte character (a lead byte of 0x80 or
// above and the byte after it) as a whole, so it never reports a match that starts
// on a trailing byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gbk {

[[nodiscard]] int Find(std::string_view text, std::string_view marker);
[[nodiscard]] int FindLast(std::string_view text, std::string_view marker);
[[nodiscard]] std::string Mid(std::string_view text, int start, int count);
[[nodiscard]] std::string Left(std::string_view text, int count);
[[nodiscard]] std::string Right(std::string_view text, int count);
// Mid(T, Find(T, A) + k, Find(T, B) - Find(T, A) - k); both markers searched from the start.
[[nodiscard]] std::string Cut(std::string_view text, std::string_view first, int offset, std::string_view second);
// Left(T, Find(T, M) + length(M) - 1): the text up to and including the first marker.
[[nodiscard]] std::string UpTo(std::string_view text, std::string_view marker);
[[nodiscard]] std::string Replace(std::string_view text, std::string_view from, std::string_view to);
// The parts between the delimiters, empty parts included.
[[nodiscard]] std::vector<std::string> Split(std::string_view text, std::string_view delimiter);
// Optional leading blanks and sign, then leading decimal digits; no digits give 0.
[[nodiscard]] int ToInteger(std::string_view text);
[[nodiscard]] std::string IntegerToText(long long value);

} // namespace gbk

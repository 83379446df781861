// The text operations on GBK bytes against a plain model of their rules: every position
// is tried in turn, stepping over a double-byte character (a byte of 0x80 or above and
// the byte after it) as a whole, and a text ends at its first zero byte. The fast forms
// in core (memchr and memmem, boundaries remembered between calls) must agree with it.
#include "FuzzCheck.h"
#include "core/TextOps.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace model {

// Without a zero byte find gives npos, and substr then keeps the whole text.
std::string_view untilZero(std::string_view text) { return text.substr(0, text.find('\0')); }

// Where characters start in a text already cut at its zero byte.
std::vector<bool> characterStarts(std::string_view text)
{
    // One slot more than the text has bytes, so the index just past the end is valid too. For the
    // bytes C4 41 42 the starts are 0 and 2: the 41 belongs to the C4 before it, although it would
    // be a letter on its own.
    std::vector<bool> starts(text.size() + 1, false);
    for (size_t i = 0; i < text.size(); i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1)
        starts[i] = true;
    return starts;
}

bool matchesAt(std::string_view text, size_t at, std::string_view marker)
{
    // Compares bytes and nothing else. Callers must also ask characterStarts, or a marker could
    // match from the second half of a character.
    return at + marker.size() <= text.size() && text.compare(at, marker.size(), marker) == 0;
}

// Positions count from 1 and -1 means not found. An empty marker is found at 1, except in an empty
// text.
long long Find(std::string_view text, std::string_view marker)
{
    text = untilZero(text);
    marker = untilZero(marker);
    if (marker.empty())
        return text.empty() ? -1 : 1;
    const std::vector<bool> starts = characterStarts(text);
    for (size_t at = 0; at < text.size(); ++at)
        if (starts[at] && matchesAt(text, at, marker))
            return static_cast<long long>(at) + 1;
    return -1;
}

// An empty marker is not found here, unlike in Find. The starts are still worked out from the
// left, because a byte seen from the right does not tell whether it is a character or the second
// half of one.
long long FindLast(std::string_view text, std::string_view marker)
{
    text = untilZero(text);
    marker = untilZero(marker);
    if (marker.empty())
        return -1;
    const std::vector<bool> starts = characterStarts(text);
    for (size_t at = text.size(); at-- > 0;)
        if (starts[at] && matchesAt(text, at, marker))
            return static_cast<long long>(at) + 1;
    return -1;
}

// Counts bytes, not characters, so the result may begin or end with half a character. A count
// reaching past the end is shortened by substr.
std::string Mid(std::string_view text, long long start, long long count)
{
    text = untilZero(text);
    if (start < 1 || count <= 0 || start > static_cast<long long>(text.size()))
        return {};
    return std::string(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
}

std::string Right(std::string_view text, long long count)
{
    text = untilZero(text);
    if (count <= 0)
        return {};
    // The smaller of the two is taken before subtracting; a count above the size would otherwise
    // wrap the unsigned difference.
    return std::string(text.substr(text.size() - std::min<size_t>(static_cast<size_t>(count), text.size())));
}

// In "a[bc]d" with "[", 1 and "]", from is 2 and the second marker stands at 5, so Mid takes 5 - 2
// - 1 = 2 bytes from position 3: "bc". The second marker is searched from the start of the text,
// so one standing before the first gives a negative count and an empty result.
std::string Cut(std::string_view text, std::string_view first, long long offset, std::string_view second)
{
    const long long from = Find(text, first);
    return Mid(text, from + offset, Find(text, second) - from - offset);
}

// The marker is part of the result: in "ab]c" the "]" is at 3, and 3 + 1 - 1 = 3 bytes give "ab]".
std::string UpTo(std::string_view text, std::string_view marker)
{
    return Mid(text, 1, Find(text, marker) + static_cast<long long>(untilZero(marker).size()) - 1);
}

// The occurrences that start a character, left to right, none overlapping the one before.
std::vector<size_t> occurrences(std::string_view text, std::string_view marker)
{
    std::vector<size_t> found;
    const std::vector<bool> starts = characterStarts(text);
    for (size_t at = 0; at < text.size();) {
        if (starts[at] && matchesAt(text, at, marker)) {
            found.push_back(at);
            // Steps over the whole marker so that matches cannot overlap: "aa" is found once in
            // "aaa". The marker must not be empty, or this would not advance and the loop would
            // not end; Replace and Split return before calling with one.
            at += marker.size();
        } else {
            ++at;
        }
    }
    return found;
}

std::string Replace(std::string_view text, std::string_view from, std::string_view to)
{
    text = untilZero(text);
    from = untilZero(from);
    to = untilZero(to);
    if (from.empty())
        return std::string(text);
    std::string result;
    size_t copied = 0;
    for (const size_t at : occurrences(text, from)) {
        result.append(text.substr(copied, at - copied)).append(to);
        copied = at + from.size();
    }
    return result.append(text.substr(copied));
}

// An empty text has no parts at all, while neighbouring or closing delimiters leave empty ones:
// "a,,b," splits into "a", "", "b" and "".
std::vector<std::string> Split(std::string_view text, std::string_view delimiter)
{
    text = untilZero(text);
    delimiter = untilZero(delimiter);
    if (text.empty())
        return {};
    if (delimiter.empty())
        return { std::string(text) };
    std::vector<std::string> parts;
    size_t partStart = 0;
    for (const size_t at : occurrences(text, delimiter)) {
        parts.emplace_back(text.substr(partStart, at - partStart));
        partStart = at + delimiter.size();
    }
    parts.emplace_back(text.substr(partStart));
    return parts;
}

// Needs no cut at the zero byte, since that is neither blank, sign nor digit and so ends the loops
// by itself.
int ToInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    long long sign = 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        sign = text[i++] == '-' ? -1 : 1;
    long long value = 0;
    // The cap keeps a long run of digits from overflowing, yet lies far above INT_MAX, so the
    // clamp below still ends at the int limits.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL << 40);
    return static_cast<int>(std::clamp<long long>(sign * value, INT_MIN, INT_MAX));
}

} // namespace model

namespace {

// Small numbers mostly, where the edges of a text lie; now and then any int at all.
int number(FuzzedDataProvider& in)
{
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-3, 40) : in.ConsumeIntegral<int>();
}

// A marker: a piece of the text itself half of the time, so that it is found.
std::string marker(FuzzedDataProvider& in, const std::string& text)
{
    if (in.ConsumeBool() && !text.empty()) {
        // The piece may begin in the middle of a double-byte character, which is where a search
        // that forgets character boundaries would go wrong.
        const size_t at = in.ConsumeIntegralInRange<size_t>(0, text.size() - 1);
        return text.substr(at, in.ConsumeIntegralInRange<size_t>(0, 6));
    }
    return in.ConsumeRandomLengthString(6);
}

void agree(bool same, const char* operation, const std::string& text, const std::string& a, const std::string& b)
{
    if (same)
        return;
    showBytes("text", text);
    showBytes("first marker", a);
    showBytes("second marker", b);
    propertyBroken(operation);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // The order of these reads decides which bytes of an input become which value; changing it
    // changes what a stored input tests.
    const int s = number(in);
    const int n = number(in);
    const int k = number(in);
    const std::string text = in.ConsumeRandomLengthString(4096);
    const std::string a = marker(in, text);
    const std::string b = marker(in, text);
    const std::string replacement = in.ConsumeRandomLengthString(8);

    agree(gbk::Find(text, a) == model::Find(text, a), "Find", text, a, b);
    agree(gbk::FindLast(text, a) == model::FindLast(text, a), "FindLast", text, a, b);
    agree(gbk::Mid(text, s, n) == model::Mid(text, s, n), "Mid", text, a, b);
    // Left has no model of its own: it must equal Mid from position 1.
    agree(gbk::Left(text, n) == model::Mid(text, 1, n), "Left", text, a, b);
    agree(gbk::Right(text, n) == model::Right(text, n), "Right", text, a, b);
    agree(gbk::Cut(text, a, k, b) == model::Cut(text, a, k, b), "Cut", text, a, b);
    agree(gbk::UpTo(text, a) == model::UpTo(text, a), "UpTo", text, a, b);
    // The replacement goes in as the second marker, so that a disagreement prints the text that
    // was really used.
    agree(gbk::Replace(text, a, replacement) == model::Replace(text, a, replacement), "Replace", text, a, replacement);
    agree(gbk::Split(text, a) == model::Split(text, a), "Split", text, a, b);
    agree(gbk::ToInteger(text) == model::ToInteger(text), "ToInteger", text, a, b);
    // s may be any int, so the way to text and back has to hold at INT_MIN and INT_MAX as well.
    agree(gbk::ToInteger(gbk::IntegerToText(s)) == s, "IntegerToText", text, a, b);
    return 0;
}

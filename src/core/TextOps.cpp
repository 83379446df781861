#include "core/TextOps.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace gbk {

namespace {

    using Byte = unsigned char;

    constexpr Byte kLeadByte = 0x80;

    bool isLeadByte(char c) { return static_cast<Byte>(c) >= kLeadByte; }

    // A text ends at its first zero byte.
    std::string_view untilZero(std::string_view text)
    {
        if (text.empty())
            return text;
        const void* zero = std::memchr(text.data(), 0, text.size());
        return zero ? text.substr(0, static_cast<const char*>(zero) - text.data()) : text;
    }

    const char* searchForward(const char* haystack, size_t haystackLength, std::string_view needle)
    {
        if (needle.size() > haystackLength)
            return nullptr;
        if (needle.size() == 1)
            return static_cast<const char*>(std::memchr(haystack, needle[0], haystackLength));
        // Parsers mostly look for a marker a few dozen bytes ahead. A few first-byte
        // candidates cost less than memmem's set-up; a marker whose first byte keeps
        // turning up without the rest goes to memmem, which stays fast over megabytes.
        const char* const end = haystack + haystackLength - needle.size() + 1;
        const char* at = haystack;
        for (int candidates = 0; candidates < 8; ++candidates) {
            at = static_cast<const char*>(std::memchr(at, needle[0], end - at));
            if (!at)
                return nullptr;
            if (std::memcmp(at + 1, needle.data() + 1, needle.size() - 1) == 0)
                return at;
            ++at;
            if (at == end)
                return nullptr;
        }
        haystackLength -= at - haystack;
        haystack = at;
#ifdef __GLIBC__
        return static_cast<const char*>(memmem(haystack, haystackLength, needle.data(), needle.size()));
#else
        const std::string_view hay(haystack, haystackLength);
        const size_t at = hay.find(needle);
        return at == std::string_view::npos ? nullptr : haystack + at;
#endif
    }

    const char* lastByteBefore(const char* data, char byte, size_t length)
    {
#ifdef __GLIBC__
        return static_cast<const char*>(memrchr(data, byte, length));
#else
        while (length > 0) {
            --length;
            if (data[length] == byte)
                return data + length;
        }
        return nullptr;
#endif
    }

    // Whether byte positions start a character, asked in increasing order.
    //
    // The position after any byte below 0x80 starts a character: that byte is either a
    // single-byte character or the second byte of a pair. So a position starts a character
    // exactly when the run of bytes of 0x80 or above just before it, counted back to such a
    // byte or to a position already known to start one, has even length. Every answer
    // leaves a known start behind, so a whole scan looks at each byte at most once more.
    class ForwardBoundaries {
    public:
        explicit ForwardBoundaries(const char* data)
            : m_data(data)
        {
        }

        bool startsCharacter(size_t position)
        {
            size_t runStart = position;
            while (runStart > m_knownStart && isLeadByte(m_data[runStart - 1]))
                --runStart;
            const bool starts = (position - runStart) % 2 == 0;
            // A second byte is followed by the start of the next character.
            m_knownStart = starts ? position : position + 1;
            return starts;
        }

    private:
        const char* m_data;
        size_t m_knownStart = 0;
    };

    // The same question asked in decreasing order, for the search from the end. The last
    // run looked at is kept: every position inside it is answered by its parity.
    class BackwardBoundaries {
    public:
        explicit BackwardBoundaries(const char* data)
            : m_data(data)
        {
        }

        bool startsCharacter(size_t position)
        {
            if (!m_haveRun || position < m_runStart || position > m_runEnd) {
                size_t runStart = position;
                while (runStart > 0 && isLeadByte(m_data[runStart - 1]))
                    --runStart;
                m_runStart = runStart;
                m_runEnd = position;
                m_haveRun = true;
            }
            return (position - m_runStart) % 2 == 0;
        }

    private:
        const char* m_data;
        bool m_haveRun = false;
        size_t m_runStart = 0;
        size_t m_runEnd = 0;
    };

    // Successive occurrences of a marker that start on a character, from left to right.
    // The text is searched as given; a zero byte is looked for only in front of a match
    // found, so a search that stops early never reads the rest of a long page twice.
    class OccurrenceScanner {
    public:
        OccurrenceScanner(std::string_view text, std::string_view marker)
            : m_text(text)
            , m_marker(marker)
            , m_boundaries(text.data())
        {
        }

        // Index of the first occurrence at or after `from`, npos when there is none.
        // Calls must ask for increasing positions.
        size_t next(size_t from)
        {
            while (from < m_text.size()) {
                const char* hit = searchForward(m_text.data() + from, m_text.size() - from, m_marker);
                if (!hit)
                    return std::string_view::npos;
                const size_t at = hit - m_text.data();
                const size_t end = at + m_marker.size();
                if (end > m_zeroFreeUpTo) {
                    const void* zero = std::memchr(m_text.data() + m_zeroFreeUpTo, 0, end - m_zeroFreeUpTo);
                    if (zero)
                        return std::string_view::npos;
                    m_zeroFreeUpTo = end;
                }
                if (m_boundaries.startsCharacter(at))
                    return at;
                from = at + 1;
            }
            return std::string_view::npos;
        }

    private:
        std::string_view m_text;
        std::string_view m_marker;
        ForwardBoundaries m_boundaries;
        size_t m_zeroFreeUpTo = 0;
    };

    long long findIndex(std::string_view text, std::string_view marker)
    {
        marker = untilZero(marker);
        if (marker.empty())
            return (!text.empty() && text[0] != 0) ? 1 : -1;
        OccurrenceScanner scanner(text, marker);
        const size_t at = scanner.next(0);
        return at == std::string_view::npos ? -1 : static_cast<long long>(at) + 1;
    }

    std::string midBytes(std::string_view text, long long start, long long count)
    {
        if (start < 1 || count <= 0)
            return {};
        const size_t first = static_cast<size_t>(start - 1);
        if (first >= text.size())
            return {};
        size_t length = std::min(static_cast<size_t>(count), text.size() - first);
        const void* zero = std::memchr(text.data(), 0, first + length);
        if (zero) {
            const size_t zeroAt = static_cast<const char*>(zero) - text.data();
            if (zeroAt <= first)
                return {};
            length = zeroAt - first;
        }
        return std::string(text.data() + first, length);
    }

    int clampToInt(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

} // namespace

int Find(std::string_view text, std::string_view marker) { return clampToInt(findIndex(text, marker)); }

int FindLast(std::string_view text, std::string_view marker)
{
    text = untilZero(text);
    marker = untilZero(marker);
    // An empty marker has no last occurrence: callers take -1 as "not there".
    if (marker.empty() || marker.size() > text.size())
        return -1;
    BackwardBoundaries boundaries(text.data());
    size_t starts = text.size() - marker.size() + 1;
    while (starts > 0) {
        const char* hit = lastByteBefore(text.data(), marker[0], starts);
        if (!hit)
            return -1;
        const size_t at = hit - text.data();
        if (std::memcmp(hit + 1, marker.data() + 1, marker.size() - 1) == 0 && boundaries.startsCharacter(at))
            return clampToInt(static_cast<long long>(at) + 1);
        starts = at;
    }
    return -1;
}

std::string Mid(std::string_view text, int start, int count) { return midBytes(text, start, count); }

std::string Left(std::string_view text, int count) { return midBytes(text, 1, count); }

std::string Right(std::string_view text, int count)
{
    if (count <= 0)
        return {};
    text = untilZero(text);
    const size_t length = std::min(static_cast<size_t>(count), text.size());
    return std::string(text.substr(text.size() - length));
}

std::string Cut(std::string_view text, std::string_view first, int offset, std::string_view second)
{
    const long long from = findIndex(text, first);
    const long long to = findIndex(text, second);
    return midBytes(text, from + offset, to - from - offset);
}

std::string UpTo(std::string_view text, std::string_view marker)
{
    const long long markerLength = static_cast<long long>(untilZero(marker).size());
    const long long end = findIndex(text, marker) + markerLength - 1;
    return midBytes(text, 1, end);
}

std::string Replace(std::string_view text, std::string_view from, std::string_view to)
{
    text = untilZero(text);
    from = untilZero(from);
    to = untilZero(to);
    if (from.empty())
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    OccurrenceScanner scanner(text, from);
    size_t copied = 0;
    for (size_t at = scanner.next(0); at != std::string_view::npos; at = scanner.next(copied)) {
        result.append(text.data() + copied, at - copied);
        result.append(to);
        copied = at + from.size();
    }
    result.append(text.substr(copied));
    return result;
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiter)
{
    text = untilZero(text);
    delimiter = untilZero(delimiter);
    std::vector<std::string> parts;
    // An empty text has no parts at all, so callers that walk the parts do nothing.
    if (text.empty())
        return parts;
    if (delimiter.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    OccurrenceScanner scanner(text, delimiter);
    size_t partStart = 0;
    for (size_t at = scanner.next(0); at != std::string_view::npos; at = scanner.next(partStart)) {
        parts.emplace_back(text.substr(partStart, at - partStart));
        partStart = at + delimiter.size();
    }
    parts.emplace_back(text.substr(partStart));
    return parts;
}

int ToInteger(std::string_view text)
{
    size_t i = 0;
    // The blanks of C's isspace in the "C" locale.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Too many digits saturate instead of wrapping around.
    constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    return clampToInt(negative ? -value : value);
}

std::string IntegerToText(long long value) { return std::to_string(value); }

} // namespace gbk

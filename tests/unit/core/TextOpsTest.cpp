// The text operations on GBK bytes. GBK characters are written as byte escapes; the
// comment beside a case names them. Characters used:
//   导 B5 BC   痌 AF 5D   集 BC AF   癆 B0 41 (its second byte is "A")
#include "core/TextOps.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace gbk;

namespace {

// Keeps zero bytes that a plain literal would end at.
template <size_t N> std::string bytes(const char (&literal)[N]) { return std::string(literal, N - 1); }

// 导痌集]: the bytes of 集] first appear straddling 导 and 痌.
const std::string kStraddle = bytes("\xB5\xBC\xAF\x5D\xBC\xAF]");
// 癆A: the second byte of 癆 is an "A".
const std::string kAsciiTrail = bytes("\xB0"
                                      "AA");

// One row for both Find and FindLast. The expected value is a 1-based byte position, or -1 for no
// match. Text and marker are std::string so that they can carry zero bytes.
struct FindCase {
    const char* name;
    std::string text;
    std::string marker;
    int expected;
};

} // namespace

TEST(TextOps, Find)
{
    // A match must begin on the first byte of a character but may end anywhere. In kStraddle the
    // characters start at bytes 1, 3, 5 and 7, so the hit at byte 2 is refused and the one at 5 is
    // returned. An empty marker gives 1 unless the text is empty, and a text that starts with a
    // zero byte counts as empty.
    const std::vector<FindCase> cases = {
        { "first of two", "abcabc", "bc", 2 },
        { "at the start", "abc", "a", 1 },
        { "at the end", "abc", "c", 3 },
        { "missing", "abc", "x", -1 },
        { "letter case counts", "ABC", "b", -1 },
        { "marker longer than text", "abc", "abcd", -1 },
        { "empty marker in a text", "abc", "", 1 },
        { "empty marker in an empty text", "", "", -1 },
        { "empty text", "", "a", -1 },
        { "straddling two characters is no match", kStraddle, bytes("\xBC\xAF]"), 5 },
        { "only straddling", bytes("\xB5\xBC\xAF\x5D"), bytes("\xBC\xAF"), -1 },
        { "second byte that looks like a letter", kAsciiTrail, "A", 3 },
        { "match starting on a second byte", kAsciiTrail, "AA", -1 },
        { "marker ends inside a character", bytes("\xB5\xBC\xAF\x5D"), bytes("\xB5"), 1 },
        { "lead byte at the very end", bytes("a\xB0"), bytes("\xB0"), 2 },
        { "after a run of characters", bytes("\xB0\xB1\xB1\xB0\xB1\xB2"), bytes("\xB1\xB0"), 3 },
        { "inside a run on second bytes only", bytes("\xB0\xB1\xB1\xB0\xB1\xB2"), bytes("\xB1\xB1"), -1 },
        { "text ends at a zero byte", bytes("ab\0cd"), "cd", -1 },
        { "match straddling the zero byte", bytes("ab\0cd"), bytes("b\0c"), 2 },
        { "before the zero byte", bytes("ab\0cd"), "b", 2 },
        { "text starting with a zero byte", bytes("\0abc"), "", -1 },
        { "marker ends at its zero byte", "abc", bytes("b\0x"), 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Find(c.text, c.marker), c.expected);
    }
}

TEST(TextOps, FindOnALongPage)
{
    // A match far into the page, past many candidates that start on second bytes:
    // every character here is B0 B0 except the one that holds the marker.
    std::string page;
    // Each round adds four bytes, so the filler is 400000 bytes long. The literal is split because
    // "a" and "b" are hex digits and would otherwise be read as part of the escape.
    for (int i = 0; i < 100000; ++i)
        page += "\xB0\xB0"
                "ab";
    // The 1-based position of the next byte to be appended, here 400001.
    const int markerAt = static_cast<int>(page.size()) + 1;
    page += "\xB0"
            "Bx";
    // "B" sits at 400002, inside the character that starts at 400001, so the "Bx" there does not
    // count.
    EXPECT_EQ(Find(page, "Bx"), -1); // B is the second byte of B0 42
    page += "Bx";
    // Three bytes were added after the filler, so the appended "Bx" starts at 400004, which is
    // markerAt + 3.
    EXPECT_EQ(Find(page, "Bx"), markerAt + 3);
    EXPECT_EQ(Find(page,
                  "\xB0"
                  "B"),
        markerAt);
    // The last filler round starts four bytes before markerAt. The character at markerAt itself
    // has a different second byte, so it cannot match.
    EXPECT_EQ(FindLast(page, "\xB0\xB0"), markerAt - 4);
}

TEST(TextOps, FindLast)
{
    // Overlapping matches count here: "aa" in "aaa" gives 2. An empty marker gives -1, where Find
    // gives 1. In the run of seven B0 bytes and an "A", characters start at 1, 3, 5 and 7; the
    // byte match at 6 starts on a second byte, so the answer is 5. A backward search cannot tell
    // this from the neighbouring byte alone.
    const std::vector<FindCase> cases = {
        { "last of two", "abcabc", "bc", 5 },
        { "overlapping occurrences", "aaa", "aa", 2 },
        { "missing", "abc", "x", -1 },
        { "letter case counts", "abC", "c", -1 },
        { "last tag end", "<a>b<i>c", ">", 7 },
        { "empty marker", "abc", "", -1 },
        { "empty text", "", ">", -1 },
        // 集导痌: the last byte match of 集 straddles 导 and 痌.
        { "straddling match skipped", bytes("\xBC\xAF\xB5\xBC\xAF\x5D"), bytes("\xBC\xAF"), 1 },
        { "straddle before the real one", kStraddle, bytes("\xBC\xAF]"), 5 },
        { "second byte that looks like a letter",
            bytes("A\xB0"
                  "A"),
            "A", 1 },
        { "run of equal lead bytes",
            bytes("\xB0\xB0\xB0\xB0\xB0\xB0\xB0"
                  "A"),
            bytes("\xB0\xB0"), 5 },
        { "text ends at a zero byte", bytes("ab\0ab"), "ab", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindLast(c.text, c.marker), c.expected);
    }
}

TEST(TextOps, MidLeftRight)
{
    // The calls run while the table is being built, so each row already holds its result when the
    // loop compares it.
    struct Case {
        const char* name;
        std::string got;
        std::string expected;
    };
    const std::string t = "abcdef";
    // Positions are 1-based and counts are in bytes, so a cut may split characters: bytes 2 and 3
    // of 导痌 are the second half of one and the first half of the other. A start below 1 gives
    // nothing and is not moved to 1, while a count beyond the end is clipped. A zero byte ends the
    // text, and Right counts back from there, so the last two bytes of "ab", zero, "cd" are "ab".
    const std::vector<Case> cases = {
        { "mid inside", Mid(t, 2, 3), "bcd" },
        { "mid from the first byte", Mid(t, 1, 2), "ab" },
        { "mid at position 0", Mid(t, 0, 3), "" },
        { "mid at a negative position", Mid(t, -1, 3), "" },
        { "mid past the end", Mid(t, 7, 1), "" },
        { "mid clipped at the end", Mid(t, 6, 5), "f" },
        { "mid of no bytes", Mid(t, 2, 0), "" },
        { "mid of a negative count", Mid(t, 2, -1), "" },
        { "mid splits a character", Mid(bytes("\xB5\xBC\xAF\x5D"), 2, 2), bytes("\xBC\xAF") },
        { "mid stops at a zero byte", Mid(bytes("ab\0cd"), 1, 5), "ab" },
        { "mid starts past a zero byte", Mid(bytes("ab\0cd"), 4, 2), "" },
        { "left", Left(t, 2), "ab" },
        { "left of more than all", Left(t, 9), t },
        { "left of none", Left(t, 0), "" },
        { "left of a negative count", Left(t, -2), "" },
        { "left stops at a zero byte", Left(bytes("ab\0cd"), 4), "ab" },
        { "right", Right(t, 2), "ef" },
        { "right of exactly all", Right(t, 6), t },
        { "right of more than all", Right(t, 9), t },
        { "right of none", Right(t, 0), "" },
        { "right of a negative count", Right(t, -1), "" },
        { "right ends at a zero byte", Right(bytes("ab\0cd"), 2), "ab" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(TextOps, Cut)
{
    // The offset counts from the first byte of the first marker, not from its end, so a caller
    // passes the marker's length to start right behind it.
    struct Case {
        const char* name;
        std::string text;
        std::string first;
        int offset;
        std::string second;
        std::string expected;
    };
    // <strong>介绍：好书<br /></div>
    const std::string intro = bytes("<strong>\xBD\xE9\xC9\xDC\xA3\xBA\xBA\xC3\xCA\xE9<br /></div>");
    // The results follow start = first + offset and length = second - first - offset, with both
    // markers searched from the beginning of the text. For "name" the markers are at 2 and 9,
    // giving start 5 and length 4. A missing first marker enters as -1: with offset 3 and "7" at
    // position 8, the start is 2 and the length 6. A length of zero or less gives an empty text.
    const std::vector<Case> cases = {
        { "between two tags", "x<b>name</b>y", "<b>", 3, "</b>", "name" },
        { "offset inside the first marker", "x<b>name</b>y", "<b>", 1, "</b>", "b>name" },
        { "offset past the first marker", "x<b>name</b>y", "<b>", 5, "</b>", "me" },
        // strong> is 7 bytes and 介绍 4: the cut starts at ：
        { "after a double-byte marker", intro, bytes("strong>\xBD\xE9\xC9\xDC"), 11, "<br /></div>",
            bytes("\xA3\xBA\xBA\xC3\xCA\xE9") },
        { "first missing starts at byte k - 1", "0123456789", "x", 3, "7", "123456" },
        { "first missing with offset 1 starts at position 0", "0123456789", "x", 1, "3", "" },
        { "second missing", "x<b>name", "<b>", 3, "</b>", "" },
        { "both missing", "abc", "x", 3, "y", "" },
        { "second before first", "</b>x<b>name", "<b>", 3, "</b>", "" },
        { "second inside the offset", "abXcd", "ab", 3, "X", "" },
        { "second right at the offset", "abXcd", "ab", 2, "X", "" },
        { "straddling second marker skipped", bytes("<i>\xB5\xBC\xAF\x5D\xBC\xAF]"), "<i>", 3, bytes("\xBC\xAF]"),
            bytes("\xB5\xBC\xAF\x5D") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cut(c.text, c.first, c.offset, c.second), c.expected);
    }
}

TEST(TextOps, UpTo)
{
    // The expected text includes the marker itself, unlike Cut, which stops before its second
    // marker.
    struct Case {
        const char* name;
        std::string text;
        std::string marker;
        std::string expected;
    };
    // The kept length is position + marker length - 1. A missing marker enters as -1 and so leaves
    // marker length - 2 bytes: one byte for "xyz", seven for "filename=", none for markers of one
    // or two bytes. An empty marker is found at 1, which gives length 0.
    const std::vector<Case> cases = {
        { "up to the marker", "/a.asp?id=1&filename=x.mp3", "filename=", "/a.asp?id=1&filename=" },
        { "marker at the start", "abcabc", "ab", "ab" },
        { "first of two", "a=b=c", "=", "a=" },
        { "missing keeps length - 2 bytes", "abcdefgh", "xyz", "a" },
        { "missing long marker", "abcdefgh", "filename=", "abcdefg" },
        { "missing two-byte marker", "abcdefgh", "xy", "" },
        { "missing one-byte marker", "abcdefgh", "x", "" },
        { "empty marker", "abc", "", "" },
        { "straddling marker skipped", kStraddle, bytes("\xBC\xAF"), kStraddle.substr(0, 6) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpTo(c.text, c.marker), c.expected);
    }
}

TEST(TextOps, Replace)
{
    struct Case {
        const char* name;
        std::string text;
        std::string from;
        std::string to;
        std::string expected;
    };
    // Matches are taken from the left and the search goes on behind each one: "aaaaa" holds "aa"
    // at 1 and 3, and the last "a" is copied as it is. Inserted text is not scanned, so replacing
    // "X" by "XX" comes to an end. Whatever follows a zero byte is missing from the result, even
    // when nothing there would match.
    const std::vector<Case> cases = {
        { "remove every colon", "a:b:c:", ":", "", "abc" },
        { "remove tags", "<P>one<P>two", "<P>", "", "onetwo" },
        { "longer replacement", "aaa", "a", "bb", "bbbbbb" },
        { "left to right without overlap", "aaaaa", "aa", "b", "bba" },
        { "replacement is not searched again", "aXb", "X", "XX", "aXXb" },
        { "letter case counts", "AbA", "a", "x", "AbA" },
        { "nothing to replace", "abc", "x", "y", "abc" },
        { "empty marker leaves the text", "abc", "", "y", "abc" },
        { "empty text", "", "a", "b", "" },
        { "straddling match left alone", kStraddle, bytes("\xBC\xAF]"), "X",
            bytes("\xB5\xBC\xAF\x5D"
                  "X") },
        { "second byte that looks like a letter", kAsciiTrail, "A", "B",
            bytes("\xB0"
                  "AB") },
        { "text ends at a zero byte", bytes("a:b\0:c"), ":", "", "ab" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Replace(c.text, c.from, c.to), c.expected);
    }
}

TEST(TextOps, Split)
{
    struct Case {
        const char* name;
        std::string text;
        std::string delimiter;
        std::vector<std::string> expected;
    };
    // A text with n delimiters gives n + 1 parts, and empty ones are kept, so "r1,r2," has three.
    // Only an empty text gives no parts at all. Code that indexes the parts has to allow for both.
    const std::vector<Case> cases = {
        { "parts in order", "a|b|c", "|", { "a", "b", "c" } },
        { "empty part kept", "a,,b", ",", { "a", "", "b" } },
        { "closing delimiter gives an empty last part", "r1,r2,", ",", { "r1", "r2", "" } },
        { "only a delimiter", ",", ",", { "", "" } },
        { "no delimiter", "abc", ",", { "abc" } },
        { "empty text has no parts", "", ",", {} },
        { "empty delimiter", "abc", "", { "abc" } },
        { "longer delimiter", "a<br>b<br>", "<br>", { "a", "b", "" } },
        { "straddling delimiter skipped", kStraddle, bytes("\xBC\xAF"), { bytes("\xB5\xBC\xAF\x5D"), "]" } },
        { "text ends at a zero byte", bytes("a,b\0,c"), ",", { "a", "b" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Split(c.text, c.delimiter), c.expected);
    }
}

TEST(TextOps, ToInteger)
{
    struct Case {
        std::string text;
        int expected;
    };
    // Leading blanks are skipped, then one sign is allowed, and reading stops at the first byte
    // that is no digit. So "- 3" and "+-3" give 0. Values out of range stop at INT_MAX or INT_MIN
    // instead of wrapping. The literal with the zero byte is split because "\034" would be read as
    // a single octal escape.
    const std::vector<Case> cases = {
        { " 7", 7 }, { "-3x", -3 }, { "abc", 0 }, { "", 0 }, { "+12", 12 }, { "\t\r\n 42", 42 }, { "007", 7 },
        { "12 34", 12 }, { "- 3", 0 }, { "+-3", 0 }, { "-0", 0 }, { "2147483647", INT_MAX }, { "99999999999", INT_MAX },
        { "-2147483648", INT_MIN }, { "-99999999999", INT_MIN },
        { bytes("12\0"
                "34"),
            12 },
        { "\xA3\xB1", 0 }, // a full-width digit is no digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToInteger(c.text), c.expected);
    }
}

TEST(TextOps, IntegerToText)
{
    EXPECT_EQ(IntegerToText(0), "0");
    EXPECT_EQ(IntegerToText(7), "7");
    EXPECT_EQ(IntegerToText(120), "120");
    EXPECT_EQ(IntegerToText(-35), "-35");
    // This value does not fit in 32 bits, so the parameter has to be a wider type than int.
    EXPECT_EQ(IntegerToText(1234567890123LL), "1234567890123");
    // INT_MIN is the edge case for writing digits, since its positive counterpart does not fit in
    // an int.
    EXPECT_EQ(ToInteger(IntegerToText(INT_MIN)), INT_MIN);
}

namespace {

// The plain reading of the rules: truncate at the zero byte, then walk character by
// character and compare at each character's first byte.
std::vector<size_t> characterStartsWithMarker(std::string text, std::string marker)
{
    // Without a zero byte find returns npos, and substr then keeps the whole string.
    text = text.substr(0, text.find('\0'));
    marker = marker.substr(0, marker.find('\0'));
    std::vector<size_t> starts;
    // A byte from 0x80 up opens a two-byte character. If it is the last byte, the step goes past
    // the end and the loop stops.
    for (size_t i = 0; i < text.size(); i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1) {
        // Near the end compare sees fewer bytes than the marker has, which is never equal, so no
        // length check is needed. Positions are stored 1-based to match Find.
        if (!marker.empty() && text.compare(i, marker.size(), marker) == 0)
            starts.push_back(i + 1);
    }
    return starts;
}

} // namespace

TEST(TextOps, FindAgreesWithACharacterWalkOnMixedBytes)
{
    // Few distinct bytes, so markers often appear on second bytes and in long runs of
    // lead bytes. The generator is fixed, so a failure repeats.
    const char alphabet[] = { 'A', 'x', '\xB0', '\xB0', '\xB1', '\xB0', '\0' };
    unsigned state = 12345;
    // Picks from the first "range" entries of the alphabet. A range of 6 leaves out the zero byte
    // in the last place, and B0 fills three of those six places. Unsigned arithmetic makes the
    // overflow well defined, and the high bits are used because the low bits of such a generator
    // repeat after a short period.
    auto nextByte = [&](size_t range) {
        state = state * 1103515245u + 12345u;
        return alphabet[(state >> 16) % range];
    };
    // Text lengths run from 1 to 40 and marker lengths from 1 to 3, so some markers are longer
    // than their text and some end inside a character.
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const size_t textLength = static_cast<size_t>(1 + round % 40);
        // Most texts without a zero byte, so the searches reach their ends.
        const size_t textRange = round % 5 == 0 ? 7 : 6;
        for (size_t i = 0; i < textLength; ++i)
            text += nextByte(textRange);
        std::string marker;
        for (size_t i = 0; i < static_cast<size_t>(1 + round % 3); ++i)
            marker += nextByte(6);
        // The trace prints both strings with unprintable bytes escaped, so a failing round can be
        // copied into a table above.
        SCOPED_TRACE(testing::PrintToString(text) + " / " + testing::PrintToString(marker));
        const std::vector<size_t> starts = characterStartsWithMarker(text, marker);
        EXPECT_EQ(Find(text, marker), starts.empty() ? -1 : static_cast<int>(starts.front()));
        EXPECT_EQ(FindLast(text, marker), starts.empty() ? -1 : static_cast<int>(starts.back()));
        // Replace and Split take the non-overlapping occurrences from the left.
        std::string replaced;
        // The number of bytes of the visible text already dealt with, which is also the 0-based
        // index of the next byte to copy.
        size_t copied = 0;
        const std::string visible = text.substr(0, text.find('\0'));
        for (size_t start : starts) {
            // An occurrence that begins inside the previous one is skipped. For "AA" in "AAA" the
            // starts are 1 and 2: the first sets copied to 2, and the second begins at index 1 and
            // is passed over. The starts come from a walk over the whole text, so a match that
            // ends inside a character does not shift the boundaries after it.
            if (start - 1 < copied)
                continue;
            replaced += visible.substr(copied, start - 1 - copied) + "#";
            copied = start - 1 + marker.size();
        }
        // substr throws when its start lies past the end, so the start is held to the size of the
        // visible text.
        replaced += visible.substr(std::min(copied, visible.size()));
        // "#" is not in the alphabet, so each one in the result marks a replacement.
        EXPECT_EQ(Replace(text, marker, "#"), replaced);
    }
}

/*
 * Checks what RegexEngine promises its callers. setPattern accepts or refuses a pattern, and
 * searchAll then lists the matches from left to right, giving group 1 of each or the whole match
 * where the pattern has no group. Both work on bytes, so GBK characters appear as two units. The
 * last test compares two ways of writing the same pattern on generated pages.
 */
#include "core/RegexEngine.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// The array length keeps zero bytes inside the literal, where building from a plain pointer would
// stop at the first. N - 1 leaves out the closing zero.
template <size_t N> std::string bytes(const char (&literal)[N]) { return std::string(literal, N - 1); }

using Texts = std::vector<std::string>;

} // namespace

TEST(RegexEngine, SearchAll)
{
    struct Case {
        const char* name;
        std::string pattern;
        std::string text;
        Texts expected;
    };
    // A hex escape swallows all hex digits after it, so literals are split before a digit such as
    // the 3 in 第3集. Empty matches count too: (a*) on baa matches empty at 0, aa at 1 and empty
    // again at the end.
    const std::vector<Case> cases = {
        { "group 1 of each match", "<a href=\"(.*?)\">", "<a href=\"/1.htm\">x</a><a href=\"/2.htm\">y</a>",
            { "/1.htm", "/2.htm" } },
        { "letter case counts", "(abc)", "ABC abc Abc", { "abc" } },
        { "dot matches a line break", "<b>(.*?)</b>", "<b>one\r\ntwo</b>", { "one\r\ntwo" } },
        { "greedy dot runs over lines", "<b>(.*)</b>", "<b>1</b>\n<b>2</b>", { "1</b>\n<b>2" } },
        { "non-overlapping", "(aa)", "aaaaa", { "aa", "aa" } },
        { "overlap not found again", "(aba)", "ababa", { "aba" } },
        { "no match", "(x)", "abc", {} },
        { "group that took no part", "(a)|b", "b", { "" } },
        { "whole match without groups", "\\d+", "a12b3", { "12", "3" } },
        { "empty matches move on", "(x*)", "ab", { "", "", "" } },
        { "empty match next to a real one", "(a*)", "baa", { "", "aa", "" } },
        { "one byte per dot in a GBK text", "(.)", bytes("\xB0\xA1"), { bytes("\xB0"), bytes("\xA1") } },
        // 第3集 第12集: the digits between GBK literals
        { "GBK literals", bytes("\xB5\xDA(\\d+)\xBC\xAF"),
            bytes("\xB5\xDA"
                  "3\xBC\xAF \xB5\xDA"
                  "12\xBC\xAF"),
            { "3", "12" } },
        { "text ends at a zero byte", "(\\d)",
            bytes("1\0"
                  "2"),
            { "1" } },
    };
    RegexEngine regex;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(regex.setPattern(c.pattern));
        EXPECT_EQ(regex.searchAll(c.text), c.expected);
    }
}

TEST(RegexEngine, RefusedPatternLeavesNoPattern)
{
    RegexEngine regex;
    // An engine without a pattern finds nothing and needs no special care from the caller.
    EXPECT_TRUE(regex.searchAll("abc").empty());
    ASSERT_TRUE(regex.setPattern("(b)"));
    EXPECT_EQ(regex.searchAll("abc"), Texts { "b" });
    for (const char* refused : { "(", "a)", "[b", "x{2,1}", "(?<n" }) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(regex.setPattern(refused));
        // The text holds a b, so if the refused call had left the earlier pattern (b) in place,
        // this search would find it.
        EXPECT_TRUE(regex.searchAll("abc").empty());
    }
}

TEST(RegexEngine, ManyMatchesOnALongPage)
{
    std::string page;
    Texts expected;
    // Each row carries its own number, so a skipped or repeated match shifts the list and shows
    // up.
    for (int i = 0; i < 20000; ++i) {
        page += "<li><a href=\"/book/" + std::to_string(i) + ".htm\">\xCA\xE9</a></li>\r\n";
        expected.push_back(std::to_string(i));
    }
    RegexEngine regex;
    ASSERT_TRUE(regex.setPattern("href=\"/book/(\\d+)\\.htm\""));
    EXPECT_EQ(regex.searchAll(page), expected);
}

// Patterns of the shape opening(.*?)closing are searched for directly; the same pattern
// written so that only the engine can take it must find exactly the same groups.
TEST(RegexEngine, TextSearchFindsWhatTheEngineFinds)
{
    struct Shape {
        std::string direct;
        std::string engineOnly;
    };
    // The (?:...) group does not capture, so the wanted text stays group 1 in both forms. With aa
    // on both sides, a closing text must not serve as the next opening: aaaaaa gives one empty
    // group, not two.
    const Shape shapes[] = {
        { "<li(.*?)</li>", "(?:<li)(.*?)</li>" },
        { "<dt><a(.*?)</dd></dl>", "(?:<dt><a)(.*?)</dd></dl>" },
        { "aa(.*?)aa", "(?:aa)(.*?)aa" },
    };
    std::mt19937 random(11);
    // Random pieces produce openings without an end, ends without an opening, and runs of a in
    // which aa can start at several places. The fixed seed gives the same pages on each run, from
    // 0 to 39 pieces long.
    const std::string alphabet[] = { "<li", "</li>", "<dt><a", "</dd></dl>", "a", "aa", "\r\n", "\xB5\xDA", "x" };
    for (int round = 0; round < 400; ++round) {
        std::string page;
        const int pieces = int(random() % 40);
        for (int i = 0; i < pieces; ++i)
            page += alphabet[random() % std::size(alphabet)];
        for (const Shape& shape : shapes) {
            RegexEngine direct, engine;
            ASSERT_TRUE(direct.setPattern(shape.direct));
            ASSERT_TRUE(engine.setPattern(shape.engineOnly));
            EXPECT_EQ(direct.searchAll(page), engine.searchAll(page)) << shape.direct << " on " << page;
        }
    }
}

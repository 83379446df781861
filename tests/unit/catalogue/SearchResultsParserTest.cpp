/*
 * Follows a search from keyword to book rows. The keyword's GBK bytes are percent-encoded into an
 * address, the result page is narrowed to its hit list, and the hits found there become BookEntry
 * values. The local parse helper chains the last two steps for tests on whole pages, while the
 * narrowing and the reading of a single hit are also checked alone. Pages stay raw GBK bytes
 * throughout, and only the comparison with Chinese text decodes them.
 */
#include "catalogue/SearchResultsParser.h"

#include "core/Gbk.h"
#include "core/RegexEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

const std::string Site = "http://site.test";

std::string fixture(const char* name)
{
    // Binary mode keeps CR LF as two bytes. The list marker includes that pair, so a read that
    // translated line ends would hide the list.
    std::ifstream in(std::string(SONGTAO_FIXTURES) + "/search/" + name, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::string utf8(const std::string& gbkBytes) { return fromGbk(gbkBytes).toStdString(); }

std::vector<BookEntry> parse(const std::string& page)
{
    RegexEngine regex;
    auto entries = parseSearchResults(narrowSearchPage(page), Site, regex);
    EXPECT_TRUE(entries.has_value());
    // A failed EXPECT does not end the test, so a missing result becomes an empty list and the
    // caller's own size check still runs.
    return entries.value_or(std::vector<BookEntry> {});
}

} // namespace

TEST(SearchKeyword, EncodesEveryByteButUnreservedAscii)
{
    // A blank becomes %20 and a plus sign %2B, so the two stay distinct in the query.
    const struct {
        std::string keyword; // GBK bytes
        std::string encoded;
    } cases[] = {
        { "\xCF\xE0\xC9\xF9", "%CF%E0%C9%F9" }, // 相声
        { "ab cd", "ab%20cd" },
        { "AZaz09-_.~", "AZaz09-_.~" },
        { "+&=/%?#", "%2B%26%3D%2F%25%3F%23" },
        { "\xB5\xC1\xC4\xB9 x", "%B5%C1%C4%B9%20x" }, // 盗墓, a blank, x
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeSearchKeyword(c.keyword), c.encoded) << c.encoded;
}

TEST(SearchKeyword, AddressCarriesKindAndEncodedKeyword)
{
    EXPECT_EQ(
        searchAddress(Site, "2", gbkFromUtf8("相声")), Site + "/search1.asp?mainlei=2&lei=0&keyword=%CF%E0%C9%F9");
    EXPECT_EQ(searchAddress(Site, "0", "a b"), Site + "/search1.asp?mainlei=0&lei=0&keyword=a%20b");
}

TEST(SearchResults, WorkedExampleGivesTitleAndNovelBookPage)
{
    // The number in disp_123 is used twice, as folder and in the file name:
    // /yousheng/123/play_123_0.htm.
    const BookEntry entry = searchHitEntry(gbkFromUtf8("><a href='yousheng/disp_123.htm'>书名</a>"), Site);
    EXPECT_EQ(utf8(entry.title), "书名");
    EXPECT_EQ(utf8(entry.count), "播放后可见");
    EXPECT_EQ(utf8(entry.update), "不详");
    EXPECT_EQ(entry.play, "");
    EXPECT_EQ(entry.bookPageAddress, Site + "/yousheng/123/play_123_0.htm");
    EXPECT_EQ(entry.coverAddress, "");
}

TEST(SearchResults, ResultPageListsOnlyTheHitsBetweenTheMarkers)
{
    const auto rows = parse(fixture("results.htm"));
    // The menu before the list and the footer's links are no hits.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(utf8(rows[0].title), "书名");
    EXPECT_EQ(rows[0].bookPageAddress, Site + "/yousheng/123/play_123_0.htm");
    EXPECT_EQ(utf8(rows[1].title), "三侠五义");
    EXPECT_EQ(rows[1].bookPageAddress, Site + "/pingshu/13605/play_13605_0.htm");
    // A hit of another folder has no book page of its own, not the one of the hit before it.
    EXPECT_EQ(utf8(rows[2].title), "相声选段");
    EXPECT_EQ(rows[2].bookPageAddress, "");
    EXPECT_EQ(utf8(rows[3].title), "鬼吹灯之精绝古城");
    EXPECT_EQ(rows[3].bookPageAddress, Site + "/yousheng/135004/play_135004_0.htm");
}

TEST(SearchResults, NarrowedPageRunsFromTheListMarkerToTheFooter)
{
    const std::string narrowed = narrowSearchPage(fixture("results.htm"));
    EXPECT_EQ(narrowed.rfind("<dl class=\"singerlist1\">\r\n<li>", 0), 0u);
    // Seven bytes are the five of </dl> and the CR LF after it.
    EXPECT_EQ(narrowed.substr(narrowed.size() - 7), "</dl>\r\n");
}

TEST(SearchResults, PageWithoutTheListMarkerListsNothing)
{
    const std::string page = fixture("no-list.htm");
    EXPECT_EQ(narrowSearchPage(page), "");
    // parse also expects a value here: a page without a list is a successful search with no rows,
    // not an error.
    EXPECT_TRUE(parse(page).empty());
    // The marker ends with CR LF: a list opened on a bare line feed is not found either.
    EXPECT_EQ(narrowSearchPage("<dl class=\"singerlist1\">\n<li><a href='yousheng/disp_1.htm'>A</a></li>"
                               "<!--footer-->"),
        "");
}

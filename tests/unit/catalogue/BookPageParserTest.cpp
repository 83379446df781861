// Book pages as GBK bytes: the introduction and the play address of every episode for
// both kinds of book and both flows.
#include "catalogue/BookPageParser.h"

#include "core/Gbk.h"
#include "core/RegexEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

const std::string Site = "http://site.test";
// The folder tells the kind of book, and the number after it is the book's id: 7 for this one, 12
// for the storytelling one.
const std::string NovelBook = Site + "/yousheng/7/play_7_0.htm";
const std::string StoryBook = Site + "/pingshu/12/play_12_0.htm";

// Gives the raw GBK bytes. A file that cannot be opened yields an empty string.
std::string fixture(const char* name)
{
    std::ifstream in(std::string(SONGTAO_FIXTURES) + "/book/" + name, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Makes parser output comparable with the UTF-8 literals of the tests.
std::string utf8(const std::string& gbkBytes) { return fromGbk(gbkBytes).toStdString(); }

// A page that fails to parse is recorded as a failure and comes back as empty content, so tests
// should check the number of episodes before they index.
BookPageContent parse(const char* name, int tab, const std::string& bookPage)
{
    RegexEngine regex;
    auto content = parseBookPage(fixture(name), tab, bookPage, Site, regex);
    EXPECT_TRUE(content.has_value());
    return content.value_or(BookPageContent {});
}

// Keeps the order and number of the episodes, so an index here is the same episode in
// content.episodes.
std::vector<std::string> addresses(const BookPageContent& content)
{
    std::vector<std::string> result;
    for (const EpisodeEntry& episode : content.episodes)
        result.push_back(utf8(episode.address));
    return result;
}

} // namespace

TEST(BookPageParser, NovelAddressesJoinPrefixNameKeyAndLink)
{
    const BookPageContent content = parse("novel.htm", 0, NovelBook);
    ASSERT_TRUE(content.introduction.has_value());
    // The introduction keeps its markup and the leftover of the heading's closing tag; the parser
    // does not tidy it.
    EXPECT_EQ(utf8(*content.introduction), ":</strong>:<P>夜雨：一部悬疑小说<P>共三集");
    ASSERT_EQ(content.episodes.size(), 3u);
    EXPECT_EQ(utf8(content.episodes[0].name), "第1集.mp3");
    // Shows the order of the parts: script prefix up to "filename=", the episode name, the rand
    // key, and the link as nexturl.
    EXPECT_EQ(addresses(content)[0],
        Site + "/play/yousheng/geturl.asp?bookid=7&filename=第1集.mp3&rand=k9x2&nexturl=play_7_1.htm");
    EXPECT_EQ(addresses(content)[2],
        Site + "/play/yousheng/geturl.asp?bookid=7&filename=第3集.mp3&rand=k9x2&nexturl=play_7_3.htm");
}

TEST(BookPageParser, AScriptValueWithoutFilenameKeepsSevenBytesAsPrefix)
{
    const BookPageContent content = parse("novel-no-filename.htm", 0, NovelBook);
    ASSERT_FALSE(content.episodes.empty());
    // "/play/y" is exactly seven bytes, and the site in front is not counted. The name follows
    // directly, with no "filename=" between them.
    EXPECT_EQ(addresses(content)[0], Site + "/play/y第1集.mp3&rand=k9x2&nexturl=play_7_1.htm");
}

// Here nexturl carries the book's folder, "/pingshu/12/", and there is no rand key. The link
// itself keeps its own number, so "play_7_1.htm" appears under book 12.
TEST(BookPageParser, StorytellingAddressesFollowTheFrameAndTheBookId)
{
    const BookPageContent content = parse("storytelling.htm", 1, StoryBook);
    EXPECT_EQ(addresses(content),
        (std::vector<std::string> {
            Site + "/play/pingshu/geturl.asp?flei=3&bookid=12&filename=第1集.mp3&nexturl=/pingshu/12/play_7_1.htm",
            Site + "/play/pingshu/geturl.asp?flei=3&bookid=12&filename=第2集.mp3&nexturl=/pingshu/12/play_7_2.htm" }));
}

// The same page as in the test above, but with tab 0. The tab and the kind of book can disagree,
// and the address must come out the same.
TEST(BookPageParser, AStorytellingBookListedOnTheNovelTabTakesTheScriptValue)
{
    const BookPageContent content = parse("storytelling.htm", 0, StoryBook);
    ASSERT_EQ(content.episodes.size(), 2u);
    EXPECT_EQ(addresses(content)[0],
        Site + "/play/pingshu/geturl.asp?flei=3&bookid=12&filename=第1集.mp3&nexturl=/pingshu/12/play_7_1.htm");
}

TEST(BookPageParser, OtherTabsKeepTheIntroductionAndTheBareLinks)
{
    const BookPageContent other = parse("novel.htm", 2, Site + "/xiangsheng/3/play_3_0.htm");
    // No value at all, which is different from an introduction that was found empty.
    EXPECT_FALSE(other.introduction.has_value());
    EXPECT_EQ(addresses(other)[0], "play_7_1.htm");
}

TEST(BookPageParser, ALinkTextWithoutMp3GivesAnEmptyName)
{
    const BookPageContent content = parse("no-mp3.htm", 0, NovelBook);
    ASSERT_EQ(content.episodes.size(), 3u);
    // The entry keeps its place with an empty name, so the episodes after it do not move up. Its
    // address is still built, with nothing after "filename=".
    EXPECT_EQ(content.episodes[1].name, "");
    EXPECT_EQ(
        addresses(content)[1], Site + "/play/yousheng/geturl.asp?bookid=7&filename=&rand=k9x2&nexturl=play_7_2.htm");
    EXPECT_EQ(utf8(content.episodes[2].name), "第3集.mp3");
}

TEST(BookPageParser, APageWithoutEntriesGivesAnEmptyList)
{
    const BookPageContent content = parse("no-entries.htm", 0, NovelBook);
    EXPECT_TRUE(content.episodes.empty());
    // The introduction is read independently of the episode list, so it survives when no entries
    // are found.
    EXPECT_EQ(utf8(content.introduction.value_or("")), ":</strong>:<P>夜雨：一部悬疑小说<P>共三集");
}

TEST(BookPageParser, TheFavouritesFlowAddressesEveryBookUnderTheNovelFolder)
{
    RegexEngine regex;
    // This flow gets neither a tab nor a book page address, so it cannot tell the kinds apart:
    // even a storytelling page gives addresses under "/yousheng/".
    const auto content = parseFavouriteBookPage(fixture("storytelling.htm"), Site, regex);
    ASSERT_TRUE(content.has_value());
    // The introduction is also cut differently here: the expected text has no paragraph tags and
    // no leading colon.
    EXPECT_EQ(utf8(content->introduction.value_or("")), "</strong>夜雨：一部悬疑小说共三集");
    EXPECT_EQ(addresses(*content),
        (std::vector<std::string> { Site + "/yousheng/play_7_1.htm", Site + "/yousheng/play_7_2.htm" }));
}

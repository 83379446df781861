#include "catalogue/CatalogueListParser.h"

#include "core/Gbk.h"
#include "core/RegexEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

const std::string Site = "http://site.test";

std::string fixture(const char* name)
{
    std::ifstream in(std::string(SONGTAO_FIXTURES) + "/catalogue/" + name, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::string utf8(const std::string& gbkBytes) { return fromGbk(gbkBytes).toStdString(); }

std::vector<BookEntry> parse(const std::string& page, int tab, CountRule rule)
{
    RegexEngine regex;
    auto entries = parseCatalogueList(page, tab, Site, rule, regex);
    EXPECT_TRUE(entries.has_value());
    return entries.value_or(std::vector<BookEntry> {});
}

} // namespace

TEST(CatalogueListParser, ListPageRowHasEveryField)
{
    const auto rows = parse(fixture("list-page.htm"), 0, CountRule::ListPage);
    ASSERT_EQ(rows.size(), 2u); // the empty title and the storytelling word are skipped on the novel tab
    EXPECT_EQ(utf8(rows[0].title), "鬼吹灯");
    EXPECT_EQ(utf8(rows[0].count), "共45集");
    EXPECT_EQ(utf8(rows[0].update), "2024-01-05更新");
    EXPECT_EQ(rows[0].play, "");
    EXPECT_EQ(rows[0].bookPageAddress, Site + "/yousheng/123/play_123_0.htm");
    EXPECT_EQ(rows[0].coverAddress, Site + "/pic/123.gif");
}

TEST(CatalogueListParser, TheTwoCountRulesDifferOnATitleHoldingTheirCharacters)
{
    const std::string page = fixture("list-page.htm");
    const auto listRows = parse(page, 0, CountRule::ListPage);
    const auto startRows = parse(page, 0, CountRule::StartUp);
    ASSERT_EQ(listRows.size(), 2u);
    ASSERT_EQ(startRows.size(), 4u); // start-up keeps every fragment, even one with an empty title
    EXPECT_EQ(utf8(listRows[1].title), "共和国往事集");
    EXPECT_EQ(utf8(listRows[1].count), "共8集");
    // Between the first 共 and the first 集, both inside the title.
    EXPECT_EQ(utf8(startRows[1].count), "共和国往事集");
    EXPECT_EQ(utf8(startRows[0].count), "共45集");
    // The empty-titled book still gets its other cells in its own row.
    EXPECT_EQ(startRows[2].title, "");
    EXPECT_EQ(startRows[2].bookPageAddress, Site + "/yousheng/5/play_5_0.htm");
    EXPECT_EQ(utf8(startRows[2].count), "共3集");
}

TEST(CatalogueListParser, StorytellingTabCutsItsOwnWordAndFolder)
{
    const auto rows = parse(fixture("list-page.htm"), 1, CountRule::ListPage);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(utf8(rows[0].title), "单田芳");
    EXPECT_EQ(rows[0].bookPageAddress, Site + "/pingshu/9/play_9_0.htm");
    EXPECT_EQ(utf8(rows[0].count), "共120集");
}

TEST(CatalogueListParser, PageWithoutFragmentsGivesNoRows)
{
    EXPECT_TRUE(parse(fixture("no-fragment.htm"), 0, CountRule::ListPage).empty());
    EXPECT_TRUE(parse("", 0, CountRule::StartUp).empty());
}

TEST(CatalogueListParser, FragmentMissingMarkersFollowsTheCutRules)
{
    // No title attribute, no count brackets, no picture: Find gives -1 and Mid decides.
    const std::string fragment = " href=\"disp_42.htm\">" + gbkFromUtf8("无名");
    const BookEntry entry = bookEntryFromFragment(fragment, 0, Site, CountRule::ListPage);
    EXPECT_EQ(entry.title, "");
    EXPECT_EQ(utf8(entry.count), "共集");
    EXPECT_EQ(entry.update, "");
    EXPECT_EQ(entry.coverAddress, Site); // the cover cut is empty
}

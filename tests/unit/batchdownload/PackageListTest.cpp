// The download site's pages cut into rows and the package address.
#include "batchdownload/PackageList.h"

#include "core/Gbk.h"
#include "core/RegexEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps the page's bytes and line breaks as stored. A missing file is reported by
// name, and the test goes on with an empty string.
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(SONGTAO_FIXTURES) + "/batchdownload/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Literals here are UTF-8 while the parser works on GBK bytes, so input and expected text both
// pass through this.
std::string g(const char* utf8) { return gbkFromUtf8(utf8); }

TEST(ParsePackageList, CategoryPageGivesSummaryPageCountAndRows)
{
    RegexEngine regex;
    const PackageListPage page = parsePackageList(fixture("list_page.html"), regex);

    EXPECT_EQ(page.summary, g("共736部"));
    // The page count is kept as text, which lets a page without one give an empty string instead
    // of a number.
    EXPECT_EQ(page.pageCount, "25");
    // An assertion rather than an expectation, since the indexing below would run past the end of
    // a shorter list.
    ASSERT_EQ(page.entries.size(), 4u);

    EXPECT_EQ(page.entries[0].title, g("鬼吹灯"));
    EXPECT_EQ(page.entries[0].episodes, g("56集"));
    EXPECT_EQ(page.entries[0].address, "/down/d_123.html");

    EXPECT_EQ(page.entries[1].title, g("盗墓笔记"));
    EXPECT_EQ(page.entries[1].episodes, g("120集"));
    EXPECT_EQ(page.entries[1].address, "/down/d_4567.html");

    // No 播音 in the title attribute: the row is still there, with an empty title.
    EXPECT_EQ(page.entries[2].title, "");
    // The missing title costs only that field: episodes and address are cut independently of it.
    EXPECT_EQ(page.entries[2].episodes, g("8集"));
    EXPECT_EQ(page.entries[2].address, "/down/d_89.html");

    // Nothing in bold: empty episodes.
    EXPECT_EQ(page.entries[3].title, g("雪中悍刀行"));
    EXPECT_EQ(page.entries[3].episodes, "");
    EXPECT_EQ(page.entries[3].address, "/down/d_90.html");
}

// An empty category differs from a page that is not a list at all: the summary and a page count of
// "1" are still found.
TEST(ParsePackageList, PageWithoutEntriesGivesNoRows)
{
    RegexEngine regex;
    const PackageListPage page = parsePackageList(fixture("empty_list_page.html"), regex);
    EXPECT_TRUE(page.entries.empty());
    EXPECT_EQ(page.summary, g("共0部"));
    EXPECT_EQ(page.pageCount, "1");
}

TEST(ParsePackageList, PageWithoutMarkersGivesBareSummaryAndNoCount)
{
    RegexEngine regex;
    const PackageListPage page = parsePackageList(g("<html><body>服务器繁忙</body></html>"), regex);
    // The unit character remains even when nothing was cut in front of it, so an empty summary is
    // no sign of a failed page.
    EXPECT_EQ(page.summary, g("部"));
    EXPECT_EQ(page.pageCount, "");
    EXPECT_TRUE(page.entries.empty());
}

TEST(ParsePackageList, EntriesAreTakenInPageOrderAcrossLineBreaks)
{
    RegexEngine regex;
    // The first row has a line break inside its link, and the second lacks the closing span tag.
    // Both must still be found, and neither may swallow the other.
    const std::string text = g("<li><span><a href='/yousheng/down1.html' target=_blank title='《甲》播音：某'>\r\n"
                               "《甲》</a></span><b>1集</b></li>\r\n<li><span><a href='/yousheng/down2.html' "
                               "target=_blank title='《乙》播音：某'></a><b>2集</b></li>");
    const PackageListPage page = parsePackageList(text, regex);
    ASSERT_EQ(page.entries.size(), 2u);
    EXPECT_EQ(page.entries[0].title, g("甲"));
    EXPECT_EQ(page.entries[0].address, "/down/d_1.html");
    EXPECT_EQ(page.entries[1].title, g("乙"));
    EXPECT_EQ(page.entries[1].episodes, g("2集"));
}

// One entry and its expected cuts. All fields are written in UTF-8, and the loop converts those
// that may hold Chinese text.
struct EntryCase {
    const char* entry;
    const char* title;
    const char* episodes;
    const char* address;
};

TEST(ParsePackageEntry, CutsByTheMarkers)
{
    const EntryCase cases[] = {
        { "<a href='/yousheng/down123.html' target=_blank title='《三国》播音：袁阔成'><b>365回</b>", "三国", "365回",
            "/down/d_123.html" },
        // Neither <b> nor </b>: empty episodes.
        { "<a href='/yousheng/down7.html' target=_blank title='《水浒》播音：单田芳'>", "水浒", "", "/down/d_7.html" },
        // Without target= the address cut has no end.
        { "<a href='/yousheng/down7.html' title='《水浒》播音：单田芳'>", "水浒", "", "" },
        // An address elsewhere on the site keeps its form.
        { "<a href='/other/x.html' target=_blank title='《红楼》播音：某'>", "红楼", "", "/other/x.html" },
    };
    for (const EntryCase& c : cases) {
        // Calls the row parser directly, so a failure here points at the cutting and not at how
        // the page is split into rows.
        const PackageEntry row = parsePackageEntry(g(c.entry));
        EXPECT_EQ(row.title, g(c.title)) << c.entry;
        EXPECT_EQ(row.episodes, g(c.episodes)) << c.entry;
        // The address needs no conversion because it is plain ASCII, which has the same bytes in
        // GBK.
        EXPECT_EQ(row.address, c.address) << c.entry;
    }
}

TEST(CutPackageAddress, TakesTheAddressBetweenTheQuotes)
{
    EXPECT_EQ(cutPackageAddress(fixture("package_page.html")), "http://127.0.0.1:8765/dl/files/guichuideng-52000.zip");
    // The end marker is the page's own Chinese script comment, so the input must be GBK for it to
    // match.
    EXPECT_EQ(cutPackageAddress(g("var fUrl= \"http://h/a.zip\"; //此处为文件实际下载地址")), "http://h/a.zip");
}

TEST(CutPackageAddress, MissingClosingMarkerGivesNothing)
{
    // The opening marker alone is not enough: without an end the result is empty, not the rest of
    // the page.
    EXPECT_EQ(cutPackageAddress(fixture("package_page_no_marker.html")), "");
    // The closing marker before the opening one: nothing either.
    EXPECT_EQ(cutPackageAddress(g("//此处为文件实际下载地址 var fUrl= \"http://h/a.zip\"; ")), "");
}

TEST(CutPackageAddress, MissingOpeningMarkerCutsFromByteTen)
{
    // The digits fill offsets 0 to 9, and the result keeps the "9", so the cut starts at offset 9,
    // the tenth byte. Callers therefore cannot take a non-empty result as proof that the opening
    // marker was there.
    EXPECT_EQ(cutPackageAddress(g("0123456789http://h/b.zip\"; //此处为文件实际下载地址")), "9http://h/b.zip");
}

} // namespace

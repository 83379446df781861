// The stand-in must serve pages that cut exactly as the program cuts them, log what it is sent and
// misbehave on request. These tests talk to it over loopback with a plain HTTP client and cut the
// pages with the byte rules the program's parsers follow.
#include "DemoSite.h"

#include "Encoding.h"
#include "Media.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

namespace {

using demosite::gbk;

// 1-based position of m in t, moving over double-byte characters as a whole; -1 when missing.
int findGbk(const std::string& t, const std::string& m)
{
    // An empty marker follows the same convention as Find: position 1, or -1 in an empty text.
    if (m.empty())
        return t.empty() ? -1 : 1;
    // The marker's length is added to i instead of being subtracted from the text's size, because
    // an unsigned difference would wrap when the marker is the longer one.
    for (size_t i = 0; i + m.size() <= t.size();) {
        if (t.compare(i, m.size(), m) == 0)
            return static_cast<int>(i) + 1;
        i += static_cast<unsigned char>(t[i]) >= 0x80 ? 2 : 1;
    }
    return -1;
}

std::string mid(const std::string& t, int start, int length)
{
    // Out-of-range starts and lengths give an empty text, so a position computed from a missing
    // marker can be passed in unchecked. A length beyond the end is clipped by substr.
    if (start < 1 || start > static_cast<int>(t.size()) || length <= 0)
        return {};
    return t.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length));
}

// The text starting k bytes after the start of a and ending just before b.
std::string cut(const std::string& t, const std::string& a, int k, const std::string& b)
{
    // A missing marker enters the sum as -1. Without b the length is negative and the result
    // empty; without a the cut starts at byte k - 1.
    return mid(t, findGbk(t, a) + k, findGbk(t, b) - findGbk(t, a) - k);
}

std::string upTo(const std::string& t, const std::string& m)
{
    // n is the position of the marker's last byte. When the marker is missing it becomes the
    // marker's length minus 2, and the next line limits it to the range of the text.
    int n = findGbk(t, m) + static_cast<int>(m.size()) - 1;
    return n <= 0 ? std::string() : t.substr(0, static_cast<size_t>(std::min<int>(n, static_cast<int>(t.size()))));
}

// The group texts of a non-greedy "open(.*?)close" over the whole page.
std::vector<std::string> between(const std::string& page, const std::string& open, const std::string& close)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        // This is a plain byte search, not findGbk, so the delimiters passed in should be ones
        // that cannot begin on the second byte of a character, such as those starting with "<".
        size_t s = page.find(open, at);
        if (s == std::string::npos)
            break;
        // An opening without a closing ends the search and its fragment is dropped.
        size_t e = page.find(close, s + open.size());
        if (e == std::string::npos)
            break;
        parts.push_back(page.substr(s + open.size(), e - s - open.size()));
        // Searching goes on behind the closing delimiter, so fragments do not overlap.
        at = e + close.size();
    }
    return parts;
}

// What the program sends for an address holding raw GBK: bytes >= 0x80 and blanks as %XX.
std::string encodeForSending(const std::string& address)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : address) {
        // char may be signed; without the cast a GBK byte would be negative, fail the comparison
        // and give a wrong index into the digits.
        auto c = static_cast<unsigned char>(ch);
        // "%" is passed through, so an address that is already escaped is not escaped twice.
        if (c >= 0x80 || c == ' ') {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// Each test gets its own running site, so log counts and faults start from nothing. The helpers
// read the port and base addresses from the site and can only be used once SetUp has started it.
class DemoSiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DemoSite::Options options;
        options.hangLimitMs = 5000;
        m_site = std::make_unique<DemoSite>(options);
        // A fatal failure in SetUp makes googletest skip the test body, so the tests need not
        // check that the site is up.
        ASSERT_TRUE(m_site->start());
    }

    // Both lines share one port and differ only in the loopback address. A new client is made for
    // each call, so settings changed on one do not carry over to another request.
    httplib::Client client(bool secondLine = false) const
    {
        httplib::Client c(secondLine ? "127.0.10.1" : "127.0.0.1", m_site->port());
        c.set_read_timeout(10, 0);
        return c;
    }

    // GET of a site-relative or absolute address; the program sends its addresses verbatim.
    httplib::Result get(const std::string& address, const httplib::Headers& headers = {}) const
    {
        std::string path = address;
        bool second = false;
        // An absolute address is reduced to its path, and its base decides which line is asked. An
        // address that matches neither base is sent unchanged as a path to the first line.
        if (address.starts_with(m_site->base())) {
            path = address.substr(m_site->base().size());
        } else if (address.starts_with(m_site->secondLineBase())) {
            path = address.substr(m_site->secondLineBase().size());
            second = true;
        }
        auto c = client(second);
        // Without this the library would encode the path itself, and the site would not receive
        // the raw or already escaped bytes the tests mean to send.
        c.set_url_encode(false);
        return c.Get(path, headers);
    }

    std::unique_ptr<DemoSite> m_site;
};

TEST_F(DemoSiteTest, CataloguePagesCutIntoTheListedBooks)
{
    struct Case {
        const char* folder;
        int category;
        int page;
        const char* kindWord;
    };
    // The last row asks for a page past the end of its category, where both the page and listedIds
    // must come out empty.
    for (const Case& c : { Case { "yousheng", 135, 1, "有声小说" }, Case { "pingshu", 144, 3, "评书" },
             Case { "yousheng", 129, 1, "有声小说" }, Case { "yousheng", 131, 6, "有声小说" } }) {
        SCOPED_TRACE(std::to_string(c.category) + "_" + std::to_string(c.page));
        auto res = get(
            "/" + std::string(c.folder) + "/lei_" + std::to_string(c.category) + "_" + std::to_string(c.page) + ".htm");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=gb2312");

        const auto fragments = between(res->body, "<dt><a", "</dd></dl>");
        const auto ids = DemoSite::listedIds(c.category, c.page);
        // The loop below indexes both lists with one counter, so a difference in size has to end
        // the test here.
        ASSERT_EQ(fragments.size(), ids.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            const std::string& e = fragments[i];
            const DemoSite::Book book = DemoSite::book(ids[i]);
            const std::string tq = "title=\"";
            const std::string kind = gbk(c.kindWord);
            // title=" is 7 bytes long, so the cut runs from behind the quote up to the kind word.
            // The page is GBK and the expected text UTF-8, hence the conversion.
            EXPECT_EQ(mid(e, findGbk(e, tq) + 7, findGbk(e, kind) - findGbk(e, tq) - 7), gbk(book.title));
            EXPECT_EQ(cut(e, gbk("[共"), 3, gbk("集]")), std::to_string(book.listedEpisodes));
            // The start skips the three bytes of 集] and three more. The length reaches four bytes
            // past the start of 更新, so that word is part of the expected text.
            EXPECT_EQ(mid(e, findGbk(e, gbk("集]")) + 6, findGbk(e, gbk("更新")) - findGbk(e, gbk("集]")) - 2),
                gbk(book.update));
            // The start skips href=" and the end falls two bytes before "title", which leaves out
            // the closing quote and the blank.
            EXPECT_EQ(mid(e, findGbk(e, "href=") + 6, findGbk(e, "title") - findGbk(e, "href=") - 8),
                "disp_" + std::to_string(ids[i]) + ".htm");
            // Here the length reaches three bytes past the start of "gif", so the extension stays
            // in the result.
            EXPECT_EQ(mid(e, findGbk(e, "src=") + 5, findGbk(e, "gif") - findGbk(e, "src=") - 2),
                "/pic/" + std::to_string(ids[i]) + ".gif");
        }
    }
    // The documented first book of the start-up list, and the page past the end.
    EXPECT_EQ(DemoSite::listedIds(135, 1).front(), 135001);
    EXPECT_TRUE(DemoSite::listedIds(131, 6).empty());
}

TEST_F(DemoSiteTest, StartupCountRuleDiffersForTitlesHoldingTheCountCharacters)
{
    auto res = get("/yousheng/lei_135_1.htm");
    ASSERT_TRUE(res);
    // Counts the books for which searching without the brackets gives another number. Both rules
    // take the first match in the fragment, so a 共 or 集 earlier in the entry shifts only the rule
    // without brackets.
    int differing = 0;
    for (const std::string& e : between(res->body, "<dt><a", "</dd></dl>")) {
        std::string listRule = cut(e, gbk("[共"), 3, gbk("集]"));
        std::string startupRule = cut(e, gbk("共"), 2, gbk("集"));
        differing += listRule != startupRule;
    }
    EXPECT_EQ(differing, 2);
}

TEST_F(DemoSiteTest, PlayAddressesLeadToEpisodePagesWhoseMediaPlaysOnBothLines)
{
    struct Case {
        const char* bookPage;
        bool storytelling;
        int id;
    };
    for (const Case& c : { Case { "/yousheng/135002/play_135002_0.htm", false, 135002 },
             Case { "/pingshu/136003/play_136003_0.htm", true, 136003 } }) {
        SCOPED_TRACE(c.bookPage);
        auto res = get(c.bookPage);
        ASSERT_TRUE(res);
        const std::string& p = res->body;
        // The offset of 11 is the 7 bytes of "strong>" plus the 4 bytes of 介绍.
        EXPECT_NE(
            cut(p, gbk("strong>介绍"), 11, "<br /></div>").find(gbk(DemoSite::book(c.id).title)), std::string::npos);

        std::string prefix;
        std::string key;
        if (c.storytelling) {
            // The marker is exactly 29 bytes, so the cut begins with the value of flei. The next
            // line puts the path back in front and keeps everything up to and including
            // "filename=".
            std::string f = cut(p, "play/pingshu/geturl.asp?flei=", 29, "\" width=\"400\"></IFRAME>");
            prefix = "/play/pingshu/geturl.asp?flei=" + upTo(f, "filename=");
        } else {
            // The marker has 13 bytes and the offset is 15, so two more bytes are skipped before
            // the address begins. Key and prefix are then cut from this shorter text, not from the
            // whole page.
            std::string s = cut(p, "playurl_media", 15, "\";\r\n</script>");
            key = cut(s, "&rand=", 6, "&nexturl");
            prefix = upTo(s, "filename=");
            EXPECT_EQ(key, DemoSite::randomKey(c.id));
        }
        const auto entries = between(p, "<li><div class=\"b2\"><a", "</a></div>");
        ASSERT_EQ(entries.size(), 3u);
        for (size_t i = 0; i < entries.size(); ++i) {
            const std::string& e = entries[i];
            // The cut ends three bytes past the start of "htm", so the link keeps its extension.
            // The name on the next line starts two bytes behind that "htm" and keeps its "mp3" in
            // the same way.
            std::string link = mid(e, findGbk(e, "href") + 6, findGbk(e, "htm") - findGbk(e, "href") - 3);
            std::string name = mid(e, findGbk(e, "htm") + 5, findGbk(e, "mp3") - findGbk(e, "htm") - 2);
            EXPECT_EQ(name, gbk("第" + std::to_string(i + 1) + "集.mp3"));
            // The two kinds of book need different addresses. Storytelling passes the full path of
            // the next page and no key; the other kind passes the key cut from the page and only
            // the bare link.
            std::string address = c.storytelling
                ? m_site->base() + prefix + name + "&nexturl=/pingshu/" + std::to_string(c.id) + "/" + link
                : m_site->base() + prefix + name + "&rand=" + key + "&nexturl=" + link;

            // Sent raw and sent encoded, and through the favourites flow's address: the same page.
            for (const std::string& sent :
                { encodeForSending(address), address, m_site->base() + "/yousheng/" + link }) {
                auto episode = get(sent);
                ASSERT_TRUE(episode);
                ASSERT_EQ(episode->status, 200);
                const std::string& page = episode->body;
                // The marker is 9 bytes long including the opening quote, which is why the cut
                // below starts at open + 9. The closing marker begins with the quote that ends the
                // address.
                int open = findGbk(page, "url[3]= \"");
                int close = findGbk(page, "\";\r\nvar xianlu= new Array();");
                std::string media = mid(page, open + 9, close - open - 9);
                EXPECT_EQ(media, DemoSite::mediaPath(c.id, static_cast<int>(i) + 1));

                const std::string domain = m_site->catalogueDomain();
                for (int line : { 1, 2 }) {
                    int at = findGbk(page, "url[" + std::to_string(line) + "]=");
                    // The search starts at this line's own entry, since the domain may also occur
                    // earlier in the page. substr wants a 0-based index, hence at - 1, and the
                    // same amount turns the result back into a page position: with the entry at
                    // 101 and the domain at 21 of the rest, d is 121.
                    int d = findGbk(page.substr(static_cast<size_t>(at - 1)), domain) + at - 1;
                    // The text between the entry and the domain holds the scheme and the host's
                    // first part, so adding the domain gives the full base address.
                    std::string base = mid(page, at + 9, d - at - 9) + domain;
                    EXPECT_EQ(base, line == 1 ? m_site->base() : m_site->secondLineBase());
                }
            }
        }
    }
    for (const std::string& base : { m_site->base(), m_site->secondLineBase() }) {
        auto media = get(base + DemoSite::mediaPath(135002, 1));
        ASSERT_TRUE(media);
        EXPECT_EQ(media->status, 200);
        EXPECT_EQ(media->get_header_value("Content-Type"), "audio/wav");
        EXPECT_EQ(media->body.size(), demosite::clipSize());
        EXPECT_EQ(media->body.substr(0, 4), "RIFF");
    }
}

TEST_F(DemoSiteTest, VariantBooksBreakTheirPagesAsDocumented)
{
    // Returns the episode entries of a book's play page, or an empty list when the request itself
    // fails.
    auto entriesOf = [&](int id) {
        auto res = get("/yousheng/" + std::to_string(id) + "/play_" + std::to_string(id) + "_0.htm");
        return res ? between(res->body, "<li><div class=\"b2\"><a", "</a></div>") : std::vector<std::string>();
    };
    EXPECT_TRUE(entriesOf(129902).empty());
    EXPECT_EQ(entriesOf(129904).size(), 30u);
    const auto odd = entriesOf(129903);
    ASSERT_EQ(odd.size(), 3u);
    // Without "mp3" the position is -1, so the name cut used for ordinary entries would get a
    // negative length and come out empty.
    EXPECT_EQ(findGbk(odd[1], "mp3"), -1);

    auto noMarkers = get("/yousheng/play_129901_1.htm");
    ASSERT_TRUE(noMarkers);
    EXPECT_EQ(findGbk(noMarkers->body, "url[3]= \""), -1);
}

TEST_F(DemoSiteTest, SearchEchoesTheGbkKeywordAndHasNoListForNoResults)
{
    // The keyword is turned into GBK before it is escaped, so the escapes stand for GBK bytes and
    // not for UTF-8.
    auto res = get("/search1.asp?mainlei=1&lei=0&keyword=" + demosite::percentEncode(gbk("相声")));
    ASSERT_TRUE(res);
    // The marker includes the line break, so the site has to write CR LF right after the tag.
    int a = findGbk(res->body, "<dl class=\"singerlist1\">\r\n");
    int b = findGbk(res->body, "<!--footer-->");
    ASSERT_GT(a, 0);
    // Only the part from the list's opening tag to the footer is searched, which keeps list items
    // elsewhere on the page out of the hits.
    const auto hits = between(mid(res->body, a, b - a), "<li", "</li>");
    const auto expected = DemoSite::searchHits(1, "相声");
    ASSERT_EQ(hits.size(), expected.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        std::string t = hits[i];
        // With the closing link tags removed, the last ">" in the entry stands directly before the
        // title. Each pass removes the four bytes of one tag until find returns npos.
        for (size_t at; (at = t.find("</a>")) != std::string::npos;)
            t.erase(at, 4);
        EXPECT_EQ(t.substr(t.rfind('>') + 1), gbk(expected[i].title));
        EXPECT_EQ(mid(t, findGbk(t, "<a href=") + 9, findGbk(t, "htm") - findGbk(t, "<a href=") - 6),
            expected[i].folder + "/disp_" + std::to_string(expected[i].id) + ".htm");
    }
    EXPECT_EQ(expected.front().title, "相声");

    auto none = get("/search1.asp?mainlei=0&lei=0&keyword=" + demosite::percentEncode(gbk("无结果")));
    ASSERT_TRUE(none);
    // The list tag itself must be absent, not merely empty, because the program looks for that
    // tag.
    EXPECT_EQ(findGbk(none->body, "<dl class=\"singerlist1\">\r\n"), -1);
}

TEST_F(DemoSiteTest, DownloadListLeadsToPackagePagesAndTheirFiles)
{
    auto list = get("/dl/fenlei/50_1.html");
    ASSERT_TRUE(list);
    const std::string& p = list->body;
    std::string summary
        = mid(p, findGbk(p, "<p align=left>"), findGbk(p, gbk("</b>部")) - findGbk(p, "<p align=left>"));
    EXPECT_NE(summary.find("736"), std::string::npos);
    // The offset of 15 is the length of the whole first marker. The expected 25 fits the 736
    // above: divided by the 30 in the closing marker and rounded up.
    EXPECT_EQ(cut(p, "</font></b>/<b>", 15, "</b> <b>30</b>"), "25");

    const auto entries = between(p, "<li><span>", "</li>");
    const auto packages = DemoSite::packages(50, 1);
    ASSERT_EQ(entries.size(), packages.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& s = entries[i];
        // The start skips the 6 bytes of "title=" and 3 more, and the end falls two bytes before
        // 播音.
        std::string title = mid(s, findGbk(s, "title=") + 9, findGbk(s, gbk("播音")) - 2 - findGbk(s, "title=") - 9);
        // The fifth entry is the odd one out: its title has to cut to an empty text, although the
        // package itself is listed like the others.
        EXPECT_EQ(title, i == 4 ? std::string() : gbk(packages[i].title));
        EXPECT_EQ(cut(s, "<b>", 3, "</b>"), gbk(std::to_string(packages[i].episodes) + "集"));
        std::string address
            = mid(s, findGbk(s, "<a href=") + 9, findGbk(s, "target=") - 2 - findGbk(s, "<a href=") - 9);
        EXPECT_EQ(address, m_site->downloadSite() + "/yousheng/down" + std::to_string(packages[i].id) + ".html");
    }

    // Packages 1 and 2 lead to a file, while the page of package 7 names none, so the cut must
    // give an empty address and there is nothing to fetch.
    for (int index : { 1, 2, 7 }) {
        const int id = 50000 + index;
        auto page = get(m_site->downloadSite() + "/down/d_" + std::to_string(id) + ".html");
        ASSERT_TRUE(page);
        const std::string& t = page->body;
        // The closing marker is a script comment in the page, converted to GBK for the search. The
        // start skips the 9 bytes of "var fUrl=" and 2 more, and the end falls 3 bytes before the
        // comment.
        std::string file = mid(t, findGbk(t, "var fUrl=") + 11,
            findGbk(t, gbk("//此处为文件实际下载地址")) - 3 - findGbk(t, "var fUrl=") - 11);
        if (index == 7) {
            EXPECT_EQ(file, "");
            continue;
        }
        EXPECT_EQ(file, m_site->packageFileAddress(id));
        auto bytes = get(file);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->status, 200);
        EXPECT_EQ(static_cast<int64_t>(bytes->body.size()), DemoSite::packageFileSize(id));
    }
}

TEST_F(DemoSiteTest, PackageFilesNamedInGbkOrWithBlanksAreServedFromTheirEscapedAddress)
{
    const auto packages = DemoSite::packages(50, 1);
    // index counts packages from 1 while the vector counts from 0, so index 8 belongs to
    // packages[7]. The three names cover GBK with a blank, GBK alone, and plain letters with
    // blanks.
    const struct {
        int index;
        std::string name; // UTF-8, before the size
    } cases[] = {
        { 8, packages[7].title + " 全集" },
        { 9, packages[8].title },
        { 10, "pkg50010 part 1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const DemoSite::Package& package = packages[static_cast<size_t>(c.index - 1)];
        // Names end in the size in bytes, so for package 10 the name is "pkg50010 part 1-", the
        // size and ".zip".
        const std::string fileName = gbk(c.name) + "-" + std::to_string(package.fileSize) + ".zip";
        EXPECT_EQ(package.fileName, fileName);
        // The address carries the raw GBK bytes and blanks. They are escaped only when it is sent,
        // as a blank cannot stand inside an HTTP request target.
        EXPECT_EQ(m_site->packageFileAddress(package.id), m_site->base() + "/dl/files/" + fileName);

        auto page = get(m_site->downloadSite() + "/down/d_" + std::to_string(package.id) + ".html");
        ASSERT_TRUE(page);
        const std::string& t = page->body;
        const std::string file = mid(t, findGbk(t, "var fUrl=") + 11,
            findGbk(t, gbk("//此处为文件实际下载地址")) - 3 - findGbk(t, "var fUrl=") - 11);
        EXPECT_EQ(file, m_site->packageFileAddress(package.id));

        auto whole = get(encodeForSending(file));
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->status, 200);
        ASSERT_EQ(static_cast<int64_t>(whole->body.size()), package.fileSize);
        auto rest = get(encodeForSending(file), { { "Range", "bytes=1000-" } });
        ASSERT_TRUE(rest);
        EXPECT_EQ(rest->status, 206);
        // The last position in Content-Range is inclusive, hence the size minus 1, while the
        // number after the slash is the full size.
        EXPECT_EQ(rest->get_header_value("Content-Range"),
            "bytes 1000-" + std::to_string(package.fileSize - 1) + "/" + std::to_string(package.fileSize));
        EXPECT_EQ(rest->body, whole->body.substr(1000));
    }
}

TEST_F(DemoSiteTest, LogKeepsWhatEachRequestSent)
{
    // The query has a name but no value, and the log must keep it exactly so.
    auto first = get("/maker/?bofangcishu", { { "X-Probe", "one two" } });
    ASSERT_TRUE(first);
    auto second = client(true);
    // With encoding off the escapes reach the site as written, so the logged target can be
    // compared byte for byte.
    second.set_url_encode(false);
    ASSERT_TRUE(second.Get("/play/yousheng/geturl.asp?filename=%B5%DA1&nexturl=play_1_1.htm"));
    ASSERT_TRUE(client().Post("/maker/book", "name=a&text=b", "application/x-www-form-urlencoded"));
    // Control requests stay out of the log.
    ASSERT_TRUE(client().Get("/__log"));

    const auto log = m_site->requests();
    // Three requests were logged although four were sent. The size is asserted because the checks
    // below index the entries.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].target, "/maker/?bofangcishu");
    // The header was sent as "X-Probe", so this lookup also shows that letter case in header names
    // does not matter.
    EXPECT_EQ(log[0].header("x-probe"), "one two");
    EXPECT_EQ(log[0].line, 1);
    EXPECT_EQ(log[1].target, "/play/yousheng/geturl.asp?filename=%B5%DA1&nexturl=play_1_1.htm");
    EXPECT_EQ(log[1].line, 2);
    EXPECT_EQ(log[2].method, "POST");
    EXPECT_EQ(log[2].body, "name=a&text=b");

    auto text = client().Get("/__log");
    ASSERT_TRUE(text);
    // The text form separates its fields with tabs, and the line a request came in on appears as a
    // field of its own.
    EXPECT_NE(text->body.find("GET /maker/?bofangcishu\t@line: 1\t"), std::string::npos);
    EXPECT_NE(text->body.find("\tX-Probe: one two"), std::string::npos);

    m_site->clearLog();
    EXPECT_TRUE(m_site->requests().empty());
}

TEST_F(DemoSiteTest, ByteRangesOfPackageFiles)
{
    // The number in the name sets the size of the file served, so the ranges below can be written
    // for exactly 5000 bytes.
    const std::string path = "/dl/files/sample-5000.zip";
    auto whole = get(path);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->body.size(), 5000u);

    struct Case {
        const char* range;
        int status;
        const char* contentRange;
        size_t from;
        size_t length;
    };
    // "-100" asks for the last hundred bytes, so it starts at 4900. An end past the file is cut to
    // 4999, the last position. A start of 5000 is already past it and gives 416, where the zero
    // length makes the expected body empty.
    for (const Case& c : {
             Case { "bytes=1000-", 206, "bytes 1000-4999/5000", 1000, 4000 },
             Case { "bytes=10-19", 206, "bytes 10-19/5000", 10, 10 },
             Case { "bytes=-100", 206, "bytes 4900-4999/5000", 4900, 100 },
             Case { "bytes=4999-9999", 206, "bytes 4999-4999/5000", 4999, 1 },
             Case { "bytes=5000-", 416, "bytes */5000", 0, 0 },
         }) {
        SCOPED_TRACE(c.range);
        auto res = get(path, { { "Range", c.range } });
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange);
        EXPECT_EQ(res->body, whole->body.substr(c.from, c.length));
    }

    // A server may ignore Range and answer 200 with everything; a client that resumes a download
    // has to notice this by the status.
    DemoSite::Fault ignore;
    ignore.prefix = "/dl/files/";
    ignore.ignoreRange = true;
    m_site->setFault(ignore);
    auto res = get(path, { { "Range", "bytes=1000-" } });
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, whole->body);
}

TEST_F(DemoSiteTest, FaultsShapeTheAnswersOfTheirPrefixOnly)
{
    const std::string path = "/dl/files/f-3000.zip";
    auto whole = get(path);
    ASSERT_TRUE(whole);

    DemoSite::Fault status;
    status.prefix = "/dl/files/f";
    status.status = 503;
    status.times = 1;
    m_site->setFault(status);
    EXPECT_EQ(get(path)->status, 503);
    EXPECT_EQ(get(path)->status, 200) << "a fault limited to one request ends after it";

    // This prefix is shorter than the one before it, but the earlier fault has used up its single
    // request and no longer takes the answer.
    DemoSite::Fault drop;
    drop.prefix = "/dl/files/";
    drop.dropAfterBytes = 1000;
    m_site->setFault(drop);
    std::string received;
    // The receiver collects the bytes as they arrive, since the call itself ends in an error and
    // returns no response to read them from.
    auto dropped = client().Get(path, [&](const char* data, size_t n) {
        received.append(data, n);
        return true;
    });
    EXPECT_FALSE(dropped) << "the body ends before its announced length";
    EXPECT_EQ(received, whole->body.substr(0, 1000));
    EXPECT_EQ(get("/maker/tv.htm")->status, 200) << "other prefixes are untouched";

    // Both ways of sending a body without an announced length must still deliver it whole. Setting
    // a fault for the same prefix replaces the previous one, so the drop no longer acts here.
    for (auto length : { DemoSite::Fault::Length::Chunked, DemoSite::Fault::Length::CloseDelimited }) {
        DemoSite::Fault noLength;
        noLength.prefix = "/dl/files/";
        noLength.length = length;
        m_site->setFault(noLength);
        auto res = get(path);
        ASSERT_TRUE(res);
        EXPECT_FALSE(res->has_header("Content-Length"));
        EXPECT_EQ(res->body, whole->body);
    }

    DemoSite::Fault refuse;
    refuse.prefix = "/dl/files/";
    refuse.refuse = true;
    m_site->setFault(refuse);
    // A refused request gives an empty result without a status, so the result itself is tested.
    EXPECT_FALSE(get(path));

    // The longer prefix wins over the refusal.
    DemoSite::Fault teapot;
    teapot.prefix = "/dl/files/f-";
    teapot.status = 418;
    m_site->setFault(teapot);
    EXPECT_EQ(get(path)->status, 418);

    m_site->clearFaults();
    EXPECT_EQ(get(path)->body, whole->body);
    // The log ends with the request just made, so clearing the faults does not stop later requests
    // from being recorded.
    EXPECT_EQ(m_site->requests().back().target, path);
}

TEST_F(DemoSiteTest, FaultsCanBeSetOverHttp)
{
    // The prefix is itself a query value, so its slashes are escaped. It covers the pages of
    // category 135 and leaves category 129 alone.
    ASSERT_TRUE(client().Get("/__fault?prefix=%2Fyousheng%2Flei_135&status=404"));
    EXPECT_EQ(get("/yousheng/lei_135_1.htm")->status, 404);
    EXPECT_EQ(get("/yousheng/lei_129_1.htm")->status, 200);
    ASSERT_TRUE(client().Get("/__fault/clear"));
    EXPECT_EQ(get("/yousheng/lei_135_1.htm")->status, 200);
}

TEST_F(DemoSiteTest, HungRequestGetsNoAnswerAndStopStillEnds)
{
    DemoSite::Fault hang;
    hang.prefix = "/maker/new.htm";
    hang.hang = true;
    m_site->setFault(hang);
    auto c = client();
    // One second instead of the usual ten, so the client gives up long before the five-second
    // limit set in SetUp.
    c.set_read_timeout(1, 0);
    EXPECT_FALSE(c.Get("/maker/new.htm"));
    // The request is logged on arrival, not when it is answered, so a hung one is counted too.
    ASSERT_EQ(m_site->requests().size(), 1u);
    // Called here and not left to the fixture, so that stopping is tried right after a request
    // that got no answer.
    m_site->stop();
}

TEST_F(DemoSiteTest, LiveRadioStreamsWithoutLengthAndTheDeadStationRefuses)
{
    std::string received;
    httplib::Headers headers;
    auto res = client().Get(
        "/radio/live/2",
        [&](const httplib::Response& response) {
            // The headers are copied when they arrive, because the call below ends in an error and
            // its result cannot be asked for them.
            headers = response.headers;
            return true;
        },
        [&](const char* data, size_t n) {
            received.append(data, n);
            // Returning false cancels the transfer once 20000 bytes are in. Without it the call
            // would keep reading for as long as the stream runs.
            return received.size() < 20000;
        });
    EXPECT_FALSE(res) << "the stream never ends on its own";
    EXPECT_EQ(headers.count("Content-Length"), 0u);
    // The checks below read up to byte 12, so the amount received is asserted first. 44 bytes is
    // the size of a plain WAV header.
    ASSERT_GE(received.size(), 44u);
    EXPECT_EQ(received.substr(0, 4), "RIFF");
    EXPECT_EQ(received.substr(8, 4), "WAVE");

    EXPECT_FALSE(client().Get("/radio/dead"));
    // A refused request gets no answer but still appears in the log, so a test can tell that it
    // reached the site.
    EXPECT_EQ(m_site->requests().back().target, "/radio/dead");
}

TEST_F(DemoSiteTest, CoverIsAGif)
{
    auto res = get("/pic/135001.gif");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/gif");
    EXPECT_EQ(res->body.substr(0, 6), "GIF89a");
    // A GIF ends with the trailer byte 0x3B, which is ";", so this shows that the picture was not
    // cut short.
    EXPECT_EQ(res->body.back(), ';');
}

} // namespace

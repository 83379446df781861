/*
 * Turns a catalogue page into BookEntry rows: a regular expression splits it into fragments, and
 * each field is then cut at byte distances from GBK markers. The offsets count bytes, two for each
 * Chinese character, so a marker and its offsets have to change together.
 */
#include "catalogue/CatalogueListParser.h"

#include "core/Gbk.h"
#include "core/RegexEngine.h"
#include "core/TextOps.h"

using namespace gbk;

namespace {

struct Markers {
    std::string titleQuote = "title=\"";
    std::string novelWord = gbkFromUtf8("有声小说");
    std::string storyWord = gbkFromUtf8("评书");
    std::string bracketCount = gbkFromUtf8("[共");
    std::string countBracket = gbkFromUtf8("集]");
    std::string total = gbkFromUtf8("共");
    std::string episodes = gbkFromUtf8("集");
    std::string updated = gbkFromUtf8("更新");
};

const Markers& markers()
{
    static const Markers m;
    return m;
}

std::string countOf(std::string_view e, CountRule rule)
{
    const Markers& m = markers();
    if (rule == CountRule::ListPage) {
        const int open = Find(e, m.bracketCount);
        // The marker is 3 GBK bytes: in "[共36集]" the markers lie at 0 and 5, so 2 bytes from 3
        // give "36".
        return Mid(e, open + 3, Find(e, m.countBracket) - open - 3);
    }
    const int open = Find(e, m.total);
    return Mid(e, open + 2, Find(e, m.episodes) - open - 2);
}

} // namespace

std::optional<std::vector<std::string>> catalogueFragments(std::string_view page, RegexEngine& regex)
{
    if (!regex.setPattern("<dt><a(.*?)</dd></dl>"))
        return std::nullopt;
    return regex.searchAll(page);
}

BookEntry bookEntryFromFragment(std::string_view e, int tab, const std::string& catalogueSite, CountRule rule)
{
    const Markers& m = markers();
    const std::string& kindWord = tab == 1 ? m.storyWord : m.novelWord;
    const char* folder = tab == 1 ? "/pingshu/" : "/yousheng/";

    BookEntry entry;
    const int title = Find(e, m.titleQuote);
    // The 7 bytes of title=" are skipped, and the title ends where the tab's kind word first
    // appears.
    entry.title = Mid(e, title + 7, Find(e, kindWord) - title - 7);
    entry.count = m.total + countOf(e, rule) + m.episodes;

    // The update text starts three bytes past "集]" (a short separator in the page).
    const int countEnd = Find(e, m.countBracket);
    // Of the 6 bytes skipped, 3 are "集]" itself; the length runs 4 bytes past the start of "更新" so
    // that the word stays in the text.
    entry.update = Mid(e, countEnd + 6, Find(e, m.updated) - countEnd - 2);

    // href="disp_123.htm" title=...: skip the opening quote, drop the closing quote and blank.
    const int href = Find(e, "href=");
    const std::string link = Mid(e, href + 6, Find(e, "title") - href - 8);
    const std::string id = Replace(Replace(link, "disp_", ""), ".htm", "");
    // "disp_123.htm" has become "123", which on the novel tab gives /yousheng/123/play_123_0.htm
    // after the site.
    entry.bookPageAddress = catalogueSite + folder + id + "/play_" + id + "_0.htm";

    const int src = Find(e, "src=");
    // Skips src=" and keeps "gif": for src="/a.gif" the markers are at 0 and 8, so 6 bytes from 5
    // give "/a.gif".
    entry.coverAddress = catalogueSite + Mid(e, src + 5, Find(e, "gif") - src - 2);
    return entry;
}

std::optional<std::vector<BookEntry>> parseCatalogueList(
    std::string_view page, int tab, const std::string& catalogueSite, CountRule rule, RegexEngine& regex)
{
    // Sets the shared engine's pattern and collects the fragments as strings before any entry is
    // cut.
    auto fragments = catalogueFragments(page, regex);
    if (!fragments)
        return std::nullopt;
    std::vector<BookEntry> entries;
    entries.reserve(fragments->size());
    for (const std::string& fragment : *fragments) {
        BookEntry entry = bookEntryFromFragment(fragment, tab, catalogueSite, rule);
        if (rule == CountRule::ListPage && entry.title.empty())
            continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

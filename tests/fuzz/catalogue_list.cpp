// The catalogue list parser on any page, with both count rules, for both lists.
#include "FuzzCheck.h"
#include "catalogue/CatalogueListParser.h"
#include "core/Gbk.h"
#include "core/RegexEngine.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Cuts the raw bytes into fragments once, then parses them as a list four times, one run for each
// pairing of tab and count rule, and compares the results. The fragment count is the yardstick:
// the start-up run must equal it and the list-page run may only fall below it. The regex engine
// and the GBK words are static, so they are built for the first input and reused by those after
// it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RegexEngine regex;
    static const std::string site = "http://127.0.0.1:8765";
    static const std::string total = gbkFromUtf8("共");
    static const std::string episodes = gbkFromUtf8("集");
    const std::string_view page(reinterpret_cast<const char*>(data), size);

    const auto fragments = catalogueFragments(page, regex);
    FUZZ_CHECK(fragments.has_value());
    for (const int tab : { 0, 1 }) {
        const std::string folder = site + (tab == 1 ? "/pingshu/" : "/yousheng/");
        const auto listed = parseCatalogueList(page, tab, site, CountRule::ListPage, regex);
        const auto startUp = parseCatalogueList(page, tab, site, CountRule::StartUp, regex);
        // Both results are dereferenced from here on, so an input that made either parse fail has
        // to stop at this check.
        FUZZ_CHECK(listed && startUp);
        // The start-up rule keeps every fragment; the list-page rule drops the untitled ones.
        FUZZ_CHECK(startUp->size() == fragments->size());
        FUZZ_CHECK(listed->size() <= startUp->size());
        for (const auto* entries : { &*listed, &*startUp }) {
            for (const BookEntry& entry : *entries) {
                FUZZ_CHECK(entry.count.starts_with(total) && entry.count.ends_with(episodes));
                FUZZ_CHECK(entry.bookPageAddress.starts_with(folder) && entry.bookPageAddress.ends_with("_0.htm"));
                FUZZ_CHECK(entry.coverAddress.starts_with(site));
                FUZZ_CHECK(entry.title.find('\0') == std::string::npos);
            }
        }
        for (const BookEntry& entry : *listed)
            FUZZ_CHECK(!entry.title.empty());
    }
    return 0;
}

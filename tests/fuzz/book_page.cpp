// A book page on any page: both lists' rules of the catalogue flow and the favourites flow.
#include "FuzzCheck.h"
#include "catalogue/BookPageParser.h"
#include "core/RegexEngine.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RegexEngine regex;
    static const std::string site = "http://127.0.0.1:8765";
    const std::string_view page(reinterpret_cast<const char*>(data), size);

    const auto favourite = parseFavouriteBookPage(page, site, regex);
    FUZZ_CHECK(favourite && favourite->introduction);
    for (const EpisodeEntry& episode : favourite->episodes)
        FUZZ_CHECK(episode.address.starts_with(site + "/yousheng/"));
    for (const std::string& book :
        { site + "/yousheng/135001/play_135001_0.htm", site + "/pingshu/136001/play_136001_0.htm" }) {
        for (const int tab : { 0, 1, 2 }) {
            const auto content = parseBookPage(page, tab, book, site, regex);
            FUZZ_CHECK(content.has_value());
            FUZZ_CHECK(content->introduction.has_value() == (tab != 2));
            // Every flow finds the same entries.
            FUZZ_CHECK(content->episodes.size() == favourite->episodes.size());
        }
    }
    return 0;
}

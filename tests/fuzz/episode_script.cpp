// The media address of an episode page on any page, for both lines and a few domains.
#include "FuzzCheck.h"
#include "episodescript/EpisodeScript.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    // Besides fixed domains, a piece of the page itself, so that it is there to be found.
    const std::string_view piece = page.substr(size / 2, 6);
    const std::optional<std::string> path = cutMediaPath(page);
    if (path) {
        FUZZ_CHECK(!path->empty());
        FUZZ_CHECK(path->find('\0') == std::string::npos);
    }
    for (const std::string_view domain : { std::string_view("0.1:8765"), std::string_view(), piece }) {
        for (const bool telecom : { true, false }) {
            const std::optional<std::string> address = resolveMediaAddress(page, domain, telecom);
            FUZZ_CHECK(address.has_value() == path.has_value());
            if (!address)
                continue;
            const std::string base = cutLineBase(page, telecom ? "url[2]=" : "url[1]=", domain);
            FUZZ_CHECK(base.ends_with(domain));
            FUZZ_CHECK(*address == base + *path);
        }
    }
    return 0;
}

// The search result page on any page, and the keyword's encoding on any bytes.
#include "FuzzCheck.h"
#include "catalogue/SearchResultsParser.h"
#include "core/RegexEngine.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

int hexValue(char c) { return c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= '0' && c <= '9' ? c - '0' : -1; }

// The query text read back: every %XX is one byte again.
bool decodesTo(std::string_view encoded, std::string_view bytes)
{
    std::string decoded;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            decoded += encoded[i];
            continue;
        }
        // A percent sign needs two characters after it: in "%4" i is 0 and i + 2 equals the size,
        // so the text is refused before anything past its end is read. Lowercase hex digits are
        // refused too, because hexValue gives -1 for them.
        if (i + 2 >= encoded.size() || hexValue(encoded[i + 1]) < 0 || hexValue(encoded[i + 2]) < 0)
            return false;
        // "%B9" gives 11 * 16 + 9 = 185, which is the byte 0xB9 again.
        decoded += static_cast<char>(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
        i += 2;
    }
    return decoded == bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RegexEngine regex;
    static const std::string site = "http://127.0.0.1:8765";
    const std::string_view page(reinterpret_cast<const char*>(data), size);

    const std::string narrowed = narrowSearchPage(page);
    FUZZ_CHECK(narrowed.size() <= size);
    const auto hits = parseSearchResults(narrowed, site, regex);
    FUZZ_CHECK(hits.has_value());
    for (const BookEntry& hit : *hits) {
        FUZZ_CHECK(hit.bookPageAddress.empty() || hit.bookPageAddress.starts_with(site + "/"));
        FUZZ_CHECK(hit.title.find('\0') == std::string::npos);
    }

    // The cut at 64 bytes may fall inside a double-byte character, so the encoding has to bring
    // back half a character and zero bytes as well.
    const std::string keyword(page.substr(0, 64));
    const std::string encoded = encodeSearchKeyword(keyword);
    FUZZ_CHECK(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~%")
        == std::string::npos);
    FUZZ_CHECK(decodesTo(encoded, keyword));
    return 0;
}

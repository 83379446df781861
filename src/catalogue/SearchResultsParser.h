// The search address and the cut of the site's search result page. Each hit is an
// "<li>...</li>" of the result list holding one link to the book's description page;
// the book page's address is built from the link's folder and id.
#pragma once

#include "catalogue/BookEntry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RegexEngine;

// The keyword's GBK bytes for the query: ASCII letters, digits and - _ . ~ stay,
// every other byte becomes % and two upper-case hexadecimal digits.
[[nodiscard]] std::string encodeSearchKeyword(std::string_view keywordGbk);
// CatalogueSite + "/search1.asp?mainlei=" + kind + "&lei=0&keyword=" + the encoded keyword.
[[nodiscard]] std::string searchAddress(
    const std::string& catalogueSite, std::string_view searchKind, std::string_view keywordGbk);

// The result page from the start of the list marker up to, not including, the footer
// marker; empty for a page without the list marker.
[[nodiscard]] std::string narrowSearchPage(std::string_view page);

// One hit from the text inside its "<li" and "</li>". A link into neither the novel
// nor the storytelling folder gives no book-page address.
[[nodiscard]] BookEntry searchHitEntry(std::string_view hit, const std::string& catalogueSite);

// Every hit of a narrowed page, in page order; nullopt when the pattern is refused.
[[nodiscard]] std::optional<std::vector<BookEntry>> parseSearchResults(
    std::string_view narrowedPage, const std::string& catalogueSite, RegexEngine& regex);

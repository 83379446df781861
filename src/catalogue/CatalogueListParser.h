// Cuts the books out of a catalogue list page. Each book is a fragment between
// "<dt><a" and "</dd></dl>"; its fields sit at fixed byte offsets from markers.
#pragma once

#include "catalogue/BookEntry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RegexEngine;

// The start-up list counts between the first "共" and the first "集" of a fragment;
// later lists count between "[共" and "集]". They differ when a title holds either.
enum class CountRule { StartUp, ListPage };

// Group 1 of every book fragment; nullopt when the pattern is refused.
[[nodiscard]] std::optional<std::vector<std::string>> catalogueFragments(std::string_view page, RegexEngine& regex);

// The fields of one fragment for a tab (0 novels, 1 storytelling; any other tab
// uses the novel kind word and folder).
[[nodiscard]] BookEntry bookEntryFromFragment(
    std::string_view fragment, int tab, const std::string& catalogueSite, CountRule rule);

// Every fragment's entry, in page order. The list-page rule drops entries whose
// title comes out empty; the start-up rule keeps every one.
[[nodiscard]] std::optional<std::vector<BookEntry>> parseCatalogueList(
    std::string_view page, int tab, const std::string& catalogueSite, CountRule rule, RegexEngine& regex);

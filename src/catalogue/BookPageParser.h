// Cuts a book page into its introduction and its episode rows. The catalogue flow
// builds each episode's play address from the page's script value (novels) or frame
// address (storytelling); the favourites flow uses the episode pages' own addresses.
#pragma once

#include "core/Episode.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RegexEngine;

// A row of the book page's episode list; its number is given when the play list shows it.
using EpisodeEntry = Episode;

struct BookPageContent {
    // Nothing when the tab has no introduction rule: the shown one stays as it was.
    std::optional<std::string> introduction;
    std::vector<EpisodeEntry> episodes;
};

// The link and name of one episode entry (group 1 of the entry pattern).
[[nodiscard]] std::string episodeLink(std::string_view entry);
[[nodiscard]] std::string episodeName(std::string_view entry);

// The catalogue flow, for the CataloguePage's current tab (0 novels, 1 storytelling).
// Nothing when the entry pattern is refused.
[[nodiscard]] std::optional<BookPageContent> parseBookPage(std::string_view page, int tab,
    const std::string& bookPageAddress, const std::string& catalogueSite, RegexEngine& regex);

// The favourites flow: every book is addressed under /yousheng/, and the introduction
// loses its ":" and "<P>".
[[nodiscard]] std::optional<BookPageContent> parseFavouriteBookPage(
    std::string_view page, const std::string& catalogueSite, RegexEngine& regex);

// The media address of an episode, cut out of the script of its page on the
// catalogue site: the media path after "url[3]=", and the two line bases after
// "url[1]=" (netcom) and "url[2]=" (telecom), each up to and including the
// catalogue's domain name. Pure functions on GBK bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The relative media address with its query; nullopt when a marker is missing or
// the path is empty (the play-count page, or a page whose script has not arrived).
[[nodiscard]] std::optional<std::string> cutMediaPath(std::string_view page);

// The start of a line's address: from after `lineMarker` (e.g. "url[2]="), a blank
// and a double quote, up to the first `catalogueDomain` at or after the marker,
// followed by the domain. Taken as cut, without any check.
[[nodiscard]] std::string cutLineBase(
    std::string_view page, std::string_view lineMarker, std::string_view catalogueDomain);

// The line base of the listening line (telecom: the second, netcom: the first)
// followed by the media path; nullopt when the page holds no media path.
[[nodiscard]] std::optional<std::string> resolveMediaAddress(
    std::string_view page, std::string_view catalogueDomain, bool telecom);

// Whether the page names a line: its marker ("url[1]=" or "url[2]="), and the
// catalogue's domain after it.
[[nodiscard]] bool hasLine(std::string_view page, std::string_view lineMarker, std::string_view catalogueDomain);

// Rules for the addresses the program builds from web pages and hands on, and for the
// file names it makes of page titles: which addresses are web addresses, how raw GBK
// bytes in an address are written on the wire, and what a suggested file name may hold.
#pragma once

#include <string>
#include <string_view>

// Whether `text` begins with `prefix`, ASCII letters compared without regard to case.
[[nodiscard]] bool startsWithNoCase(std::string_view text, std::string_view prefix);
// Whether `part` occurs anywhere in `text`, ASCII letters compared without regard to case.
[[nodiscard]] bool containsNoCase(std::string_view text, std::string_view part);

// http and https only, in any letter case.
[[nodiscard]] bool isWebAddress(std::string_view address);

// What the media player may open: network streams only (http, https, mms, mmsh, mmst,
// rtsp in any letter case, with something after "://"), so that a page can never make
// the player open a local file or reach through one of libmpv's other protocols.
[[nodiscard]] bool isPlayableAddress(std::string_view address);

// Double-byte characters (a byte of 0x80 or above and the byte after it), blanks and
// control bytes become %XX, byte by byte, with upper-case digits; everything else, "%"
// included, stays as it is, so an address already encoded comes back unchanged. The program builds addresses from raw
// GBK names, which neither libcurl, a server nor a web browser takes as they are.
[[nodiscard]] std::string encodeAddressBytes(std::string_view address);

// A title turned into a file name: path separators, control characters and the
// characters file systems refuse are dropped; double-byte characters stay whole.
[[nodiscard]] std::string sanitizeFileName(std::string_view gbkTitle);

/*
 * Works on the raw bytes of addresses and titles: compares prefixes and schemes without regard to
 * ASCII case, percent-encodes addresses and cuts titles down to file names. The other comparisons
 * rest on startsWithNoCase. Both rewriting functions take a byte of 0x80 or above together with
 * its follower, so a second byte is never judged as an ASCII character.
 */
#include "core/Addresses.h"

#include <algorithm>
#include <array>
#include <cctype>

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // tolower is undefined for negative values other than EOF, which a plain char of 0x80 or
        // above can give, hence the casts.
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

bool containsNoCase(std::string_view text, std::string_view part)
{
    if (part.empty())
        return true;
    // Adding to i instead of subtracting the sizes keeps the unsigned arithmetic from wrapping
    // when part is longer than text; the loop then never runs.
    for (size_t i = 0; i + part.size() <= text.size(); ++i) {
        if (startsWithNoCase(text.substr(i), part))
            return true;
    }
    return false;
}

bool isWebAddress(std::string_view address)
{
    return startsWithNoCase(address, "http://") || startsWithNoCase(address, "https://");
}

bool isPlayableAddress(std::string_view address)
{
    static constexpr std::array<std::string_view, 6> schemes { "http", "https", "mms", "mmsh", "mmst", "rtsp" };
    const auto colon = address.find("://");
    if (colon == std::string_view::npos || colon + 3 >= address.size())
        return false;
    const std::string_view scheme = address.substr(0, colon);
    // Equal lengths turn the prefix test into a whole match; without them "httpx" would pass as
    // "http".
    return std::any_of(schemes.begin(), schemes.end(),
        [&](std::string_view known) { return known.size() == scheme.size() && startsWithNoCase(scheme, known); });
}

std::string encodeAddressBytes(std::string_view address)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(address.size() * 3);
    const auto escape = [&encoded](unsigned char byte) {
        encoded += '%';
        encoded += digits[byte >> 4];
        encoded += digits[byte & 0x0F];
    };
    for (size_t i = 0; i < address.size(); ++i) {
        const auto byte = static_cast<unsigned char>(address[i]);
        // Bytes D6 5C come out as "%D6%5C"; a lead byte that ends the text is escaped alone.
        if (byte >= 0x80) {
            escape(byte);
            // The second byte of a double-byte character is part of the name, never a
            // character of the address ("\" or "|" there would be read as one).
            if (i + 1 < address.size())
                escape(static_cast<unsigned char>(address[++i]));
        } else if (byte <= 0x20 || byte == 0x7F) {
            escape(byte);
        } else {
            encoded += static_cast<char>(byte);
        }
    }
    return encoded;
}

std::string sanitizeFileName(std::string_view gbkTitle)
{
    std::string name;
    name.reserve(gbkTitle.size());
    for (size_t i = 0; i < gbkTitle.size(); ++i) {
        const auto byte = static_cast<unsigned char>(gbkTitle[i]);
        if (byte == 0)
            break;
        if (byte >= 0x80) {
            // A double-byte character stays whole even when its second byte is a '\' or '|';
            // a lead byte without a second byte is dropped.
            if (i + 1 < gbkTitle.size() && gbkTitle[i + 1] != '\0') {
                name += gbkTitle[i];
                name += gbkTitle[i + 1];
                ++i;
            }
            continue;
        }
        if (byte < 0x20 || byte == 0x7F)
            continue;
        switch (byte) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            // Continues the for loop, so the character is left out; a title of nothing else gives
            // an empty name.
            continue;
        default:
            name += static_cast<char>(byte);
        }
    }
    return name;
}

#include "core/Addresses.h"

#include <cctype>

namespace {

bool startsWithNoCase(std::string_view text, std::string_view lowerPrefix)
{
    if (text.size() < lowerPrefix.size())
        return false;
    for (size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != lowerPrefix[i])
            return false;
    }
    return true;
}

} // namespace

bool isWebAddress(std::string_view address)
{
    return startsWithNoCase(address, "http://") || startsWithNoCase(address, "https://");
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
            continue;
        default:
            name += static_cast<char>(byte);
        }
    }
    return name;
}

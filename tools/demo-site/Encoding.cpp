/*
 * Converts text between UTF-8 and GBK, and takes apart or builds the pieces of a URL query. Both
 * conversions share one iconv loop that marks bad input with "?" and carries on. queryValue
 * returns the value still encoded, so GBK text from a URL goes through queryValue, then
 * percentDecode, then utf8FromGbk; splitting first keeps an escaped & inside its value.
 */
#include "Encoding.h"

#include <cerrno>
#include <vector>

#include <iconv.h>

namespace demosite {

namespace {

    std::string convert(std::string_view in, const char* to, const char* from)
    {
        const bool fromUtf8 = std::string_view(from) == "UTF-8";
        iconv_t cd = iconv_open(to, from);
        // Without a converter for this pair the input comes back unchanged.
        if (cd == reinterpret_cast<iconv_t>(-1))
            return std::string(in);
        std::string out;
        out.reserve(in.size() * 3 / 2 + 16);
        std::vector<char> buffer(4096);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        while (srcLeft > 0) {
            char* dst = buffer.data();
            size_t dstLeft = buffer.size();
            size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer.data(), buffer.size() - dstLeft);
            if (rc == static_cast<size_t>(-1)) {
                // E2BIG only means that buffer is full: its bytes are already in out and src has
                // moved on, so the next turn continues with an empty buffer.
                if (errno == E2BIG)
                    continue;
                // An invalid or unconvertible sequence: mark it and go on with the next byte,
                // so a stray byte in a keyword never empties a whole page.
                out += '?';
                ++src;
                --srcLeft;
                // A 4-byte character that GBK lacks gives one "?": its lead byte was passed above,
                // its three continuation bytes are passed here.
                if (errno == EILSEQ) {
                    // Skip the rest of a multi-byte UTF-8 character.
                    while (fromUtf8 && srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80) {
                        ++src;
                        --srcLeft;
                    }
                } else {
                    // EINVAL, a sequence cut off at the end of the input, ends the text with one
                    // "?".
                    break;
                }
            }
        }
        iconv_close(cd);
        return out;
    }

    int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

} // namespace

std::string gbk(std::string_view utf8) { return convert(utf8, "GBK", "UTF-8"); }

std::string utf8FromGbk(std::string_view gbkBytes) { return convert(gbkBytes, "UTF-8", "GBK"); }

std::string percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must be there: "%B9" gives 11 * 16 + 9 = 185, while "%4" at the end and
        // "%zz" stay as they are.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string percentEncode(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : bytes) {
        // Unsigned, since a negative char would give a negative index into digits below.
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == '~') {
            out += ch;
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string queryValue(std::string_view query, std::string_view key)
{
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        std::string_view part = query.substr(start, end - start);
        // The = must follow the key directly, so key a does not match ab=2; the first match wins.
        if (part.size() > key.size() && part.substr(0, key.size()) == key && part[key.size()] == '=')
            return std::string(part.substr(key.size() + 1));
        start = end + 1;
    }
    return {};
}

} // namespace demosite

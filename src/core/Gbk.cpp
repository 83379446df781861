#include "core/Gbk.h"

#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <iconv.h>

namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif

// One converter per direction and thread: opening one looks up tables, and a page
// fills hundreds of list cells one call at a time.
class Converter {
public:
    Converter(const char* to, const char* from)
        : m_handle(iconv_open(to, from))
    {
    }
    ~Converter()
    {
        if (valid())
            iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    [[nodiscard]] bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; stops at a byte sequence it cannot convert, leaving
    // `in` there. False only for such a sequence.
    bool convert(const char*& in, size_t& inLeft, char*& out, size_t& outLeft)
    {
        char* input = const_cast<char*>(in);
        const size_t result = iconv(m_handle, &input, &inLeft, &out, &outLeft);
        in = input;
        return result != static_cast<size_t>(-1) || (errno != EILSEQ && errno != EINVAL);
    }

    void reset() { iconv(m_handle, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_handle;
};

Converter& decoder()
{
    thread_local Converter converter(kUtf16, "GBK");
    return converter;
}

Converter& encoder()
{
    thread_local Converter converter("GBK", "UTF-8");
    return converter;
}

// Bytes of the UTF-8 character that starts at `text`: its lead byte and the
// continuation bytes that follow it, so a broken sequence never swallows the next
// character.
size_t utf8CharacterLength(const char* text, size_t available)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t expected = lead >= 0xF8 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t length = 1;
    while (length < expected && length < available && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        ++length;
    return length;
}

std::string encodeUtf8(std::string_view utf8)
{
    std::string result;
    Converter& converter = encoder();
    if (!converter.valid() || utf8.empty())
        return result;
    converter.reset();
    // A GBK character never takes more bytes than its UTF-8 form.
    result.resize(utf8.size());
    const char* in = utf8.data();
    size_t inLeft = utf8.size();
    char* out = result.data();
    size_t outLeft = result.size();
    while (inLeft > 0) {
        if (converter.convert(in, inLeft, out, outLeft))
            break;
        // A character GBK lacks (or a broken sequence) becomes "?", as the Windows
        // conversion to the local code page does.
        const size_t skip = utf8CharacterLength(in, inLeft);
        in += skip;
        inLeft -= skip;
        *out++ = '?';
        --outLeft;
        converter.reset();
    }
    result.resize(result.size() - outLeft);
    return result;
}

} // namespace

QString fromGbk(std::string_view gbkBytes)
{
    // A text ends at its first zero byte.
    if (const void* zero = std::memchr(gbkBytes.data(), 0, gbkBytes.size()))
        gbkBytes = gbkBytes.substr(0, static_cast<const char*>(zero) - gbkBytes.data());
    QString result;
    Converter& converter = decoder();
    if (!converter.valid() || gbkBytes.empty())
        return result;
    converter.reset();
    // Every GBK character, one byte or two, is one UTF-16 unit.
    result.resize(static_cast<qsizetype>(gbkBytes.size()));
    const char* in = gbkBytes.data();
    size_t inLeft = gbkBytes.size();
    char* out = reinterpret_cast<char*>(result.data());
    size_t outLeft = gbkBytes.size() * sizeof(char16_t);
    while (inLeft > 0) {
        if (converter.convert(in, inLeft, out, outLeft))
            break;
        // A byte that starts no GBK character shows as the replacement character and
        // the next byte is read afresh.
        ++in;
        --inLeft;
        const char16_t replacement = kReplacementCharacter;
        std::memcpy(out, &replacement, sizeof replacement);
        out += sizeof replacement;
        outLeft -= sizeof replacement;
        converter.reset();
    }
    result.resize(static_cast<qsizetype>((gbkBytes.size() * sizeof(char16_t) - outLeft) / sizeof(char16_t)));
    return result;
}

std::string toGbk(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return encodeUtf8(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

std::string gbkFromUtf8(std::string_view utf8) { return encodeUtf8(utf8); }

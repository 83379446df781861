#include "core/RegexEngine.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>

struct RegexEngine::Compiled {
    pcre2_code* code = nullptr;
    uint32_t captureCount = 0;
    // Every page parser's pattern has the shape opening(.*?)closing with two plain
    // texts. Such a pattern is matched by searching for the two texts directly, which
    // finds exactly what the engine finds, several times faster over a page of MB.
    bool betweenTexts = false;
    std::string opening;
    std::string closing;

    ~Compiled() { pcre2_code_free(code); }
};

namespace {

bool isPlainText(std::string_view text)
{
    return !text.empty() && text.find_first_of("\\^$.|?*+()[]{}") == std::string_view::npos;
}

// The opening and closing texts of a pattern opening(.*?)closing, if it has that shape.
bool splitBetweenTexts(std::string_view pattern, std::string& opening, std::string& closing)
{
    constexpr std::string_view group = "(.*?)";
    const size_t at = pattern.find(group);
    if (at == std::string_view::npos)
        return false;
    const std::string_view before = pattern.substr(0, at);
    const std::string_view after = pattern.substr(at + group.size());
    if (!isPlainText(before) || !isPlainText(after))
        return false;
    opening = before;
    closing = after;
    return true;
}

// The leftmost match starts at the first opening; its group runs to the first closing
// after it. Without such a closing no later opening has one either.
std::vector<std::string> searchBetweenTexts(std::string_view text, std::string_view opening, std::string_view closing)
{
    std::vector<std::string> found;
    size_t at = 0;
    for (;;) {
        const size_t open = text.find(opening, at);
        if (open == std::string_view::npos)
            break;
        const size_t inside = open + opening.size();
        const size_t close = text.find(closing, inside);
        if (close == std::string_view::npos)
            break;
        found.emplace_back(text.substr(inside, close - inside));
        at = close + closing.size();
    }
    return found;
}

} // namespace

RegexEngine::RegexEngine() = default;

RegexEngine::~RegexEngine() = default;

bool RegexEngine::setPattern(std::string_view pattern)
{
    m_compiled.reset();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // Page bytes are GBK, so no UTF mode: every byte is one character to the engine.
    pcre2_code* code = pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_DOTALL, &errorCode, &errorOffset, nullptr);
    if (!code)
        return false;
    // Without JIT (a platform that lacks it) the interpreter does the same work.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    auto compiled = std::make_unique<Compiled>();
    compiled->code = code;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &compiled->captureCount);
    compiled->betweenTexts = splitBetweenTexts(pattern, compiled->opening, compiled->closing);
    m_compiled = std::move(compiled);
    return true;
}

std::vector<std::string> RegexEngine::searchAll(std::string_view text) const
{
    std::vector<std::string> found;
    if (!m_compiled)
        return found;
    // A text ends at its first zero byte.
    if (const void* zero = std::memchr(text.data(), 0, text.size()))
        text = text.substr(0, static_cast<const char*>(zero) - text.data());
    if (m_compiled->betweenTexts)
        return searchBetweenTexts(text, m_compiled->opening, m_compiled->closing);

    pcre2_code* code = m_compiled->code;
    pcre2_match_data* matchData = pcre2_match_data_create_from_pattern(code, nullptr);
    if (!matchData)
        return found;
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    // Each parser uses group 1; a pattern without groups gives its whole match.
    const uint32_t group = m_compiled->captureCount >= 1 ? 1 : 0;

    PCRE2_SIZE start = 0;
    uint32_t options = 0;
    while (start <= text.size()) {
        int rc = pcre2_match(code, subject, text.size(), start, options, matchData, nullptr);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = pcre2_match(code, subject, text.size(), start, options | PCRE2_NO_JIT, matchData, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH && options != 0) {
            // No non-empty match at the place of an empty one: step one byte on.
            ++start;
            options = 0;
            continue;
        }
        // Other errors (a match limit on a pathological page) end the search with the
        // matches found so far.
        if (rc < 0)
            break;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData);
        if (static_cast<uint32_t>(rc) > group && ovector[2 * group] != PCRE2_UNSET)
            found.emplace_back(text.substr(ovector[2 * group], ovector[2 * group + 1] - ovector[2 * group]));
        else
            found.emplace_back();
        const PCRE2_SIZE matchStart = ovector[0];
        const PCRE2_SIZE matchEnd = ovector[1];
        // An empty match is tried again at the same place asking for a non-empty one,
        // as Perl's global matching does, so the search always moves on.
        constexpr uint32_t kNonEmptyHere = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        if (matchEnd > start) {
            start = matchEnd;
            options = matchStart == matchEnd ? kNonEmptyHere : 0;
        } else if (options == 0) {
            options = kNonEmptyHere;
        } else {
            // A match that ends where it began (\K in a lookahead) must not hold the
            // search in place either.
            ++start;
            options = 0;
        }
    }
    pcre2_match_data_free(matchData);
    return found;
}

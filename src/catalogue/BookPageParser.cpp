/*
 * Cuts a book page by byte markers into an introduction and episode rows. One regular expression
 * finds the entries, episodeName and episodeLink cut each of them, and the address is then built
 * in one of two ways: through PlayAddressRule for the catalogue, or directly under /yousheng/ for
 * favourites. The caller's RegexEngine is shared, so each parser sets its pattern before
 * searching.
 */
#include "catalogue/BookPageParser.h"

#include "core/Gbk.h"
#include "core/RegexEngine.h"
#include "core/TextOps.h"

using namespace gbk;

namespace {

constexpr std::string_view EntryPattern = "<li><div class=\"b2\"><a(.*?)</a></div>";
constexpr std::string_view ScriptMarker = "playurl_media";
// Includes a CR LF pair, so a page with bare line feeds does not match.
constexpr std::string_view ScriptEnd = "\";\r\n</script>";
constexpr std::string_view FrameMarker = "play/pingshu/geturl.asp?flei=";
constexpr std::string_view FrameEnd = "\" width=\"400\"></IFRAME>";
constexpr std::string_view IntroductionEnd = "<br /></div>";

// Converted to GBK to match the page's bytes: 7 for "strong>" and 2 for each of the two characters
// give the offset of 11 used below.
const std::string& introductionMarker()
{
    static const std::string marker = gbkFromUtf8("strong>介绍");
    return marker;
}

std::string introductionOf(std::string_view page) { return Cut(page, introductionMarker(), 11, IntroductionEnd); }

// The id of a storytelling book: between "/pingshu/" and the next "/" of its address.
std::string storytellingId(const std::string& bookPageAddress)
{
    const std::string marker = "/pingshu/";
    const std::size_t start = bookPageAddress.find(marker);
    if (start == std::string::npos)
        return {};
    const std::size_t idStart = start + marker.size();
    const std::size_t end = bookPageAddress.find('/', idStart);
    return bookPageAddress.substr(idStart, end == std::string::npos ? std::string::npos : end - idStart);
}

// The prefix and random key come from the page once; name and link vary per episode. An address
// with neither folder word leaves the link unchanged.
struct PlayAddressRule {
    std::string catalogueSite;
    std::string prefix;
    std::string randomKey;
    std::string bookPageAddress;

    [[nodiscard]] std::string addressOf(const std::string& name, const std::string& link) const
    {
        std::string address = link;
        if (bookPageAddress.find("yousheng") != std::string::npos)
            address = catalogueSite + prefix + name + "&rand=" + randomKey + "&nexturl=" + link;
        if (bookPageAddress.find("pingshu") != std::string::npos)
            address = catalogueSite + prefix + name + "&nexturl=/pingshu/" + storytellingId(bookPageAddress) + "/"
                + address;
        return address;
    }
};

} // namespace

// Skips the 6 bytes of href=" and keeps the closing "htm": in href="a.htm" the markers are at 0
// and 8, so 5 bytes from 6 give "a.htm".
std::string episodeLink(std::string_view e)
{
    const int href = Find(e, "href");
    return Mid(e, href + 6, Find(e, "htm") - href - 3);
}

// Skips htm"> (5 bytes) and keeps the "mp3" ending: htm">01.mp3 has its markers at 0 and 8, so 6
// bytes from 5 give "01.mp3".
std::string episodeName(std::string_view e)
{
    const int htm = Find(e, "htm");
    return Mid(e, htm + 5, Find(e, "mp3") - htm - 2);
}

std::optional<BookPageContent> parseBookPage(std::string_view page, int tab, const std::string& bookPageAddress,
    const std::string& catalogueSite, RegexEngine& regex)
{
    BookPageContent content;
    PlayAddressRule rule { catalogueSite, {}, {}, bookPageAddress };
    if (tab == 0) {
        content.introduction = introductionOf(page);
        // The marker is 13 bytes long; the offset of 15 also skips the two bytes after it.
        const std::string script = Cut(page, ScriptMarker, 15, ScriptEnd);
        rule.randomKey = Cut(script, "&rand=", 6, "&nexturl");
        rule.prefix = UpTo(script, "filename=");
    } else if (tab == 1) {
        content.introduction = introductionOf(page);
        const std::string frame = Cut(page, FrameMarker, 29, FrameEnd);
        rule.prefix = "/play/pingshu/geturl.asp?flei=" + UpTo(frame, "filename=");
    }

    if (!regex.setPattern(EntryPattern))
        return std::nullopt;
    for (const std::string& entry : regex.searchAll(page)) {
        const std::string name = episodeName(entry);
        content.episodes.push_back({ 0, name, rule.addressOf(name, episodeLink(entry)) });
    }
    return content;
}

std::optional<BookPageContent> parseFavouriteBookPage(
    std::string_view page, const std::string& catalogueSite, RegexEngine& regex)
{
    BookPageContent content;
    // The introduction is set even when the cut is empty, unlike the catalogue flow's other tabs,
    // which leave it without a value.
    content.introduction = Replace(Replace(introductionOf(page), ":", ""), "<P>", "");
    if (!regex.setPattern(EntryPattern))
        return std::nullopt;
    for (const std::string& entry : regex.searchAll(page))
        content.episodes.push_back({ 0, episodeName(entry), catalogueSite + "/yousheng/" + episodeLink(entry) });
    return content;
}

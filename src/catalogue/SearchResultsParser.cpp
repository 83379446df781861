/*
 * Builds the address of a search and reads the hits from the page that answers it. The caller
 * first narrows the page to its result list, then each list item becomes one entry whose link is
 * rewritten into the address of a book page. Text is handled as GBK bytes throughout.
 */
#include "catalogue/SearchResultsParser.h"

#include "core/Gbk.h"
#include "core/RegexEngine.h"
#include "core/TextOps.h"

using namespace gbk;

namespace {

// These are the characters a URL may carry unescaped. The second byte of a GBK character can fall
// among them and then stays as it is, which decodes to the same byte.
bool keptInKeyword(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-'
        || byte == '_' || byte == '.' || byte == '~';
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

} // namespace

std::string encodeSearchKeyword(std::string_view keywordGbk)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(keywordGbk.size() * 3);
    for (const char c : keywordGbk) {
        // A plain char may be signed, and a GBK byte above 127 would then give a negative index
        // into the digits. Byte 0xB9 becomes "%B9".
        const auto byte = static_cast<unsigned char>(c);
        if (keptInKeyword(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string searchAddress(const std::string& catalogueSite, std::string_view searchKind, std::string_view keywordGbk)
{
    return catalogueSite + "/search1.asp?mainlei=" + std::string(searchKind)
        + "&lei=0&keyword=" + encodeSearchKeyword(keywordGbk);
}

std::string narrowSearchPage(std::string_view page)
{
    // The marker includes its line end, so it matches pages with CRLF lines. The result begins
    // with the marker and stops just before the footer.
    const int list = Find(page, "<dl class=\"singerlist1\">\r\n");
    const int footer = Find(page, "<!--footer-->");
    return Mid(page, list, footer - list);
}

BookEntry searchHitEntry(std::string_view hit, const std::string& catalogueSite)
{
    static const std::string unknownCount = gbkFromUtf8("播放后可见");
    static const std::string unknownUpdate = gbkFromUtf8("不详");

    // With the closing tag gone, the last ">" is the one before the title. Left in, it would be
    // the last ">" itself and the title would be empty.
    const std::string t = Replace(hit, "</a>", "");
    BookEntry entry;
    entry.title = Right(t, static_cast<int>(t.size()) - FindLast(t, ">"));
    entry.count = unknownCount;
    entry.update = unknownUpdate;

    // <a href='yousheng/disp_123.htm'>: the link starts past the opening quote and keeps its "htm".
    const int href = Find(t, "<a href=");
    // With "<a href=" at 1 in the example, "htm" is at 28 and the length is 28 - 1 - 6 = 21,
    // exactly "yousheng/disp_123.htm".
    const std::string link = Mid(t, href + 9, Find(t, "htm") - href - 6);
    std::string folder;
    std::string id;
    if (contains(link, "yousheng")) {
        folder = "yousheng/";
        id = Replace(link, "yousheng/", "");
    }
    if (contains(link, "pingshu")) {
        folder = "pingshu/";
        id = Replace(link, "pingshu/", "");
    }
    // A hit of any other folder has no book page this program can read; an empty
    // address makes choosing it say so instead of opening some other book.
    if (folder.empty())
        return entry;
    // "disp_123.htm" leaves 123, and the address ends in "/yousheng/123/play_123_0.htm".
    id = Replace(Replace(id, "disp_", ""), ".htm", "");
    entry.bookPageAddress = catalogueSite + "/" + folder + id + "/play_" + id + "_0.htm";
    return entry;
}

std::optional<std::vector<BookEntry>> parseSearchResults(
    std::string_view narrowedPage, const std::string& catalogueSite, RegexEngine& regex)
{
    // The match is lazy, so each hit stops at its own closing tag. "<li" would also match a
    // "<link" in a page's head, which is one reason to pass the narrowed page.
    if (!regex.setPattern("<li(.*?)</li>"))
        return std::nullopt;
    std::vector<BookEntry> entries;
    for (const std::string& hit : regex.searchAll(narrowedPage))
        entries.push_back(searchHitEntry(hit, catalogueSite));
    // No hits give an empty vector, which callers treat as success; nullopt means the pattern was
    // not accepted.
    return entries;
}

#include "episodescript/EpisodeScript.h"

#include "core/TextOps.h"

namespace {

// "url[3]=", a blank and the opening double quote.
constexpr std::string_view MediaStart = "url[3]= \"";
// The closing double quote, ";", CR LF and the next line of the script.
constexpr std::string_view MediaEnd = "\";\r\nvar xianlu= new Array();";
// A line marker ("url[2]=") and the blank and double quote after it.
constexpr int LineValueOffset = 9;

} // namespace

std::optional<std::string> cutMediaPath(std::string_view page)
{
    const int start = gbk::Find(page, MediaStart);
    const int end = gbk::Find(page, MediaEnd);
    if (start < 0 || end < 0)
        return std::nullopt;
    std::string path = gbk::Mid(page, start + static_cast<int>(MediaStart.size()), end - start - 9);
    if (path.empty())
        return std::nullopt;
    return path;
}

std::string cutLineBase(std::string_view page, std::string_view lineMarker, std::string_view catalogueDomain)
{
    const int marker = gbk::Find(page, lineMarker);
    // The domain is looked for from the marker on (from the start when there is none).
    const int from = marker < 1 ? 1 : marker;
    const int found = gbk::Find(page.substr(static_cast<size_t>(from - 1)), catalogueDomain);
    const int domain = found < 0 ? -1 : found + from - 1;
    return gbk::Mid(page, marker + LineValueOffset, domain - marker - LineValueOffset) + std::string(catalogueDomain);
}

std::optional<std::string> resolveMediaAddress(std::string_view page, std::string_view catalogueDomain, bool telecom)
{
    std::optional<std::string> path = cutMediaPath(page);
    if (!path)
        return std::nullopt;
    return cutLineBase(page, telecom ? "url[2]=" : "url[1]=", catalogueDomain) + *path;
}

bool hasLine(std::string_view page, std::string_view lineMarker, std::string_view catalogueDomain)
{
    const int marker = gbk::Find(page, lineMarker);
    if (marker < 1 || catalogueDomain.empty())
        return false;
    return gbk::Find(page.substr(static_cast<size_t>(marker - 1)), catalogueDomain) > 0;
}

#include "batchdownload/PackageList.h"

#include "core/Gbk.h"
#include "core/RegexEngine.h"
#include "core/TextOps.h"

namespace {

// Mid over Find positions: from `startOffset` bytes after the start of `first` to
// `endOffset` bytes before the start of `second`; both markers searched from the start.
std::string cutBetween(
    std::string_view text, std::string_view first, int startOffset, std::string_view second, int endOffset)
{
    const int start = gbk::Find(text, first) + startOffset;
    return gbk::Mid(text, start, gbk::Find(text, second) - endOffset - start);
}

const std::string& narratorMarker()
{
    static const std::string marker = gbkFromUtf8("播音");
    return marker;
}

} // namespace

PackageEntry parsePackageEntry(std::string_view entry)
{
    PackageEntry row;
    // title='Name' ... : the title starts after `title='` and a quote and a blank stand before 播音.
    row.title = cutBetween(entry, "title=", 9, narratorMarker(), 2);
    row.episodes = gbk::Cut(entry, "<b>", 3, "</b>");
    // <a href='/yousheng/down123.html' target=...: the quotes and the blank are not part of it.
    row.address = gbk::Replace(cutBetween(entry, "<a href=", 9, "target=", 2), "yousheng/down", "down/d_");
    return row;
}

PackageListPage parsePackageList(std::string_view page, RegexEngine& regex)
{
    static const std::string countEnd = gbkFromUtf8("</b>部");
    static const std::string countWord = gbkFromUtf8("部");

    PackageListPage result;

    regex.setPattern("<li><span>(.*?)</li>");
    const std::vector<std::string> entryTexts = regex.searchAll(page);

    std::string summary = cutBetween(page, "<p align=left>", 0, countEnd, 0);
    for (std::string_view decoration : { "<p align=left>&nbsp;", "&nbsp;", "<b><font color=#FF0000>", "</font>" })
        summary = gbk::Replace(summary, decoration, "");
    result.summary = summary + countWord;

    // "</font></b>/<b>" is 15 bytes; the count stands between it and the page size of 30.
    result.pageCount = gbk::Cut(page, "</font></b>/<b>", 15, "</b> <b>30</b>");

    result.entries.reserve(entryTexts.size());
    for (const std::string& entry : entryTexts)
        result.entries.push_back(parsePackageEntry(entry));
    return result;
}

std::string cutPackageAddress(std::string_view page)
{
    static const std::string addressComment = gbkFromUtf8("//此处为文件实际下载地址");
    // var fUrl= "address"; //...: a blank and a quote before, a quote, a semicolon and a blank after.
    return cutBetween(page, "var fUrl=", 11, addressComment, 3);
}

// The news strip's words on any page: what it keeps is text a reader could see, laid
// out as the strip draws it.
#include "FuzzCheck.h"
#include "core/Gbk.h"
#include "shell/NewsPageText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString page = fromGbk(bytes);
    const std::vector<NewsRun> runs = newsPageText(page);

    qsizetype shown = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const QString& text = runs[i].text;
        FUZZ_CHECK(!text.isEmpty());
        // Neighbours with the same link are one run.
        FUZZ_CHECK(i == 0 || runs[i - 1].link != runs[i].link);
        FUZZ_CHECK(i == 0 || !(runs[i - 1].text.endsWith(u' ') && text.startsWith(u' ')));
        // A blank is one space, never part of a link, never at either end.
        FUZZ_CHECK(runs[i].link.isEmpty() || (!text.startsWith(u' ') && !text.endsWith(u' ')));
        for (qsizetype k = 0; k < text.size(); ++k) {
            FUZZ_CHECK(text[k] == u' ' || !isBlank(text[k]));
            FUZZ_CHECK(text[k] != u' ' || k == 0 || text[k - 1] != u' ');
        }
        shown += text.size();
    }
    if (!runs.empty()) {
        FUZZ_CHECK(!runs.front().text.startsWith(u' '));
        FUZZ_CHECK(!runs.back().text.endsWith(u' '));
    }
    // Tags and references only ever shorten the text.
    FUZZ_CHECK(shown <= page.size());
    return 0;
}

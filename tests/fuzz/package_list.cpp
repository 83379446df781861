// The download site's list page on any page, and the file names made from its titles.
#include "FuzzCheck.h"
#include "batchdownload/PackageList.h"
#include "core/Addresses.h"
#include "core/Gbk.h"
#include "core/RegexEngine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// No byte a file system refuses stands outside a double-byte character.
bool fitForAFileName(std::string_view name)
{
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0x80) {
            if (i + 1 == name.size() || name[i + 1] == '\0')
                return false;
            ++i;
            continue;
        }
        if (byte < 0x20 || byte == 0x7F || std::strchr("/\\:*?\"<>|", byte))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RegexEngine regex;
    static const std::string countWord = gbkFromUtf8("部");
    const std::string_view page(reinterpret_cast<const char*>(data), size);

    const PackageListPage list = parsePackageList(page, regex);
    FUZZ_CHECK(list.summary.ends_with(countWord));
    for (const PackageEntry& entry : list.entries) {
        const std::string name = sanitizeFileName(entry.title);
        FUZZ_CHECK(fitForAFileName(name));
        FUZZ_CHECK(sanitizeFileName(name) == name);
    }
    // The whole page as a title: every byte value in every place.
    const std::string name = sanitizeFileName(page);
    FUZZ_CHECK(fitForAFileName(name));
    FUZZ_CHECK(sanitizeFileName(name) == name);
    return 0;
}

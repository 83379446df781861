// The package file's address cut out of any package page.
#include "FuzzCheck.h"
#include "batchdownload/PackageList.h"
#include "core/Gbk.h"
#include "core/TextOps.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string comment = gbkFromUtf8("//此处为文件实际下载地址");
    const std::string_view page(reinterpret_cast<const char*>(data), size);

    const std::string address = cutPackageAddress(page);
    FUZZ_CHECK(address.size() <= size);
    FUZZ_CHECK(address.find('\0') == std::string::npos);
    // Without the closing comment there is nothing to cut.
    if (gbk::Find(page, comment) < 0)
        FUZZ_CHECK(address.empty());
    return 0;
}

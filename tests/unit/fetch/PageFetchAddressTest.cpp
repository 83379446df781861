#include "transfer/PageFetch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AddressCase {
    const char* address;
    const char* host;
    int port;
    const char* path;
};

class PageFetchAddress : public ::testing::TestWithParam<AddressCase> { };

TEST_P(PageFetchAddress, SplitsHostPortAndPath)
{
    const AddressCase& c = GetParam();
    const PageFetchAddressParts parts = pageFetchAddressParts(c.address);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.path, c.path);
}

INSTANTIATE_TEST_SUITE_P(Addresses, PageFetchAddress,
    ::testing::Values(
        // Prefix in capitals, host in mixed case, a port and a query.
        AddressCase { "HTTP://WwW.Example.COM:8080/Book/List_1.htm?page=2&k=V", "www.example.com", 8080,
            "/Book/List_1.htm?page=2&k=V" },
        AddressCase { "Http://Example.com:8080", "example.com", 8080, "/" },
        // Ends right after the host.
        AddressCase { "http://www.example.com", "www.example.com", 80, "/" },
        AddressCase { "http://www.example.com/", "www.example.com", 80, "/" },
        // No prefix: the host runs up to the first "/".
        AddressCase { "Www.Example.com/a/b.htm?x=1", "www.example.com", 80, "/a/b.htm?x=1" },
        AddressCase { "127.0.0.1:8765/dl/list.htm", "127.0.0.1", 8765, "/dl/list.htm" },
        AddressCase { "example.com", "example.com", 80, "/" },
        // Raw GBK bytes in the path are kept as they are.
        AddressCase {
            "http://h.cn/\xcb\xd1\xcb\xf7?k=\xc6\xc0\xca\xe9", "h.cn", 80, "/\xcb\xd1\xcb\xf7?k=\xc6\xc0\xca\xe9" },
        // The port text is read as a number: what follows its digits is ignored.
        AddressCase { "http://h.cn:81x/p", "h.cn", 81, "/p" }),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace

// Web addresses as the program writes them on the wire, and file names made from titles.
#include "core/Addresses.h"

#include "core/Gbk.h"

#include <gtest/gtest.h>

namespace {

std::string g(const char* utf8) { return gbkFromUtf8(utf8); }

TEST(EncodeAddressBytes, WritesGbkNamesBlanksAndControlBytesAsPercentEscapes)
{
    const struct {
        const char* what;
        std::string address;
        std::string encoded;
    } cases[] = {
        { "a plain address stays", "http://127.0.0.1:8765/dl/files/pkg50001-1048577.zip?a=1&b=2#top",
            "http://127.0.0.1:8765/dl/files/pkg50001-1048577.zip?a=1&b=2#top" },
        { "a GBK name with a blank", "http://h/dl/files/" + g("鬼吹灯 全集") + "-100.zip",
            "http://h/dl/files/%B9%ED%B4%B5%B5%C6%20%C8%AB%BC%AF-100.zip" },
        { "a GBK query value", "http://h/so?k=" + g("评书"), "http://h/so?k=%C6%C0%CA%E9" },
        // 昞 and 晐 end in the bytes of "\" and "|": a browser would read a raw "\" as "/".
        { "second bytes that look like ASCII", "http://h/" + g("昞晐") + ".zip", "http://h/%95%5C%95%7C.zip" },
        { "control bytes and DEL", "http://h/a\tb\r\nc\x7f", "http://h/a%09b%0D%0Ac%7F" },
        { "escapes already there stay", "http://h/%C8%AB%20x", "http://h/%C8%AB%20x" },
        { "a lead byte at the end", std::string("http://h/a\xB9"), "http://h/a%B9" },
        { "nothing", "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeAddressBytes(c.address), c.encoded) << c.what;
        EXPECT_EQ(encodeAddressBytes(c.encoded), c.encoded) << c.what << ": encoding twice changes nothing";
    }
}

TEST(SanitizeFileName, DropsWhatAFileNameCannotHold)
{
    const struct {
        std::string title;
        std::string name;
    } cases[] = {
        { g("鬼吹灯"), g("鬼吹灯") },
        { "../../etc/passwd", "....etcpasswd" },
        { "a\\b/c:d*e?f\"g<h>i|j", "abcdefghij" },
        { "tab\there\r\nnew\x7f", "tabherenew" },
        // Second bytes 0x5C ('\') and 0x7C ('|') belong to their characters: 昞 and 晐 stay whole.
        { g("昞晐传"), g("昞晐传") },
        { g("第1部/第2部"), g("第1部第2部") },
        // A lead byte without its second byte is not a character.
        { std::string("abc\xB9"), "abc" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitizeFileName(c.title), c.name) << c.title;
}

} // namespace

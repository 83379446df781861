#include "core/Gbk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <size_t N> std::string bytes(const char (&literal)[N]) { return std::string(literal, N - 1); }

// 松涛有声 in GBK.
const std::string kSongtao = bytes("\xCB\xC9\xCC\xCE\xD3\xD0\xC9\xF9");

} // namespace

TEST(Gbk, DecodesAndEncodesChineseText)
{
    EXPECT_EQ(fromGbk(kSongtao), QStringLiteral("松涛有声"));
    EXPECT_EQ(toGbk(QStringLiteral("松涛有声")), kSongtao);
    EXPECT_EQ(gbkFromUtf8("松涛有声"), kSongtao);
    EXPECT_EQ(fromGbk(bytes("<b>\xB5\xDA"
                            "3\xBC\xAF</b>")),
        QStringLiteral("<b>第3集</b>"));
    EXPECT_EQ(gbkFromUtf8("共12集 ok"),
        bytes("\xB9\xB2"
              "12\xBC\xAF ok"));
    EXPECT_EQ(fromGbk(""), QString());
    EXPECT_EQ(toGbk(QString()), "");
}

TEST(Gbk, EveryDoubleByteCharacterRoundTrips)
{
    // What a page holds must come back byte for byte when it is read from a widget to
    // build an address or a stored record.
    int roundTrips = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const std::string code { static_cast<char>(lead), static_cast<char>(trail) };
            const QString decoded = fromGbk(code);
            // A code GBK leaves unassigned shows its lead byte as broken.
            if (decoded.startsWith(QChar(0xFFFD)))
                continue;
            ASSERT_EQ(decoded.size(), 1) << std::hex << lead << " " << trail;
            ASSERT_EQ(toGbk(decoded), code) << std::hex << lead << " " << trail;
            ++roundTrips;
        }
    }
    // GBK assigns more than 21,000 double-byte codes; the loop must have seen them.
    EXPECT_GT(roundTrips, 21000);
}

TEST(Gbk, BrokenBytesDoNotStopTheText)
{
    struct Case {
        const char* name;
        std::string gbk;
        QString expected;
    };
    const QChar bad(0xFFFD);
    const std::vector<Case> cases = {
        { "byte that starts nothing",
            bytes("a\xFF"
                  "b"),
            QStringLiteral("a") + bad + QStringLiteral("b") },
        { "lead byte at the end", bytes("ab\xB0"), QStringLiteral("ab") + bad },
        { "lead byte before a line break", bytes("\xB0\n<"), QString(bad) + QStringLiteral("\n<") },
        { "ends at a zero byte", bytes("ab\0cd"), QStringLiteral("ab") },
        { "euro sign of the code page", bytes("\x80"), QStringLiteral("€") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromGbk(c.gbk), c.expected);
    }
}

TEST(Gbk, CharactersGbkLacksBecomeQuestionMarks)
{
    EXPECT_EQ(toGbk(QStringLiteral("a😀b")), "a?b");
    EXPECT_EQ(toGbk(QStringLiteral("😀😀")), "??");
    EXPECT_EQ(toGbk(QStringLiteral("书\U00020000名")), bytes("\xCA\xE9?\xC3\xFB"));
    EXPECT_EQ(gbkFromUtf8(bytes("a\xFF"
                                "b")),
        "a?b");
}

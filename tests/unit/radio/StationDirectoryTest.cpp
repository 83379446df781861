// How a station table turns into list rows.
#include "radio/StationDirectory.h"

#include "core/Gbk.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Both fields in UTF-8, like the expected values below; the defaulted == lets whole lists of rows
// be compared.
struct Row {
    std::string name;
    std::string address;
    bool operator==(const Row&) const = default;
};

struct TableCase {
    const char* what;
    std::string table; // written in UTF-8 here, parsed as GBK
    std::vector<Row> rows;
};

// Turns the table into GBK before parsing and each field back into UTF-8 afterwards. The split
// thus runs on GBK bytes, and a cut through a double-byte character would show up as a wrong name.
std::vector<Row> parsedUtf8Rows(const std::string& utf8Table)
{
    std::vector<Row> rows;
    for (const StationRow& row : parseStationTable(gbkFromUtf8(utf8Table))) {
        const auto utf8 = [](const std::string& bytes) { return fromGbk(bytes).toStdString(); };
        rows.push_back({ utf8(row.name), utf8(row.address) });
    }
    return rows;
}

// Google Test finds this by the argument's type and prints the case's description in place of its
// raw bytes.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.what; }

class StationTableParse : public testing::TestWithParam<TableCase> { };

TEST_P(StationTableParse, RowsFollowTheTable)
{
    const TableCase& c = GetParam();
    EXPECT_EQ(parsedUtf8Rows(c.table), c.rows) << c.what;
}

// The lambda at the end names the cases by index, Case0, Case1 and so on, because test names may
// not hold the blanks in the descriptions. CR LF alone separates rows; empty lines at the end give
// none, and a line without a bar gives a row with an empty address.
INSTANTIATE_TEST_SUITE_P(Cases, StationTableParse,
    testing::Values(
        TableCase { "one empty line at the end", "中国之声|http://127.0.0.1/a\r\n音乐之声|mms://127.0.0.1/b\r\n",
            { { "中国之声", "http://127.0.0.1/a" }, { "音乐之声", "mms://127.0.0.1/b" } } },
        TableCase { "two empty lines at the end", "经济之声|rtsp://127.0.0.1/c\r\n\r\n",
            { { "经济之声", "rtsp://127.0.0.1/c" } } },
        TableCase { "no line break at all", "文艺之声|http://127.0.0.1/d", { { "文艺之声", "http://127.0.0.1/d" } } },
        TableCase { "an empty table", "", {} }, TableCase { "only line breaks", "\r\n\r\n", {} },
        TableCase { "a line without a bar is all name", "无地址电台\r\n下一台|http://127.0.0.1/e\r\n",
            { { "无地址电台", "" }, { "下一台", "http://127.0.0.1/e" } } },
        TableCase { "names and addresses are not trimmed", " 城市 广播 | http://127.0.0.1/f \r\n",
            { { " 城市 广播 ", " http://127.0.0.1/f " } } },
        TableCase {
            "a bare LF does not end a line", "甲|http://127.0.0.1/g\n乙\r\n", { { "甲", "http://127.0.0.1/g\n乙" } } },
        // 東 is 0x96 0x7C in GBK: its second byte is the bar, which must not split the name.
        TableCase { "a bar byte inside a double-byte character", "羅東廣播電台-宜蘭|http://127.0.0.1/h\r\n",
            { { "羅東廣播電台-宜蘭", "http://127.0.0.1/h" } } },
        TableCase { "a second bar ends the address", "双竖线|http://127.0.0.1/i|备用\r\n",
            { { "双竖线", "http://127.0.0.1/i" } } }),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace

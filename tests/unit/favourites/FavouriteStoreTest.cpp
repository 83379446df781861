// The favourites store on a real config.ini in a folder of its own.
#include "favourites/FavouriteStore.h"

#include "core/Gbk.h"
#include "core/IniFile.h"
#include "core/ProgramPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Turns a UTF-8 literal into GBK, so that expectations can be compared byte for byte with what the
// store keeps.
std::string g(const char* utf8) { return gbkFromUtf8(utf8); }

class Store : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X's in place, so the pattern has to be a
        // string of its own that can be changed.
        std::string pattern = (fs::temp_directory_path() / "songtao-favourites-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        // Has to come before the first store call: it is what points the store at this folder's
        // config.ini.
        setProgramDir(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    [[nodiscard]] std::string fileBytes() const
    {
        // Binary mode hands back the GBK bytes and line ends as they stand. With no file there the
        // iterators meet the end at once and the result is empty.
        std::ifstream in(m_folder + "/config.ini", std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }
    void writeFile(const std::string& bytes) const
    {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the next store call reads it. An existing file is replaced.
        std::ofstream(m_folder + "/config.ini", std::ios::binary) << bytes;
    }

    std::string m_folder;
};

// Builds a favourite whose two addresses follow from id: 5 gives /yousheng/5/play_5_0.htm and
// /pic/5.gif. Name and remark are converted to GBK; position is passed on as it is, so it should
// be plain ASCII.
Favourite book(const char* name, const char* position, const char* remark, int id)
{
    const std::string page
        = "http://127.0.0.1:8765/yousheng/" + std::to_string(id) + "/play_" + std::to_string(id) + "_0.htm";
    return { g(name), position, g(remark), page, "http://127.0.0.1:8765/pic/" + std::to_string(id) + ".gif" };
}

} // namespace

TEST_F(Store, FirstSaveIntoAnAbsentKeyGivesTheRecordAndOneComma)
{
    ASSERT_TRUE(saveFavourite(book("鬼吹灯", "4", "睡前听", 135001)));
    const std::string record = g("鬼吹灯|4|睡前听|") + "http://127.0.0.1:8765/yousheng/135001/play_135001_0.htm|"
        + "http://127.0.0.1:8765/pic/135001.gif";
    // The comma ends a record and does not merely part two of them, so even a single record
    // carries one.
    EXPECT_EQ(readFavouritesValue(), record + ",");
    // The file is GBK, with the section and key of the store.
    EXPECT_NE(fileBytes().find(g("[有声小说]")), std::string::npos) << fileBytes();
    // The line break in the search text pins the end of the line: nothing may follow the last
    // comma.
    EXPECT_NE(fileBytes().find(g("收藏夹=") + record + ",\n"), std::string::npos) << fileBytes();
}

TEST_F(Store, SavesGoInFrontAndIdenticalSavesAreKeptBoth)
{
    ASSERT_TRUE(saveFavourite(book("鬼吹灯", "-1", "", 1)));
    ASSERT_TRUE(saveFavourite(book("盗墓笔记", "2", "备注", 2)));
    ASSERT_TRUE(saveFavourite(book("盗墓笔记", "2", "备注", 2)));
    // The newest save comes first, so indexes 0 and 1 are the two equal records and index 2 is the
    // one saved first.
    const auto favourites = favouritesFromValue(readFavouritesValue());
    ASSERT_EQ(favourites.size(), 3u);
    EXPECT_EQ(favourites[0].name, g("盗墓笔记"));
    EXPECT_EQ(favouriteRecord(favourites[0]), favouriteRecord(favourites[1]));
    EXPECT_EQ(favourites[2].name, g("鬼吹灯"));
    EXPECT_EQ(favourites[2].position, "-1");
    // An empty remark still takes its place between two bars; otherwise the addresses behind it
    // would move up a field.
    EXPECT_EQ(favourites[2].remark, "");
    EXPECT_EQ(favourites[2].coverAddress, "http://127.0.0.1:8765/pic/1.gif");
}

TEST_F(Store, AStoreLargerThanTenThousandBytesSurvivesAnotherSaveWhole)
{
    std::string value;
    // Each record goes in front of the earlier ones, as a save would put it, so id 100149 ends up
    // first and 100000 last. A record with its comma takes 143 bytes in GBK, and 150 of them make
    // 21450, above the 20478 asked for below.
    for (int i = 0; i < 150; ++i)
        value = favouriteRecord(book("很长的书名用来占地方", "7", "这家伙很懒!什么也不想填...", 100000 + i)) + ","
            + value;
    ASSERT_GT(value.size(), 10239u * 2);
    // The large value is written directly to the key, so the save that follows is the only one
    // under test.
    ASSERT_TRUE(writeIniValue(favouritesFile(), g("有声小说"), g("收藏夹"), value));

    ASSERT_TRUE(saveFavourite(book("最新", "0", "", 9)));
    const std::string stored = readFavouritesValue();
    EXPECT_EQ(stored, favouriteRecord(book("最新", "0", "", 9)) + "," + value);
    const auto favourites = favouritesFromValue(stored);
    ASSERT_EQ(favourites.size(), 151u);
    // The last record is the oldest. Finding its address whole shows that the tail of the long
    // value was not cut off.
    EXPECT_EQ(favourites.back().bookPageAddress, "http://127.0.0.1:8765/yousheng/100000/play_100000_0.htm");
}

// In name and remark the ASCII bar and comma are stored as their full-width forms, and a line
// break becomes one space, with \r\n counting as a single break. Leading spaces are dropped from
// the name but kept in the remark.
TEST_F(Store, SeparatorsAndLineBreaksInNameAndRemarkReadBackAsShown)
{
    const struct {
        const char* name;
        const char* remark;
        const char* storedName;
        const char* storedRemark;
    } cases[] = {
        { "甲|乙,丙", "好听,值得|再听", "甲｜乙，丙", "好听，值得｜再听" },
        { "三行", "第一行\r\n第二行\n第三行\r", "三行", "第一行 第二行 第三行 " },
        { "  前面有空格", "  备注留空格", "前面有空格", "  备注留空格" },
        // 0x7C as the second byte of a double-byte character is no separator.
        { "\xE4\xBA\x85\xE6\x99\x90", "", "\xE4\xBA\x85\xE6\x99\x90", "" }, // 亅晐: 81 7C, 95 7C in GBK
    };
    for (const auto& c : cases) {
        Favourite favourite = book(c.name, "3", c.remark, 5);
        // In an address the separators are percent-encoded instead: "1,2|3" is stored as
        // "1%2C2%7C3".
        favourite.bookPageAddress = "http://127.0.0.1:8765/yousheng/5/play_5_0.htm?a=1,2|3";
        ASSERT_TRUE(saveFavourite(favourite));
        // The store is not emptied between cases, so the record just saved is found at index 0
        // with the earlier ones behind it.
        const auto favourites = favouritesFromValue(readFavouritesValue());
        ASSERT_FALSE(favourites.empty());
        EXPECT_EQ(fromGbk(favourites[0].name).toStdString(), c.storedName);
        EXPECT_EQ(favourites[0].position, "3");
        EXPECT_EQ(fromGbk(favourites[0].remark).toStdString(), c.storedRemark);
        EXPECT_EQ(favourites[0].bookPageAddress, "http://127.0.0.1:8765/yousheng/5/play_5_0.htm?a=1%2C2%7C3");
        EXPECT_EQ(favourites[0].coverAddress, "http://127.0.0.1:8765/pic/5.gif");
    }
    // Every earlier record is still whole behind the newest.
    EXPECT_EQ(favouritesFromValue(readFavouritesValue()).size(), std::size(cases));
}

TEST_F(Store, OtherSectionsOfConfigIniAreKept)
{
    // The file already has a comment, a foreign section and the store's own section with another
    // key, so the save must add its key to a section that exists.
    const std::string before = g("; 用户设置\n[播放]\n音量=80\n\n[有声小说]\n其他=不动\n");
    writeFile(before);
    ASSERT_TRUE(saveFavourite(book("诛仙", "0", "", 7)));
    EXPECT_EQ(readIniValue(favouritesFile(), g("播放"), g("音量")), "80");
    EXPECT_EQ(readIniValue(favouritesFile(), g("有声小说"), g("其他")), g("不动"));
    const std::string after = fileBytes();
    EXPECT_NE(after.find(g("; 用户设置")), std::string::npos) << after;
    EXPECT_EQ(after.find("收藏夹"), std::string::npos) << "the key is written in GBK, not UTF-8";
    EXPECT_NE(after.find(g("收藏夹=")), std::string::npos) << after;
    EXPECT_EQ(favouritesFromValue(readFavouritesValue()).size(), 1u);
}

// Works on a plain string and needs no folder, hence no fixture.
TEST(FavouriteRecords, SplitSkipsEmptyPartsAndFillsMissingFields)
{
    // The leading, doubled and trailing commas yield empty parts, which leaves two records. Only
    // the first four bars of a record separate fields: the fifth field takes the rest, so "|extra"
    // stays with the cover address.
    const auto favourites = favouritesFromValue(",a|1,,b|2|r|http://x/p.htm|http://x/c.gif|extra,");
    ASSERT_EQ(favourites.size(), 2u);
    EXPECT_EQ(favourites[0].name, "a");
    EXPECT_EQ(favourites[0].position, "1");
    EXPECT_EQ(favourites[0].remark, "");
    EXPECT_EQ(favourites[0].bookPageAddress, "");
    EXPECT_EQ(favourites[1].bookPageAddress, "http://x/p.htm");
    EXPECT_EQ(favourites[1].coverAddress, "http://x/c.gif|extra");
    EXPECT_TRUE(favouritesFromValue("").empty());
}

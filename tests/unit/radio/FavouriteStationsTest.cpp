// The favourite stations on a real radio.ini in a folder of its own.
#include "radio/FavouriteStations.h"

#include "core/Gbk.h"
#include "support/UnreadableFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

std::string g(const char* utf8) { return gbkFromUtf8(utf8); }

// Two calls with one port give the same address under different names, which is what the duplicate
// check is tried with.
FavouriteStation station(const char* name, int port)
{
    return { g(name), "http://127.0.0.1:" + std::to_string(port) + "/live" };
}

std::vector<std::string> namesOf(const FavouriteStations& stations)
{
    std::vector<std::string> names;
    for (const FavouriteStation& s : stations.stations())
        names.push_back(s.name);
    return names;
}

class Stations : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp() writes the folder's real name over the X's in place, so it needs a string of
        // its own that may be changed.
        std::string pattern = (fs::temp_directory_path() / "songtao-stations-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    [[nodiscard]] std::string path() const { return m_folder + "/radio.ini"; }
    [[nodiscard]] std::string fileBytes() const
    {
        std::ifstream in(path(), std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }
    // A second object reads the file afresh, so the tests see what was saved and not what is still
    // in memory. EXPECT_TRUE is used because ASSERT_TRUE cannot stand in a function that returns a
    // value.
    [[nodiscard]] FavouriteStations reread() const
    {
        FavouriteStations stations(path());
        EXPECT_TRUE(stations.load());
        return stations;
    }

    std::string m_folder;
};

} // namespace

TEST_F(Stations, KeptInTheOrderAddedAcrossARestart)
{
    FavouriteStations stations(path());
    // A missing file makes load() return false, yet the object stays usable: the stations added
    // below are saved.
    EXPECT_FALSE(stations.load()) << "no file yet";
    EXPECT_TRUE(stations.add(station("中国之声", 9001)));
    EXPECT_TRUE(stations.add(station("音乐之声", 9002)));
    EXPECT_TRUE(stations.add(station("经典音乐", 9003)));
    ASSERT_TRUE(stations.save());
    EXPECT_EQ(namesOf(reread()), (std::vector { g("中国之声"), g("音乐之声"), g("经典音乐") }));
    EXPECT_EQ(reread().stations()[1].address, "http://127.0.0.1:9002/live");
    // A GBK INI file, one section per station.
    EXPECT_NE(fileBytes().find(g("[电台2]\n名称=音乐之声\n地址=http://127.0.0.1:9002/live")), std::string::npos)
        << fileBytes();
}

TEST_F(Stations, AStationIsAddedOnceAndRemovedByItsAddress)
{
    FavouriteStations stations(path());
    EXPECT_TRUE(stations.add(station("一台", 9001)));
    EXPECT_TRUE(stations.add(station("二台", 9002)));
    // Port 9001 again: the address decides, not the name, so the list stays at two stations.
    EXPECT_FALSE(stations.add(station("一台又名", 9001))) << "the same address";
    EXPECT_FALSE(stations.add({ g("没有地址"), "" }));
    EXPECT_TRUE(stations.contains("http://127.0.0.1:9001/live"));
    EXPECT_TRUE(stations.remove("http://127.0.0.1:9001/live"));
    EXPECT_FALSE(stations.remove("http://127.0.0.1:9001/live"));
    EXPECT_FALSE(stations.contains("http://127.0.0.1:9001/live"));
    EXPECT_TRUE(stations.add(station("一台", 9001)));
    EXPECT_EQ(namesOf(stations), (std::vector { g("二台"), g("一台") })) << "added again goes last";
    ASSERT_TRUE(stations.save());
    EXPECT_EQ(namesOf(reread()), (std::vector { g("二台"), g("一台") }));
}

TEST_F(Stations, NamesWithSeparatorsRoundTrip)
{
    // Each name beside the form it must have after save and load. The line break turns into one
    // blank, as otherwise 名称=下 would start a line of its own in the file; blanks at the ends are
    // dropped.
    const std::pair<const char*, const char*> cases[] = {
        { "交通|文艺台", "交通|文艺台" },
        { "新闻,综合", "新闻,综合" },
        { "FM=101.8", "FM=101.8" },
        { "[电台9] 假的", "[电台9] 假的" },
        { "上\r\n名称=下", "上 名称=下" },
        { " 两边空白 ", "两边空白" },
    };
    FavouriteStations stations(path());
    int port = 9000;
    // A port of its own for each name, 9001 to 9006, since add() refuses an address it already
    // holds.
    for (const auto& [name, stored] : cases)
        stations.add(station(name, ++port));
    stations.add({ g("带竖线的地址"), "http://127.0.0.1:9100/a|b?c=d,e" });
    ASSERT_TRUE(stations.save());

    const FavouriteStations read = reread();
    ASSERT_EQ(read.stations().size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(read.stations()[i].name, g(cases[i].second)) << cases[i].first;
    EXPECT_EQ(read.stations().back().address, "http://127.0.0.1:9100/a|b?c=d,e");
}

TEST_F(Stations, AFileThatCannotBeReadIsNeverOverwritten)
{
    const std::string kept = g("[电台1]\n名称=别丢\n地址=http://127.0.0.1:9001/live\n");
    layUnreadableFile(path(), kept);
    const std::string file = path();
    // The lambda gives its verdict as its return value: true when load() failed, the list was
    // empty and save() refused, even though a station had been added.
    EXPECT_TRUE(runWhereUnreadable([&file] {
        FavouriteStations stations(file);
        if (stations.load() || !stations.stations().empty())
            return false;
        stations.add({ "x", "http://127.0.0.1:9002/live" });
        return !stations.save();
    }));
    // The owner may read again, or fileBytes() could not compare what is left.
    fs::permissions(path(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fileBytes(), kept);
}

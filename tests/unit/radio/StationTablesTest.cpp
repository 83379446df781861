// The built-in station tables and the stations/ folder that replaces them.
#include "radio/StationTables.h"

#include "core/Addresses.h"
#include "core/Gbk.h"
#include "core/ProgramPaths.h"
#include "playback/MediaPlayer.h"
#include "radio/StationDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// label is the key the test looks up; caption and stations are what it must find there. Zero is a
// valid count, as 贵州 shows.
struct Expected {
    const char* label;
    const char* caption;
    int stations;
};

// Every category label of the radio page, with its station count.
const Expected expectedCategories[] = {
    { "透明标签7", "中央", 20 },
    { "透明标签8", "网络", 30 },
    { "透明标签9", "北京", 18 },
    { "透明标签10", "上海", 11 },
    { "透明标签11", "天津", 16 },
    { "透明标签12", "广东", 50 },
    { "透明标签13", "浙江", 33 },
    { "透明标签14", "江苏", 65 },
    { "透明标签15", "重庆", 6 },
    { "透明标签16", "黑龙江", 9 },
    { "透明标签17", "吉林", 26 },
    { "透明标签18", "辽宁", 32 },
    { "透明标签19", "山东", 45 },
    { "透明标签20", "山西", 7 },
    { "透明标签21", "陕西", 16 },
    { "透明标签22", "河北", 26 },
    { "透明标签39", "河南", 37 },
    { "透明标签38", "湖北", 22 },
    { "透明标签23", "湖南", 15 },
    { "透明标签37", "海南", 4 },
    { "透明标签36", "江西", 18 },
    { "透明标签24", "广西", 14 },
    { "透明标签41", "云南", 19 },
    { "透明标签42", "内蒙古", 19 },
    { "透明标签25", "四川", 17 },
    { "透明标签35", "贵州", 0 },
    { "透明标签34", "宁夏", 4 },
    { "透明标签26", "甘肃", 11 },
    { "透明标签33", "青海", 1 },
    { "透明标签32", "西藏", 4 },
    { "透明标签29", "新疆", 19 },
    { "透明标签31", "安徽", 34 },
    { "透明标签30", "福建", 25 },
    { "透明标签28", "港澳", 16 },
    { "透明标签27", "台湾", 86 },
    { "透明标签40", "国外", 22 },
    { "透明标签44", "新闻", 45 },
    { "透明标签45", "音乐", 46 },
    { "透明标签46", "经济", 43 },
    { "透明标签47", "娱乐", 28 },
    { "透明标签48", "相声", 1 },
    { "透明标签49", "教育", 10 },
    { "透明标签50", "都市", 45 },
    { "透明标签51", "体育", 9 },
    { "透明标签52", "体育", 9 },
    { "透明标签53", "故事", 17 },
    { "透明标签54", "戏曲", 11 },
    { "透明标签55", "交通", 44 },
};

// Reads the built-in tables only: no stations/ folder lies beside this empty
// program folder.
class BuiltInTables : public testing::Test {
protected:
    // setProgramDir() changes a setting of the whole process, so the folder is checked first and
    // TearDown() sets it again before m_folder is deleted.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        setProgramDir(m_folder.path().toStdString());
    }
    void TearDown() override { setProgramDir(""); }

    QTemporaryDir m_folder;
};

// Returns a pointer into the list that stationCategories() hands out, or nullptr for an unknown
// label. The comparison is by text, since label is a std::string.
const StationCategory* categoryOfLabel(const std::string& label)
{
    for (const StationCategory& category : stationCategories())
        if (label == category.labelName)
            return &category;
    return nullptr;
}

TEST_F(BuiltInTables, EveryCategoryLabelLoadsItsStationCount)
{
    // The lookups below show that each expected label exists; the equal sizes, 48 on both sides,
    // show that there is no further one.
    ASSERT_EQ(stationCategories().size(), std::size(expectedCategories));
    int regionStations = 0;
    for (const Expected& expected : expectedCategories) {
        const StationCategory* category = categoryOfLabel(expected.label);
        ASSERT_NE(category, nullptr) << expected.label;
        EXPECT_STREQ(category->caption, expected.caption) << expected.label;
        const auto rows = parseStationTable(loadStationTable(category->tableFile));
        EXPECT_EQ(static_cast<int>(rows.size()), expected.stations) << expected.caption;
        // Counts the region group by itself: the 36 rows from 中央 to 国外 add up to 797, the 12 after
        // them to 308.
        if (category->group == StationGroup::Region)
            regionStations += static_cast<int>(rows.size());
    }
    EXPECT_EQ(regionStations, 797);
}

TEST_F(BuiltInTables, GuizhouIsEmpty)
{
    const StationCategory* guizhou = categoryOfLabel("透明标签35");
    // Without this check a missing label would be a null pointer in the next line and not a failed
    // test.
    ASSERT_NE(guizhou, nullptr);
    EXPECT_TRUE(parseStationTable(loadStationTable(guizhou->tableFile)).empty());
}

TEST_F(BuiltInTables, BothSportsLabelsGiveTheSameNineStations)
{
    // Compared row by row, by name and address, so the test holds whether the two labels name one
    // table file or two alike.
    const auto first = parseStationTable(loadStationTable(categoryOfLabel("透明标签51")->tableFile));
    const auto second = parseStationTable(loadStationTable(categoryOfLabel("透明标签52")->tableFile));
    ASSERT_EQ(first.size(), 9u);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].name, second[i].name);
        EXPECT_EQ(first[i].address, second[i].address);
    }
}

TEST_F(BuiltInTables, MusicIsTheHotList)
{
    const StationTable hot = HotList();
    EXPECT_EQ(parseStationTable(hot).size(), 46u);
    // Equal bytes, not only equal counts: the label must lead to the very table that HotList()
    // returns.
    EXPECT_EQ(loadStationTable(categoryOfLabel("透明标签45")->tableFile), hot);
}

TEST_F(BuiltInTables, EveryStationHasANameAndAnAddressThePlayerTakes)
{
    // The set takes each table file once, though two labels may share one. 48 labels leave 47
    // files, and the counts above, 1105 in all, less the 9 stations counted twice leave 1096.
    std::set<std::string> files;
    for (const StationCategory& category : stationCategories())
        files.insert(category.tableFile);
    int lines = 0;
    for (const std::string& file : files) {
        for (const StationRow& row : parseStationTable(loadStationTable(file))) {
            ++lines;
            EXPECT_FALSE(row.name.empty()) << file;
            EXPECT_TRUE(isPlayableAddress(row.address)) << file << ": " << row.address;
        }
    }
    EXPECT_EQ(files.size(), 47u);
    EXPECT_EQ(lines, 1096);
}

TEST_F(BuiltInTables, NoCharacterIsLostOnTheWayToTheLocalCodePage)
{
    const QDir source(QStringLiteral(SONGTAO_SOURCE_DIR "/src/radio/stations"));
    for (const StationCategory& category : stationCategories()) {
        QFile file(source.filePath(QString::fromUtf8(category.tableFile)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << category.tableFile;
        // The files in the source tree are UTF-8 and the loaded table is GBK. Turned back, it must
        // equal the file in full, line breaks included; a character that GBK lacks would come back
        // as something else.
        EXPECT_EQ(fromGbk(loadStationTable(category.tableFile)), QString::fromUtf8(file.readAll()))
            << category.tableFile;
    }
}

TEST_F(BuiltInTables, AStationWhoseNameHoldsABarByteKeepsItsName)
{
    // 羅東 is in the Taiwan table; the second byte of 東 is "|" in GBK.
    const std::string wanted = gbkFromUtf8("羅東廣播電台-宜蘭");
    // Needed because a name cut at the bar byte would just fail to match, and the loop alone would
    // then pass without a check.
    bool found = false;
    for (const StationRow& row : parseStationTable(loadStationTable("region-taiwan.txt"))) {
        if (row.name == wanted) {
            found = true;
            EXPECT_TRUE(isPlayableAddress(row.address)) << row.address;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(BuiltInTables, AStationsFolderBesideTheProgramReplacesTablesFileByFile)
{
    const QDir program(m_folder.path());
    ASSERT_TRUE(program.mkpath(QStringLiteral("stations")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(SONGTAO_FIXTURES "/radio/stations/region-beijing.txt"),
        program.filePath(QStringLiteral("stations/region-beijing.txt"))));

    // The folder was filled after SetUp() had set the program folder, so the lookup has to happen
    // when the table is loaded. Three rows instead of the built-in 18 show which file was used.
    const auto beijing = parseStationTable(loadStationTable("region-beijing.txt"));
    ASSERT_EQ(beijing.size(), 3u);
    EXPECT_EQ(beijing[0].name, gbkFromUtf8("本地测试台一"));
    EXPECT_EQ(beijing[0].address, "http://127.0.0.1:9/radio/live/1");
    EXPECT_EQ(beijing[2].address, "http://127.0.0.1:9/radio/dead");
    // A table that the folder does not hold stays the built-in one.
    EXPECT_EQ(parseStationTable(loadStationTable("region-tianjin.txt")).size(), 16u);
}

// A name without a table gives an empty table, not an exception.
TEST_F(BuiltInTables, AnUnknownTableIsEmpty) { EXPECT_TRUE(loadStationTable("region-atlantis.txt").empty()); }

} // namespace

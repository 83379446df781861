/*
 * Holds a fixed table of category labels and turns a station table's text into list rows. The two
 * functions meet only through data: a category names the file its table comes from, and the GBK
 * text of that table goes to the parser. Neither keeps any state apart from the category table,
 * which is built once and then only read, so they can be called in any order.
 */
#include "radio/StationDirectory.h"

#include "core/TextOps.h"

namespace {

// Short names that keep each row of the table below on one line.
constexpr auto R = StationGroup::Region;
constexpr auto F = StationGroup::Feature;
constexpr auto Up = LabelTrigger::Release;
constexpr auto Down = LabelTrigger::Press;

} // namespace

// Built on the first call and kept until the program ends, so references to it and its string
// literals stay valid. The last two numbers fill a grid three columns wide, counted afresh in each
// group: 河南 is region 16 from zero, so it sits at row 5, column 1 (16 = 5 * 3 + 1). Inserting a
// label in the middle means renumbering those after it in its group.
const std::vector<StationCategory>& stationCategories()
{
    // Label numbers follow the page design, not the order of the labels: they were
    // numbered as the labels were drawn.
    static const std::vector<StationCategory> categories {
        { "中央", "透明标签7", R, Up, "region-zhongyang.txt", 0, 0 },
        { "网络", "透明标签8", R, Up, "region-wangluo.txt", 0, 1 },
        { "北京", "透明标签9", R, Up, "region-beijing.txt", 0, 2 },
        { "上海", "透明标签10", R, Up, "region-shanghai.txt", 1, 0 },
        { "天津", "透明标签11", R, Up, "region-tianjin.txt", 1, 1 },
        { "广东", "透明标签12", R, Up, "region-guangdong.txt", 1, 2 },
        { "浙江", "透明标签13", R, Up, "region-zhejiang.txt", 2, 0 },
        { "江苏", "透明标签14", R, Up, "region-jiangsu.txt", 2, 1 },
        { "重庆", "透明标签15", R, Up, "region-chongqing.txt", 2, 2 },
        { "黑龙江", "透明标签16", R, Up, "region-heilongjiang.txt", 3, 0 },
        { "吉林", "透明标签17", R, Up, "region-jilin.txt", 3, 1 },
        { "辽宁", "透明标签18", R, Up, "region-liaoning.txt", 3, 2 },
        { "山东", "透明标签19", R, Up, "region-shandong.txt", 4, 0 },
        { "山西", "透明标签20", R, Up, "region-shanxi.txt", 4, 1 },
        { "陕西", "透明标签21", R, Up, "region-shaanxi.txt", 4, 2 },
        { "河北", "透明标签22", R, Up, "region-hebei.txt", 5, 0 },
        { "河南", "透明标签39", R, Up, "region-henan.txt", 5, 1 },
        { "湖北", "透明标签38", R, Up, "region-hubei.txt", 5, 2 },
        { "湖南", "透明标签23", R, Up, "region-hunan.txt", 6, 0 },
        { "海南", "透明标签37", R, Up, "region-hainan.txt", 6, 1 },
        { "江西", "透明标签36", R, Up, "region-jiangxi.txt", 6, 2 },
        { "广西", "透明标签24", R, Up, "region-guangxi.txt", 7, 0 },
        { "云南", "透明标签41", R, Up, "region-yunnan.txt", 7, 1 },
        { "内蒙古", "透明标签42", R, Up, "region-neimenggu.txt", 7, 2 },
        { "四川", "透明标签25", R, Up, "region-sichuan.txt", 8, 0 },
        { "贵州", "透明标签35", R, Up, "region-guizhou.txt", 8, 1 },
        { "宁夏", "透明标签34", R, Up, "region-ningxia.txt", 8, 2 },
        { "甘肃", "透明标签26", R, Up, "region-gansu.txt", 9, 0 },
        { "青海", "透明标签33", R, Up, "region-qinghai.txt", 9, 1 },
        { "西藏", "透明标签32", R, Up, "region-xizang.txt", 9, 2 },
        { "新疆", "透明标签29", R, Up, "region-xinjiang.txt", 10, 0 },
        { "安徽", "透明标签31", R, Up, "region-anhui.txt", 10, 1 },
        { "福建", "透明标签30", R, Up, "region-fujian.txt", 10, 2 },
        { "港澳", "透明标签28", R, Up, "region-gangao.txt", 11, 0 },
        { "台湾", "透明标签27", R, Up, "region-taiwan.txt", 11, 1 },
        { "国外", "透明标签40", R, Up, "region-guowai.txt", 11, 2 },

        { "新闻", "透明标签44", F, Up, "feature-news.txt", 0, 0 },
        { "音乐", "透明标签45", F, Up, hotListFile, 0, 1 },
        { "经济", "透明标签46", F, Down, "feature-economy.txt", 0, 2 },
        { "娱乐", "透明标签47", F, Up, "feature-entertainment.txt", 1, 0 },
        { "相声", "透明标签48", F, Up, "feature-crosstalk.txt", 1, 1 },
        { "教育", "透明标签49", F, Up, "feature-education.txt", 1, 2 },
        { "都市", "透明标签50", F, Up, "feature-city.txt", 2, 0 },
        { "体育", "透明标签51", F, Up, "feature-sports.txt", 2, 1 },
        { "体育", "透明标签52", F, Up, "feature-sports.txt", 2, 2 },
        { "故事", "透明标签53", F, Up, "feature-story.txt", 3, 0 },
        { "戏曲", "透明标签54", F, Up, "feature-opera.txt", 3, 1 },
        { "交通", "透明标签55", F, Up, "feature-traffic.txt", 3, 2 },
    };
    return categories;
}

std::vector<StationRow> parseStationTable(std::string_view table)
{
    std::vector<StationRow> rows;
    // The second byte of a GBK character can be 0x7C, the code of "|", so cutting at "|" has to
    // respect character boundaries; a plain byte search could split a name in half.
    for (const std::string& line : gbk::Split(table, "\r\n")) {
        // Blank lines, such as the piece after a closing CR LF, make no row: "A|u", a blank line
        // and "B" give two rows, A with address u and B with none.
        if (line.empty())
            continue;
        // A line without "|" still makes a row: the whole line is its name.
        std::vector<std::string> fields = gbk::Split(line, "|");
        StationRow row;
        row.name = std::move(fields[0]);
        // Anything after a second "|" is dropped.
        if (fields.size() > 1)
            row.address = std::move(fields[1]);
        rows.push_back(std::move(row));
    }
    return rows;
}

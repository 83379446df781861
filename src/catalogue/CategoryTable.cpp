/*
 * Supplies the fixed table from which the catalogue page builds its category buttons, and the
 * vertical place of each button. The button number links the two: 1 to 12 belong to tab 0 and 13
 * to 22 to tab 1, and both functions must keep that split.
 */
#include "catalogue/CategoryTable.h"

#include "core/SiteSettings.h"

// The table is built anew on each call, so captions taken from the settings are copies and do not
// follow a later change. Each prefix stops before the page number, which the caller adds with
// ".htm".
std::array<CatalogueCategory, CategoryCount> catalogueCategories(const SiteSettings& sites)
{
    auto performer = [&sites](int n) { return sites.text(QStringLiteral("Performer%1").arg(n)); };
    return { {
        { 1, 0, QStringLiteral("玄幻奇幻"), "/yousheng/lei_135_" },
        { 2, 0, QStringLiteral("鬼故事"), "/yousheng/lei_129_" },
        { 3, 0, QStringLiteral("网络热门"), "/yousheng/lei_146_" },
        { 4, 0, QStringLiteral("都市言情"), "/yousheng/lei_125_" },
        { 5, 0, QStringLiteral("历史军事"), "/yousheng/lei_130_" },
        { 6, 0, QStringLiteral("经典纪实"), "/yousheng/lei_127_" },
        { 7, 0, QStringLiteral("官场商战"), "/yousheng/lei_126_" },
        { 8, 0, QStringLiteral("通俗文学"), "/yousheng/lei_132_" },
        { 9, 0, QStringLiteral("刑侦推理"), "/yousheng/lei_134_" },
        { 10, 0, QStringLiteral("科幻有声"), "/yousheng/lei_128_" },
        { 11, 0, QStringLiteral("武侠小说"), "/yousheng/lei_133_" },
        { 12, 0, QStringLiteral("人物传记"), "/yousheng/lei_131_" },
        { 13, 1, performer(1), "/pingshu/lei_136_" },
        { 14, 1, performer(2), "/pingshu/lei_141_" },
        { 15, 1, performer(3), "/pingshu/lei_143_" },
        { 16, 1, performer(4), "/pingshu/lei_138_" },
        { 17, 1, performer(5), "/pingshu/lei_137_" },
        { 18, 1, performer(6), "/pingshu/lei_145_" },
        { 19, 1, performer(7), "/pingshu/lei_140_" },
        { 20, 1, performer(8), "/pingshu/lei_142_" },
        { 21, 1, QStringLiteral("粤语评书"), "/pingshu/lei_144_" },
        { 22, 1, QStringLiteral("其他评书"), "/pingshu/lei_139_" },
    } };
}

// Button 13 is the first of tab 1 and reads index 0, giving 1; button 22 reads index 9, giving
// 313. Numbers outside 1 to 22 give 0.
int categoryButtonTop(int button)
{
    static constexpr std::array<int, 12> tab0 { 1, 35, 70, 104, 138, 172, 206, 240, 274, 308, 343, 377 };
    static constexpr std::array<int, 10> tab1 { 1, 35, 70, 104, 138, 173, 209, 244, 278, 313 };
    if (button >= 1 && button <= 12)
        return tab0[button - 1];
    if (button >= 13 && button <= 22)
        return tab1[button - 13];
    return 0;
}

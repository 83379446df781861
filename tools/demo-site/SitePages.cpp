/*
 * Builds the pages of an audio book site, computing titles, dates, counts and links from numeric
 * ids instead of storing them, so the same id gives the same text on each page that shows it. An
 * id is its category times 1000 plus an index, and much of the code splits it that way again. The
 * page functions get their content from DemoSite's static helpers, which in turn use the tables
 * and small functions here. Pages are put together in UTF-8 and converted by gbk once, as the last
 * step; text that is already GBK must not be mixed in before that.
 */
#include "SitePages.h"

#include "Encoding.h"

#include <array>
#include <cstdio>

namespace demosite {

namespace {

    // The twelve novel categories must stay ahead of the ten storytelling ones: searchHits picks
    // from the two groups by position, not by the flag.
    constexpr std::array<Category, 22> categories = { {
        { 135, false, "玄幻奇幻" },
        { 129, false, "鬼故事" },
        { 146, false, "网络热门" },
        { 125, false, "都市言情" },
        { 130, false, "历史军事" },
        { 127, false, "经典纪实" },
        { 126, false, "官场商战" },
        { 132, false, "通俗文学" },
        { 134, false, "刑侦推理" },
        { 128, false, "科幻有声" },
        { 133, false, "武侠小说" },
        { 131, false, "人物传记" },
        { 136, true, "名家评书一" },
        { 141, true, "名家评书二" },
        { 143, true, "名家评书三" },
        { 138, true, "名家评书四" },
        { 137, true, "名家评书五" },
        { 145, true, "名家评书六" },
        { 140, true, "名家评书七" },
        { 142, true, "名家评书八" },
        { 144, true, "粤语评书" },
        { 139, true, "其他评书" },
    } };

    // booksOnPage gives 0 beyond this page, so a later list page has its frame but no books.
    constexpr int lastListPage = 5;

    // Invented titles; none holds 共, 集, 更新 or a kind word, so the fragment markers stay unique.
    constexpr std::array<const char*, 40> novelTitles = {
        "星河远航",
        "青云山下",
        "长河落日",
        "夜行书生",
        "江湖旧梦",
        "雪岭孤灯",
        "星海归途",
        "古城疑云",
        "白马少年",
        "山海行记",
        "月下听风",
        "北疆烽火",
        "南山客栈",
        "墨染江南",
        "天机谜局",
        "寒江独钓",
        "龙脉秘闻",
        "青灯夜话",
        "大漠孤烟",
        "沧海横流",
        "云中仙踪",
        "剑胆琴心",
        "荒村夜雨",
        "铁血边关",
        "烟雨楼台",
        "千里寻踪",
        "玄门秘术",
        "神木之谜",
        "风雪归人",
        "绿野迷踪",
        "金陵往事",
        "古墓迷城",
        "林间小路",
        "落霞孤鹜",
        "锦绣河山",
        "商海沉浮",
        "官道风云",
        "都市猎人",
        "深夜电台",
        "异乡来客",
    };
    // Must have as many entries as novelTitles: the code that picks a pool binds one reference to
    // either array, which compiles only while both have the same type.
    constexpr std::array<const char*, 40> storyTitles = {
        "隋唐风云",
        "大宋英杰",
        "三侠新传",
        "杨门虎将",
        "岳家铁骑",
        "明初英烈",
        "包公断案",
        "七侠奇闻",
        "薛家将门",
        "济公外传",
        "呼家将传",
        "瓦岗群雄",
        "童林传奇",
        "燕山豪侠",
        "五鼠闹京",
        "响马传奇",
        "彭公案记",
        "施公断案",
        "白眉大侠传",
        "江湖侠客行",
        "大明英雄谱",
        "赵匡胤传奇",
        "精忠报国",
        "少林英雄",
        "血溅鸳鸯楼",
        "罗通扫北",
        "秦琼卖马",
        "程咬金传",
        "狄公案记",
        "刘墉私访",
        "乾隆下江南",
        "马跃檀溪",
        "三请诸葛",
        "水泊英雄",
        "武松打虎",
        "拳打镇关西",
        "林冲夜奔",
        "智取生辰纲",
        "大破天门阵",
        "穆桂英挂帅",
    };
    constexpr std::array<const char*, 6> narrators = { "周文", "陈平", "赵雪", "孙亮", "吴清", "郑虹" };

    // 1000001 / 1000 is 1000, which is no category, so book() treats these ids as novels and gives
    // them titles from the plain pool.
    constexpr int firstBigId = 1000001;

    // The packages of a category have the ids number * 1000 + 1 to number * 1000 + total, so total
    // has to stay below 1000 or the ids would run into the next number.
    struct PackageCategory {
        int number;
        const char* caption;
        int total;
    };
    constexpr std::array<PackageCategory, 11> packageCategories = { {
        { 50, "百家讲坛", 736 },
        { 51, "网络玄幻", 745 },
        { 52, "恐怖悬疑", 728 },
        { 53, "都市言情", 750 },
        { 54, "传统武侠", 733 },
        { 55, "相声小品", 722 },
        { 56, "刑侦反腐", 741 },
        { 61, "有声文学", 748 },
        { 60, "职场商战", 726 },
        { 59, "历史军事", 737 },
        { 49, "评书下载", 731 },
    } };
    constexpr int packagesPerPage = 30;
    // Fits the totals above: 24 pages hold 720 packages and 25 hold 750, and each total lies
    // between 722 and 750. A total outside 721 to 750 needs another page count here.
    constexpr int packagePages = 25;

    // Leaves the head element open, so each page adds its title and scripts and closes it itself.
    // The charset it names, gb2312, is a subset of the GBK that gbk() produces.
    const char* const htmlHead = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                                 "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
                                 "<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>\r\n"
                                 "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />\r\n";

    std::string num(int64_t n) { return std::to_string(n); }

    // Scrambles the bits so that neighbouring ids get unrelated keys. Each step can be undone (a
    // shift with xor, an odd factor), so two different inputs never share a result.
    uint32_t mix(uint32_t x)
    {
        x ^= x >> 16;
        x *= 0x7feb352dU;
        x ^= x >> 15;
        x *= 0x846ca68bU;
        x ^= x >> 16;
        return x;
    }

    // 32-bit FNV-1a over the bytes. The cast to unsigned char keeps the result for Chinese text
    // the same whether char is signed or not.
    uint32_t textHash(std::string_view text)
    {
        uint32_t h = 2166136261U;
        for (char c : text) {
            h ^= static_cast<unsigned char>(c);
            h *= 16777619U;
        }
        return h;
    }

    // Looks at single bytes, which works for UTF-8 because the bytes of a multi-byte character are
    // all 0x80 or above and match no case. Text that is already escaped would be escaped a second
    // time.
    std::string escapeHtml(std::string_view text)
    {
        std::string out;
        for (char c : text) {
            switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
            }
        }
        return out;
    }

    // Id 135001 gives 2009-02-05: 135001 % 5 = 1, 135001 % 12 = 1 and 45000 % 28 = 4. Days end at
    // 28, so the date exists in each month.
    std::string dateText(int id)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", 2008 + id % 5, 1 + id % 12, 1 + (id / 3) % 28);
        return text;
    }

    std::string kindWord(bool storytelling) { return storytelling ? "评书" : "有声小说"; }
    std::string folderOf(bool storytelling) { return storytelling ? "pingshu" : "yousheng"; }

    // One book of a list page. The count in the brackets is listedEpisodes, the advertised number,
    // not the number of episodes that bookPage lists. Titles go in unescaped, as book() takes them
    // from fixed texts without markup characters.
    std::string fragment(const DemoSite::Book& book)
    {
        const std::string id = num(book.id);
        return "<dl class=\"book\"><dt><a href=\"disp_" + id + ".htm\" title=\"" + book.title
            + kindWord(book.storytelling) + "\" target=\"_blank\"><img src=\"/pic/" + id
            + ".gif\" width=\"90\" height=\"120\" alt=\"\" /></a></dt><dd class=\"name\"><a href=\"disp_" + id
            + ".htm\">" + book.title + "</a></dd><dd>[共" + num(book.listedEpisodes) + "集]<i>" + book.update
            + "</i></dd></dl>\r\n";
    }

    std::string episodeName(int id, int episode)
    {
        // One variant book names its second episode in another format.
        if (id == 129903 && episode == 2)
            return "第2集.wma";
        return "第" + num(episode) + "集.mp3";
    }

    // Returns a pointer into the constant table, or nullptr for an unknown number; packageListPage
    // relies on the null to show an empty list.
    const PackageCategory* findPackageCategory(int number)
    {
        for (const auto& c : packageCategories)
            if (c.number == number)
                return &c;
        return nullptr;
    }

    // Category 49 takes storytelling titles, the others novel titles. For id 50001, (50001 * 11 +
    // 50) % 40 = 21. As 11 and 40 share no factor, 40 ids in a row within a category get 40
    // different titles.
    const char* packageTitle(int id)
    {
        int category = id / 1000;
        const auto& pool = category == 49 ? storyTitles : novelTitles;
        return pool[(static_cast<unsigned>(id) * 11 + category) % pool.size()];
    }

} // namespace

// The result points into the constant table and stays valid for the whole run. It is nullptr for
// ids outside the catalogue, so callers that pass id / 1000 have to check it.
const Category* findCategory(int number)
{
    for (const auto& c : categories)
        if (c.number == number)
            return &c;
    return nullptr;
}

int booksOnPage(int category, int page)
{
    if (!findCategory(category) || page < 1 || page > lastListPage)
        return 0;
    // Between 12 and 20 books: category 135 has 12 + 136 % 9 = 13 on page 1. listedIds leaves 20
    // ids per page, so a larger result would make pages overlap.
    return 12 + (category + page) % 9;
}

bool isPackageCategory(int category) { return findPackageCategory(category) != nullptr; }

// Returns UTF-8. packages() converts the name to GBK itself, while packagePage puts it into a page
// that is converted as a whole. The size in the name comes from packageFileSize, so a change there
// renames the files.
std::string packageFileName(int id)
{
    // As a Chinese site names its files: entries 8, 9 and 10 of every ten take the title
    // and a blank, the title alone, and blanks alone.
    const std::string size = num(DemoSite::packageFileSize(id));
    // The last digit of the index decides. Id 50010 ends in 0 and has 4096 + 10 bytes, which gives
    // "pkg50010 part 1-4106.zip".
    switch (id % 1000 % 10) {
    case 8:
        return std::string(packageTitle(id)) + " 全集-" + size + ".zip";
    case 9:
        return std::string(packageTitle(id)) + "-" + size + ".zip";
    case 0:
        return "pkg" + num(id) + " part 1-" + size + ".zip";
    default:
        return "pkg" + num(id) + "-" + size + ".zip";
    }
}

std::string homePage()
{
    std::string page = std::string(htmlHead)
        + "<title>有声小说在线收听</title>\r\n</head>\r\n<body>\r\n<h1>有声小说在线收听</h1>\r\n<ul>\r\n";
    // Links follow the order of the table, novels first, and lead to page 1 of each category in
    // the folder of its kind.
    for (const auto& c : categories) {
        std::string folder = folderOf(c.storytelling);
        page += "<li><a href=\"/" + folder + "/lei_" + num(c.number) + "_1.htm\">" + c.caption + "</a></li>\r\n";
    }
    page += "</ul>\r\n<p><a href=\"/dl/fenlei/50_1.html\">打包下载</a> <a "
            "href=\"/maker/\">关于我们</a></p>\r\n</body>\r\n</html>\r\n";
    return gbk(page);
}

// The caller looks the category up first, so an unknown number has to be handled before this call.
// A page outside 1 to 5 is not refused here; it comes out without books.
std::string listPage(const Category& category, int page)
{
    const std::string folder = folderOf(category.storytelling);
    const std::string n = num(category.number);
    std::string html = std::string(htmlHead) + "<title>" + category.caption + "_" + kindWord(category.storytelling)
        + "_第" + num(page) + "页</title>\r\n<link href=\"/css/list.css\" rel=\"stylesheet\" type=\"text/css\" />\r\n"
        + "</head>\r\n<body>\r\n<div class=\"nav\"><a href=\"/\">首页</a> &gt; <a href=\"/" + folder + "/\">"
        + kindWord(category.storytelling) + "</a> &gt; " + category.caption + "</div>\r\n<div class=\"booklist\">\r\n";
    for (int id : DemoSite::listedIds(category.number, page))
        html += fragment(DemoSite::book(id));
    html += "</div>\r\n<div class=\"pages\">第" + num(page) + "页/共" + num(lastListPage) + "页 ";
    // Page 1 has no link back; the link to the next page is written on each page, the last one
    // included.
    if (page > 1)
        html += "<a href=\"lei_" + n + "_" + num(page - 1) + ".htm\">上一页</a> ";
    html += "<a href=\"lei_" + n + "_" + num(page + 1) + ".htm\">下一页</a></div>\r\n</body>\r\n</html>\r\n";
    return gbk(html);
}

// A single page with count books, numbered from firstBigId on. The reserved size is only an
// estimate that saves regrowing; the string still grows when the books need more.
std::string bigListPage(int count)
{
    std::string html
        = std::string(htmlHead) + "<title>全部有声小说</title>\r\n</head>\r\n<body>\r\n<div class=\"booklist\">\r\n";
    html.reserve(static_cast<size_t>(count) * 260 + 512);
    for (int i = 0; i < count; ++i)
        html += fragment(DemoSite::book(firstBigId + i));
    html += "</div>\r\n</body>\r\n</html>\r\n";
    return gbk(html);
}

// The kind comes from the caller and not from the id: it sets the folder, the wording and the
// player, while title and episodes come from book(id). An id is thus shown under either kind.
std::string bookPage(int id, bool storytelling)
{
    const DemoSite::Book book = DemoSite::book(id);
    const std::string i = num(id);
    const std::string folder = folderOf(storytelling);
    const Category* category = findCategory(id / 1000);
    // Ids without a category, such as 1000001, link to the first category of their kind: 136 for
    // storytelling, 135 for novels.
    const std::string lei = num(category ? category->number : (storytelling ? 136 : 135));
    // Book 129900 has an empty title and is shown under this substitute.
    const std::string title = book.title.empty() ? "未命名" : book.title;
    std::string playPrefix = "/play/" + folder + "/geturl.asp?";
    // The two kinds differ in their parameters: storytelling puts flei before bookid, novels send
    // bookid alone. Book 136001 gives "/play/pingshu/geturl.asp?flei=136&bookid=136001".
    playPrefix += storytelling ? "flei=" + lei + "&bookid=" + i : "bookid=" + i;

    // playurl_media is written with an empty filename and an empty nexturl at its end. Its rand
    // value is the same key that mediaPath appends for this book.
    std::string html = std::string(htmlHead) + "<title>" + title + "_" + kindWord(storytelling)
        + "在线收听</title>\r\n<script type=\"text/javascript\">\r\nvar bookid=" + i + ";\r\nvar playurl_media=\""
        + playPrefix + "&filename=&rand=" + DemoSite::randomKey(id)
        + "&nexturl=\";\r\n</script>\r\n</head>\r\n<body>\r\n"
        + "<div class=\"nav\"><a href=\"/\">首页</a> &gt; <a href=\"/" + folder + "/lei_" + lei + "_1.htm\">"
        + kindWord(storytelling) + "</a> &gt; " + title
        + "</div>\r\n<div class=\"book\">\r\n<div class=\"pic\"><img src=\"/pic/" + i
        + ".gif\" width=\"90\" height=\"120\" alt=\"\" /></div>\r\n<div class=\"intro\"><h1>" + title
        + "</h1><strong>介绍:<P>" + title + "：故事从一个平常的清晨说起，主人公踏上了一段意想不到的旅程。"
        + "<P>全书情节紧凑，人物鲜明，适合睡前收听。<br /></div>\r\n</div>\r\n";
    // Only storytelling pages carry a frame, which names the first episode and, in nexturl, the
    // page of that episode.
    if (storytelling) {
        html += "<div class=\"player\"><IFRAME name=\"player\" frameborder=\"0\" scrolling=\"no\" height=\"60\" "
                "src=\"/play/pingshu/geturl.asp?flei="
            + lei + "&bookid=" + i + "&filename=" + episodeName(id, 1) + "&nexturl=/pingshu/" + i + "/play_" + i
            + "_1.htm\" width=\"400\"></IFRAME></div>\r\n";
    }
    html += "<div class=\"playlist\">\r\n<ul>\r\n";
    // Episodes count from 1. Most books have three; 129902 has none and leaves the list empty,
    // 129904 has thirty.
    for (int k = 1; k <= book.episodes; ++k) {
        html += "<li><div class=\"b2\"><a href=\"play_" + i + "_" + num(k) + ".htm\">" + episodeName(id, k)
            + "</a></div></li>\r\n";
    }
    html += "</ul>\r\n</div>\r\n</body>\r\n</html>\r\n";
    return gbk(html);
}

// A short page between a book and its player. Its link asks for episode 0, whereas the episode
// list of bookPage starts with 1.
std::string bookIndexPage(int id, bool storytelling)
{
    const DemoSite::Book book = DemoSite::book(id);
    const std::string i = num(id);
    std::string html = std::string(htmlHead) + "<title>" + book.title + "</title>\r\n</head>\r\n<body>\r\n<h1>"
        + book.title + "</h1>\r\n<p><a href=\"/" + folderOf(storytelling) + "/" + i + "/play_" + i
        + "_0.htm\">在线收听</a></p>\r\n</body>\r\n</html>\r\n";
    return gbk(html);
}

// Gives the two bases and the path of the sound as separate script entries. The path begins with a
// slash, so it can follow either base, and the bases are expected without a slash at their end.
std::string episodePage(const Bases& bases, int id, int episode)
{
    const DemoSite::Book book = DemoSite::book(id);
    const std::string name = episodeName(id, episode);
    std::string html = std::string(htmlHead) + "<title>" + book.title + " " + name + " 在线收听</title>\r\n";
    if (id == 129901) {
        // The variant whose episodes are gone: the page has its lines but no media script.
        html += "<script type=\"text/javascript\">\r\nvar url= new Array();\r\nurl[1]= \"" + bases.first
            + "\";\r\nurl[2]= \"" + bases.second + "\";\r\n</script>\r\n</head>\r\n<body>\r\n"
            + "<div class=\"player\">该节目暂时无法收听</div>\r\n</body>\r\n</html>\r\n";
        return gbk(html);
    }
    // Only url[3] depends on the book: for book 135001 and episode 2 it is
    // "/media/135001/2.mp3?k=" and the book's eight-digit key. The two names in xianlu carry the
    // same indexes as the two bases.
    html += "<script type=\"text/javascript\">\r\nvar url= new Array();\r\nurl[1]= \"" + bases.first
        + "\";\r\nurl[2]= \"" + bases.second + "\";\r\nurl[3]= \"" + DemoSite::mediaPath(id, episode)
        + "\";\r\nvar xianlu= new Array();\r\nxianlu[1]=\"网通线路\";\r\nxianlu[2]=\"电信线路\";\r\n</script>\r\n"
        + "</head>\r\n<body>\r\n<div class=\"player\">正在播放：" + book.title + " " + name
        + "</div>\r\n<div id=\"ad\"></div>\r\n</body>\r\n</html>\r\n";
    return gbk(html);
}

// The keyword comes from the request, so it is escaped here and again inside each hit's title,
// which searchHits builds from it. It must be UTF-8 already, or the closing gbk call would garble
// it.
std::string searchPage(int kind, std::string_view keywordUtf8)
{
    std::string html = std::string(htmlHead) + "<title>搜索结果</title>\r\n</head>\r\n<body>\r\n"
        + "<div class=\"search\">搜索“" + escapeHtml(keywordUtf8) + "”的结果：</div>\r\n";
    const auto hits = DemoSite::searchHits(kind, keywordUtf8);
    // No hits means another block and no result list at all, not an empty list.
    if (hits.empty()) {
        html += "<div class=\"none\">没有找到相关内容，请换个关键字再试。</div>\r\n";
    } else {
        html += "<dl class=\"singerlist1\">\r\n";
        int n = 0;
        for (const auto& hit : hits) {
            html += "<li><span class=\"n\">" + num(++n) + "</span><a href='" + hit.folder + "/disp_" + num(hit.id)
                + ".htm'>" + escapeHtml(hit.title) + "</a></li>\r\n";
        }
        html += "</dl>\r\n";
    }
    // Written with and without hits, so the end of the results can be found at the same mark in
    // both cases.
    html += "<!--footer-->\r\n<div class=\"footer\">有声小说在线收听</div>\r\n</body>\r\n</html>\r\n";
    return gbk(html);
}

// An unknown category still gives a page: the caption is blank, the total is 0 and packages()
// returns nothing.
std::string packageListPage(const Bases& bases, int category, int page)
{
    const PackageCategory* c = findPackageCategory(category);
    std::string html = std::string(htmlHead) + "<title>" + (c ? c->caption : "") + "打包下载_第" + num(page)
        + "页</title>\r\n</head>\r\n<body>\r\n<div class=\"list\">\r\n<ul>\r\n";
    for (const auto& p : DemoSite::packages(category, page)) {
        const std::string id = num(p.id);
        // Entry 5 of the first page says 演播 instead of 播音.
        const char* role = p.id % 1000 == 5 ? "演播" : "播音";
        // Links here are absolute and start with the first base, while the page link at the bottom
        // is relative to the list itself.
        html += "<li><span><a href='" + bases.first + "/dl/yousheng/down" + id + ".html' target=_blank title=\"《"
            + p.title + "》" + role + "：" + narrators[p.id % narrators.size()] + "\">" + p.title
            + "</a></span><span><b>" + num(p.episodes) + "集</b></span><span class=\"date\">" + dateText(p.id)
            + "</span></li>\r\n";
    }
    // The total comes from the table, the page count is the constant 25 for each category.
    html += "</ul>\r\n</div>\r\n<div class=\"page\"><p align=left>&nbsp;共<b><font color=#FF0000>"
        + num(c ? c->total : 0) + "</font></b>部&nbsp;&nbsp;页次:<b><font color=#FF0000>" + num(page)
        + "</font></b>/<b>" + num(packagePages) + "</b> <b>" + num(packagesPerPage) + "</b>部/页&nbsp;&nbsp;<a href=\""
        + num(category) + "_1.html\">首页</a></p></div>\r\n</body>\r\n</html>\r\n";
    return gbk(html);
}

// Id 50007 is entry 7 of category 50. Index 0 and indexes above the total give nullopt, so 50736
// has a page and 50737 has none.
std::optional<std::string> packagePage(const Bases& bases, int id)
{
    int category = id / 1000;
    int index = id % 1000;
    if (!isPackageCategory(category) || index < 1 || index > DemoSite::packageTotal(category))
        return std::nullopt;
    // The name goes in as it is, with its blanks and Chinese characters and without percent
    // escapes; the gbk call at the end turns the latter into GBK bytes.
    const std::string address = bases.first + "/dl/files/" + packageFileName(id);
    std::string html = std::string(htmlHead) + "<title>" + packageTitle(id) + "打包下载</title>\r\n"
        + "<script type=\"text/javascript\">\r\n";
    // Entry 7 of every first page lost the comment that closes the address.
    if (index == 7)
        html += "var fUrl= \"" + address + "\";\r\n";
    else
        html += "var fUrl= \"" + address + "\"; //此处为文件实际下载地址\r\n";
    html += "function down(){ window.location.href=fUrl; }\r\n</script>\r\n</head>\r\n<body>\r\n<h1>"
        + std::string(packageTitle(id))
        + "</h1>\r\n<p><a href=\"javascript:down()\">点击下载</a></p>\r\n</body>\r\n</html>\r\n";
    return gbk(html);
}

// Compares the whole target, query included, so "/maker/?kvpa" is a page of its own and another
// query after "/maker/" gives nullopt.
std::optional<std::string> makerPage(std::string_view target)
{
    auto small = [](const std::string& title, const std::string& body) {
        return gbk(std::string(htmlHead) + "<title>" + title + "</title>\r\n</head>\r\n<body>\r\n" + body
            + "\r\n</body>\r\n</html>\r\n");
    };
    if (target == "/maker" || target == "/maker/")
        return small("松涛工作室", "<h1>松涛工作室</h1><p>有声小说、评书、电台，一个软件全都有。</p>");
    if (target == "/maker/new.htm") {
        // Written out in full because small closes the head right after the title and leaves no
        // place for the style element.
        return gbk(std::string(htmlHead)
            + "<title>新闻</title>\r\n<style type=\"text/css\">body{margin:0;background:#000;color:#fc0;"
              "font-size:12px;}</style>\r\n</head>\r\n<body>\r\n<marquee scrollamount=\"3\">欢迎使用松涛有声！"
              "本周新增有声小说一百二十部、评书三十六部，打包下载已全面提速。</marquee>\r\n</body>\r\n</html>\r\n");
    }
    if (target == "/maker/book")
        return small("留言本", "<h1>留言本</h1><p>欢迎留下您的意见和建议。</p>");
    if (target == "/maker/?bofangcishu")
        return small("ok", "ok");
    if (target == "/maker/?kvpa")
        return small("ok", "ok");
    if (target == "/maker/music.htm")
        return small("音乐频道", "<h1>音乐频道</h1><p>好歌天天听。</p>");
    if (target == "/maker/tv.htm")
        return small("网络电视", "<h1>网络电视</h1><p>精彩节目，在线观看。</p>");
    return std::nullopt;
}

std::string statusPage(int status)
{
    return gbk(std::string(htmlHead) + "<title>" + num(status) + "</title>\r\n</head>\r\n<body>\r\n<h1>" + num(status)
        + "</h1><p>服务器暂时无法处理您的请求。</p>\r\n</body>\r\n</html>\r\n");
}

std::string notFoundPage()
{
    return gbk(std::string(htmlHead)
        + "<title>404</title>\r\n</head>\r\n<body>\r\n<h1>404</h1><p>您要找的页面不存在。</p>\r\n</body>\r\n</"
          "html>\r\n");
}

// Byte n of this endless text is byte n % period.size() of one line, so neighbouring ranges join
// without a gap even when a cut falls inside a two-byte character. The line is converted before it
// is repeated, because offsets count GBK bytes.
std::string htmlishBytes(uint64_t offset, size_t count)
{
    static const std::string period = gbk("<div class=\"row\"><a href=\"disp_1.htm\">有声小说在线收听</a></div>\r\n");
    std::string out;
    out.reserve(count);
    // Only the first piece starts inside the line. The line has 66 bytes in GBK, so offset 70
    // begins at byte 4 and later pieces at 0.
    size_t at = offset % period.size();
    while (out.size() < count) {
        size_t n = std::min(period.size() - at, count - out.size());
        out.append(period, at, n);
        at = 0;
    }
    return out;
}

} // namespace demosite

// The catalogue's content, also offered to tests through DemoSite's static helpers.

std::vector<int> DemoSite::listedIds(int category, int page)
{
    std::vector<int> ids;
    int count = demosite::booksOnPage(category, page);
    // Page 2 of category 135 has 12 + 137 % 9 = 14 books and gives 135021 to 135034. The step of
    // 20 matches the largest count of booksOnPage.
    for (int i = 1; i <= count; ++i)
        ids.push_back(category * 1000 + (page - 1) * 20 + i);
    // These five come on top of what booksOnPage counts, so this page has 16 + 5 = 21 books.
    // Regular ids of the category end at 129100 at the latest and cannot meet them.
    if (category == 129 && page == 1) {
        for (int variant = 129900; variant <= 129904; ++variant)
            ids.push_back(variant);
    }
    return ids;
}

// Computes a book from its id alone and accepts ids that no list shows. The steps go from general
// to special: a title from the pool, then the two marker titles, then the fixed variants, each
// replacing what came before.
DemoSite::Book DemoSite::book(int id)
{
    using namespace demosite;
    Book b;
    b.id = id;
    const Category* category = findCategory(id / 1000);
    b.storytelling = category && category->storytelling;
    // From 20 to 199; book 135001 gets 20 + 1755013 % 180 = 33. The unsigned product wraps instead
    // of overflowing for large ids.
    b.listedEpisodes = 20 + static_cast<int>(static_cast<unsigned>(id) * 13 % 180);
    b.update = dateText(id) + "更新";
    b.episodes = 3;
    const auto& pool = b.storytelling ? storyTitles : novelTitles;
    b.title = pool[(static_cast<unsigned>(id) * 7 + static_cast<unsigned>(id / 1000)) % pool.size()];
    // The last two regular books of page 1 get titles that do contain 共 or 集, so a reader of the
    // list that searches for these characters meets them inside a title too. In category 135 with
    // 13 books they are 135012 and 135013.
    if (category) {
        int onFirstPage = booksOnPage(category->number, 1);
        if (id % 1000 == onFirstPage - 1)
            b.title = b.storytelling ? "共工治水传" : "共和国往事";
        else if (id % 1000 == onFirstPage)
            b.title = b.storytelling ? "三侠五义全集" : "都市怪谈选集";
    }
    // Has to stay last, since it overrides titles and episode counts set above.
    switch (id) {
    case 129900:
        b.title.clear();
        break;
    case 129901:
        b.title = "失联的电波";
        break;
    case 129902:
        b.title = "待上传的新书";
        b.episodes = 0;
        break;
    case 129903:
        b.title = "混合格式专辑";
        break;
    case 129904:
        b.title = "三十讲长篇";
        b.episodes = 30;
        break;
    default:
        break;
    }
    return b;
}

// Invents hits from a hash of the keyword, so the same search gives the same answer. One fixed
// keyword finds nothing. The novel and story ids belong to books on the first list page, but the
// titles come from the keyword and not from book().
std::vector<DemoSite::SearchHit> DemoSite::searchHits(int kind, std::string_view keywordUtf8)
{
    using namespace demosite;
    if (keywordUtf8 == "无结果")
        return {};
    const uint32_t h = textHash(keywordUtf8);
    const int novelCategory = categories[h % 12].number;
    // Skips the twelve novel categories; h % 10 then stays within the ten that follow.
    const int storyCategory = categories[12 + h % 10].number;
    static const std::array<const char*, 7> otherFolders
        = { "xiangsheng", "xiangsheng", "xiangsheng", "xiqu", "erge", "renwen", "xiaohua" };
    // The range check keeps the index inside the seven folders; other kinds, negative ones
    // included, use "qita".
    const std::string other = kind >= 0 && kind < 7 ? otherFolders[kind] : "qita";
    const std::string kw(keywordUtf8);
    auto novel = [&](int k, const std::string& title) {
        return SearchHit { "yousheng", novelCategory * 1000 + k, title };
    };
    auto story = [&](int k, const std::string& title) {
        return SearchHit { "pingshu", storyCategory * 1000 + k, title };
    };
    // Ids from 2000 to 2999 lie below the categories, so this hit names no book of the catalogue.
    const SearchHit otherHit { other, 2000 + static_cast<int>(h % 1000), kw + "相声选段" };
    // Kind 1 puts storytelling first, and each novel or story hit has its own index within its
    // category.
    if (kind == 1) {
        return { story(1, kw), story(2, kw + "前传"), story(3, kw + "后传"), novel(1, kw + "（小说版）"), otherHit,
            story(4, kw + "外传") };
    }
    // For these kinds the hit from their own folder leads and bears the bare keyword as its title.
    if (kind >= 2 && kind <= 6)
        return { SearchHit { other, otherHit.id, kw }, novel(1, kw + "（小说版）"), story(1, kw + "（评书版）") };
    return { novel(1, kw), novel(2, kw + "前传"), novel(3, kw + "后传"), story(1, kw + "（评书版）"), otherHit,
        novel(4, kw + "外传") };
}

// 0 for an unknown category makes the range in packages() empty.
int DemoSite::packageTotal(int category)
{
    using namespace demosite;
    for (const auto& c : packageCategories)
        if (c.number == category)
            return c.total;
    return 0;
}

std::vector<DemoSite::Package> DemoSite::packages(int category, int page)
{
    using namespace demosite;
    std::vector<Package> list;
    if (page < 1 || page > packagePages)
        return list;
    // Page 25 of category 50 runs from 721 to min(736, 750) = 736 and so holds 16 entries. With a
    // total of 0, last is below first and the loop does not run.
    int first = (page - 1) * packagesPerPage + 1;
    int last = std::min(packageTotal(category), page * packagesPerPage);
    for (int index = first; index <= last; ++index) {
        int id = category * 1000 + index;
        // The file name is stored as GBK bytes, the title as UTF-8. The episode count takes ten
        // values from 30 to 183, as 17 * id % 170 depends only on the last digit of id: 50003
        // gives 30 + 51 = 81.
        list.push_back({ id, packageTitle(id), 30 + static_cast<int>(static_cast<unsigned>(id) * 17 % 170),
            packageFileSize(id), gbk(packageFileName(id)) });
    }
    return list;
}

// Also part of the file name through packageFileName, so size and name have to come from the same
// id. 50001 has 4097 bytes, 50002 has 1098578 and 50003 has 3495749.
int64_t DemoSite::packageFileSize(int id)
{
    // A few KB, about one MB or about three MB, so downloads of every size finish quickly.
    switch (id % 3) {
    case 0:
        return 4096 + id % 1000;
    case 1:
        return 1048576 + id;
    default:
        return 3145728 + static_cast<int64_t>(id) * 7;
    }
}

// The key depends on the book only, so all episodes of a book share it.
std::string DemoSite::mediaPath(int id, int episode)
{
    return "/media/" + std::to_string(id) + "/" + std::to_string(episode) + ".mp3?k=" + randomKey(id);
}

std::string DemoSite::randomKey(int id)
{
    char text[16];
    // Zero-padded to eight hex digits, so the key has the same length for each id.
    std::snprintf(text, sizeof text, "%08x", demosite::mix(static_cast<uint32_t>(id) + 7));
    return text;
}

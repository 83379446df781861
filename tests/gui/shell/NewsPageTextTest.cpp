// The words of a news page: what the strip shows of a page, case by case.
#include "shell/NewsPageText.h"

#include <gtest/gtest.h>

#include <ostream>

// Runs small pieces of HTML through newsPageText and compares the runs it returns, each a stretch
// of text with the address it links to. The printer lets GoogleTest show a differing run as
// readable text and link. It stands outside the unnamed namespace because GoogleTest finds it by
// the argument's type.
void PrintTo(const NewsRun& run, std::ostream* out)
{
    *out << '{' << run.text.toStdString() << " | " << run.link.toStdString() << '}';
}

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// One row of the table: what is printed when the row fails, and html is the input. The strings
// stay plain UTF-8 here and become QStrings in the loop.
struct Case {
    const char* what;
    const char* html;
    // Runs stand in page order, and an empty link marks text outside a link. Neighbouring text
    // without a link forms a single run, so a page with none gives at most one.
    std::vector<std::pair<const char*, const char*>> runs; // text, link
};

} // namespace

TEST(NewsPageText, KeepsOnlyTheWordsAReaderSees)
{
    // Some rows fix limits that are easy to break. References are decoded once, so &amp;amp; gives
    // &amp; and not a bare ampersand. 1114112 is one past the last Unicode character, 1114111, and
    // like zero and the surrogate D800 it becomes the replacement character, while a reference
    // without digits stays as written. Blanks at a link's edges move to the runs beside it.
    const Case cases[] = {
        { "blanks and line breaks collapse", "<p>欢迎  使用\r\n\t松涛</p>", { { "欢迎 使用 松涛", "" } } },
        { "block tags part words", "<div>一</div><div>二</div>三<br>四<P>五", { { "一 二 三 四 五", "" } } },
        { "inline tags join words", "<b>加</b><i>粗</i><font color=red>字</font>", { { "加粗字", "" } } },
        { "script, style and title are left out",
            "<title>题</title><style>p{color:red}</style><script>var s='<p>x</p>';</script>正文", { { "正文", "" } } },
        { "only the right end tag closes a script", "<SCRIPT>a</scriptx>b</Script >c", { { "c", "" } } },
        { "an unclosed script hides the rest", "前<script>document.write('后')", { { "前", "" } } },
        { "frames, objects and their fallbacks give nothing",
            "<iframe src=\"file:///etc/passwd\">框</iframe><frameset><frame src=\"/etc\"></frameset>"
            "<object data=\"/x\">物</object><noscript>无</noscript>字",
            { { "字", "" } } },
        { "pictures and style sheets give nothing",
            "<link rel=\"stylesheet\" href=\"file:///tmp/s.css\"><img src=\"/tmp/p.png\" alt=\"图\">字",
            { { "字", "" } } },
        { "comments and declarations give nothing", "<!DOCTYPE html>a<!-- <p>b</p> -->c<?xml x?>d", { { "acd", "" } } },
        { "a stray < is text", "1 < 2 <br> 3<", { { "1 < 2 3<", "" } } },
        { "named and numeric references", "&lt;b&gt; &amp;amp; &#20013;&#x6587;&#X6587; &quot;&apos;",
            { { "<b> &amp; 中文文 \"'", "" } } },
        { "a reference without its semicolon", "&amp &nbsp;x &copy &unknown;",
            { { "& \u00a0x &copy &unknown;", "" } } },
        { "references to no character", "&#0;&#xD800;&#1114112;&#;&#x;", { { "\ufffd\ufffd\ufffd&#;&#x;", "" } } },
        { "links keep their address, references decoded",
            "看<a href=\"http://a/x?p=1&amp;q=2\">新书</a>，<A HREF='/y'>更多</A> 完",
            { { "看", "" }, { "新书", "http://a/x?p=1&q=2" }, { "，", "" }, { "更多", "/y" }, { " 完", "" } } },
        { "a blank beside a link stays outside it", "前 <a href=u> 链 </a> 后",
            { { "前 ", "" }, { "链", "u" }, { " 后", "" } } },
        { "a blank between two links belongs to neither", "<a href=1>甲</a> <a href=2>乙</a>",
            { { "甲", "1" }, { " ", "" }, { "乙", "2" } } },
        { "an unquoted href and a > inside a quoted attribute", "<a title=\"a>b\" href=h>t</a><a>u</a>",
            { { "t", "h" }, { "u", "" } } },
        { "an empty page", "", {} },
    };
    for (const Case& c : cases) {
        std::vector<NewsRun> expected;
        for (const auto& [text, link] : c.runs)
            expected.push_back({ u8(text), u8(link) });
        // Comparing whole lists checks number, order, text and link together, and a failing row
        // does not stop the ones after it.
        EXPECT_EQ(newsPageText(u8(c.html)), expected) << c.what;
    }
}

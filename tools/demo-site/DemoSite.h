// The local stand-in for the three web sites the program scrapes: the catalogue site, the download
// site and the maker's site. Tests start it in-process on a free port; scripts/run and the
// end-to-end tests start the executable demo-site. Every HTML page is GBK bytes served as
// "text/html; charset=gb2312". It shares no code with the program.
//
// Two listeners on the same port: 127.0.0.1 (base(), the first media line) and 127.0.10.1
// (secondLineBase(), the second media line). Both line bases end with catalogueDomain(),
// "0.1:<port>", which is the CatalogueDomain a test must configure so that the program can cut
// either base out of an episode page.
//
// What is served (ids and titles are deterministic; the static helpers below give them):
//
// Catalogue site, at the root:
//   /yousheng/lei_<n>_<page>.htm, /pingshu/lei_<n>_<page>.htm  list pages of the 22 categories, pages
//       1..5; a page past the last (or before the first) holds no book fragment. Page p of category n
//       lists listedIds(n, p): ids n*1000 + (p-1)*20 + 1, +2, ... (12 to 20 books). Example: lei_135
//       page 1 holds 13 books, the first 135001 "荒村夜雨" with "[共33集]" and "2009-02-05更新".
//       The last two books of page 1 of every category have a title holding "共" and one holding "集"
//       (for lei_135: 135012 "共和国往事", 135013 "都市怪谈选集"), so the two count rules differ.
//       Page 1 of lei_129 ends with the test variants:
//         129900  a fragment whose title attribute holds the kind word only (empty title)
//         129901  episode pages without the media markers (url[3]= ... var xianlu)
//         129902  a book page without episode entries
//         129903  a book page whose 2nd entry's link text has no "mp3" ("第2集.wma")
//         129904  a book page with 30 episodes
//   /yousheng/<id>/play_<id>_0.htm, /pingshu/<id>/play_<id>_0.htm  book pages (any id):
//       the intro ":<P><title>：...<P>..." after "strong>介绍";
//       the script value playurl_media="<prefix>&filename=&rand=<key>&nexturl=" where <prefix> is
//       /play/yousheng/geturl.asp?bookid=<id> (novels) or /play/pingshu/geturl.asp?flei=<n>&bookid=<id>;
//       storytelling pages also hold the frame src="/play/pingshu/geturl.asp?flei=<n>&bookid=<id>&filename=
//       第1集.mp3&nexturl=..." width="400"></IFRAME>;
//       3 episodes, each <li><div class="b2"><a href="play_<id>_<k>.htm">第<k>集.mp3</a></div></li>.
//   /play/yousheng/geturl.asp?..., /play/pingshu/geturl.asp?...  the play addresses the program builds
//       (name raw GBK or %XX); /yousheng/play_<id>_<k>.htm, /pingshu/play_<id>_<k>.htm and
//       /<folder>/<id>/play_<id>_<k>.htm: all answer the episode page of book id, episode k, whose
//       script holds url[1]= "<base()>", url[2]= "<secondLineBase()>",
//       url[3]= "/media/<id>/<k>.mp3?k=<key>" (mediaPath), then "; CR LF var xianlu= new Array();
//   /media/<id>/<k>.mp3   a WAV clip (22050 Hz, 16-bit mono, about 2 s), audio/wav, byte ranges;
//       the episodes of book longBookId (146003, the third of lei_146 page 1) last 120 s.
//   /pic/<id>.gif         a small GIF.
//   /search1.asp?mainlei=<kind>&lei=0&keyword=<GBK, %XX>  results searchHits(kind, keyword); the
//       keyword "无结果" gives a page without the list marker.
//   /yousheng/disp_<id>.htm, /pingshu/disp_<id>.htm  small pages linking to the book page.
//   /big/list_<count>.htm  a novel list page of count books (ids 1000001..), about 250 bytes each.
//   /big/bytes_<n>         n bytes of HTML-like text.
//   /radio/live/<n>        an endless WAV stream, paced at real time, chunked; /radio/dead closes
//       the connection without answering. /radio/flaky/<n> (drops, then stays away a while) and
//       /radio/icy/<n> (changing ICY stream titles): see LiveStreams.h.
//   /radio/list.m3u, /radio/list.pls  a playlist of two live streams: base()/radio/live/1, then
//       base()/radio/live/2.
// Download site, under /dl (DownloadSite = downloadSite()):
//   /dl/fenlei/<n>_<page>.html  for n in 50..56, 59, 60, 61, 49; 25 pages of 30 entries (fewer on the
//       last); category 50 sums up "共736部". Entry i of page p is package n*1000 + (p-1)*30 + i, its
//       link <base()>/dl/yousheng/down<id>.html. Entry 5 of page 1 has no "播音" (empty title).
//   /dl/down/d_<id>.html (also /dl/yousheng/down<id>.html)  a package page holding
//       var fUrl= "<base()>/dl/files/<file name>"; //此处为文件实际下载地址
//       (packageFileAddress; packageFileSize: a few KB, about 1 MB or about 3 MB). The file name is
//       pkg<id>-<size>.zip, except for the entries whose index ends in 8, 9 or 0, named in raw GBK
//       bytes on the page as a Chinese site names them: "<title> 全集-<size>.zip" (a blank among
//       Chinese), "<title>-<size>.zip" and "pkg<id> part 1-<size>.zip" (blanks alone); e.g. entries
//       8, 9 and 10 of page 1. Entry 7 of page 1 of every category lacks the closing comment.
//   /dl/files/<name>-<size>.zip  size bytes, a pseudo-random sequence seeded by "<name>-<size>";
//       ranges give 206 with Content-Range, a range starting at or past the size gives 416. The
//       name is matched after %-decoding the path, so a GBK name is asked for as %XX escapes.
// Maker's site, under /maker (MakerSiteAddress = makerSite()): /maker/new.htm (the news strip),
//   /maker, /maker/, /maker/book, /maker/?bofangcishu, /maker/?kvpa, /maker/music.htm, /maker/tv.htm.
// Control (neither logged nor faulted): GET /__log gives the log as text lines
//   "METHOD TARGET\t@line: <1|2>\theader: value\t..." (and "\t@body: ..." when there is a body, with
//   \t \r \n \\ escaped); /__log/clear; /__fault?prefix=..&status=..&delay=..&drop=..&nolength=
//   chunked|close&refuse=1&hang=1&ignorerange=1&times=..; /__fault/clear.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class DemoSite {
public:
    // The book whose episodes are long enough to stop in the middle of one.
    static constexpr int longBookId = 146003;

    struct Options {
        int port = 0; // 0: a free port chosen at start
        bool secondLine = true; // also listen on 127.0.10.1
        int hangLimitMs = 30000; // a "never answer" fault gives up after this long
    };

    // A fault applies to the requests whose target (path and raw query, as received) starts with
    // prefix; of several, the one with the longest prefix. Setting a fault replaces the one with the
    // same prefix.
    struct Fault {
        enum class Length { Announced, Chunked, CloseDelimited };
        std::string prefix;
        int delayMs = 0; // wait before answering
        int64_t dropAfterBytes = -1; // close the connection after this many body bytes
        int status = 0; // answer this status with a small page instead
        Length length = Length::Announced; // how the end of the body is told
        bool refuse = false; // close the connection without answering
        bool hang = false; // read the request, never answer (until stop or hangLimitMs)
        bool ignoreRange = false; // answer 200 with the whole body despite a Range header
        int times = -1; // how many more requests it applies to; -1: until cleared
    };

    struct LoggedRequest {
        std::string method;
        std::string target; // path and query exactly as received
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        int line = 1; // 1: came in on 127.0.0.1, 2: on 127.0.10.1
        // The first value of a header, name compared without letter case; empty when missing.
        [[nodiscard]] std::string header(std::string_view name) const;
    };

    // What the catalogue lists about one book (texts UTF-8; the pages hold them as GBK).
    struct Book {
        int id = 0;
        bool storytelling = false;
        std::string title;
        int listedEpisodes = 0; // the count shown in a list page's "[共n集]"
        std::string update; // the update text, ending "更新"
        int episodes = 0; // entries on the book page
    };

    struct SearchHit {
        std::string folder; // "yousheng", "pingshu" or another folder
        int id = 0;
        std::string title; // UTF-8
    };

    struct Package {
        int id = 0;
        std::string title; // UTF-8; the entry's title attribute is "《title》播音：narrator"
        int episodes = 0; // the bold "<n>集"
        int64_t fileSize = 0;
        std::string fileName; // GBK bytes, as the package page names the file
    };

    DemoSite();
    explicit DemoSite(Options options);
    ~DemoSite();
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    [[nodiscard]] bool start();
    void stop();
    [[nodiscard]] int port() const;
    // Live streams being sent: a connection counts until the client or the site closes it.
    [[nodiscard]] int liveStreamsOpen() const;

    [[nodiscard]] std::string base() const; // "http://127.0.0.1:<port>"
    [[nodiscard]] std::string secondLineBase() const; // "http://127.0.10.1:<port>"
    [[nodiscard]] std::string catalogueDomain() const; // "0.1:<port>"
    [[nodiscard]] std::string downloadSite() const; // base() + "/dl"
    [[nodiscard]] std::string makerSite() const; // base() + "/maker"

    [[nodiscard]] std::vector<LoggedRequest> requests() const;
    void clearLog();

    void setFault(Fault fault);
    void clearFaults();

    // The content, for tests that predict what a page holds.
    [[nodiscard]] static std::vector<int> listedIds(int category, int page);
    [[nodiscard]] static Book book(int id);
    [[nodiscard]] static std::vector<SearchHit> searchHits(int kind, std::string_view keywordUtf8);
    [[nodiscard]] static std::vector<Package> packages(int category, int page);
    [[nodiscard]] static int packageTotal(int category);
    [[nodiscard]] static int64_t packageFileSize(int id);
    // As the package page gives it: a GBK name raw, blanks and all.
    [[nodiscard]] std::string packageFileAddress(int id) const;
    // The episode page address and the media path of episode k of book id.
    [[nodiscard]] static std::string mediaPath(int id, int episode);
    [[nodiscard]] static std::string randomKey(int id);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// The news strip against a hostile news page on a loopback server: the page names
// local files (absolute paths and file: addresses, a pipe among them) and remote
// pictures in every place a browser would load them from. The strip shows the page's
// words; no local file is opened and nothing but the page itself is requested. Its
// links open in the user's browser only when they are web addresses.
#include "HostFixture.h"
#include "core/Gbk.h"
#include "shell/NewsView.h"

#include <QFrame>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// A web server on loopback that serves one news page and records every request.
class NewsSite {
public:
    NewsSite()
    {
        m_server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            m_targets.push_back(request.target);
            if (request.path == "/maker/new.htm")
                response.set_content(m_page, "text/html; charset=gb2312");
            else
                response.status = 404;
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~NewsSite()
    {
        m_server.stop();
        m_thread.join();
    }

    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    void setPage(const std::string& utf8Html)
    {
        std::lock_guard lock(m_mutex);
        m_page = gbkFromUtf8(utf8Html);
    }
    [[nodiscard]] std::vector<std::string> targets()
    {
        std::lock_guard lock(m_mutex);
        return m_targets;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_page;
    std::vector<std::string> m_targets;
};

// Every opening of a file inside a folder, as the kernel reports it.
class OpenWatch {
public:
    explicit OpenWatch(const QString& folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_watch = inotify_add_watch(m_fd, folder.toLocal8Bit().constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() { ::close(m_fd); }
    [[nodiscard]] bool watching() const { return m_fd >= 0 && m_watch >= 0; }

    // The names opened or read since the watch began.
    [[nodiscard]] QStringList opened()
    {
        alignas(inotify_event) char buffer[8192];
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                m_names << (event->len ? QString::fromLocal8Bit(event->name) : QStringLiteral("(the folder)"));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_names;
    }

private:
    int m_fd;
    int m_watch = -1;
    QStringList m_names;
};

// A named pipe that a reader would wait on for ever. The watcher sees a reader the
// moment one waits (a writer's non-blocking open then succeeds) and lets it go by
// closing at once, so a failing program is reported instead of hanging the test.
class PipeWatch {
public:
    explicit PipeWatch(const QString& path)
        : m_path(path.toLocal8Bit().toStdString())
    {
        ::mkfifo(m_path.c_str(), 0600);
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_readerSeen = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~PipeWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    [[nodiscard]] bool readerSeen() const { return m_readerSeen; }

private:
    std::string m_path;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_readerSeen { false };
    std::thread m_thread;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Clicks the middle of the first occurrence of a text in the view.
void clickText(NewsView* view, const QString& text)
{
    const qsizetype at = view->toPlainText().indexOf(text);
    ASSERT_GE(at, 0) << text.toStdString();
    QTextCursor cursor(view->document());
    cursor.setPosition(static_cast<int>(at + text.size() / 2));
    const QPoint point = view->cursorRect(cursor).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
}

class NewsStrip : public HostFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(files.filePath("picture.png")));
        writeFile(files.filePath("style.css"), "body { color: red; }");
        writeFile(files.filePath("imported.css"), "p { color: blue; }");
        writeFile(files.filePath("frame.htm"), "<html><body>框架页</body></html>");
        state.sites.MakerSiteAddress = site.base() + "/maker";
    }

    [[nodiscard]] std::string hostilePage() const
    {
        const std::string dir = files.path().toStdString();
        const std::string remote = site.base() + "/remote";
        return "<html><head><title>新闻</title>\n"
               "<link rel=\"stylesheet\" type=\"text/css\" href=\""
            + dir + "/style.css\">\n<link rel=\"stylesheet\" href=\"file://" + dir
            + "/pipe\">\n<link rel=\"stylesheet\" href=\"" + remote + "/style.css\">\n<style>@import url(file://" + dir
            + "/imported.css); body { background: url(file://" + dir + "/picture.png); }</style>\n<script src=\"file://"
            + dir
            + "/script.js\"></script><script>document.write('脚本写的字');</script>\n"
              "</head><body background=\""
            + dir + "/picture.png\">\n<img src=\"" + dir + "/picture.png\"><img src=\"file://" + dir
            + "/pipe\"><img src=\"file:" + dir + "/picture.png\"><img src=\"" + remote + "/a.gif\"><img src=\"" + remote
            + "/b.png\" width=\"10\" height=\"10\">\n<iframe src=\"file://" + dir
            + "/frame.htm\">框架</iframe><iframe src=\"" + dir + "/pipe\"></iframe>\n<frameset><frame src=\"file://"
            + dir + "/frame.htm\"><frame src=\"" + remote
            + "/frame.htm\"></frameset>\n<marquee scrollamount=\"3\">欢迎使用松涛有声！<a href=\"/maker/about.htm\">"
              "关于我们</a></marquee>\n<table background=\"file://"
            + dir + "/picture.png\"><tr><td style=\"background-image: url(" + dir
            + "/picture.png)\">本周新增有声小说一百二十部</td></tr></table>\n<a href=\"file://" + dir
            + "/frame.htm\">本地文件</a>\n</body></html>\n";
    }

    QTemporaryDir files;
    NewsSite site;
};

} // namespace

TEST_F(NewsStrip, ShowsOnlyThePagesWordsAndLoadsNothingItNames)
{
    site.setPage(hostilePage());
    OpenWatch opens(files.path());
    ASSERT_TRUE(opens.watching());
    PipeWatch pipe(files.filePath("pipe"));

    auto* frame = window.findChild<QFrame*>(QStringLiteral("外形框1"));
    ASSERT_NE(frame, nullptr);
    window.show();
    window.startNewsStrip();
    QTRY_VERIFY_WITH_TIMEOUT(frame->isVisible(), 15000);
    // The strip's text view is made when its page arrives.
    auto* view = window.findChild<NewsView*>(QStringLiteral("超文本浏览框1"));
    ASSERT_NE(view, nullptr);
    // Drawing is when a browser loads its pictures: draw the strip, then give a late
    // request the time to arrive.
    (void)window.grab();
    (void)view->grab();
    QTest::qWait(300);

    EXPECT_EQ(view->toPlainText(), QStringLiteral("欢迎使用松涛有声！关于我们 本周新增有声小说一百二十部 本地文件"));
    EXPECT_EQ(site.targets(), std::vector<std::string> { "/maker/new.htm" });
    EXPECT_EQ(opens.opened(), QStringList()) << "files opened by the strip";
    EXPECT_FALSE(pipe.readerSeen()) << "the strip opened the pipe";

    // Its web link opens in the browser, read against the page's address; the link to
    // a local file does nothing.
    clickText(view, QStringLiteral("关于我们"));
    clickText(view, QStringLiteral("本地文件"));
    EXPECT_EQ(desktop.opened, std::vector<std::string> { site.base() + "/maker/about.htm" });
    EXPECT_EQ(opens.opened(), QStringList());
}

TEST(NewsLinks, OnlyWebAddressesReachTheBrowser)
{
    struct Row {
        const char* href;
        const char* opened; // empty: the click does nothing
    };
    const Row rows[] = {
        { "http://127.0.0.1:9/news/1.htm", "http://127.0.0.1:9/news/1.htm" },
        { "https://127.0.0.1:9/news/2.htm", "https://127.0.0.1:9/news/2.htm" },
        { " HTTP://127.0.0.1:9/Upper.htm ", "http://127.0.0.1:9/Upper.htm" },
        { "/maker/about.htm", "http://127.0.0.1:8/maker/about.htm" },
        { "list.htm?page=2", "http://127.0.0.1:8/maker/list.htm?page=2" },
        { "//127.0.0.1:9/other.htm", "http://127.0.0.1:9/other.htm" },
        { "file:///etc/passwd", "" },
        { "file:/etc/passwd", "" },
        { "javascript:alert(1)", "" },
        { "JavaScript:window.open('http://127.0.0.1:9/')", "" },
        { "mailto:maker@127.0.0.1", "" },
        { "ftp://127.0.0.1/pub", "" },
        { "data:text/html,<b>x</b>", "" },
        { "http:///no-host", "" },
    };
    NewsView view(nullptr);
    view.resize(576, 37);
    view.show();
    std::vector<std::string> clicked;
    QObject::connect(&view, &NewsView::webLinkClicked, [&](const std::string& address) { clicked.push_back(address); });
    for (const Row& row : rows) {
        clicked.clear();
        const std::string page = std::string("<a href=\"") + row.href + "\">链接文字</a>";
        view.showPage(gbkFromUtf8(page), "http://127.0.0.1:8/maker/new.htm");
        EXPECT_EQ(view.toPlainText(), QStringLiteral("链接文字")) << row.href;
        clickText(&view, QStringLiteral("链接文字"));
        if (*row.opened)
            EXPECT_EQ(clicked, std::vector<std::string> { row.opened }) << row.href;
        else
            EXPECT_EQ(clicked, std::vector<std::string>()) << row.href;
    }
}

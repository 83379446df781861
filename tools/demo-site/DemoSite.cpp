/*
 * Serves a catalogue, downloads and live radio over HTTP on loopback addresses, and spoils answers
 * on request. A Listener's connection loop peeks at each request head through a Connection, takes
 * a matching fault, then closes, hangs, or passes head and fault to respond() in thread-local
 * variables. respond() logs the request, route() builds a Reply and emit() shapes it by fault,
 * byte range and pace. Paths that begin with /__ reach control() instead, which shows the log and
 * sets faults. Log, faults and cached pages each have a mutex; the stopping flag cuts waits short
 * so that stop() can join the threads.
 */
#include "DemoSite.h"

#include "Encoding.h"
#include "LiveStreams.h"
#include "Media.h"
#include "SitePages.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* htmlType = "text/html; charset=gb2312";
constexpr int keepAliveRequests = 100;
constexpr int keepAliveTimeoutMs = 5000;
constexpr int readTimeoutMs = 5000;
constexpr int writeTimeoutMs = 5000;
constexpr size_t maxHeadBytes = 64 * 1024;
constexpr int maxBigList = 200000;
// 64 GiB, the cap for sizes taken from a path. These bodies are made piece by piece while they are
// sent, so a large one costs no memory.
constexpr uint64_t maxGeneratedBytes = 1ULL << 36;

// The request line and headers of the request about to be served, read before the library parses
// it, so that refusals and hangs can happen before any byte is answered and the log keeps the
// headers in the order received.
struct RequestHead {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Expects text that ends with the blank line, as peekHead() passes it. The target is taken between
// the first and the last blank of the request line, so raw blanks inside it survive: GET /a b
// HTTP/1.1 gives /a b. A line with fewer than two blanks is refused.
bool parseHead(std::string_view text, RequestHead& head)
{
    size_t lineEnd = text.find("\r\n");
    std::string_view line = text.substr(0, lineEnd);
    size_t sp1 = line.find(' ');
    size_t sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1)
        return false;
    head.method = std::string(line.substr(0, sp1));
    head.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    size_t at = lineEnd + 2;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view h = text.substr(at, end - at);
        at = end + 2;
        if (h.empty())
            break;
        size_t colon = h.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view value = h.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        head.headers.emplace_back(std::string(h.substr(0, colon)), std::string(value));
    }
    return true;
}

// Names match without regard to case. With a header sent twice the first one wins; an absent one
// gives an empty string.
std::string headerOf(const std::vector<std::pair<std::string, std::string>>& headers, std::string_view name)
{
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
            return value;
    return {};
}

// The log puts one request on a line with tabs between its fields, so tabs and line breaks in a
// value must not appear as such. The backslash is escaped too, or a literal \t in a body could not
// be told from a tab.
std::string escapeLogText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// std::stoll stops at the first character that is no digit, so 12abc gives 12. Text without a
// number, or a number too large for 64 bits, throws and gives the fallback.
int64_t toNumber(std::string_view text, int64_t fallback)
{
    if (text.empty())
        return fallback;
    try {
        return std::stoll(std::string(text));
    } catch (...) {
        return fallback;
    }
}

// One range of a Range header: "bytes=a-b", "bytes=a-" (last = -1) or "bytes=-n" (first = -1,
// last = n). A list of several ranges is not offered: the whole body is answered then.
bool parseRange(std::string_view header, int64_t& first, int64_t& last)
{
    static const std::regex rangeRe(R"(\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*)");
    std::match_results<std::string_view::const_iterator> m;
    if (!std::regex_match(header.begin(), header.end(), m, rangeRe))
        return false;
    if (m[1].length() == 0 && m[2].length() == 0)
        return false;
    if (m[1].length() == 0) {
        first = -1;
        last = toNumber(m[2].str(), 0);
        // bytes=-300 gives first -1 and last 300. bytes=-0 is turned down, as it asks for nothing.
        return last > 0;
    }
    first = toNumber(m[1].str(), 0);
    last = m[2].length() == 0 ? -1 : toNumber(m[2].str(), -1);
    // bytes=500-200 is turned down, and emit() then sends the whole body with status 200.
    return last < 0 || last >= first;
}

// What a route answers, before faults and byte ranges shape it.
struct Reply {
    int status = 200;
    std::string contentType = htmlType;
    std::string body; // when there is no generator
    uint64_t size = 0; // with a generator
    // Must fill exactly count bytes for the offset given, and the same bytes for the same offset,
    // because ranges and pieces are asked for one by one.
    std::function<void(uint64_t offset, char* out, size_t count)> generator;
    bool rangeable = false;
    uint64_t pacedBytesPerSecond = 0; // endless, paced: live radio
    int64_t pacedDropAfterBytes = -1; // a live stream that drops by itself
    std::function<void()> dropped; // told when it has
    std::vector<std::pair<std::string, std::string>> headers;
};

Reply htmlReply(std::string body, int status = 200)
{
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// Hand-over from the connection loop to respond(). Both run on the same worker, as
// process_request() calls the handler before it returns, so no lock is needed; the loop sets all
// three anew before each such call.
thread_local int t_line = 1;
thread_local RequestHead t_head;
thread_local std::optional<DemoSite::Fault> t_fault;

} // namespace

std::string DemoSite::LoggedRequest::header(std::string_view name) const { return headerOf(headers, name); }

class DemoSite::Impl {
public:
    explicit Impl(Options o)
        : options(o)
    {
    }

    class Listener;
    class Connection;

    Options options;
    // Zero until start() has bound a listener; the addresses the site gives out are built from it.
    int port = 0;
    std::atomic<bool> stopping { false };
    // Live streams whose connection is still open.
    std::atomic<int> liveStreams { 0 };
    std::mutex waitMutex;
    std::condition_variable waitCondition;

    mutable std::mutex logMutex;
    std::vector<LoggedRequest> log;

    std::mutex faultMutex;
    std::vector<Fault> faults;

    std::mutex cacheMutex;
    std::map<int, std::shared_ptr<const std::string>> bigLists;

    demosite::LiveStreams unsteadyStreams;

    std::vector<std::unique_ptr<Listener>> listeners;
    std::vector<std::thread> threads;

    [[nodiscard]] demosite::Bases bases() const
    {
        return { "http://127.0.0.1:" + std::to_string(port), "http://127.0.10.1:" + std::to_string(port) };
    }

    // Sleeps unless the site stops first; false when it stops.
    bool pause(std::chrono::milliseconds length)
    {
        std::unique_lock lock(waitMutex);
        return !waitCondition.wait_for(lock, length, [this] { return stopping.load(); });
    }

    // A moment already past returns at once, true unless the site is stopping. Live streams lean
    // on this for their first half second.
    bool pauseUntil(Clock::time_point when)
    {
        std::unique_lock lock(waitMutex);
        return !waitCondition.wait_until(lock, when, [this] { return stopping.load(); });
    }

    // The longest matching prefix wins: with /radio and /radio/live both set, /radio/live/1 takes
    // the second. Each call uses up one turn of a counted fault, so the connection loop calls it
    // once per request.
    std::optional<Fault> takeFault(const std::string& target)
    {
        std::lock_guard lock(faultMutex);
        Fault* best = nullptr;
        for (auto& f : faults) {
            if (target.compare(0, f.prefix.size(), f.prefix) == 0 && (!best || f.prefix.size() > best->prefix.size()))
                best = &f;
        }
        if (!best)
            return std::nullopt;
        // Copied first, since the erase below ends the life of what best points to. A negative
        // times is not counted down; times 2 serves two requests and is then removed.
        Fault chosen = *best;
        if (best->times > 0 && --best->times == 0)
            faults.erase(faults.begin() + (best - faults.data()));
        return chosen;
    }

    void setFault(Fault fault)
    {
        std::lock_guard lock(faultMutex);
        // One fault per prefix: a new one replaces the old, and times 0 just removes it.
        std::erase_if(faults, [&](const Fault& f) { return f.prefix == fault.prefix; });
        if (fault.times != 0)
            faults.push_back(std::move(fault));
    }

    void record(const RequestHead& head, std::string body, int line)
    {
        LoggedRequest entry { head.method, head.target, head.headers, std::move(body), line };
        std::lock_guard lock(logMutex);
        log.push_back(std::move(entry));
    }

    static bool isControl(std::string_view target) { return target.starts_with("/__"); }

    void respond(const httplib::Request& req, httplib::Response& res);
    Reply route(const httplib::Request& req);
    Reply control(const httplib::Request& req);
    void emit(const Reply& reply, const httplib::Request& req, httplib::Response& res, const Fault& fault);
    std::shared_ptr<const std::string> bigList(int count);
};

// One connection's byte stream: a poll-based socket reader with a buffer, so the head of the next
// request can be looked at before the library reads it. Every wait also ends when the site stops.
class DemoSite::Impl::Connection final : public httplib::Stream {
public:
    Connection(int fd, const std::atomic<bool>& stopping)
        : m_fd(fd)
        , m_stopping(stopping)
    {
    }

    // Bytes left in the buffer must count as readable; a poll would see an idle socket and wait in
    // vain.
    bool is_readable() const override { return m_pos < m_buffer.size() || wait(POLLIN, readTimeoutMs); }
    bool is_writable() const override { return wait(POLLOUT, writeTimeoutMs); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (m_pos == m_buffer.size()) {
            ssize_t n = fill(readTimeoutMs);
            if (n <= 0)
                return n;
        }
        size_t n = std::min(size, m_buffer.size() - m_pos);
        std::copy_n(m_buffer.data() + m_pos, n, ptr);
        m_pos += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!wait(POLLOUT, writeTimeoutMs))
            return -1;
        // MSG_NOSIGNAL makes a client that has gone an error return here; without it SIGPIPE could
        // end the process. Fewer bytes than asked may be sent, and the count tells the library.
        return ::send(m_fd, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
    socket_t socket() const override { return m_fd; }

    // Waits for the next request of a kept-alive connection.
    bool waitForRequest() { return m_pos < m_buffer.size() || wait(POLLIN, keepAliveTimeoutMs); }

    // Reads (without consuming) up to the blank line that ends the request head.
    bool peekHead(RequestHead& head)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs);
        for (;;) {
            // Taken anew on each round, as fill() may move the buffer's memory. m_pos stays where
            // it is, so the library later reads the same bytes from the first one on.
            std::string_view pending(m_buffer.data() + m_pos, m_buffer.size() - m_pos);
            size_t end = pending.find("\r\n\r\n");
            if (end != std::string_view::npos)
                return parseHead(pending.substr(0, end + 4), head);
            if (pending.size() > maxHeadBytes || Clock::now() > deadline)
                return false;
            if (fill(readTimeoutMs) <= 0)
                return false;
        }
    }

    // Drops the request head just peeked, so that closing sends no reset.
    void discardPending() { m_pos = m_buffer.size(); }

private:
    bool wait(short events, int timeoutMs) const
    {
        // Polls in slices of 100 ms so that a stop is noticed soon; a signal just leads to another
        // round. A hang-up or socket error also counts as ready, and the recv() or send() that
        // follows reports it.
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!m_stopping) {
            pollfd p { m_fd, events, 0 };
            int rc = ::poll(&p, 1, 100);
            if (rc > 0)
                return true;
            if (rc < 0 && errno != EINTR)
                return false;
            if (Clock::now() > deadline)
                return false;
        }
        return false;
    }

    ssize_t fill(int timeoutMs)
    {
        // Once all is consumed the buffer starts again at zero; otherwise it would grow over a
        // whole kept-alive connection. Unread bytes are kept and the new ones go behind them.
        if (m_pos == m_buffer.size()) {
            m_buffer.clear();
            m_pos = 0;
        }
        if (!wait(POLLIN, timeoutMs))
            return -1;
        char chunk[16384];
        ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n > 0)
            m_buffer.append(chunk, static_cast<size_t>(n));
        return n;
    }

    void address(bool local, std::string& ip, int& port) const
    {
        sockaddr_storage addr {};
        socklen_t length = sizeof addr;
        int rc = local ? getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &length)
                       : getpeername(m_fd, reinterpret_cast<sockaddr*>(&addr), &length);
        if (rc != 0 || addr.ss_family != AF_INET) {
            ip.clear();
            port = -1;
            return;
        }
        auto* in = reinterpret_cast<sockaddr_in*>(&addr);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(in->sin_port);
    }

    int m_fd;
    const std::atomic<bool>& m_stopping;
    std::string m_buffer;
    // Start of the unread bytes, at most m_buffer.size(); what lies before it has been handed out.
    size_t m_pos = 0;
};

class DemoSite::Impl::Listener final : public httplib::Server {
public:
    Listener(Impl& site, int line)
        : m_site(site)
        , m_line(line)
    {
        // Live streams, hung requests and kept-alive connections each hold a worker.
        new_task_queue = [] { return new httplib::ThreadPool(32); };
        auto handler = [this](const httplib::Request& req, httplib::Response& res) { m_site.respond(req, res); };
        Get(".*", handler);
        Post(".*", handler);
    }

private:
    // Replaces the library's connection loop: looks at each request head first, to refuse or hang
    // as a fault asks, and keeps the connection's bytes in one buffer across kept-alive requests.
    bool process_and_close_socket(socket_t sock) override
    {
        // Lives as long as the socket: the buffer may already hold the start of the next request,
        // which a new Connection would lose.
        Connection connection(sock, m_site.stopping);
        for (int count = keepAliveRequests; count > 0 && !m_site.stopping; --count) {
            if (!connection.waitForRequest())
                break;
            RequestHead head;
            if (!connection.peekHead(head))
                break;
            // The dead station always refuses, before any fault is counted.
            bool deadStation = head.target == "/radio/dead" || m_site.unsteadyStreams.refuses(head.target);
            std::optional<Fault> fault;
            if (!deadStation && !Impl::isControl(head.target))
                fault = m_site.takeFault(head.target);
            // respond() is not reached on this way out, so the request is logged here, without its
            // body, which has not been read.
            if (deadStation || (fault && fault->refuse)) {
                m_site.record(head, {}, m_line);
                connection.discardPending();
                break;
            }
            if (fault && fault->hang) {
                m_site.record(head, {}, m_line);
                connection.discardPending();
                (void)m_site.pause(std::chrono::milliseconds(m_site.options.hangLimitMs));
                break;
            }
            t_line = m_line;
            t_head = std::move(head);
            t_fault = std::move(fault);
            bool closed = false;
            // The library parses the head again from the buffer. At count 1 it is told to close,
            // so the hundredth answer announces the end. The lambda runs after the headers are
            // parsed and before routing; Range stays among the headers, where emit() reads it.
            bool ok = process_request(connection, count == 1, closed, [](httplib::Request& req) {
                // Byte ranges are answered by the routes themselves (the library would slice any
                // body), and bodies go out as they are, never compressed, so faults count real bytes.
                req.ranges.clear();
                req.headers.erase("Accept-Encoding");
            });
            if (!ok || closed)
                break;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return true;
    }

    Impl& m_site;
    int m_line;
};

void DemoSite::Impl::respond(const httplib::Request& req, httplib::Response& res)
{
    // Control requests are neither logged nor subject to faults, so reading the log does not
    // change it and a broad prefix cannot lock a test out.
    if (isControl(req.target)) {
        Reply reply = control(req);
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType);
        return;
    }
    record(t_head, req.body, t_line);
    Fault fault = t_fault.value_or(Fault {});
    if (fault.delayMs > 0 && !pause(std::chrono::milliseconds(fault.delayMs))) {
        res.status = 503;
        return;
    }
    // A status fault skips route() but not emit(), so its page can be dropped part-way or sent
    // without a length as well.
    Reply reply = fault.status > 0 ? htmlReply(demosite::statusPage(fault.status), fault.status) : route(req);
    emit(reply, req, res, fault);
}

std::shared_ptr<const std::string> DemoSite::Impl::bigList(int count)
{
    // Held while the page is built, so two requests for one count build it once. The shared
    // pointer keeps the text alive after the lock is gone, for as long as an answer is still being
    // sent from it.
    std::lock_guard lock(cacheMutex);
    auto& page = bigLists[count];
    if (!page)
        page = std::make_shared<const std::string>(demosite::bigListPage(count));
    return page;
}

Reply DemoSite::Impl::route(const httplib::Request& req)
{
    using namespace demosite;
    static const std::regex listRe(R"(/(yousheng|pingshu)/lei_(\d+)_(-?\d+)\.htm)");
    static const std::regex bookRe(R"(/(yousheng|pingshu)/(?:(\d+)/)?play_(\d+)_(\d+)\.htm)");
    static const std::regex dispRe(R"(/(yousheng|pingshu)/disp_(\d+)\.htm)");
    static const std::regex getUrlRe(R"(/play/(yousheng|pingshu)/geturl\.asp)");
    static const std::regex episodeInQueryRe(R"(play_(\d+)_(\d+)\.htm)");
    static const std::regex mediaRe(R"(/media/(\d+)/(\d+)\.mp3)");
    static const std::regex picRe(R"(/pic/([^/]+)\.gif)");
    static const std::regex bigListRe(R"(/big/list_(\d+)\.htm)");
    static const std::regex bigBytesRe(R"(/big/bytes_(\d+))");
    static const std::regex radioRe(R"(/radio/live/(\d+))");
    static const std::regex radioListRe(R"(/radio/list\.(m3u|pls))");
    static const std::regex packageListRe(R"(/dl/fenlei/(\d+)_(-?\d+)\.html)");
    static const std::regex packagePageRe(R"(/dl/(?:down/d_|yousheng/down)(\d+)\.html)");
    static const std::regex fileRe(R"(/dl/files/(.+)-(\d+)\.zip)");

    const std::string& path = req.path;
    // The query is cut from the raw target. The search route splits it into fields before decoding
    // them, so an encoded & or = inside a value does not end it.
    const size_t q = req.target.find('?');
    const std::string query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    std::smatch m;
    auto toInt = [](const std::ssub_match& s) { return static_cast<int>(toNumber(s.str(), 0)); };

    if (path == "/")
        return htmlReply(homePage());
    if (std::regex_match(path, m, listRe)) {
        const Category* category = findCategory(toInt(m[2]));
        if (category && category->storytelling == (m[1] == "pingshu"))
            return htmlReply(listPage(*category, toInt(m[3])));
        return htmlReply(notFoundPage(), 404);
    }
    if (std::regex_match(path, m, bookRe)) {
        int id = toInt(m[3]);
        int episode = toInt(m[4]);
        // Episode 0 stands for the book itself: /yousheng/play_12_0.htm is the page of book 12,
        // /yousheng/play_12_3.htm its episode 3. The optional number before play_ is accepted and
        // ignored.
        if (episode == 0)
            return htmlReply(bookPage(id, m[1] == "pingshu"));
        return htmlReply(episodePage(bases(), id, episode));
    }
    if (std::regex_match(path, m, dispRe))
        return htmlReply(bookIndexPage(toInt(m[2]), m[1] == "pingshu"));
    if (std::regex_match(path, m, getUrlRe)) {
        // The program sends the episode's name raw or %-encoded; only the link after nexturl names
        // the episode for sure.
        const std::string decoded = percentDecode(query);
        int id = 0;
        int episode = 0;
        // Runs through all matches and keeps the last one: with play_12_1.htm before play_12_2.htm
        // the answer is for episode 2.
        for (auto it = std::sregex_iterator(decoded.begin(), decoded.end(), episodeInQueryRe);
             it != std::sregex_iterator(); ++it) {
            id = static_cast<int>(toNumber((*it)[1].str(), 0));
            episode = static_cast<int>(toNumber((*it)[2].str(), 0));
        }
        if (id == 0 || episode == 0)
            return htmlReply(notFoundPage(), 404);
        return htmlReply(episodePage(bases(), id, episode));
    }
    if (std::regex_match(path, m, mediaRe)) {
        Reply r;
        r.contentType = "audio/wav";
        r.rangeable = true;
        // Fixes the sound by book and episode, so that repeated requests for a clip use the same
        // seed: book 2, episode 5 gives 2 * 31 + 5 = 67.
        auto voice = static_cast<uint32_t>(toInt(m[1]) * 31 + toInt(m[2]));
        if (toInt(m[1]) == DemoSite::longBookId) {
            r.size = longClipSize();
            r.generator
                = [voice](uint64_t offset, char* out, size_t count) { longClipBytes(voice, offset, out, count); };
        } else {
            r.size = clipSize();
            r.generator = [voice](uint64_t offset, char* out, size_t count) { clipBytes(voice, offset, out, count); };
        }
        return r;
    }
    if (std::regex_match(path, m, picRe)) {
        Reply r;
        r.contentType = "image/gif";
        r.body = coverGif(static_cast<uint32_t>(nameSeed(m[1].str())));
        return r;
    }
    if (path == "/search1.asp") {
        int kind = static_cast<int>(toNumber(percentDecode(queryValue(query, "mainlei")), 0));
        std::string keyword = utf8FromGbk(percentDecode(queryValue(query, "keyword")));
        return htmlReply(searchPage(kind, keyword));
    }
    if (std::regex_match(path, m, bigListRe)) {
        int count = toInt(m[1]);
        if (count > maxBigList)
            return htmlReply(notFoundPage(), 404);
        auto page = bigList(count);
        Reply r;
        r.size = page->size();
        r.generator = [page](uint64_t offset, char* out, size_t n) { std::copy_n(page->data() + offset, n, out); };
        return r;
    }
    if (std::regex_match(path, m, bigBytesRe)) {
        Reply r;
        r.size = std::min<uint64_t>(static_cast<uint64_t>(toNumber(m[1].str(), 0)), maxGeneratedBytes);
        r.rangeable = true;
        r.generator = [](uint64_t offset, char* out, size_t n) {
            std::string bytes = htmlishBytes(offset, n);
            std::copy_n(bytes.data(), n, out);
        };
        return r;
    }
    // Asked before the plain live route, so a path it takes does not get there.
    if (auto live = unsteadyStreams.route(path, query, req.get_header_value("Icy-MetaData"))) {
        Reply r;
        r.contentType = "audio/wav";
        r.pacedBytesPerSecond = live->bytesPerSecond;
        r.generator = std::move(live->generator);
        r.headers = std::move(live->headers);
        r.pacedDropAfterBytes = live->dropAfterBytes;
        r.dropped = std::move(live->dropped);
        return r;
    }
    if (std::regex_match(path, m, radioRe)) {
        Reply r;
        r.contentType = "audio/wav";
        r.pacedBytesPerSecond = sampleRate * 2;
        auto station = static_cast<uint32_t>(toInt(m[1]));
        r.generator = [station](uint64_t offset, char* out, size_t n) { radioBytes(station, offset, out, n); };
        return r;
    }
    if (std::regex_match(path, m, radioListRe)) {
        // Two live streams, as a station that hands out a playlist.
        const std::string first = bases().first + "/radio/live/1";
        const std::string second = bases().first + "/radio/live/2";
        Reply r;
        if (m[1] == "m3u") {
            r.contentType = "audio/x-mpegurl";
            r.body = "#EXTM3U\n#EXTINF:-1,first\n" + first + "\n#EXTINF:-1,second\n" + second + "\n";
        } else {
            r.contentType = "audio/x-scpls";
            r.body = "[playlist]\nNumberOfEntries=2\nFile1=" + first + "\nTitle1=first\nFile2=" + second
                + "\nTitle2=second\nVersion=2\n";
        }
        return r;
    }
    if (std::regex_match(path, m, packageListRe)) {
        int category = toInt(m[1]);
        if (!isPackageCategory(category))
            return htmlReply(notFoundPage(), 404);
        return htmlReply(packageListPage(bases(), category, toInt(m[2])));
    }
    if (std::regex_match(path, m, packagePageRe)) {
        auto page = packagePage(bases(), toInt(m[1]));
        return page ? htmlReply(*page) : htmlReply(notFoundPage(), 404);
    }
    // The path arrives %-decoded: a name in GBK with blanks is matched as its raw bytes.
    if (std::regex_match(path, m, fileRe)) {
        // The name's group is greedy, so the last hyphen parts name and size: a-b-1000.zip has the
        // name a-b and 1000 bytes.
        Reply r;
        r.contentType = "application/zip";
        r.size = std::min<uint64_t>(static_cast<uint64_t>(toNumber(m[2].str(), 0)), maxGeneratedBytes);
        r.rangeable = true;
        uint64_t seed = nameSeed(m[1].str() + "-" + m[2].str());
        r.generator = [seed](uint64_t offset, char* out, size_t n) { packageBytes(seed, offset, out, n); };
        return r;
    }
    if (path.starts_with("/maker")) {
        auto page = makerPage(req.target);
        return page ? htmlReply(*page) : htmlReply(notFoundPage(), 404);
    }
    return htmlReply(notFoundPage(), 404);
}

Reply DemoSite::Impl::control(const httplib::Request& req)
{
    Reply r;
    r.contentType = "text/plain; charset=utf-8";
    const size_t q = req.target.find('?');
    const std::string query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
    if (req.path == "/__log") {
        std::lock_guard lock(logMutex);
        for (const auto& entry : log) {
            // Fields are method and target, then @line, the headers in order of arrival and, if
            // there is one, the @body, each behind a tab.
            r.body += entry.method + " " + entry.target + "\t@line: " + std::to_string(entry.line);
            for (const auto& [key, value] : entry.headers)
                r.body += "\t" + key + ": " + escapeLogText(value);
            if (!entry.body.empty())
                r.body += "\t@body: " + escapeLogText(entry.body);
            r.body += "\n";
        }
    } else if (req.path == "/__log/clear") {
        std::lock_guard lock(logMutex);
        log.clear();
        r.body = "ok\n";
    } else if (req.path == "/__fault") {
        using demosite::percentDecode;
        using demosite::queryValue;
        auto value = [&](std::string_view key) { return percentDecode(queryValue(query, key)); };
        Fault f;
        f.prefix = value("prefix");
        f.delayMs = static_cast<int>(toNumber(value("delay"), 0));
        // -1 means no drop. 0 is a drop too: the body is cut before its first byte.
        f.dropAfterBytes = toNumber(value("drop"), -1);
        f.status = static_cast<int>(toNumber(value("status"), 0));
        // close ends the body by closing the connection, an absent value or 0 leaves the length as
        // it is, and other values choose chunked.
        std::string length = value("nolength");
        if (length == "close")
            f.length = Fault::Length::CloseDelimited;
        else if (!length.empty() && length != "0")
            f.length = Fault::Length::Chunked;
        f.refuse = toNumber(value("refuse"), 0) != 0;
        f.hang = toNumber(value("hang"), 0) != 0;
        f.ignoreRange = toNumber(value("ignorerange"), 0) != 0;
        // Without times the fault stays until it is cleared or replaced; times=0 makes setFault()
        // remove the one with that prefix.
        f.times = static_cast<int>(toNumber(value("times"), -1));
        setFault(f);
        r.body = "ok\n";
    } else if (req.path == "/__fault/clear") {
        std::lock_guard lock(faultMutex);
        faults.clear();
        r.body = "ok\n";
    } else {
        r.status = 404;
        r.body = "unknown control\n";
    }
    return r;
}

void DemoSite::Impl::emit(const Reply& reply, const httplib::Request& req, httplib::Response& res, const Fault& fault)
{
    res.status = reply.status;
    for (const auto& [key, value] : reply.headers)
        res.set_header(key, value);

    // Live streams have no length and no ranges: paced chunks until the client or the site goes.
    if (reply.pacedBytesPerSecond > 0) {
        auto generator = reply.generator;
        uint64_t rate = reply.pacedBytesPerSecond;
        // The earlier of two cuts counts. With a fault at 5000 and the stream's own at 8000 the
        // body ends at 5000, and dropped stays empty because the values differ.
        int64_t drop = fault.dropAfterBytes;
        if (reply.pacedDropAfterBytes >= 0 && (drop < 0 || reply.pacedDropAfterBytes < drop))
            drop = reply.pacedDropAfterBytes;
        // Only the stream's own drop takes it away for a while, not a fault's.
        auto dropped = drop == reply.pacedDropAfterBytes ? reply.dropped : std::function<void()>();
        auto started = Clock::now();
        ++liveStreams;
        // The library calls this when it is done with the response, however the stream ended, so
        // the count goes down again once for each ++ above.
        auto released = [this](bool) { --liveStreams; };
        // All but this is captured by value: the provider runs after emit() has returned, when
        // reply and fault are gone.
        auto provider = [this, generator, rate, drop, dropped, started](size_t offset, httplib::DataSink& sink) {
            if (drop >= 0 && static_cast<int64_t>(offset) >= drop) {
                if (dropped)
                    dropped();
                // Breaks the answer off and closes the connection, where done() would mark a
                // proper end.
                return false;
            }
            // Half a second ahead of real time, so a player fills its buffer at once.
            auto due = started + std::chrono::microseconds(offset * 1000000 / rate) - std::chrono::milliseconds(500);
            // At 16000 bytes a second, offset 16000 is due 0.5 s after the start: one second of
            // sound less the half second of lead. The start time, not the last chunk, is the base,
            // so small delays do not add up.
            if (!pauseUntil(due))
                return false;
            size_t n = static_cast<size_t>(rate / 10);
            // A tenth of a second, shortened to end exactly on the drop: at 16000 bytes a second
            // the pieces are 1600 bytes, and with a drop at 5000 the fourth has 200.
            if (drop >= 0)
                n = std::min<size_t>(n, static_cast<size_t>(drop - static_cast<int64_t>(offset)));
            std::string chunk(n, '\0');
            generator(offset, chunk.data(), n);
            return sink.write(chunk.data(), n);
        };
        if (fault.length == Fault::Length::CloseDelimited)
            res.set_content_provider(reply.contentType, provider, released);
        else
            res.set_chunked_content_provider(reply.contentType, provider, released);
        return;
    }

    const uint64_t total = reply.generator ? reply.size : reply.body.size();
    uint64_t from = 0;
    uint64_t count = total;
    if (reply.rangeable) {
        res.set_header("Accept-Ranges", "bytes");
        const std::string range = req.get_header_value("Range");
        int64_t first = 0;
        int64_t last = -1;
        if (!fault.ignoreRange && reply.status == 200 && parseRange(range, first, last)) {
            if (first < 0) { // a suffix: the last n bytes
                // bytes=-300 of 1000 becomes 700-999. Asking for more than there is gives the
                // whole body, from 0.
                first = static_cast<int64_t>(total) - std::min<int64_t>(last, static_cast<int64_t>(total));
                last = static_cast<int64_t>(total) - 1;
            }
            if (static_cast<uint64_t>(first) >= total) {
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(total));
                res.set_content(std::string(), reply.contentType);
                return;
            }
            // An open or too distant end is pulled back to the last byte: 900-5000 of 1000 becomes
            // 900-999, so count is 100.
            if (last < 0 || static_cast<uint64_t>(last) >= total)
                last = static_cast<int64_t>(total) - 1;
            from = static_cast<uint64_t>(first);
            count = static_cast<uint64_t>(last) - from + 1;
            res.status = 206;
            res.set_header("Content-Range",
                "bytes " + std::to_string(from) + "-" + std::to_string(last) + "/" + std::to_string(total));
        }
    }

    // An empty generated body goes out here too: a content provider of length 0 would be
    // sent without any length, and the client would wait for the connection to close.
    if ((!reply.generator || count == 0) && fault.dropAfterBytes < 0 && fault.length == Fault::Length::Announced) {
        res.set_content(reply.generator ? std::string() : reply.body.substr(from, count), reply.contentType);
        return;
    }

    // Everything else streams in pieces from the body or the generator, so that large files never
    // sit in memory and a drop can cut the body at an exact byte.
    auto body = std::make_shared<const std::string>(reply.generator ? std::string() : reply.body);
    auto generator = reply.generator;
    int64_t drop = fault.dropAfterBytes;
    // offset counts within the part to be sent; from moves it into the full body. For the range
    // 700-999 offset 0 is byte 700. Captured by value, as the pieces are fetched after emit() has
    // returned.
    auto produce = [body, generator, from](uint64_t offset, char* out, size_t n) {
        if (generator)
            generator(from + offset, out, n);
        else
            std::copy_n(body->data() + from + offset, n, out);
    };
    auto piece = [produce, drop, count](size_t offset, httplib::DataSink& sink) {
        // Tested before the drop, so a drop at or past the end leaves the answer whole. done() is
        // what ends the answers that carry no announced length.
        if (offset >= count) {
            sink.done();
            return true;
        }
        // With 1000 bytes and a drop at 400 the first piece has 400 bytes and the second call ends
        // here; an announced length then stays unfulfilled and the client can tell.
        if (drop >= 0 && static_cast<int64_t>(offset) >= drop)
            return false;
        size_t n = static_cast<size_t>(std::min<uint64_t>(256 * 1024, count - offset));
        if (drop >= 0)
            n = std::min<size_t>(n, static_cast<size_t>(drop - static_cast<int64_t>(offset)));
        // One buffer per worker: a large file passes through it piece by piece.
        thread_local std::vector<char> chunk;
        // It only grows, so it may be larger than n; hence n and not its size is what gets
        // written.
        chunk.resize(std::max<size_t>(chunk.size(), n));
        produce(offset, chunk.data(), n);
        return sink.write(chunk.data(), n);
    };
    switch (fault.length) {
    case Fault::Length::Announced:
        res.set_content_provider(static_cast<size_t>(count), reply.contentType,
            [piece](size_t offset, size_t, httplib::DataSink& sink) { return piece(offset, sink); });
        break;
    case Fault::Length::Chunked:
        res.set_chunked_content_provider(reply.contentType, piece);
        break;
    case Fault::Length::CloseDelimited:
        // The body ends where the connection ends, so the header tells the client not to keep it
        // for another request.
        res.set_header("Connection", "close");
        res.set_content_provider(reply.contentType, piece);
        break;
    }
}

DemoSite::DemoSite()
    : DemoSite(Options {})
{
}

DemoSite::DemoSite(Options options)
    : m_impl(std::make_unique<Impl>(options))
{
}

DemoSite::~DemoSite() { stop(); }

bool DemoSite::start()
{
    // Lets start() be called again on a running site; stopping must be reset after this, or the
    // new workers would quit at once.
    stop();
    Impl& s = *m_impl;
    s.stopping = false;
    // A further attempt is made only for a port the system picked that is taken on 127.0.10.1. A
    // fixed port fails at once, as trying again would ask for the same one.
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto first = std::make_unique<Impl::Listener>(s, 1);
        int port = s.options.port;
        if (port > 0) {
            if (!first->bind_to_port("127.0.0.1", port))
                return false;
        } else {
            port = first->bind_to_any_port("127.0.0.1");
            if (port <= 0)
                return false;
        }
        std::unique_ptr<Impl::Listener> second;
        if (s.options.secondLine) {
            second = std::make_unique<Impl::Listener>(s, 2);
            if (!second->bind_to_port("127.0.10.1", port)) {
                if (s.options.port > 0)
                    return false;
                continue; // the port is taken on the second address: try another
            }
        }
        // Set before the threads start, as the first request may already need the addresses from
        // bases().
        s.port = port;
        s.listeners.push_back(std::move(first));
        if (second)
            s.listeners.push_back(std::move(second));
        for (auto& listener : s.listeners)
            s.threads.emplace_back([l = listener.get()] { l->listen_after_bind(); });
        // stop() only reaches a listener that already runs.
        for (auto& listener : s.listeners) {
            while (!listener->is_running())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    return false;
}

void DemoSite::stop()
{
    Impl& s = *m_impl;
    {
        // Without the lock a thread could test stopping, miss the notice below and sleep out its
        // full time.
        std::lock_guard lock(s.waitMutex);
        s.stopping = true;
    }
    s.waitCondition.notify_all();
    for (auto& listener : s.listeners)
        listener->stop();
    for (auto& thread : s.threads)
        thread.join();
    // After the joins, because the threads run inside the listeners. With both lists empty a
    // second stop() has nothing to join.
    s.threads.clear();
    s.listeners.clear();
}

int DemoSite::port() const { return m_impl->port; }
int DemoSite::liveStreamsOpen() const { return m_impl->liveStreams; }
std::string DemoSite::base() const { return m_impl->bases().first; }
std::string DemoSite::secondLineBase() const { return m_impl->bases().second; }
std::string DemoSite::catalogueDomain() const { return "0.1:" + std::to_string(m_impl->port); }
std::string DemoSite::downloadSite() const { return base() + "/dl"; }
std::string DemoSite::makerSite() const { return base() + "/maker"; }

std::vector<DemoSite::LoggedRequest> DemoSite::requests() const
{
    std::lock_guard lock(m_impl->logMutex);
    return m_impl->log;
}

void DemoSite::clearLog()
{
    std::lock_guard lock(m_impl->logMutex);
    m_impl->log.clear();
}

void DemoSite::setFault(Fault fault) { m_impl->setFault(std::move(fault)); }

void DemoSite::clearFaults()
{
    std::lock_guard lock(m_impl->faultMutex);
    m_impl->faults.clear();
}

std::string DemoSite::packageFileAddress(int id) const
{
    // The name goes in as raw GBK bytes, not %-encoded, and its form has to match what the
    // /dl/files/ route takes apart.
    return base() + "/dl/files/" + demosite::gbk(demosite::packageFileName(id));
}

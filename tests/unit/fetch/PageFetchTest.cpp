/*
 * Runs PageFetch end to end against a loopback web server in the same process, comparing what the
 * server recorded and what the callback received with what is expected. Most tests go through one
 * helper that turns the callback into a plain return value by running the Qt event loop until the
 * answer is in. The last tests call fetch directly, since they check when callbacks run, how many
 * come and what a destroyed receiver gets. Callbacks are delivered while the event loop runs, so
 * each direct fetch needs a wait after it.
 */
#include "transfer/PageFetch.h"

#include "unit/fetch/LoopbackServer.h"

#include <QObject>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

namespace {

const std::string acceptLine = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
                               "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";

// One page request to its answer, as a flow makes it: the arguments a caller may give,
// `method` and `headerText` completed in place as they were sent.
std::string fetchPage(const std::string& address, std::string* method = nullptr, const std::string* proxy = nullptr,
    std::string* headerText = nullptr, const std::string* body = nullptr, std::string* rawResponseHeaders = nullptr)
{
    // A null pointer and an empty string give the same request, so leaving an argument out means
    // "nothing given".
    PageRequest request;
    request.address = address;
    request.method = method ? *method : std::string();
    request.proxy = proxy ? *proxy : std::string();
    request.headerText = headerText ? *headerText : std::string();
    request.body = body ? *body : std::string();
    // pageTransfer completes its argument in place, so it gets a copy. The fetch below starts from
    // the caller's own values and has to complete them itself.
    PageRequest sent = request;
    (void)pageTransfer(sent);
    if (method)
        *method = sent.method;
    if (headerText)
        *headerText = sent.headerText;

    PageFetch pages;
    QObject receiver;
    std::optional<transfer::Result> answer;
    pages.fetch(request, &receiver, [&](const transfer::Result& result) { answer = result; });
    // The wait runs the event loop that delivers the callback. The timeout text differs from an
    // empty body, so tests that expect empty bytes on failure still fail if no answer comes at
    // all.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 30000))
        return "(no answer)";
    if (rawResponseHeaders)
        *rawResponseHeaders = answer->headers;
    return answer->body;
}

// Each test gets a new server with an empty request list, so lastRequest() can't return something
// left by another test.
class PageFetchTest : public ::testing::Test {
protected:
    LoopbackServer server;
};

TEST_F(PageFetchTest, SendsTheAgentAndTheDefaultHeaders)
{
    server.page("/list/1.htm", "ok");
    const std::string address = server.address("/list/1.htm");

    EXPECT_EQ(fetchPage(address), "ok");

    const LoopbackServer::Seen seen = server.lastRequest();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/list/1.htm");
    EXPECT_EQ(seen.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    EXPECT_EQ(seen.header("Accept"), acceptLine);
    EXPECT_EQ(seen.header("Referer"), address);
    EXPECT_EQ(seen.header("Accept-Language"), "zh-cn");
    // The port belongs in Host because it isn't the default 80; the proxy test shows the form
    // without one.
    EXPECT_EQ(seen.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    // Never a cache's copy.
    EXPECT_EQ(seen.header("Cache-Control"), "no-cache");
}

TEST_F(PageFetchTest, CompletesTheCallersHeaderTextWithoutDoublingItsReferer)
{
    server.page("/p", "x");
    std::string method;
    std::string headers = "Referer: http://elsewhere.example/\r\nX-Mine: 1\r\n";

    fetchPage(server.address("/p"), &method, nullptr, &headers);

    const LoopbackServer::Seen seen = server.lastRequest();
    EXPECT_EQ(seen.headerCount("Referer"), 1u);
    EXPECT_EQ(seen.header("Referer"), "http://elsewhere.example/");
    EXPECT_EQ(seen.header("X-Mine"), "1");
    EXPECT_EQ(seen.header("Accept"), acceptLine);
    EXPECT_EQ(seen.header("Accept-Language"), "zh-cn");
    // The caller's lines stay first and only the missing ones are appended, each closed by CRLF.
    // Being an exact match, this also keeps User-Agent and Cache-Control out of the completed
    // text.
    EXPECT_EQ(headers,
        "Referer: http://elsewhere.example/\r\nX-Mine: 1\r\nAccept: " + acceptLine + "\r\nAccept-Language: zh-cn\r\n");
    EXPECT_EQ(method, "GET");
}

TEST_F(PageFetchTest, HeaderNamesAreFoundInAnyLetterCase)
{
    server.page("/p", "x");
    std::string headers = "accept: text/html\r\naccept-language: en\r\nREFERER: http://a.example/\r\n";

    fetchPage(server.address("/p"), nullptr, nullptr, &headers);

    // All three names are present in some letter case, so nothing may be added. The server's
    // header map ignores case too, so the Referer count below would also catch a second one
    // spelled differently.
    EXPECT_EQ(headers, "accept: text/html\r\naccept-language: en\r\nREFERER: http://a.example/\r\n");
    const LoopbackServer::Seen seen = server.lastRequest();
    EXPECT_EQ(seen.header("Accept"), "text/html");
    EXPECT_EQ(seen.header("Accept-Language"), "en");
    EXPECT_EQ(seen.headerCount("Referer"), 1u);
}

TEST_F(PageFetchTest, PostWithBodySendsFormTypeAndLength)
{
    server.page("/search", "found");
    std::string method = "POST";
    std::string headers;
    const std::string body = "key=%C6%C0%CA%E9&type=1";

    EXPECT_EQ(fetchPage(server.address("/search"), &method, nullptr, &headers, &body), "found");

    const LoopbackServer::Seen seen = server.lastRequest();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, body);
    EXPECT_EQ(seen.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(method, "POST");
    // 23 is the length of the body as sent, escapes included: 4 for "key=", 12 for the four %XX
    // groups and 7 for "&type=1".
    EXPECT_NE(
        headers.find("Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 23\r\n"), std::string::npos);
}

TEST_F(PageFetchTest, PostWithEmptyBodyAddsNoTypeAndNoLength)
{
    server.page("/search", "found");
    std::string method = "POST";
    std::string headers;
    const std::string body;

    EXPECT_EQ(fetchPage(server.address("/search"), &method, nullptr, &headers, &body), "found");

    const LoopbackServer::Seen seen = server.lastRequest();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_TRUE(seen.body.empty());
    EXPECT_EQ(seen.headerCount("Content-Type"), 0u);
    EXPECT_EQ(headers.find("Content-Type"), std::string::npos);
    // Checked in the completed text only, because an HTTP client may send a zero length of its own
    // for an empty POST.
    EXPECT_EQ(headers.find("Content-Length"), std::string::npos);
}

TEST_F(PageFetchTest, LowerCasePostIsAPostAndKeepsItsText)
{
    server.page("/form", "done");
    std::string method = "post";
    const std::string body = "a=1";

    EXPECT_EQ(fetchPage(server.address("/form"), &method, nullptr, nullptr, &body), "done");

    // The method is matched without regard to case and goes out in capitals, while the caller's
    // string keeps its spelling.
    EXPECT_EQ(server.lastRequest().method, "POST");
    EXPECT_EQ(server.lastRequest().body, "a=1");
    EXPECT_EQ(method, "post");
}

TEST_F(PageFetchTest, AnyOtherMethodBecomesGet)
{
    server.page("/p", "x");
    // "get" is rewritten in capitals, unlike "post", and "POSTX" shows that the whole word is
    // compared, not just its start. The body given with each of them must be dropped.
    for (const char* given : { "PUT", "", "get", "POSTX" }) {
        std::string method = given;
        const std::string body = "ignored";
        fetchPage(server.address("/p"), &method, nullptr, nullptr, &body);
        EXPECT_EQ(method, "GET") << given;
        EXPECT_EQ(server.lastRequest().method, "GET") << given;
        EXPECT_TRUE(server.lastRequest().body.empty()) << given;
    }
}

TEST_F(PageFetchTest, AddressInCapitalsWithPortAndQuery)
{
    // Routes match on the path alone, so the query is left out here; the target checked below
    // includes it.
    server.page("/Book/Show.asp", "book");
    const std::string address = "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/Book/Show.asp?id=12&Page=3";

    EXPECT_EQ(fetchPage(address), "book");

    EXPECT_EQ(server.lastRequest().target, "/Book/Show.asp?id=12&Page=3");
    EXPECT_EQ(server.lastRequest().header("Referer"), address);
}

TEST_F(PageFetchTest, RawGbkNamesInTheAddressArriveEncoded)
{
    server.page("/so", "r");
    // "评书 A" in GBK with a blank: neither may reach the wire as raw bytes.
    fetchPage(server.address("/so?k=\xc6\xc0\xca\xe9 A"));
    // Each byte above 0x7f becomes one %XX group and the blank becomes %20, while "?", "=" and the
    // letter stay. The target is recorded undecoded, so this is the form on the wire.
    EXPECT_EQ(server.lastRequest().target, "/so?k=%C6%C0%CA%E9%20A");
}

TEST_F(PageFetchTest, UnreachableAddressGivesEmptyBytes)
{
    const int port = closedLoopbackPort();
    // Empty, not "(no answer)": a refused connection must still reach the callback.
    EXPECT_TRUE(fetchPage("http://127.0.0.1:" + std::to_string(port) + "/x").empty());
}

// The refusal comes back as an answer with no bytes, so a caller waiting for its callback isn't
// left hanging.
TEST_F(PageFetchTest, OtherSchemesAreNotFetched) { EXPECT_TRUE(fetchPage("file:///etc/hostname").empty()); }

TEST_F(PageFetchTest, BodyBytesComeBackUnchanged)
{
    // GBK text, a zero byte and bytes of a picture header.
    const std::string body("\xc9\xf9\xd2\xf4<b>\x00\x89PNG\r\n\x1a\n\xff\xfe", 17);
    // The zero byte follows 7 others, so passing the body through a C string anywhere would cut it
    // to those 7. A text conversion would change the bytes above 0x7f.
    server.page("/cover.jpg", body, "image/jpeg");
    EXPECT_EQ(fetchPage(server.address("/cover.jpg")), body);
}

TEST_F(PageFetchTest, ErrorPagesBodiesAreReturned)
{
    // The server's own 404 for unknown paths has no body, so this route supplies one to be
    // returned.
    server.route("/gone", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("not here", "text/html");
    });
    EXPECT_EQ(fetchPage(server.address("/gone")), "not here");
}

TEST_F(PageFetchTest, BrokenTransferReturnsWhatArrived)
{
    server.route("/half", [](const httplib::Request&, httplib::Response& response) {
        // The answer announces 100 bytes. The first call has offset 0 and writes 10; the next has
        // offset 10 and returns false, which ends the connection with 90 bytes missing.
        response.set_content_provider(100, "text/html", [](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0)
                return false; // the connection drops after the first part
            sink.write("first part", 10);
            return true;
        });
    });
    EXPECT_EQ(fetchPage(server.address("/half")), "first part");
}

TEST_F(PageFetchTest, HandsBackTheRawResponseHeaders)
{
    server.route("/h", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("X-Line", "t190");
        response.set_content("x", "text/plain");
    });
    std::string raw;
    fetchPage(server.address("/h"), nullptr, nullptr, nullptr, nullptr, &raw);
    // The text starts with the status line and keeps the CRLF line ends; the length of 1 is that
    // of the body "x".
    EXPECT_TRUE(raw.starts_with("HTTP/1.1 200 OK\r\n")) << raw;
    EXPECT_NE(raw.find("X-Line: t190\r\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("Content-Length: 1\r\n"), std::string::npos) << raw;
}

TEST_F(PageFetchTest, GoesThroughAGivenProxy)
{
    // The stand-in plays the proxy: it receives the absolute address as the target.
    server.page("/", "unused");
    const std::string proxy = "127.0.0.1:" + std::to_string(server.port());
    fetchPage("http://www.example.com/page.htm", nullptr, &proxy);
    EXPECT_EQ(server.lastRequest().target, "http://www.example.com/page.htm");
    EXPECT_EQ(server.lastRequest().header("Host"), "www.example.com");
}

TEST_F(PageFetchTest, ReturnsAtOnceAndAnswersOnceWhileTheWindowRunsOn)
{
    Gate ticked;
    std::atomic<int> ticks { 0 };
    server.route("/slow", [&](const httplib::Request&, httplib::Response& response) {
        ticked.wait(); // answers only once the timer has run a few times
        response.set_content("late", "text/html");
    });
    QTimer timer;
    // The timer ticks in this thread's event loop, and the third tick releases the handler. If
    // fetch blocked this thread, no tick could come and the handler would sit out the gate's 20
    // seconds.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            ticked.open();
    });
    timer.start(5);

    PageFetch pages;
    QObject receiver;
    std::vector<transfer::Result> answers;
    pages.fetch(server.address("/slow"), &receiver, [&](const transfer::Result& result) { answers.push_back(result); });
    EXPECT_TRUE(answers.empty()); // nothing is waited for in the call
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 30000));
    // Leaves the loop running a little longer, so that a second callback, if there were one, would
    // be counted.
    QTest::qWait(50);

    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].body, "late");
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(answers[0].address, server.address("/slow"));
    EXPECT_GE(ticks.load(), 3);
}

TEST_F(PageFetchTest, OverlappingRequestsEachAnswerTheirOwnAndAGoneReceiverHearsNothing)
{
    Gate outerHeld;
    server.route("/outer", [&](const httplib::Request&, httplib::Response& response) {
        outerHeld.wait();
        response.set_content("outer", "text/html");
    });
    server.page("/inner", "inner");
    server.page("/unheard", "unheard");

    PageFetch pages;
    QObject receiver;
    std::vector<std::string> heard;
    pages.fetch(
        server.address("/outer"), &receiver, [&](const transfer::Result& result) { heard.push_back(result.body); });
    // Opening the gate from the inner callback fixes the order: the outer page can't be answered
    // until the inner one has been heard. It also shows that a held request doesn't block a later
    // one.
    pages.fetch(server.address("/inner"), &receiver, [&](const transfer::Result& result) {
        heard.push_back(result.body);
        outerHeld.open();
    });
    {
        // Destroyed before the event loop runs again, so its answer has no receiver by the time it
        // could be delivered.
        QObject gone;
        pages.fetch(
            server.address("/unheard"), &gone, [&](const transfer::Result& result) { heard.push_back(result.body); });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() >= 2; }, 30000));
    // Two answers are already in; the extra time would let a wrongly delivered "unheard" show up
    // as a third.
    QTest::qWait(100);

    EXPECT_EQ(heard, (std::vector<std::string> { "inner", "outer" }));
}

TEST_F(PageFetchTest, AFailureSaysWhy)
{
    const int port = closedLoopbackPort();
    PageFetch pages;
    QObject receiver;
    std::optional<transfer::Result> answer;
    pages.fetch("http://127.0.0.1:" + std::to_string(port) + "/x", &receiver,
        [&](const transfer::Result& result) { answer = result; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 30000));
    EXPECT_TRUE(answer->body.empty());
    // The text says that the server can't be reached because the connection was refused. An empty
    // body alone wouldn't tell this from an empty page.
    EXPECT_EQ(transfer::failureReason(*answer), "无法连接服务器（连接被拒绝）");
}

} // namespace

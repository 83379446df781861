/*
 * Runs a BrowserBox against a loopback server and checks that a navigation is answered by one
 * documentLoaded report, whether it brings a page, an error page or no connection at all. The
 * fixture copies each report into a shared list, and the tests wait until that list has grown to
 * the expected length. The waiting runs the Qt event loop, without which no report would be
 * handled on the interface thread. A box destroyed before its answer must stay silent.
 */
#include "transfer/BrowserBox.h"

#include "unit/fetch/LoopbackServer.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A flat copy of one report, taken while the signal is being handled; the thread flag could not be
// found out afterwards.
struct Report {
    std::string address;
    std::string document;
    long status = 0;
    std::string reason;
    bool onInterfaceThread = false;
};

class BrowserBoxTest : public ::testing::Test {
protected:
    BrowserBoxTest()
    {
        // Connected without a context object, so the lambda runs directly in the thread that emits
        // the signal. That is what makes the thread comparison meaningful.
        QObject::connect(&box, &BrowserBox::documentLoaded, [this](const transfer::Result& result) {
            reports.push_back({ result.address, result.body, result.status, transfer::failureReason(result),
                QThread::currentThread() == QCoreApplication::instance()->thread() });
        });
    }

    // Lets a little more time pass so that a second, unwanted report would show.
    void settle() { QTest::qWait(200); }

    // Declared before the server: its handlers may still be waking from it while the server stops.
    Gate never;
    LoopbackServer server;
    BrowserBox box;
    std::vector<Report> reports;
};

TEST_F(BrowserBoxTest, EachRequestReportsOnceWithItsDocument)
{
    Gate slowAnswer;
    server.route("/episode", [&](const httplib::Request&, httplib::Response& response) {
        // Holds this answer back until the gate opens, which fixes the order of the two answers
        // whatever the timing of the machine.
        slowAnswer.wait();
        response.set_content("<script>var url = '\xd2\xbb';</script>", "text/html");
    });
    server.page("/count", "counted");

    box.navigate(server.address("/episode"));
    // Sent while the first request is still open: a second navigation neither cancels the first
    // nor waits for it.
    box.navigate(server.address("/count"));
    // The second answer arrives first; the first one only after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 1; }, 20000));
    slowAnswer.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 2; }, 20000));
    settle();

    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].address, server.address("/count"));
    EXPECT_EQ(reports[0].document, "counted");
    EXPECT_EQ(reports[1].address, server.address("/episode"));
    // The two bytes above ASCII come back unchanged, so the document is the raw body and not
    // converted text.
    EXPECT_EQ(reports[1].document, "<script>var url = '\xd2\xbb';</script>");
    EXPECT_TRUE(reports[0].onInterfaceThread);
    EXPECT_TRUE(reports[1].onInterfaceThread);
}

TEST_F(BrowserBoxTest, SendsTheSameAgentAndHeadersAsAPageFetch)
{
    server.page("/p", "x");
    box.navigate(server.address("/p"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 1; }, 20000));
    const LoopbackServer::Seen seen = server.lastRequest();
    EXPECT_EQ(seen.header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    // The referer is the requested address itself, not a page visited before.
    EXPECT_EQ(seen.header("Referer"), server.address("/p"));
    EXPECT_EQ(seen.header("Accept-Language"), "zh-cn");
}

TEST_F(BrowserBoxTest, NavigateFromAnotherThreadReportsOnTheInterfaceThread)
{
    server.page("/visit", "visit");
    // The calling thread has ended before the event loop runs here, so the report cannot depend on
    // that thread living on.
    std::thread([&] { box.navigate(server.address("/visit")); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 1; }, 20000));
    settle();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].document, "visit");
    EXPECT_TRUE(reports[0].onInterfaceThread);
}

TEST_F(BrowserBoxTest, AnErrorPageIsStillADocument)
{
    server.route("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("no such page", "text/html");
    });
    box.navigate(server.address("/missing"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 1; }, 20000));
    // Document and failure reason come together: a 404 fills in the reason, yet its body is still
    // delivered.
    EXPECT_EQ(reports[0].document, "no such page");
    EXPECT_EQ(reports[0].status, 404);
    EXPECT_EQ(reports[0].reason, "服务器返回 HTTP 404");
}

TEST_F(BrowserBoxTest, OtherSchemesAndDeadAddressesReportAnEmptyDocument)
{
    server.page("/first", "something");
    box.navigate(server.address("/first"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == 1; }, 20000));

    // A successful load has an empty reason, which is how the failures below are told apart from
    // it.
    EXPECT_EQ(reports[0].reason, "");

    const struct {
        std::string address;
        const char* reason;
    } cases[] = {
        { "file:///etc/hostname", "地址无效" },
        { "ftp://127.0.0.1/x", "地址无效" },
        { "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/x", "无法连接服务器（连接被拒绝）" },
    };
    for (const auto& c : cases) {
        // Taken before navigating, so that the wait is for exactly one more report. The first load
        // and the three cases add up to the four reports expected at the end.
        const size_t before = reports.size();
        box.navigate(c.address);
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports.size() == before + 1; }, 20000)) << c.address;
        // The address is handed back even where it was refused, so a receiver can match the report
        // to its request.
        EXPECT_EQ(reports.back().address, c.address);
        EXPECT_TRUE(reports.back().document.empty()) << c.address;
        EXPECT_EQ(reports.back().reason, c.reason) << c.address;
    }
    settle();
    EXPECT_EQ(reports.size(), 4u);
}

TEST_F(BrowserBoxTest, ABoxGoneBeforeItsAnswerReportsNothing)
{
    server.route("/hang", [&](const httplib::Request&, httplib::Response& response) {
        never.wait(std::chrono::seconds(2));
        response.set_content("late", "text/html");
    });
    // Declared outside the inner scope because the lambda holds a reference to it, which must
    // outlive the box.
    int loaded = 0;
    {
        BrowserBox shortLived;
        QObject::connect(&shortLived, &BrowserBox::documentLoaded, [&](const transfer::Result&) { ++loaded; });
        // The box is destroyed right after this call, while the handler can still hold the answer
        // back for up to two seconds.
        shortLived.navigate(server.address("/hang"));
    }
    settle();
    EXPECT_EQ(loaded, 0);
    // Wakes the handler if it is still waiting, so that the server can stop without sitting out
    // the two seconds.
    never.open();
}

} // namespace

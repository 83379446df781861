// The transfer layer itself, against servers on 127.0.0.1.
#include "transfer/Transfer.h"

#include "support/FileBytes.h"
#include "transfer/TransferThreads.h"
#include "unit/batchdownload/LoopbackFileServer.h"
#include "unit/fetch/LoopbackServer.h"

#include <QCoreApplication>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string patternedBody(size_t size)
{
    // Neighbouring letters are 7 apart, and the sequence moves on by one more every 251 bytes:
    // index 0 gives 'a', 1 gives 'h', and 251 gives 'q' where plain steps of 7 would give 'p'.
    // Lost or shifted blocks therefore tend to show up in a comparison, though the pattern repeats
    // after 6526 bytes.
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return body;
}

// Posts every step of a transfer to the receiver's thread, as the adapters do.
class PostingObserver : public transfer::Observer {
public:
    PostingObserver(transfer::ReportQueue& queue, std::vector<std::string>& seen, std::vector<bool>& onUiThread)
        : m_queue(queue)
        , m_seen(seen)
        , m_onUiThread(onUiThread)
    {
    }

    void post(std::string step)
    {
        // The step is moved into the closure and recorded later on the receiver's thread, so the
        // two vectors need no lock. The closure also holds `this`, so the observer must live until
        // its last posted step has run.
        m_queue.post([this, step = std::move(step)] {
            m_seen.push_back(step);
            m_onUiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        });
    }

    BodyDecision answerArrived(const transfer::Answer& answer) override
    {
        post("answer " + std::to_string(answer.status));
        return BodyDecision::Keep;
    }
    bool received(std::string_view bytes) override
    {
        // Reports the running total, not the size of this piece: two pieces of 1000 bytes give
        // "bytes 1000" and "bytes 2000". The total becomes text before posting, so the other
        // thread never reads m_bytes.
        m_bytes += bytes.size();
        post("bytes " + std::to_string(m_bytes));
        return true;
    }

private:
    transfer::ReportQueue& m_queue;
    std::vector<std::string>& m_seen;
    std::vector<bool>& m_onUiThread;
    size_t m_bytes = 0;
};

class TransferTest : public ::testing::Test {
protected:
    // Declared before the server: its handlers may still be waking from it while the server stops.
    Gate release;
    LoopbackServer server;
    // Created on the test's thread, which is therefore where the queue has to deliver its reports.
    QObject receiver;
};

TEST_F(TransferTest, ReportsReachTheInterfaceThreadInTheOrderTheyWereMade)
{
    const std::string body = patternedBody(3'000'000);
    server.page("/big", body, "application/octet-stream");
    std::vector<std::string> seen;
    std::vector<bool> onUiThread;
    transfer::ReportQueue queue(&receiver);
    PostingObserver observer(queue, seen, onUiThread);
    transfer::Result result;
    {
        transfer::Workers workers;
        workers.start([&] {
            transfer::Request request;
            request.address = server.address("/big");
            result = transfer::run(request, &observer);
            // Posted after `result` is assigned, so once "end" has been seen the result is
            // complete and the test may read it.
            observer.post("end");
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty() && seen.back() == "end"; }, 60000));
    }

    EXPECT_EQ(result.outcome, transfer::Outcome::Completed);
    EXPECT_EQ(result.status, 200);
    // A plain comparison inside EXPECT_TRUE keeps a failure from printing both 3,000,000-byte
    // strings.
    EXPECT_TRUE(result.body == body);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), "answer 200");
    EXPECT_EQ(seen[seen.size() - 2], "bytes " + std::to_string(body.size()));
    // Byte counts only ever grow: no report overtook an earlier one.
    long long last = 0;
    // Skips the "answer" step at the front and "end" at the back. The number starts after the 6
    // characters of "bytes ", and since `last` begins at 0, an empty piece would fail as well.
    for (size_t i = 1; i + 1 < seen.size(); ++i) {
        ASSERT_TRUE(seen[i].starts_with("bytes ")) << seen[i];
        const long long count = std::stoll(seen[i].substr(6));
        EXPECT_GT(count, last);
        last = count;
    }
    for (bool onUi : onUiThread)
        EXPECT_TRUE(onUi);
}

TEST_F(TransferTest, AbortEndsATransferThatWaitsForItsAnswer)
{
    server.route("/slow", [&](const httplib::Request&, httplib::Response& response) {
        release.wait();
        response.set_content("late", "text/plain");
    });
    transfer::AbortSignal abort;
    std::atomic<bool> done { false };
    transfer::Result result;
    transfer::Workers workers;
    workers.start([&] {
        transfer::Request request;
        request.address = server.address("/slow");
        result = transfer::run(request, nullptr, &abort);
        done = true;
    });
    // The server records a request before it calls the handler, so from here on the transfer has
    // been sent and is waiting for its answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 20000));
    abort.abort();
    // The gate is still closed, so it is the abort that must end the transfer, not the server's
    // answer. Opening the gate afterwards frees the handler.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 20000));
    release.open();
    // The worker must have finished before `result` is read on this thread.
    workers.joinAll();
    EXPECT_EQ(result.outcome, transfer::Outcome::Aborted);
    EXPECT_TRUE(result.body.empty());
}

TEST_F(TransferTest, AServerThatStaysSilentIsGivenUp)
{
    server.route("/silent", [&](const httplib::Request&, httplib::Response& response) {
        release.wait();
        response.set_content("late", "text/plain");
    });
    transfer::Request request;
    request.address = server.address("/silent");
    // One second, far below the 20 seconds the handler may wait, so the client gives up first. The
    // call blocks this thread, which is fine as no event loop is needed.
    request.stallTimeoutMs = 1000;
    const transfer::Result result = transfer::run(request);
    release.open();
    EXPECT_EQ(result.outcome, transfer::Outcome::TimedOut);
    EXPECT_TRUE(result.body.empty());
}

TEST_F(TransferTest, OnlyHttpAndHttpsAreFetchedRedirectsIncluded)
{
    server.page("/secret-looking", "must not be reached");
    for (const char* target : { "file:///etc/hostname", "ftp://127.0.0.1/x" }) {
        server.route(
            "/away", [target](const httplib::Request&, httplib::Response& response) { response.set_redirect(target); });
        const std::string port = std::to_string(server.port());
        const struct {
            std::string address;
            // How many requests may reach the server: none for a refused address, and one for
            // "/away", whose redirect is then not followed.
            size_t requests;
        } cases[] = {
            { target, 0 },
            { "FILE:///etc/hostname", 0 },
            { "ftp://127.0.0.1:" + port + "/secret-looking", 0 },
            { "gopher://127.0.0.1:" + port + "/secret-looking", 0 },
            { server.address("/away"), 1 },
        };
        for (const auto& c : cases) {
            // The server's list grows over all cases, so each one is judged by the difference.
            const size_t before = server.requests().size();
            transfer::Request request;
            request.address = c.address;
            const transfer::Result result = transfer::run(request);
            EXPECT_EQ(result.outcome, transfer::Outcome::RefusedAddress) << c.address << " -> " << target;
            EXPECT_TRUE(result.body.empty()) << c.address;
            EXPECT_EQ(server.requests().size() - before, c.requests) << c.address;
        }
    }
}

TEST(TransferResume, OnlyTheAskedRangeIsAppendedAndAnythingElseStartsTheFileAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path target = fs::path(dir.path().toStdString()) / "book.zip.tmp";
    auto body = std::make_shared<const std::string>(patternedBody(200'000));
    LoopbackFileServer server;
    server.addFile("/book.zip", body);

    struct Case {
        const char* name;
        LoopbackFileServer::Faults faults;
        std::string held; // what the file holds before
        transfer::Outcome outcome;
        // Where the transfer's bytes begin in the file: 1000 when appended to the held part, 0
        // when the file is started again.
        long long fileOffset;
        std::string after; // what the file holds afterwards
        bool whole;
    };
    Case cases[4];
    cases[0]
        = { "206 from the file's end", {}, body->substr(0, 1000), transfer::Outcome::Completed, 1000, *body, false };
    // The held 'x' bytes don't match the body's start, so any that survived would show in the
    // comparison.
    cases[1] = { "200 with the whole file", {}, std::string(1000, 'x'), transfer::Outcome::Completed, 0, *body, false };
    cases[1].faults.ignoreRange = true;
    // The range doesn't start where the file ends, so nothing may be appended. The file is left
    // empty and the caller is told to start again.
    cases[2] = { "206 from elsewhere", {}, std::string(1000, 'x'), transfer::Outcome::StartAgain, 0, "", false };
    cases[2].faults.rangeShift = 500;
    // The held file has all 200,000 bytes, so the range asks for what lies past the last one,
    // index 199,999. This counts as completed, with the file unchanged.
    cases[3] = { "the file already whole", {}, *body, transfer::Outcome::Completed, 200'000, *body, true };

    for (const Case& c : cases) {
        server.setFaults(c.faults);
        // Each round rewrites the file, since the one before left its own result there.
        writeFile(target, c.held);
        transfer::Request request;
        request.address = server.address("/book.zip");
        request.targetFile = target;
        request.resumeFrom = static_cast<long long>(c.held.size());
        const transfer::Result result = transfer::run(request);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.fileOffset, c.fileOffset) << c.name;
        EXPECT_EQ(result.fileWhole, c.whole) << c.name;
        EXPECT_TRUE(readFile(target) == c.after) << c.name;
        // The last request seen is still the ranged one, so run() doesn't retry from the start by
        // itself after StartAgain.
        EXPECT_EQ(server.requests().back().range, "bytes=" + std::to_string(c.held.size()) + "-") << c.name;
    }
}

} // namespace

/*
 * Runs FetchFacility tasks against a loopback server and checks the order of their messages and
 * reports, the local file and the final result. The fixture turns both signals into entries of a
 * single event list, so messages, block reports and the end can be compared in the order they
 * came. A test registers its route and any hook, adds a task and then waits for the end, which
 * runs the event loop. Hooks are called from inside the signal handling, which lets a test stop
 * the facility or add a task at an exact step.
 */
#include "transfer/FetchFacility.h"

#include "unit/fetch/LoopbackServer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// One entry for either signal. For a message only isStatus is false and text matters; for a status
// report kind says which step it was.
struct Event {
    bool isStatus = false;
    int kind = 0;
    QString text;
    long long done = 0;
    int retries = 0;
    long long total = 0;
    qint64 fileSize = -1; // size of the local file when the report was handled
};

class FetchFacilityTest : public ::testing::Test {
protected:
    FetchFacilityTest()
    {
        // Without a pause a task can go through its whole series of retries within the waiting
        // time; a test that needs a pause sets its own.
        facility.setRetryPauseSeconds(0);
        QObject::connect(&facility, &FetchFacility::progress, [this](const FetchProgress& step) {
            const bool isStatus = step.kind != FetchFacility::StepMessage;
            // The entry is stored before a hook is called, so a hook that stops the task still
            // finds the step that set it off in the list. The file size is read here because it
            // changes with later blocks.
            events.push_back({ isStatus, step.kind, step.message, step.done, step.retries, step.total, fileSize() });
            if (!isStatus && onMessage)
                onMessage(step.message);
            if (isStatus && onStatus)
                onStatus(step.kind);
        });
        QObject::connect(&facility, &FetchFacility::finished, [this](const FetchResult& result) {
            // The finished signal is entered as a status of kind TaskEnded, so ended() and
            // statuses() need to look at one list only.
            events.push_back(
                { true, FetchFacility::TaskEnded, {}, result.done, result.retries, result.total, fileSize() });
            // The parameter hides the member of the same name, hence this->.
            this->result = result;
            // Runs while finished is still being handled, which is the moment the refusal test
            // needs for its addTask.
            if (onStatus)
                onStatus(FetchFacility::TaskEnded);
        });
    }

    [[nodiscard]] std::string localFile() const { return folder.filePath("temp.dat").toStdString(); }
    // Returns -1 for a missing file, so that "never created" and "created empty" stay distinct. A
    // new QFileInfo is made on each call, so no earlier size is reused.
    [[nodiscard]] qint64 fileSize() const
    {
        QFileInfo info(folder.filePath("temp.dat"));
        return info.exists() ? info.size() : -1;
    }
    [[nodiscard]] QByteArray fileContent() const
    {
        QFile file(folder.filePath("temp.dat"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The small block size makes even short pages arrive in several reports: 2500 bytes need at
    // least three.
    FetchTaskDescription task(const std::string& address, int blockSize = 1000) const
    {
        FetchTaskDescription description;
        description.sourceAddress = address;
        description.localFile = localFile();
        description.blockSize = blockSize;
        return description;
    }

    // Looks through the whole list, so a test that runs a second task must clear the events first,
    // or the old end would satisfy the wait at once.
    bool ended() const
    {
        for (const Event& event : events) {
            if (event.isStatus && event.kind == FetchFacility::TaskEnded)
                return true;
        }
        return false;
    }
    // Gives up with false after 60 seconds. Retry pauses have to be weighed against that limit.
    bool waitForEnd()
    {
        return QTest::qWaitFor([this] { return ended(); }, 60000);
    }

    [[nodiscard]] QStringList messages() const
    {
        QStringList texts;
        for (const Event& event : events) {
            if (!event.isStatus)
                texts << event.text;
        }
        return texts;
    }
    // Returns copies of the status entries in their order, without the messages between them.
    [[nodiscard]] std::vector<Event> statuses() const
    {
        std::vector<Event> found;
        for (const Event& event : events) {
            if (event.isStatus)
                found.push_back(event);
        }
        return found;
    }
    [[nodiscard]] QString place() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }

    QTemporaryDir folder;
    // Declared before the server: its handlers may still be waking from it while the server stops.
    Gate release;
    LoopbackServer server;
    FetchFacility facility;
    std::vector<Event> events;
    // Both hooks are empty unless a test sets them, and are called only when set.
    std::function<void(const QString&)> onMessage;
    std::function<void(int)> onStatus;
    std::optional<FetchResult> result;
};

TEST_F(FetchFacilityTest, DownloadsInBlocksWithStepMessagesInOrder)
{
    const std::string body(2500, 'a');
    server.page("/list/1.htm", body);

    ASSERT_EQ(facility.addTask(task(server.address("/list/1.htm"))), 1);
    ASSERT_TRUE(waitForEnd());

    const QStringList texts = messages();
    // Guards the indexes below; the macro leaves the test when fewer messages came.
    ASSERT_GE(texts.size(), 5);
    EXPECT_EQ(texts[0], "正在解析域名 [127.0.0.1]");
    EXPECT_EQ(texts[1], "正在连接 [" + place() + "]");
    EXPECT_EQ(texts[2], "连接 [" + place() + "]成功");
    EXPECT_TRUE(texts[3].startsWith("GET /list/1.htm HTTP/1.1\r\n")) << texts[3].toStdString();
    EXPECT_TRUE(texts[3].contains("Host: " + place() + "\r\n"));
    EXPECT_TRUE(texts[4].startsWith("HTTP/1.1 200 OK\r\n")) << texts[4].toStdString();
    EXPECT_TRUE(texts[4].contains("Content-Length: 2500\r\n"));

    const std::vector<Event> reports = statuses();
    // The least possible is the start, three blocks for 2500 bytes at 1000 each, and the end.
    ASSERT_GE(reports.size(), 5u);
    // The file stands at the page's full length before the first block is written.
    EXPECT_EQ(reports.front().kind, FetchFacility::TransferStarted);
    EXPECT_EQ(reports.front().fileSize, 2500);
    EXPECT_EQ(reports.front().total, 2500);
    EXPECT_EQ(reports.back().kind, FetchFacility::TaskEnded);
    long long previous = 0;
    // Leaves out the start and the end. Blocks may be smaller than 1000 bytes, since the network
    // decides how much arrives, but done must grow each time and by no more than the block size:
    // 1000, 2000, 2500 is the shortest run.
    for (size_t i = 1; i + 1 < reports.size(); ++i) {
        EXPECT_EQ(reports[i].kind, FetchFacility::BlockReceived);
        EXPECT_GT(reports[i].done, previous);
        EXPECT_LE(reports[i].done - previous, 1000);
        previous = reports[i].done;
    }
    // The last block report already stands at the full length; the end report repeats it.
    EXPECT_EQ(previous, 2500);
    EXPECT_EQ(reports.back().done, 2500);
    EXPECT_EQ(fileContent().toStdString(), body);

    // The one result carries the page.
    EXPECT_FALSE(facility.isTransferring());
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->complete);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, body);
    EXPECT_EQ(result->address, server.address("/list/1.htm"));
    EXPECT_TRUE(result->error.empty());
}

TEST_F(FetchFacilityTest, WithoutAnAnnouncedLengthTheFileStartsEmpty)
{
    server.route("/nolength", [](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("text/html", [](size_t offset, httplib::DataSink& sink) {
            // The first call sends the 12 bytes; the next comes with a later offset and closes the
            // chunked body.
            if (offset == 0)
                sink.write("chunked page", 12);
            else
                sink.done();
            return true;
        });
    });
    ASSERT_EQ(facility.addTask(task(server.address("/nolength"))), 1);
    ASSERT_TRUE(waitForEnd());

    const std::vector<Event> reports = statuses();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().kind, FetchFacility::TransferStarted);
    // With no Content-Length the total is reported as 0, so a zero here means unknown and not an
    // empty page.
    EXPECT_EQ(reports.front().total, 0);
    EXPECT_EQ(fileContent(), "chunked page");
}

TEST_F(FetchFacilityTest, RefusesWhileRunningAndWhileTheEndIsHandled)
{
    server.route("/slow", [&](const httplib::Request&, httplib::Response& response) {
        release.wait();
        response.set_content("slow page", "text/html");
    });
    ASSERT_EQ(facility.addTask(task(server.address("/slow"))), 1);
    // The gate still holds the first answer, so the facility is certainly busy. The second task is
    // turned away with 0 and is not queued.
    EXPECT_EQ(facility.addTask(task(server.address("/slow"))), 0);
    EXPECT_TRUE(facility.isTransferring());

    int duringEnd = -1;
    onStatus = [&](int kind) {
        // Asks for a new task from inside the handling of the end. It is refused as well: the
        // facility counts as busy until the report has been handled.
        if (kind == FetchFacility::TaskEnded)
            duringEnd = facility.addTask(task(server.address("/slow")));
    };
    release.open();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(duringEnd, 0);
    EXPECT_EQ(fileContent(), "slow page");

    // The hook would ask again at the second end, and the old events would make waitForEnd return
    // before the second task had run.
    onStatus = nullptr;
    events.clear();
    EXPECT_EQ(facility.addTask(task(server.address("/slow"))), 1);
    ASSERT_TRUE(waitForEnd());
}

TEST_F(FetchFacilityTest, RefusesAddressesThatAreNotWebAddresses)
{
    // The refusal comes straight from addTask, before any event loop runs, and leaves the facility
    // idle.
    EXPECT_EQ(facility.addTask(task("file:///etc/hostname")), 0);
    EXPECT_EQ(facility.addTask(task("ftp://127.0.0.1/a")), 0);
    EXPECT_FALSE(facility.isTransferring());
}

TEST_F(FetchFacilityTest, RetriesAClosedPortUntilItsLimit)
{
    const int port = closedLoopbackPort();
    ASSERT_EQ(facility.addTask(task("http://127.0.0.1:" + std::to_string(port) + "/x")), 1);
    ASSERT_TRUE(waitForEnd());

    const QString refused = QStringLiteral("连接 [127.0.0.1:%1]失败").arg(port);
    const QStringList texts = messages();
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts[0], "正在解析域名 [127.0.0.1]");
    EXPECT_EQ(texts[1], QStringLiteral("正在连接 [127.0.0.1:%1]").arg(port));
    EXPECT_EQ(texts[2], refused);
    EXPECT_EQ(texts[3], "等待0秒后重试");
    // The first attempt is followed by 20 retries. That makes 20 pauses but 21 refused
    // connections.
    EXPECT_EQ(texts.count("等待0秒后重试"), 20);
    EXPECT_EQ(texts.count(refused), 21);

    // Each retry message already carries its own count.
    int expected = 0;
    for (const Event& event : events) {
        if (!event.isStatus && event.text == "等待0秒后重试") {
            // The count is raised before the message is sent, so the first pause carries 1 and the
            // last one 20.
            EXPECT_EQ(event.retries, ++expected);
        }
    }
    // Without an answer there is no transfer to start, so the end is the only status and no local
    // file appears.
    EXPECT_EQ(statuses().size(), 1u);
    EXPECT_EQ(statuses().back().kind, FetchFacility::TaskEnded);
    EXPECT_EQ(statuses().back().retries, 20);
    EXPECT_EQ(fileSize(), -1);
    // The result says why.
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->complete);
    // Giving up after the last retry is told apart from a stop that was asked for.
    EXPECT_FALSE(result->stopped);
    EXPECT_EQ(result->error, "无法连接服务器（连接被拒绝）");
}

// An answer's status code with the message the facility is expected to log for it.
struct ErrorCase {
    int status;
    const char* message;
};

class FetchFacilityErrors : public FetchFacilityTest, public ::testing::WithParamInterface<ErrorCase> { };

TEST_P(FetchFacilityErrors, AnErrorAnswerIsLoggedAndRetried)
{
    const ErrorCase& c = GetParam();
    server.route("/e", [&](const httplib::Request&, httplib::Response& response) {
        response.status = c.status;
        response.set_content("error page", "text/html");
    });
    // Stops at the first pause; otherwise the task would go on through all its retries.
    onMessage = [&](const QString& text) {
        if (text.startsWith("等待"))
            facility.stop();
    };
    ASSERT_EQ(facility.addTask(task(server.address("/e"))), 1);
    ASSERT_TRUE(waitForEnd());

    const QStringList texts = messages();
    // Five messages lead up to the response header, then come the error and the pause: indexes 0
    // to 6.
    ASSERT_GE(texts.size(), 7);
    EXPECT_TRUE(texts[4].startsWith(QStringLiteral("HTTP/1.1 %1 ").arg(c.status))) << texts[4].toStdString();
    EXPECT_EQ(texts[5], QString::fromUtf8(c.message));
    EXPECT_EQ(texts[6], "等待0秒后重试");
    // The error page is not the page: no file, no transfer reports.
    EXPECT_EQ(statuses().size(), 1u);
    EXPECT_EQ(fileSize(), -1);
}

// 400, 403 and 404 share one general message, while 500 and 304 are logged with their number. The
// last argument names the cases, such as Status404; GoogleTest requires these names to be unique.
INSTANTIATE_TEST_SUITE_P(Statuses, FetchFacilityErrors,
    ::testing::Values(ErrorCase { 400, "出现错误" }, ErrorCase { 403, "出现错误" }, ErrorCase { 404, "出现错误" },
        ErrorCase { 500, "暂时不支持的返回, 返回号[500]" }, ErrorCase { 304, "暂时不支持的返回, 返回号[304]" }),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return "Status" + std::to_string(info.param.status); });

TEST_F(FetchFacilityTest, FollowsARedirect)
{
    server.route("/old", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/new"); });
    server.page("/new", "moved page");
    ASSERT_EQ(facility.addTask(task(server.address("/old"))), 1);
    ASSERT_TRUE(waitForEnd());

    const QStringList texts = messages();
    const qsizetype redirect = texts.indexOf("重定向到 [" + QString::fromStdString(server.address("/new")) + "]");
    ASSERT_GE(redirect, 0) << texts.join("|").toStdString();
    // After the redirect the steps begin again with resolving the name, even though the host is
    // the same. value() gives an empty string past the end, so a missing message fails the
    // comparison and does not crash.
    EXPECT_EQ(texts.value(redirect + 1), "正在解析域名 [127.0.0.1]");
    EXPECT_EQ(fileContent(), "moved page");
    // Following a redirect does not use up a retry.
    EXPECT_EQ(statuses().back().retries, 0);
}

TEST_F(FetchFacilityTest, AnOverlongResponseHeaderIsRefused)
{
    server.route("/big", [](const httplib::Request&, httplib::Response& response) {
        // The padding alone makes the header 20000 bytes long, while the body is a single byte, so
        // only the header can be what is refused.
        response.set_header("X-Padding", std::string(20000, 'p'));
        response.set_content("x", "text/html");
    });
    onMessage = [&](const QString& text) {
        if (text.startsWith("等待"))
            facility.stop();
    };
    ASSERT_EQ(facility.addTask(task(server.address("/big"))), 1);
    ASSERT_TRUE(waitForEnd());
    const QStringList texts = messages();
    const qsizetype tooLong = texts.indexOf("HTTP返回头部信息过长");
    ASSERT_GE(tooLong, 0);
    // The refusal is handled like other failures and leads to a retry, which the hook above cuts
    // off.
    EXPECT_EQ(texts.value(tooLong + 1), "等待0秒后重试");
}

TEST_F(FetchFacilityTest, ABrokenTransferIsTriedAgainFromTheStart)
{
    const std::string body = std::string(3000, 'b') + "end";
    // Atomic because the handler runs on the server's threads.
    std::atomic<int> served { 0 };
    server.route("/flaky", [&](const httplib::Request&, httplib::Response& response) {
        if (served++ == 0) {
            // Announces 3003 bytes but sends only 1000 before the connection drops, so the
            // facility can tell that the page is incomplete.
            response.set_content_provider(
                body.size(), "text/html", [&](size_t offset, size_t, httplib::DataSink& sink) {
                    if (offset > 0)
                        return false; // drops the connection after the first part
                    sink.write(body.data(), 1000);
                    return true;
                });
        } else {
            response.set_content(body, "text/html");
        }
    });
    ASSERT_EQ(facility.addTask(task(server.address("/flaky"))), 1);
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(messages().count("等待0秒后重试"), 1);
    EXPECT_EQ(statuses().back().retries, 1);
    // Stands at 3003 and not 4003: the count starts again with the second attempt, and the file
    // holds nothing left over from the first.
    EXPECT_EQ(statuses().back().done, static_cast<long long>(body.size()));
    EXPECT_EQ(fileContent().toStdString(), body);
}

TEST_F(FetchFacilityTest, StopEndsATransferThatHangs)
{
    server.route("/hang", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(10000, "text/html", [&](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0) {
                sink.write(std::string(1000, 'h').data(), 1000);
                return true;
            }
            release.wait(); // the rest never comes while the test runs
            return false;
        });
    });
    // Stops from inside the first block report, when the server has sent 1000 of its 10000 bytes
    // and holds back the rest.
    onStatus = [&](int kind) {
        if (kind == FetchFacility::BlockReceived)
            facility.stop();
    };
    ASSERT_EQ(facility.addTask(task(server.address("/hang"))), 1);
    ASSERT_TRUE(waitForEnd());
    // Opened only after the end has come, so it was the stop and not the server that ended the
    // task. The waiting handler can now return.
    release.open();

    const std::vector<Event> reports = statuses();
    // Just one block report: nothing more is reported between the stop and the end.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].kind, FetchFacility::TransferStarted);
    EXPECT_EQ(reports[1].kind, FetchFacility::BlockReceived);
    EXPECT_EQ(reports[2].kind, FetchFacility::TaskEnded);
    // A stopped transfer is incomplete, but it is not tried again.
    EXPECT_FALSE(messages().contains("等待0秒后重试"));
    EXPECT_FALSE(facility.isTransferring());
}

TEST_F(FetchFacilityTest, StopCutsThePauseBeforeARetryShort)
{
    // A pause far longer than the wait below: only a stop that cuts it short ends the task in time.
    facility.setRetryPauseSeconds(120);
    onMessage = [&](const QString& text) {
        if (text.startsWith("等待"))
            facility.stop();
    };
    ASSERT_EQ(facility.addTask(task("http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/x")), 1);
    // The wait ends after 60 seconds, half the length of the pause.
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(messages().count("等待120秒后重试"), 1);
    // The retry is counted when its pause is announced, so it shows as 1 although the second
    // attempt never started.
    EXPECT_EQ(statuses().back().retries, 1);
}

} // namespace

// The resumable file download against a loopback server with faults.
#include "transfer/FileDownload.h"

#include "LoopbackFileServer.h"
#include "support/EnvironmentProxy.h"
#include "support/FileBytes.h"
#include "support/WaitFor.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// How long a wait may take before the test gives up.
constexpr int WaitBoundMs = 60000;

// Gives the same bytes for the same size on every run, from a linear congruential generator with a
// fixed start. The byte is taken from bits 16 to 23 because the lowest eight bits of such a state
// repeat every 256 steps; a piece stored at the wrong offset could then go unnoticed.
std::shared_ptr<const std::string> makeBody(size_t size)
{
    auto body = std::make_shared<std::string>(size, '\0');
    unsigned state = 12345;
    for (char& c : *body) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return body;
}

// Binds to port 0, for which the system picks a free port, reads the number back and closes the
// socket. It never listens, so a connection to the returned port is refused.
int freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where {};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&where), sizeof where);
    socklen_t length = sizeof where;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&where), &length);
    ::close(probe);
    return ntohs(where.sin_port);
}

// Joins one download to a loopback server and a temporary folder. The download's signals fill
// m_reports, m_result and m_ends, and the tests run the event loop through waitFor and settle
// until these show what they wait for.
class FileDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_save = fs::path(m_dir.path().toStdString()) / "book.zip";
        m_tmp = m_save;
        // Appends to the file name, giving "book.zip.tmp"; the / operator would make a folder
        // level of it. The tests use this path to lay down and look for partial data.
        m_tmp += ".tmp";
        QObject::connect(&m_download, &FileDownload::progress, [this](const ProgressFigures& figures) {
            m_reports.push_back(figures);
            // Cancels from inside the progress signal, so the download must bear being cancelled
            // while it is still reporting.
            if (m_cancelOnReport)
                m_download.cancel();
        });
        QObject::connect(&m_download, &FileDownload::finished, [this](const DownloadResult& result) {
            m_result = result;
            ++m_ends;
        });
    }

    void serve(size_t size)
    {
        m_body = makeBody(size);
        m_server.addFile("/dl/files/book.zip", m_body);
    }

    bool start(int attempts = 5) { return startAt(m_server.address("/dl/files/book.zip"), attempts); }

    // Starts a download and waits until it has reported progress or ended, which the
    // start does not wait for itself: true once it has begun, false with m_refusal told.
    bool startAt(const std::string& address, int attempts = 5, const fs::path& save = {})
    {
        // Everything the last download left is cleared before the new start; otherwise the wait
        // below would be satisfied at once by the old result. Files are left alone, so a .tmp from
        // an earlier run is there to be resumed.
        m_result.reset();
        m_ends = 0;
        m_reports.clear();
        m_refusal = FileDownload::Refusal::None;
        const DownloadRequest request { address, save.empty() ? m_save : save, attempts, true };
        // A refusal made by the start itself comes back through the pointer, and no finished
        // signal follows, so m_result stays empty.
        if (!m_download.StartFileDownload(request, &m_refusal))
            return false;
        (void)waitFor([this] { return !m_reports.empty() || m_result.has_value(); }, WaitBoundMs);
        // A refusal found only after the start arrives as a result. Copying its reason lets the
        // tests read both sorts from m_refusal.
        if (m_result && m_result->outcome == FileDownload::Outcome::Refused) {
            m_refusal = m_result->refusal;
            return false;
        }
        // False here means that the bound passed with neither a report nor an end; m_refusal then
        // still holds what the start left in it.
        return !m_reports.empty() || m_result.has_value();
    }

    bool waitForEnd()
    {
        return waitFor([this] { return m_result.has_value(); }, WaitBoundMs);
    }

    QTemporaryDir m_dir;
    fs::path m_save;
    fs::path m_tmp;
    LoopbackFileServer m_server;
    std::shared_ptr<const std::string> m_body;
    FileDownload m_download;
    std::vector<ProgressFigures> m_reports;
    bool m_cancelOnReport = false;
    std::optional<DownloadResult> m_result;
    // Counted apart from m_result, which holds only the last answer and would hide a second
    // finished signal.
    int m_ends = 0;
    FileDownload::Refusal m_refusal = FileDownload::Refusal::None;
};

TEST_F(FileDownloadTest, CompleteDownloadReportsOnceAt100AndLeavesTheServedBytes)
{
    serve(3'000'000);
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    // Lets a second end or a late report arrive, if there is one, before they are counted.
    settle(200);

    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(m_result->outcome, FileDownload::Outcome::Completed);
    EXPECT_EQ(m_result->address, m_server.address("/dl/files/book.zip"));
    EXPECT_EQ(m_result->filePath, m_save);
    EXPECT_EQ(m_result->status, 200);
    EXPECT_EQ(m_result->error, "");
    ASSERT_FALSE(m_reports.empty());
    int hundreds = 0;
    for (size_t i = 0; i < m_reports.size(); ++i) {
        // Adds 1 only for a report at exactly 100. The strict rise checked below already rules out
        // a repeated percentage.
        hundreds += m_reports[i].percent == 100;
        if (i > 0) {
            EXPECT_GT(m_reports[i].percent, m_reports[i - 1].percent) << "a report without a change of percent";
        }
    }
    EXPECT_EQ(hundreds, 1);
    EXPECT_EQ(m_reports.back().percent, 100);
    EXPECT_EQ(m_reports.back().total, 3'000'000);
    EXPECT_EQ(m_reports.back().soFar, 3'000'000);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both bodies, three million bytes
    // each, on a mismatch.
    EXPECT_TRUE(readFile(m_save) == *m_body);
    EXPECT_FALSE(fs::exists(m_tmp));
    ASSERT_EQ(m_server.requests().size(), 1u);
    EXPECT_EQ(m_server.requests()[0].range, "");
    EXPECT_FALSE(m_download.isRunning());
}

TEST_F(FileDownloadTest, ResumeAsksForTheRestAndCountsTheTmpInBytesSoFar)
{
    serve(200'000);
    // The real first 1000 bytes, so the rest of the file appended to them gives the served body.
    writeFile(m_tmp, std::string_view(*m_body).substr(0, 1000));
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());

    ASSERT_EQ(m_server.requests().size(), 1u);
    EXPECT_EQ(m_server.requests()[0].range, "bytes=1000-");
    ASSERT_FALSE(m_reports.empty());
    const ProgressFigures& first = m_reports.front();
    EXPECT_EQ(first.total, 200'000);
    // The first report already counts the 1000 bytes on disk plus at least one that has just
    // arrived.
    EXPECT_GT(first.soFar, 1000);
    // Whole-number division cuts the fraction off: 17,384 bytes so far would be 1,738,400 /
    // 200,000 = 8 percent.
    EXPECT_EQ(first.percent, first.soFar * 100 / 200'000);
    EXPECT_EQ(m_reports.back().percent, 100);
    EXPECT_TRUE(readFile(m_save) == *m_body);
    EXPECT_FALSE(fs::exists(m_tmp));
}

TEST_F(FileDownloadTest, AnswerThatIsNotTheAskedRangeStartsTheTmpAgain)
{
    struct Case {
        const char* name;
        LoopbackFileServer::Faults faults;
    };
    Case cases[2];
    cases[0].name = "200 with the whole file";
    cases[0].faults.ignoreRange = true;
    cases[1].name = "206 from another offset";
    // The answer is marked as partial content but starts 500 bytes away from the offset asked for,
    // so the status alone cannot decide whether to append.
    cases[1].faults.rangeShift = 500;

    serve(150'000);
    for (const Case& c : cases) {
        // Bytes that are not the file's start: appending to them could never give the file.
        writeFile(m_tmp, std::string(1000, 'x'));
        m_server.setFaults(c.faults);
        ASSERT_TRUE(start()) << c.name;
        ASSERT_TRUE(waitForEnd()) << c.name;
        EXPECT_EQ(m_result->outcome, FileDownload::Outcome::Completed) << c.name;
        EXPECT_TRUE(readFile(m_save) == *m_body) << c.name;
        EXPECT_FALSE(fs::exists(m_tmp)) << c.name;
        ASSERT_FALSE(m_reports.empty()) << c.name;
        // Started from empty: the starting length counts for nothing.
        EXPECT_EQ(m_reports.front().total, 150'000) << c.name;
        // A resumed download adds its starting length to the announced one. Had the 1000
        // thrown-away bytes still counted, the total would be 1000 + 150,000 = 151,000.
        EXPECT_EQ(m_reports.front().percent, m_reports.front().soFar * 100 / 150'000) << c.name;
        // Without this the next case could find the file of this one and pass on it.
        fs::remove(m_save);
    }
}

TEST_F(FileDownloadTest, TmpHoldingTheWholeFileBecomesTheFile)
{
    serve(70'000);
    writeFile(m_tmp, *m_body);
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_result->outcome, FileDownload::Outcome::Completed);
    // Nothing is left to receive, yet the page still gets its one report at 100. How many requests
    // this took is left open.
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].percent, 100);
    EXPECT_EQ(m_reports[0].total, 70'000);
    EXPECT_TRUE(readFile(m_save) == *m_body);
    EXPECT_FALSE(fs::exists(m_tmp));
}

TEST_F(FileDownloadTest, DroppedConnectionKeepsTheTmpAndTheNextDownloadCompletesIt)
{
    serve(300'000);
    LoopbackFileServer::Faults drop;
    // The server announces 300,000 bytes but closes after 120,000, so the status is still 200 and
    // only the missing bytes tell of the break.
    drop.dropAfter = 120'000;
    m_server.setFaults(drop);
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(m_result->outcome, FileDownload::Outcome::Broken);
    EXPECT_EQ(m_result->status, 200);
    EXPECT_EQ(m_result->error, "连接中断");
    ASSERT_FALSE(m_reports.empty());
    // The closing report of a broken transfer has a total of 0, while the bytes and the percentage
    // stay at what was reached: 120,000 * 100 / 300,000 = 40.
    EXPECT_EQ(m_reports.back().total, 0);
    EXPECT_EQ(m_reports.back().soFar, 120'000);
    EXPECT_EQ(m_reports.back().percent, 40);
    for (const ProgressFigures& report : m_reports)
        EXPECT_LT(report.percent, 100);
    EXPECT_FALSE(fs::exists(m_save));
    // Every byte that arrived must be on disk, because the next request takes its offset from this
    // size.
    EXPECT_EQ(fs::file_size(m_tmp), 120'000u);

    // Default faults mean a server that behaves, and the second start finds the .tmp of the first.
    m_server.setFaults({});
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_result->outcome, FileDownload::Outcome::Completed);
    ASSERT_EQ(m_server.requests().size(), 2u);
    EXPECT_EQ(m_server.requests()[1].range, "bytes=120000-");
    EXPECT_EQ(m_reports.front().percent, m_reports.front().soFar * 100 / 300'000);
    EXPECT_GT(m_reports.front().soFar, 120'000);
    EXPECT_TRUE(readFile(m_save) == *m_body);
    EXPECT_FALSE(fs::exists(m_tmp));
}

TEST_F(FileDownloadTest, OneDownloadAtATimeForTheProgramsDownload)
{
    serve(1'000'000);
    LoopbackFileServer::Faults hold;
    // Stops the server after a tenth of the file, so the first download is certain to be running
    // when the second start is tried.
    hold.holdAfter = 100'000;
    m_server.setFaults(hold);
    ASSERT_TRUE(start());
    EXPECT_TRUE(m_download.isRunning());

    // The program has one download, held by the download page: a second start of it is
    // refused at once, before anything is asked of the server, and answers nothing later.
    const fs::path otherSave = fs::path(m_dir.path().toStdString()) / "other.zip";
    const DownloadRequest other { m_server.address("/dl/files/book.zip"), otherSave, 5, true };
    FileDownload::Refusal refusal = FileDownload::Refusal::None;
    EXPECT_FALSE(m_download.StartFileDownload(other, &refusal));
    EXPECT_EQ(refusal, FileDownload::Refusal::Busy);
    // The refusal pointer may be left out; the return value alone then says no.
    EXPECT_FALSE(m_download.StartFileDownload(other));
    EXPECT_EQ(m_server.requests().size(), 1u);

    m_server.release();
    ASSERT_TRUE(waitForEnd());
    // Time for a late answer to the refused start, which would raise m_ends to 2.
    settle(200);
    EXPECT_EQ(m_ends, 1);
    EXPECT_EQ(m_result->outcome, FileDownload::Outcome::Completed);
    EXPECT_EQ(m_result->filePath, m_save);
    EXPECT_FALSE(fs::exists(otherSave));
    // The ".tmp" is added to a temporary copy, so otherSave itself does not change.
    EXPECT_FALSE(fs::exists(fs::path(otherSave) += ".tmp"));
    EXPECT_TRUE(readFile(m_save) == *m_body);

    // Free again once the first has ended.
    fs::remove(m_save);
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_result->outcome, FileDownload::Outcome::Completed);
}

TEST_F(FileDownloadTest, StartIsRefusedWhenTheAddressOrTheFileCannotBeOpened)
{
    serve(10'000);
    using Refusal = FileDownload::Refusal;
    struct Case {
        const char* name;
        std::string address;
        fs::path save;
        LoopbackFileServer::Faults faults;
        // How many requests this case may send: 0 where the refusal must come before the server is
        // asked.
        size_t requests;
        Refusal refusal;
        // The HTTP status reported, or 0 when no answer was received.
        long status;
        const char* error; // nullptr: refused by the start itself, with no answer later
    };
    std::vector<Case> cases;
    cases.push_back({ "not a web address", "ftp://127.0.0.1:" + std::to_string(m_server.port()) + "/dl/files/book.zip",
        m_save, {}, 0, Refusal::NotWebAddress, 0, nullptr });
    cases.push_back({ "a local file", "file:///etc/hostname", m_save, {}, 0, Refusal::NotWebAddress, 0, nullptr });
    cases.push_back({ "nobody listening", "http://127.0.0.1:" + std::to_string(freePort()) + "/x.zip", m_save, {}, 0,
        Refusal::CannotOpenAddress, 0, "无法连接服务器（连接被拒绝）" });
    // Port 99999 is above the highest possible one, 65535. The start lets the address through as a
    // web address, and the refusal comes later, as a result with an error text.
    cases.push_back({ "an address libcurl refuses", "http://127.0.0.1:99999/x.zip", m_save, {}, 0,
        Refusal::CannotOpenAddress, 0, "地址无效" });
    cases.push_back({ "not found", m_server.address("/dl/files/missing.zip"), m_save, {}, 1, Refusal::CannotOpenAddress,
        404, "服务器返回 HTTP 404" });
    LoopbackFileServer::Faults error;
    error.status = 500;
    cases.push_back({ "server error", m_server.address("/dl/files/book.zip"), m_save, error, 1,
        Refusal::CannotOpenAddress, 500, "服务器返回 HTTP 500" });
    LoopbackFileServer::Faults redirect;
    // The redirect leads from http to a local file. The status stays at 302, the answer that named
    // the target, because the target must not be opened.
    redirect.redirectTo = "file:///etc/hostname";
    cases.push_back({ "redirected off the web", m_server.address("/dl/files/book.zip"), m_save, redirect, 1,
        Refusal::CannotOpenAddress, 302, "地址无效" });
    // The folder does not exist, so the .tmp cannot be created. The start finds this out before
    // sending anything, hence 0 requests and no later answer.
    cases.push_back({ "folder missing", m_server.address("/dl/files/book.zip"),
        fs::path(m_dir.path().toStdString()) / "absent" / "book.zip", {}, 0, Refusal::CannotWriteFile, 0, nullptr });

    for (const Case& c : cases) {
        m_server.setFaults(c.faults);
        // The server's list grows over all cases, so each case is judged by the difference.
        const size_t before = m_server.requests().size();
        EXPECT_FALSE(startAt(c.address, 5, c.save)) << c.name;
        EXPECT_EQ(m_refusal, c.refusal) << c.name;
        EXPECT_EQ(m_server.requests().size() - before, c.requests) << c.name;
        EXPECT_FALSE(m_download.isRunning()) << c.name;
        // An answer that should not come after a refusal by the start itself gets its chance here.
        settle(50);
        EXPECT_TRUE(m_reports.empty()) << c.name;
        EXPECT_FALSE(fs::exists(c.save)) << c.name;
        if (!c.error) {
            EXPECT_FALSE(m_result.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(m_result.has_value()) << c.name;
        EXPECT_EQ(m_ends, 1) << c.name;
        EXPECT_EQ(m_result->outcome, FileDownload::Outcome::Refused) << c.name;
        EXPECT_EQ(m_result->address, c.address) << c.name;
        EXPECT_EQ(m_result->status, c.status) << c.name;
        EXPECT_EQ(m_result->error, c.error) << c.name;
    }
}

TEST_F(FileDownloadTest, LengthStillUnknownAfterTheAttemptsIsRefused)
{
    serve(10'000);
    LoopbackFileServer::Faults noLength;
    noLength.noLength = true;
    m_server.setFaults(noLength);
    // Three attempts, each answered with 200 but no length, give three requests; only then is the
    // download given up.
    EXPECT_FALSE(start(3));
    EXPECT_EQ(m_refusal, FileDownload::Refusal::LengthUnknown);
    EXPECT_EQ(m_result->status, 200);
    EXPECT_EQ(m_result->error, "无法得知文件大小");
    EXPECT_EQ(m_server.requests().size(), 3u);
    EXPECT_FALSE(m_download.isRunning());
    EXPECT_FALSE(fs::exists(m_save));
}

TEST_F(FileDownloadTest, CancelAtAReportEndsTheDownloadWithoutFurtherReports)
{
    serve(2'000'000);
    LoopbackFileServer::Faults hold;
    // With only 100,000 of 2,000,000 bytes sent, the download cannot complete before the
    // cancelling takes hold.
    hold.holdAfter = 100'000;
    m_server.setFaults(hold);
    m_cancelOnReport = true;
    ASSERT_TRUE(start());
    ASSERT_TRUE(waitFor([this] { return !m_reports.empty(); }, WaitBoundMs));
    m_server.release();
    ASSERT_TRUE(waitForEnd());
    // Cancelled, not Refused, because the transfer had begun. The partial .tmp stays, so a later
    // start can go on from it.
    EXPECT_EQ(m_result->outcome, FileDownload::Outcome::Cancelled);
    EXPECT_EQ(m_result->error, "已取消");
    // More data may arrive after the release, but nothing may be reported once cancel has been
    // called.
    EXPECT_EQ(m_reports.size(), 1u);
    EXPECT_FALSE(fs::exists(m_save));
    EXPECT_TRUE(fs::exists(m_tmp));
    EXPECT_FALSE(m_download.isRunning());
}

TEST_F(FileDownloadTest, NamesInGbkAndBlanksAreAskedForEscapedAndResumeToo)
{
    const struct {
        const char* what;
        std::string name; // as a package page gives it
        // Each GBK byte becomes its own escape, \xb9 to %B9, and a blank becomes %20. Turning the
        // name into UTF-8 first would give other escapes and miss the file.
        std::string sent; // as it must reach the server
    } cases[] = {
        { "a blank", "/dl/files/book part 1.zip", "/dl/files/book%20part%201.zip" },
        { "Chinese", "/dl/files/\xb9\xed\xb4\xb5\xb5\xc6.zip", "/dl/files/%B9%ED%B4%B5%B5%C6.zip" },
        { "Chinese and a blank", "/dl/files/\xb9\xed\xb4\xb5\xb5\xc6 \xc8\xab\xbc\xaf.zip",
            "/dl/files/%B9%ED%B4%B5%B5%C6%20%C8%AB%BC%AF.zip" },
    };
    const auto body = makeBody(300'000);
    for (const auto& c : cases) {
        // The file is known to the server under the escaped path only, so an address sent in any
        // other form is not found.
        m_server.addFile(c.sent, body);
        // Each name once from nothing and once from a .tmp of its first bytes.
        for (const size_t held : { size_t(0), size_t(1234) }) {
            // Both files go before each pass, so a pass meets neither a finished file from the
            // last one nor a .tmp it did not lay itself.
            fs::remove(m_save);
            fs::remove(m_tmp);
            if (held > 0)
                writeFile(m_tmp, std::string_view(*body).substr(0, held));
            const size_t before = m_server.requests().size();
            ASSERT_TRUE(startAt(m_server.address(c.name))) << c.what << ", refused: " << int(m_refusal);
            ASSERT_TRUE(waitForEnd()) << c.what;
            EXPECT_EQ(m_result->outcome, FileDownload::Outcome::Completed) << c.what;
            ASSERT_EQ(m_server.requests().size(), before + 1) << c.what;
            EXPECT_EQ(m_server.requests().back().path, c.sent) << c.what;
            EXPECT_EQ(m_server.requests().back().range, held > 0 ? "bytes=1234-" : "") << c.what;
            EXPECT_TRUE(readFile(m_save) == *body) << c.what;
        }
    }
}

TEST_F(FileDownloadTest, AProxyNamedByTheEnvironmentIsNotTaken)
{
    serve(100'000);
    // Must exist before the start and until the end, since the variables are put back when it is
    // destroyed. It closes each connection without an answer, so a download through it could not
    // complete either.
    EnvironmentProxy proxy;
    ASSERT_TRUE(start()) << "refused: " << int(m_refusal);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(m_result->outcome, FileDownload::Outcome::Completed);
    EXPECT_EQ(m_server.requests().size(), 1u);
    EXPECT_EQ(proxy.connections(), 0);
    EXPECT_TRUE(readFile(m_save) == *m_body);
}

TEST_F(FileDownloadTest, StartReturnsAtOnceWhileTheServerHoldsTheAnswer)
{
    // A server that never answers: the system completes the connection in the listening
    // queue, the request is sent, and no answer ever comes.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where {};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof where;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length);
    const std::string address = "http://127.0.0.1:" + std::to_string(ntohs(where.sin_port)) + "/dl/files/book.zip";
    // Starts at a value the call must overwrite; had it begun as None, the check below would prove
    // nothing.
    FileDownload::Refusal refusal = FileDownload::Refusal::Busy;
    // Called directly because startAt waits for a report or an end, and neither comes here until
    // cancel; it would sit out its whole bound of 60 seconds.
    ASSERT_TRUE(m_download.StartFileDownload({ address, m_save, 5, true }, &refusal));
    EXPECT_EQ(refusal, FileDownload::Refusal::None);
    EXPECT_TRUE(m_download.isRunning());
    // The window goes on meanwhile; the download neither reports nor gives up.
    settle(300);
    EXPECT_FALSE(m_result.has_value());
    EXPECT_TRUE(m_reports.empty());
    EXPECT_TRUE(m_download.isRunning());

    m_download.cancel();
    ASSERT_TRUE(waitForEnd());
    // Cancelled before any answer arrived, the download counts as never begun: the outcome is
    // Refused with Cancelled as its reason, unlike a cancel at a report, whose outcome is
    // Cancelled.
    EXPECT_EQ(m_result->outcome, FileDownload::Outcome::Refused);
    EXPECT_EQ(m_result->refusal, FileDownload::Refusal::Cancelled);
    EXPECT_EQ(m_result->error, "已取消");
    EXPECT_TRUE(m_reports.empty());
    EXPECT_FALSE(m_download.isRunning());
    ::close(listener);
}

TEST(ProgressFigures, StartingLengthCountsInBytesAndPercentButNotInSpeed)
{
    // The expected figures are total, bytes so far, percent and KB/s. In the second row 1000 +
    // 99,000 = 100,000 in total and 1000 + 2048 = 3048 so far, which is 3 percent; the speed takes
    // only the received bytes, 2048 / 1024 = 2. The row with 29 of 100 must give 29: 0.29 * 100 in
    // floating point falls just below it and would be cut to 28. For the rounding, 1536 / 1024 =
    // 1.5 gives 2, and 1535 stays at 1. The last row has neither length nor time and must give
    // zeros.
    const struct {
        long long startLength, announced, received;
        double seconds;
        ProgressFigures expected;
    } cases[] = {
        { 1000, 99'000, 0, 1.0, { 100'000, 1000, 1, 0 } },
        { 1000, 99'000, 2048, 1.0, { 100'000, 3048, 3, 2 } },
        { 1'000'000, 1000, 1024, 1.0, { 1'001'000, 1'001'024, 100, 1 } },
        { 0, 100, 29, 1.0, { 100, 29, 29, 0 } },
        // Rounded to the nearest KB/s.
        { 0, 10'000, 1536, 1.0, { 10'000, 1536, 15, 2 } },
        { 0, 10'000, 1535, 1.0, { 10'000, 1535, 15, 1 } },
        { 0, 0, 0, 0.0, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases) {
        const ProgressFigures figures = progressFigures(c.startLength, c.announced, c.received, c.seconds);
        EXPECT_EQ(figures.total, c.expected.total);
        EXPECT_EQ(figures.soFar, c.expected.soFar);
        EXPECT_EQ(figures.percent, c.expected.percent);
        EXPECT_EQ(figures.speed, c.expected.speed) << c.received << " bytes in " << c.seconds << " s";
    }
}

} // namespace

// The background fetch against the site stand-in: what the loading page shows while a
// page arrives, which parser a page reaches, and what a refused or failing fetch does.
#include "fetch/FetchTask.h"

#include "DemoSite.h"
#include "core/ProgramPaths.h"
#include "core/SharedState.h"
#include "fetch/LoadingPage.h"
#include "shell/PageHost.h"
#include "support/RecordingDesktop.h"
#include "transfer/FetchFacility.h"

#include <QFileInfo>
#include <QLabel>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const PageTask pageTasks[] = { PageTask::BookPage, PageTask::CatalogueList, PageTask::PackageList,
    PageTask::PackagePage, PageTask::SearchResults };

struct Parsed {
    PageTask task;
    std::string address;
    std::string pageText;
};

class FetchTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(site.start());
        setProgramDir(dir.path().toStdString());
        // No pause keeps the failing fetches quick. The number also appears in the step messages,
        // so the retry test counts lines that say 0 seconds.
        facility.setRetryPauseSeconds(0);
        host.registerPage(PageId::Catalogue, { namedPage("CataloguePage"), {}, false, {} });
        host.registerPage(PageId::Splash, { namedPage("SplashPage"), {}, true, {} });
        host.registerPage(PageId::Loading, { [](QWidget* parent) { return new LoadingPage(parent); }, {}, true, {} });
        for (PageTask task : pageTasks) {
            // The task is captured by value because the parser runs long after the loop variable
            // has gone.
            fetchTask.registerParser(task, [this, task](const FetchedPage& page) {
                EXPECT_EQ(page.task, task);
                parsed.push_back({ task, page.address, page.text });
            });
        }
        QObject::connect(&facility, &FetchFacility::progress, [this](const ::FetchProgress& step) {
            if (step.kind == FetchFacility::StepMessage)
                messages << step.message;
        });
    }

    // The returned factory keeps only the pointer to the name, so callers must pass a string that
    // outlives the host, such as a literal.
    static std::function<QWidget*(QWidget*)> namedPage(const char* name)
    {
        return [name](QWidget* parent) {
            auto* page = new QWidget(parent);
            page->setObjectName(QString::fromLatin1(name));
            return page;
        };
    }

    // The cast gives null if the host returns a page of another type, and callers use the result
    // unchecked.
    LoadingPage* loading() { return qobject_cast<LoadingPage*>(host.loadPage(PageId::Loading)); }

    // What a requesting page does: cover itself, start its request.
    void startFetch(const std::string& path, PageTask task)
    {
        host.showPageWindow(PageId::Loading);
        fetchTask.StartFetch({ site.base() + path, task });
    }

    // Runs the event loop until the transfer ends, for at most 60 seconds. The result is false
    // only on that timeout, so callers assert it.
    bool waitForIdle()
    {
        return QTest::qWaitFor([this] { return !facility.isTransferring(); }, 60000);
    }

    // True means that the transfer is over, not that it succeeded. A refused fetch returns true as
    // well, so tests judge the outcome by the parsed pages and the messages.
    bool fetch(const std::string& path, PageTask task)
    {
        startFetch(path, task);
        return waitForIdle();
    }

    QTemporaryDir dir;
    DemoSite site;
    SharedState state;
    RecordingDesktop desktop;
    // Members are initialised in declaration order. The host takes the desktop, and the fetch task
    // takes the host, the desktop and the facility, so those must stay declared above their users.
    PageHost host { desktop };
    FetchFacility facility;
    FetchTask fetchTask { host, desktop, facility };
    std::vector<Parsed> parsed;
    QStringList messages;
};

TEST_F(FetchTaskTest, TheLogTakesEveryMessageOnItsOwnLineAfterTheDesignText)
{
    ASSERT_TRUE(fetch("/big/bytes_2500", PageTask::PackagePage));
    // Makes sure the loop below has several messages to join, so that the comparison really tests
    // the line breaks.
    ASSERT_GE(messages.size(), 5);

    // The design text ends without a line break, so the first message continues its line. Each
    // message then brings its own break after it.
    QString expected = QStringLiteral("读取信息中...");
    for (const QString& message : messages)
        expected += message + QStringLiteral("\r\n");
    EXPECT_EQ(loading()->logLabel()->text(), expected);
    EXPECT_TRUE(loading()->logLabel()->text().startsWith(QStringLiteral("读取信息中...正在解析域名 [127.0.0.1]\r\n")));

    EXPECT_EQ(loading()->progressCaption()->text(), QStringLiteral("分析中100%"));
    // 200 pixels is the full width, two for each percent.
    EXPECT_EQ(loading()->progressBar()->width(), 200);
    EXPECT_EQ(loading()->completionCaption()->text(), QStringLiteral("整理完成100%"));
    EXPECT_EQ(loading()->completionBar()->width(), 200);
    EXPECT_EQ(loading()->thirdCaption()->text(), QString());
    EXPECT_EQ(loading()->thirdBar()->width(), 0);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].pageText.size(), 2500u);

    // Until a parser resets the page, the next fetch appends to the same log.
    const QString firstLog = loading()->logLabel()->text();
    // No reset comes between the two fetches, so the second one finds the first log still in the
    // label.
    ASSERT_TRUE(fetch("/big/bytes_10", PageTask::PackagePage));
    EXPECT_TRUE(loading()->logLabel()->text().startsWith(firstLog + QStringLiteral("正在解析域名 [127.0.0.1]\r\n")));

    fetchTask.ResetLoadingPage();
    EXPECT_EQ(loading()->logLabel()->text(), QStringLiteral("读取信息中..."));
    for (QLabel* caption : { loading()->progressCaption(), loading()->completionCaption() })
        EXPECT_EQ(caption->text(), QString());
    for (QLabel* bar : { loading()->progressBar(), loading()->completionBar() })
        EXPECT_EQ(bar->width(), 0);
}

// A fault and what the page should show at one block report. That report is picked by its count of
// received bytes.
struct ProgressCase {
    const char* name;
    DemoSite::Fault fault; // on /big/bytes_100
    long long done; // the block report looked at
    const char* caption;
    int barWidth;
};

// Inside this namespace the suite's name hides the global type of the same name, which is why the
// slots spell it ::FetchProgress.
class FetchProgress : public FetchTaskTest, public ::testing::WithParamInterface<ProgressCase> { };

// Notes the caption and bar at each block report, then looks up the one report whose byte count
// the case names. The page must still arrive whole, even when the first connection was dropped.
TEST_P(FetchProgress, CaptionAndBarFollowTheTruncatedPercentage)
{
    const ProgressCase& c = GetParam();
    DemoSite::Fault fault = c.fault;
    // The cases leave the prefix unset, so the fault is tied to this test's page here.
    fault.prefix = "/big/bytes_100";
    site.setFault(fault);

    struct Shown {
        long long done;
        QString caption;
        int barWidth;
    };
    std::vector<Shown> shown;
    // Connected after the fetch task, so it sees the page as the report left it.
    QObject::connect(&facility, &FetchFacility::progress, [&](const ::FetchProgress& step) {
        if (step.kind == FetchFacility::BlockReceived)
            shown.push_back({ step.done, loading()->progressCaption()->text(), loading()->progressBar()->width() });
    });
    ASSERT_TRUE(fetch("/big/bytes_100", PageTask::CatalogueList));

    // This needs a report at exactly the named count. For 29 the drop supplies it, as the data of
    // the first connection ends there.
    auto at = std::find_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.done == c.done; });
    ASSERT_NE(at, shown.end());
    EXPECT_EQ(at->caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(at->barWidth, c.barWidth);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].pageText.size(), 100u);
}

// The fault is limited to one use, so a later attempt can complete the page.
DemoSite::Fault droppedOnceAfter(int64_t bytes)
{
    DemoSite::Fault fault;
    fault.dropAfterBytes = bytes;
    fault.times = 1;
    return fault;
}

// A chunked answer carries no Content-Length, so there is no total to take a percentage of.
DemoSite::Fault withoutLength()
{
    DemoSite::Fault fault;
    fault.length = DemoSite::Fault::Length::Chunked;
    return fault;
}

// The bar follows the whole percentage that is shown: 28 * 2 = 56 pixels, where the untruncated
// value would give 57. With no announced length, all 100 bytes arrive and the caption still says
// 0%.
INSTANTIATE_TEST_SUITE_P(Reports, FetchProgress,
    ::testing::Values(
        // 29 / 100 * 100 in double precision lies just below 29.
        ProgressCase { "TwentyNineOfAHundred", droppedOnceAfter(29), 29, "分析中28%", 56 },
        ProgressCase { "Complete", {}, 100, "分析中100%", 200 },
        ProgressCase { "NoAnnouncedLength", withoutLength(), 100, "分析中0%", 0 }),
    [](const auto& info) { return std::string(info.param.name); });

// The listener's newest request wins: a second start while a page arrives stops the
// first one, whose page reaches no parser, and the second page is the one parsed.
TEST_F(FetchTaskTest, ASecondStartWhileAPageArrivesReplacesIt)
{
    // Lets only the first block restart the fetch. Without it, blocks of the second page would
    // start further fetches.
    bool restarted = false;
    QObject::connect(&facility, &FetchFacility::progress, [&](const ::FetchProgress& step) {
        if (step.kind == FetchFacility::BlockReceived && !restarted) {
            restarted = true;
            // This runs inside the progress signal of the first transfer, so the replacement
            // happens while that transfer is still reporting.
            startFetch("/big/bytes_10", PageTask::BookPage);
        }
    });
    startFetch("/big/bytes_5000", PageTask::CatalogueList);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !parsed.empty(); }, 60000));
    ASSERT_TRUE(waitForIdle());
    // Gives a late page or failure message of the replaced fetch time to turn up before the counts
    // are checked.
    QTest::qWait(50);

    EXPECT_TRUE(restarted);
    // Being replaced is not a failure, so the user is told nothing.
    EXPECT_TRUE(desktop.messages.isEmpty()) << desktop.messages.join("|").toStdString();
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].task, PageTask::BookPage);
    EXPECT_EQ(parsed[0].address, site.base() + "/big/bytes_10");
    EXPECT_EQ(parsed[0].pageText.size(), 10u);
    EXPECT_EQ(fetchTask.newestRequest()->address, site.base() + "/big/bytes_10");
}

TEST_F(FetchTaskTest, TheFifthRetryStopsAFailingFetchWhichNeverParsesThePreviousPage)
{
    // A successful fetch comes first so that there is an earlier page which the failing one could
    // wrongly hand to the parser.
    ASSERT_TRUE(fetch("/big/bytes_300", PageTask::CatalogueList));
    ASSERT_EQ(parsed.size(), 1u);
    fetchTask.ResetLoadingPage(); // as every parser does
    host.loadPage(PageId::Splash);
    host.loadPage(PageId::Catalogue);
    // The counts below must cover the failing fetch alone. The reset above does the same for the
    // log label.
    messages.clear();

    DemoSite::Fault refuse;
    refuse.prefix = "/big/bytes_400";
    refuse.refuse = true;
    site.setFault(refuse);
    ASSERT_TRUE(fetch("/big/bytes_400", PageTask::CatalogueList));

    // The one entry is still that of the first fetch.
    EXPECT_EQ(parsed.size(), 1u);
    // No page file is left after the failure, so the first page cannot be read again as the result
    // of the second.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(FetchTask::PageFile())));
    EXPECT_EQ(messages.count(QStringLiteral("等待0秒后重试")), 5);
    // The last step is a wait, so no new attempt is reported after the fifth one.
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("等待"))) << messages.join("|").toStdString();
    EXPECT_EQ(loading()->logLabel()->text().count(QStringLiteral("等待0秒后重试\r\n")), 5);
    EXPECT_EQ(loading()->completionCaption()->text(), QString());

    EXPECT_EQ(desktop.messages, QStringList { QStringLiteral("读取失败，您可能没有连接网络!") });
    // Of the two pages loaded beforehand, the failure leaves the catalogue visible and the splash
    // page hidden.
    EXPECT_TRUE(host.page(PageId::Catalogue)->isVisible());
    EXPECT_FALSE(host.page(PageId::Splash)->isVisible());
    EXPECT_TRUE(host.page(PageId::Loading)->isVisible());
}

// Why a page did not come is written into the loading page's log, after the steps.
struct FailureCase {
    const char* name;
    DemoSite::Fault fault; // on /big/bytes_600; none: the address's port is closed
    bool closedPort;
    const char* logged;
};

class FetchFailure : public FetchTaskTest, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(FetchFailure, TheLoadingPageLogSaysWhy)
{
    const FailureCase& c = GetParam();
    // Keeps the hanging case short, since each attempt lasts until its timeout.
    fetchTask.setTimeoutMs(300);
    std::string path = "/big/bytes_600";
    if (c.closedPort) {
        // Listening without naming a port makes the system pick a free one. Once the server is
        // closed nobody listens there, so a connection to that port is refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        // The address is not the site's, so startFetch cannot build it and its two steps are
        // repeated here.
        host.showPageWindow(PageId::Loading);
        fetchTask.StartFetch({ "http://127.0.0.1:" + std::to_string(port) + path, PageTask::CatalogueList });
        ASSERT_TRUE(waitForIdle());
    } else {
        DemoSite::Fault fault = c.fault;
        fault.prefix = path;
        site.setFault(fault);
        ASSERT_TRUE(fetch(path, PageTask::CatalogueList));
    }

    EXPECT_TRUE(parsed.empty());
    // The reason follows the step messages in the same label, so the text is searched, not
    // compared whole.
    EXPECT_TRUE(loading()->logLabel()->text().contains(QString::fromUtf8(c.logged)))
        << loading()->logLabel()->text().toStdString();
    EXPECT_EQ(desktop.messages, QStringList { QStringLiteral("读取失败，您可能没有连接网络!") });
}

DemoSite::Fault answering(int status)
{
    DemoSite::Fault fault;
    fault.status = status;
    return fault;
}

// The server never answers, so the 300 ms timeout is what ends the attempt.
DemoSite::Fault hanging()
{
    DemoSite::Fault fault;
    fault.hang = true;
    return fault;
}

// The refused case leaves its fault empty because the closed port branch never reads it.
INSTANTIATE_TEST_SUITE_P(Reasons, FetchFailure,
    ::testing::Values(FailureCase { "Refused", {}, true, "读取失败：无法连接服务器（连接被拒绝）\r\n" },
        FailureCase { "TimedOut", hanging(), false, "读取失败：连接超时\r\n" },
        FailureCase { "ServerError", answering(500), false, "读取失败：服务器返回 HTTP 500\r\n" }),
    [](const auto& info) { return std::string(info.param.name); });

struct DispatchCase {
    const char* name;
    int pageSize; // of the page fetched, /big/bytes_<pageSize>
    PageTask task;
    bool parsed; // whether a parser runs
};

class FetchDispatch : public FetchTaskTest, public ::testing::WithParamInterface<DispatchCase> { };

// One recorded page with the right task shows that no second parser ran. Each parser also checks
// for itself that the page carries its own task.
TEST_P(FetchDispatch, ThePageReachesOnlyTheParserOfItsTask)
{
    const DispatchCase& c = GetParam();
    ASSERT_TRUE(fetch("/big/bytes_" + std::to_string(c.pageSize), c.task));

    // An empty page changes no caption.
    EXPECT_EQ(loading()->completionCaption()->text(), c.pageSize > 0 ? QStringLiteral("整理完成100%") : QString());
    EXPECT_EQ(loading()->completionBar()->width(), c.pageSize > 0 ? 200 : 0);
    if (c.parsed) {
        ASSERT_EQ(parsed.size(), 1u);
        EXPECT_EQ(parsed[0].task, c.task);
        EXPECT_EQ(parsed[0].address, site.base() + "/big/bytes_" + std::to_string(c.pageSize));
        EXPECT_EQ(parsed[0].pageText.size(), size_t(c.pageSize));
    } else {
        EXPECT_TRUE(parsed.empty());
    }
}

// The empty page uses a task that does have a parser, so only its lack of content can keep that
// parser from running.
INSTANTIATE_TEST_SUITE_P(Tasks, FetchDispatch,
    ::testing::Values(DispatchCase { "BookPage", 700, PageTask::BookPage, true },
        DispatchCase { "List", 700, PageTask::CatalogueList, true },
        DispatchCase { "PackageList", 700, PageTask::PackageList, true },
        DispatchCase { "PackageAddress", 700, PageTask::PackagePage, true },
        DispatchCase { "SearchResults", 700, PageTask::SearchResults, true },
        DispatchCase { "EmptyPage", 0, PageTask::CatalogueList, false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

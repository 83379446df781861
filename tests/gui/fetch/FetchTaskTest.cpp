// The background fetch against the site stand-in: what the loading page shows while a
// page arrives, which parser a page reaches, and what a refused or failing fetch does.
#include "fetch/FetchTask.h"

#include "DemoSite.h"
#include "core/ProgramPaths.h"
#include "core/SharedState.h"
#include "fetch/FetchFacility.h"
#include "fetch/LoadingPage.h"
#include "shell/PageHost.h"
#include "support/RecordingDesktop.h"

#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const char* const taskNames[] = { "播放器", "取列表", "取打包地址", "打包下载方法", "取搜索结果吧" };

struct Parsed {
    std::string taskName;
    std::string pageText;
};

class FetchTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(site.start());
        setProgramDir(dir.path().toStdString());
        facility.setRetryPauseSeconds(0);
        host.registerPage(PageId::Catalogue, { namedPage("CataloguePage"), {}, false, {} });
        host.registerPage(PageId::Splash, { namedPage("SplashPage"), {}, true, {} });
        host.registerPage(PageId::Loading, { [](QWidget* parent) { return new LoadingPage(parent); }, {}, true, {} });
        for (const char* name : taskNames) {
            fetchTask.registerParser(name, [this, name] { parsed.push_back({ name, state.PageText }); });
        }
        QObject::connect(&facility, &FetchFacility::message, [this](const QString& text) { messages << text; });
    }

    static std::function<QWidget*(QWidget*)> namedPage(const char* name)
    {
        return [name](QWidget* parent) {
            auto* page = new QWidget(parent);
            page->setObjectName(QString::fromLatin1(name));
            return page;
        };
    }

    LoadingPage* loading() { return qobject_cast<LoadingPage*>(host.loadPage(PageId::Loading)); }

    // What a requesting page does: set the address and the task, cover itself, start.
    void startFetch(const std::string& path, const std::string& taskName)
    {
        state.FetchAddress = site.base() + path;
        state.TaskName = taskName;
        host.showPageWindow(PageId::Loading);
        fetchTask.StartFetch();
    }

    bool waitForIdle()
    {
        return QTest::qWaitFor([this] { return !facility.isTransferring(); }, 60000);
    }

    bool fetch(const std::string& path, const std::string& taskName)
    {
        startFetch(path, taskName);
        return waitForIdle();
    }

    QTemporaryDir dir;
    DemoSite site;
    SharedState state;
    RecordingDesktop desktop;
    PageHost host { desktop };
    FetchFacility facility;
    FetchTask fetchTask { state, host, desktop, facility };
    std::vector<Parsed> parsed;
    QStringList messages;
};

TEST_F(FetchTaskTest, TheLogTakesEveryMessageOnItsOwnLineAfterTheDesignText)
{
    ASSERT_TRUE(fetch("/big/bytes_2500", "没有这个任务"));
    ASSERT_GE(messages.size(), 5);

    QString expected = QStringLiteral("读取信息中...");
    for (const QString& message : messages)
        expected += message + QStringLiteral("\r\n");
    EXPECT_EQ(loading()->logLabel()->text(), expected);
    EXPECT_TRUE(loading()->logLabel()->text().startsWith(QStringLiteral("读取信息中...正在解析域名 [127.0.0.1]\r\n")));

    EXPECT_EQ(loading()->progressCaption()->text(), QStringLiteral("分析中100%"));
    EXPECT_EQ(loading()->progressBar()->width(), 200);
    EXPECT_EQ(loading()->completionCaption()->text(), QStringLiteral("整理完成100%"));
    EXPECT_EQ(loading()->completionBar()->width(), 200);
    EXPECT_EQ(loading()->thirdCaption()->text(), QString());
    EXPECT_EQ(loading()->thirdBar()->width(), 0);
    EXPECT_EQ(state.PageText.size(), 2500u);

    // Until a parser resets the page, the next fetch appends to the same log.
    const QString firstLog = loading()->logLabel()->text();
    ASSERT_TRUE(fetch("/big/bytes_10", ""));
    EXPECT_TRUE(loading()->logLabel()->text().startsWith(firstLog + QStringLiteral("正在解析域名 [127.0.0.1]\r\n")));

    fetchTask.ResetLoadingPage();
    EXPECT_EQ(loading()->logLabel()->text(), QStringLiteral("读取信息中..."));
    for (QLabel* caption : { loading()->progressCaption(), loading()->completionCaption() })
        EXPECT_EQ(caption->text(), QString());
    for (QLabel* bar : { loading()->progressBar(), loading()->completionBar() })
        EXPECT_EQ(bar->width(), 0);
}

struct ProgressCase {
    const char* name;
    DemoSite::Fault fault; // on /big/bytes_100
    long long done; // the block report looked at
    const char* caption;
    int barWidth;
};

class FetchProgress : public FetchTaskTest, public ::testing::WithParamInterface<ProgressCase> { };

TEST_P(FetchProgress, CaptionAndBarFollowTheTruncatedPercentage)
{
    const ProgressCase& c = GetParam();
    DemoSite::Fault fault = c.fault;
    fault.prefix = "/big/bytes_100";
    site.setFault(fault);

    struct Shown {
        long long done;
        QString caption;
        int barWidth;
    };
    std::vector<Shown> shown;
    // Connected after the fetch task, so it sees the page as the report left it.
    QObject::connect(&facility, &FetchFacility::status, [&](int kind) {
        if (kind == FetchFacility::BlockReceived)
            shown.push_back(
                { facility.doneLength(), loading()->progressCaption()->text(), loading()->progressBar()->width() });
    });
    ASSERT_TRUE(fetch("/big/bytes_100", "取列表"));

    auto at = std::find_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.done == c.done; });
    ASSERT_NE(at, shown.end());
    EXPECT_EQ(at->caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(at->barWidth, c.barWidth);
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].pageText.size(), 100u);
}

DemoSite::Fault droppedOnceAfter(int64_t bytes)
{
    DemoSite::Fault fault;
    fault.dropAfterBytes = bytes;
    fault.times = 1;
    return fault;
}

DemoSite::Fault withoutLength()
{
    DemoSite::Fault fault;
    fault.length = DemoSite::Fault::Length::Chunked;
    return fault;
}

INSTANTIATE_TEST_SUITE_P(Reports, FetchProgress,
    ::testing::Values(
        // 29 / 100 * 100 in double precision lies just below 29.
        ProgressCase { "TwentyNineOfAHundred", droppedOnceAfter(29), 29, "分析中28%", 56 },
        ProgressCase { "Complete", {}, 100, "分析中100%", 200 },
        ProgressCase { "NoAnnouncedLength", withoutLength(), 100, "分析中0%", 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetchTaskTest, ASecondStartWhileAPageArrivesIsRefusedAndThePageStillReachesItsParser)
{
    bool restarted = false;
    QObject::connect(&facility, &FetchFacility::status, [&](int kind) {
        // The page file exists by now; a second start must leave it to the running transfer.
        if (kind == FetchFacility::BlockReceived && !restarted) {
            restarted = true;
            startFetch("/big/bytes_10", "取列表");
        }
    });
    startFetch("/big/bytes_5000", "取列表");
    ASSERT_TRUE(waitForIdle());

    EXPECT_TRUE(restarted);
    EXPECT_EQ(desktop.messages, QStringList { QStringLiteral("任务失败！") });
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0].taskName, "取列表");
    EXPECT_EQ(parsed[0].pageText.size(), 5000u);
    EXPECT_TRUE(host.page(PageId::Loading)->isVisible());
    int requested = 0;
    for (const auto& request : site.requests())
        requested += request.target.starts_with("/big/bytes_");
    EXPECT_EQ(requested, 1);
}

TEST_F(FetchTaskTest, TheFifthRetryStopsAFailingFetchWhichNeverParsesThePreviousPage)
{
    ASSERT_TRUE(fetch("/big/bytes_300", "取列表"));
    ASSERT_EQ(parsed.size(), 1u);
    fetchTask.ResetLoadingPage(); // as every parser does
    host.loadPage(PageId::Splash);
    host.loadPage(PageId::Catalogue);
    messages.clear();

    DemoSite::Fault refuse;
    refuse.prefix = "/big/bytes_400";
    refuse.refuse = true;
    site.setFault(refuse);
    ASSERT_TRUE(fetch("/big/bytes_400", "取列表"));

    EXPECT_EQ(parsed.size(), 1u);
    EXPECT_TRUE(state.PageText.empty());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(FetchTask::PageFile())));
    EXPECT_EQ(messages.count(QStringLiteral("等待0秒后重试")), 5);
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("等待"))) << messages.join("|").toStdString();
    EXPECT_EQ(loading()->logLabel()->text().count(QStringLiteral("等待0秒后重试\r\n")), 5);
    EXPECT_EQ(loading()->completionCaption()->text(), QString());

    EXPECT_EQ(desktop.messages, QStringList { QStringLiteral("读取失败，您可能没有连接网络!") });
    EXPECT_TRUE(host.page(PageId::Catalogue)->isVisible());
    EXPECT_FALSE(host.page(PageId::Splash)->isVisible());
    EXPECT_TRUE(host.page(PageId::Loading)->isVisible());
}

struct DispatchCase {
    const char* name;
    int pageSize; // of the page fetched, /big/bytes_<pageSize>
    const char* taskName;
    const char* parser; // nullptr: none runs
};

class FetchDispatch : public FetchTaskTest, public ::testing::WithParamInterface<DispatchCase> { };

TEST_P(FetchDispatch, ThePageReachesOnlyTheParserItsTaskNames)
{
    const DispatchCase& c = GetParam();
    // A parser under a name outside the five is never a destination.
    fetchTask.registerParser("取书页", [this] { parsed.push_back({ "取书页", state.PageText }); });
    ASSERT_TRUE(fetch("/big/bytes_" + std::to_string(c.pageSize), c.taskName));

    EXPECT_EQ(state.PageText.size(), size_t(c.pageSize));
    // An empty page changes no caption.
    EXPECT_EQ(loading()->completionCaption()->text(), c.pageSize > 0 ? QStringLiteral("整理完成100%") : QString());
    EXPECT_EQ(loading()->completionBar()->width(), c.pageSize > 0 ? 200 : 0);
    if (c.parser) {
        ASSERT_EQ(parsed.size(), 1u);
        EXPECT_EQ(parsed[0].taskName, c.parser);
        EXPECT_EQ(parsed[0].pageText, state.PageText);
    } else {
        EXPECT_TRUE(parsed.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(TaskNames, FetchDispatch,
    ::testing::Values(DispatchCase { "BookPage", 700, "播放器", "播放器" },
        DispatchCase { "List", 700, "取列表", "取列表" },
        DispatchCase { "PackageList", 700, "取打包地址", "取打包地址" },
        DispatchCase { "PackageAddress", 700, "打包下载方法", "打包下载方法" },
        DispatchCase { "SearchResults", 700, "取搜索结果吧", "取搜索结果吧" },
        DispatchCase { "Empty", 700, "", nullptr }, DispatchCase { "TrailingBlank", 700, "取列表 ", nullptr },
        DispatchCase { "Unlisted", 700, "取书页", nullptr }, DispatchCase { "EmptyPage", 0, "取列表", nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

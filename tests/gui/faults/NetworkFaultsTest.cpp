// What a user sees when the network misbehaves: broken, failing, garbage, huge and
// silent pages, and an episode stream that breaks off. Each leaves the program usable.
#include "core/ProgramPaths.h"
#include "support/BookPagesRig.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Drives the real catalogue and player pages against a local test site that misbehaves on request,
// then checks the messages, the page in front and the rows left in the list. Set-up loads one
// category normally, and its row count becomes the measure of what a failure must keep and a
// recovery must bring back. A test puts its fault on the site first, or picks an awkward address,
// then starts the fetch and waits for the transfer to end before it looks at any page.
const QString ReadFailed = QStringLiteral("读取失败，您可能没有连接网络!");

class NetworkFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(site.start());
        setProgramDir(dir.path().toStdString());
        ASSERT_TRUE(rig.start(site));
        // Retries follow one another at once, so the tests that provoke them do not sit through
        // the pause.
        rig.facility.setRetryPauseSeconds(0);
        catalogue()->show();
        // A first list, so that a failure can show what it keeps.
        chooseGhostStories();
        ASSERT_TRUE(settled());
        firstRows = rows();
        // With no rows here, a list that was kept and a list that was emptied would look the same
        // in the tests below.
        ASSERT_GT(firstRows, 10);
        site.clearLog();
    }

    void TearDown() override { rig.stop(); }

    CataloguePage* catalogue() { return rig.catalogue(); }
    PlayerPage* player() { return rig.player(); }
    int rows() { return catalogue()->novelList()->topLevelItemCount(); }
    void chooseGhostStories()
    {
        QTest::mouseClick(catalogue()->findChild<QPushButton*>(QStringLiteral("超级按钮2")), Qt::LeftButton);
    }
    // The fetch has ended and its report has been handled.
    bool settled(int boundMs = 60000)
    {
        // Runs the event loop briefly before polling: a check made straight after the click might
        // find no transfer begun yet and return too early.
        QTest::qWait(50);
        return QTest::qWaitFor([this] { return !fetchTask.facility().isTransferring(); }, boundMs);
    }
    // Fetches CategoryAddress + "2.htm" as the next-page button does.
    void fetchNextPageOf(const std::string& categoryAddress)
    {
        state.CategoryAddress = categoryAddress;
        catalogue()->nextPage();
    }

    DemoSite site;
    QTemporaryDir dir;
    BookPagesRig rig;
    // These references bind to members of rig. Members are initialised in the order they are
    // declared, so they have to stay below it.
    SharedState& state = rig.state;
    RecordingDesktop& desktop = rig.desktop;
    PageHost& host = rig.host;
    FetchTask& fetchTask = rig.fetchTask;
    int firstRows = 0;
};

// Sets only the path prefix and leaves the rest at its defaults; each caller adds the misbehaviour
// it wants.
DemoSite::Fault faultOn(const std::string& prefix)
{
    DemoSite::Fault fault;
    fault.prefix = prefix;
    return fault;
}

} // namespace

TEST_F(NetworkFaults, AListPageCutOffOnceIsFetchedAgainWhole)
{
    DemoSite::Fault cut = faultOn("/yousheng/lei_129_");
    cut.dropAfterBytes = 2000;
    // Only the first request is cut, so the repeat gets the whole page and no message is due.
    cut.times = 1;
    site.setFault(cut);
    catalogue()->nextPage();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_TRUE(catalogue()->isVisible());
    EXPECT_EQ(rows(), int(DemoSite::listedIds(129, 2).size()));
    const QString log = qobject_cast<LoadingPage*>(host.page(PageId::Loading))->logLabel()->text();
    EXPECT_TRUE(log.isEmpty() || log == QStringLiteral("读取信息中...")) << "the parser resets the log";
}

TEST_F(NetworkFaults, AServerThatOnlyFailsEndsInTheReadFailureAndKeepsTheList)
{
    for (int status : { 404, 500 }) {
        SCOPED_TRACE(status);
        desktop.clear();
        DemoSite::Fault failing = faultOn("/yousheng/lei_129_");
        failing.status = status;
        site.setFault(failing);
        catalogue()->nextPage();
        ASSERT_TRUE(settled());
        // Exactly one message, however many attempts were made; the clear at the top of the loop
        // keeps the 404 round's message out of the 500 round.
        EXPECT_EQ(desktop.messages, QStringList { ReadFailed });
        EXPECT_TRUE(catalogue()->isVisible());
        EXPECT_EQ(rows(), firstRows) << "the rows shown before stay";
        // The prefix also covers the category's first page, so the reload below would fail while
        // the fault stands.
        site.clearFaults();

        // Still usable: the same category loads once the server answers again.
        chooseGhostStories();
        ASSERT_TRUE(settled());
        EXPECT_TRUE(catalogue()->isVisible());
        EXPECT_EQ(rows(), firstRows);
    }
}

TEST_F(NetworkFaults, GarbageAndHugePagesGiveAnEmptyListAndNoCrash)
{
    // Pseudo-random bytes (zero bytes included), then some 40 MB of page-like text.
    for (const std::string& address :
        { site.base() + "/dl/files/junk-300000.zip?p=", site.base() + "/big/bytes_40000000?p=" }) {
        SCOPED_TRACE(address);
        // The "2.htm" added to the address lands behind "?p=" as a query value, so the path asked
        // for stays /dl/files/junk-300000.zip.
        fetchNextPageOf(address);
        ASSERT_TRUE(settled(120000));
        EXPECT_TRUE(desktop.messages.isEmpty());
        EXPECT_TRUE(catalogue()->isVisible());
        EXPECT_EQ(rows(), 0);
    }
    chooseGhostStories();
    ASSERT_TRUE(settled());
    EXPECT_EQ(rows(), firstRows);
}

TEST_F(NetworkFaults, AServerThatNeverAnswersIsLeftAfterItsTimeOut)
{
    DemoSite::Fault silent = faultOn("/yousheng/lei_129_");
    silent.hang = true;
    silent.times = 1;
    site.setFault(silent);
    catalogue()->nextPage();
    // The wait must outlast the program's own time-out on the silent request as well as the second
    // fetch.
    ASSERT_TRUE(settled(90000));
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_TRUE(catalogue()->isVisible());
    EXPECT_EQ(rows(), int(DemoSite::listedIds(129, 2).size()));
    int attempts = 0;
    for (const auto& request : site.requests())
        attempts += request.target == "/yousheng/lei_129_2.htm";
    // One request that hung and one that was answered.
    EXPECT_EQ(attempts, 2);
}

TEST_F(NetworkFaults, AnEpisodeStreamThatBreaksOffMovesOnToTheNextEpisode)
{
    const int id = DemoSite::listedIds(129, 1).front();
    DemoSite::Fault broken = faultOn("/media/" + std::to_string(id) + "/1.mp3");
    broken.dropAfterBytes = 30000;
    site.setFault(broken);

    QTreeWidget* list = catalogue()->novelList();
    // Row 0 is the book whose first episode carries the fault, as id is the first one listed on
    // page 1.
    list->setCurrentItem(list->topLevelItem(0));
    ChooseBook(*rig.context);
    ASSERT_TRUE(QTest::qWaitFor([this] { return host.isLoaded(PageId::Player) && player()->isVisible(); }, 15000));
    player()->selectEpisode(0);
    player()->startChosenEpisode();

    const std::string media2 = "/media/" + std::to_string(id) + "/2.mp3";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Matches on the start of the target, so anything following the path, such as a query,
            // does not hide the request.
            for (const auto& request : site.requests())
                if (request.target.rfind(media2, 0) == 0)
                    return true;
            return false;
        },
        30000));
    EXPECT_TRUE(desktop.messages.isEmpty());
    // The index counts from 0: episode 0 was /1.mp3, so 1 is /2.mp3.
    EXPECT_EQ(rig.session().EpisodeIndex, 1);
}

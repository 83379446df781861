// Choosing a book against the site stand-in with the real media player: the book page
// fills the player page, and the favourites flow refills it at a stored episode.
#include "catalogue/BookList.h"
#include "core/Gbk.h"
#include "core/ProgramPaths.h"
#include "history/ListeningHistory.h"
#include "support/BookPagesRig.h"

#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class BookFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the rig is started with a running site, and the program directory
        // already points at the temporary one by then. A failed ASSERT here makes the framework
        // skip the test body.
        ASSERT_TRUE(site.start());
        setProgramDir(dir.path().toStdString());
        ASSERT_TRUE(rig.start(site));
        state.listeningLine = ListeningLine::Telecom;
        catalogue()->LoadFirstCatalogueList();
        // The start-up list comes in its answer's handler.
        ASSERT_TRUE(QTest::qWaitFor([this] { return catalogue()->novelList()->topLevelItemCount() > 0; }, 20000));
        catalogue()->showList(0);
        catalogue()->show();
        // The start-up list has made requests of its own. They are dropped last, so that a test
        // can compare the log with an exact list or expect it to be empty.
        site.clearLog();
    }

    // The rig is stopped while all members still exist, because TearDown runs before the fixture
    // is destroyed.
    void TearDown() override { rig.stop(); }

    CataloguePage* catalogue() { return rig.catalogue(); }
    // A stored book's flow goes on in its answers' handlers: until the player is in front.
    bool bookShown()
    {
        // Both conditions are needed: a visible player with the loading page still showing does
        // not count as finished.
        return QTest::qWaitFor(
            [this] { return player()->isVisible() && !host.page(PageId::Loading)->isVisible(); }, 15000);
    }
    PlayerPage* player() { return rig.player(); }

    void doubleClick(QTreeWidget* list, int row)
    {
        // The item's rectangle is in viewport coordinates, so the clicks go to the viewport and
        // not to the list itself. The single click makes the row current before the double click
        // acts on it.
        const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    // The targets keep the order of the log and hold the path and query without the host, which is
    // why expected values begin with a slash.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> result;
        for (const auto& request : site.requests())
            result.push_back(request.target);
        return result;
    }
    // Gives the position in the log of the first target that starts with the prefix, or -1 when
    // there is none. Callers test for >= 0 to see that a request has arrived and compare positions
    // to check order.
    int firstRequest(const std::string& prefix) const
    {
        const auto all = targets();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test that does not scan the whole target.
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].rfind(prefix, 0) == 0)
                return int(i);
        return -1;
    }

    // A book of the stand-in heard up to its third episode, 75 s in.
    HistoryRecord heardBook() const
    {
        HistoryRecord heard;
        heard.bookPageAddress = site.base() + "/yousheng/135001/play_135001_0.htm";
        heard.title = gbkFromUtf8("鬼吹灯");
        heard.coverAddress = site.base() + "/pic/135001.jpg";
        // The index counts from zero: 2 is the third episode, and row 2 of the play list once the
        // book is resumed.
        heard.episodeIndex = 2;
        heard.position = 75;
        return heard;
    }

    // Reads one address for each row of the play list, decoded from GBK, so that both the number
    // and the order of the episodes can be compared at once.
    std::vector<std::string> playListAddresses()
    {
        std::vector<std::string> result;
        for (int row = 0; row < player()->playList()->topLevelItemCount(); ++row)
            result.push_back(fromGbk(player()->episodeAddress(row)).toStdString());
        return result;
    }

    // Members are destroyed in reverse order, so the rig goes before the directory and the site it
    // was started with.
    DemoSite site;
    QTemporaryDir dir;
    BookPagesRig rig;
    // These references bind to members of the rig, so they must stay declared after it.
    SharedState& state = rig.state;
    RecordingDesktop& desktop = rig.desktop;
    PageHost& host = rig.host;
};

} // namespace

TEST_F(BookFlow, ChoosingABookFillsThePlayerWhoseEpisodesPlayOnToTheEnd)
{
    const int id = DemoSite::listedIds(135, 1).front();
    const DemoSite::Book book = DemoSite::book(id);
    doubleClick(catalogue()->novelList(), 0);

    // The cover and the book page are on their way at once; both answers are waited for.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            // The test for a loaded page comes first, so the label and its picture are looked up
            // only once the player page exists.
            return host.isLoaded(PageId::Player) && player()->isVisible()
                && !player()->findChild<QLabel*>(QStringLiteral("图片框1"))->pixmap().isNull();
        },
        15000));
    EXPECT_FALSE(catalogue()->isVisible());
    EXPECT_FALSE(host.page(PageId::Loading)->isVisible());
    EXPECT_EQ(rig.session().CurrentBook.bookPageAddress,
        site.base() + "/yousheng/" + std::to_string(id) + "/play_" + std::to_string(id) + "_0.htm");
    EXPECT_EQ(player()->headingLabel()->text().toStdString(), book.title + "介绍:");
    EXPECT_FALSE(player()->findChild<QLabel*>(QStringLiteral("图片框1"))->pixmap().isNull());
    EXPECT_TRUE(player()->introLabel()->text().contains(QString::fromStdString(book.title)));
    const std::string key = DemoSite::randomKey(id);
    const std::string prefix = site.base() + "/play/yousheng/geturl.asp?bookid=" + std::to_string(id) + "&filename=";
    EXPECT_EQ(playListAddresses(),
        (std::vector<std::string> { prefix + "第1集.mp3&rand=" + key + "&nexturl=play_" + std::to_string(id) + "_1.htm",
            prefix + "第2集.mp3&rand=" + key + "&nexturl=play_" + std::to_string(id) + "_2.htm",
            prefix + "第3集.mp3&rand=" + key + "&nexturl=play_" + std::to_string(id) + "_3.htm" }));
    EXPECT_EQ(player()->currentRow(), -1); // nothing plays until an episode is chosen
    // The cover is asked for while the book page downloads.
    EXPECT_GE(firstRequest("/pic/" + std::to_string(id)), 0);
    // These two checks show only that both requests were made; they say nothing about which came
    // first.
    EXPECT_GE(firstRequest("/yousheng/" + std::to_string(id) + "/play_"), 0);

    // With an empty log, position 0 below means the first request caused by choosing the episode.
    site.clearLog();
    doubleClick(player()->playList(), 0);
    const std::string media1 = "/media/" + std::to_string(id) + "/1.mp3";
    // The play count and the media are sent from two threads: either may arrive first.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return firstRequest(media1) >= 0 && firstRequest("/maker/?bofangcishu") >= 0; }, 15000));
    // The episode's own page has to be asked for first; the play count follows at a later
    // position, and its order against the media is left open.
    EXPECT_EQ(firstRequest("/play/yousheng/geturl.asp?bookid=" + std::to_string(id)), 0);
    EXPECT_GT(firstRequest("/maker/?bofangcishu"), 0);
    // The wait above has proved that the media request is in the log, so the position is not -1
    // when it is used as an index.
    EXPECT_EQ(site.requests().at(size_t(firstRequest(media1))).line, 2); // telecom plays from the second base

    // Episode 2's page is asked for by the poll once episode 1 has ended; the last ends it all.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The page number sits in the query, behind the file name, so the whole target is
            // searched instead of using the prefix lookup.
            for (const auto& target : targets())
                if (target.find("nexturl=play_" + std::to_string(id) + "_2.htm") != std::string::npos)
                    return true;
            return false;
        },
        20000));
    auto* poll = player()->findChild<QTimer*>(QStringLiteral("时钟1"));
    // The rows are 0 to 2, so an episode index of 3 is one past the last. Together with a stopped
    // poll it means that nothing further will be asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.session().EpisodeIndex == 3 && !poll->isActive(); }, 30000));
    EXPECT_EQ(player()->findChild<QLabel*>(QStringLiteral("透明标签4"))->text(), QStringLiteral("已停止"));
}

TEST_F(BookFlow, ARowWithoutABookPageAddressFetchesNothing)
{
    // Only the title is filled in, so the book page address stays empty. The entry is appended,
    // which makes its row the count minus one.
    BookEntry entry;
    entry.title = gbkFromUtf8("无名");
    appendBookEntry(catalogue()->novelList(), entry);
    const int last = catalogue()->novelList()->topLevelItemCount() - 1;
    doubleClick(catalogue()->novelList(), last);
    EXPECT_EQ(desktop.messages, QStringList { QStringLiteral("播放失败！地址错误") });
    EXPECT_EQ(desktop.clickSounds(), 1);
    // The log was cleared at the end of SetUp, so an empty one proves that neither the book page
    // nor a cover was asked for.
    EXPECT_TRUE(site.requests().empty());
    EXPECT_TRUE(catalogue()->isVisible());
    EXPECT_FALSE(host.isLoaded(PageId::Player));
}

TEST_F(BookFlow, AStorytellingBookPlaysFromTheFrameAddress)
{
    catalogue()->tabs()->setCurrentIndex(1);
    catalogue()->showList(1);
    // This book is not read from a listing: the entry is added by hand to the storytelling list,
    // which is still empty, and therefore lands on row 0.
    const int id = 140001;
    BookEntry entry;
    entry.title = gbkFromUtf8("说岳全传");
    entry.bookPageAddress = site.base() + "/pingshu/" + std::to_string(id) + "/play_" + std::to_string(id) + "_0.htm";
    appendBookEntry(catalogue()->storyList(), entry);
    doubleClick(catalogue()->storyList(), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return host.isLoaded(PageId::Player) && player()->isVisible(); }, 15000));
    const auto addresses = playListAddresses();
    ASSERT_EQ(addresses.size(), 3u);
    // The value of flei is left open. Only the start of the address and the nexturl part are
    // pinned, the latter with its full path, unlike the relative one of a novel.
    EXPECT_EQ(addresses[0].rfind(site.base() + "/play/pingshu/geturl.asp?flei=", 0), 0u) << addresses[0];
    EXPECT_NE(addresses[0].find("&nexturl=/pingshu/" + std::to_string(id) + "/play_" + std::to_string(id) + "_1.htm"),
        std::string::npos)
        << addresses[0];

    site.clearLog();
    doubleClick(player()->playList(), 0);
    // The media request is enough here: it can come only after the episode's page has been fetched
    // and an address taken from it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstRequest("/media/" + std::to_string(id) + "/1.mp3") >= 0; }, 15000));
}

TEST_F(BookFlow, TheFavouritesFlowSelectsTheStoredEpisode)
{
    // A case gives the stored episode index, the rows the book has and the row expected to be
    // selected.
    struct Case {
        int book;
        int episodeIndex;
        int rows;
        int selected;
    };
    // Index 1 of 3 rows selects row 1. Index 40 lies beyond the 30 rows and selects nothing, and
    // so does the stored -1; in both the book still opens.
    for (const Case c : { Case { 135001, 1, 3, 1 }, Case { 129904, 40, 30, -1 }, Case { 135002, -1, 3, -1 } }) {
        const std::string id = std::to_string(c.book);
        // The flow is handed only the context, so the book page address and the episode index must
        // be in the session before it is called.
        rig.session().CurrentBook.bookPageAddress = site.base() + "/yousheng/" + id + "/play_" + id + "_0.htm";
        rig.session().EpisodeIndex = c.episodeIndex;
        site.clearLog();
        OpenFavouriteBook(*rig.context);
        ASSERT_TRUE(bookShown()) << id;
        EXPECT_EQ(player()->playList()->topLevelItemCount(), c.rows) << id;
        EXPECT_EQ(player()->currentRow(), c.selected) << id;
        EXPECT_TRUE(player()->isVisible());
        EXPECT_FALSE(host.page(PageId::Loading)->isVisible());
        EXPECT_FALSE(catalogue()->isVisible());
        // A favourite's episodes use the plain page address without the geturl query that a book
        // chosen in the catalogue gets. For 135001 the first one ends in
        // /yousheng/play_135001_1.htm.
        EXPECT_EQ(playListAddresses().front(), site.base() + "/yousheng/play_" + id + "_1.htm");
        EXPECT_FALSE(player()->introLabel()->text().contains(QStringLiteral("<P>")));
        // The exact list shows that this flow asks for the book page alone and fetches no cover.
        EXPECT_EQ(targets(), std::vector<std::string> { "/yousheng/" + id + "/play_" + id + "_0.htm" });
    }
}

TEST_F(BookFlow, AResumedBookThatIsNoLongerTheNewestChoiceDoesNotGoOn)
{
    const HistoryRecord heard = heardBook();
    rig.history.remember(heard);
    // While the book's page is on its way the listener starts a station.
    site.setFault({ .prefix = "/yousheng/135001/play_135001_0.htm", .delayMs = 600 });
    // The timer is set before the book is resumed and fires after 200 ms, while the answer is held
    // back for 600 ms. The station is thus the newer choice by the time the book page arrives.
    QTimer::singleShot(200, [this] { rig.session().playStation(QStringLiteral("台"), "http://127.0.0.1:9/live"); });
    ResumeBook(*rig.context, heard);

    // The book is not continued: no episode page is asked for, and the station stays what plays.
    ASSERT_TRUE(QTest::qWaitFor([this] { return targets().size() >= 2; }, 15000));
    // Something that must not happen cannot be waited for, so the event loop runs for another
    // second to give a wrong continuation time to show itself.
    QTest::qWait(1000);
    EXPECT_EQ(targets(), (std::vector<std::string> { "/pic/135001.jpg", "/yousheng/135001/play_135001_0.htm" }));
    EXPECT_EQ(rig.session().source().kind, SourceKind::Station);
    EXPECT_FALSE(player()->isVisible());
}

TEST_F(BookFlow, ResumingAHeardBookOpensItAtTheEpisodeReached)
{
    // The record is passed straight to the flow and is not put in the history first, so everything
    // checked below comes from the record and the fetched page.
    const HistoryRecord heard = heardBook();
    ResumeBook(*rig.context, heard);
    ASSERT_TRUE(bookShown());

    EXPECT_EQ(rig.session().CurrentBook.bookPageAddress, heard.bookPageAddress);
    EXPECT_EQ(rig.session().CurrentBook.coverAddress, heard.coverAddress);
    EXPECT_EQ(rig.session().CurrentBook.title, heard.title);
    EXPECT_EQ(rig.session().EpisodeIndex, 2);
    EXPECT_EQ(player()->playList()->topLevelItemCount(), 3);
    // The selected row equals the stored index, 2, which is the last of the three rows.
    EXPECT_EQ(player()->currentRow(), 2);
    EXPECT_TRUE(player()->isVisible());
    EXPECT_FALSE(catalogue()->isVisible());
    EXPECT_EQ(player()->headingLabel()->text(), QStringLiteral("鬼吹灯介绍:"));
    // The cover is asked for before the book page, each exactly once.
    EXPECT_EQ(targets(), (std::vector<std::string> { "/pic/135001.jpg", "/yousheng/135001/play_135001_0.htm" }));
    EXPECT_EQ(desktop.clickSounds(), 1);
}

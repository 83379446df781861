// The book flow with no shell: what it asks of the catalogue, loading and player pages
// through their operations, and in which order.
#include "catalogue/BookFlow.h"
#include "core/Gbk.h"
#include "support/FetchRequests.h"
#include "support/RecordingContext.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Nothing listens on the discard port: a fetch there fails at once.
const std::string Site = "http://127.0.0.1:9";

// The inherited recording context takes the place of the pages. Each test runs one flow function
// on it, then reads the steps from navigation.events, the data put on the player from
// navigation.player, and the started fetch from fetchTask.
class BookFlowOperations : public ::testing::Test, protected RecordingContext {
protected:
    // The site address has to be in place before a flow runs, because the expected addresses are
    // built on the same Site.
    void SetUp() override { state.sites.CatalogueSite = Site; }

    // Addresses are held in GBK, so they are decoded before being compared with the UTF-8
    // literals; file names such as 第1集.mp3 would differ byte for byte otherwise.
    std::vector<std::string> episodeAddresses() const
    {
        std::vector<std::string> result;
        for (const PlayerOperations::Episode& episode : navigation.player.episodes)
            result.push_back(fromGbk(episode.address).toStdString());
        return result;
    }
};

} // namespace

TEST_F(BookFlowOperations, ABookPageShowsTheBookAndItsEpisodesOnThePlayerThenThePlayer)
{
    // The two kinds build different episode addresses. A novel carries rand and a relative
    // nexturl, while a storytelling book carries flei and a nexturl with its full path. In the
    // second case 12 is the number in the book page's address but the next pages are named
    // play_7_, so that 7 does not come from the address passed in.
    const struct {
        ContentKind kind;
        const char* fixture;
        std::string bookPage;
        std::vector<std::string> addresses;
    } cases[] = {
        { ContentKind::Novels, "book/novel.htm", Site + "/yousheng/7/play_7_0.htm",
            { Site + "/play/yousheng/geturl.asp?bookid=7&filename=第1集.mp3&rand=k9x2&nexturl=play_7_1.htm",
                Site + "/play/yousheng/geturl.asp?bookid=7&filename=第2集.mp3&rand=k9x2&nexturl=play_7_2.htm",
                Site + "/play/yousheng/geturl.asp?bookid=7&filename=第3集.mp3&rand=k9x2&nexturl=play_7_3.htm" } },
        { ContentKind::Storytelling, "book/storytelling.htm", Site + "/pingshu/12/play_12_0.htm",
            { Site + "/play/pingshu/geturl.asp?flei=3&bookid=12&filename=第1集.mp3&nexturl=/pingshu/12/play_7_1.htm",
                Site
                    + "/play/pingshu/geturl.asp?flei=3&bookid=12&filename=第2集.mp3&nexturl=/pingshu/12/"
                      "play_7_2.htm" } },
    };
    for (const auto& c : cases) {
        // Events pile up across the cases, and the comparison below is exact, so each case starts
        // with an empty record.
        navigation.events.clear();
        navigation.catalogue.kind = c.kind;
        session.CurrentBook.bookPageAddress = c.bookPage;
        ParseBookPage(context, fetchedPage(PageTask::BookPage, fixture(c.fixture), c.bookPage));

        // The second case expects two addresses after the first left three, so rows of the earlier
        // book must not survive into the next one.
        EXPECT_EQ(episodeAddresses(), c.addresses) << c.fixture;
        EXPECT_EQ(navigation.events,
            (std::vector<std::string> { "player clear", "player book", "player opened",
                RecordingNavigation::shown(PageTarget::Player), "loading reset" }))
            << c.fixture;
    }
}

TEST_F(BookFlowOperations, ANovelBookPageShowsItsIntroduction)
{
    navigation.catalogue.kind = ContentKind::Novels;
    session.CurrentBook.bookPageAddress = Site + "/yousheng/7/play_7_0.htm";
    ParseBookPage(
        context, fetchedPage(PageTask::BookPage, fixture("book/novel.htm"), session.CurrentBook.bookPageAddress));

    // The introduction reaches the player with its markup still in it, including the closing tag
    // it starts with.
    EXPECT_EQ(fromGbk(navigation.player.introduction).toStdString(), ":</strong>:<P>夜雨：一部悬疑小说<P>共三集");
    // A wrong count stops the test here, before the first episode is indexed.
    ASSERT_EQ(navigation.player.episodes.size(), 3u);
    EXPECT_EQ(fromGbk(navigation.player.episodes[0].name).toStdString(), "第1集.mp3");
}

TEST_F(BookFlowOperations, ChoosingABookPutsTheLoadingPageInFrontThenFetchesItsBookPage)
{
    // The three values are the title, the book page's address and the cover's address, in that
    // order.
    navigation.catalogue.chosen = { gbkFromUtf8("夜雨"), Site + "/yousheng/7/play_7_0.htm", Site + "/pic/7.jpg" };

    ChooseBook(context);

    EXPECT_EQ(fromGbk(session.CurrentBook.title).toStdString(), "夜雨");
    EXPECT_EQ(session.CurrentBook.coverAddress, Site + "/pic/7.jpg");
    EXPECT_EQ(requestedAddress(fetchTask), Site + "/yousheng/7/play_7_0.htm");
    EXPECT_EQ(requestedTask(fetchTask), PageTask::BookPage);
    EXPECT_EQ(desktop.sounds, std::vector<Desktop::Sound> { Desktop::Sound::Click });
    // The loading page comes in front of the pages it stands for before the fetch starts;
    // the cover and the title are put up while the book page downloads.
    ASSERT_FALSE(navigation.events.empty());
    EXPECT_EQ(navigation.events.front(), "cover for Player");
    // The cover is put up in its answer's handler.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::count(navigation.events.begin(), navigation.events.end(), "player title") > 0; }, 15000));
    // The iterators are taken only after the wait, since events added during it could move the
    // vector's storage and leave earlier ones dangling.
    const auto cover = std::find(navigation.events.begin(), navigation.events.end(), "player cover");
    const auto title = std::find(navigation.events.begin(), navigation.events.end(), "player title");
    // The wait has proved only that the title event exists. A missing cover event is caught here,
    // before the two positions are compared.
    ASSERT_NE(cover, navigation.events.end());
    EXPECT_LT(cover, title);
    EXPECT_EQ(fromGbk(navigation.player.title).toStdString(), "夜雨");
    EXPECT_TRUE(navigation.player.cover.empty()); // nothing answers at the cover's address
}

TEST_F(BookFlowOperations, ARowWithoutABookPageSaysTheAddressIsWrongAndShowsNothing)
{
    // No book has been put in navigation.catalogue.chosen, which stands for a row with an empty
    // book page address. The address is checked before anything is covered, so neither an event
    // nor a fetch may be left behind.
    ChooseBook(context);

    EXPECT_EQ(desktop.messages, QStringList { QStringLiteral("播放失败！地址错误") });
    EXPECT_TRUE(navigation.events.empty());
    EXPECT_TRUE(requestedAddress(fetchTask).empty());
}

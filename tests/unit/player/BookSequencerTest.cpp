// The order of a book's episodes against a scripted player and a page loader whose
// answers the test hands over itself, in whatever order it likes. The sequencer hears
// the player through the listening session, as in the program.
#include "playback/BookSequencer.h"

#include "core/SharedState.h"
#include "gui/player/FakeMediaPlayer.h"
#include "playback/ListeningSession.h"
#include "playback/SleepTimer.h"
#include "support/ManualClock.h"
#include "support/RecordingDesktop.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Only records what is asked for and never answers by itself, so a test decides when a page
// arrives and under which ticket.
class FakePageLoader : public EpisodePageLoader {
public:
    void requestEpisodePage(int ticket, const std::string& address) override { requests.emplace_back(ticket, address); }
    void requestPlayCount(const std::string& address) override { counts.push_back(address); }

    // Kept in the order of asking, the ticket first. A page handed to the sequencer must carry the
    // ticket of its request, or it counts as the answer to another one.
    std::vector<std::pair<int, std::string>> requests;
    std::vector<std::string> counts;
};

// Builds a page with two line addresses and a media path that differs only by k. With
// withTelecomLine false, url[2] is left out while url[1] and the path stay, so only a telecom
// listener finds no address.
std::string episodePage(int k, bool withTelecomLine = true)
{
    const std::string n = std::to_string(k);
    return "<script>\r\nvar url= new Array();\r\nurl[1]= \"http://wt.tingshu.test:8000/\";\r\n"
        + std::string(withTelecomLine ? "url[2]= \"http://dx.tingshu.test:8000/\";\r\n" : "") + "url[3]= \"/media/" + n
        + ".mp3\";\r\nvar xianlu= new Array();\r\n</script>";
}

std::string mediaAddress(int k) { return "http://dx.tingshu.test/media/" + std::to_string(k) + ".mp3"; }

class BookSequencerTest : public testing::Test {
protected:
    // The sequencer under test is the session's own book, not a second one, so what the player
    // reports reaches it through the session.
    BookSequencerTest()
        : m_session({ m_player, m_state, m_loader, m_desktop, m_reconnectClock, m_sleepClock })
        , m_sequencer(m_session.book())
    {
        m_state.sites.CatalogueDomain = "tingshu.test";
        m_state.sites.MakerSiteAddress = "http://127.0.0.1/maker";
        m_state.listeningLine = ListeningLine::Telecom;
        // Episode numbers and addresses count from 1 but the sequencer's indexes from 0:
        // startEpisode(0) asks for /ep/1.
        for (int k = 1; k <= 3; ++k)
            m_sequencer.appendEpisode({ k, "ep" + std::to_string(k), "http://127.0.0.1/ep/" + std::to_string(k) });
    }

    // Answers the latest page request with episode k's page.
    void answerLatest(int k)
    {
        // A failed ASSERT leaves only this helper, not the calling test, but it keeps back() off
        // an empty vector.
        ASSERT_FALSE(m_loader.requests.empty());
        m_sequencer.episodePageArrived(m_loader.requests.back().first, episodePage(k));
    }

    // The session is built on the members declared above it and m_sequencer refers into the
    // session, so this order matters both for construction and for destruction, which runs in
    // reverse.
    SharedState m_state;
    FakeMediaPlayer m_player;
    FakePageLoader m_loader;
    RecordingDesktop m_desktop;
    ManualClock m_reconnectClock;
    ManualClock m_sleepClock;
    ListeningSession m_session;
    BookSequencer& m_sequencer;
};

TEST_F(BookSequencerTest, AnEpisodeThatEndsByItselfGoesOnToTheNext)
{
    m_sequencer.startEpisode(0);
    ASSERT_EQ(m_loader.requests.size(), 1u);
    EXPECT_EQ(m_loader.requests[0].second, "http://127.0.0.1/ep/1");
    answerLatest(1);
    EXPECT_EQ(m_player.urls(), std::vector<std::string> { mediaAddress(1) });
    // The play count is asked for once per episode that really starts, at the maker's site and not
    // at the episode's address.
    EXPECT_EQ(m_loader.counts, std::vector<std::string> { "http://127.0.0.1/maker/?bofangcishu" });
    EXPECT_TRUE(m_sequencer.following());

    m_player.playing();
    m_player.endByItself();
    // The index moves and the next page is requested as soon as the end is heard, before any
    // answer has come.
    EXPECT_EQ(m_session.EpisodeIndex, 1);
    ASSERT_EQ(m_loader.requests.size(), 2u);
    EXPECT_EQ(m_loader.requests[1].second, "http://127.0.0.1/ep/2");
    answerLatest(2);
    EXPECT_EQ(m_player.url, mediaAddress(2));
    EXPECT_EQ(m_loader.counts.size(), 2u);
    EXPECT_EQ(m_sequencer.playingEpisode(), 1);
    EXPECT_EQ(m_sequencer.playingEpisodeName(), "ep2");
}

TEST_F(BookSequencerTest, AStopOnRequestNeverStartsTheNextEpisode)
{
    m_sequencer.startEpisode(0);
    answerLatest(1);
    m_player.playing();
    m_session.stop();
    EXPECT_FALSE(m_sequencer.following());
    EXPECT_EQ(m_sequencer.statusText(), QStringLiteral("已停止"));
    // Whatever plays next (a station) and ends by itself does not move the book either.
    m_player.setURL("http://127.0.0.1/radio/live/1");
    m_player.endByItself();
    EXPECT_EQ(m_session.EpisodeIndex, 0);
    // The single request is still the one from startEpisode(0).
    EXPECT_EQ(m_loader.requests.size(), 1u);
}

TEST_F(BookSequencerTest, TheSleepTimerHoldsTheBookAtTheEndOfItsLastEpisode)
{
    SleepTimer& timer = m_session.sleepTimer();
    // Episodes2 lets two episode ends pass: the first still moves the book on, the second holds
    // it.
    ASSERT_TRUE(timer.choose(SleepChoice::Episodes2, true));

    m_sequencer.startEpisode(0);
    answerLatest(1);
    m_player.playing();
    m_player.endByItself();
    // The first of the two: the book goes on.
    ASSERT_EQ(m_loader.requests.size(), 2u);
    answerLatest(2);
    m_player.playing();
    m_player.endByItself();

    // The second: the book stays at it, and the third episode's page is never asked for.
    EXPECT_EQ(m_loader.requests.size(), 2u);
    EXPECT_EQ(m_session.EpisodeIndex, 1);
    EXPECT_FALSE(m_sequencer.following());
    EXPECT_EQ(m_player.urls(), std::vector<std::string>({ mediaAddress(1), mediaAddress(2) }));
    EXPECT_FALSE(timer.isRunning());
    // The timer's hold ends in a pause as the last call to the player, not in a stop.
    EXPECT_EQ(m_player.calls.back(), "pause");
}

TEST_F(BookSequencerTest, TheLastEpisodeStopsTheBook)
{
    m_sequencer.startEpisode(2);
    answerLatest(3);
    m_player.playing();
    m_player.endByItself();
    // After the last of three episodes the index is 3, one past the end. Code that reads
    // EpisodeIndex must check it against the list before using it.
    EXPECT_EQ(m_session.EpisodeIndex, 3);
    EXPECT_FALSE(m_sequencer.following());
    EXPECT_EQ(m_loader.requests.size(), 1u);
    EXPECT_EQ(m_player.urls().size(), 1u);
    EXPECT_TRUE(m_desktop.messages.isEmpty());
}

TEST_F(BookSequencerTest, OnlyTheAnswerToTheLatestRequestPlays)
{
    m_sequencer.startEpisode(0);
    answerLatest(1);
    // 下一集 twice on a slow site; the older page arrives last.
    m_sequencer.step(1);
    m_sequencer.step(1);
    ASSERT_EQ(m_loader.requests.size(), 3u);
    // requests[0] is the first episode's answered one, so 1 belongs to ep2 and 2 to ep3.
    const int older = m_loader.requests[1].first;
    const int newer = m_loader.requests[2].first;
    m_sequencer.episodePageArrived(newer, episodePage(3));
    m_sequencer.episodePageArrived(older, episodePage(2));
    EXPECT_EQ(m_player.urls(), (std::vector<std::string> { mediaAddress(1), mediaAddress(3) }));
    // One count for ep1 and one for ep3: the outdated page is dropped whole, without a count, an
    // address for the player or a change of index.
    EXPECT_EQ(m_loader.counts.size(), 2u);
    EXPECT_EQ(m_sequencer.playingEpisode(), 2);
    EXPECT_EQ(m_session.EpisodeIndex, 2);
}

TEST_F(BookSequencerTest, APageWithoutTheChosenLineShowsTheFailure)
{
    m_sequencer.startEpisode(0);
    answerLatest(1);
    m_player.playing();
    m_sequencer.step(1);
    m_sequencer.episodePageArrived(m_loader.requests.back().first, episodePage(2, false));
    // The first episode was still playing, so it has to be stopped, or it would go on sounding
    // under the failure text.
    EXPECT_EQ(m_player.calls.back(), "stop");
    EXPECT_EQ(m_player.urls().size(), 1u);
    EXPECT_EQ(m_loader.counts.size(), 1u);
    EXPECT_EQ(m_sequencer.statusText(), QStringLiteral("播放失败！没有找到本线路的播放地址"));
    // The other line is there: netcom plays it.
    m_state.listeningLine = ListeningLine::Netcom;
    // The line is looked up in the shared state when an episode is resolved, so a new start after
    // the change is enough and the session need not be rebuilt.
    m_sequencer.startEpisode(1);
    m_sequencer.episodePageArrived(m_loader.requests.back().first, episodePage(2, false));
    EXPECT_EQ(m_player.url, "http://wt.tingshu.test/media/2.mp3");
    EXPECT_EQ(m_sequencer.statusText(), QStringLiteral("正在连接..."));
}

TEST_F(BookSequencerTest, EveryEpisodeStartsAfterTheIntro)
{
    // Seconds to skip, the intro first and the outro second; 0 turns a skip off.
    m_sequencer.setSkips(20, 0);
    m_sequencer.startEpisode(0);
    answerLatest(1);
    EXPECT_DOUBLE_EQ(m_player.startedAt, 20);
    m_player.playing();
    m_player.endByItself();
    answerLatest(2);
    EXPECT_EQ(m_player.url, mediaAddress(2));
    EXPECT_DOUBLE_EQ(m_player.startedAt, 20);
}

TEST_F(BookSequencerTest, TheOutroSkipGoesOnThatManySecondsBeforeTheEnd)
{
    m_sequencer.setSkips(0, 30);
    m_sequencer.startEpisode(0);
    answerLatest(1);
    // The player gives its length as text in seconds. With 600 and an outro of 30 the book moves
    // on at 570, so 500 changes nothing and 570.5 does.
    m_player.durationSeconds = QStringLiteral("600");
    m_player.playing();
    m_player.advanceTo(500);
    EXPECT_EQ(m_loader.requests.size(), 1u);
    m_player.advanceTo(570.5);
    EXPECT_EQ(m_session.EpisodeIndex, 1);
    ASSERT_EQ(m_loader.requests.size(), 2u);
    answerLatest(2);
    EXPECT_EQ(m_player.url, mediaAddress(2));
    // Later positions of the same report move nothing further.
    m_player.durationSeconds = QStringLiteral("0");
    m_player.advanceTo(590);
    EXPECT_EQ(m_loader.requests.size(), 2u);
}

TEST_F(BookSequencerTest, AStreamOfUnknownLengthOnlySkipsTheIntro)
{
    // The test sets no length, so the outro has no end to count back from, and even position 5000
    // leaves the episode playing.
    m_sequencer.setSkips(10, 30);
    m_sequencer.startEpisode(0);
    answerLatest(1);
    EXPECT_DOUBLE_EQ(m_player.startedAt, 10);
    m_player.playing();
    m_player.advanceTo(5000);
    EXPECT_EQ(m_loader.requests.size(), 1u);
    EXPECT_TRUE(m_sequencer.following());
}

TEST_F(BookSequencerTest, ContinuingStartsAtTheStoredPosition)
{
    m_sequencer.setSkips(20, 0);
    // The stored position replaces the intro skip and is not added to it: the start is at 754.5,
    // not 774.5. It holds for this one episode.
    m_sequencer.continueEpisode(1, 754.5);
    answerLatest(2);
    EXPECT_EQ(m_player.url, mediaAddress(2));
    EXPECT_DOUBLE_EQ(m_player.startedAt, 754.5);
    EXPECT_EQ(m_session.EpisodeIndex, 1);
    // The episode that follows starts after the intro again.
    m_player.playing();
    m_player.endByItself();
    answerLatest(3);
    EXPECT_DOUBLE_EQ(m_player.startedAt, 20);
}

TEST_F(BookSequencerTest, TheBooksSpeedPlaysItsEpisodesAndLeavesStationsAtNormalSpeed)
{
    m_sequencer.setSpeed(1.5);
    m_sequencer.startEpisode(0);
    answerLatest(1);
    EXPECT_DOUBLE_EQ(m_player.speed(), 1.5);
    // 2.2 is brought down to 2.0, and the running episode takes the new speed at once, without
    // another start.
    m_sequencer.setSpeed(2.2);
    EXPECT_DOUBLE_EQ(m_sequencer.speed(), 2.0);
    EXPECT_DOUBLE_EQ(m_player.speed(), 2.0);
    m_player.playing();
    m_session.stop();
    // Stopping puts only the player back to 1.0; the book keeps its 2.0 for later episodes.
    EXPECT_DOUBLE_EQ(m_player.speed(), 1.0);
    EXPECT_DOUBLE_EQ(m_sequencer.speed(), 2.0);
}

} // namespace

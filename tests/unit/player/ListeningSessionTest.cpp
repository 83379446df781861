// The listening session with a scripted player, a page loader whose answers the test
// hands over itself, and clocks it moves by hand: whatever source was playing, once
// another one starts (or the listener stops, or the program ends) nothing of the old
// one acts any more: no page request, no reconnect, no count of the sleep timer.
#include "playback/ListeningSession.h"

#include "core/SharedState.h"
#include "gui/player/FakeMediaPlayer.h"
#include "support/ManualClock.h"
#include "support/RecordingDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

class ScriptedPages : public EpisodePageLoader {
public:
    void requestEpisodePage(int ticket, const std::string& address) override { requests.emplace_back(ticket, address); }
    void requestPlayCount(const std::string&) override { }
    // The page of the request made `age` requests ago (0: the latest).
    void answer(int k, size_t age = 0)
    {
        EpisodePageLoader::answer(requests[requests.size() - 1 - age].first, page(k));
    }

    static std::string page(int k)
    {
        return "<script>\r\nvar url= new Array();\r\nurl[1]= \"http://wt.tingshu.test:8000/\";\r\nurl[2]= "
               "\"http://dx.tingshu.test:8000/\";\r\nurl[3]= \"/media/"
            + std::to_string(k) + ".mp3\";\r\nvar xianlu= new Array();\r\n</script>";
    }

    std::vector<std::pair<int, std::string>> requests;
};

const std::string StationA = "http://127.0.0.1/radio/live/1";
const std::string StationB = "http://127.0.0.1/radio/live/2";
std::string media(int k) { return "http://dx.tingshu.test/media/" + std::to_string(k) + ".mp3"; }

class ListeningSessionTest : public testing::Test {
protected:
    ListeningSessionTest()
    {
        m_state.sites.CatalogueDomain = "tingshu.test";
        m_state.sites.MakerSiteAddress = "http://127.0.0.1/maker";
        for (int k = 1; k <= 3; ++k)
            m_session.book().appendEpisode({ k, "ep" + std::to_string(k), "http://127.0.0.1/ep/" + std::to_string(k) });
    }

    // Episode k of the book plays, asked for and answered.
    void playEpisode(int k)
    {
        m_session.book().startEpisode(k - 1);
        m_pages.answer(k);
        m_player.playing();
    }
    // A station plays and then drops: the session is bringing it back.
    void stationRetrying(const std::string& address)
    {
        m_session.playStation(QStringLiteral("台"), address);
        m_player.playing();
        m_player.setState(PlaybackState::Failed, QStringLiteral("播放失败"));
        emit m_player.failed();
    }

    SharedState m_state;
    FakeMediaPlayer m_player;
    ScriptedPages m_pages;
    RecordingDesktop m_desktop;
    ManualClock m_reconnectClock;
    ManualClock m_sleepClock;
    ListeningSession m_session { { m_player, m_state, m_pages, m_desktop, m_reconnectClock, m_sleepClock } };
};

TEST_F(ListeningSessionTest, AStationDropsAndIsBroughtBack)
{
    stationRetrying(StationA);
    EXPECT_EQ(m_session.statusText(), QStringLiteral("重新连接中…(第1次)"));
    m_reconnectClock.advance(1000);
    EXPECT_EQ(m_player.urls(), (std::vector<std::string> { StationA, StationA }));
    m_player.playing();
    EXPECT_EQ(m_session.statusText(), QStringLiteral("正在播放"));
}

class SourceSwitch;

// What the listener does after the first source, and what the old one had under way.
struct Switch {
    const char* name;
    std::function<void(SourceSwitch&)> before;
    std::function<void(SourceSwitch&)> after;
    // The addresses the player is handed from the switch on, in order.
    std::vector<std::string> handed;
};

void PrintTo(const Switch& row, std::ostream* out) { *out << row.name; }

class SourceSwitch : public ListeningSessionTest, public testing::WithParamInterface<Switch> {
public:
    using ListeningSessionTest::m_pages;
    using ListeningSessionTest::m_player;
    using ListeningSessionTest::m_session;
    using ListeningSessionTest::playEpisode;
    using ListeningSessionTest::stationRetrying;
};

TEST_P(SourceSwitch, NothingOfTheEarlierSourceActsAfterwards)
{
    // The sleep timer counts the episodes of a book; the old source leaves a page request
    // unanswered, a reconnect pending, or both.
    GetParam().before(*this);
    const size_t requestsBefore = m_pages.requests.size();
    const size_t urlsBefore = m_player.urls().size();
    GetParam().after(*this);
    const size_t requestsAfter = m_pages.requests.size();

    // The old source's answer arrives late, its reconnect falls due, and the new source
    // ends by itself.
    if (requestsBefore > 0)
        m_pages.answer(2, requestsAfter - requestsBefore);
    m_reconnectClock.advance(60000);
    const std::vector<std::string> urls = m_player.urls();
    const std::vector<std::string> handed(urls.begin() + static_cast<long>(urlsBefore), urls.end());
    EXPECT_EQ(handed, GetParam().handed);
    EXPECT_FALSE(m_session.reconnect().isRetrying());
    EXPECT_EQ(m_session.reconnectText(), QString());
}

INSTANTIATE_TEST_SUITE_P(Rows, SourceSwitch,
    testing::Values(
        Switch { "BookToStation",
            [](SourceSwitch& t) {
                t.playEpisode(1);
                // 下一集 asked for, not yet answered.
                t.m_session.book().step(1);
            },
            [](SourceSwitch& t) { t.m_session.playStation(QStringLiteral("台"), StationA); }, { StationA } },
        Switch { "RetryingStationToBook", [](SourceSwitch& t) { t.stationRetrying(StationA); },
            [](SourceSwitch& t) {
                t.m_session.book().startEpisode(0);
                t.m_pages.answer(1);
            },
            { media(1) } },
        Switch { "RetryingStationToBookBeforeItsPageCame", [](SourceSwitch& t) { t.stationRetrying(StationA); },
            [](SourceSwitch& t) { t.m_session.book().startEpisode(2); }, {} },
        Switch { "BookToBook",
            [](SourceSwitch& t) {
                t.playEpisode(1);
                t.m_session.book().step(1);
            },
            [](SourceSwitch& t) {
                t.m_session.book().clearEpisodes();
                t.m_session.book().appendEpisode({ 1, "other", "http://127.0.0.1/other/1" });
                t.m_session.book().startEpisode(0);
                t.m_pages.answer(3);
            },
            { media(3) } },
        Switch { "StationToStation", [](SourceSwitch& t) { t.stationRetrying(StationA); },
            [](SourceSwitch& t) { t.m_session.playStation(QStringLiteral("乙"), StationB); }, { StationB } },
        Switch { "Stop",
            [](SourceSwitch& t) {
                t.stationRetrying(StationA);
                t.m_session.book().startEpisode(1);
            },
            [](SourceSwitch& t) { t.m_session.stop(); }, {} },
        Switch { "Quit",
            [](SourceSwitch& t) {
                t.stationRetrying(StationA);
                t.m_session.book().startEpisode(1);
            },
            [](SourceSwitch& t) { t.m_session.close(); }, {} }),
    [](const testing::TestParamInfo<Switch>& info) { return std::string(info.param.name); });

TEST_F(ListeningSessionTest, AStationEndsTheTimersEpisodeCountAndABookNeverMovesAfterIt)
{
    playEpisode(1);
    ASSERT_TRUE(m_session.sleepTimer().choose(SleepChoice::Episodes2, true));
    m_session.playStation(QStringLiteral("台"), StationA);
    EXPECT_FALSE(m_session.sleepTimer().isRunning());
    // The station plays to its end (it never played long enough to be brought back):
    // no episode follows, and no count is taken.
    m_player.endByItself();
    EXPECT_EQ(m_pages.requests.size(), 1u);
    EXPECT_EQ(m_session.source().kind, SourceKind::Station);
}

TEST_F(ListeningSessionTest, APauseByHandHoldsTheTimerAndItsOwnPauseDoesNot)
{
    playEpisode(1);
    m_session.sleepTimer().chooseMinutes(1);
    m_sleepClock.advance(20000);
    m_session.pause();
    m_player.setState(PlaybackState::Paused, QStringLiteral("已暂停"));
    // Twenty seconds of pause count for nothing.
    m_sleepClock.advance(20000);
    m_session.play();
    m_player.playing();
    m_sleepClock.advance(39000);
    EXPECT_TRUE(m_session.sleepTimer().isRunning());
    m_player.calls.clear();
    m_sleepClock.advance(2000);
    EXPECT_FALSE(m_session.sleepTimer().isRunning());
    EXPECT_NE(std::find(m_player.calls.begin(), m_player.calls.end(), "pause"), m_player.calls.end());
}

TEST_F(ListeningSessionTest, AStationShowsItsOwnStatusNotTheBooksFailure)
{
    m_session.book().startEpisode(0);
    m_pages.answer(1);
    // The next episode's page has no address on the line: the book says so.
    m_session.book().step(1);
    m_session.book().episodePageArrived(m_pages.requests.back().first, "<html></html>");
    ASSERT_EQ(m_session.statusText(), QStringLiteral("播放失败！没有找到本线路的播放地址"));
    m_session.playStation(QStringLiteral("台"), StationA);
    m_player.playing();
    EXPECT_EQ(m_session.statusText(), QStringLiteral("正在播放"));
}

TEST_F(ListeningSessionTest, TheFirstEpisodeOfAnotherBookIsANewItem)
{
    int told = 0;
    QObject::connect(&m_session, &ListeningSession::sourceChanged, [&] { ++told; });
    playEpisode(1);
    ASSERT_EQ(told, 1);
    m_session.book().clearEpisodes();
    m_session.book().appendEpisode({ 1, "other", "http://127.0.0.1/other/1" });
    playEpisode(1);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(m_session.title(), QStringLiteral("other"));
}

TEST_F(ListeningSessionTest, AFlowActsOnlyOnTheNewestChoice)
{
    const int resume = m_session.takeChoiceTicket();
    EXPECT_TRUE(m_session.isNewestChoice(resume));
    // While the resumed book's pages are on their way, the listener starts a station.
    m_session.playStation(QStringLiteral("台"), StationA);
    EXPECT_FALSE(m_session.isNewestChoice(resume));
    const int book = m_session.takeChoiceTicket();
    m_session.book().startEpisode(0);
    EXPECT_FALSE(m_session.isNewestChoice(book));
}

} // namespace

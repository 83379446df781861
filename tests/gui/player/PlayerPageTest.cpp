// The player page against a scripted media player; episode pages come from a server on
// 127.0.0.1 through the page's real browser box.
#include "player/PlayerPage.h"

#include "core/AppContext.h"
#include "core/Gbk.h"
#include "core/SharedState.h"
#include "fetch/FetchTask.h"
#include "gui/player/FakeMediaPlayer.h"
#include "history/ListeningHistory.h"
#include "support/RecordingDesktop.h"
#include "support/RecordingNavigation.h"
#include "support/SessionRig.h"
#include "support/WaitFor.h"
#include "transfer/FetchFacility.h"
#include "unit/player/WaveServer.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// How long a wait may take before the test gives up.
constexpr int WaitBoundMs = 10000;

// Builds a page in the form the player page has to parse: url[1] and url[2] are the bases of the
// two lines, url[3] the path of the media. Both bases end in a port and a slash and the path
// begins with a slash, so joining them takes more than appending one to the other: the address
// expected for the player has no port and a single slash.
std::string episodePage(int k)
{
    const std::string n = std::to_string(k);
    // The title is the part that needs converting to GBK; the rest is ASCII, which has the same
    // bytes in both encodings.
    return "<html>\r\n<head>\r\n<title>" + gbkFromUtf8("第" + n + "集 在线收听") + "</title>\r\n"
        + "<script type=\"text/javascript\">\r\nvar url= new Array();\r\n"
        + "url[1]= \"http://wt.tingshu.test:8000/\";\r\nurl[2]= \"http://dx.tingshu.test:8000/\";\r\n"
        + "url[3]= \"/media/" + n + ".mp3?key=7\";\r\nvar xianlu= new Array();\r\n</script>\r\n</head>\r\n"
        + "<body></body>\r\n</html>\r\n";
}

// What the player must be handed for episode k on the Telecom line: the host of url[2] without its
// port, then url[3] with its query intact. For k = 2 the path ends in 2.mp3?key=7.
std::string telecomAddress(int k) { return "http://dx.tingshu.test/media/" + std::to_string(k) + ".mp3?key=7"; }

// Common ground for the tests below: a page with three episodes in rows 0 to 2, a local server
// that logs what is asked of it, and recorders for player, desktop and navigation. A test acts on
// the real widgets, waits for the answer over the network, then reads the recorders. Rows count
// from 0 but episode numbers from 1, so row 1 is episode 2.
class PlayerPageTest : public testing::Test {
protected:
    PlayerPageTest()
        : m_task(m_navigation, m_desktop, m_facility)
        , m_rig(m_player, m_state, m_desktop)
        , m_ctx { m_state, m_navigation, m_desktop, m_task, m_rig.session, m_history }
    {
    }

    void SetUp() override
    {
        // The pages must be served before a test can choose a row, as choosing one starts a
        // request at once.
        for (int k = 1; k <= 3; ++k)
            m_server.serve("/ep/" + std::to_string(k) + ".htm", episodePage(k), "text/html; charset=gb2312");
        m_server.serve("/ep/silent.htm", "<html><body>" + gbkFromUtf8("本集暂停收听") + "</body></html>",
            "text/html; charset=gb2312");
        m_server.serve("/maker/", "<html><body>1024</body></html>", "text/html");
        // The domain matches the hosts written by episodePage, and the Telecom line set below
        // makes url[2] the expected base unless a test changes it.
        m_state.sites.CatalogueDomain = "tingshu.test";
        m_state.sites.MakerSiteAddress = m_server.address("/maker");
        m_state.listeningLine = ListeningLine::Telecom;
        // The second value, the book's page address, is also the key under which the history tests
        // store and look up this book.
        m_rig.session.CurrentBook
            = { gbkFromUtf8("三国演义"), "http://127.0.0.1/yousheng/7/play_7_0.htm", "http://127.0.0.1/pic/7.gif" };

        // The page is built here, not in the constructor, so that the sites, the line and the
        // current book are set before it exists.
        m_page = std::make_unique<PlayerPage>(m_ctx);
        for (int k = 1; k <= 3; ++k)
            m_page->appendEpisode(k, gbkFromUtf8("第" + std::to_string(k) + "集.mp3"),
                m_server.address("/ep/" + std::to_string(k) + ".htm"));
        m_page->show();
        // Row positions, mouse input and the visibility checks need a window that is really on
        // screen. A failure here ends SetUp, and the test body is then not run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    }

    // Finds a widget by its object name, which is part of what these tests pin down. An ASSERT
    // cannot be used in a function that returns a value, so a missing widget is recorded with its
    // name and null is returned.
    template <typename T> T* child(const char* name) const
    {
        auto* widget = m_page->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QTreeWidget* list() const { return m_page->playList(); }
    QTimer* poll() const { return child<QTimer>("时钟1"); }
    // The numbers follow the design names: 1 plays and pauses, 2 mutes, 3 goes to the previous
    // episode and 4 to the next.
    QToolButton* button(int n) const { return child<QToolButton>(("图形按钮" + std::to_string(n)).c_str()); }
    QString labelText(const char* name) const { return child<QLabel>(name)->text(); }

    // The point is in the coordinates of the list's viewport, so the mouse events must be sent to
    // the viewport and not to the list itself.
    QPoint rowCentre(int row) const { return list()->visualItemRect(list()->topLevelItem(row)).center(); }
    // As the window system delivers one: a press and release, then the double-click.
    void doubleClickAt(const QPoint& at)
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
    }
    void doubleClickRow(int row) { doubleClickAt(rowCentre(row)); }
    // Fires the timer's signal by name, as timeout is private to QTimer and cannot be emitted from
    // here. The page polls at once, without a wait of a second, and this works even while the
    // timer is stopped.
    void tick() { QMetaObject::invokeMethod(poll(), "timeout"); }
    int pageRequests() const
    {
        // Counts the episode pages asked for and leaves out the play-count requests, which are in
        // the same log. The comparison is true when the path begins with the prefix, and then adds
        // 1.
        int n = 0;
        for (const auto& path : m_server.paths())
            n += path.rfind("/ep/", 0) == 0;
        return n;
    }
    // Waits until the player has been handed `count` addresses in all.
    bool waitForUrls(size_t count)
    {
        // More addresses than asked for also end the wait, so a test that must rule out a second
        // start checks the exact number afterwards. Tests that clear the player's calls count from
        // 1 again.
        return waitFor([&] { return m_player.urls().size() >= count; }, WaitBoundMs);
    }

    // Members are built in this order, whatever the order in the constructor's list: the task
    // needs the navigation, desktop and facility above it, the rig needs the player and state, and
    // the context needs nearly all of them.
    WaveServer m_server;
    SharedState m_state;
    RecordingNavigation m_navigation;
    RecordingDesktop m_desktop;
    FetchFacility m_facility;
    FetchTask m_task;
    FakeMediaPlayer m_player;
    SessionRig m_rig;
    ListeningHistory m_history { "" };
    AppContext m_ctx;
    // Declared last so that it is destroyed first, while the objects handed to it through the
    // context still exist.
    std::unique_ptr<PlayerPage> m_page;
};

TEST_F(PlayerPageTest, ControlsKeepTheirDesignNamesAndPlaces)
{
    EXPECT_EQ(m_page->size(), QSize(678, 388));
    const std::pair<const char*, QRect> places[] = {
        { "超级列表框1", QRect(324, 129, 275, 232) },
        { "滑块条1", QRect(49, 8, 624, 14) },
        { "滑块条2", QRect(588, 35, 88, 14) },
        { "图形按钮1", QRect(461, 28, 31, 23) },
        { "图形按钮2", QRect(552, 28, 31, 23) },
        { "图形按钮3", QRect(416, 28, 31, 23) },
        { "图形按钮4", QRect(509, 28, 31, 23) },
        { "歌曲播放时间", QRect(634, -2, 32, 14) },
        { "歌曲总时间", QRect(585, -2, 32, 14) },
        { "透明标签3", QRect(53, 31, 169, 12) },
        { "透明标签4", QRect(241, 31, 160, 12) },
        { "透明标签1", QRect(96, 81, 180, 24) },
        { "透明标签2", QRect(105, 155, 208, 227) },
    };
    for (const auto& [name, place] : places)
        EXPECT_EQ(child<QWidget>(name)->geometry(), place) << name;
    EXPECT_EQ(child<QWidget>("图片框1")->pos(), QPoint(9, 6));

    EXPECT_EQ(list()->headerItem()->text(0), QStringLiteral("集数"));
    EXPECT_EQ(list()->headerItem()->text(1), QStringLiteral("标题"));
    EXPECT_EQ(list()->headerItem()->text(2), QStringLiteral("更新"));
    EXPECT_EQ(list()->columnWidth(0), 44);
    EXPECT_EQ(list()->columnWidth(1), 200);
    EXPECT_TRUE(list()->isColumnHidden(2));

    auto* position = child<QSlider>("滑块条1");
    // The slider starts at 1, not 0; the seek test further down counts from this value.
    EXPECT_EQ(std::tuple(position->minimum(), position->maximum(), position->value()), std::tuple(1, 100, 1));
    auto* volume = child<QSlider>("滑块条2");
    EXPECT_EQ(std::tuple(volume->minimum(), volume->maximum(), volume->value()), std::tuple(0, 100, 80));
    EXPECT_TRUE(button(1)->isCheckable());
    EXPECT_TRUE(button(2)->isCheckable());
    EXPECT_FALSE(button(3)->isCheckable());
    // Nothing plays yet, so there is nothing to poll.
    EXPECT_FALSE(poll()->isActive());
    EXPECT_EQ(labelText("歌曲播放时间"), QStringLiteral("00:00"));
    EXPECT_EQ(labelText("歌曲总时间"), QStringLiteral("00:00"));
    EXPECT_EQ(list()->topLevelItem(1)->text(1), QStringLiteral("第2集.mp3"));
}

TEST_F(PlayerPageTest, RowsKeepTheirAddressBytesExactly)
{
    // A GBK address whose bytes do not all decode must come back unchanged.
    const std::string address = "http://127.0.0.1/play/geturl.asp?filename=" + gbkFromUtf8("第4集") + "\xff\x80";
    m_page->appendEpisode(4, gbkFromUtf8("第4集.mp3"), address);
    // Three rows come from SetUp, so episode 4 is in row 3.
    EXPECT_EQ(m_page->episodeAddress(3), address);
    EXPECT_EQ(m_page->episodeName(3), gbkFromUtf8("第4集.mp3"));
    m_page->clearEpisodes();
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    // A row that does not exist gives an empty address, so callers may ask without checking the
    // count first.
    EXPECT_EQ(m_page->episodeAddress(0), "");
}

TEST_F(PlayerPageTest, DoubleClickLoadsTheEpisodePageThenPlaysTheTelecomLine)
{
    doubleClickRow(1);
    // Checked before any wait: the index changes during the click itself, while the player gets
    // its address only after the episode page has arrived.
    EXPECT_EQ(m_rig.session.EpisodeIndex, 1);
    EXPECT_EQ(m_desktop.clickSounds(), 1);
    ASSERT_TRUE(waitForUrls(1));
    // The order matters: the old sound stops first, the mute is lifted, and the new address comes
    // last.
    EXPECT_EQ(m_player.calls, (std::vector<std::string> { "stop", "mute off", "url " + telecomAddress(2) }));
    EXPECT_TRUE(poll()->isActive());
    EXPECT_EQ(poll()->interval(), 1000);
    EXPECT_EQ(labelText("透明标签3"), QStringLiteral("第2集.mp3"));
    EXPECT_TRUE(m_desktop.messages.isEmpty());
    // The play count travels separately from the start of the player, so its request may still be
    // on the way when the address has been handed over.
    ASSERT_TRUE(waitFor([&] { return m_server.paths().size() >= 2; }, WaitBoundMs));
    EXPECT_EQ(m_server.paths(), (std::vector<std::string> { "/ep/2.htm", "/maker/?bofangcishu" }));
    // The play-count page resolves to nothing: no second start.
    settle(300);
    EXPECT_EQ(m_player.urls().size(), 1u);
}

TEST_F(PlayerPageTest, NetcomTakesTheFirstLine)
{
    m_state.listeningLine = ListeningLine::Netcom;
    // Return on the list takes the chosen row down the same path as a double-click. With Netcom
    // the base is url[1], so the host differs from the one telecomAddress gives.
    m_page->selectEpisode(0);
    QTest::keyClick(list(), Qt::Key_Return);
    ASSERT_TRUE(waitForUrls(1));
    EXPECT_EQ(m_player.url, "http://wt.tingshu.test/media/1.mp3?key=7");
}

TEST_F(PlayerPageTest, NextOnTheLastRowFailsAndTheLastEpisodeGoesOn)
{
    doubleClickRow(2);
    ASSERT_TRUE(waitForUrls(1));
    ASSERT_TRUE(poll()->isActive());
    // The number of calls is kept so that the failed step can be shown to send the player nothing,
    // not even a stop.
    const size_t callsBefore = m_player.calls.size();

    QTest::mouseClick(button(4), Qt::LeftButton);
    EXPECT_EQ(m_desktop.messages, QStringList { QStringLiteral("获取失败") });
    // Nothing changes: the episode reached, the row chosen, and the episode that plays,
    // which the page still follows.
    EXPECT_EQ(m_rig.session.EpisodeIndex, 2);
    EXPECT_EQ(m_page->currentRow(), 2);
    EXPECT_TRUE(poll()->isActive());
    EXPECT_EQ(m_player.calls.size(), callsBefore);

    QTest::mouseClick(button(3), Qt::LeftButton);
    EXPECT_EQ(m_rig.session.EpisodeIndex, 1);
    // The calls were not cleared, so the second address in all is the one the previous button led
    // to.
    ASSERT_TRUE(waitForUrls(2));
    EXPECT_EQ(m_player.url, telecomAddress(2));
    EXPECT_EQ(m_desktop.messages.size(), 1);
}

TEST_F(PlayerPageTest, PreviousOnTheFirstRowFailsAndTheBookGoesOnFromTheEpisodeThatPlays)
{
    doubleClickRow(0);
    ASSERT_TRUE(waitForUrls(1));
    QTest::mouseClick(button(3), Qt::LeftButton);
    EXPECT_EQ(m_desktop.messages, QStringList { QStringLiteral("获取失败") });
    EXPECT_EQ(m_rig.session.EpisodeIndex, 0);
    EXPECT_EQ(m_page->currentRow(), 0);

    // The first episode ends by itself: the second follows, not a row the failed step
    // pointed at.
    m_player.playing();
    m_player.endByItself();
    // The index moves from 0 to 1 as soon as the end is reported; the address follows after the
    // page for row 1 has been loaded.
    EXPECT_EQ(m_rig.session.EpisodeIndex, 1);
    ASSERT_TRUE(waitForUrls(2));
    EXPECT_EQ(m_player.url, telecomAddress(2));
    EXPECT_EQ(m_desktop.messages.size(), 1);
}

TEST_F(PlayerPageTest, DoubleClickBelowTheRowsDoesNothing)
{
    doubleClickRow(1);
    ASSERT_TRUE(waitForUrls(1));
    m_player.playing();
    // Both recorders start afresh here, so the counts below cover only what happens after this
    // point.
    m_player.calls.clear();
    m_desktop.clear();
    const QPoint belowTheRows(20, list()->viewport()->height() - 4);
    // Guards the premise of the test: three rows must leave free space at the bottom of the list,
    // or the click would hit an episode.
    ASSERT_EQ(list()->itemAt(belowTheRows), nullptr);
    doubleClickAt(belowTheRows);
    EXPECT_EQ(m_rig.session.EpisodeIndex, 1);
    EXPECT_EQ(m_page->currentRow(), 1);
    EXPECT_TRUE(m_desktop.messages.isEmpty());
    EXPECT_EQ(m_desktop.clickSounds(), 0);

    // The episode that plays ends by itself: the next one follows.
    m_player.endByItself();
    ASSERT_TRUE(waitForUrls(1));
    EXPECT_EQ(m_player.url, telecomAddress(3));
    m_player.calls.clear();

    // With no row chosen at all the same, and Enter too: nothing is asked for.
    list()->clearSelection();
    const size_t served = m_server.paths().size();
    doubleClickAt(belowTheRows);
    QTest::keyClick(list(), Qt::Key_Return);
    settle(300);
    EXPECT_TRUE(m_desktop.messages.isEmpty());
    // The one sound belongs to the automatic move to row 2 above. The double-click on the empty
    // space and the Return key add none.
    EXPECT_EQ(m_desktop.clickSounds(), 1);
    EXPECT_EQ(m_server.paths().size(), served);
    EXPECT_TRUE(m_player.calls.empty());
}

TEST_F(PlayerPageTest, ANewEpisodeUnmutesWhileTheMuteButtonStaysPressed)
{
    QTest::mouseClick(button(2), Qt::LeftButton);
    EXPECT_TRUE(button(2)->isChecked());
    EXPECT_TRUE(m_player.muted);

    doubleClickRow(0);
    ASSERT_TRUE(waitForUrls(1));
    // Player and button part ways on purpose here: starting an episode sends "mute off" but leaves
    // the button pressed. The next click therefore releases the button and sends "mute off" again,
    // although the player is already audible.
    EXPECT_FALSE(m_player.muted);
    EXPECT_TRUE(button(2)->isChecked());

    QTest::mouseClick(button(2), Qt::LeftButton);
    EXPECT_FALSE(button(2)->isChecked());
    EXPECT_EQ(m_player.calls.back(), "mute off");
}

TEST_F(PlayerPageTest, ThePageMirrorsThePlayerAndMovesOnWhenTheEpisodeEndsByItself)
{
    doubleClickRow(0);
    ASSERT_TRUE(waitForUrls(1));
    m_player.positionText = QStringLiteral("00:07");
    m_player.durationText = QStringLiteral("03:20");
    m_player.durationSeconds = QStringLiteral("200.5");
    m_player.position = 7.9;
    m_player.playing();
    // One poll copies the player's state to the page. Fractions are cut off, not rounded: a
    // duration of 200.5 gives a maximum of 200, and a position of 7.9 gives the value 7.
    tick();
    EXPECT_EQ(labelText("歌曲播放时间"), QStringLiteral("00:07"));
    EXPECT_EQ(labelText("歌曲总时间"), QStringLiteral("03:20"));
    EXPECT_EQ(labelText("透明标签4"), QStringLiteral("正在播放"));
    auto* position = child<QSlider>("滑块条1");
    EXPECT_EQ(position->maximum(), 200);
    EXPECT_EQ(position->value(), 7);
    EXPECT_TRUE(button(1)->isChecked());
    // The page's own writing of the slider is no seek.
    EXPECT_EQ(std::count_if(m_player.calls.begin(), m_player.calls.end(),
                  [](const std::string& call) { return call.rfind("seek", 0) == 0; }),
        0);

    const int soundsBefore = m_desktop.clickSounds();
    m_player.endByItself();
    // Still the same call, before the next page can have arrived: the page shows the stop first
    // and changes only when the following episode resolves.
    EXPECT_EQ(labelText("透明标签4"), QStringLiteral("已停止"));
    EXPECT_FALSE(button(1)->isChecked());
    EXPECT_EQ(m_desktop.clickSounds(), soundsBefore + 1);
    EXPECT_EQ(m_rig.session.EpisodeIndex, 1);
    EXPECT_EQ(m_page->currentRow(), 1);
    ASSERT_TRUE(waitForUrls(2));
    EXPECT_EQ(m_player.url, telecomAddress(2));
    EXPECT_TRUE(poll()->isActive());
}

TEST_F(PlayerPageTest, AStopOnRequestShowsStoppedAndNeverStartsTheNextEpisode)
{
    doubleClickRow(0);
    ASSERT_TRUE(waitForUrls(1));
    // The play count of the first episode must be in before the stop, so that nothing from the
    // start is still under way when the counts below are taken.
    ASSERT_TRUE(waitFor([&] { return m_server.requestsFor("/maker/?bofangcishu") == 1; }, WaitBoundMs));
    m_player.playing();
    // The radio's stop button, or a station started from the radio page.
    m_player.stop();
    // The poll sees a stopped player here too, but unlike an end by itself this must not move the
    // index or load a page.
    tick();
    EXPECT_EQ(labelText("透明标签4"), QStringLiteral("已停止"));
    EXPECT_FALSE(button(1)->isChecked());
    settle(300);
    EXPECT_EQ(m_rig.session.EpisodeIndex, 0);
    EXPECT_EQ(m_player.urls().size(), 1u);
    EXPECT_EQ(pageRequests(), 1);
}

TEST_F(PlayerPageTest, AfterTheLastRowTheTimerStopsWithoutAMessage)
{
    doubleClickRow(2);
    ASSERT_TRUE(waitForUrls(1));
    ASSERT_TRUE(waitFor([&] { return m_server.paths().size() >= 2; }, WaitBoundMs));
    m_player.endByItself();
    EXPECT_FALSE(poll()->isActive());
    // The index runs one past the last row, from 2 to 3, when the book ends by itself. The next
    // button on the last row behaves differently: it leaves the index at 2 and shows a message.
    EXPECT_EQ(m_rig.session.EpisodeIndex, 3);
    EXPECT_EQ(labelText("透明标签4"), QStringLiteral("已停止"));
    settle(300);
    EXPECT_TRUE(m_desktop.messages.isEmpty());
    EXPECT_EQ(pageRequests(), 1);
    EXPECT_EQ(m_player.urls().size(), 1u);
}

// One case of the parameterised test. The name becomes part of the test's name, so it must be
// unique and made of letters and digits. The page is a plain function pointer, which a lambda
// without captures converts to, so the page is built when the test asks for it.
struct PagePlayingNothing {
    const char* name;
    std::string (*page)();
};

// Takes over the fixture with its three rows and adds the parameter, so the page under test
// becomes row 3.
class PlayerPageFailureTest : public PlayerPageTest, public testing::WithParamInterface<PagePlayingNothing> { };

// A page whose script is missing, whose chosen line is missing, or whose line would
// have the player open a local file: the episode playing stops and the page says why.
TEST_P(PlayerPageFailureTest, AnEpisodePageWithoutAnAddressOnTheLineShowsTheFailure)
{
    m_server.serve("/ep/4.htm", GetParam().page(), "text/html; charset=gb2312");
    m_page->appendEpisode(4, gbkFromUtf8("第4集.mp3"), m_server.address("/ep/4.htm"));
    doubleClickRow(0);
    ASSERT_TRUE(waitForUrls(1));
    // The count for row 0 is awaited first. The same number at the end then proves that the page
    // without an address was not counted as a play.
    ASSERT_TRUE(waitFor([&] { return m_server.requestsFor("/maker/?bofangcishu") == 1; }, WaitBoundMs));
    m_player.playing();
    m_player.calls.clear();

    doubleClickRow(3);
    ASSERT_TRUE(waitFor(
        [&] { return labelText("透明标签4") == QStringLiteral("播放失败！没有找到本线路的播放地址"); }, WaitBoundMs));
    EXPECT_EQ(m_server.requestsFor("/ep/4.htm"), 1u);
    // A lone stop: neither "mute off" nor an address is sent, so both must come after the page has
    // been resolved.
    EXPECT_EQ(m_player.calls, std::vector<std::string> { "stop" });
    EXPECT_EQ(labelText("透明标签3"), QStringLiteral("第4集.mp3"));
    EXPECT_FALSE(button(1)->isChecked());
    EXPECT_FALSE(poll()->isActive());
    settle(300);
    EXPECT_EQ(m_server.requestsFor("/maker/?bofangcishu"), 1);
    EXPECT_EQ(m_rig.session.EpisodeIndex, 3);

    // The next episode that resolves clears the failure.
    doubleClickRow(1);
    ASSERT_TRUE(waitForUrls(1));
    EXPECT_EQ(m_player.url, telecomAddress(2));
    EXPECT_EQ(labelText("透明标签4"), QStringLiteral("正在连接..."));
}

INSTANTIATE_TEST_SUITE_P(Pages, PlayerPageFailureTest,
    testing::Values(
        PagePlayingNothing { "NoMediaScript", [] { return gbkFromUtf8("<html><body>本集暂停收听</body></html>"); } },
        PagePlayingNothing { "NoTelecomLine",
            [] {
                std::string page = episodePage(4);
                // The second argument of erase is a length, hence the difference of the two
                // positions. The url[2] line goes while url[1] and url[3] stay, so an address for
                // the other line is present but must not be used in its place.
                page.erase(page.find("url[2]="), page.find("url[3]=") - page.find("url[2]="));
                return page;
            } },
        PagePlayingNothing { "LocalFileOnTheLine",
            [] {
                std::string page = episodePage(4);
                // Ten is the length of the text searched for, the scheme and the start of the
                // host. The base of the Telecom line then has the file scheme and the rest of the
                // page is unchanged.
                page.replace(page.find("http://dx."), 10, "file:///");
                return page;
            } }),
    [](const testing::TestParamInfo<PagePlayingNothing>& info) { return std::string(info.param.name); });

TEST_F(PlayerPageTest, PlayPauseButtonDrivesThePlayerAndTheTimer)
{
    // No episode has been chosen, so the click is a bare play without a page request or an
    // address. The timer follows the button: on with play, off with pause.
    QTest::mouseClick(button(1), Qt::LeftButton);
    EXPECT_TRUE(button(1)->isChecked());
    EXPECT_EQ(m_player.calls, std::vector<std::string> { "play" });
    EXPECT_TRUE(poll()->isActive());
    QTest::mouseClick(button(1), Qt::LeftButton);
    EXPECT_FALSE(button(1)->isChecked());
    EXPECT_EQ(m_player.calls.back(), "pause");
    EXPECT_FALSE(poll()->isActive());
}

TEST_F(PlayerPageTest, TheUsersSliderMovesSeekAndSetTheVolume)
{
    auto* volume = child<QSlider>("滑块条2");
    // triggerAction moves the slider as a user would, while setValue would not report a user
    // action. A page step is 10, so the volume goes from 80 to 70.
    volume->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(m_player.calls.back(), "volume 70");
    auto* position = child<QSlider>("滑块条1");
    position->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The slider stands at its minimum of 1, and a page step of 10 takes it to 11.
    EXPECT_EQ(m_player.calls.back(), "seek 11");
}

TEST_F(PlayerPageTest, RightClickOpensTheMenuOnlyOnARow)
{
    auto* menu = child<QMenu>("小说播放列表");
    // Separators become dashes, so a single comparison covers the entries, their order and their
    // grouping.
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts.join(u' '),
        QStringLiteral("播放小说 收藏小说 收藏列表 下载小说 - 搜索小说 有声小说 应用中心 - 打包下载 切换线路 - 倍速 "
                       "跳过片头 跳过片尾"));

    const auto rightClick = [&](const QPoint& at) {
        QTest::mousePress(list()->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(list()->viewport(), Qt::RightButton, {}, at);
        // The press chooses the row, but the menu opens on an event of its own, which is sent by
        // hand here. It needs the global position as well as the one in the viewport.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &event);
    };
    rightClick(QPoint(20, list()->viewport()->height() - 4));
    EXPECT_FALSE(menu->isVisible());
    rightClick(rowCentre(1));
    EXPECT_EQ(m_page->currentRow(), 1);
    // The test gets this far with the menu open, so opening it must not block. It is hidden again
    // below so that no popup is left to catch later input.
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}

TEST_F(PlayerPageTest, MenuEntriesReachTheirPagesAndDialogs)
{
    auto* menu = child<QMenu>("小说播放列表");
    // Text without a matching entry triggers nothing. The call list then stays empty and the
    // comparison below fails with the text printed.
    const auto trigger = [&](const QString& text) {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                action->trigger();
    };
    const std::pair<QString, std::string> entries[] = {
        { QStringLiteral("收藏列表"), RecordingNavigation::switched(DirectSwitch::PlayerToFavourites) },
        { QStringLiteral("下载小说"), RecordingNavigation::shown(PageTarget::Download) },
        { QStringLiteral("搜索小说"), RecordingNavigation::shown(PageTarget::Search) },
        { QStringLiteral("有声小说"), RecordingNavigation::shown(PageTarget::CatalogueNovels) },
        { QStringLiteral("应用中心"), RecordingNavigation::switched(DirectSwitch::PlayerToAppCentre) },
        { QStringLiteral("打包下载"), RecordingNavigation::shown(PageTarget::Download) },
        { QStringLiteral("切换线路"), "openLineDialog" },
    };
    for (const auto& [text, call] : entries) {
        m_navigation.calls.clear();
        trigger(text);
        EXPECT_EQ(m_navigation.calls, std::vector<std::string> { call }) << text.toStdString();
    }

    m_page->selectEpisode(2);
    trigger(QStringLiteral("播放小说"));
    EXPECT_EQ(m_rig.session.EpisodeIndex, 2);
    ASSERT_TRUE(waitForUrls(1));
    EXPECT_EQ(m_player.url, telecomAddress(3));
}

TEST_F(PlayerPageTest, KeepingAFavouriteHandsOverTheBookAndTheCurrentRow)
{
    auto* menu = child<QMenu>("小说播放列表");
    QAction* keep = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("收藏小说"))
            keep = action;
    ASSERT_NE(keep, nullptr);

    keep->trigger();
    // With no row chosen the position is handed over as the text "-1", and the dialog opens all
    // the same.
    EXPECT_EQ(m_state.PendingFavourite.position, "-1");
    EXPECT_EQ(m_navigation.calls, std::vector<std::string> { "openFavouriteDialog" });

    m_page->selectEpisode(1);
    keep->trigger();
    EXPECT_EQ(m_state.PendingFavourite.name, gbkFromUtf8("三国演义"));
    EXPECT_EQ(m_state.PendingFavourite.position, "1");
    EXPECT_EQ(m_state.PendingFavourite.bookPageAddress, "http://127.0.0.1/yousheng/7/play_7_0.htm");
    EXPECT_EQ(m_state.PendingFavourite.coverAddress, "http://127.0.0.1/pic/7.gif");
}

// Compares the whole text and looks at the menu's own entries, not into submenus; gives null when
// nothing matches. The speeds are therefore searched for in the speed button's menu and not in the
// list's.
QAction* menuAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

TEST_F(PlayerPageTest, TheSpeedIsChosenShownAndPlayedAndBecomesTheDefault)
{
    auto* speedButton = child<QToolButton>("倍速按钮");
    EXPECT_EQ(speedButton->text(), QStringLiteral("1.0x"));
    QStringList offered;
    for (QAction* action : speedButton->menu()->actions())
        offered << action->text();
    EXPECT_EQ(offered.join(u' '), QStringLiteral("0.75x 1.0x 1.25x 1.5x 1.75x 2.0x 2.5x"));
    // The same speeds from the list's menu.
    QAction* fromListMenu = menuAction(child<QMenu>("小说播放列表"), QStringLiteral("倍速"));
    ASSERT_NE(fromListMenu, nullptr);
    // Both places hold the same menu object, so the two cannot offer different speeds.
    EXPECT_EQ(fromListMenu->menu(), speedButton->menu());

    menuAction(speedButton->menu(), QStringLiteral("1.5x"))->trigger();
    EXPECT_EQ(speedButton->text(), QStringLiteral("1.5x"));
    // Chosen while nothing plays, the speed is kept as the default and reaches the player with the
    // next start. The 2.5x further down is chosen during play and applies at once.
    EXPECT_DOUBLE_EQ(m_history.defaultSpeed(), 1.5);
    doubleClickRow(0);
    ASSERT_TRUE(waitForUrls(1));
    EXPECT_DOUBLE_EQ(m_player.speed(), 1.5);
    menuAction(speedButton->menu(), QStringLiteral("2.5x"))->trigger();
    EXPECT_DOUBLE_EQ(m_player.speed(), 2.5);
}

TEST_F(PlayerPageTest, BackAndForwardSkipFromTheButtonsAndTheArrowKeys)
{
    doubleClickRow(0);
    ASSERT_TRUE(waitForUrls(1));
    m_player.durationSeconds = QStringLiteral("600");
    m_player.playing();
    m_player.advanceTo(100);
    struct Case {
        std::function<void()> press;
        const char* seek;
    };
    // Back is 15 seconds and forward 30, both counted from 100: 85 and 130. The scripted player
    // stays at 100 after a seek, so the cases do not build on one another. The keys must work with
    // the list as the target and with the page.
    const Case cases[] = {
        { [&] { QTest::mouseClick(child<QToolButton>("后退按钮"), Qt::LeftButton); }, "seek 85" },
        { [&] { QTest::mouseClick(child<QToolButton>("快进按钮"), Qt::LeftButton); }, "seek 130" },
        { [&] { QTest::keyClick(list(), Qt::Key_Left); }, "seek 85" },
        { [&] { QTest::keyClick(list(), Qt::Key_Right); }, "seek 130" },
        { [&] { QTest::keyClick(m_page.get(), Qt::Key_Left); }, "seek 85" },
    };
    for (const Case& c : cases) {
        c.press();
        EXPECT_EQ(m_player.calls.back(), c.seek);
    }
    // Not before the start.
    m_player.advanceTo(5);
    // 5 minus 15 would be -10, which is held at 0.
    QTest::keyClick(list(), Qt::Key_Left);
    EXPECT_EQ(m_player.calls.back(), "seek 0");
}

TEST_F(PlayerPageTest, TheIntroSkipSetFromTheMenuStartsEveryEpisodeAfterIt)
{
    menuAction(child<QMenu>("小说播放列表"), QStringLiteral("跳过片头"))->trigger();
    // The dialog is found under the same name as its menu entry while it is still open, so the
    // entry must not wait for it to close. The value counts once the dialog is accepted.
    auto* dialog = m_page->findChild<QDialog*>(QStringLiteral("跳过片头"));
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QSpinBox*>(QStringLiteral("秒数"))->setValue(20);
    dialog->accept();
    EXPECT_EQ(m_page->sequencer().introSkip(), 20);

    doubleClickRow(0);
    ASSERT_TRUE(waitForUrls(1));
    EXPECT_DOUBLE_EQ(m_player.startedAt, 20);
    m_player.playing();
    m_player.endByItself();
    ASSERT_TRUE(waitForUrls(2));
    EXPECT_EQ(m_player.url, telecomAddress(2));
    // The skip holds for the episode that follows by itself as well, not just for the one the user
    // started.
    EXPECT_DOUBLE_EQ(m_player.startedAt, 20);
}

TEST_F(PlayerPageTest, ABookHeardBeforeOffersToContinueWhereItStopped)
{
    HistoryRecord heard;
    // The record is found again by this address, so it must equal that of the current book. Fields
    // not set here keep their defaults.
    heard.bookPageAddress = m_rig.session.CurrentBook.bookPageAddress;
    heard.episodeIndex = 1;
    heard.position = 65;
    heard.speed = 1.25;
    heard.outroSkip = 12;
    m_history.remember(heard);
    m_page->bookOpened();

    EXPECT_EQ(m_page->currentRow(), 1);
    // Index 1 is shown by its episode name, and 65 seconds as 01:05.
    EXPECT_EQ(labelText("续播标签"), QStringLiteral("上次听到 第2集 01:05"));
    EXPECT_TRUE(child<QToolButton>("继续播放")->isVisible());
    EXPECT_EQ(child<QToolButton>("倍速按钮")->text(), QStringLiteral("1.25x"));
    EXPECT_EQ(m_page->sequencer().outroSkip(), 12);

    // Enter on the list while the offer shows continues at the stored position.
    QTest::keyClick(list(), Qt::Key_Return);
    ASSERT_TRUE(waitForUrls(1));
    EXPECT_EQ(m_player.url, telecomAddress(2));
    // The start is at the stored 65 seconds, and the stored speed of 1.25 goes to the player with
    // it. Once the episode starts the offer disappears.
    EXPECT_DOUBLE_EQ(m_player.startedAt, 65);
    EXPECT_DOUBLE_EQ(m_player.speed(), 1.25);
    EXPECT_FALSE(child<QToolButton>("继续播放")->isVisible());
}

TEST_F(PlayerPageTest, TheContinueButtonStartsTheEpisodeReachedAtItsPosition)
{
    HistoryRecord heard;
    heard.bookPageAddress = m_rig.session.CurrentBook.bookPageAddress;
    heard.episodeIndex = 2;
    heard.position = 3725;
    m_history.remember(heard);
    m_page->bookOpened();
    // From an hour on the hours are put in front without a leading zero: 3725 is 3600 + 2 * 60 +
    // 5, shown as 1:02:05.
    EXPECT_EQ(labelText("续播标签"), QStringLiteral("上次听到 第3集 1:02:05"));
    QTest::mouseClick(child<QToolButton>("继续播放"), Qt::LeftButton);
    ASSERT_TRUE(waitForUrls(1));
    EXPECT_EQ(m_player.url, telecomAddress(3));
    EXPECT_DOUBLE_EQ(m_player.startedAt, 3725);
}

TEST_F(PlayerPageTest, AFavouritesEpisodeStaysChosenAndIsOfferedOnlyWhereItWasHeard)
{
    HistoryRecord heard;
    heard.bookPageAddress = m_rig.session.CurrentBook.bookPageAddress;
    heard.episodeIndex = 2;
    heard.position = 30;
    m_history.remember(heard);
    m_page->selectEpisode(0);
    // The argument is the row the favourite chose. The history points at row 2, so row 0 stays
    // chosen and nothing is offered; when both name row 2, the offer appears.
    m_page->bookOpened(0);
    EXPECT_EQ(m_page->currentRow(), 0);
    EXPECT_FALSE(m_page->offersToContinue());
    m_page->selectEpisode(2);
    m_page->bookOpened(2);
    EXPECT_TRUE(m_page->offersToContinue());
    EXPECT_EQ(labelText("续播标签"), QStringLiteral("上次听到 第3集 00:30"));
}

TEST_F(PlayerPageTest, TheBookKeepsItsPlaceSpeedAndSkipsInTheHistory)
{
    m_page->bookOpened();
    EXPECT_FALSE(child<QToolButton>("继续播放")->isVisible());
    // The intro comes first, the outro second. Both are set before playing starts and must be in
    // the record that the pause writes.
    m_page->setSkips(10, 20);
    menuAction(child<QToolButton>("倍速按钮")->menu(), QStringLiteral("1.75x"))->trigger();
    doubleClickRow(1);
    ASSERT_TRUE(waitForUrls(1));
    m_player.playing();
    m_player.advanceTo(42.5);
    // The pause keeps the place.
    ASSERT_TRUE(button(1)->isChecked());
    QTest::mouseClick(button(1), Qt::LeftButton);
    ASSERT_EQ(m_player.calls.back(), "pause");
    // The record is looked up by the book's address, and null would mean that the pause stored
    // nothing. Index, name and position describe the episode reached; speed and skips belong to
    // the book.
    const HistoryRecord* kept = m_history.find(m_rig.session.CurrentBook.bookPageAddress);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->episodeIndex, 1);
    EXPECT_EQ(kept->episodeName, gbkFromUtf8("第2集.mp3"));
    EXPECT_DOUBLE_EQ(kept->position, 42.5);
    EXPECT_DOUBLE_EQ(kept->speed, 1.75);
    EXPECT_EQ(kept->introSkip, 10);
    EXPECT_EQ(kept->outroSkip, 20);
    EXPECT_EQ(kept->title, gbkFromUtf8("三国演义"));
    EXPECT_GT(kept->lastHeard, 0);

    // A stop from elsewhere (the radio's, the tray's) keeps the place reached, not the
    // stopped player's zero.
    QTest::mouseClick(button(1), Qt::LeftButton);
    m_player.advanceTo(50);
    m_rig.session.stop();
    // Looked up afresh, as the stop may have stored the record anew since the pointer above was
    // taken.
    EXPECT_DOUBLE_EQ(m_history.find(m_rig.session.CurrentBook.bookPageAddress)->position, 50);
}

TEST_F(PlayerPageTest, ClosingThePageEndsTheProgram)
{
    m_page->close();
    // The whole list is compared, so closing must ask for the end of the program once and for no
    // other navigation.
    EXPECT_EQ(m_navigation.calls, std::vector<std::string> { "QuitProgram" });
}

} // namespace

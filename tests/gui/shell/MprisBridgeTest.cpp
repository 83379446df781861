// What the desktop's media controls learn from the listening session, and where their
// commands go: the bridge with the real radio page, its session and a scripted player.
#include "shell/MprisBridge.h"

#include "core/Gbk.h"
#include "gui/player/FakeMediaPlayer.h"
#include "gui/radio/RadioTestContext.h"
#include "mpris/CoverCache.h"
#include "player/PlayerPage.h"

#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Places the bridge between a real radio page's listening session and a scripted player, and
// checks both directions: what the bridge reports, and what its commands cause. A test starts a
// station by double-clicking a row of the list that SetUp loads; until then the bridge has nothing
// to show. Commands for the player end up in player.calls in the order they came, announcements
// are caught by signal spies, and requests to the program itself run callbacks that count in the
// fixture.
class MprisBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = std::make_unique<RadioPage>(context.ctx);
        page->resize(678, 388);
        page->show();
        // One station per line, as name and address parted by a pipe, in GBK. Row 0 is 甲台 and row
        // 1 is 乙台, the numbers startStation takes.
        page->loadCategory(toGbk(QStringLiteral("甲台|http://127.0.0.1:9/a\r\n乙台|http://127.0.0.1:9/b\r\n")),
            QStringLiteral("测试"));
        // The player plays at this volume, as set from the player page's slider.
        context.rig.session.setVolume(volume);
    }

    void startStation(int row) { doubleClickRow(stationList(page.get()), row); }

    // The order of the members matters: the context is built on the player and the bridge on the
    // context's session, so each must be declared after what it uses. The page comes last and is
    // destroyed first.
    FakeMediaPlayer player;
    RadioTestContext context { player };
    QTemporaryDir cache;
    int raised = 0;
    int quits = 0;
    int volume = 80;
    bool bookHeard = false;
    int resumes = 0;
    // The callbacks read the fixture's members when they are called, so a test can change
    // bookHeard after the bridge has been built.
    MprisBridge bridge { context.rig.session,
        { [this] { ++raised; }, [this] { ++quits; }, [this] { return bookHeard; }, [this] { ++resumes; } },
        CoverCache(cache.path()) };
    std::unique_ptr<RadioPage> page;
};

TEST_F(MprisBridgeTest, NothingStartedIsNothingToControl)
{
    // The player reports playing although no station was started; the bridge must not take that
    // alone for something to control.
    player.playing();
    EXPECT_EQ(bridge.nowPlaying().kind, NowPlaying::Kind::Nothing);
    EXPECT_EQ(bridge.playingState(), PlayingState::Stopped);
    EXPECT_EQ(bridge.abilities(), ControlAbilities {});
}

TEST_F(MprisBridgeTest, StationShowsItsNameWithoutTheHint)
{
    QSignalSpy told(&bridge, &MprisSource::changed);
    startStation(1);
    ASSERT_EQ(player.url, "http://127.0.0.1:9/b");
    const NowPlaying item = bridge.nowPlaying();
    EXPECT_EQ(item.kind, NowPlaying::Kind::Station);
    EXPECT_EQ(item.title, QStringLiteral("乙台"));
    // With no stream title, title and album both carry the station's name.
    EXPECT_EQ(item.album, QStringLiteral("乙台"));
    EXPECT_EQ(item.lengthUs, 0);
    EXPECT_TRUE(item.artUrl.isEmpty());
    EXPECT_GE(told.count(), 1);
    // It plays and pauses, but has no seeking, next or previous.
    EXPECT_EQ(bridge.abilities(), (ControlAbilities { true, true, false, false, false }));
}

TEST_F(MprisBridgeTest, StreamTitleNamesTheTrackUntilTheNextStation)
{
    startStation(0);
    bridge.setStreamTitle(QStringLiteral("晚间新闻"));
    EXPECT_EQ(bridge.nowPlaying().title, QStringLiteral("晚间新闻"));
    EXPECT_EQ(bridge.nowPlaying().album, QStringLiteral("甲台"));
    // An empty stream title takes the old one away, and the station's name returns.
    bridge.setStreamTitle(QString());
    EXPECT_EQ(bridge.nowPlaying().title, QStringLiteral("甲台"));
    bridge.setStreamTitle(QStringLiteral("晚间新闻"));
    // Starting another station must drop the title by itself, since nobody clears it here.
    startStation(1);
    EXPECT_EQ(bridge.nowPlaying().title, QStringLiteral("乙台"));
}

TEST_F(MprisBridgeTest, PlayingStateFollowsThePlayer)
{
    startStation(0);
    const struct {
        PlaybackState state;
        PlayingState shown;
    } cases[] = {
        { PlaybackState::Loading, PlayingState::Playing },
        { PlaybackState::Playing, PlayingState::Playing },
        { PlaybackState::Paused, PlayingState::Paused },
        { PlaybackState::Stopped, PlayingState::Stopped },
        { PlaybackState::Ended, PlayingState::Stopped },
        { PlaybackState::Failed, PlayingState::Stopped },
    };
    for (const auto& c : cases) {
        // A new spy in each round counts the signals of that state only. One is expected even when
        // the shown state stays the same, as from Loading to Playing.
        QSignalSpy told(&bridge, &MprisSource::changed);
        player.setState(c.state, QString());
        EXPECT_EQ(bridge.playingState(), c.shown) << int(c.state);
        EXPECT_EQ(told.count(), 1) << int(c.state);
    }
}

TEST_F(MprisBridgeTest, CommandsOnAStationReachThePlayer)
{
    startStation(0);
    // Starting the station has already left calls in the list, which would spoil the exact
    // comparison below.
    player.calls.clear();
    QSignalSpy seeks(&bridge, &MprisSource::seeked);
    bridge.pause();
    bridge.play();
    bridge.next();
    bridge.previous();
    // The player seeks in whole seconds: 12'500'000 microseconds become second 12, and the seeked
    // signal reports 12'000'000, the place reached and not the one asked for.
    bridge.seekTo(12'500'000);
    bridge.setVolume(0.5);
    bridge.stop();
    // Seven commands leave five calls, because next and previous mean nothing on a station. The
    // volume fraction 0.5 arrives as 50.
    EXPECT_EQ(player.calls, (std::vector<std::string> { "pause", "play", "seek 12", "volume 50", "stop" }));
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_EQ(seeks.first().first().toLongLong(), 12'000'000);
}

TEST_F(MprisBridgeTest, VolumeAndRateAreWhatThePlayerPlaysAt)
{
    startStation(0);
    // SetUp's 80 out of 100 is reported as a fraction.
    EXPECT_DOUBLE_EQ(bridge.volume(), 0.8);
    bridge.setRate(1.3);
    // The nearest of the player's speeds.
    EXPECT_DOUBLE_EQ(player.speed(), 1.25);
    EXPECT_DOUBLE_EQ(bridge.rate(), 1.25);
    EXPECT_DOUBLE_EQ(bridge.minimumRate(), 0.75);
    EXPECT_DOUBLE_EQ(bridge.maximumRate(), 2.5);
}

TEST_F(MprisBridgeTest, VolumeFromTheDesktopMovesThePlayerPagesSlider)
{
    PlayerPage playerPage(context.ctx);
    // Tells the bridge about the page, whose slider must then follow the volume set from the
    // desktop.
    bridge.watchPlayerPage(&playerPage);
    auto* slider = playerPage.findChild<QSlider*>(QStringLiteral("滑块条2"));
    ASSERT_NE(slider, nullptr);
    player.calls.clear();
    // The slider's own value still reaches the player, which plays at full volume until then.
    bridge.setVolume(0.8);
    bridge.setVolume(0.35);
    EXPECT_EQ(slider->value(), 35);
    EXPECT_EQ(player.calls, (std::vector<std::string> { "volume 80", "volume 35" }));
}

TEST_F(MprisBridgeTest, ListenersMovesOnThePlayerPageAreTold)
{
    PlayerPage playerPage(context.ctx);
    bridge.watchPlayerPage(&playerPage);
    QSignalSpy told(&bridge, &MprisSource::changed);
    QSignalSpy seeks(&bridge, &MprisSource::seeked);
    playerPage.findChild<QSlider*>(QStringLiteral("滑块条2"))->setValue(60);
    EXPECT_EQ(told.count(), 1);
    playerPage.chooseSpeed(1.5);
    // The spy keeps counting: one signal for the volume and one for the speed.
    EXPECT_EQ(told.count(), 2);
    // This slider counts in seconds, so 42 is announced as 42'000'000 microseconds.
    playerPage.findChild<QSlider*>(QStringLiteral("滑块条1"))->setValue(42);
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_EQ(seeks.first().first().toLongLong(), 42'000'000);
}

TEST_F(MprisBridgeTest, PlayWithNothingLoadedGoesOnWithTheBookHeardLast)
{
    // No book heard yet: nothing to play, and Play does nothing.
    EXPECT_FALSE(bridge.abilities().canPlay);
    // The ability is worked out anew on each request, so the changed flag shows without any
    // signal.
    bookHeard = true;
    EXPECT_TRUE(bridge.abilities().canPlay);
    bridge.play();
    EXPECT_EQ(resumes, 1);
    // The bridge hands the resuming to the callback and gives the player no address itself.
    EXPECT_TRUE(player.url.empty());
    // Once a station plays, Play is the player's own again.
    startStation(0);
    bridge.play();
    // bookHeard is still true, yet the count stays at 1: a loaded station comes before the last
    // book.
    EXPECT_EQ(resumes, 1);
}

TEST_F(MprisBridgeTest, RaiseAndQuitGoToTheProgram)
{
    bridge.raise();
    bridge.quit();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(quits, 1);
}

}

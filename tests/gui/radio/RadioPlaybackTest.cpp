// The radio page playing through the real libmpv player (null audio output) from a
// stations/ folder that points at the local stand-in's streams.
#include "DemoSite.h"
#include "RadioTestContext.h"
#include "core/ProgramPaths.h"
#include "mpv/MpvMediaPlayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Passes every call on to the real player and notes the order of the calls; the real
// player's reports come out of it as its own.
class CallOrderPlayer : public MediaPlayer {
public:
    // The wrapped player is held by reference and not owned, so it has to outlive this object.
    explicit CallOrderPlayer(MediaPlayer& real)
        : m_real(real)
    {
        // Each signal is connected to the same signal of this object, which emits it again with
        // its arguments. A listener that knows only the wrapper would otherwise hear nothing of
        // what the real player reports.
        connect(&real, &MediaPlayer::stateChanged, this, &MediaPlayer::stateChanged);
        connect(&real, &MediaPlayer::endedByItself, this, &MediaPlayer::endedByItself);
        connect(&real, &MediaPlayer::stoppedOnRequest, this, &MediaPlayer::stoppedOnRequest);
        connect(&real, &MediaPlayer::failed, this, &MediaPlayer::failed);
        connect(&real, &MediaPlayer::positionChanged, this, &MediaPlayer::positionChanged);
        connect(&real, &MediaPlayer::durationChanged, this, &MediaPlayer::durationChanged);
        connect(&real, &MediaPlayer::streamTitleChanged, this, &MediaPlayer::streamTitleChanged);
    }
    void setURL(const std::string& address) override
    {
        // The note is made before the call is passed on, so the list keeps the order in which
        // calls arrive even if the real player reports something while it handles one.
        calls.push_back("setURL " + address);
        m_real.setURL(address);
    }
    // Play and pause go through without a note. Tests compare the whole list for equality, so
    // noting them here would change the lists they expect.
    void play() override { m_real.play(); }
    void pause() override { m_real.pause(); }
    void stop() override
    {
        calls.push_back("stop");
        m_real.stop();
    }
    [[nodiscard]] int PlayState() const override { return m_real.PlayState(); }
    [[nodiscard]] PlaybackState playbackState() const override { return m_real.playbackState(); }
    [[nodiscard]] QString streamTitle() const override { return m_real.streamTitle(); }
    [[nodiscard]] bool mute() const override { return m_real.mute(); }
    void setMute(bool muted) override { m_real.setMute(muted); }
    void setVolume(int volume) override { m_real.setVolume(volume); }
    void setCurrentPosition(int seconds) override { m_real.setCurrentPosition(seconds); }
    [[nodiscard]] double currentPosition() const override { return m_real.currentPosition(); }
    [[nodiscard]] QString currentPositionString() const override { return m_real.currentPositionString(); }
    [[nodiscard]] QString durationString() const override { return m_real.durationString(); }
    [[nodiscard]] QString durationInfo() const override { return m_real.durationInfo(); }
    [[nodiscard]] QString status() const override { return m_real.status(); }

    // Entries are "stop" or "setURL " followed by the address, oldest first. A test clears the
    // list just before the step it wants to look at.
    std::vector<std::string> calls;

private:
    MediaPlayer& m_real;
};

const QString playingText = QStringLiteral("正在播放");
const QString stoppedText = QStringLiteral("已停止");
// An upper limit, not a delay: the waits return as soon as their condition holds, so only a
// failing test takes the full 20 seconds.
constexpr int patienceMs = 20000;

// Builds a chain in which each part leans on the one before: site, station file, real player, call
// recorder, context, page. SetUp makes them in that order and TearDown undoes it from the page
// backwards.
class RadioPlaybackTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_site.start());
        ASSERT_TRUE(m_programFolder.isValid());
        setProgramDir(m_programFolder.path().toStdString());

        // The popular list, which the page shows when it opens, points at the stand-in.
        const QDir program(m_programFolder.path());
        ASSERT_TRUE(program.mkpath(QStringLiteral("stations")));
        QFile hot(program.filePath(QStringLiteral("stations/feature-music.txt")));
        ASSERT_TRUE(hot.open(QIODevice::WriteOnly));
        // One station per line as name|address, ended by CRLF. The order matters, because the
        // tests pick stations by row: 0 and 1 are live streams, 2 is the dead one.
        const std::string table = "本地一台|" + m_site.base() + "/radio/live/1\r\n" + "本地二台|" + m_site.base()
            + "/radio/live/2\r\n" + "本地坏台|" + m_site.base() + "/radio/dead\r\n";
        hot.write(table.data(), static_cast<qint64>(table.size()));
        // Closing flushes the buffered bytes to disk before the page is built and reads its list.
        hot.close();

        MpvMediaPlayer::Options options;
        options.nullAudio = true;
        // Well below the 20 seconds the tests wait, so a connection that stalls can turn into a
        // failure report before the wait gives up.
        options.networkTimeoutSeconds = 5;
        m_mpv = MpvMediaPlayer::create(options);
        ASSERT_NE(m_mpv, nullptr);
        m_player = std::make_unique<CallOrderPlayer>(*m_mpv);
        m_context = std::make_unique<RadioTestContext>(*m_player);
        // Replaces the closed loopback port that the context's constructor put there, and does so
        // before the page exists.
        m_context->state.sites.MakerSiteAddress = m_site.makerSite();
        m_page = std::make_unique<RadioPage>(m_context->ctx);
        m_page->show();
        // The page owns this widget; the pointer is good only until TearDown resets the page.
        m_list = stationList(m_page.get());
        ASSERT_EQ(m_list->topLevelItemCount(), 3);
    }

    void TearDown() override
    {
        // The page goes first because it uses the context, then the context because it was built
        // on the recorder, then the recorder because it refers to the real player. GoogleTest also
        // runs TearDown after a failed assertion in SetUp, and resetting a pointer that was never
        // filled does nothing.
        m_page.reset();
        m_context.reset();
        m_player.reset();
        m_mpv.reset();
        setProgramDir("");
        m_site.stop();
    }

    QLabel* statusLabel() { return pageLabel(m_page.get(), "透明标签2"); }
    QLabel* positionLabel() { return pageLabel(m_page.get(), "透明标签4"); }

    // Events are processed while waiting, so the player's reports and the page's ticks can reach
    // the label. The result is false on a timeout, and callers then print the text that was shown
    // instead.
    bool waitForStatus(const QString& text)
    {
        return QTest::qWaitFor([&] { return statusLabel()->text() == text; }, patienceMs);
    }

    // Looks for an exact match of the whole request target in the site's log, so a query string or
    // a longer path would not count.
    bool requested(const std::string& path) const
    {
        const auto log = m_site.requests();
        return std::any_of(log.begin(), log.end(), [&](const DemoSite::LoggedRequest& r) { return r.target == path; });
    }

    DemoSite m_site;
    QTemporaryDir m_programFolder;
    std::unique_ptr<MpvMediaPlayer> m_mpv;
    std::unique_ptr<CallOrderPlayer> m_player;
    std::unique_ptr<RadioTestContext> m_context;
    std::unique_ptr<RadioPage> m_page;
    QTreeWidget* m_list = nullptr;
};

TEST_F(RadioPlaybackTest, ADoubleClickPlaysTheStation)
{
    doubleClickRow(m_list, 0);
    ASSERT_TRUE(waitForStatus(playingText)) << statusLabel()->text().toStdString();
    EXPECT_TRUE(requested("/radio/live/1"));
    EXPECT_EQ(pageLabel(m_page.get(), "透明标签1")->text(),
        QStringLiteral("本地一台") + QString(16, QLatin1Char(' ')) + QStringLiteral("双击电台播放"));

    // The live stream moves on: the position shown changes while it plays.
    const QString first = positionLabel()->text();
    EXPECT_TRUE(QTest::qWaitFor([&] { return positionLabel()->text() != first; }, patienceMs)) << first.toStdString();
    EXPECT_EQ(statusLabel()->text(), playingText);
    EXPECT_TRUE(m_context->desktop.messages.isEmpty());
}

TEST_F(RadioPlaybackTest, StartingAnotherStationStopsTheOneThatPlays)
{
    doubleClickRow(m_list, 0);
    ASSERT_TRUE(waitForStatus(playingText));
    // Drops the calls that started the first station, leaving only those made by the switch.
    m_player->calls.clear();

    doubleClickRow(m_list, 1);
    const std::string second = m_site.base() + "/radio/live/2";
    // Checked without waiting, so the page has to make both calls while it handles the
    // double-click, and the stop has to come before the new address.
    EXPECT_EQ(m_player->calls, std::vector<std::string>({ "stop", "setURL " + second }));
    EXPECT_EQ(m_mpv->URL(), second);
    // The label still shows the first station's state until the next tick, so wait
    // for the second stream to be asked for and to play.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The status text alone would already be true for the first station. The logged
            // request ties the result to the second one, and the player and the label must then
            // both say it plays.
            return requested("/radio/live/2") && m_mpv->status() == playingText && statusLabel()->text() == playingText;
        },
        patienceMs))
        << statusLabel()->text().toStdString();
}

TEST_F(RadioPlaybackTest, TheStopButtonStopsPlayback)
{
    doubleClickRow(m_list, 1);
    ASSERT_TRUE(waitForStatus(playingText));

    QTest::mouseClick(m_page->findChild<QToolButton*>(QStringLiteral("图形按钮2")), Qt::LeftButton);
    EXPECT_TRUE(waitForStatus(stoppedText)) << statusLabel()->text().toStdString();
    // Asks the real player as well, so a label that merely changed its text would not pass.
    EXPECT_EQ(m_mpv->status(), stoppedText);
}

TEST_F(RadioPlaybackTest, ADeadStationShowsOnlyInTheStatus)
{
    doubleClickRow(m_list, 2);
    // The player's own failure text is the only report: no message box.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString shown = statusLabel()->text();
            // The first parts rule out a label that is empty, differs from the player or still
            // says it is connecting. The logged request rules out an idle state from before the
            // station was tried.
            return !shown.isEmpty() && shown == m_mpv->status() && shown != QStringLiteral("正在连接...")
                && m_mpv->PlayState() != MediaPlayer::PlayStatePlaying && requested("/radio/dead");
        },
        patienceMs))
        << statusLabel()->text().toStdString();
    // The wait accepts whatever wording the player uses for the failure; these two checks make
    // sure it is neither the playing nor the stopped text.
    EXPECT_NE(statusLabel()->text(), playingText);
    EXPECT_NE(statusLabel()->text(), stoppedText);
    EXPECT_TRUE(m_context->desktop.messages.isEmpty());
}

} // namespace

// The intro and outro skips of a book with the real libmpv player (null output):
// episodes are clips served on 127.0.0.1, their pages handed over by the test.
#include "core/SharedState.h"
#include "mpv/MpvMediaPlayer.h"
#include "playback/BookSequencer.h"
#include "playback/ListeningSession.h"
#include "support/ManualClock.h"
#include "support/RecordingDesktop.h"
#include "support/WaitFor.h"
#include "unit/player/WaveServer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// How long a wait may take before the test gives up.
constexpr int WaitBoundMs = 30000;

// Answers each page request at once with the page of the episode asked for.
class ServedPages : public EpisodePageLoader {
public:
    explicit ServedPages(const WaveServer& server)
        : m_server(server)
    {
    }
    void requestEpisodePage(int ticket, const std::string& address) override
    {
        const std::string clip = address.substr(address.rfind('/'));
        const std::string line = m_server.address("/");
        const std::string page = "<script>\r\nurl[1]= \"" + line + "\";\r\nurl[2]= \"" + line + "\";\r\nurl[3]= \""
            + clip + ".wav\";\r\nvar xianlu= new Array();\r\n</script>";
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this, ticket, page] { answer(ticket, page); }, Qt::QueuedConnection);
    }
    void requestPlayCount(const std::string&) override { }

private:
    const WaveServer& m_server;
};

TEST(BookSkipsMpv, EpisodesStartAfterTheIntroAndMoveOnBeforeTheOutro)
{
    WaveServer server;
    for (const char* clip : { "/clip1.wav", "/clip2.wav" })
        server.serve(clip, makeToneWave(12));
    auto player = MpvMediaPlayer::create({ .nullAudio = true });
    ASSERT_NE(player, nullptr);
    SharedState state;
    state.sites.CatalogueDomain = "127.0.0.1:" + std::to_string(server.port());
    state.sites.MakerSiteAddress = "http://127.0.0.1:1/maker";
    RecordingDesktop desktop;
    ServedPages pages(server);
    ManualClock reconnectClock;
    ManualClock sleepClock;
    ListeningSession session({ *player, state, pages, desktop, reconnectClock, sleepClock });
    BookSequencer& sequencer = session.book();
    sequencer.appendEpisode({ 1, "1", "http://127.0.0.1/ep/clip1" });
    sequencer.appendEpisode({ 2, "2", "http://127.0.0.1/ep/clip2" });
    sequencer.setSkips(3, 5);

    // The first position heard of each episode, and the last one of the first.
    std::vector<double> firstPositions;
    double lastOfFirst = 0;
    int episode = -1;
    QObject::connect(player.get(), &MediaPlayer::positionChanged, [&](double seconds) {
        if (seconds <= 0)
            return;
        if (sequencer.playingEpisode() != episode) {
            episode = sequencer.playingEpisode();
            firstPositions.push_back(seconds);
        }
        if (episode == 0)
            lastOfFirst = seconds;
    });

    sequencer.startEpisode(0);
    ASSERT_TRUE(waitFor([&] { return server.requestsFor("/clip2.wav") > 0; }, WaitBoundMs));
    ASSERT_TRUE(waitFor([&] { return firstPositions.size() == 2; }, WaitBoundMs));
    // Each starts at the intro's end: not before it, and not far after it either.
    EXPECT_GE(firstPositions[0], 3);
    EXPECT_LT(firstPositions[0], 4.5);
    EXPECT_GE(firstPositions[1], 3);
    EXPECT_LT(firstPositions[1], 4.5);
    // Moved on at 12 - 5 seconds, well before the clip's own end.
    EXPECT_GE(lastOfFirst, 6.5);
    EXPECT_LT(lastOfFirst, 9);
    EXPECT_EQ(session.EpisodeIndex, 1);
}

} // namespace

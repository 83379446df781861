// The player page with the real browser box and libmpv (null audio output) against the
// site stand-in: episodes are resolved, counted, played to their end and followed.
#include "DemoSite.h"
#include "core/AppContext.h"
#include "core/Gbk.h"
#include "core/SharedState.h"
#include "fetch/FetchTask.h"
#include "history/ListeningHistory.h"
#include "mpv/MpvMediaPlayer.h"
#include "player/PlayerPage.h"
#include "support/RecordingDesktop.h"
#include "support/RecordingNavigation.h"
#include "support/SessionRig.h"
#include "support/WaitFor.h"
#include "transfer/FetchFacility.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// How long a wait may take before the test gives up.
constexpr int WaitBoundMs = 30000;

constexpr int BookId = 135001;

std::string episodePath(int k) { return "/yousheng/play_" + std::to_string(BookId) + "_" + std::to_string(k) + ".htm"; }

std::string mediaPathStart(int k) { return "/media/" + std::to_string(BookId) + "/" + std::to_string(k) + ".mp3"; }

struct LineCase {
    ListeningLine line;
    int listener; // which of the stand-in's two addresses the media must be asked from
};

class PlayerPlayback : public testing::TestWithParam<LineCase> {
protected:
    PlayerPlayback()
        : m_task(m_navigation, m_desktop, m_facility)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_site.start());
        m_player = MpvMediaPlayer::create({ .nullAudio = true });
        ASSERT_NE(m_player, nullptr);
        m_rig = std::make_unique<SessionRig>(*m_player, m_state, m_desktop);
        m_ctx = std::make_unique<AppContext>(
            AppContext { m_state, m_navigation, m_desktop, m_task, m_rig->session, m_history });
        m_state.sites.CatalogueDomain = m_site.catalogueDomain();
        m_state.sites.MakerSiteAddress = m_site.makerSite();
        m_state.listeningLine = GetParam().line;
        m_page = std::make_unique<PlayerPage>(*m_ctx);
        for (int k = 1; k <= 3; ++k)
            m_page->appendEpisode(k, gbkFromUtf8("第" + std::to_string(k) + "集.mp3"), m_site.base() + episodePath(k));
        m_page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    }

    void TearDown() override
    {
        m_page.reset();
        m_ctx.reset();
        m_rig.reset();
        m_player.reset();
    }

    // The position in the log of the first request whose target starts with `prefix`, or -1.
    int firstRequest(const std::string& prefix) const
    {
        const auto log = m_site.requests();
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].target.rfind(prefix, 0) == 0)
                return static_cast<int>(i);
        return -1;
    }
    [[nodiscard]] DemoSite::LoggedRequest request(int index) const { return m_site.requests().at(size_t(index)); }

    void doubleClickRow(int row)
    {
        const QPoint at = m_page->playList()->visualItemRect(m_page->playList()->topLevelItem(row)).center();
        QTest::mouseClick(m_page->playList()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(m_page->playList()->viewport(), Qt::LeftButton, {}, at);
    }

    DemoSite m_site;
    SharedState m_state;
    RecordingNavigation m_navigation;
    RecordingDesktop m_desktop;
    FetchFacility m_facility;
    FetchTask m_task;
    ListeningHistory m_history { "" };
    std::unique_ptr<MpvMediaPlayer> m_player;
    std::unique_ptr<SessionRig> m_rig;
    std::unique_ptr<AppContext> m_ctx;
    std::unique_ptr<PlayerPage> m_page;
};

TEST_P(PlayerPlayback, PlaysEachEpisodeToItsEndAndStopsAfterTheLast)
{
    doubleClickRow(0);
    // The play count and the media both follow the page; which of the two reaches the
    // server first is up to the two threads that send them, so both are waited for.
    ASSERT_TRUE(waitFor(
        [&] { return firstRequest(mediaPathStart(1)) >= 0 && firstRequest("/maker/?bofangcishu") >= 0; }, WaitBoundMs));
    const int page = firstRequest(episodePath(1));
    const int count = firstRequest("/maker/?bofangcishu");
    const int media = firstRequest(mediaPathStart(1));
    ASSERT_EQ(page, 0);
    EXPECT_GT(count, page);
    EXPECT_GT(media, page);
    EXPECT_EQ(request(media).line, GetParam().listener);
    EXPECT_EQ(m_player->URL().rfind(GetParam().listener == 2 ? m_site.secondLineBase() : m_site.base(), 0), 0u)
        << m_player->URL();

    // The poll notices the end of each episode and asks for the next page by itself.
    ASSERT_TRUE(waitFor([&] { return firstRequest(episodePath(2)) >= 0; }, WaitBoundMs));
    EXPECT_GT(firstRequest(episodePath(2)), media);
    ASSERT_TRUE(waitFor([&] { return firstRequest(mediaPathStart(3)) >= 0; }, WaitBoundMs));

    auto* poll = m_page->findChild<QTimer*>(QStringLiteral("时钟1"));
    ASSERT_TRUE(waitFor([&] { return !poll->isActive(); }, WaitBoundMs));
    EXPECT_EQ(m_rig->session.EpisodeIndex, 3);
    EXPECT_EQ(m_page->findChild<QLabel*>(QStringLiteral("透明标签4"))->text(), QStringLiteral("已停止"));
    EXPECT_EQ(m_page->findChild<QLabel*>(QStringLiteral("透明标签3"))->text(), QStringLiteral("第3集.mp3"));
    EXPECT_TRUE(m_desktop.messages.isEmpty());
    const auto log = m_site.requests();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                  [](const DemoSite::LoggedRequest& r) { return r.target == "/maker/?bofangcishu"; }),
        3);
}

INSTANTIATE_TEST_SUITE_P(Lines, PlayerPlayback,
    testing::Values(LineCase { ListeningLine::Telecom, 2 }, LineCase { ListeningLine::Netcom, 1 }),
    [](const testing::TestParamInfo<LineCase>& info) {
        return info.param.line == ListeningLine::Telecom ? std::string("Telecom") : std::string("Netcom");
    });

} // namespace

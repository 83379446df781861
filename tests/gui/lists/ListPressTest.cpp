// A double-click or a right press acts on the row under the pointer; below the last
// row it acts on no row, whichever row was chosen before: no request, nothing played,
// no menu. The player's play list, the radio's stations and the download list.
#include "batchdownload/DownloadPage.h"
#include "core/AppContext.h"
#include "core/Gbk.h"
#include "core/Navigation.h"
#include "core/ProgramPaths.h"
#include "core/SharedState.h"
#include "fetch/FetchTask.h"
#include "gui/player/FakeMediaPlayer.h"
#include "history/ListeningHistory.h"
#include "player/PlayerPage.h"
#include "radio/RadioPage.h"
#include "support/FetchRequests.h"
#include "support/RecordingDesktop.h"
#include "support/RecordingNavigation.h"
#include "support/SessionRig.h"
#include "transfer/FetchFacility.h"
#include "unit/player/WaveServer.h"

#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

namespace {

enum class Gesture { DoubleClick, RightPress };

enum class Page { Player, Radio, Download };

struct PressCase {
    const char* name;
    Page page;
    Gesture gesture;
    // What the user gets from the gesture below the last row: the click and the failure
    // told of a gesture on no row, where the list has them.
    std::set<std::string> belowRows;
    // What the user gets from the gesture on the second row (the first was chosen before).
    std::set<std::string> onRow;
    // What the first row would have given instead, where that differs; empty otherwise.
    std::string firstRowsEffect;
};

void PrintTo(const PressCase& row, std::ostream* out) { *out << row.name; }

std::string readFixture(const std::string& path)
{
    std::ifstream in(std::filesystem::path(SONGTAO_FIXTURES) / path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// An episode page whose script names the media on the telecom line.
std::string episodePage(int k)
{
    const std::string n = std::to_string(k);
    return "<html><head><script type=\"text/javascript\">\r\nvar url= new Array();\r\n"
           "url[1]= \"http://wt.tingshu.test:8000/\";\r\nurl[2]= \"http://dx.tingshu.test:8000/\";\r\n"
           "url[3]= \"/media/"
        + n + ".mp3\";\r\n</script></head><body></body></html>\r\n";
}

// Two stations on loopback; no address of the built-in tables reaches even this player.
const char* const stations = "第一台|http://127.0.0.1:9/radio/live/1\r\n"
                             "第二台|http://127.0.0.1:9/radio/live/2\r\n";

class ListPress : public ::testing::TestWithParam<PressCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        setProgramDir(m_folder.path().toStdString());
        m_state.sites.CatalogueDomain = "tingshu.test";
        m_state.sites.MakerSiteAddress = m_server.address("/maker");
        m_state.listeningLine = ListeningLine::Telecom;
        switch (GetParam().page) {
        case Page::Player:
            openPlayer();
            break;
        case Page::Radio:
            openRadio();
            break;
        case Page::Download:
            openDownload();
            break;
        }
        m_page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
        m_list = m_page->findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));
        ASSERT_NE(m_list, nullptr);
        ASSERT_GE(m_list->topLevelItemCount(), 2);
    }

    void TearDown() override
    {
        if (m_menu)
            m_menu->hide();
        m_page.reset();
        setProgramDir("");
    }

    void openPlayer()
    {
        for (int k = 1; k <= 3; ++k)
            m_server.serve("/ep/" + std::to_string(k) + ".htm", episodePage(k), "text/html; charset=gb2312");
        auto page = std::make_unique<PlayerPage>(m_ctx);
        for (int k = 1; k <= 3; ++k)
            page->appendEpisode(k, gbkFromUtf8("第" + std::to_string(k) + "集.mp3"),
                m_server.address("/ep/" + std::to_string(k) + ".htm"));
        m_menu = page->findChild<QMenu*>(QStringLiteral("小说播放列表"));
        m_page = std::move(page);
    }

    void openRadio()
    {
        auto page = std::make_unique<RadioPage>(m_ctx);
        page->loadCategory(gbkFromUtf8(stations), QStringLiteral("测试"));
        m_page = std::move(page);
    }

    void openDownload()
    {
        auto page = std::make_unique<DownloadPage>(m_ctx);
        page->ParsePackageList(fetchedPage(PageTask::PackageList, readFixture("batchdownload/list_page.html")));
        m_menu = page->findChild<QMenu*>(QStringLiteral("下载列表"));
        m_page = std::move(page);
    }

    // The gesture as the window system delivers it: through the page's window, to the
    // control under the pointer.
    void perform(Gesture gesture, const QPoint& inViewport)
    {
        QWindow* window = m_page->windowHandle();
        const QPoint at = m_list->viewport()->mapTo(m_page.get(), inViewport);
        if (gesture == Gesture::DoubleClick) {
            QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        } else {
            QTest::mousePress(window, Qt::RightButton, {}, at);
            QTest::mouseRelease(window, Qt::RightButton, {}, at);
        }
    }

    QPoint rowCentre(int row) const { return m_list->visualItemRect(m_list->topLevelItem(row)).center(); }

    // What the user has got since the row was chosen: sounds, messages, requests to the
    // site, what the player was told, a menu.
    std::set<std::string> effects() const
    {
        std::set<std::string> seen;
        for (Desktop::Sound sound : m_desktop.sounds)
            seen.insert(sound == Desktop::Sound::Click ? "click sound" : "sound");
        for (const QString& message : m_desktop.messages)
            seen.insert("message " + message.toStdString());
        const std::vector<std::string> paths = m_server.paths();
        for (size_t i = m_requestsBefore; i < paths.size(); ++i)
            seen.insert("request " + paths[i]);
        for (const std::string& call : m_player.calls)
            seen.insert("player " + call);
        if (m_menu && m_menu->isVisible())
            seen.insert("menu " + m_menu->objectName().toStdString());
        return seen;
    }

    bool hasEffects(const std::set<std::string>& wanted) const
    {
        const std::set<std::string> seen = effects();
        return std::includes(seen.begin(), seen.end(), wanted.begin(), wanted.end());
    }

    void forgetEffects()
    {
        m_desktop.clear();
        m_requestsBefore = m_server.paths().size();
        m_player.calls.clear();
    }

    QTemporaryDir m_folder;
    WaveServer m_server;
    SharedState m_state;
    RecordingNavigation m_navigation;
    RecordingDesktop m_desktop;
    FetchFacility m_facility;
    FetchTask m_task { m_navigation, m_desktop, m_facility };
    FakeMediaPlayer m_player;
    SessionRig m_rig { m_player, m_state, m_desktop };
    ListeningHistory m_history { "" };
    AppContext m_ctx { m_state, m_navigation, m_desktop, m_task, m_rig.session, m_history };
    std::unique_ptr<QWidget> m_page;
    QTreeWidget* m_list = nullptr;
    QMenu* m_menu = nullptr;
    size_t m_requestsBefore = 0;
};

} // namespace

TEST_P(ListPress, BelowTheLastRowActsOnNoRowOnARowOnThatRow)
{
    const PressCase& row = GetParam();
    // The first row chosen earlier, with a click.
    QTest::mouseClick(
        m_page->windowHandle(), Qt::LeftButton, {}, m_list->viewport()->mapTo(m_page.get(), rowCentre(0)));
    ASSERT_EQ(m_list->currentItem(), m_list->topLevelItem(0));
    forgetEffects();

    const QPoint below(20, m_list->viewport()->height() - 3);
    ASSERT_EQ(m_list->itemAt(below), nullptr);
    perform(row.gesture, below);
    QCoreApplication::processEvents();
    EXPECT_EQ(effects(), row.belowRows);
    forgetEffects();

    perform(row.gesture, rowCentre(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasEffects(row.onRow); }, 10000));
    // The row under the pointer was acted on, not the one chosen before.
    if (!row.firstRowsEffect.empty()) {
        EXPECT_EQ(effects().count(row.firstRowsEffect), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(ThreeLists, ListPress,
    ::testing::Values(PressCase { "PlayListDoubleClick", Page::Player, Gesture::DoubleClick, {},
                          { "click sound", "request /ep/2.htm" }, "request /ep/1.htm" },
        PressCase { "PlayListRightPress", Page::Player, Gesture::RightPress, {}, { "menu 小说播放列表" }, {} },
        PressCase { "StationsDoubleClick", Page::Radio, Gesture::DoubleClick, {},
            { "click sound", "player stop", "player url http://127.0.0.1:9/radio/live/2" },
            "player url http://127.0.0.1:9/radio/live/1" },
        PressCase { "DownloadsRightPress", Page::Download, Gesture::RightPress, {}, { "menu 下载列表" }, {} }),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

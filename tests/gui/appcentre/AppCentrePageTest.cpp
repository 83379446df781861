// The app centre in the whole program against the site stand-in: it takes over from
// the splash, its buttons lead where they say, and the run's visit is reported once.
#include "appcentre/AppCentrePage.h"

#include "DemoSite.h"
#include "catalogue/CataloguePage.h"
#include "catalogue/SearchPage.h"
#include "core/Gbk.h"
#include "core/ProgramPaths.h"
#include "history/RecentPage.h"
#include "playback/ListeningSession.h"
#include "player/PlayerPage.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"
#include "shell/PageHost.h"
#include "support/ProgramFolder.h"
#include "support/RecordingDesktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <set>

namespace {

// visiblePages asks the host about these ids and no others, so a page left out here could be
// showing without a test noticing.
const PageId AllPages[]
    = { PageId::Catalogue, PageId::Splash, PageId::About, PageId::Player, PageId::Loading, PageId::Download,
          PageId::Search, PageId::AppCentre, PageId::Radio, PageId::Settings, PageId::Favourites, PageId::Recent };

// Runs the whole program against a local site, without sound output and with a desktop that
// records instead of acting. A test begins when the splash is gone and the app centre is up, then
// clicks buttons and compares the visible pages, the recorded sounds and the site's request log.
class AppCentre : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The site has to run first, because the settings written below are made from it, and
        // those must lie in the program folder before the Application is started.
        ASSERT_TRUE(m_site.start());
        ASSERT_TRUE(m_dir.isValid());
        setProgramDir(m_dir.path().toStdString());
        writeSitesIni(QDir(m_dir.path()), m_site);
        storeListeningLine(QDir(m_dir.path()), "t5");
        m_app = std::make_unique<Application>(Application::Options { .nullAudio = true, .desktop = &m_desktop });
        ASSERT_TRUE(m_app->start());
        // The splash hands over to the app centre when its bar is full.
        QPointer<QWidget> splash = host().page(PageId::Splash);
        // The pointer turns null when the splash is deleted, which is what the wait below looks
        // for. Were it null already, that wait would pass without having seen a splash.
        ASSERT_FALSE(splash.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 20000);
        m_page = qobject_cast<AppCentrePage*>(host().page(PageId::AppCentre));
        ASSERT_NE(m_page, nullptr);
        // Forgets what start-up left behind, so that a test counts the effects of its own clicks.
        m_desktop.clear();
    }

    PageHost& host() { return m_app->pageHost(); }

    std::set<QString> visiblePages()
    {
        std::set<QString> shown;
        // The host may have no page for an id yet. Visibility is asked relative to the main
        // window, so the answer does not depend on whether the window itself is on the screen.
        for (PageId id : AllPages)
            if (QWidget* page = host().page(id); page && page->isVisibleTo(m_app->mainWindow()))
                shown.insert(page->objectName());
        return shown;
    }

    void click(const char* button)
    {
        QPushButton* target = m_page->button(QString::fromUtf8(button));
        // A failed assertion leaves this helper but not the calling test, which goes on to its own
        // checks.
        ASSERT_NE(target, nullptr) << button;
        QTest::mouseClick(target, Qt::LeftButton);
    }

    // The numbers of the ticked kind boxes on the search page.
    std::vector<int> tickedKinds()
    {
        auto* search = qobject_cast<SearchPage*>(host().page(PageId::Search));
        std::vector<int> ticked;
        // Without a search page the condition is false at once and the result is empty, which no
        // expected list in these tests matches.
        for (int n = 1; search && n <= 7; ++n)
            if (search->kindBox(n)->isChecked())
                ticked.push_back(n);
        return ticked;
    }

    int visitReports()
    {
        int count = 0;
        // The comparison adds 1 for a matching request and 0 for another one.
        for (const auto& request : m_site.requests())
            count += request.target == "/maker/?kvpa";
        return count;
    }

    DemoSite m_site;
    QTemporaryDir m_dir;
    RecordingDesktop m_desktop;
    // Declared after the site, the folder and the desktop, so it is destroyed before them; the
    // program holds a pointer to the desktop until then.
    std::unique_ptr<Application> m_app;
    AppCentrePage* m_page = nullptr;
};

} // namespace

TEST_F(AppCentre, IsTheFirstWorkingPageWithItsButtonsAtTheirPlaces)
{
    // Comparing the whole set also proves that the other pages are hidden.
    EXPECT_EQ(visiblePages(), std::set<QString> { "AppCentrePage" });
    EXPECT_EQ(m_page->geometry(), QRect(34, 50, 678, 388));
    EXPECT_EQ(m_page->parentWidget(), m_app->mainWindow());
    // From the app centre on, standard controls have the plain look.
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("windows"));
    // Button number and top left corner; the size of 92 by 92 is common to them. The numbers
    // follow the places on the page and have a gap at 4.
    const std::pair<int, QPoint> places[]
        = { { 1, { 177, 55 } }, { 10, { 279, 55 } }, { 2, { 379, 55 } }, { 5, { 573, 55 } }, { 6, { 178, 159 } },
              { 7, { 278, 159 } }, { 3, { 379, 159 } }, { 8, { 475, 158 } }, { 9, { 574, 159 } }, { 11, { 177, 258 } },
              { 12, { 278, 258 } }, { 13, { 379, 258 } }, { 14, { 480, 258 } }, { 15, { 577, 258 } } };
    for (const auto& [number, place] : places) {
        QPushButton* button = m_page->button(QStringLiteral("图形按钮%1").arg(number));
        ASSERT_NE(button, nullptr) << number;
        EXPECT_EQ(button->geometry(), QRect(place, QSize(92, 92))) << number;
        EXPECT_FALSE(button->icon().isNull()) << number;
    }
    // Checked apart from the table because it has another name pattern, a smaller size and a
    // caption.
    QPushButton* download = m_page->button(QStringLiteral("超级按钮1"));
    ASSERT_NE(download, nullptr);
    EXPECT_EQ(download->geometry(), QRect(493, 68, 60, 60));
    EXPECT_EQ(download->text(), QStringLiteral("打包下载"));
}

TEST_F(AppCentre, PageButtonsShowTheirPagesWithOneClick)
{
    struct Case {
        const char* button;
        const char* page;
        int catalogueTab; // -1: not the catalogue
    };
    const Case cases[] = { { "图形按钮1", "CataloguePage", 0 }, { "图形按钮10", "RadioPage", -1 },
        { "图形按钮2", "CataloguePage", 1 }, { "超级按钮1", "DownloadPage", -1 }, { "图形按钮8", "RecentPage", -1 } };
    for (const Case& c : cases) {
        // The click before has put another page in front, so the app centre is brought back first.
        // The record is cleared after that, which leaves exactly one click sound to expect.
        host().ShowPage(PageTarget::AppCentre);
        m_desktop.clear();
        click(c.button);
        EXPECT_EQ(visiblePages(), std::set<QString> { c.page }) << c.button;
        EXPECT_EQ(m_desktop.clickSounds(), 1) << c.button;
        if (c.catalogueTab >= 0) {
            CataloguePage* catalogue = m_app->cataloguePage();
            // Both tabs share one page object, so its name alone cannot tell them apart; the
            // visible list does.
            QTreeWidget* shown = c.catalogueTab == 0 ? catalogue->novelList() : catalogue->storyList();
            EXPECT_TRUE(shown->isVisibleTo(catalogue)) << c.button;
        }
    }
}

TEST_F(AppCentre, SearchButtonsTickTheirKindOnly)
{
    // Button number and kind agree for 5, 6 and 7 but not for 15, which stands for kind 1. The
    // cases run in one program, so each button must also clear the tick of the case before it.
    const std::pair<const char*, int> cases[]
        = { { "图形按钮5", 5 }, { "图形按钮6", 6 }, { "图形按钮7", 7 }, { "图形按钮15", 1 } };
    for (const auto& [button, kind] : cases) {
        host().ShowPage(PageTarget::AppCentre);
        m_desktop.clear();
        click(button);
        EXPECT_EQ(visiblePages(), std::set<QString> { "SearchPage" }) << button;
        EXPECT_EQ(tickedKinds(), std::vector<int> { kind }) << button;
        EXPECT_EQ(m_desktop.clickSounds(), 1) << button;
    }
}

TEST_F(AppCentre, NovelSearchAfterNurseryRhymesLeavesOnlyNovelsTicked)
{
    // Ticks kind 5 first. If the second button merely added its own tick, the result would be 1
    // and 5 instead of 1.
    click("图形按钮5");
    host().ShowPage(PageTarget::AppCentre);
    click("图形按钮15");
    EXPECT_EQ(tickedKinds(), std::vector<int> { 1 });
}

TEST_F(AppCentre, CrosstalkButtonTicksCrosstalkWithOneClick)
{
    click("图形按钮5");
    // The first click is there to leave a foreign tick behind; its sound is cleared away so that
    // the count below belongs to the second click.
    host().ShowPage(PageTarget::AppCentre);
    m_desktop.clear();
    click("图形按钮3");
    EXPECT_EQ(visiblePages(), std::set<QString> { "SearchPage" });
    EXPECT_EQ(tickedKinds(), std::vector<int> { 3 });
    EXPECT_EQ(m_desktop.clickSounds(), 1);
}

TEST_F(AppCentre, FavouritesAndSettingsButtonsSwitchSilently)
{
    click("图形按钮13");
    EXPECT_EQ(visiblePages(), std::set<QString> { "FavouritesPage" });
    host().ShowPage(PageTarget::AppCentre);
    m_desktop.clear();
    click("图形按钮14");
    EXPECT_EQ(visiblePages(), std::set<QString> { "SettingsPage" });
    EXPECT_TRUE(m_desktop.sounds.empty());
}

TEST_F(AppCentre, ElevenOpensTheSleepTimerMenuWithoutASound)
{
    click("图形按钮11");
    auto* menu = m_page->findChild<QMenu*>(QStringLiteral("定时关闭"));
    ASSERT_NE(menu, nullptr);
    // The menu may come up after the click has returned, so its visibility is awaited. It is
    // hidden again so that no open popup is left to catch later input.
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
    menu->hide();
    EXPECT_EQ(visiblePages(), std::set<QString> { "AppCentrePage" });
    EXPECT_TRUE(m_desktop.sounds.empty());
    EXPECT_TRUE(m_desktop.opened.empty());
    EXPECT_TRUE(m_desktop.messages.isEmpty());
}

// Finds an entry by its exact text, or gives null; a null must be ruled out before triggering it.
static QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

TEST_F(AppCentre, TheSleepTimerSetHereShowsInTheTrayTipOnTheRadioAndInTheTrayMenu)
{
    click("图形按钮11");
    auto* menu = m_page->findChild<QMenu*>(QStringLiteral("定时关闭"));
    ASSERT_NE(menu, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
    ASSERT_NE(entry(menu, QStringLiteral("45分钟")), nullptr);
    // Triggering the action directly avoids depending on where the entry is drawn in the menu.
    entry(menu, QStringLiteral("45分钟"))->trigger();
    menu->hide();

    MainWindow* window = m_app->mainWindow();
    // Read right after the trigger, while the full 45:00 is still to run.
    EXPECT_EQ(window->trayIcon()->toolTip(), QStringLiteral("松涛有声2.5免费版\n定时关闭 45:00"));
    // A page made after the timer was set shows it from the start.
    host().ShowPage(PageTarget::Radio);
    QWidget* radio = host().page(PageId::Radio);
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->findChild<QLabel*>(QStringLiteral("透明标签62"))->text(), QStringLiteral("定时关闭 45:00"));

    // The tray menu holds the same timer, after the pages; off from there ends it everywhere.
    QAction* sleep = entry(window->functionMenu(), QStringLiteral("定时关闭"));
    ASSERT_NE(sleep, nullptr);
    ASSERT_NE(sleep->menu(), nullptr);
    const QList<QAction*> items = window->functionMenu()->actions();
    EXPECT_TRUE(items.at(items.indexOf(sleep) + 1)->isSeparator());
    // Sent by hand so that the menu does what it does on opening, without a popup on the screen.
    // The tick on 45 minutes is read after it.
    emit sleep->menu()->aboutToShow();
    EXPECT_TRUE(entry(sleep->menu(), QStringLiteral("45分钟"))->isChecked());
    entry(sleep->menu(), QStringLiteral("不开启"))->trigger();
    // With the timer off the tip loses its second line and the radio's label is empty, though
    // neither of them was touched directly.
    EXPECT_EQ(window->trayIcon()->toolTip(), QStringLiteral("松涛有声2.5免费版"));
    EXPECT_EQ(radio->findChild<QLabel*>(QStringLiteral("透明标签62"))->text(), QString());
}

TEST_F(AppCentre, MakersPagesOpenInTheBrowser)
{
    click("图形按钮9");
    click("图形按钮12");
    // The order counts: the first click must give the music page and the second the television
    // page.
    EXPECT_EQ(m_desktop.opened,
        (std::vector<std::string> { m_site.makerSite() + "/music.htm", m_site.makerSite() + "/tv.htm" }));
    EXPECT_EQ(visiblePages(), std::set<QString> { "AppCentrePage" });
    EXPECT_TRUE(m_desktop.sounds.empty());
}

TEST_F(AppCentre, TheVisitIsReportedOncePerRun)
{
    // The report travels on its own after the page appears, so the first one is awaited before any
    // attempt to provoke a second.
    QTRY_COMPARE_WITH_TIMEOUT(visitReports(), 1, 10000);
    // Opened again by each way there is: the page is not created again.
    host().ShowPage(PageTarget::Radio);
    host().ShowPage(PageTarget::AppCentre);
    host().directSwitch(DirectSwitch::PlayerToAppCentre);
    // Calls the window's handler directly, so no key has to be registered or pressed.
    m_app->mainWindow()->hotkeyArrived(33002);
    EXPECT_EQ(host().page(PageId::AppCentre), m_page);
    // Leaves a second report half a second to arrive; counting at once could pass while it was
    // still on its way.
    QTest::qWait(500);
    EXPECT_EQ(visitReports(), 1);
}

TEST_F(AppCentre, RecentTileListsTheHistoryAndADoubleClickResumesTheBook)
{
    const std::string book = m_site.base() + "/yousheng/135001/play_135001_0.htm";
    HistoryRecord heard;
    heard.bookPageAddress = book;
    heard.title = gbkFromUtf8("鬼吹灯");
    // Counted from zero: index 2 is the third episode, and the player is expected on row 2 further
    // down.
    heard.episodeIndex = 2;
    heard.episodeName = gbkFromUtf8("第3集.mp3");
    // 75 seconds are shown as 01:15 in the list, 1 * 60 + 15.
    heard.position = 75;
    m_app->history().remember(heard);

    click("图形按钮8");
    EXPECT_EQ(visiblePages(), std::set<QString> { "RecentPage" });
    auto* recent = qobject_cast<RecentPage*>(host().page(PageId::Recent));
    ASSERT_NE(recent, nullptr);
    QTreeWidget* list = recent->recentList();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("鬼吹灯"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("01:15"));

    // From here on the log holds only what the double click causes, so the book page found in it
    // below was asked for by the resume.
    m_site.clearLog();
    const QPoint at = list->visualItemRect(list->topLevelItem(0)).center();
    // A plain click comes before the double click, as it does with a real mouse. Both go to the
    // viewport, whose coordinates visualItemRect uses.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    // The book goes on in its page's answer.
    ASSERT_TRUE(QTest::qWaitFor([this] { return visiblePages() == std::set<QString> { "PlayerPage" }; }, 15000));
    EXPECT_EQ(m_app->session()->CurrentBook.bookPageAddress, book);
    auto* player = qobject_cast<PlayerPage*>(host().page(PageId::Player));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->playList()->topLevelItemCount(), 3);
    EXPECT_EQ(player->currentRow(), 2);
    bool bookPageAsked = false;
    for (const auto& request : m_site.requests())
        bookPageAsked |= request.target == "/yousheng/135001/play_135001_0.htm";
    EXPECT_TRUE(bookPageAsked);
}

// The page switch as a user sees it: which pages are visible after each switch, the
// main window's placement, and the click sound.
#include "catalogue/CataloguePage.h"
#include "shell/MainWindow.h"
#include "support/PageContext.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using enum PageId;

// Doubles as the list of pages the fixture registers and looks at afterwards: a PageId left out
// here is neither registered nor reported by visiblePages(). The bool is handed on as the
// registration's starting visibility, so Catalogue and Player begin hidden and the other nine
// begin shown.
const std::map<PageId, bool> VisibleWhenCreated = { { Catalogue, false }, { Splash, true }, { About, true },
    { Player, false }, { Loading, true }, { Download, true }, { Search, true }, { AppCentre, true }, { Radio, true },
    { Settings, true }, { Favourites, true } };

// Builds a page host around a real main window. Blank widgets stand for the pages except
// Catalogue, which is the real page because one test works its tabs and lists. The host, desktop
// and session come from the PageContext base, so they exist before window is built from them and
// are destroyed after it.
class Host : public ::testing::Test, protected PageContext {
protected:
    Host()
    {
        // window is declared last in the class but is already constructed here, since members are
        // initialised before the constructor's body runs.
        host.setMainWindow(&window);
        for (const auto& [id, visible] : VisibleWhenCreated) {
            if (id == Catalogue) {
                // The maker captures this and reads context only when the host calls it, so the
                // fixture has to outlive any page load.
                host.registerPage(
                    id, { [this](QWidget* parent) { return new CataloguePage(context, parent); }, {}, visible, {} });
            } else {
                host.registerPage(id, { [](QWidget* parent) { return new QWidget(parent); }, {}, visible, {} });
            }
        }
    }

    std::set<PageId> visiblePages() const
    {
        std::set<PageId> shown;
        for (const auto& [id, visible] : VisibleWhenCreated) {
            (void)visible;
            // A page that was never loaded comes back null and counts as not shown.
            // isVisibleTo(&window) leaves the window's own state out, so the answer still holds
            // while the main window is hidden, where isVisible() would be false for every page.
            if (QWidget* page = host.page(id); page && page->isVisibleTo(&window))
                shown.insert(id);
        }
        return shown;
    }

    // Puts all eleven pages up at once, so that a following switch shows exactly which ones it
    // takes away. Showing is a separate step because Catalogue and Player are registered as
    // hidden.
    void loadAndShowAll()
    {
        for (const auto& [id, visible] : VisibleWhenCreated) {
            (void)visible;
            host.loadPage(id);
            host.showPageWindow(id);
        }
    }

    MainWindow window { state, desktop, host, session };
};

} // namespace

TEST_F(Host, EverySwitchLeavesExactlyItsPageVisibleAndClicksOnce)
{
    window.show();
    // The order matters: each switch starts from the page the one before it left, so a page that
    // failed to go away shows up as an extra member of the next set. Catalogue is reached through
    // two targets.
    const std::pair<PageTarget, PageId> switches[]
        = { { PageTarget::AppCentre, AppCentre }, { PageTarget::CatalogueNovels, Catalogue },
              { PageTarget::Radio, Radio }, { PageTarget::CatalogueStorytelling, Catalogue },
              { PageTarget::Favourites, Favourites }, { PageTarget::Search, Search }, { PageTarget::Player, Player },
              { PageTarget::Settings, Settings }, { PageTarget::Download, Download }, { PageTarget::About, About } };
    for (const auto& [target, page] : switches) {
        // Without this the second switch would count two clicks.
        desktop.clear();
        host.ShowPage(target);
        EXPECT_EQ(visiblePages(), std::set<PageId> { page }) << static_cast<int>(page);
        EXPECT_EQ(desktop.clickSounds(), 1);
    }
}

TEST_F(Host, TheSplashIsNeverHiddenByASwitch)
{
    window.show();
    host.loadPage(Splash);
    host.ShowPage(PageTarget::Radio);
    EXPECT_EQ(visiblePages(), (std::set<PageId> { Splash, Radio }));
}

TEST_F(Host, AHiddenMainWindowStaysHiddenWhileThePageChanges)
{
    window.show();
    // Gives the hidden window a page to replace; the switch to Radio must then take AppCentre away
    // without bringing the window back.
    host.ShowPage(PageTarget::AppCentre);
    window.hide();
    host.ShowPage(PageTarget::Radio);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(visiblePages(), std::set<PageId> { Radio });
}

TEST_F(Host, AMinimisedMainWindowIsRestoredAndCentred)
{
    // Starts close to the screen's corner, so a window that was restored but not centred fails the
    // distance check below.
    window.move(3, 4);
    window.show();
    window.setWindowState(Qt::WindowMinimized);
    host.ShowPage(PageTarget::Settings);
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    const QRect screen = window.screen()->availableGeometry();
    // QRect::center() rounds to whole pixels, so the two centres may differ by one on each axis: 1
    // + 1 = 2.
    EXPECT_LE((window.frameGeometry().center() - screen.center()).manhattanLength(), 2);
}

TEST_F(Host, CatalogueEntriesSwitchTabAndListAndKeepTheRows)
{
    window.show();
    auto* catalogue = qobject_cast<CataloguePage*>(host.loadPage(Catalogue));
    // An item built with a tree as its parent is added to that tree and owned by it. One row in
    // each list is enough to notice a switch that clears or refills them.
    new QTreeWidgetItem(catalogue->novelList(), QStringList { QStringLiteral("甲") });
    new QTreeWidgetItem(catalogue->storyList(), QStringList { QStringLiteral("乙") });

    host.ShowPage(PageTarget::CatalogueStorytelling);
    EXPECT_EQ(catalogue->tabs()->currentIndex(), 1);
    EXPECT_TRUE(catalogue->storyList()->isVisibleTo(catalogue));
    EXPECT_FALSE(catalogue->novelList()->isVisibleTo(catalogue));

    host.ShowPage(PageTarget::CatalogueNovels);
    EXPECT_EQ(catalogue->tabs()->currentIndex(), 0);
    EXPECT_TRUE(catalogue->novelList()->isVisibleTo(catalogue));
    EXPECT_FALSE(catalogue->storyList()->isVisibleTo(catalogue));
    EXPECT_EQ(catalogue->novelList()->topLevelItemCount(), 1);
    EXPECT_EQ(catalogue->storyList()->topLevelItemCount(), 1);

    // Choosing a tab by hand does not change which list is shown.
    catalogue->tabs()->setCurrentIndex(1);
    EXPECT_TRUE(catalogue->novelList()->isVisibleTo(catalogue));
}

TEST_F(Host, EachDirectSwitchHidesExactlyItsSet)
{
    struct Case {
        DirectSwitch which;
        PageId target;
        std::set<PageId> hidden;
        bool clicks;
    };
    // The sets differ in small ways that matter: AppCentreToFavourites leaves Player up, while
    // AppCentreToSettings hides it. The crosstalk search is the one case that clicks.
    const Case cases[] = {
        { DirectSwitch::PlayerToAppCentre, AppCentre, { Catalogue, Radio, Search, Player, About }, false },
        { DirectSwitch::PlayerToFavourites, Favourites, { Radio, Search, Catalogue, Player, About, AppCentre }, false },
        { DirectSwitch::AppCentreToFavourites, Favourites, { AppCentre, Catalogue, Search, About, Radio, Settings },
            false },
        { DirectSwitch::AppCentreToSettings, Settings,
            { Favourites, AppCentre, Player, About, Radio, Search, Catalogue }, false },
        { DirectSwitch::AppCentreToCrosstalkSearch, Search,
            { Favourites, AppCentre, Player, About, Radio, Settings, Catalogue }, true },
    };
    window.show();
    for (const Case& c : cases) {
        // The case before has hidden some pages, so all are put up again. The desktop record is
        // cleared after that, which leaves only the direct switch's own sounds to count.
        loadAndShowAll();
        desktop.clear();
        host.directSwitch(c.which);
        std::set<PageId> expected;
        for (const auto& [id, visible] : VisibleWhenCreated) {
            (void)visible;
            // For PlayerToAppCentre, eleven pages less the five hidden leave Splash, Loading,
            // Download, AppCentre, Settings and Favourites.
            if (!c.hidden.contains(id))
                expected.insert(id);
        }
        expected.insert(c.target);
        EXPECT_EQ(visiblePages(), expected) << static_cast<int>(c.target);
        EXPECT_EQ(desktop.clickSounds(), c.clicks ? 1 : 0);
    }
}

TEST_F(Host, ADirectSwitchWorksWhenTheHiddenPagesWereNeverLoaded)
{
    window.show();
    host.directSwitch(DirectSwitch::AppCentreToSettings);
    EXPECT_EQ(visiblePages(), std::set<PageId> { Settings });
    // Radio is in this switch's hidden set, and hiding it must not load it first.
    EXPECT_FALSE(host.isLoaded(Radio));
}

// The loading page's rules, written once here: what it stands in place of, what comes back
// after it, and which page is in front meanwhile.
TEST_F(Host, TheLoadingPageStandsInPlaceOfItsPagesAndLeavesOnePageShown)
{
    window.show();
    loadAndShowAll();
    host.ShowPage(PageTarget::CatalogueNovels);
    EXPECT_EQ(host.shownPage(), Catalogue);
    EXPECT_EQ(host.pageBehindLoading(), std::nullopt);

    // A book's page: the loading page stands for the lists, the splash and the player.
    loadAndShowAll();
    // Catalogue is the last page opened through ShowPage, so it is the one expected behind the
    // loading page, even though Player is the page named here. Four pages go, and seven of the
    // eleven stay up, Loading among them.
    host.coverWithLoading(Player);
    std::set<PageId> expected;
    for (const auto& [id, visible] : VisibleWhenCreated) {
        (void)visible;
        if (id != Catalogue && id != Splash && id != About && id != Player)
            expected.insert(id);
    }
    EXPECT_EQ(visiblePages(), expected);
    EXPECT_EQ(host.shownPage(), Loading);
    EXPECT_EQ(host.pageBehindLoading(), Catalogue);

    // It goes, and the page the flow opens is the only one left.
    host.leaveLoading(Player);
    // The other pages that were still up under the loading page go as well, not just Loading
    // itself.
    EXPECT_EQ(visiblePages(), std::set<PageId> { Player });
    EXPECT_EQ(host.shownPage(), Player);
    EXPECT_EQ(host.pageBehindLoading(), std::nullopt);

    // Any other page asks for itself alone to be covered.
    host.ShowPage(PageTarget::Search);
    host.coverWithLoading(Search);
    EXPECT_EQ(visiblePages(), std::set<PageId> { Loading });
    EXPECT_EQ(host.pageBehindLoading(), Search);
    // Leaves for a page other than the covered one: the argument decides what is shown, and the
    // remembered Search does not come back.
    host.leaveLoading(Catalogue);
    EXPECT_EQ(visiblePages(), std::set<PageId> { Catalogue });
    EXPECT_EQ(host.shownPage(), Catalogue);
}

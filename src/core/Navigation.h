// How pages reach other pages without knowing the shell: the page switch, the
// direct switches, and the named operations of the pages that others change (each
// page is created on first use when its operations are asked for). No page is handed
// another page's widget, and no page shows or hides another: which pages are shown is
// decided in one place, the shell's PageHost, which implements it.
#pragma once

#include "core/SearchOperations.h"

#include <optional>

class CatalogueOperations;
class LoadingOperations;
class PlayerOperations;

enum class PageId {
    Catalogue,
    Splash,
    About,
    Player,
    Loading,
    Download,
    Search,
    AppCentre,
    Radio,
    Settings,
    Favourites,
    Recent
};

enum class PageTarget {
    AppCentre,
    CatalogueNovels,
    CatalogueStorytelling,
    Radio,
    Favourites,
    Search,
    Player,
    Settings,
    Download,
    About,
    Recent
};

enum class DirectSwitch {
    PlayerToAppCentre, // PlayerPage menu "应用中心"
    PlayerToFavourites, // PlayerPage menu "收藏列表"
    AppCentreToFavourites, // AppCentrePage favourites button
    AppCentreToSettings, // AppCentrePage settings button
    AppCentreToCrosstalkSearch
};

class Navigation {
public:
    virtual ~Navigation() = default;
    virtual void ShowPage(PageTarget target) = 0;
    virtual void directSwitch(DirectSwitch which) = 0;
    // The operations of a page, created on first use (running its creation handler);
    // null where the program has no such page.
    virtual PlayerOperations* playerPage() = 0;
    virtual CatalogueOperations* cataloguePage() = 0;
    virtual LoadingOperations* loadingPage() = 0;
    // Shows the search page as the page switch does, with the kind ticked.
    virtual void showSearch(SearchKind kind) = 0;
    // The splash's bar is full: the app centre is created, and shows itself.
    virtual void handOverFromSplash() = 0;
    // A background fetch gave up: the catalogue page comes up in place of the splash.
    virtual void fallBackToCatalogue() = 0;
    [[nodiscard]] virtual bool isLoaded(PageId page) const = 0;
    // The loading page comes in front while a page is read for `destination` (the page
    // that asked, or Player for a book's page), and the pages it stands in place of go.
    virtual void coverWithLoading(PageId destination) = 0;
    // The loading page goes, `next` comes in front and no other page stays shown.
    virtual void leaveLoading(PageId next) = 0;
    // The page in front now; while the loading page is, the page it came in front of.
    [[nodiscard]] virtual PageId shownPage() const = 0;
    [[nodiscard]] virtual std::optional<PageId> pageBehindLoading() const = 0;
    // Modal dialogs owned by the shell.
    virtual void openLineDialog() = 0;
    virtual void openFavouriteDialog() = 0;
    virtual void QuitProgram() = 0;
};

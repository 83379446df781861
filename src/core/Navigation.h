// How pages reach other pages without knowing the shell: the page switch, the
// direct switches and loading a page on first use. The shell implements it.
#pragma once

class QWidget;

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
    // Creates the page on first use (running its creation handler) and returns it.
    virtual QWidget* loadPage(PageId page) = 0;
    [[nodiscard]] virtual bool isLoaded(PageId page) const = 0;
    // Show or hide a page only when it is loaded.
    virtual void showPageWindow(PageId page) = 0;
    virtual void hidePageWindow(PageId page) = 0;
    // Modal dialogs owned by the shell.
    virtual void openLineDialog() = 0;
    virtual void openFavouriteDialog() = 0;
    virtual void QuitProgram() = 0;
};

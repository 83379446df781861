// Hosts every page inside the main window: creates a page on first use with its
// creation handler, switches pages, and runs the fixed direct switches.
#pragma once

#include "core/Navigation.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <map>

class Desktop;
class MainWindow;

class PageHost : public Navigation {
public:
    struct PageKind {
        // Builds the page as a child of the main window at its designed place.
        std::function<QWidget*(QWidget* mainWindow)> create;
        // Runs once after the page has been built and placed.
        std::function<void(QWidget* page)> created;
        bool visibleWhenCreated = true;
        // The designed place inside the main window; the page keeps its own when empty.
        QRect place;
    };

    explicit PageHost(Desktop& desktop);

    void setMainWindow(MainWindow* window) { m_mainWindow = window; }
    void registerPage(PageId page, PageKind kind);
    void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }
    // What a direct switch does after its pages have been switched (refilling a list, ticking a kind).
    void setAfterDirectSwitch(std::function<void(DirectSwitch)> after) { m_afterDirectSwitch = std::move(after); }
    void setDialogOpeners(std::function<void()> lineDialog, std::function<void()> favouriteDialog);
    // A dialog currently open is hidden by page switches like any other window of the table.
    void setOpenDialog(QWidget* dialog) { m_openDialog = dialog; }
    // The splash destroys itself; afterwards it counts as not loaded.
    void forgetPage(PageId page);
    [[nodiscard]] QWidget* page(PageId page) const;
    // Creates the page on first use (running its creation handler) and returns it. Only
    // the shell sees the pages' widgets; pages see each other's operations.
    QWidget* loadPage(PageId page);

    void ShowPage(PageTarget target) override;
    void directSwitch(DirectSwitch which) override;
    PlayerOperations* playerPage() override;
    CatalogueOperations* cataloguePage() override;
    LoadingOperations* loadingPage() override;
    void showSearch(SearchKind kind) override;
    void handOverFromSplash() override;
    void fallBackToCatalogue() override;
    [[nodiscard]] bool isLoaded(PageId page) const override;
    void coverWithLoading(PageId destination) override;
    void leaveLoading(PageId next) override;
    [[nodiscard]] PageId shownPage() const override { return m_shown; }
    [[nodiscard]] std::optional<PageId> pageBehindLoading() const override;
    // Show or hide a page only when it is loaded; for the shell itself.
    void showPageWindow(PageId page);
    void hidePageWindow(PageId page);
    void openLineDialog() override;
    void openFavouriteDialog() override;
    void QuitProgram() override;

private:
    void centreAndRaiseMainWindow();
    void hideLoaded(std::initializer_list<PageId> pages);
    void chooseSearchKind(SearchKind kind);
    void hideAllBut(PageId shown);

    Desktop& m_desktop;
    MainWindow* m_mainWindow = nullptr;
    std::map<PageId, PageKind> m_kinds;
    std::map<PageId, QPointer<QWidget>> m_pages;
    PageId m_shown = PageId::Splash;
    PageId m_behindLoading = PageId::Splash;
    QPointer<QWidget> m_openDialog;
    std::function<void()> m_quit;
    std::function<void(DirectSwitch)> m_afterDirectSwitch;
    std::function<void()> m_openLineDialog;
    std::function<void()> m_openFavouriteDialog;
};

[[nodiscard]] PageId pageOf(PageTarget target);

/*
 * Keeps one widget per page, builds it when it is first asked for, and switches by hiding some
 * widgets and showing another. The ways to switch meet in loadPage, which returns the existing
 * widget or builds and records a new one. m_shown names the page now in front; since loadPage may
 * change it for a new page, the switching methods set it again at their end. Page kinds must be
 * registered and the main window set before a page is asked for.
 */
#include "shell/PageHost.h"

#include "catalogue/CatalogueOperations.h"
#include "catalogue/CataloguePage.h"
#include "core/Desktop.h"
#include "core/LoadingOperations.h"
#include "core/PlayerOperations.h"
#include "shell/MainWindow.h"

#include <QGuiApplication>
#include <QScreen>

PageId pageOf(PageTarget target)
{
    switch (target) {
    case PageTarget::AppCentre:
        return PageId::AppCentre;
    // Both lists live on one page; ShowPage picks the list afterwards from the target.
    case PageTarget::CatalogueNovels:
    case PageTarget::CatalogueStorytelling:
        return PageId::Catalogue;
    case PageTarget::Radio:
        return PageId::Radio;
    case PageTarget::Favourites:
        return PageId::Favourites;
    case PageTarget::Search:
        return PageId::Search;
    case PageTarget::Player:
        return PageId::Player;
    case PageTarget::Settings:
        return PageId::Settings;
    case PageTarget::Download:
        return PageId::Download;
    case PageTarget::About:
        return PageId::About;
    case PageTarget::Recent:
        return PageId::Recent;
    }
    return PageId::AppCentre;
}

PageHost::PageHost(Desktop& desktop)
    : m_desktop(desktop)
{
}

void PageHost::registerPage(PageId page, PageKind kind) { m_kinds[page] = std::move(kind); }

void PageHost::setDialogOpeners(std::function<void()> lineDialog, std::function<void()> favouriteDialog)
{
    m_openLineDialog = std::move(lineDialog);
    m_openFavouriteDialog = std::move(favouriteDialog);
}

// Drops the entry without deleting the widget; a later loadPage would build the page anew.
void PageHost::forgetPage(PageId page) { m_pages.erase(page); }

// The entry is a QPointer, so a page whose widget has been destroyed reads as null here and counts
// as not loaded.
QWidget* PageHost::page(PageId page) const
{
    auto found = m_pages.find(page);
    return found == m_pages.end() ? nullptr : found->second.data();
}

bool PageHost::isLoaded(PageId id) const { return page(id) != nullptr; }

QWidget* PageHost::loadPage(PageId id)
{
    if (QWidget* existing = page(id))
        return existing;
    auto kind = m_kinds.find(id);
    // A page that was not registered, or has no create function, gives null, and callers have to
    // expect that.
    if (kind == m_kinds.end() || !kind->second.create)
        return nullptr;
    QWidget* created = kind->second.create(m_mainWindow);
    if (kind->second.place.isValid())
        created->setGeometry(kind->second.place);
    // Recorded before the created handler runs, so a handler that asks for this page gets this
    // widget instead of building a second one.
    m_pages[id] = created;
    if (kind->second.created)
        kind->second.created(created);
    created->setVisible(kind->second.visibleWhenCreated);
    if (kind->second.visibleWhenCreated)
        m_shown = id;
    return created;
}

// A page offers its operations by implementing them.
PlayerOperations* PageHost::playerPage() { return dynamic_cast<PlayerOperations*>(loadPage(PageId::Player)); }

CatalogueOperations* PageHost::cataloguePage()
{
    return dynamic_cast<CatalogueOperations*>(loadPage(PageId::Catalogue));
}

LoadingOperations* PageHost::loadingPage() { return dynamic_cast<LoadingOperations*>(loadPage(PageId::Loading)); }

void PageHost::chooseSearchKind(SearchKind kind)
{
    if (auto* search = dynamic_cast<SearchOperations*>(loadPage(PageId::Search)))
        search->chooseKind(kind);
}

void PageHost::showSearch(SearchKind kind)
{
    ShowPage(PageTarget::Search);
    chooseSearchKind(kind);
}

void PageHost::handOverFromSplash() { loadPage(PageId::AppCentre); }

void PageHost::fallBackToCatalogue()
{
    loadPage(PageId::Catalogue);
    showPageWindow(PageId::Catalogue);
    hidePageWindow(PageId::Splash);
    m_shown = PageId::Catalogue;
}

void PageHost::coverWithLoading(PageId destination)
{
    // Read before loadPage, which may set m_shown to Loading when it builds the loading page.
    const PageId before = m_shown;
    loadPage(PageId::Loading);
    showPageWindow(PageId::Loading);
    // A book's page stands in place of the lists a book is chosen from and of the player
    // it will fill; any other page in place of the page that asked for it.
    if (destination == PageId::Player) {
        for (PageId page : { PageId::Catalogue, PageId::Splash, PageId::About, PageId::Player })
            hidePageWindow(page);
    } else {
        hidePageWindow(destination);
    }
    // A second call while loading is shown keeps the first answer: from Catalogue, two calls in a
    // row still leave Catalogue as the page behind.
    if (before != PageId::Loading)
        m_behindLoading = before;
    m_shown = PageId::Loading;
}

void PageHost::leaveLoading(PageId next)
{
    loadPage(next);
    hideAllBut(next);
    showPageWindow(next);
    m_shown = next;
}

std::optional<PageId> PageHost::pageBehindLoading() const
{
    // The remembered page means something only while the loading page is in front.
    if (m_shown != PageId::Loading)
        return std::nullopt;
    return m_behindLoading;
}

void PageHost::hideAllBut(PageId shown)
{
    // The splash goes by itself when its bar is full.
    for (auto& [other, widget] : m_pages) {
        // The widget may be null when its page was destroyed without forgetPage.
        if (other != shown && other != PageId::Splash && widget)
            widget->hide();
    }
}

void PageHost::showPageWindow(PageId id)
{
    if (QWidget* p = page(id))
        p->show();
}

void PageHost::hidePageWindow(PageId id)
{
    if (QWidget* p = page(id))
        p->hide();
}

void PageHost::centreAndRaiseMainWindow()
{
    if (!m_mainWindow)
        return;
    // A hidden main window stays hidden; a visible one is restored and centred.
    if (m_mainWindow->isVisible()) {
        // Restored first, so that the frame measured below is the normal one and not that of the
        // maximized window.
        if (m_mainWindow->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
            m_mainWindow->showNormal();
        if (QScreen* screen = m_mainWindow->screen() ? m_mainWindow->screen() : QGuiApplication::primaryScreen()) {
            QRect frame = m_mainWindow->frameGeometry();
            // The frame, title bar included, is centred in the area left free by panels. A frame
            // of 1000 by 700 on a free area of 1920 by 1080 at the origin goes to 460, 190.
            frame.moveCenter(screen->availableGeometry().center());
            m_mainWindow->move(frame.topLeft());
        }
    }
    m_mainWindow->raise();
}

void PageHost::ShowPage(PageTarget target)
{
    const PageId id = pageOf(target);
    centreAndRaiseMainWindow();
    m_desktop.playSound(Desktop::Sound::Click);
    QWidget* shown = loadPage(id);
    hideAllBut(id);
    // The dialog is hidden and not closed, so m_openDialog still points to it.
    if (m_openDialog)
        m_openDialog->hide();
    if (shown)
        shown->show();
    m_shown = id;
    if (id == PageId::Catalogue) {
        if (auto* catalogue = qobject_cast<CataloguePage*>(shown))
            catalogue->showList(target == PageTarget::CatalogueStorytelling ? 1 : 0);
    }
}

void PageHost::hideLoaded(std::initializer_list<PageId> pages)
{
    for (PageId id : pages)
        hidePageWindow(id);
}

// Unlike ShowPage, a case hides just the pages it lists: others stay as they are, and so do an
// open dialog and the main window's place. The page is loaded first, since showPageWindow does
// nothing for a page that is not loaded.
void PageHost::directSwitch(DirectSwitch which)
{
    using enum PageId;
    switch (which) {
    case DirectSwitch::PlayerToAppCentre:
        loadPage(AppCentre);
        hideLoaded({ Catalogue, Radio, Search, Player, About });
        showPageWindow(AppCentre);
        m_shown = AppCentre;
        break;
    case DirectSwitch::PlayerToFavourites:
        loadPage(Favourites);
        showPageWindow(Favourites);
        hideLoaded({ Radio, Search, Catalogue, Player, About, AppCentre });
        m_shown = Favourites;
        break;
    case DirectSwitch::AppCentreToFavourites:
        loadPage(Favourites);
        hideLoaded({ AppCentre, Catalogue, Search, About, Radio, Settings });
        showPageWindow(Favourites);
        m_shown = Favourites;
        break;
    case DirectSwitch::AppCentreToSettings:
        loadPage(Settings);
        hideLoaded({ Favourites });
        showPageWindow(Settings);
        hideLoaded({ AppCentre, Player, About, Radio, Search, Catalogue });
        m_shown = Settings;
        break;
    case DirectSwitch::AppCentreToCrosstalkSearch:
        m_desktop.playSound(Desktop::Sound::Click);
        loadPage(Search);
        hideLoaded({ Favourites });
        showPageWindow(Search);
        hideLoaded({ AppCentre, Player, About, Radio, Settings, Catalogue });
        chooseSearchKind(SearchKind::Crosstalk);
        m_shown = Search;
        break;
    }
    // Runs last, so the handler finds the pages switched and m_shown up to date.
    if (m_afterDirectSwitch)
        m_afterDirectSwitch(which);
}

void PageHost::openLineDialog()
{
    // Without an opener set, the call does nothing.
    if (m_openLineDialog)
        m_openLineDialog();
}

void PageHost::openFavouriteDialog()
{
    if (m_openFavouriteDialog)
        m_openFavouriteDialog();
}

void PageHost::QuitProgram()
{
    if (m_quit)
        m_quit();
}

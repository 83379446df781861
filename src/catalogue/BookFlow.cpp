#include "catalogue/BookFlow.h"

#include "catalogue/BookPageParser.h"
#include "catalogue/CatalogueOperations.h"
#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Navigation.h"
#include "core/PlayerOperations.h"
#include "core/SharedState.h"
#include "core/TaskNames.h"
#include "fetch/FetchTask.h"
#include "fetch/LoadingHandOver.h"
#include "fetch/PageFetch.h"
#include "history/ListeningHistory.h"
#include "playback/ListeningSession.h"

namespace {

// The pages the loading page stands in place of while a book page is read.
void hidePagesBehindLoading(Navigation& navigation)
{
    for (PageId page : { PageId::Catalogue, PageId::Splash, PageId::About, PageId::Player })
        navigation.hidePageWindow(page);
}

} // namespace

void ChooseBook(AppContext& context)
{
    const CatalogueOperations* catalogue = context.navigation.cataloguePage();
    BookRecord& book = context.session.CurrentBook;
    book = catalogue ? catalogue->chosenBook() : BookRecord {};

    context.desktop.playSound(Desktop::Sound::Click);
    if (book.bookPageAddress.empty()) {
        context.desktop.showMessage(QStringLiteral("播放失败！地址错误"));
        return;
    }
    const int choice = context.session.takeChoiceTicket();
    PlayerOperations* player = context.navigation.playerPage();
    OpenBookPage(context);
    if (!player)
        return;
    // The cover is read while the book page downloads in the background. The window runs
    // on during the wait: when the listener chose something else meanwhile, what they
    // chose stands.
    const BookRecord chosen = book;
    std::string cover = PageFetch(chosen.coverAddress);
    if (!context.session.isNewestChoice(choice))
        return;
    player->showCover(std::move(cover));
    player->showBookTitle(chosen.title);
}

void OpenBookPage(AppContext& context)
{
    context.state.FetchAddress = context.session.CurrentBook.bookPageAddress;
    context.state.TaskName = TaskNames::BookPage;
    fetchBehindLoadingPage(context, [&context] { hidePagesBehindLoading(context.navigation); });
}

void ParseBookPage(AppContext& context)
{
    PlayerOperations* player = context.navigation.playerPage();
    const CatalogueOperations* catalogue = context.navigation.cataloguePage();
    if (!player || !catalogue)
        return;
    player->clearEpisodes();
    const std::optional<BookPageContent> content = parseBookPage(context.state.PageText, int(catalogue->currentKind()),
        context.session.CurrentBook.bookPageAddress, context.state.sites.CatalogueSite, context.state.SharedRegex);
    if (!content)
        return;
    player->showBook(content->introduction, content->episodes);
    player->bookOpened(std::nullopt);
    context.navigation.ShowPage(PageTarget::Player);
    context.fetchTask.ResetLoadingPage();
}

namespace {

// The stored-book flows under the ticket of the listener's choice that started them;
// true when they ended still being the newest choice.
bool openFavouriteBook(AppContext& context, int choice)
{
    Navigation& navigation = context.navigation;
    coverWithLoadingPage(navigation, [&navigation] { hidePagesBehindLoading(navigation); });
    PlayerOperations* player = navigation.playerPage();
    if (!player)
        return false;
    player->clearEpisodes();
    ListeningSession& session = context.session;
    std::string page = PageFetch(session.CurrentBook.bookPageAddress);
    // The window runs on during the wait: when the listener chose something else
    // meanwhile (another book, an episode, a station), what they chose stands.
    if (!session.isNewestChoice(choice))
        return false;
    context.state.PageText = std::move(page);
    const std::optional<BookPageContent> content
        = parseFavouriteBookPage(context.state.PageText, context.state.sites.CatalogueSite, context.state.SharedRegex);
    if (!content)
        return true;
    player->showBook(content->introduction, content->episodes);
    navigation.hidePageWindow(PageId::Catalogue);
    navigation.hidePageWindow(PageId::Loading);
    navigation.showPageWindow(PageId::Player);
    player->selectEpisode(session.EpisodeIndex);
    // The stored episode stays chosen; where the listener stopped in it is offered.
    player->bookOpened(session.EpisodeIndex);
    return true;
}

bool openStoredBook(AppContext& context, int choice)
{
    Navigation& navigation = context.navigation;
    ListeningSession& session = context.session;
    if (PlayerOperations* player = navigation.playerPage()) {
        std::string cover = PageFetch(session.CurrentBook.coverAddress);
        // The window runs on during the wait: when the listener chose something else
        // meanwhile, what they chose stands.
        if (!session.isNewestChoice(choice))
            return false;
        player->showCover(std::move(cover));
    }
    context.desktop.playSound(Desktop::Sound::Click);
    if (!openFavouriteBook(context, choice))
        return false;

    navigation.showPageWindow(PageId::Player);
    for (PageId page : { PageId::About, PageId::Favourites, PageId::Recent, PageId::Settings, PageId::Search,
             PageId::AppCentre, PageId::Radio })
        navigation.hidePageWindow(page);
    return true;
}

} // namespace

void OpenFavouriteBook(AppContext& context) { (void)openFavouriteBook(context, context.session.takeChoiceTicket()); }

void OpenStoredBook(AppContext& context) { (void)openStoredBook(context, context.session.takeChoiceTicket()); }

void ResumeBook(AppContext& context, const HistoryRecord& record)
{
    if (record.bookPageAddress.empty())
        return;
    ListeningSession& session = context.session;
    session.CurrentBook.bookPageAddress = record.bookPageAddress;
    session.CurrentBook.coverAddress = record.coverAddress;
    session.CurrentBook.title = record.title;
    session.EpisodeIndex = record.episodeIndex;
    if (PlayerOperations* player = context.navigation.playerPage())
        player->showBookTitle(record.title);
    // The book's cover and page are waited for: it goes on only while it is still the
    // listener's newest choice.
    if (!openStoredBook(context, session.takeChoiceTicket()))
        return;
    // From the place reached, at once.
    if (PlayerOperations* player = context.navigation.playerPage(); player && player->offersToContinue())
        player->continueWhereStopped();
}

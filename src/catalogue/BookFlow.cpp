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

namespace {

// The pages the loading page stands in place of while a book page is read.
void hidePagesBehindLoading(Navigation& navigation)
{
    for (PageId page : { PageId::Catalogue, PageId::Splash, PageId::About, PageId::Player })
        navigation.hidePageWindow(page);
}

std::vector<PlayerOperations::Episode> playListOf(const std::vector<EpisodeEntry>& episodes)
{
    std::vector<PlayerOperations::Episode> rows;
    rows.reserve(episodes.size());
    for (const EpisodeEntry& episode : episodes)
        rows.push_back({ episode.name, episode.address });
    return rows;
}

} // namespace

void ChooseBook(AppContext& context)
{
    const CatalogueOperations* catalogue = context.navigation.cataloguePage();
    BookRecord& book = context.state.CurrentBook;
    book = catalogue ? catalogue->chosenBook() : BookRecord {};

    context.desktop.playSound(Desktop::Sound::Click);
    if (book.bookPageAddress.empty()) {
        context.desktop.showMessage(QStringLiteral("播放失败！地址错误"));
        return;
    }
    PlayerOperations* player = context.navigation.playerPage();
    OpenBookPage(context);
    if (!player)
        return;
    // The cover is read while the book page downloads in the background. The window runs
    // on during the wait: when another book was chosen meanwhile, that one's cover and
    // heading stand.
    const BookRecord chosen = book;
    std::string cover = PageFetch(chosen.coverAddress);
    if (context.state.CurrentBook.bookPageAddress != chosen.bookPageAddress)
        return;
    player->showCover(std::move(cover));
    player->showBookTitle(chosen.title);
}

void OpenBookPage(AppContext& context)
{
    context.state.FetchAddress = context.state.CurrentBook.bookPageAddress;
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
        context.state.CurrentBook.bookPageAddress, context.state.sites.CatalogueSite, context.state.SharedRegex);
    if (!content)
        return;
    player->showBook(content->introduction, playListOf(content->episodes));
    player->bookOpened(std::nullopt);
    context.navigation.ShowPage(PageTarget::Player);
    context.fetchTask.ResetLoadingPage();
}

void OpenFavouriteBook(AppContext& context)
{
    Navigation& navigation = context.navigation;
    coverWithLoadingPage(navigation, [&navigation] { hidePagesBehindLoading(navigation); });
    PlayerOperations* player = navigation.playerPage();
    if (!player)
        return;
    player->clearEpisodes();
    const std::string bookPage = context.state.CurrentBook.bookPageAddress;
    std::string page = PageFetch(bookPage);
    // The window runs on during the wait: a book opened meanwhile is the one shown.
    if (context.state.CurrentBook.bookPageAddress != bookPage)
        return;
    context.state.PageText = std::move(page);
    const std::optional<BookPageContent> content
        = parseFavouriteBookPage(context.state.PageText, context.state.sites.CatalogueSite, context.state.SharedRegex);
    if (!content)
        return;
    player->showBook(content->introduction, playListOf(content->episodes));
    navigation.hidePageWindow(PageId::Catalogue);
    navigation.hidePageWindow(PageId::Loading);
    navigation.showPageWindow(PageId::Player);
    player->selectEpisode(context.state.EpisodeIndex);
    // The stored episode stays chosen; where the listener stopped in it is offered.
    player->bookOpened(context.state.EpisodeIndex);
}

void OpenStoredBook(AppContext& context)
{
    Navigation& navigation = context.navigation;
    const std::string bookPage = context.state.CurrentBook.bookPageAddress;
    if (PlayerOperations* player = navigation.playerPage()) {
        std::string cover = PageFetch(context.state.CurrentBook.coverAddress);
        // The window runs on during the wait: a book opened meanwhile is the one shown.
        if (context.state.CurrentBook.bookPageAddress != bookPage)
            return;
        player->showCover(std::move(cover));
    }
    context.desktop.playSound(Desktop::Sound::Click);
    OpenFavouriteBook(context);

    navigation.showPageWindow(PageId::Player);
    for (PageId page : { PageId::About, PageId::Favourites, PageId::Recent, PageId::Settings, PageId::Search,
             PageId::AppCentre, PageId::Radio })
        navigation.hidePageWindow(page);
}

void ResumeBook(AppContext& context, const HistoryRecord& record)
{
    if (record.bookPageAddress.empty())
        return;
    SharedState& state = context.state;
    state.CurrentBook.bookPageAddress = record.bookPageAddress;
    state.CurrentBook.coverAddress = record.coverAddress;
    state.CurrentBook.title = record.title;
    state.EpisodeIndex = record.episodeIndex;
    if (PlayerOperations* player = context.navigation.playerPage())
        player->showBookTitle(record.title);
    OpenStoredBook(context);
    // From the place reached, at once.
    if (PlayerOperations* player = context.navigation.playerPage(); player && player->offersToContinue())
        player->continueWhereStopped();
}

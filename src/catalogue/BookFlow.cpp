/*
 * Carries a book from the session's CurrentBook to a filled play list on the player page, along
 * two asynchronous paths. A catalogue choice goes through the background fetch, whose page text
 * ParseBookPage later turns into episodes. A stored book fetches its cover first when a player
 * page exists, then its book page, and ends in showFavouriteBook. Answers arrive after the
 * listener may have moved on, so the cover and stored-book callbacks compare the choice ticket
 * taken at the start before touching the player.
 */
#include "catalogue/BookFlow.h"

#include "catalogue/BookPageParser.h"
#include "catalogue/CatalogueOperations.h"
#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Navigation.h"
#include "core/PlayerOperations.h"
#include "core/SharedState.h"
#include "fetch/FetchTask.h"
#include "fetch/LoadingHandOver.h"
#include "history/ListeningHistory.h"
#include "playback/ListeningSession.h"
#include "transfer/PageFetch.h"
#include "transfer/Transfer.h"

#include <functional>
#include <utility>

void ChooseBook(AppContext& context)
{
    const CatalogueOperations* catalogue = context.navigation.cataloguePage();
    BookRecord& book = context.session.CurrentBook;
    // Without a catalogue page the record becomes empty, so an earlier book's address cannot slip
    // through and the check below reports the address error.
    book = catalogue ? catalogue->chosenBook() : BookRecord {};

    context.desktop.playSound(Desktop::Sound::Click);
    if (book.bookPageAddress.empty()) {
        context.desktop.showMessage(QStringLiteral("播放失败！地址错误"));
        return;
    }
    const int choice = context.session.takeChoiceTicket();
    // Read before OpenBookPage runs, so the cover is fetched only for a player page that already
    // existed when the book was chosen.
    const bool hasPlayer = context.navigation.playerPage() != nullptr;
    OpenBookPage(context);
    if (!hasPlayer)
        return;
    // The cover comes while the book page downloads in the background; when the listener
    // has chosen something else meanwhile, what they chose stands.
    const BookRecord chosen = book;
    // The book is captured by value because CurrentBook may hold another one by the time the cover
    // arrives.
    context.fetchTask.pageFetch().fetch(
        chosen.coverAddress, &context.fetchTask, [&context, choice, chosen](const transfer::Result& cover) {
            if (!context.session.isNewestChoice(choice))
                return;
            // Looked up again rather than captured, since the page may have changed between
            // request and answer.
            PlayerOperations* player = context.navigation.playerPage();
            if (!player)
                return;
            player->showCover(cover.body);
            player->showBookTitle(chosen.title);
        });
}

void OpenBookPage(AppContext& context)
{
    fetchBehindLoadingPage(
        context, PageId::Player, { context.session.CurrentBook.bookPageAddress, PageTask::BookPage });
}

void ParseBookPage(AppContext& context, const FetchedPage& page)
{
    PlayerOperations* player = context.navigation.playerPage();
    const CatalogueOperations* catalogue = context.navigation.cataloguePage();
    if (!player || !catalogue)
        return;
    player->clearEpisodes();
    const std::optional<BookPageContent> content = parseBookPage(page.text, int(catalogue->currentKind()), page.address,
        context.state.sites.CatalogueSite, context.state.SharedRegex);
    if (!content)
        return;
    player->showBook(content->introduction, content->episodes);
    // No episode is passed because a catalogue choice has no stored one; the favourites flow
    // passes the session's EpisodeIndex here.
    player->bookOpened(std::nullopt);
    context.navigation.ShowPage(PageTarget::Player);
    context.fetchTask.ResetLoadingPage();
}

namespace {

// The stored-book flows run under the ticket of the listener's choice that started them,
// and go on to `then` only while they are still the newest choice: a book, an episode or
// a station chosen meanwhile, or another page asked for, stands.
struct StoredBookFlow {
    // Held by reference while the flow is copied and moved through callbacks, so the context must
    // outlive each pending fetch.
    AppContext& context;
    int choice = 0;
    int requests = 0; // the fetch task's count when the flow began
    std::function<void()> then;

    // Both tests are needed: the ticket notices another choice, the count notices a page requested
    // from the fetch task since the flow last recorded it.
    [[nodiscard]] bool stillWanted() const
    {
        return context.session.isNewestChoice(choice) && context.fetchTask.requestCount() == requests;
    }
};

void showFavouriteBook(const StoredBookFlow& flow, const transfer::Result& result)
{
    AppContext& context = flow.context;
    Navigation& navigation = context.navigation;
    PlayerOperations* player = navigation.playerPage();
    if (!flow.stillWanted() || !player)
        return;
    // An empty body is logged but still parsed, and simply yields no episodes.
    if (result.body.empty())
        context.fetchTask.logFailure(transfer::failureReason(result));
    const std::optional<BookPageContent> content
        = parseFavouriteBookPage(result.body, context.state.sites.CatalogueSite, context.state.SharedRegex);
    if (content) {
        ListeningSession& session = context.session;
        player->showBook(content->introduction, content->episodes);
        navigation.leaveLoading(PageId::Player);
        // Selection follows showBook because the row to select has to be in the play list first.
        player->selectEpisode(session.EpisodeIndex);
        // The stored episode stays chosen; where the listener stopped in it is offered.
        player->bookOpened(session.EpisodeIndex);
    }
    // Runs even when parsing gave nothing, so a continuation has to check the player's state
    // itself.
    flow.then();
}

void openFavouriteBook(StoredBookFlow flow)
{
    AppContext& context = flow.context;
    Navigation& navigation = context.navigation;
    coverWithLoadingPage(navigation, PageId::Player);
    // A page the background fetch still reads is an older choice.
    context.fetchTask.dropRequest();
    // Recorded after dropRequest, so only requests made from here on make the flow stale. This
    // replaces the count openStoredBook took for its cover fetch.
    flow.requests = context.fetchTask.requestCount();
    PlayerOperations* player = navigation.playerPage();
    if (!player)
        return;
    player->clearEpisodes();
    const std::string address = context.session.CurrentBook.bookPageAddress;
    // Moving the flow leaves `context` valid, because that reference names the AppContext itself
    // and not a part of the flow.
    context.fetchTask.pageFetch().fetch(address, &context.fetchTask,
        [flow = std::move(flow)](const transfer::Result& result) { showFavouriteBook(flow, result); });
}

void openFavouriteAfterCover(StoredBookFlow flow)
{
    flow.context.desktop.playSound(Desktop::Sound::Click);
    openFavouriteBook(std::move(flow));
}

void openStoredBook(StoredBookFlow flow)
{
    AppContext& context = flow.context;
    // With no player page there is nowhere to show a cover yet, so the flow goes straight to the
    // book page.
    if (!context.navigation.playerPage()) {
        openFavouriteAfterCover(std::move(flow));
        return;
    }
    // A page the background fetch still reads is an older choice.
    context.fetchTask.dropRequest();
    flow.requests = context.fetchTask.requestCount();
    const std::string cover = context.session.CurrentBook.coverAddress;
    // The flow is copied into the callback, which guards the cover step and then hands a further
    // copy to the book-page step.
    context.fetchTask.pageFetch().fetch(cover, &context.fetchTask, [flow](const transfer::Result& result) {
        if (!flow.stillWanted())
            return;
        if (PlayerOperations* player = flow.context.navigation.playerPage())
            player->showCover(result.body);
        openFavouriteAfterCover(flow);
    });
}

} // namespace

void OpenFavouriteBook(AppContext& context)
{
    // The 0 is only a starting value; openFavouriteBook records the real request count before it
    // fetches.
    openFavouriteBook({ context, context.session.takeChoiceTicket(), 0, [] {} });
}

void OpenStoredBook(AppContext& context)
{
    openStoredBook({ context, context.session.takeChoiceTicket(), 0, [] {} });
}

void ResumeBook(AppContext& context, const HistoryRecord& record)
{
    // Leaves before a ticket is taken or CurrentBook is changed, so a record without an address
    // does not disturb the present choice.
    if (record.bookPageAddress.empty())
        return;
    ListeningSession& session = context.session;
    session.CurrentBook.bookPageAddress = record.bookPageAddress;
    session.CurrentBook.coverAddress = record.coverAddress;
    session.CurrentBook.title = record.title;
    session.EpisodeIndex = record.episodeIndex;
    if (PlayerOperations* player = context.navigation.playerPage())
        player->showBookTitle(record.title);
    // From the place reached, at once, once the book's page is in.
    openStoredBook({ context, session.takeChoiceTicket(), 0, [&context] {
                        // Called at the end of showFavouriteBook, after bookOpened has received
                        // the stored episode, so the player can already tell whether it has a
                        // place to offer.
                        if (PlayerOperations* player = context.navigation.playerPage();
                            player && player->offersToContinue())
                            player->continueWhereStopped();
                    } });
}

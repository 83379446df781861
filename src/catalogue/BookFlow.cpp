#include "catalogue/BookFlow.h"

#include "catalogue/BookList.h"
#include "catalogue/BookPageParser.h"
#include "catalogue/CataloguePage.h"
#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Gbk.h"
#include "core/Navigation.h"
#include "core/SharedState.h"
#include "fetch/FetchTask.h"
#include "fetch/PageFetch.h"
#include "history/ListeningHistory.h"
#include "player/PlayerPage.h"

#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

CataloguePage* cataloguePage(AppContext& context)
{
    return qobject_cast<CataloguePage*>(context.navigation.loadPage(PageId::Catalogue));
}

PlayerPage* playerPage(AppContext& context)
{
    return qobject_cast<PlayerPage*>(context.navigation.loadPage(PageId::Player));
}

// The loading page in front while the book page is read.
void showLoadingInPlaceOfPages(Navigation& navigation)
{
    navigation.loadPage(PageId::Loading);
    navigation.showPageWindow(PageId::Loading);
    for (PageId page : { PageId::Catalogue, PageId::Splash, PageId::About, PageId::Player })
        navigation.hidePageWindow(page);
}

void fillPlayList(PlayerPage* player, const std::vector<EpisodeEntry>& episodes)
{
    int number = 1;
    for (const EpisodeEntry& episode : episodes)
        player->appendEpisode(number++, episode.name, episode.address);
}

} // namespace

void ChooseBook(AppContext& context)
{
    CataloguePage* catalogue = cataloguePage(context);
    QTreeWidget* list = catalogue->tabs()->currentIndex() == 1 ? catalogue->storyList() : catalogue->novelList();
    const QTreeWidgetItem* row = list->currentItem();
    BookRecord& book = context.state.CurrentBook;
    book.bookPageAddress = row ? cellBytes(row, ColumnLink) : std::string();
    book.coverAddress = row ? cellBytes(row, ColumnCover) : std::string();
    book.title = row ? cellBytes(row, ColumnTitle) : std::string();

    context.desktop.playSound(Desktop::Sound::Click);
    if (book.bookPageAddress.empty()) {
        context.desktop.showMessage(QStringLiteral("播放失败！地址错误"));
        return;
    }
    PlayerPage* player = playerPage(context);
    OpenBookPage(context);
    // The cover is read while the book page downloads in the background. The window runs
    // on during the wait: when another book was chosen meanwhile, that one's cover and
    // heading stand.
    const BookRecord chosen = book;
    std::string cover = PageFetch(chosen.coverAddress);
    if (context.state.CurrentBook.bookPageAddress != chosen.bookPageAddress)
        return;
    player->setCoverBytes(std::move(cover));
    player->headingLabel()->setText(fromGbk(chosen.title) + QStringLiteral("介绍:"));
}

void OpenBookPage(AppContext& context)
{
    context.state.FetchAddress = context.state.CurrentBook.bookPageAddress;
    context.state.TaskName = "播放器";
    showLoadingInPlaceOfPages(context.navigation);
    context.fetchTask.StartFetch();
}

void ParseBookPage(AppContext& context)
{
    PlayerPage* player = playerPage(context);
    player->clearEpisodes();
    const std::optional<BookPageContent> content
        = parseBookPage(context.state.PageText, cataloguePage(context)->tabs()->currentIndex(),
            context.state.CurrentBook.bookPageAddress, context.state.sites.CatalogueSite, context.state.SharedRegex);
    if (!content)
        return;
    if (content->introduction)
        player->introLabel()->setText(fromGbk(*content->introduction));
    fillPlayList(player, content->episodes);
    player->bookOpened();
    context.navigation.ShowPage(PageTarget::Player);
    context.fetchTask.ResetLoadingPage();
}

void OpenFavouriteBook(AppContext& context)
{
    Navigation& navigation = context.navigation;
    showLoadingInPlaceOfPages(navigation);
    PlayerPage* player = playerPage(context);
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
    player->introLabel()->setText(fromGbk(*content->introduction));
    fillPlayList(player, content->episodes);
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
    if (PlayerPage* player = playerPage(context)) {
        std::string cover = PageFetch(context.state.CurrentBook.coverAddress);
        // The window runs on during the wait: a book opened meanwhile is the one shown.
        if (context.state.CurrentBook.bookPageAddress != bookPage)
            return;
        player->setCoverBytes(std::move(cover));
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
    if (PlayerPage* player = playerPage(context))
        player->headingLabel()->setText(fromGbk(record.title) + QStringLiteral("介绍:"));
    OpenStoredBook(context);
    // From the place reached, at once.
    if (PlayerPage* player = playerPage(context); player && player->offersToContinue())
        player->continueWhereStopped();
}

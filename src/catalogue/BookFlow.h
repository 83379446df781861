// Turning a chosen book into a filled play list on the PlayerPage. Two ways in: a
// row of a CataloguePage list (background fetch, parsed by ParseBookPage when the
// "播放器" task ends) and a stored book, a favourite or one of the listening history
// (a plain page request, stored episode selected, continued in its answer).
// None of them starts playback.
#pragma once

struct AppContext;
struct FetchedPage;
struct HistoryRecord;

// Takes the current row of the CataloguePage's current list into CurrentBook and
// opens its book page; run by the page's "播放小说", double-click and Enter.
void ChooseBook(AppContext& context);
// Starts the "播放器" fetch of CurrentBook's book-page address.
void OpenBookPage(AppContext& context);
// The parser of a "播放器" fetch: fills the play list from the book page and shows the player.
void ParseBookPage(AppContext& context, const FetchedPage& page);
// The favourites flow: the caller has set CurrentBook's addresses and EpisodeIndex,
// created the PlayerPage and put up the cover.
void OpenFavouriteBook(AppContext& context);
// Opens a stored book on the PlayerPage in place of the other pages: the caller has set
// CurrentBook's addresses and EpisodeIndex. Puts up the cover, then OpenFavouriteBook.
void OpenStoredBook(AppContext& context);
// Takes a book of the listening history into CurrentBook and EpisodeIndex and opens it
// as a favourite opens, its episode reached selected.
void ResumeBook(AppContext& context, const HistoryRecord& record);

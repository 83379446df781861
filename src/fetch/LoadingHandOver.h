// How a page hands over to the loading page while the background fetch reads, and
// takes over again when its parser is done.
#pragma once

#include "core/Navigation.h"

struct AppContext;
struct FetchRequest;

// The loading page comes in front of the pages it stands for while a page is read for
// `destination` (the page that asked, or Player for a book's page).
void coverWithLoadingPage(Navigation& navigation, PageId destination);
// coverWithLoadingPage, then StartFetch of the request.
void fetchBehindLoadingPage(AppContext& context, PageId destination, const FetchRequest& request);
// The reverse: the loading page goes, `next` comes in front, and the loading page is
// reset for the next fetch.
void leaveLoadingPage(AppContext& context, PageId next);

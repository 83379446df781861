// How a page hands over to the loading page while the background fetch reads, and
// takes over again when its parser is done.
#pragma once

#include <functional>

struct FetchRequest;

struct AppContext;
class Navigation;

// The loading page comes in front (created on first use), then the requesting page
// goes (hideRequester).
void coverWithLoadingPage(Navigation& navigation, const std::function<void()>& hideRequester);
// coverWithLoadingPage, then StartFetch of the request.
void fetchBehindLoadingPage(
    AppContext& context, const FetchRequest& request, const std::function<void()>& hideRequester);
// The reverse: the loading page goes, the requesting page comes back (showRequester),
// and the loading page is reset for the next fetch.
void leaveLoadingPage(AppContext& context, const std::function<void()>& showRequester);

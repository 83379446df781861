/*
 * Couples the page switch with the fetch: the cover goes up before the request starts, and the
 * loading page is cleared only after it has been left.
 */
#include "fetch/LoadingHandOver.h"

#include "core/AppContext.h"
#include "fetch/FetchTask.h"

void coverWithLoadingPage(Navigation& navigation, PageId destination) { navigation.coverWithLoading(destination); }

void fetchBehindLoadingPage(AppContext& context, PageId destination, const FetchRequest& request)
{
    coverWithLoadingPage(context.navigation, destination);
    context.fetchTask.StartFetch(request);
}

void leaveLoadingPage(AppContext& context, PageId next)
{
    context.navigation.leaveLoading(next);
    context.fetchTask.ResetLoadingPage();
}

#include "fetch/LoadingHandOver.h"

#include "core/AppContext.h"
#include "core/Navigation.h"
#include "fetch/FetchTask.h"

void coverWithLoadingPage(Navigation& navigation, const std::function<void()>& hideRequester)
{
    navigation.loadingPage();
    navigation.showPageWindow(PageId::Loading);
    hideRequester();
}

void fetchBehindLoadingPage(
    AppContext& context, const FetchRequest& request, const std::function<void()>& hideRequester)
{
    coverWithLoadingPage(context.navigation, hideRequester);
    context.fetchTask.StartFetch(request);
}

void leaveLoadingPage(AppContext& context, const std::function<void()>& showRequester)
{
    context.navigation.hidePageWindow(PageId::Loading);
    showRequester();
    context.fetchTask.ResetLoadingPage();
}

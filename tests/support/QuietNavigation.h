// A navigation that does nothing and offers no page: tests override only what they watch.
#pragma once

#include "core/Navigation.h"

class QuietNavigation : public Navigation {
public:
    void ShowPage(PageTarget) override { }
    void directSwitch(DirectSwitch) override { }
    // Code under test has to cope with a null page here, or the test overrides this getter to hand
    // out a fake.
    PlayerOperations* playerPage() override { return nullptr; }
    CatalogueOperations* cataloguePage() override { return nullptr; }
    LoadingOperations* loadingPage() override { return nullptr; }
    void showSearch(SearchKind) override { }
    void handOverFromSplash() override { }
    void fallBackToCatalogue() override { }
    [[nodiscard]] bool isLoaded(PageId) const override { return false; }
    void coverWithLoading(PageId) override { }
    void leaveLoading(PageId) override { }
    // A fixed answer: it stays AppCentre whatever ShowPage or directSwitch was asked for, so code
    // that reads the shown page back sees no switch happen.
    [[nodiscard]] PageId shownPage() const override { return PageId::AppCentre; }
    [[nodiscard]] std::optional<PageId> pageBehindLoading() const override { return std::nullopt; }
    void openLineDialog() override { }
    void openFavouriteDialog() override { }
    void QuitProgram() override { }
};

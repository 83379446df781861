// A Navigation with no shell behind it: it records the page switches, dialogs and
// page windows asked for, and hands out fake page operations that record what they
// are asked to show. Everything lands in one ordered log, `events`; `calls` keeps
// only the switches, dialogs and quitting.
#pragma once

#include "catalogue/CatalogueOperations.h"
#include "core/LoadingOperations.h"
#include "core/Navigation.h"
#include "core/PlayerOperations.h"
#include "core/SearchOperations.h"

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The name is looked up by the enum's number, so the table must list the pages in the order of
// PageId and grow with it; an added page without a name would read past the end.
inline std::string pageName(PageId page)
{
    static const char* const names[] = { "Catalogue", "Splash", "About", "Player", "Loading", "Download", "Search",
        "AppCentre", "Radio", "Settings", "Favourites", "Recent" };
    return names[int(page)];
}

// Keeps the last values shown and writes a line for each call into the log it was given. The log
// is held by reference, so it must outlive this object.
class FakePlayerOperations : public PlayerOperations {
public:
    explicit FakePlayerOperations(std::vector<std::string>& events)
        : m_events(events)
    {
    }
    void showBookTitle(const std::string& titleGbk) override
    {
        title = titleGbk;
        m_events.push_back("player title");
    }
    void showCover(const std::string& imageBytes) override
    {
        cover = imageBytes;
        m_events.push_back("player cover");
    }
    void clearEpisodes() override
    {
        // Only the episodes go; title, cover and introduction keep what was last shown.
        episodes.clear();
        m_events.push_back("player clear");
    }
    void showBook(const std::optional<std::string>& introductionGbk, const std::vector<Episode>& shown) override
    {
        // No introduction means "leave it as it is", so an earlier one survives a call that brings
        // only episodes.
        if (introductionGbk)
            introduction = *introductionGbk;
        // Episodes are added to those already there. Two calls with 20 each leave 40 unless
        // clearEpisodes comes between, which makes a forgotten clearing visible to a test.
        episodes.insert(episodes.end(), shown.begin(), shown.end());
        m_events.push_back("player book");
    }
    void selectEpisode(int row) override
    {
        selected = row;
        m_events.push_back("player select " + std::to_string(row));
    }
    void bookOpened(std::optional<int> chosenRow) override
    {
        // The test is whether a row was given, not its value: row 0 logs "player opened 0", and no
        // row logs "player opened".
        m_events.push_back(chosenRow ? "player opened " + std::to_string(*chosenRow) : "player opened");
    }
    [[nodiscard]] bool offersToContinue() const override { return offerToContinue; }
    void continueWhereStopped() override { m_events.push_back("player continue"); }

    std::string title;
    std::string cover;
    std::string introduction;
    std::vector<Episode> episodes;
    int selected = -1;
    // Set by the test before the call; it is the answer of offersToContinue.
    bool offerToContinue = false;

private:
    std::vector<std::string>& m_events;
};

class FakeCatalogueOperations : public CatalogueOperations {
public:
    explicit FakeCatalogueOperations(std::vector<std::string>& events)
        : m_events(events)
    {
    }
    [[nodiscard]] BookRecord chosenBook() const override { return chosen; }
    [[nodiscard]] ContentKind currentKind() const override { return kind; }
    void showEntries(ContentKind shownKind, const std::vector<BookEntry>& entries) override
    {
        // Each kind has its own list, and a new one replaces the old. The event carries the kind's
        // number and the entry count, so an empty list still leaves an event, one ending in 0.
        lists[shownKind] = entries;
        m_events.push_back(
            "catalogue entries " + std::to_string(int(shownKind)) + " " + std::to_string(entries.size()));
    }

    BookRecord chosen;
    ContentKind kind = ContentKind::Novels;
    std::map<ContentKind, std::vector<BookEntry>> lists;

private:
    std::vector<std::string>& m_events;
};

class FakeLoadingOperations : public LoadingOperations {
public:
    explicit FakeLoadingOperations(std::vector<std::string>& events)
        : m_events(events)
    {
    }
    void appendLog(const QString& step) override
    {
        // The text of the step is kept here only; the event says no more than that a step was
        // logged, so a check of the wording must read `log`.
        log += step + QStringLiteral("\r\n");
        m_events.push_back("loading log");
    }
    void showProgress(int shown) override
    {
        percent = shown;
        m_events.push_back("loading progress " + std::to_string(shown));
    }
    void showCompletion() override
    {
        complete = true;
        m_events.push_back("loading complete");
    }
    void reset() override
    {
        // Puts back the starting values but adds to the shared events, so what happened before a
        // reset can still be read there.
        log.clear();
        percent = 0;
        complete = false;
        m_events.push_back("loading reset");
    }

    QString log;
    int percent = 0;
    bool complete = false;

private:
    std::vector<std::string>& m_events;
};

class RecordingNavigation : public Navigation {
public:
    void ShowPage(PageTarget target) override { record(shown(target)); }
    void directSwitch(DirectSwitch which) override { record(switched(which)); }
    PlayerOperations* playerPage() override { return &player; }
    CatalogueOperations* cataloguePage() override { return &catalogue; }
    LoadingOperations* loadingPage() override { return &loading; }
    void showSearch(SearchKind kind) override { record("showSearch " + std::to_string(int(kind))); }
    void handOverFromSplash() override { record("handOverFromSplash"); }
    void fallBackToCatalogue() override { record("fallBackToCatalogue"); }
    [[nodiscard]] bool isLoaded(PageId) const override { return false; }
    // Goes to `events` alone, as leaveLoading does: a test comparing `calls` sees the page
    // switches without the loading window around them.
    void coverWithLoading(PageId destination) override { events.push_back("cover for " + pageName(destination)); }
    void leaveLoading(PageId next) override { events.push_back("leave for " + pageName(next)); }
    [[nodiscard]] PageId shownPage() const override { return PageId::AppCentre; }
    [[nodiscard]] std::optional<PageId> pageBehindLoading() const override { return std::nullopt; }
    void openLineDialog() override { record("openLineDialog"); }
    void openFavouriteDialog() override { record("openFavouriteDialog"); }
    void QuitProgram() override { record("QuitProgram"); }

    // Static and public, so that a test can build the expected entry from the enum value instead
    // of writing out its number.
    static std::string shown(PageTarget target) { return "ShowPage " + std::to_string(int(target)); }
    static std::string switched(DirectSwitch which) { return "directSwitch " + std::to_string(int(which)); }

    std::vector<std::string> calls;
    // Declared before the three fakes because they take a reference to it. Through this one log a
    // test can check order across pages, such as a player title before a page switch.
    std::vector<std::string> events;
    FakePlayerOperations player { events };
    FakeCatalogueOperations catalogue { events };
    FakeLoadingOperations loading { events };

private:
    void record(const std::string& call)
    {
        calls.push_back(call);
        events.push_back(call);
    }
};

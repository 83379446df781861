// A Navigation that records which page switches and dialogs the page asked for.
#pragma once

#include "core/Navigation.h"

#include <string>
#include <vector>

// Stands in for Navigation by appending one line of text per recorded request to a list, in the
// order made, so a test can compare the whole sequence. Loading pages and showing or hiding page
// windows leave no trace.
class RecordingNavigation : public Navigation {
public:
    void ShowPage(PageTarget target) override { calls.push_back("ShowPage " + std::to_string(int(target))); }
    void directSwitch(DirectSwitch which) override { calls.push_back("directSwitch " + std::to_string(int(which))); }
    QWidget* loadPage(PageId) override { return nullptr; }
    [[nodiscard]] bool isLoaded(PageId) const override { return false; }
    void showPageWindow(PageId) override { }
    void hidePageWindow(PageId) override { }
    void openLineDialog() override { calls.push_back("openLineDialog"); }
    void openFavouriteDialog() override { calls.push_back("openFavouriteDialog"); }
    void QuitProgram() override { calls.push_back("QuitProgram"); }

    // Builds the very text ShowPage records; the two must change together, or a test's expected
    // entry stops matching.
    static std::string shown(PageTarget target) { return "ShowPage " + std::to_string(int(target)); }
    static std::string switched(DirectSwitch which) { return "directSwitch " + std::to_string(int(which)); }

    std::vector<std::string> calls;
};

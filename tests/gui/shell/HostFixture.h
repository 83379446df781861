// A main window and page host with plain stand-in pages, a scripted media player and
// a desktop recorder: what the tray menu, the hotkeys and the splash act on.
#pragma once

#include "core/AppContext.h"
#include "core/SharedState.h"
#include "fetch/FetchTask.h"
#include "gui/player/FakeMediaPlayer.h"
#include "history/ListeningHistory.h"
#include "shell/MainWindow.h"
#include "shell/PageHost.h"
#include "support/RecordingDesktop.h"
#include "support/SessionRig.h"
#include "transfer/FetchFacility.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

class HostFixture : public ::testing::Test {
protected:
    HostFixture()
    {
        host.setMainWindow(&window);
        // The offscreen platform has no tray; the tests say whether the desktop has one.
        window.setTrayAvailability([this] { return trayAvailable; });
        host.setQuitHandler([this] { ++quits; });
        for (PageId id : allPages) {
            host.registerPage(id,
                { [this, id](QWidget* parent) {
                     if (auto custom = pageMakers.find(id); custom != pageMakers.end())
                         return custom->second(parent);
                     return new QWidget(parent);
                 },
                    {}, id != PageId::Catalogue && id != PageId::Player, {} });
        }
    }

    [[nodiscard]] std::set<PageId> visiblePages() const
    {
        std::set<PageId> shown;
        for (PageId id : allPages)
            if (QWidget* page = host.page(id); page && page->isVisibleTo(&window))
                shown.insert(id);
        return shown;
    }

    static constexpr PageId allPages[]
        = { PageId::Catalogue, PageId::Splash, PageId::About, PageId::Player, PageId::Loading, PageId::Download,
              PageId::Search, PageId::AppCentre, PageId::Radio, PageId::Settings, PageId::Favourites, PageId::Recent };

    // A test may build a page of its own for an id before it is first loaded.
    std::map<PageId, std::function<QWidget*(QWidget*)>> pageMakers;
    SharedState state;
    RecordingDesktop desktop;
    PageHost host { desktop };
    FetchFacility facility;
    FetchTask fetchTask { host, desktop, facility };
    FakeMediaPlayer player;
    SessionRig rig { player, state, desktop };
    ListeningHistory history { "" };
    AppContext context { state, host, desktop, fetchTask, rig.session, history };
    MainWindow window { state, desktop, host, rig.session };
    int quits = 0;
    bool trayAvailable = true;
};

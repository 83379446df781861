// What a page or a book flow is given, with no shell behind it: the navigation
// records what is asked of the other pages and hands out fakes of their operations.
// A test fixture derives from it to use the members by their names.
#pragma once

#include "core/AppContext.h"
#include "core/SharedState.h"
#include "fetch/FetchTask.h"
#include "gui/player/FakeMediaPlayer.h"
#include "history/ListeningHistory.h"
#include "support/RecordingDesktop.h"
#include "support/RecordingNavigation.h"
#include "support/SessionRig.h"
#include "transfer/FetchFacility.h"

#include <fstream>
#include <iterator>
#include <string>

struct RecordingContext {
    SharedState state;
    RecordingDesktop desktop;
    RecordingNavigation navigation;
    FetchFacility facility;
    FetchTask fetchTask { navigation, desktop, facility };
    FakeMediaPlayer player;
    SessionRig rig { player, state, desktop };
    ListeningSession& session = rig.session;
    ListeningHistory history { "" };
    AppContext context { state, navigation, desktop, fetchTask, session, history };

    // A page of tests/fixtures as its bytes.
    static std::string fixture(const std::string& name)
    {
        std::ifstream in(std::string(SONGTAO_FIXTURES) + "/" + name, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }
};

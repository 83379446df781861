// What a page of the program is given, for tests of one page against the site
// stand-in: the shared values, a recording desktop, the page host, the background
// fetch and a media player that plays nothing. A test fixture derives from it to use
// the members by their names.
#pragma once

#include "core/AppContext.h"
#include "core/SharedState.h"
#include "fetch/FetchTask.h"
#include "gui/player/FakeMediaPlayer.h"
#include "history/ListeningHistory.h"
#include "shell/PageHost.h"
#include "support/RecordingDesktop.h"
#include "support/SessionRig.h"
#include "transfer/FetchFacility.h"

struct PageContext {
    SharedState state;
    RecordingDesktop desktop;
    PageHost host { desktop };
    FetchFacility facility;
    FetchTask fetchTask { host, desktop, facility };
    FakeMediaPlayer player;
    SessionRig rig { player, state, desktop };
    ListeningSession& session = rig.session;
    ListeningHistory history { "" };
    AppContext context { state, host, desktop, fetchTask, session, history };
};

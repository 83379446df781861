// What a page of the program is given, for tests of one page against the site
// stand-in: the shared values, a recording desktop, the page host, the background
// fetch and a media player that plays nothing. A test fixture derives from it to use
// the members by their names.
#pragma once

#include "core/AppContext.h"
#include "core/SharedState.h"
#include "fetch/FetchFacility.h"
#include "fetch/BrowserBox.h"
#include "fetch/BrowserEpisodeLoader.h"
#include "fetch/FetchTask.h"
#include "gui/player/FakeMediaPlayer.h"
#include "history/ListeningHistory.h"
#include "playback/ListeningSession.h"
#include "playback/WakeClock.h"
#include "shell/PageHost.h"
#include "support/RecordingDesktop.h"

struct PageContext {
    SharedState state;
    RecordingDesktop desktop;
    PageHost host { desktop };
    FetchFacility facility;
    FetchTask fetchTask { state, host, desktop, facility };
    FakeMediaPlayer player;
    // The session loads episode pages through a browser box of its own, as the program's does.
    BrowserBox episodeBrowser;
    BrowserEpisodeLoader episodeLoader { episodeBrowser };
    QtWakeClock reconnectClock;
    QtWakeClock sleepClock;
    ListeningSession session { { player, state, episodeLoader, desktop, reconnectClock, sleepClock } };
    ListeningHistory history { "" };
    AppContext context { state, host, desktop, fetchTask, session, history };
};

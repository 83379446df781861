// A listening session over a given player, as the program builds one: episode pages are
// loaded through a browser box of its own, and its clocks are Qt timers.
#pragma once

#include "core/SharedState.h"
#include "fetch/BrowserEpisodeLoader.h"
#include "playback/ListeningSession.h"
#include "playback/WakeClock.h"
#include "transfer/BrowserBox.h"

class Desktop;

struct SessionRig {
    SessionRig(MediaPlayer& player, SharedState& state, Desktop& desktop, StationReconnect::Timing timing = {})
        : session({ player, state, loader, desktop, reconnectClock, sleepClock, timing })
    {
    }

    BrowserBox browser;
    BrowserEpisodeLoader loader { browser };
    QtWakeClock reconnectClock;
    QtWakeClock sleepClock;
    ListeningSession session;
};

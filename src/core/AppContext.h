// What a page is given when it is created: the shared values and the services of
// the application object. Pages include the headers of the services they use.
#pragma once

class Desktop;
class FetchTask;
class ListeningHistory;
class ListeningSession;
class Navigation;
class SleepTimer;
struct SharedState;

struct AppContext {
    SharedState& state;
    Navigation& navigation;
    Desktop& desktop;
    FetchTask& fetchTask;
    // What plays: every page that plays or shows playing goes through it.
    ListeningSession& session;
    ListeningHistory& history;
    // The program's sleep timer; pages built without one (in tests) offer none.
    SleepTimer* sleepTimer = nullptr;
};

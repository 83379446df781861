// The composition root: owns the program-wide values and services, builds the main
// window in its start-up order, and ends the program.
#pragma once

#include "core/AppContext.h"
#include "core/SharedState.h"
#include "fetch/BrowserEpisodeLoader.h"
#include "fetch/FetchTask.h"
#include "history/ListeningHistory.h"
#include "mpv/MpvMediaPlayer.h"
#include "playback/WakeClock.h"
#include "shell/InstanceLock.h"
#include "shell/PageHost.h"
#include "shell/QtDesktop.h"
#include "transfer/BrowserBox.h"
#include "transfer/FetchFacility.h"

#include <memory>
#include <optional>
#include <vector>

class CataloguePage;
class QDialog;
class GlobalHotkeys;
class ListeningSession;
class MainWindow;
class MediaPlayer;
class MprisBridge;
class MprisService;
class StateProbe;

class Application {
public:
    struct Options {
        // Tests play into a null audio output.
        bool nullAudio = false;
        // Tests put a recorder in place of the program's desktop edge.
        Desktop* desktop = nullptr;
    };

    Application();
    explicit Application(const Options& options);
    ~Application();

    // Loads the main window through its creation steps and shows it. False when the
    // program must end at once (another copy runs in the same folder, the lock cannot be
    // taken, or no media player), with endStatus() as its status.
    bool start();
    [[nodiscard]] int endStatus() const { return m_endStatus; }
    // Shows the main window and brings it to the front, wherever it was: hidden,
    // minimised or behind other windows.
    void raiseMainWindow();
    // Goes on with the book heard last, at its place (the desktop's Play with nothing loaded).
    void resumeLastBook();
    void QuitProgram();
    void ReleaseGlobals();

    [[nodiscard]] SharedState& state() { return m_state; }
    [[nodiscard]] PageHost& pageHost() { return m_host; }
    [[nodiscard]] MainWindow* mainWindow() const { return m_mainWindow.get(); }
    // The media player and what plays; null until start() has made them.
    [[nodiscard]] MediaPlayer* player() const;
    [[nodiscard]] ListeningSession* session() const { return m_session.get(); }
    [[nodiscard]] FetchTask& fetchTask() { return m_fetchTask; }
    [[nodiscard]] ListeningHistory& history() { return m_history; }
    [[nodiscard]] CataloguePage* cataloguePage();

private:
    void registerPages();
    void registerParsers();
    // Acts on the lock's outcome: true when this copy runs; otherwise the copy that runs
    // is asked to show itself, or the failure is told, and the end status is set.
    bool settleInstanceLock(InstanceLock::Outcome outcome);
    // The main window, built but not shown.
    void buildMainWindow();
    void dropMainWindow();
    bool createMediaPlayer(MpvMediaPlayer::Engine engine);
    void RegisterHotkeys();
    // The desktop's media controls; without a session bus the program goes on without them.
    void startMpris();
    // One line of what the user would see, for the end-to-end tests' state probe.
    [[nodiscard]] QString describeState() const;
    // Where the catalogue's category buttons and tab headers stand, for the state probe.
    [[nodiscard]] QString catalogueLayout() const;
    void openLineDialog();
    void runDialog(QDialog& dialog);
    void showTrayDetails();

    Options m_options;
    SharedState m_state;
    QtDesktop m_qtDesktop;
    Desktop& m_desktop;
    FetchFacility m_facility;
    // Made by start(); the pages get the session through the context, which exists from
    // then on.
    std::unique_ptr<MpvMediaPlayer> m_player;
    BrowserBox m_episodeBrowser;
    BrowserEpisodeLoader m_episodeLoader { m_episodeBrowser };
    QtWakeClock m_reconnectClock;
    QtWakeClock m_sleepClock;
    std::unique_ptr<ListeningSession> m_session;
    PageHost m_host;
    FetchTask m_fetchTask;
    ListeningHistory m_history;
    std::optional<AppContext> m_context;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<InstanceLock> m_instanceLock;
    std::unique_ptr<GlobalHotkeys> m_hotkeys;
    std::vector<int> m_refusedHotkeys;
    std::unique_ptr<StateProbe> m_probe;
    std::unique_ptr<MprisBridge> m_mprisBridge;
    std::unique_ptr<MprisService> m_mpris;
    bool m_released = false;
    int m_endStatus = 0;
};

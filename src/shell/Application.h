// The composition root: owns the program-wide values and services, builds the main
// window in its start-up order, and ends the program.
#pragma once

#include "core/AppContext.h"
#include "core/SharedState.h"
#include "fetch/FetchFacility.h"
#include "fetch/FetchTask.h"
#include "player/SleepTimer.h"
#include "player/WakeClock.h"
#include "shell/MediaPlayerHolder.h"
#include "shell/PageHost.h"
#include "shell/QtDesktop.h"

#include <QLockFile>

#include <memory>

class CataloguePage;
class QDialog;
class GlobalHotkeys;
class MainWindow;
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
    // program must end at once (another instance runs, or no media player).
    bool start();
    void QuitProgram();
    void ReleaseGlobals();

    [[nodiscard]] SharedState& state() { return m_state; }
    [[nodiscard]] PageHost& pageHost() { return m_host; }
    [[nodiscard]] MainWindow* mainWindow() const { return m_mainWindow.get(); }
    [[nodiscard]] MediaPlayerHolder& player() { return m_player; }
    [[nodiscard]] FetchTask& fetchTask() { return m_fetchTask; }
    [[nodiscard]] CataloguePage* cataloguePage();

private:
    void registerPages();
    void registerParsers();
    bool createMediaPlayer();
    void RegisterHotkeys();
    // One line of what the user would see, for the end-to-end tests' state probe.
    [[nodiscard]] QString describeState() const;
    void openLineDialog();
    void runDialog(QDialog& dialog);
    void showTrayDetails();

    // The sleep timer acts on whichever player the holder holds.
    class HeldPlayerSleepTarget : public SleepTarget {
    public:
        explicit HeldPlayerSleepTarget(MediaPlayerHolder& player)
            : m_player(player)
        {
        }
        [[nodiscard]] int volume() const override;
        void setVolume(int volume) override { m_player.setVolume(volume); }
        void pause() override { m_player.pause(); }

    private:
        MediaPlayerHolder& m_player;
    };

    Options m_options;
    SharedState m_state;
    QtDesktop m_qtDesktop;
    Desktop& m_desktop;
    FetchFacility m_facility;
    MediaPlayerHolder m_player;
    PageHost m_host;
    FetchTask m_fetchTask;
    QtWakeClock m_sleepClock;
    HeldPlayerSleepTarget m_sleepTarget { m_player };
    SleepTimer m_sleepTimer { m_sleepTarget, m_sleepClock };
    AppContext m_context;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<QLockFile> m_instanceLock;
    std::unique_ptr<GlobalHotkeys> m_hotkeys;
    std::unique_ptr<StateProbe> m_probe;
    bool m_released = false;
};

// The media player on libmpv: one handle, driven from the user-interface thread.
// libmpv reports on threads of its own; those reports only queue a drain onto the
// thread that owns this object, and the drain turns events and observed properties
// into the state that the getters read.
#pragma once

#include "playback/MediaPlayer.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct mpv_handle;
struct mpv_event;

class MpvMediaPlayer : public MediaPlayer {
    Q_OBJECT
public:
    struct Options {
        // Tests play into a null output so that they neither need nor make sound.
        bool nullAudio = false;
        int networkTimeoutSeconds = 20;
        // Tests may play into this wave file instead, to hear what a listener would hear
        // (libmpv then writes as fast as it decodes, not in real time).
        std::string audioFile = {};
    };

    // libmpv started with the player's settings, not yet a player. Starting takes a
    // while, so it may be done on another thread while the window is being built; the
    // player is then made from it on the thread it lives on. Empty when libmpv cannot
    // be started.
    class Engine {
    public:
        Engine() = default;
        Engine(Engine&& other) noexcept;
        Engine& operator=(Engine&& other) noexcept;
        ~Engine();
        explicit operator bool() const { return m_handle != nullptr; }

    private:
        friend class MpvMediaPlayer;
        explicit Engine(mpv_handle* handle)
            : m_handle(handle)
        {
        }
        mpv_handle* m_handle = nullptr;
    };

    // Safe on any thread.
    [[nodiscard]] static Engine startEngine(const Options& options);
    // nullptr when libmpv cannot be started; the program then cannot play anything.
    [[nodiscard]] static std::unique_ptr<MpvMediaPlayer> create(Engine engine, QObject* parent = nullptr);
    [[nodiscard]] static std::unique_ptr<MpvMediaPlayer> create(const Options& options, QObject* parent = nullptr)
    {
        return create(startEngine(options), parent);
    }
    [[nodiscard]] static std::unique_ptr<MpvMediaPlayer> create() { return create(Options {}); }
    ~MpvMediaPlayer() override;

    void setURL(const std::string& address) override;
    void openAt(const std::string& address, double seconds) override;
    void play() override;
    void pause() override;
    void stop() override;
    [[nodiscard]] int PlayState() const override;
    [[nodiscard]] PlaybackState playbackState() const override;
    [[nodiscard]] bool mute() const override;
    void setMute(bool muted) override;
    void setVolume(int volume) override;
    void setCurrentPosition(int seconds) override;
    void setSpeed(double speed) override;
    [[nodiscard]] double currentPosition() const override;
    [[nodiscard]] double duration() const override;
    [[nodiscard]] QString currentPositionString() const override;
    [[nodiscard]] QString durationString() const override;
    [[nodiscard]] QString durationInfo() const override;
    [[nodiscard]] QString status() const override;

    // The address last handed to setURL and accepted.
    [[nodiscard]] const std::string& URL() const { return m_url; }
    [[nodiscard]] int volume() const { return m_volume; }
    // What a live station says is on; empty where it sends no title.
    [[nodiscard]] QString streamTitle() const override { return m_streamTitle; }
    // libmpv's own reading of one of its properties ("mute", "volume", "pause",
    // "path", "idle-active", "speed"), empty when it has none: what the player really
    // does, not what it was told.
    [[nodiscard]] std::string propertyText(const char* name) const;

private:
    // Ended: the item played to its end by itself; Stopped: nothing loaded, or stopped
    // on request.
    enum class Phase { Stopped, Opening, Loaded, Ended, Failed };

    explicit MpvMediaPlayer(mpv_handle* handle, QObject* parent);
    static void wakeUp(void* self);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void load(const std::string& address, double startSeconds);
    void handleEndFile(const mpv_event& event);
    void forgetItem();
    void setStreamTitle(const QString& title);
    void watchPosition(bool watch);
    [[nodiscard]] LoadingStage loadingStage() const;
    // The position reported last, or libmpv's reading when it is not watched.
    [[nodiscard]] double position() const;
    // Emits stateChanged when playbackState() differs from what was last reported.
    void reportState();
    [[nodiscard]] bool itemActive() const { return m_phase == Phase::Opening || m_phase == Phase::Loaded; }

    mpv_handle* m_handle = nullptr;
    std::atomic<bool> m_drainQueued { false };

    std::string m_url;
    // The playlist entry of the item last loaded; reports about earlier items are
    // late news from an item already replaced and are ignored.
    int64_t m_entryId = -1;
    // The last entry of that item: the item itself, or the last entry a playlist it
    // opened expanded into. Entries before it that end are followed by the next one.
    int64_t m_lastEntryId = -1;
    Phase m_phase = Phase::Stopped;
    bool m_paused = false;
    bool m_pausedForCache = false;
    bool m_seeking = false;
    bool m_watchingPosition = false;
    bool m_muted = false;
    int m_volume = 100;
    double m_position = 0;
    double m_duration = 0;
    QString m_streamTitle;
    PlaybackState m_reported = PlaybackState::Stopped;
};

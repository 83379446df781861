// The one media player every episode and station plays through. Pages and the book
// sequencer talk to this interface so that they can be tested with a fake;
// MpvMediaPlayer is the real one. Besides the getters that the pages show, the player
// reports what happens to the item it plays as a typed state and as events.
#pragma once

#include <QObject>
#include <QString>

#include <string>

// What the player is doing with its item. Ended and Stopped both read "已停止", but
// only Ended means that the item played to its end by itself.
enum class PlaybackState {
    Stopped, // nothing loaded, or stopped on request
    Loading, // opening, buffering or seeking
    Playing,
    Paused,
    Ended, // played to its end by itself
    Failed,
};

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    // The numbers PlayState() reports, as the program has always numbered them.
    enum PlayStateNumber : int {
        PlayStateStopped = 1,
        PlayStatePaused = 2,
        PlayStatePlaying = 3,
        PlayStateBuffering = 6,
        PlayStateTransitioning = 9,
        PlayStateReady = 10,
    };
    // The speeds a listener may choose; the pitch is kept at each.
    static constexpr double Speeds[] = { 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.5 };

    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    // Loading and playing begin at once. Addresses whose scheme is not http, https,
    // mms, mmsh, mmst or rtsp are not played.
    virtual void setURL(const std::string& address) = 0;
    // As setURL, starting `seconds` into the item (media time). A player that cannot
    // start at a position starts at the beginning.
    virtual void openAt(const std::string& address, double seconds);
    virtual void play() = 0;
    virtual void pause() = 0;
    // Afterwards status() reads "已停止" and the state is Stopped.
    virtual void stop() = 0;
    [[nodiscard]] virtual int PlayState() const = 0;
    [[nodiscard]] virtual PlaybackState playbackState() const;
    [[nodiscard]] virtual bool mute() const = 0;
    virtual void setMute(bool muted) = 0;
    virtual void setVolume(int volume) = 0; // 0 .. 100
    virtual void setCurrentPosition(int seconds) = 0;
    // Playback rate, kept across items; positions and lengths stay media times.
    virtual void setSpeed(double speed);
    [[nodiscard]] double speed() const { return m_speed; }
    [[nodiscard]] virtual double currentPosition() const = 0;
    // The item's length in seconds, 0 while unknown (a live stream has none).
    [[nodiscard]] virtual double duration() const;
    [[nodiscard]] virtual QString currentPositionString() const = 0;
    [[nodiscard]] virtual QString durationString() const = 0;
    // currentMedia.getItemInfo("Duration"): the length in seconds as text.
    [[nodiscard]] virtual QString durationInfo() const = 0;
    // "已停止" once stopped and after an item has played to its end.
    [[nodiscard]] virtual QString status() const = 0;
    // What a live station says is on (its stream title); empty where it sends none.
    [[nodiscard]] virtual QString streamTitle() const { return {}; }

signals:
    void stateChanged(PlaybackState state);
    // The item played to its end; a stop on request never raises this.
    void endedByItself();
    void stoppedOnRequest();
    void failed();
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void streamTitleChanged(const QString& title);

protected:
    double m_speed = 1.0;
};

// Why a player stands in PlaybackState::Loading.
enum class LoadingStage {
    Opening, // the item is being opened
    Buffering, // the item waits for data
    Seeking,
};

// The number PlayState() reports and the status text the pages show ("正在播放",
// "已暂停" ...), both derived from the typed state here and nowhere else. Nothing is
// decided on either: they are only shown.
[[nodiscard]] int playStateNumber(PlaybackState state, LoadingStage stage);
[[nodiscard]] QString playbackStatusText(PlaybackState state, LoadingStage stage);

// The nearest of the speeds a listener may choose.
[[nodiscard]] double nearestSpeed(double speed);
// Whole seconds as "MM:SS", or "H:MM:SS" from an hour on.
[[nodiscard]] QString formatPlayTime(double seconds);

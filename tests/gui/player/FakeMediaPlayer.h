// A media player whose state the test scripts, and which records what it was told.
#pragma once

#include "core/Addresses.h"
#include "playback/MediaPlayer.h"

#include <string>
#include <vector>

// Records the player commands it is given as short strings and plays nothing. Opening an address
// moves it to Loading and stop moves it to Stopped; the test drives other changes through playing,
// endByItself, advanceTo or setState, which emit the signals that listeners wait for. Positions,
// durations and texts are plain fields that a test may set directly.
class FakeMediaPlayer : public MediaPlayer {
public:
    void setURL(const std::string& address) override { openAt(address, 0); }
    // An unplayable address leaves no trace: no call, no state change. Otherwise a start at 90.7
    // records "start 90" while startedAt keeps 90.7. The state is set last, so listeners already
    // see the new address and position.
    void openAt(const std::string& address, double seconds) override
    {
        if (!isPlayableAddress(address))
            return;
        calls.push_back("url " + address);
        if (seconds > 0)
            calls.push_back("start " + std::to_string(static_cast<int>(seconds)));
        url = address;
        startedAt = seconds;
        position = seconds;
        setState(PlaybackState::Loading, QStringLiteral("正在连接..."));
    }
    void play() override { calls.push_back("play"); }
    void pause() override { calls.push_back("pause"); }
    void stop() override
    {
        calls.push_back("stop");
        // Read before the state changes below, since afterwards it would always be false. A stop
        // while nothing is active is still recorded but emits no stoppedOnRequest.
        const bool active
            = state == PlaybackState::Loading || state == PlaybackState::Playing || state == PlaybackState::Paused;
        setState(PlaybackState::Stopped, QStringLiteral("已停止"));
        if (active)
            emit stoppedOnRequest();
    }
    [[nodiscard]] int PlayState() const override
    {
        switch (state) {
        case PlaybackState::Playing:
            return PlayStatePlaying;
        case PlaybackState::Paused:
            return PlayStatePaused;
        case PlaybackState::Loading:
            return PlayStateTransitioning;
        // Stopped and Ended both land here.
        default:
            return PlayStateStopped;
        }
    }
    [[nodiscard]] PlaybackState playbackState() const override { return state; }
    [[nodiscard]] bool mute() const override { return muted; }
    void setMute(bool value) override
    {
        calls.push_back(value ? "mute on" : "mute off");
        muted = value;
    }
    void setVolume(int volume) override { calls.push_back("volume " + std::to_string(volume)); }
    // Only records the seek; the position stays put until the test calls advanceTo.
    void setCurrentPosition(int seconds) override { calls.push_back("seek " + std::to_string(seconds)); }
    void setSpeed(double value) override { MediaPlayer::setSpeed(value); }
    [[nodiscard]] double currentPosition() const override { return position; }
    // Text that is not a number gives 0.
    [[nodiscard]] double duration() const override { return durationSeconds.toDouble(); }
    [[nodiscard]] QString currentPositionString() const override { return positionText; }
    [[nodiscard]] QString durationString() const override { return durationText; }
    [[nodiscard]] QString durationInfo() const override { return durationSeconds; }
    [[nodiscard]] QString status() const override { return statusText; }

    // The state as the test scripts it, with its text, reported as the real player does.
    void setState(PlaybackState next, const QString& text)
    {
        // The fields are set before the signal so that a slot asking for state or status gets the
        // new values. It is emitted even if the state is unchanged.
        state = next;
        statusText = text;
        emit stateChanged(next);
    }
    void playing() { setState(PlaybackState::Playing, QStringLiteral("正在播放")); }
    // The item plays to its end.
    void endByItself()
    {
        // Shows the same text as a requested stop, so only the state and the signal tell the two
        // apart.
        setState(PlaybackState::Ended, QStringLiteral("已停止"));
        emit endedByItself();
    }
    void advanceTo(double seconds)
    {
        position = seconds;
        emit positionChanged(seconds);
    }

    [[nodiscard]] std::vector<std::string> urls() const
    {
        std::vector<std::string> out;
        // Keeps the calls that begin with "url " and cuts off those four characters, leaving the
        // opened addresses in order.
        for (const auto& call : calls)
            if (call.rfind("url ", 0) == 0)
                out.push_back(call.substr(4));
        return out;
    }

    std::vector<std::string> calls;
    std::string url;
    double startedAt = 0;
    QString statusText = QStringLiteral("已停止");
    PlaybackState state = PlaybackState::Stopped;
    bool muted = false;
    double position = 0;
    // Not derived from position, so advanceTo leaves it as it is.
    QString positionText;
    QString durationText;
    QString durationSeconds = QStringLiteral("0");
};

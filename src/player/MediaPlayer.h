// The one media player every episode and station plays through. Pages talk to this
// interface so that their sequencing can be tested with a fake; MpvMediaPlayer is
// the real one.
#pragma once

#include <QString>

#include <string>

class MediaPlayer {
public:
    static constexpr int PlayStatePlaying = 3;

    virtual ~MediaPlayer() = default;
    // Loading and playing begin at once. Addresses whose scheme is not http, https,
    // mms, mmsh, mmst or rtsp are not played.
    virtual void setURL(const std::string& address) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Afterwards status() reads "已停止".
    virtual void stop() = 0;
    [[nodiscard]] virtual int PlayState() const = 0;
    [[nodiscard]] virtual bool mute() const = 0;
    virtual void setMute(bool muted) = 0;
    virtual void setVolume(int volume) = 0; // 0 .. 100
    virtual void setCurrentPosition(int seconds) = 0;
    [[nodiscard]] virtual double currentPosition() const = 0;
    [[nodiscard]] virtual QString currentPositionString() const = 0;
    [[nodiscard]] virtual QString durationString() const = 0;
    // currentMedia.getItemInfo("Duration"): the length in seconds as text.
    [[nodiscard]] virtual QString durationInfo() const = 0;
    // "已停止" once stopped and after an item has played to its end.
    [[nodiscard]] virtual QString status() const = 0;
};

[[nodiscard]] bool isPlayableAddress(const std::string& address);

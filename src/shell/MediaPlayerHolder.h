// The program-wide media player holder: empty until the main window's creation puts
// the real player into it, and released first when the program ends. With nothing
// held every call does nothing and the status reads stopped.
#pragma once

#include "player/MediaPlayer.h"

#include <memory>

class MediaPlayerHolder : public MediaPlayer {
public:
    void hold(std::unique_ptr<MediaPlayer> player) { m_player = std::move(player); }
    void release() { m_player.reset(); }
    [[nodiscard]] bool holdsPlayer() const { return m_player != nullptr; }
    [[nodiscard]] MediaPlayer* held() const { return m_player.get(); }

    void setURL(const std::string& address) override;
    void play() override;
    void pause() override;
    void stop() override;
    [[nodiscard]] int PlayState() const override;
    [[nodiscard]] bool mute() const override;
    void setMute(bool muted) override;
    void setVolume(int volume) override;
    void setCurrentPosition(int seconds) override;
    [[nodiscard]] double currentPosition() const override;
    [[nodiscard]] QString currentPositionString() const override;
    [[nodiscard]] QString durationString() const override;
    [[nodiscard]] QString durationInfo() const override;
    [[nodiscard]] QString status() const override;

private:
    std::unique_ptr<MediaPlayer> m_player;
};

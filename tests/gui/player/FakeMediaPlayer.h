// A media player whose status the test scripts, and which records what it was told.
#pragma once

#include "player/MediaPlayer.h"

#include <string>
#include <vector>

class FakeMediaPlayer : public MediaPlayer {
public:
    void setURL(const std::string& address) override
    {
        if (!isPlayableAddress(address))
            return;
        calls.push_back("url " + address);
        url = address;
        statusText = QStringLiteral("正在连接...");
    }
    void play() override { calls.push_back("play"); }
    void pause() override { calls.push_back("pause"); }
    void stop() override
    {
        calls.push_back("stop");
        statusText = QStringLiteral("已停止");
    }
    [[nodiscard]] int PlayState() const override { return state; }
    [[nodiscard]] bool mute() const override { return muted; }
    void setMute(bool value) override
    {
        calls.push_back(value ? "mute on" : "mute off");
        muted = value;
    }
    void setVolume(int volume) override { calls.push_back("volume " + std::to_string(volume)); }
    void setCurrentPosition(int seconds) override { calls.push_back("seek " + std::to_string(seconds)); }
    [[nodiscard]] double currentPosition() const override { return position; }
    [[nodiscard]] QString currentPositionString() const override { return positionText; }
    [[nodiscard]] QString durationString() const override { return durationText; }
    [[nodiscard]] QString durationInfo() const override { return durationSeconds; }
    [[nodiscard]] QString status() const override { return statusText; }

    [[nodiscard]] std::vector<std::string> urls() const
    {
        std::vector<std::string> out;
        for (const auto& call : calls)
            if (call.rfind("url ", 0) == 0)
                out.push_back(call.substr(4));
        return out;
    }

    std::vector<std::string> calls;
    std::string url;
    QString statusText = QStringLiteral("已停止");
    int state = 1;
    bool muted = false;
    double position = 0;
    QString positionText;
    QString durationText;
    QString durationSeconds = QStringLiteral("0");
};

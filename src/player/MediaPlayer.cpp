#include "player/MediaPlayer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>

MediaPlayer::MediaPlayer(QObject* parent)
    : QObject(parent)
{
}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::openAt(const std::string& address, double) { setURL(address); }

PlaybackState MediaPlayer::playbackState() const
{
    switch (PlayState()) {
    case PlayStateStopped:
        return PlaybackState::Stopped;
    case PlayStatePaused:
        return PlaybackState::Paused;
    case PlayStatePlaying:
        return PlaybackState::Playing;
    default:
        return PlaybackState::Loading;
    }
}

void MediaPlayer::setSpeed(double speed) { m_speed = nearestSpeed(speed); }

double MediaPlayer::duration() const { return durationInfo().toDouble(); }

double nearestSpeed(double speed)
{
    double best = 1.0;
    for (double known : MediaPlayer::Speeds)
        if (std::abs(known - speed) < std::abs(best - speed))
            best = known;
    return best;
}

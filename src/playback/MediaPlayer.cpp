/*
 * Turns a player's state into the numbers, texts and times the pages show, and gives the player
 * interface its default behaviour. The defaults rest on what a concrete player supplies: the state
 * is read back from PlayState(), the length from durationInfo(), and opening at a position falls
 * back to setURL(). The free functions keep no state, so the same input gives the same text or
 * number.
 */
#include "playback/MediaPlayer.h"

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
    // The number is coarser than the typed state: playStateNumber() gives 1 for both Stopped and
    // Ended, so an item that played to its end reads as Stopped here.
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

// Only stores the rate, snapped to a listed speed (1.6 becomes 1.5); applying it to the sound is
// left to an override.
void MediaPlayer::setSpeed(double speed) { m_speed = nearestSpeed(speed); }

double MediaPlayer::duration() const { return durationInfo().toDouble(); }

int playStateNumber(PlaybackState state, LoadingStage stage)
{
    switch (state) {
    case PlaybackState::Stopped:
    case PlaybackState::Ended:
        return MediaPlayer::PlayStateStopped;
    case PlaybackState::Failed:
        return MediaPlayer::PlayStateReady;
    case PlaybackState::Paused:
        return MediaPlayer::PlayStatePaused;
    case PlaybackState::Playing:
        return MediaPlayer::PlayStatePlaying;
    case PlaybackState::Loading:
        return stage == LoadingStage::Opening ? MediaPlayer::PlayStateTransitioning : MediaPlayer::PlayStateBuffering;
    }
    return MediaPlayer::PlayStateStopped;
}

QString playbackStatusText(PlaybackState state, LoadingStage stage)
{
    switch (state) {
    case PlaybackState::Stopped:
    case PlaybackState::Ended:
        return QStringLiteral("已停止");
    case PlaybackState::Failed:
        return QStringLiteral("播放失败");
    case PlaybackState::Paused:
        return QStringLiteral("已暂停");
    case PlaybackState::Playing:
        return QStringLiteral("正在播放");
    case PlaybackState::Loading:
        // A seek within an item that plays is no news.
        return stage == LoadingStage::Seeking ? QStringLiteral("正在播放") : QStringLiteral("正在连接...");
    }
    return QStringLiteral("已停止");
}

double nearestSpeed(double speed)
{
    // Starting at 1.0 with a strict comparison settles ties and odd input: 1.125 stays 1.0, 2.25
    // gives 2.0, 3.0 gives 2.5, and NaN, which compares false, gives 1.0.
    double best = 1.0;
    for (double known : MediaPlayer::Speeds)
        if (std::abs(known - speed) < std::abs(best - speed))
            best = known;
    return best;
}

QString formatPlayTime(double seconds)
{
    // Fractions are cut off, and negative, infinite or NaN input counts as 0, since converting
    // such a non-finite value to an integer is undefined. 3725.9 becomes 3725 and reads "1:02:05".
    const long long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const long long rest = whole % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

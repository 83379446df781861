/*
 * Checks which addresses may be played and turns a player's raw readings into values and text for
 * display. playbackState() and duration() build on the virtual PlayState() and durationInfo(), so
 * an implementation supplies the readings and shares the conversions.
 */
#include "player/MediaPlayer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>

bool isPlayableAddress(const std::string& address)
{
    // Only network streams: a page must never make the player open a local file or
    // reach through one of libmpv's other protocols.
    static constexpr std::array<std::string_view, 6> schemes { "http", "https", "mms", "mmsh", "mmst", "rtsp" };
    const auto colon = address.find("://");
    if (colon == std::string::npos || colon + 3 >= address.size())
        return false;
    const std::string_view scheme(address.data(), colon);
    // Whole schemes are compared ignoring case: "HTTPS" passes, "file" does not.
    return std::any_of(schemes.begin(), schemes.end(), [&](std::string_view known) {
        return known.size() == scheme.size()
            && std::equal(known.begin(), known.end(), scheme.begin(),
                [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    });
}

MediaPlayer::MediaPlayer(QObject* parent)
    : QObject(parent)
{
}

MediaPlayer::~MediaPlayer() = default;

// The start position is dropped here; this version merely loads the address.
void MediaPlayer::openAt(const std::string& address, double) { setURL(address); }

PlaybackState MediaPlayer::playbackState() const
{
    switch (PlayState()) {
    case 1:
        return PlaybackState::Stopped;
    case 2:
        return PlaybackState::Paused;
    case PlayStatePlaying:
        return PlaybackState::Playing;
    default:
        // Any other number counts as loading, not as an error.
        return PlaybackState::Loading;
    }
}

void MediaPlayer::setSpeed(double speed) { m_speed = nearestSpeed(speed); }

// Text that is not a number gives 0.
double MediaPlayer::duration() const { return durationInfo().toDouble(); }

double nearestSpeed(double speed)
{
    // The strict comparison keeps the earlier candidate on a tie, and NaN leaves 1.0.
    double best = 1.0;
    for (double known : MediaPlayer::Speeds)
        if (std::abs(known - speed) < std::abs(best - speed))
            best = known;
    return best;
}

QString formatPlayTime(double seconds)
{
    // Negative, infinite and NaN times become 0. 3725.9 is cut to 3725 and reads 1:02:05; 65 reads
    // 01:05.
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

// What the desktop's media controls (media keys, the desktop's media panel, playerctl)
// see of the program and may ask of it. The MPRIS service talks only to this; the shell
// implements it on top of the player and its pages, and tests put a fake in its place.
#pragma once

#include <QObject>
#include <QString>

// The item the player holds, as the desktop shows it.
struct NowPlaying {
    enum class Kind { Nothing, Episode, Station };
    Kind kind = Kind::Nothing;
    // Names the item among those played in this run: a new key is a new track.
    QString key;
    // The episode, or the station's stream title (its name where it sends none).
    QString title;
    // The book, or the station.
    QString album;
    // In microseconds; 0 while unknown and for a live stream.
    qint64 lengthUs = 0;
    // A file:// address of the cover, or empty.
    QString artUrl;

    friend bool operator==(const NowPlaying&, const NowPlaying&) = default;
};

// What the player does with the item: the three states the desktop knows.
enum class PlayingState { Stopped, Playing, Paused };

// What the page allows at this moment.
struct ControlAbilities {
    bool canPlay = false;
    bool canPause = false;
    bool canSeek = false;
    bool canGoNext = false;
    bool canGoPrevious = false;

    friend bool operator==(const ControlAbilities&, const ControlAbilities&) = default;
};

class MprisSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MprisSource() override = default;

    [[nodiscard]] virtual NowPlaying nowPlaying() const = 0;
    [[nodiscard]] virtual PlayingState playingState() const = 0;
    [[nodiscard]] virtual qint64 positionUs() const = 0;
    // 0 .. 1
    [[nodiscard]] virtual double volume() const = 0;
    [[nodiscard]] virtual double rate() const = 0;
    [[nodiscard]] virtual double minimumRate() const = 0;
    [[nodiscard]] virtual double maximumRate() const = 0;
    [[nodiscard]] virtual ControlAbilities abilities() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    // An absolute position within the current item, already checked against its length.
    virtual void seekTo(qint64 positionUs) = 0;
    // 0 .. 1, already clamped.
    virtual void setVolume(double volume) = 0;
    // Within minimumRate() .. maximumRate(), already clamped.
    virtual void setRate(double rate) = 0;
    // Shows the main window and brings it to the front.
    virtual void raise() = 0;
    virtual void quit() = 0;

signals:
    // Something the getters report, other than the position's steady advance, may
    // have changed.
    void changed();
    // The position jumped (a seek, from the desktop or from the page).
    void seeked(qint64 positionUs);
};

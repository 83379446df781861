// A source with plain values that a test sets, recording every command it receives.
#pragma once

#include "mpris/MprisSource.h"

#include <QStringList>

#include <functional>

// Stands in for the player behind the MPRIS service: getters return public fields that a test
// sets, and commands are written to calls as text. A command does not change the fields, so after
// play the state is what it was before. Setting a field directly is silent; update and jumpTo also
// emit the signals.
class FakeMprisSource : public MprisSource {
    Q_OBJECT
public:
    NowPlaying item;
    PlayingState state = PlayingState::Stopped;
    qint64 position = 0;
    double volumeValue = 0.8;
    double rateValue = 1.0;
    ControlAbilities can;
    // Each command as "name" or "name value".
    QStringList calls;

    // Changes values as the player would, then tells the service.
    void update(const std::function<void(FakeMprisSource&)>& change)
    {
        change(*this);
        emit changed();
    }
    void jumpTo(qint64 positionUs)
    {
        // Set before the signal, so a receiver that asks for the position already gets the new
        // one.
        position = positionUs;
        emit seeked(positionUs);
    }

    NowPlaying nowPlaying() const override { return item; }
    PlayingState playingState() const override { return state; }
    qint64 positionUs() const override { return position; }
    double volume() const override { return volumeValue; }
    double rate() const override { return rateValue; }
    // The service's rate limits in the tests: a rate of 3.0 arrives as 2.5.
    double minimumRate() const override { return 0.75; }
    double maximumRate() const override { return 2.5; }
    ControlAbilities abilities() const override { return can; }

    void play() override { calls << QStringLiteral("play"); }
    void pause() override { calls << QStringLiteral("pause"); }
    void stop() override { calls << QStringLiteral("stop"); }
    void next() override { calls << QStringLiteral("next"); }
    void previous() override { calls << QStringLiteral("previous"); }
    void seekTo(qint64 positionUs) override { calls << QStringLiteral("seekTo %1").arg(positionUs); }
    // arg writes a double in its short form, so 1.0 is recorded as "setVolume 1".
    void setVolume(double volume) override { calls << QStringLiteral("setVolume %1").arg(volume); }
    void setRate(double rate) override { calls << QStringLiteral("setRate %1").arg(rate); }
    void raise() override { calls << QStringLiteral("raise"); }
    void quit() override { calls << QStringLiteral("quit"); }
};

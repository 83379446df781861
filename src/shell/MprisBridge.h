// What the desktop's media controls see of the program, taken from the one media
// player and the pages that start its items: a book's episode from the player page, a
// station from the radio. Their commands go to the same places as the page's own
// buttons and the hotkeys.
#pragma once

#include "mpris/CoverCache.h"
#include "mpris/MprisSource.h"

#include <QPointer>

#include <functional>

class MediaPlayer;
class PlayerPage;
class RadioPage;
struct SharedState;

class MprisBridge : public MprisSource {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> raiseMainWindow;
        std::function<void()> quitProgram;
        // The volume the player plays at, 0 .. 100.
        std::function<int()> playerVolume;
        // Play with nothing loaded goes on with the book heard last, as a media key
        // pressed after a fresh start should; false when no book has been heard.
        std::function<bool()> canResumeLastBook;
        std::function<void()> resumeLastBook;
    };

    MprisBridge(SharedState& state, MediaPlayer& player, Actions actions, CoverCache covers = CoverCache());

    // The pages are created on first use; each is watched from then on.
    void watchPlayerPage(PlayerPage* page);
    void watchRadioPage(RadioPage* page);
    // The title a station sends with its stream; empty when it sends none.
    void setStreamTitle(const QString& title);

    [[nodiscard]] NowPlaying nowPlaying() const override;
    [[nodiscard]] PlayingState playingState() const override;
    [[nodiscard]] qint64 positionUs() const override;
    [[nodiscard]] double volume() const override;
    [[nodiscard]] double rate() const override;
    [[nodiscard]] double minimumRate() const override;
    [[nodiscard]] double maximumRate() const override;
    [[nodiscard]] ControlAbilities abilities() const override;

    void play() override;
    void pause() override;
    void stop() override;
    void next() override;
    void previous() override;
    void seekTo(qint64 positionUs) override;
    void setVolume(double volume) override;
    void setRate(double rate) override;
    void raise() override;
    void quit() override;

private:
    void handleEpisodeStarted(int row);
    void handleStationStarted(const QString& name);
    void handleCoverChanged(const QByteArray& bytes);
    [[nodiscard]] int episodeCount() const;

    SharedState& m_state;
    MediaPlayer& m_player;
    Actions m_actions;
    CoverCache m_covers;
    QPointer<PlayerPage> m_playerPage;
    QPointer<RadioPage> m_radioPage;

    NowPlaying::Kind m_kind = NowPlaying::Kind::Nothing;
    // The episode's row, or the station's name, and what each started item is called.
    int m_episode = -1;
    QString m_episodeTitle;
    QString m_book;
    QString m_bookKey;
    QString m_station;
    QString m_streamTitle;
    QString m_coverUrl;
    // The cover shown on the player page, kept only while its book plays.
    QString m_pageCoverUrl;
};

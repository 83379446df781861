// What the desktop's media controls see of the program, taken from the listening
// session: a book's episode or a station, its state, position and speed. Their commands
// go to the same places as the page's own buttons and the hotkeys; the player page is
// watched only for what it shows (the cover, the volume slider, the book's speed).
#pragma once

#include "mpris/CoverCache.h"
#include "mpris/MprisSource.h"

#include <QPointer>

#include <functional>

class ListeningSession;
class PlayerPage;

class MprisBridge : public MprisSource {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> raiseMainWindow;
        std::function<void()> quitProgram;
        // Play with nothing loaded goes on with the book heard last, as a media key
        // pressed after a fresh start should; false when no book has been heard.
        std::function<bool()> canResumeLastBook;
        std::function<void()> resumeLastBook;
    };

    MprisBridge(ListeningSession& session, Actions actions, CoverCache covers = CoverCache());

    // The player page is created on first use; it is watched from then on.
    void watchPlayerPage(PlayerPage* page);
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
    void handleSourceChanged();
    void handleCoverChanged(const QByteArray& bytes);
    [[nodiscard]] int episodeCount() const;

    ListeningSession& m_session;
    Actions m_actions;
    CoverCache m_covers;
    QPointer<PlayerPage> m_playerPage;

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

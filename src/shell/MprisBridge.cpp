#include "shell/MprisBridge.h"

#include "core/Gbk.h"
#include "core/SharedState.h"
#include "player/BookSequencer.h"
#include "player/MediaPlayer.h"
#include "player/PlayerPage.h"
#include "radio/RadioPage.h"

#include <QTreeWidget>

#include <cmath>
#include <iterator>

namespace {

constexpr double MicrosecondsPerSecond = 1e6;

// The book player's speeds are the bounds of the rate.
constexpr double SlowestRate = MediaPlayer::Speeds[0];
constexpr double FastestRate = MediaPlayer::Speeds[std::size(MediaPlayer::Speeds) - 1];

}

MprisBridge::MprisBridge(SharedState& state, MediaPlayer& player, Actions actions, CoverCache covers)
    : m_state(state)
    , m_player(player)
    , m_actions(std::move(actions))
    , m_covers(std::move(covers))
{
    connect(&m_player, &MediaPlayer::stateChanged, this, &MprisSource::changed);
    connect(&m_player, &MediaPlayer::durationChanged, this, &MprisSource::changed);
    connect(&m_player, &MediaPlayer::streamTitleChanged, this, &MprisBridge::setStreamTitle);
}

void MprisBridge::watchPlayerPage(PlayerPage* page)
{
    m_playerPage = page;
    connect(&page->sequencer(), &BookSequencer::episodeResolved, this, &MprisBridge::handleEpisodeStarted);
    connect(&page->sequencer(), &BookSequencer::speedChanged, this, &MprisSource::changed);
    connect(page, &PlayerPage::volumeChosen, this, &MprisSource::changed);
    connect(page, &PlayerPage::positionChosen, this, [this](int seconds) { emit seeked(seconds * qint64(1000000)); });
    connect(page, &PlayerPage::coverChanged, this, &MprisBridge::handleCoverChanged);
}

void MprisBridge::watchRadioPage(RadioPage* page)
{
    m_radioPage = page;
    connect(page, &RadioPage::stationStarted, this, &MprisBridge::handleStationStarted);
}

void MprisBridge::setStreamTitle(const QString& title)
{
    if (title == m_streamTitle)
        return;
    m_streamTitle = title;
    emit changed();
}

void MprisBridge::handleEpisodeStarted(int row)
{
    m_kind = NowPlaying::Kind::Episode;
    m_episode = row;
    m_episodeTitle = m_playerPage ? fromGbk(m_playerPage->episodeName(m_episode)) : QString();
    m_book = fromGbk(m_state.CurrentBook.title);
    m_bookKey = fromGbk(m_state.CurrentBook.bookPageAddress);
    m_coverUrl = m_pageCoverUrl;
    emit changed();
}

void MprisBridge::handleStationStarted(const QString& name)
{
    m_kind = NowPlaying::Kind::Station;
    m_station = name;
    m_streamTitle.clear();
    emit changed();
}

void MprisBridge::handleCoverChanged(const QByteArray& bytes)
{
    // The page shows the cover of the book just opened, which plays only from its first
    // started episode on.
    m_pageCoverUrl = m_covers.keep(bytes);
}

int MprisBridge::episodeCount() const { return m_playerPage ? m_playerPage->playList()->topLevelItemCount() : 0; }

NowPlaying MprisBridge::nowPlaying() const
{
    NowPlaying item;
    item.kind = m_kind;
    switch (m_kind) {
    case NowPlaying::Kind::Nothing:
        break;
    case NowPlaying::Kind::Episode:
        item.key = m_bookKey + QStringLiteral("#") + QString::number(m_episode);
        item.title = m_episodeTitle;
        item.album = m_book;
        item.artUrl = m_coverUrl;
        item.lengthUs = static_cast<qint64>(std::floor(m_player.duration() * MicrosecondsPerSecond));
        break;
    case NowPlaying::Kind::Station:
        item.key = QStringLiteral("station:") + m_station;
        item.title = m_streamTitle.isEmpty() ? m_station : m_streamTitle;
        item.album = m_station;
        break;
    }
    return item;
}

PlayingState MprisBridge::playingState() const
{
    if (m_kind == NowPlaying::Kind::Nothing)
        return PlayingState::Stopped;
    switch (m_player.playbackState()) {
    case PlaybackState::Stopped:
    case PlaybackState::Ended:
    case PlaybackState::Failed:
        return PlayingState::Stopped;
    case PlaybackState::Paused:
        return PlayingState::Paused;
    case PlaybackState::Loading: // opening, buffering or seeking on the way to playing
    case PlaybackState::Playing:
        break;
    }
    return PlayingState::Playing;
}

qint64 MprisBridge::positionUs() const
{
    return static_cast<qint64>(std::floor(m_player.currentPosition() * MicrosecondsPerSecond));
}

double MprisBridge::volume() const { return m_actions.playerVolume ? m_actions.playerVolume() / 100.0 : 1.0; }

double MprisBridge::rate() const
{
    // A paused book keeps the speed it will play on at; a station plays at the player's.
    if (m_kind == NowPlaying::Kind::Episode && m_playerPage)
        return m_playerPage->sequencer().speed();
    return m_player.speed();
}

double MprisBridge::minimumRate() const { return SlowestRate; }

double MprisBridge::maximumRate() const { return FastestRate; }

ControlAbilities MprisBridge::abilities() const
{
    ControlAbilities can;
    if (m_kind == NowPlaying::Kind::Nothing) {
        can.canPlay = m_actions.canResumeLastBook && m_actions.canResumeLastBook();
        return can;
    }
    can.canPlay = true;
    can.canPause = true;
    if (m_kind == NowPlaying::Kind::Episode) {
        can.canSeek = m_player.duration() > 0;
        can.canGoNext = m_episode + 1 < episodeCount();
        can.canGoPrevious = m_episode > 0;
    }
    return can;
}

void MprisBridge::play()
{
    if (m_kind == NowPlaying::Kind::Nothing) {
        if (m_actions.resumeLastBook)
            m_actions.resumeLastBook();
        return;
    }
    // A book goes on through its sequencer, as from the page's play button.
    if (m_kind == NowPlaying::Kind::Episode && m_playerPage)
        m_playerPage->sequencer().playOrPause(true);
    else
        m_player.play();
}

void MprisBridge::pause()
{
    if (m_kind == NowPlaying::Kind::Episode && m_playerPage)
        m_playerPage->sequencer().playOrPause(false);
    else
        m_player.pause();
}

void MprisBridge::stop() { m_player.stop(); }

void MprisBridge::next()
{
    if (m_kind == NowPlaying::Kind::Episode && m_playerPage)
        m_playerPage->stepEpisode(+1);
}

void MprisBridge::previous()
{
    if (m_kind == NowPlaying::Kind::Episode && m_playerPage)
        m_playerPage->stepEpisode(-1);
}

void MprisBridge::seekTo(qint64 positionUs)
{
    const int seconds = static_cast<int>(positionUs / 1000000);
    m_player.setCurrentPosition(seconds);
    emit seeked(qint64(seconds) * 1000000);
}

void MprisBridge::setVolume(double volume)
{
    const int percent = static_cast<int>(std::lround(volume * 100));
    // The page's slider shows the volume and hands it on to the player.
    if (m_playerPage)
        m_playerPage->showVolume(percent);
    else
        m_player.setVolume(percent);
    emit changed();
}

void MprisBridge::setRate(double rate)
{
    // The page shows a book's speed and keeps it with the book.
    if (m_kind == NowPlaying::Kind::Episode && m_playerPage)
        m_playerPage->chooseSpeed(rate);
    else
        m_player.setSpeed(rate);
    emit changed();
}

void MprisBridge::raise()
{
    if (m_actions.raiseMainWindow)
        m_actions.raiseMainWindow();
}

void MprisBridge::quit()
{
    if (m_actions.quitProgram)
        m_actions.quitProgram();
}

/*
 * Presents the listening session as a source for MPRIS desktop controls. Signal handlers copy the
 * current item into members; queries combine those copies with live values of the session, and
 * commands go to the session, its book, the player page or the supplied actions. m_kind, set only
 * when the source changes, decides which of these apply. State changes are announced by changed
 * and jumps in position by seeked.
 */
#include "shell/MprisBridge.h"

#include "core/Gbk.h"
#include "playback/ListeningSession.h"
#include "player/PlayerPage.h"

#include <cmath>
#include <iterator>

namespace {

constexpr double MicrosecondsPerSecond = 1e6;

// The book player's speeds are the bounds of the rate.
constexpr double SlowestRate = MediaPlayer::Speeds[0];
// Takes the last entry as the fastest, so Speeds must stay in ascending order for both bounds to
// hold.
constexpr double FastestRate = MediaPlayer::Speeds[std::size(MediaPlayer::Speeds) - 1];

}

MprisBridge::MprisBridge(ListeningSession& session, Actions actions, CoverCache covers)
    : m_session(session)
    , m_actions(std::move(actions))
    , m_covers(std::move(covers))
{
    connect(&m_session, &ListeningSession::stateChanged, this, &MprisSource::changed);
    connect(&m_session, &ListeningSession::durationChanged, this, &MprisSource::changed);
    connect(&m_session, &ListeningSession::streamTitleChanged, this, &MprisBridge::setStreamTitle);
    connect(&m_session, &ListeningSession::sourceChanged, this, &MprisBridge::handleSourceChanged);
    connect(&m_session.book(), &BookSequencer::speedChanged, this, &MprisSource::changed);
}

// Until this is called m_playerPage is null, and setVolume and setRate go straight to the session.
void MprisBridge::watchPlayerPage(PlayerPage* page)
{
    m_playerPage = page;
    connect(page, &PlayerPage::volumeChosen, this, &MprisSource::changed);
    // Multiplied as 64-bit: one hour is 3,600,000,000 microseconds, more than a 32-bit int can
    // hold.
    connect(page, &PlayerPage::positionChosen, this, [this](int seconds) { emit seeked(seconds * qint64(1000000)); });
    connect(page, &PlayerPage::coverChanged, this, &MprisBridge::handleCoverChanged);
}

void MprisBridge::setStreamTitle(const QString& title)
{
    // A repeated title announces nothing, which spares listeners a needless update.
    if (title == m_streamTitle)
        return;
    m_streamTitle = title;
    emit changed();
}

void MprisBridge::handleSourceChanged()
{
    const PlayingSource& source = m_session.source();
    switch (source.kind) {
    case SourceKind::Nothing:
        m_kind = NowPlaying::Kind::Nothing;
        break;
    case SourceKind::Episode:
    // Catalogue episodes and local entries are treated alike from here on, as an episode of the
    // session's current book.
    case SourceKind::LocalEntry: {
        m_kind = NowPlaying::Kind::Episode;
        m_episode = source.episode;
        m_episodeTitle = m_session.title();
        const BookRecord& book = m_session.book().book();
        m_book = fromGbk(book.title);
        m_bookKey = fromGbk(book.bookPageAddress);
        // The page's cover becomes the playing item's only now, so opening another book's page
        // does not change the art of the one still playing.
        m_coverUrl = m_pageCoverUrl;
        break;
    }
    case SourceKind::Station:
        m_kind = NowPlaying::Kind::Station;
        m_station = source.stationName;
        // Otherwise the previous station's stream title would stand beside the new station's name
        // until a new title arrives.
        m_streamTitle.clear();
        break;
    }
    emit changed();
}

void MprisBridge::handleCoverChanged(const QByteArray& bytes)
{
    // The page shows the cover of the book just opened, which plays only from its first
    // started episode on.
    m_pageCoverUrl = m_covers.keep(bytes);
}

int MprisBridge::episodeCount() const { return static_cast<int>(m_session.book().episodes().size()); }

NowPlaying MprisBridge::nowPlaying() const
{
    NowPlaying item;
    item.kind = m_kind;
    switch (m_kind) {
    case NowPlaying::Kind::Nothing:
        break;
    case NowPlaying::Kind::Episode:
        // Book address, "#" and episode index together, so two episodes of one book get different
        // keys.
        item.key = m_bookKey + QStringLiteral("#") + QString::number(m_episode);
        item.title = m_episodeTitle;
        item.album = m_book;
        item.artUrl = m_coverUrl;
        item.lengthUs = static_cast<qint64>(std::floor(m_session.length() * MicrosecondsPerSecond));
        break;
    case NowPlaying::Kind::Station:
        item.key = QStringLiteral("station:") + m_station;
        // The station's name stands in until the stream sends a title.
        item.title = m_streamTitle.isEmpty() ? m_station : m_streamTitle;
        item.album = m_station;
        break;
    }
    return item;
}

PlayingState MprisBridge::playingState() const
{
    // Tested before the session's state, so with no source the answer is Stopped whatever the
    // session reports.
    if (m_kind == NowPlaying::Kind::Nothing)
        return PlayingState::Stopped;
    switch (m_session.state()) {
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
    return static_cast<qint64>(std::floor(m_session.position() * MicrosecondsPerSecond));
}

double MprisBridge::volume() const { return m_session.volume() / 100.0; }

double MprisBridge::rate() const
{
    // A paused book keeps the speed it will play on at; a station plays at the player's.
    if (m_kind == NowPlaying::Kind::Episode)
        return m_session.book().speed();
    return m_session.speed();
}

double MprisBridge::minimumRate() const { return SlowestRate; }

double MprisBridge::maximumRate() const { return FastestRate; }

// A station can play and pause but gets none of the episode abilities. For episodes the index
// counts from 0: of 10 episodes, index 9 has no next because 9 + 1 is not below 10, and index 0
// has no previous.
ControlAbilities MprisBridge::abilities() const
{
    ControlAbilities can;
    if (m_kind == NowPlaying::Kind::Nothing) {
        // The action may be unset, so it is tested before it is called.
        can.canPlay = m_actions.canResumeLastBook && m_actions.canResumeLastBook();
        return can;
    }
    can.canPlay = true;
    can.canPause = true;
    if (m_kind == NowPlaying::Kind::Episode) {
        can.canSeek = m_session.length() > 0;
        can.canGoNext = m_episode + 1 < episodeCount();
        can.canGoPrevious = m_episode > 0;
    }
    return can;
}

// With nothing chosen yet, play means resuming the last book, if that action was supplied.
void MprisBridge::play()
{
    if (m_kind == NowPlaying::Kind::Nothing) {
        if (m_actions.resumeLastBook)
            m_actions.resumeLastBook();
        return;
    }
    m_session.play();
}

void MprisBridge::pause() { m_session.pause(); }

void MprisBridge::stop() { m_session.stop(); }

// Tests the kind because the session's book can be reached while a station plays, and must not be
// stepped then.
void MprisBridge::next()
{
    if (m_kind == NowPlaying::Kind::Episode)
        m_session.book().step(+1);
}

void MprisBridge::previous()
{
    if (m_kind == NowPlaying::Kind::Episode)
        m_session.book().step(-1);
}

void MprisBridge::seekTo(qint64 positionUs)
{
    // The session seeks in whole seconds, so 12,900,000 becomes 12. The signal then reports
    // 12,000,000, the position really asked for.
    const int seconds = static_cast<int>(positionUs / 1000000);
    m_session.seekTo(seconds);
    emit seeked(qint64(seconds) * 1000000);
}

void MprisBridge::setVolume(double volume)
{
    // Rounds instead of cutting off: 0.29 * 100 is slightly below 29 in floating point and would
    // otherwise become 28.
    const int percent = static_cast<int>(std::lround(volume * 100));
    // The page's slider shows the volume and hands it on to the player.
    if (m_playerPage)
        m_playerPage->showVolume(percent);
    else
        m_session.setVolume(percent);
    emit changed();
}

void MprisBridge::setRate(double rate)
{
    // The page shows a book's speed and keeps it with the book.
    if (m_kind == NowPlaying::Kind::Episode && m_playerPage)
        m_playerPage->chooseSpeed(rate);
    else
        m_session.setSpeed(rate);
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
